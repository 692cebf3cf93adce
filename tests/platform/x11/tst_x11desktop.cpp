// Checks window search, retitling, the system-wide hot key and the screen grab on a real X
// server. Other X clients are copies of this program started with --hold-key or --window,
// keys are pressed by xdotool and titles read back by xprop.
#include "desktopwaits.h"
#include "qxtglobalshortcut.h"
#include "screengrab.h"
#include "windowsearch.h"
#include "x11connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTextStream>
#include <QWidget>
#include <QtTest>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>

namespace {

constexpr int longWait = LongWait::limitMs;

QKeySequence nativeKey(const QString &text)
{
    return QKeySequence(text, QKeySequence::NativeText);
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(longWait) || p.exitCode() != 0)
        qWarning() << program << args << "failed:" << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The key presses come while xdotool runs, as this program's event loop goes on: a signal may have
// come before the wait for it begins.
bool came(const QSignalSpy &spy)
{
    return LongWait::until([&spy] { return spy.count() > 0; });
}

void press(const QString &keys)
{
    if (!desktop::xdotool({"key", keys}))
        qWarning() << "xdotool key" << keys << "failed";
}

// Another X client: a copy of this program that holds a key or shows a window, and
// answers one line once it has done so.
class OtherClient
{
public:
    explicit OtherClient(const QStringList &args)
    {
        m_process.start(QCoreApplication::applicationFilePath(), args);
        m_process.waitForStarted(longWait);
        // Its line once it has done what it was asked; a busy machine takes long to start a client.
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && waited.elapsed() < longWait)
            m_process.waitForReadyRead(1000);
        m_answer = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~OtherClient() { quit(); }
    QString answer() const { return m_answer; }
    void quit()
    {
        m_process.kill();
        m_process.waitForFinished(longWait);
    }

private:
    QProcess m_process;
    QString m_answer;
};

int holdKey(const QString &key)
{
    QxtGlobalShortcut shortcut;
    QTextStream(stdout) << (shortcut.setShortcut(nativeKey(key)) ? "held" : "refused") << Qt::endl;
    return qApp->exec();
}

int showWindow(const QString &title)
{
    QWidget window;
    window.setWindowTitle(title);
    window.resize(320, 200);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, longWait))
        return 1;
    QTextStream(stdout) << window.winId() << Qt::endl;
    return qApp->exec();
}

// The time of the last event the application took, as Qt keeps it.
quint32 applicationTime()
{
    return quint32(quintptr(QGuiApplication::platformNativeInterface()->nativeResourceForScreen(
        "apptime", QGuiApplication::primaryScreen())));
}

quint32 cardinal(const QByteArray &value)
{
    quint32 v = 0;
    if (value.size() >= int(sizeof v))
        std::memcpy(&v, value.constData(), sizeof v);
    return v;
}

// A window's last user interaction as the window manager reads it: on the window, or on the window
// it names for it.
quint32 userTimeOf(xcb_window_t window)
{
    const quint32 timeWindow = cardinal(vorn::x11::windowProperty(window, vorn::x11::atom("_NET_WM_USER_TIME_WINDOW")));
    return cardinal(vorn::x11::windowProperty(timeWindow ? timeWindow : window, vorn::x11::atom("_NET_WM_USER_TIME")));
}

} // namespace

class X11DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void findsOwnWindowByExactTitle();
    void findsAndRetitlesAnotherProgramsWindow();
    void findsWindowByLegacyTitle();
    void retitlingAGoneWindowFails();
    void pressedKeyActivates_data();
    void pressedKeyActivates();
    void locksDoNotHideTheKey();
    void disabledShortcutStaysSilent();
    void keyHeldElsewhereIsRefused();
    void changingTheKeyReleasesTheOldOne();
    void emptyKeyIsRefused();
    void grabsTheWholeDesktop();
    void windowShownForTheKeyCarriesItsTime();
};

void X11DesktopTest::findsOwnWindowByExactTitle()
{
    QWidget window;
    window.setWindowTitle("著录工具 7");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, longWait));
    QTRY_COMPARE_WITH_TIMEOUT(vorn::findTopLevelWindowByTitle("著录工具 7"), window.winId(), longWait);
    QCOMPARE(vorn::findTopLevelWindowByTitle("著录工具"), WId(0));
    QCOMPARE(vorn::findTopLevelWindowByTitle("著录工具 7 "), WId(0));
}

