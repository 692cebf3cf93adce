#include "windowsearch.h"

#include "x11connection.h"

#include <QVector>

#include <cstdlib>

namespace vorn {

namespace {

QVector<xcb_window_t> windowList(const QByteArray &raw)
{
    QVector<xcb_window_t> windows(raw.size() / int(sizeof(xcb_window_t)));
    memcpy(windows.data(), raw.constData(), size_t(windows.size()) * sizeof(xcb_window_t));
    return windows;
}

QVector<xcb_window_t> rootChildren()
{
    xcb_connection_t *c = x11::connection();
    xcb_query_tree_reply_t *reply =
        xcb_query_tree_reply(c, xcb_query_tree(c, x11::rootWindow()), nullptr);
    if (!reply)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(reply);
    QVector<xcb_window_t> windows(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    return windows;
}

// The windows a window manager manages, then the root's own children: the client list
// alone misses everything when no window manager runs (or one has left a stale list).
QVector<xcb_window_t> topLevelCandidates()
{
    const xcb_window_t root = x11::rootWindow();
    QVector<xcb_window_t> windows =
        windowList(x11::windowProperty(root, x11::atom("_NET_CLIENT_LIST")));
    windows += rootChildren();
    return windows;
}

// _NET_WM_NAME is UTF-8; the legacy WM_NAME is Latin-1 when typed STRING and is taken as
// UTF-8 otherwise (as most programs write it).
QString windowTitle(xcb_window_t window)
{
    const QByteArray utf8Name = x11::windowProperty(window, x11::atom("_NET_WM_NAME"));
    if (!utf8Name.isEmpty())
        return QString::fromUtf8(utf8Name);
    xcb_atom_t type = XCB_ATOM_NONE;
    const QByteArray name = x11::windowProperty(window, XCB_ATOM_WM_NAME, &type);
    return type == XCB_ATOM_STRING ? QString::fromLatin1(name) : QString::fromUtf8(name);
}

bool setTitleProperty(xcb_window_t window, xcb_atom_t property, const QByteArray &utf8)
{
    xcb_connection_t *c = x11::connection();
    const auto cookie = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, property,
                                                    x11::atom("UTF8_STRING"), 8,
                                                    uint32_t(utf8.size()), utf8.constData());
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    std::free(error);
    return error == nullptr;
}

} // namespace

WId findTopLevelWindowByTitle(const QString &title)
{
    if (!x11::connection())
        return 0;
    for (const xcb_window_t window : topLevelCandidates()) {
        if (windowTitle(window) == title)
            return window;
    }
    return 0;
}

bool setTopLevelWindowTitle(WId window, const QString &title)
{
    if (!x11::connection() || window == 0)
        return false;
    const QByteArray utf8 = title.toUtf8();
    const xcb_window_t id = xcb_window_t(window);
    return setTitleProperty(id, x11::atom("_NET_WM_NAME"), utf8)
        && setTitleProperty(id, XCB_ATOM_WM_NAME, utf8);
}

} // namespace vorn
