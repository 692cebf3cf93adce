// The report tool runs only when the workstation starts it with "-ipc".
#include <QProcess>
#include <QtTest>

class TestKalvitStart : public QObject
{
    Q_OBJECT

private slots:
    void withoutIpcReturnsAtOnce_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        QTest::newRow("other") << QStringList{"-x"};
    }

    void withoutIpcReturnsAtOnce()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(QStringLiteral(VORN_BIN_DIR "/kalvit/kalvit"), args);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void withIpcKeepsRunning()
    {
        QProcess p;
        p.start(QStringLiteral(VORN_BIN_DIR "/kalvit/kalvit"), {"-ipc"});
        QVERIFY(p.waitForStarted(5000));
        QVERIFY(!p.waitForFinished(1500));
        p.kill();
        p.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestKalvitStart)
#include "tst_kalvit_start.moc"
