// The OCR screenshot tool on a real X display with a window manager: xdotool presses the hot key
// and drags over text rendered on the screen, and the recognised text reaches the clipboard, also
// from a box drawn tight round a small title.
#include "../../platform/x11/desktopwaits.h"
#include "../mainwindow/keyholder.h"
#include "../mainwindow/mainwindowfixture.h"

#include "capturescreen.h"
#include "mainwindow.h"
#include "ocrengine.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QFontMetrics>
#include <QPixmap>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

constexpr int longWait = LongWait::limitMs;

using desktop::xdotool;

bool press(const QString &key)
{
    return xdotool({QStringLiteral("key"), key});
}

CaptureScreen *openCapture();

// Sees a widget paint after the pointer has moved to a point of the screen.
class PaintAfterMove : public QObject
{
public:
    PaintAfterMove(QWidget *widget, const QPoint &to) : m_to(to) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->globalPos() == m_to)
            m_moved = true;
        else if (event->type() == QEvent::Paint && m_moved)
            painted = true;
        return false;
    }

private:
    QPoint m_to;
    bool m_moved = false;
};

QStringList moveTo(const QPoint &point)
{
    return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}

// Drags with the left button over the open capture from one point of the screen to another, by way
// of a third. The capture hands out the selection it painted last: the button is let go once it has
// painted the pointer's last place.
bool drag(const QPoint &from, const QPoint &by, const QPoint &to)
{
    CaptureScreen *capture = openCapture();
    if (!capture)
        return false;
    PaintAfterMove seen(capture, to);
    if (!xdotool(moveTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} + moveTo(by) + moveTo(to)))
        return false;
    return LongWait::until([&seen] { return seen.painted; }) && xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Drags over the rendered text.
bool dragOver()
{
    return drag(QPoint(300, 300), QPoint(600, 370), QPoint(900, 440));
}

// F1 opens a capture window, shown and active.
bool openByHotKey()
{
    if (!press(QStringLiteral("F1")))
        return false;
    if (!LongWait::until([] { return openCapture() != nullptr; }))
        return false;
    return QTest::qWaitForWindowExposed(openCapture(), longWait) && QTest::qWaitForWindowActive(openCapture(), longWait);
}

// Shows a page of text on the screen, white where ground shows at its corner, and waits until the
// screen (as a capture grabs it) shows it.
bool showPage(QWidget &page)
{
    page.show();
    return QTest::qWaitForWindowExposed(&page, longWait)
           && LongWait::until([&page] { return desktop::screenShows(page.mapToGlobal(QPoint(4, 4)), Qt::white); });
}

CaptureScreen *openCapture()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *capture = qobject_cast<CaptureScreen *>(widget); capture && capture->isVisible())
            return capture;
    }
    return nullptr;
}

int openCaptures()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<CaptureScreen *>(widget) && widget->isVisible() ? 1 : 0;
    return count;
}

// Sets the date switch and format in the window's ocr_cfg.json and reloads it.
void setDateRule(MainWindow &window, bool enabled, const QString &format)
{
    QFile file(window.ocrSchemes->configPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    root.insert(QStringLiteral("dateEnabled"), enabled);
    root.insert(QStringLiteral("dateFormat"), format);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();
    window.loadOcrConfig();
}

// Answers the key dialog of "设置快捷键" with a key.
void changeHotKey(MainWindow &window, const QString &key)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, key] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        dialog->findChild<QKeySequenceEdit *>()->setKeySequence(QKeySequence(key));
        dialog->accept();
    });
    timer->start();
    window.ui->action_ocr_shortcut->trigger();
}

} // namespace

class TestMainWindowScreenOcr : public QObject
{
    Q_OBJECT

