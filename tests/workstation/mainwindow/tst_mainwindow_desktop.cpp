// The main window on a real X display with a window manager: frameless and maximised, dragging
// by the title row, the system-wide OCR hot key, the screen capture, the external tool whose
// window is found by its title and retitled, and the desktop's folder handler failing.
#include "mainwindowfixture.h"
#include "../../platform/x11/desktopwaits.h"

#include "capturescreen.h"
#include "keyholder.h"
#include "mainwindow.h"
#include "qxtglobalshortcut.h"
#include "screengrab.h"
#include "ui_mainwindow.h"
#include "uihelper.h"
#include "windowsearch.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int longWait = LongWait::limitMs;

// Sends one mouse event to a window at a point given in its coordinates when the gesture began
// (origin: the window's global position then), as the pointer would deliver it.
void sendMouse(QWidget *window, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons, QPoint origin = QPoint(-1, -1))
{
    if (origin == QPoint(-1, -1))
        origin = window->mapToGlobal(QPoint(0, 0));
    const QPoint global = origin + local;
    QMouseEvent event(type, window->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

void drag(QWidget *window, const QPoint &from, const QPoint &to)
{
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, origin);
    sendMouse(window, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, origin);
    sendMouse(window, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, origin);
    sendMouse(window, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, origin);
}

// Triggers a launcher; a wait still open after waitMs is closed. True when one had to be closed.
bool triggerEndingAnyWait(QAction *launcher, int waitMs)
{
    bool closed = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&closed] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            closed = true;
            modal->close();
        }
    });
    guard.start(waitMs);
    launcher->trigger();
    return closed;
}

// Another X client with a window of the given title: xmessage.
class OtherClient
{
public:
    explicit OtherClient(const QString &title)
    {
        // What it says on failing reaches the test's output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("other client")});
    }
    ~OtherClient()
    {
        m_process.kill();
        m_process.waitForFinished(longWait);
    }
    bool started() { return m_process.waitForStarted(longWait); }

private:
    QProcess m_process;
};

} // namespace

class TestMainWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framelessAndMaximised();
    void dragsByTitleRowOnly();
    void hotKeyFiresInOtherClient();
    void heldKeyFailsCleanly();
    void captureSelectsDraggedArea_data();
    void captureSelectsDraggedArea();
    void captureClickWithoutMoveIsEmpty();
    void retouchToolFoundAndRetitled();
    void missingScriptIsToldAtOnce();
    void waitEndsByCancelOrEscape_data();
    void waitEndsByCancelOrEscape();
    void openFolderWithoutAFileManagerSaysSo();

private:
    ProgramFolder m_folder;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
};

void TestMainWindowDesktop::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display");
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
}

void TestMainWindowDesktop::framelessAndMaximised()
{
    MainWindow window;
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window, longWait));
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), longWait);
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    // The window manager draws no frame around it.
    QCOMPARE(window.frameGeometry(), window.geometry());
    QCOMPARE(window.ui->widget_right->count(), 2);

    // A double-click on the title row toggles between maximised and normal.
    const QPoint title = window.ui->widget_top->geometry().center();
    sendMouse(&window, QEvent::MouseButtonDblClick, title, Qt::LeftButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), longWait);
    sendMouse(&window, QEvent::MouseButtonDblClick, title, Qt::LeftButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), longWait);
    window.ui->btn_max->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), longWait);
}

