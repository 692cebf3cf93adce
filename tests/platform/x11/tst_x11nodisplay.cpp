// Without an X11 session every desktop feature reports failure instead of acting.
#include "qxtglobalshortcut.h"
#include "screengrab.h"
#include "windowsearch.h"

#include <QGuiApplication>
#include <QtTest>

// Runs on Qt's offscreen platform, where registering a shortcut, finding a window and setting a
// title must each return their failure value.
class X11NoDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void everythingFailsCleanly()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("offscreen"));
        QxtGlobalShortcut shortcut;
        // QtTest fails the test if this warning never arrives, and it has to be announced before
        // the call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed to register"));
        QVERIFY(!shortcut.setShortcut(QKeySequence("F1", QKeySequence::NativeText)));
        QCOMPARE(shortcut.shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(vorn::findTopLevelWindowByTitle("anything"), WId(0));
        QVERIFY(!vorn::setTopLevelWindowTitle(42, "AI修图"));
    }
};

QTEST_MAIN(X11NoDisplayTest)
#include "tst_x11nodisplay.moc"
