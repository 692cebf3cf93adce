/*
 * Borrows the X connection Qt has opened and wraps the xcb requests the other X11 code needs. The
 * functions all start from connection(), which asks Qt afresh at each call, and return an empty
 * result or do nothing when it is null. The connection stays Qt's and is not to be closed by
 * callers.
 */
#include "x11connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

#include <cstdlib>

namespace vorn::x11 {

namespace {

// Replies of xcb are malloc'ed; this owns one.
template <typename T>
struct Reply
{
    // Null after a failed request, which std::free accepts. A Reply must not be copied, or both
    // copies would free the same pointer.
    T *value;
    ~Reply() { std::free(value); }
};

void *integrationResource(const char *name)
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration(name) : nullptr;
}

} // namespace

xcb_connection_t *connection()
{
    return static_cast<xcb_connection_t *>(integrationResource("connection"));
}

xcb_window_t rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_WINDOW_NONE;
    // The number is carried in the pointer value itself, not in memory it points to; null
    // therefore means screen 0.
    const int screenNumber = int(reinterpret_cast<quintptr>(integrationResource("x11screen")));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0 && i < screenNumber; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : XCB_WINDOW_NONE;
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, cookie, nullptr)};
    return reply.value ? reply.value->atom : XCB_ATOM_NONE;
}

void takeUserTime(xcb_timestamp_t time)
{
    // XCB_CURRENT_TIME is a placeholder, not the time of a real event.
    if (!connection() || time == XCB_CURRENT_TIME)
        return;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    using SetTime = void (*)(QScreen *, xcb_timestamp_t);
    // A function the platform plugin does not offer comes back null and is skipped.
    for (const char *name : {"setapptime", "setappusertime"}) {
        if (const auto set = reinterpret_cast<SetTime>(native->nativeResourceFunctionForScreen(name)))
            set(screen, time);
    }
}

QByteArray windowProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type)
{
    // Counted in 4-byte units, as the request expects: 262144 * 4 bytes = 1 MiB.
    constexpr uint32_t maxLongs = 256 * 1024;
    xcb_connection_t *c = connection();
    // Cleared first, so the caller's type is defined on every early return.
    if (type)
        *type = XCB_ATOM_NONE;
    if (!c || property == XCB_ATOM_NONE)
        return QByteArray();
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs);
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(c, cookie, nullptr)};
    // A failed request gives no reply, while a property that is not set gives a reply of type
    // None; both end as an empty value.
    if (!reply.value || reply.value->type == XCB_ATOM_NONE)
        return QByteArray();
    if (type)
        *type = reply.value->type;
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.value)),
                      xcb_get_property_value_length(reply.value));
}

} // namespace vorn::x11