void TestMainWindowDesktop::dragsByTitleRowOnly()
{
    MainWindow window;
    window.resize(1000, 700);
    window.move(50, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, longWait));
    // The window manager may place a new window where it likes: move it again once it is mapped.
    window.move(50, 40);
    QTRY_COMPARE_WITH_TIMEOUT(window.pos(), QPoint(50, 40), longWait);

    const QPoint title(window.ui->widget_top->width() / 2, window.ui->widget_top->height() / 2);
    drag(&window, title, title + QPoint(60, 30));
    QTRY_COMPARE_WITH_TIMEOUT(window.pos(), QPoint(110, 70), longWait);
    // The window manager's answers to the drag's moves come in their own time: a late answer to the
    // first would move the window back for a moment. Once it has answered the last, nothing moves it.
    QVERIFY(LongWait::until([&window] { return desktop::placedAt(&window, QPoint(110, 70)); }));

    // A move the window made at once shows in its position at once; one put off a little, after the
    // wait (nothing else is left to move it now).
    const QPoint below(title.x(), window.ui->widget_top->height() + 200);
    drag(&window, below, below + QPoint(80, 80));
    QCOMPARE(window.pos(), QPoint(110, 70));
    QTest::qWait(200);
    QVERIFY(desktop::placedAt(&window, QPoint(110, 70)));

    // Maximised, the title row does not move the window. The window manager marks the window
    // maximised and makes it fill the work area in its own order and time; once it fills it, it stays.
    window.showMaximized();
    const QRect workArea = window.screen()->availableGeometry();
    QVERIFY(LongWait::until([&window, &workArea] {
        return window.isMaximized() && desktop::placedAt(&window, workArea.topLeft()) && window.size() == workArea.size();
    }));
    const QPoint maximisedAt = workArea.topLeft();
    drag(&window, title, title + QPoint(60, 30));
    QCOMPARE(window.pos(), maximisedAt);
    QTest::qWait(200);
    QVERIFY(desktop::placedAt(&window, maximisedAt));
}

void TestMainWindowDesktop::hotKeyFiresInOtherClient()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, longWait));
    QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具 &F1"));
    QSignalSpy activated(window.ocrShortcut, &QxtGlobalShortcut::activated);

    OtherClient other(QStringLiteral("focus elsewhere"));
    QVERIFY(other.started());
    // Each step waits for the server to show what it needs: the other window mapped with its title,
    // then made the active one by the window manager (which may not have taken the window when first
    // asked: it is asked again until it has), then this window told it has lost the focus.
    WId otherWindow = 0;
    QVERIFY2(LongWait::until([&otherWindow] {
                 return (otherWindow = desktop::viewableWindowTitled(QStringLiteral("focus elsewhere"))) != 0;
             }),
             "the other client's window did not show");
    QVERIFY2(LongWait::until([otherWindow] {
                 desktop::askToActivate(otherWindow);
                 return desktop::activeWindow() == otherWindow;
             }),
             "the window manager did not make the other client's window the active one");
    QVERIFY2(LongWait::until([&window] { return !window.isActiveWindow(); }), "the main window kept the focus");
    QVERIFY(desktop::xdotool({QStringLiteral("key"), QStringLiteral("F1")}));
    QVERIFY2(LongWait::until([&activated] { return activated.count() > 0; }), "the hot key did not fire");
    QCOMPARE(activated.count(), 1);
}

// A key another program holds cannot be had: the window starts all the same, with the key in its
// menu, and the key does nothing.
void TestMainWindowDesktop::heldKeyFailsCleanly()
{
    KeyHolder holder(QStringLiteral("F3"));
    QVERIFY(holder.held());

    putSetting(SettingsKey::ocrHotkey, QStringLiteral("F3"));
    {
        MainWindow window;
        putSetting(SettingsKey::ocrHotkey, QVariant());
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具 &F3"));
        // Connected once all the same, so that a later change of key captures.
        QCOMPARE(ReceiverCount::of(window.ocrShortcut, SIGNAL(activated())), 1);
        QSignalSpy activated(window.ocrShortcut, &QxtGlobalShortcut::activated);
        QVERIFY(desktop::pressAndSettle(QStringLiteral("F3")));
        QCOMPARE(activated.count(), 0);
    }
}

void TestMainWindowDesktop::captureSelectsDraggedArea_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("top left to bottom right") << QPoint(250, 200) << QPoint(450, 300);
    QTest::newRow("bottom right to top left") << QPoint(450, 300) << QPoint(250, 200);
}

