#pragma once

// Waiting on a real X display for what other clients, the X server and the window manager do: each
// wait asks the server again until what it waits for is there (a window mapped with its title, the
// window manager's active window, a window where it was asked to be), never for a fixed time, and
// within LongWait's limit.

#include "../../longwait.h"
#include "qxtglobalshortcut.h"
#include "screengrab.h"
#include "windowsearch.h"
#include "x11connection.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace desktop {

// Turns the server's key repeat off. xdotool presses a key and lets it go; on a busy machine it may
// hold it longer than the repeat delay, and the server would then send the press again and again.
inline void repeatNoKeys()
{
    xcb_connection_t *c = vorn::x11::connection();
    if (!c)
        return;
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    std::free(xcb_request_check(c, xcb_change_keyboard_control_checked(c, XCB_KB_AUTO_REPEAT_MODE, &off)));
}

// Runs xdotool (keys and the pointer, as another client types) while this program's event loop goes
// on, so its windows see and paint each step; true when it ended well within the limit. A key it
// presses comes once (no key repeats on a test's display).
inline bool xdotool(const QStringList &arguments, QByteArray *output = nullptr)
{
    repeatNoKeys();
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool ended = tool.waitForStarted(LongWait::limitMs)
                       && LongWait::until([&tool] { return tool.state() == QProcess::NotRunning; });
    if (!ended) {
        tool.kill();
        tool.waitForFinished(LongWait::limitMs);
        return false;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Presses key (in xdotool's names), then a key this function holds itself, and waits until that one
// has come: the server hands key presses out in the order they were made, so by then whatever key
// did in this program has been done (or was never going to be). For checks that a key does nothing.
inline bool pressAndSettle(const QString &key, const QString &after = QStringLiteral("F5"))
{
    QxtGlobalShortcut marker;
    if (!marker.setShortcut(QKeySequence(after)))
        return false;
    QSignalSpy came(&marker, &QxtGlobalShortcut::activated);
    return xdotool({QStringLiteral("key"), key, after}) && LongWait::until([&came] { return came.count() > 0; });
}

// True when the screen, as the capture grabs it, shows colour at point: a window shown is on the
// screen once the server has its painted pixels, which may be a while after it was exposed.
inline bool screenShows(const QPoint &point, const QColor &colour)
{
    return vorn::grabDesktop().toImage().pixelColor(point) == colour;
}

inline xcb_window_t windowProperty32(xcb_window_t window, const char *property)
{
    const QByteArray value = vorn::x11::windowProperty(window, vorn::x11::atom(property));
    xcb_window_t id = XCB_WINDOW_NONE;
    if (value.size() >= int(sizeof id))
        std::memcpy(&id, value.constData(), sizeof id);
    return id;
}

// True when the window exists and is mapped, so shown on the screen as far as the server goes.
inline bool isViewable(WId window)
{
    xcb_connection_t *c = vorn::x11::connection();
    if (!c || !window)
        return false;
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The top-level window of that title once it is mapped (its title is set before it maps); 0 before.
inline WId viewableWindowTitled(const QString &title)
{
    const WId window = vorn::findTopLevelWindowByTitle(title);
    return isViewable(window) ? window : 0;
}

// Asks the window manager to make a window the active one, as a pager or a task bar would (whose
// requests a window manager grants, unlike an application's own).
inline void askToActivate(WId window)
{
    xcb_connection_t *c = vorn::x11::connection();
    if (!c)
        return;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = vorn::x11::atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // source: a pager
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, vorn::x11::rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

// The window the window manager says is active.
inline WId activeWindow()
{
    return windowProperty32(vorn::x11::rootWindow(), "_NET_ACTIVE_WINDOW");
}

// Where the server has a window's own top-left corner on the screen (inside any frame around it).
inline QPoint screenPosition(WId window)
{
    xcb_connection_t *c = vorn::x11::connection();
    if (!c)
        return QPoint(-1, -1);
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), vorn::x11::rootWindow(), 0, 0), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

// True when a frameless top-level widget stands at position for the server and for the widget alike, with
// every answer of the window manager to earlier moves taken in: the window manager answers moves in
// order, so once the server shows the last one, a round trip brings in the answers to any before it,
// and a widget that then still reads position has seen the last answer too.
inline bool placedAt(QWidget *window, const QPoint &position)
{
    if (screenPosition(window->winId()) != position)
        return false;
    QGuiApplication::sync();
    return window->pos() == position;
}

} // namespace desktop
