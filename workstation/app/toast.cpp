/*
 * Shows a message in a frameless window that fades out and then deletes itself. The window owns
 * both the label and the animation, so nothing is left to free once the fade has finished. An
 * active test prompter takes the message before any widget is created.
 */
#include "toast.h"

#include "testprompter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace vorn {

namespace {

constexpr int fadeMs = 3000;
constexpr int extraWidth = 160;
constexpr int extraHeight = 60;

void centreOnPrimaryScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Adding left and top matters when the screen does not start at 0,0. On a 1920 wide screen
    // starting at 0, a 400 wide toast goes to x = 760.
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

} // namespace

QWidget *showFadingToast(const QString &message, const QString &textColor,
                         const QString &backgroundColor, bool stayOnTop)
{
    if (auto *prompter = TestPrompter::active()) {
        prompter->recordToast(message, textColor, backgroundColor);
        return nullptr;
    }

    auto *window = new QWidget; // deletes itself when the fade has ended
    window->setAttribute(Qt::WA_TranslucentBackground);
    if (stayOnTop)
        window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint
                               | Qt::WindowStaysOnTopHint);
    else
        window->setWindowFlags(Qt::FramelessWindowHint);

    auto *label = new QLabel(window);
    label->setAlignment(Qt::AlignCenter);
    // %2 is used twice, so the border takes the text colour.
    label->setStyleSheet(
        QStringLiteral("QLabel{background:%1;color:%2;border:1px solid %2;border-radius:5px;}")
            .arg(backgroundColor, textColor));
    label->setText(message);
    // Fits the label to its text first, so the extra size becomes padding: 100 x 20 grows to 260 x
    // 80. The window needs its final size before it is centred.
    label->adjustSize();
    label->resize(label->width() + extraWidth, label->height() + extraHeight);
    window->resize(label->size());
    centreOnPrimaryScreen(window);
    window->show();

    auto *fade = new QPropertyAnimation(window, QByteArrayLiteral("windowOpacity"), window);
    fade->setDuration(fadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Starts slowly, keeping the text readable: after half the time the opacity is still about
    // 0.87.
    fade->setEasingCurve(QEasingCurve::InCirc);
    QObject::connect(fade, &QPropertyAnimation::finished, window, &QObject::deleteLater);
    fade->start();
    return window;
}

} // namespace vorn