    ProgramFolder m_folder;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display");
        m_prompter = std::make_unique<UiHelper::TestPrompter>();
    }

    void hotKeyCaptureReadsTheDraggedText()
    {
        MainWindow window;
        // The engine library and its parameter file lie in the suite's bin folder, not beside the test.
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具 &F1"));
        setDateRule(window, true, QStringLiteral("yyyy/MM/dd"));
        QLabel page(QStringLiteral("2024年3月5日"));
        page.setWindowFlags(Qt::FramelessWindowHint);
        page.setStyleSheet(QStringLiteral("background: white; color: black; font-size: 48px; padding: 20px;"));
        page.setGeometry(300, 300, 600, 140);
        QVERIFY(showPage(page));
        QApplication::clipboard()->setText(QStringLiteral("before"));

        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY_WITH_TIMEOUT(openCapture(), longWait);
        QVERIFY(QTest::qWaitForWindowExposed(openCapture(), longWait));
        // A second F1 while the capture is open starts nothing.
        QVERIFY(desktop::pressAndSettle(QStringLiteral("F1")));
        QCOMPARE(openCaptures(), 1);

        QVERIFY(dragOver());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("2024/03/05"), longWait);
        // The end is seen: a toast with the start of what was copied.
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompter->toasts().isEmpty(), longWait);
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("已复制：2024/03/05"));
        QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#0000FF"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);
        QTRY_COMPARE_WITH_TIMEOUT(openCaptures(), 0, longWait);

        // With the date switch off the text comes as recognised.
        setDateRule(window, false, QStringLiteral("yyyy/MM/dd"));
        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY_WITH_TIMEOUT(openCapture(), longWait);
        QVERIFY(QTest::qWaitForWindowExposed(openCapture(), longWait));
        QVERIFY(dragOver());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text().remove(QLatin1Char(' ')), QStringLiteral("2024年3月5日"),
                                  longWait);
    }

    void escapeAndWindowManagerCloseLeaveTheToolReady()
    {
        MainWindow window;
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        QVERIFY(openByHotKey());
        QVERIFY(press(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // Closed by the window manager (its close key): no result, and the next F1 captures again.
        QVERIFY(openByHotKey());
        QVERIFY(press(QStringLiteral("alt+F4")));
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);
        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY_WITH_TIMEOUT(openCapture(), longWait);
        openCapture()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);
    }

    void switchingOffAndOnActsAtOnce()
    {
        putSetting(SettingsKey::ocrEnabled, false);
        MainWindow window;
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具（已禁用）"));
        QVERIFY(desktop::pressAndSettle(QStringLiteral("F1")));
        QCOMPARE(openCaptures(), 0);

        window.ui->action_ocr->trigger();
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具 &F1"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::ocrEnabled).toBool(), true);
        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY_WITH_TIMEOUT(openCapture(), longWait);
        openCapture()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);

        window.ui->action_ocr->trigger();
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具（已禁用）"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::ocrEnabled).toBool(), false);
        QVERIFY(desktop::pressAndSettle(QStringLiteral("F1")));
        QCOMPARE(openCaptures(), 0);
        window.ui->action_ocr->trigger();
    }

    void keyChangesActAtOnceAndAHeldKeyFails()
    {
        KeyHolder holder(QStringLiteral("F3"));
        QVERIFY(holder.held());
        // The start-up key is held elsewhere: nothing acts until the key is changed.
        putSetting(SettingsKey::ocrHotkey, QStringLiteral("F3"));
        MainWindow window;
        changeHotKey(window, QStringLiteral("F4"));
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("修改成功"));
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具 &F4"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::ocrHotkey).toString(), QStringLiteral("F4"));
        QVERIFY(press(QStringLiteral("F4")));
        QTRY_VERIFY_WITH_TIMEOUT(openCapture(), longWait);
        openCapture()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);

        changeHotKey(window, QStringLiteral("F3"));
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("修改失败"));
        QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::ocrHotkey).toString(), QStringLiteral("F4"));
        putSetting(SettingsKey::ocrHotkey, QVariant());
    }

    // A box drawn tight round a title on the screen (246 x 23 px round glyphs 16 px high) is read
    // as the region tool reads a box on a page.
    void captureReadsATightBoxRoundATitle()
    {
        MainWindow window;
        QVERIFY(vorn::processOcrEngine().init(QStringLiteral(VORN_BIN_DIR)));
        setDateRule(window, false, QStringLiteral("yyyyMMdd"));
        const QString title = QStringLiteral("档案数字化加工系统 2024");
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(16);
        const QFontMetrics metrics(font);
        const QRect drawn = metrics.tightBoundingRect(title);
        const QPoint origin(120, 60);
        QPixmap picture(600, 140);
        picture.fill(Qt::white);
        {
            QPainter p(&picture);
            p.setFont(font);
            p.setPen(QColor(40, 40, 40));
            p.drawText(origin, title);
        }
        QLabel page;
        page.setWindowFlags(Qt::FramelessWindowHint);
        page.setContentsMargins(0, 0, 0, 0);
        page.setPixmap(picture);
        page.setGeometry(300, 300, 600, 140);
        QVERIFY(showPage(page));
        const QRect ink = drawn.translated(origin).translated(page.mapToGlobal(QPoint(0, 0)));
        const QRect box(ink.center() - QPoint(123, 11), QSize(246, 23));
        QVERIFY(box.contains(ink));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        m_prompter->clear();
        QVERIFY(openByHotKey());
        QVERIFY(drag(box.topLeft(), box.center(), box.bottomRight()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, longWait);
        QCOMPARE(QApplication::clipboard()->text().remove(QLatin1Char(' ')), QString(title).remove(QLatin1Char(' ')));
        QVERIFY(!m_prompter->toasts().isEmpty());
        QVERIFY(m_prompter->toasts().last().message.startsWith(QStringLiteral("已复制：档案数字化")));
    }
};

int main(int argc, char *argv[])
{
    const int holder = holdKeyIfAsked(argc, argv);
    if (holder >= 0)
        return holder;
    QApplication app(argc, argv);
    TestMainWindowScreenOcr test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_screenocr.moc"
