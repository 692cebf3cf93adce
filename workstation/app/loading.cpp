/*
 * Paints one picture over a fixed-size frameless dialog and, on request, pumps events until the
 * window is exposed or the time runs out.
 */
#include "loading.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>

Loading::Loading(const QString &imagePath, QWidget *parent)
    : QDialog(parent)
    , m_imagePath(imagePath)
    , m_picture(imagePath)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(m_picture.size());
    // Every pixel is the picture's: nothing is to be cleared before it is painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Loading::showPainted(int waitMs)
{
    show();
    raise();
    QElapsedTimer waited;
    waited.start();
    // windowHandle() is null until the native window exists, hence the test before isExposed().
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < waitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // repaint() paints at once, unlike update(), which would wait for the event loop.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Loading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture);
}