void X11DesktopTest::findsAndRetitlesAnotherProgramsWindow()
{
    OtherClient tool({"--window", "Retouch Studio"});
    const WId id = tool.answer().toULongLong();
    QVERIFY(id != 0);
    QTRY_COMPARE_WITH_TIMEOUT(vorn::findTopLevelWindowByTitle("Retouch Studio"), id, longWait);

    QVERIFY(vorn::setTopLevelWindowTitle(id, "AI修图"));
    const QString props = run("xprop", {"-id", QString::number(id), "_NET_WM_NAME", "WM_NAME"});
    QCOMPARE(props.count("\"AI修图\""), 2);
    QCOMPARE(vorn::findTopLevelWindowByTitle("AI修图"), id);
    QCOMPARE(vorn::findTopLevelWindowByTitle("Retouch Studio"), WId(0));
}

// Programs that set only the old Latin-1 title are found by it.
void X11DesktopTest::findsWindowByLegacyTitle()
{
    OtherClient tool({"--window", "placeholder"});
    const QString id = tool.answer();
    run("xprop", {"-id", id, "-remove", "_NET_WM_NAME"});
    run("xprop", {"-id", id, "-f", "WM_NAME", "8s", "-set", "WM_NAME", "Batch Tool v2"});
    QTRY_COMPARE_WITH_TIMEOUT(vorn::findTopLevelWindowByTitle("Batch Tool v2"), WId(id.toULongLong()),
                              longWait);
}

void X11DesktopTest::retitlingAGoneWindowFails()
{
    OtherClient tool({"--window", "Short Lived"});
    const WId id = tool.answer().toULongLong();
    QVERIFY(id != 0);
    tool.quit();
    QTRY_COMPARE_WITH_TIMEOUT(vorn::findTopLevelWindowByTitle("Short Lived"), WId(0), longWait);
    QVERIFY(!vorn::setTopLevelWindowTitle(id, "AI修图"));
    QVERIFY(!vorn::setTopLevelWindowTitle(0, "AI修图"));
}

void X11DesktopTest::pressedKeyActivates_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::newRow("F1") << "F1" << "F1";
    QTest::newRow("Ctrl+Shift+F5") << "Ctrl+Shift+F5" << "ctrl+shift+F5";
    QTest::newRow("Alt+K") << "Alt+K" << "alt+k";
    QTest::newRow("Meta+F7") << "Meta+F7" << "super+F7";
    QTest::newRow("Ctrl+Home") << "Ctrl+Home" << "ctrl+Home";
}

void X11DesktopTest::pressedKeyActivates()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QxtGlobalShortcut shortcut;
    QVERIFY(shortcut.setShortcut(nativeKey(key)));
    QCOMPARE(shortcut.shortcut().toString(), key);
    QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
    press(typed);
    QVERIFY(came(activated));
    QCOMPARE(activated.count(), 1);
}

void X11DesktopTest::locksDoNotHideTheKey()
{
    QxtGlobalShortcut shortcut;
    QVERIFY(shortcut.setShortcut(nativeKey("F1")));
    QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
    press("Num_Lock");
    press("Caps_Lock");
    press("F1");
    press("Num_Lock");
    press("Caps_Lock");
    QVERIFY(came(activated));
}

// Key events arrive in order, so once the enabled key has answered, the disabled one
// pressed before it would have answered too.
void X11DesktopTest::disabledShortcutStaysSilent()
{
    QxtGlobalShortcut quiet;
    QxtGlobalShortcut marker;
    QVERIFY(quiet.setShortcut(nativeKey("F8")));
    QVERIFY(marker.setShortcut(nativeKey("F9")));
    quiet.setEnabled(false);
    QVERIFY(!quiet.isEnabled());
    QSignalSpy quietSpy(&quiet, &QxtGlobalShortcut::activated);
    QSignalSpy markerSpy(&marker, &QxtGlobalShortcut::activated);
    press("F8");
    press("F9");
    QVERIFY(came(markerSpy));
    QCOMPARE(quietSpy.count(), 0);

    quiet.setEnabled(true);
    press("F8");
    QVERIFY(came(quietSpy));
}

