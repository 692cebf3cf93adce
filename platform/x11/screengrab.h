#pragma once

#include <QPixmap>

namespace vorn {

// A picture of the whole desktop of the primary screen, from its origin at its full size,
// as the screen capture freezes it. Null when there is no screen. Needs an X11 session:
// the offscreen platform gives no real desktop and Wayland refuses full-screen grabs.
QPixmap grabDesktop();

} // namespace vorn
