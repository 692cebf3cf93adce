// The OCR screenshot tool on a real X display with a window manager: xdotool presses the hot key
// and drags over text rendered on the screen, and the recognised text reaches the clipboard, also
// from a box drawn tight round a small title.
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
#include <QProcess>
#include <QFontMetrics>
#include <QPixmap>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// Runs xdotool while this program's event loop goes on, so its windows see and paint each step.
bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForStarted(5000))
        return false;
    QTest::qWaitFor([&tool] { return tool.state() == QProcess::NotRunning; }, 30000);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool press(const QString &key)
{
    return xdotool({QStringLiteral("key"), key});
}

// Drags over the rendered text; the pauses let the capture window paint the selection it hands out.
bool dragOver()
{
    return xdotool({"mousemove", "300", "300", "sleep", "0.3", "mousedown", "1", "sleep", "0.3", "mousemove", "600",
                    "370", "sleep", "0.3", "mousemove", "900", "440", "sleep", "0.5", "mouseup", "1"});
}

CaptureScreen *openCapture();

// F1 opens a capture window, shown and active.
bool openByHotKey()
{
    if (!press(QStringLiteral("F1")))
        return false;
    if (!QTest::qWaitFor([] { return openCapture() != nullptr; }, 10000))
        return false;
    return QTest::qWaitForWindowExposed(openCapture()) && QTest::qWaitForWindowActive(openCapture());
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
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(300);
        QApplication::clipboard()->setText(QStringLiteral("before"));

        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY(openCapture());
        QVERIFY(QTest::qWaitForWindowExposed(openCapture()));
        // A second F1 while the capture is open starts nothing.
        QVERIFY(press(QStringLiteral("F1")));
        QTest::qWait(300);
        QCOMPARE(openCaptures(), 1);

        QVERIFY(dragOver());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("2024/03/05"), 60000);
        // The end is seen: a toast with the start of what was copied.
        QTRY_VERIFY(!m_prompter->toasts().isEmpty());
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("已复制：2024/03/05"));
        QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#0000FF"));
        QTRY_VERIFY(!window.screenCaptureOpen);
        QTRY_COMPARE(openCaptures(), 0);

        // With the date switch off the text comes as recognised.
        setDateRule(window, false, QStringLiteral("yyyy/MM/dd"));
        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY(openCapture());
        QVERIFY(QTest::qWaitForWindowExposed(openCapture()));
        QVERIFY(dragOver());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text().remove(QLatin1Char(' ')), QStringLiteral("2024年3月5日"),
                                  60000);
    }

    void escapeAndWindowManagerCloseLeaveTheToolReady()
    {
        MainWindow window;
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        QVERIFY(openByHotKey());
        QVERIFY(press(QStringLiteral("Escape")));
        QTRY_VERIFY(!window.screenCaptureOpen);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

        // Closed by the window manager (its close key): no result, and the next F1 captures again.
        QVERIFY(openByHotKey());
        QVERIFY(press(QStringLiteral("alt+F4")));
        QTRY_VERIFY(!window.screenCaptureOpen);
        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY(openCapture());
        openCapture()->close();
        QTRY_VERIFY(!window.screenCaptureOpen);
    }

    void switchingOffAndOnActsAtOnce()
    {
        putSetting(SettingsKey::ocrEnabled, false);
        MainWindow window;
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具（已禁用）"));
        QVERIFY(press(QStringLiteral("F1")));
        QTest::qWait(300);
        QCOMPARE(openCaptures(), 0);

        window.ui->action_ocr->trigger();
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具 &F1"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::ocrEnabled).toBool(), true);
        QVERIFY(press(QStringLiteral("F1")));
        QTRY_VERIFY(openCapture());
        openCapture()->close();
        QTRY_VERIFY(!window.screenCaptureOpen);

        window.ui->action_ocr->trigger();
        QCOMPARE(window.ui->menu_ocr->title(), QStringLiteral("OCR截屏工具（已禁用）"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::ocrEnabled).toBool(), false);
        QVERIFY(press(QStringLiteral("F1")));
        QTest::qWait(300);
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
        QTRY_VERIFY(openCapture());
        openCapture()->close();
        QTRY_VERIFY(!window.screenCaptureOpen);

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
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(300);
        const QRect ink = drawn.translated(origin).translated(page.mapToGlobal(QPoint(0, 0)));
        const QRect box(ink.center() - QPoint(123, 11), QSize(246, 23));
        QVERIFY(box.contains(ink));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        m_prompter->clear();
        QVERIFY(openByHotKey());
        QVERIFY(xdotool({"mousemove", QString::number(box.left()), QString::number(box.top()), "sleep", "0.3",
                         "mousedown", "1", "sleep", "0.3", "mousemove", QString::number(box.center().x()),
                         QString::number(box.center().y()), "sleep", "0.3", "mousemove",
                         QString::number(box.right()), QString::number(box.bottom()), "sleep", "0.5", "mouseup", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(!window.screenCaptureOpen, 60000);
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
