#pragma once

#include <QString>
#include <qwindowdefs.h>

namespace vorn {

// Top-level windows of any program on the X display, found by their title: the external
// tools the workstation starts are recognised by the title of their main window.

// The first top-level window whose title is exactly title (any program, any window class),
// or 0 when there is none or no X display. Works with a window manager (its client list)
// and without one (the root window's children).
WId findTopLevelWindowByTitle(const QString &title);

// Gives a top-level window a new title (both the UTF-8 and the legacy title property).
// False when the window does not exist or there is no X display.
bool setTopLevelWindowTitle(WId window, const QString &title);

} // namespace vorn
