#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

namespace vorn::x11 {

// Qt's own connection to the X server and its root window. Null when the application does
// not run on the xcb platform (Wayland, offscreen): every X11 feature then reports failure.
xcb_connection_t *connection();
xcb_window_t rootWindow();

// The atom of name, created when missing; XCB_ATOM_NONE without a connection.
xcb_atom_t atom(const char *name);

// The raw value of a window property (at most 1 MiB); empty when absent. type receives the
// property's type.
QByteArray windowProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type = nullptr);

// Takes the time of a key press the application acted on, though no window of its own received it
// (a grabbed hot key), as the application's last user interaction: a window it shows in answer
// carries that time, and the window manager gives it the focus instead of refusing it as one that
// comes unasked.
void takeUserTime(xcb_timestamp_t time);

} // namespace vorn::x11
