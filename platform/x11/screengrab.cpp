/*
 * Captures through QScreen, where window id 0 stands for the whole desktop.
 */
#include "screengrab.h"

#include <QGuiApplication>
#include <QScreen>

namespace vorn {

QPixmap grabDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0) : QPixmap();
}

} // namespace vorn