// The desktop is frozen when the capture opens: a red window under the dragged rectangle is what
// the selection shows.
void TestMainWindowDesktop::captureSelectsDraggedArea()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QWidget red;
    red.setWindowFlags(Qt::FramelessWindowHint);
    red.setStyleSheet(QStringLiteral("background-color: #ff0000;"));
    red.setAutoFillBackground(true);
    QPalette palette = red.palette();
    palette.setColor(QPalette::Window, Qt::red);
    red.setPalette(palette);
    red.setGeometry(200, 150, 300, 200);
    red.show();
    QVERIFY(QTest::qWaitForWindowExposed(&red, longWait));
    // On the screen, where the capture takes its picture from, and not only mapped.
    QTRY_COMPARE_WITH_TIMEOUT(vorn::grabDesktop().toImage().pixelColor(350, 250), QColor(Qt::red), longWait);

    CaptureScreen capture;
    QSignalSpy done(&capture, &CaptureScreen::signalCompleteCature);
    capture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&capture, longWait));
    QTRY_COMPARE_WITH_TIMEOUT(capture.geometry().topLeft(), QPoint(0, 0), longWait);

    sendMouse(&capture, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&capture, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    capture.repaint();
    sendMouse(&capture, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(done.count(), 1);
    const QImage picture = done.first().first().value<QPixmap>().toImage();
    QCOMPARE(picture.size(), QSize(200, 100));
    QCOMPARE(QColor(picture.pixel(100, 50)), QColor(Qt::red));
    QTRY_VERIFY_WITH_TIMEOUT(!capture.isVisible(), longWait);
}

void TestMainWindowDesktop::captureClickWithoutMoveIsEmpty()
{
    CaptureScreen capture;
    QSignalSpy done(&capture, &CaptureScreen::signalCompleteCature);
    capture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&capture, longWait));
    // A right click starts nothing, but its release ends the capture.
    sendMouse(&capture, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton, Qt::RightButton);
    sendMouse(&capture, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    QCOMPARE(done.count(), 1);
    QVERIFY(done.first().first().value<QPixmap>().isNull());

    CaptureScreen click;
    QSignalSpy clicked(&click, &CaptureScreen::signalCompleteCature);
    click.show();
    QVERIFY(QTest::qWaitForWindowExposed(&click, longWait));
    sendMouse(&click, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&click, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(clicked.first().first().value<QPixmap>().isNull());
}

// The retouching tool's script starts a window titled as the settings say; the launcher waits
// for it, renames it to "AI修图" and returns.
void TestMainWindowDesktop::retouchToolFoundAndRetitled()
{
    QTemporaryDir work;
    const QString pidFile = work.filePath(QStringLiteral("tool.pid"));
    QFile script(work.filePath(QStringLiteral("retouch tool.sh")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("echo $$ > '%1'\nsleep 1\nexec xmessage -title 'Retouch Main' retouching\n").arg(pidFile).toUtf8());
    script.close();
    putSetting(QStringLiteral("ai/work-dir"), work.path());
    putSetting(QStringLiteral("ai/photo-script"), QStringLiteral("retouch tool.sh"));
    putSetting(QStringLiteral("ai/photo-title"), QStringLiteral("Retouch Main"));

    MainWindow window;
    QVERIFY2(!triggerEndingAnyWait(window.ui->action_ai_photo, longWait), "the tool's window was not found");

    // Found, the window may still be on its way into the window manager's frame: for that moment it
    // is neither the root's child nor in the manager's list.
    QVERIFY2(LongWait::until([] { return vorn::findTopLevelWindowByTitle(QStringLiteral("AI修图")) != 0; }),
             "the retitled window is not found");
    QCOMPARE(vorn::findTopLevelWindowByTitle(QStringLiteral("Retouch Main")), WId(0));

    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 toolPid = pid.readAll().trimmed().toLongLong();
    QVERIFY(toolPid > 0);
    ::kill(pid_t(toolPid), SIGTERM);
    for (const char *key : {"ai/work-dir", "ai/photo-script", "ai/photo-title"})
        putSetting(QString::fromLatin1(key), QVariant());
}

// A launcher whose script is not there says so at once, in a red toast, and waits for nothing.
void TestMainWindowDesktop::missingScriptIsToldAtOnce()
{
    QTemporaryDir work;
    putSetting(QStringLiteral("ai/work-dir"), work.path());
    MainWindow window;
    m_prompter->clear();
    QVERIFY(!triggerEndingAnyWait(window.ui->action_ai_entry, 3000));
    QCOMPARE(m_prompter->toasts().size(), 1);
    const UiHelper::ToastRecord toast = m_prompter->toasts().first();
    QCOMPARE(toast.message, QStringLiteral("AI著录启动脚本不存在：") + work.filePath(QStringLiteral("ai_entry.sh")));
    QCOMPARE(toast.textColor, QStringLiteral("#FF0000"));
    QCOMPARE(toast.backgroundColor, QStringLiteral("#FFFFFF"));
    putSetting(QStringLiteral("ai/work-dir"), QVariant());
}

// A tool that starts but shows no window leaves the launcher waiting with its text until the
// operator ends the wait, by "取消" or by Escape.
void TestMainWindowDesktop::waitEndsByCancelOrEscape_data()
{
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("取消") << true;
    QTest::newRow("Escape") << false;
}

void TestMainWindowDesktop::waitEndsByCancelOrEscape()
{
    QFETCH(bool, byCancel);
    QTemporaryDir work;
    QFile script(work.filePath(QStringLiteral("ai_entry.sh")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("exit 0\n");
    script.close();
    putSetting(QStringLiteral("ai/work-dir"), work.path());
    MainWindow window;
    QString shownText;
    bool ended = false;
    // Looked at first after 1.5 s, so the wait is seen to last; then until the wait shows its text (a
    // busy machine may take longer to show the dialog, and the text comes with the first look for the
    // tool's window), or, failing that, for as long as the other waits.
    QElapsedTimer waited;
    waited.start();
    QTimer end;
    connect(&end, &QTimer::timeout, [&] {
        end.setInterval(100);
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                shownText = label->text();
        if (shownText.isEmpty() && waited.elapsed() < longWait)
            return;
        end.stop();
        if (!byCancel) {
            QTest::keyClick(modal, Qt::Key_Escape);
            ended = true;
            return;
        }
        for (QPushButton *button : modal->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("取消")) {
                button->click();
                ended = true;
            }
        }
    });
    end.start(1500);
    window.ui->action_ai_entry->trigger();
    QVERIFY(ended);
    QCOMPARE(shownText, QStringLiteral("AI著录启动中"));
    putSetting(QStringLiteral("ai/work-dir"), QVariant());
}

// 打开文件夹 on a desktop where xdg-open starts but finds no program for folders (no file manager,
// no browser: what this display has) tells the operator once xdg-open has given up.
void TestMainWindowDesktop::openFolderWithoutAFileManagerSaysSo()
{
    QTemporaryDir empty;
    QTemporaryDir folder;
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // No desktop entries and no mime defaults but an empty folder's.
    qputenv("XDG_DATA_DIRS", empty.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", empty.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", empty.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    {
        QProcess probe;
        probe.start(QStringLiteral("xdg-open"), {folder.path()});
        QVERIFY(probe.waitForFinished(longWait));
        QVERIFY2(probe.exitCode() != 0, "this display has a program that opens folders");
    }
    MainWindow window;
    m_prompter->clear();
    window.currentFolderPath = folder.path();
    window.ui->btn_folder_open->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter->toasts().size(), 1, longWait);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("无法打开文件夹：系统中没有文件管理器"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    qputenv("XDG_DATA_DIRS", dataDirs);
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_CONFIG_HOME", configHome);
}

int main(int argc, char *argv[])
{
    const int holder = holdKeyIfAsked(argc, argv);
    if (holder >= 0)
        return holder;
    QApplication app(argc, argv);
    TestMainWindowDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_desktop.moc"