void X11DesktopTest::keyHeldElsewhereIsRefused()
{
    OtherClient holder({"--hold-key", "F2"});
    QCOMPARE(holder.answer(), QString("held"));
    QxtGlobalShortcut shortcut;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QxtGlobalShortcut failed to register: \"F2\""));
    QVERIFY(!shortcut.setShortcut(nativeKey("F2")));
    QCOMPARE(shortcut.shortcut(), nativeKey("F2"));

    // Nothing half-held stays behind: once the other client is gone the key can be had. The server
    // lets the key go when it has seen the client's connection close, which a busy server may see
    // only after our next request.
    holder.quit();
    QTRY_VERIFY_WITH_TIMEOUT(shortcut.setShortcut(nativeKey("F2")), longWait);
    QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
    press("F2");
    QVERIFY(came(activated));
}

void X11DesktopTest::changingTheKeyReleasesTheOldOne()
{
    QxtGlobalShortcut shortcut;
    QVERIFY(shortcut.setShortcut(nativeKey("F3")));
    QVERIFY(shortcut.setShortcut(nativeKey("F4")));
    OtherClient holder({"--hold-key", "F3"});
    QCOMPARE(holder.answer(), QString("held"));
    QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
    press("F4");
    QVERIFY(came(activated));
    {
        QxtGlobalShortcut scoped;
        QVERIFY(scoped.setShortcut(nativeKey("F6")));
    }
    OtherClient second({"--hold-key", "F6"});
    QCOMPARE(second.answer(), QString("held"));
}

void X11DesktopTest::emptyKeyIsRefused()
{
    QxtGlobalShortcut shortcut;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to register"));
    QVERIFY(!shortcut.setShortcut(QKeySequence()));
}

void X11DesktopTest::grabsTheWholeDesktop()
{
    QWidget patch(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    patch.setAutoFillBackground(true);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, Qt::red);
    patch.setPalette(palette);
    patch.setGeometry(100, 100, 200, 150);
    patch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&patch, longWait));
    QTRY_COMPARE_WITH_TIMEOUT(vorn::grabDesktop().toImage().pixelColor(200, 170), QColor(Qt::red),
                              longWait);
    const QImage desktop = vorn::grabDesktop().toImage();
    QCOMPARE(desktop.size(), QGuiApplication::primaryScreen()->geometry().size());
    QVERIFY(desktop.pixelColor(50, 50) != QColor(Qt::red));
    QVERIFY(desktop.pixelColor(310, 170) != QColor(Qt::red));
}

// A window shown in answer to the hot key is one the operator asked for: it carries the key's time as
// its last user interaction, newer than anything the application saw before, and the window manager
// gives it the focus (a window with an older time is refused it as one that comes unasked).
void X11DesktopTest::windowShownForTheKeyCarriesItsTime()
{
    QxtGlobalShortcut shortcut;
    QVERIFY(shortcut.setShortcut(nativeKey("F9")));
    QWidget shown;
    shown.resize(200, 120);
    connect(&shortcut, &QxtGlobalShortcut::activated, &shown, [&shown] { shown.show(); });
    QWidget earlier;
    earlier.show();
    QVERIFY(QTest::qWaitForWindowExposed(&earlier, longWait));
    QTest::qWait(50);
    const quint32 before = applicationTime();
    press("F9");
    QTRY_VERIFY_WITH_TIMEOUT(shown.isVisible(), longWait);
    QVERIFY(QTest::qWaitForWindowExposed(&shown, longWait));
    const quint32 userTime = userTimeOf(xcb_window_t(shown.winId()));
    QVERIFY2(userTime > before, qPrintable(QStringLiteral("user time %1, before the key %2").arg(userTime).arg(before)));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == "--hold-key")
        return holdKey(args.at(2));
    if (args.size() == 3 && args.at(1) == "--window")
        return showWindow(args.at(2));
    X11DesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11desktop.moc"
