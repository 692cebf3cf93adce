// The report tool runs only when the workstation starts it with "-ipc".
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Starts the built kalvit program with different argument lists and judges it from outside, by how
// it exits and by the files it leaves. The first test expects a quick normal exit when no argument
// is exactly "-ipc". The second builds a throwaway home folder, waits for the program to fill in
// its templates, and checks that a file already there survives.
class TestKalvitStart : public QObject
{
    Q_OBJECT

private slots:
    void withoutIpcReturnsAtOnce_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        QTest::newRow("other") << QStringList{"-x"};
        // Matching is case sensitive and on the whole argument, so this row and the next two count
        // as no "-ipc" at all.
        QTest::newRow("upper case") << QStringList{"-IPC"};
        QTest::newRow("double dash") << QStringList{"--ipc"};
        QTest::newRow("with a value") << QStringList{"-ipc=1"};
    }

    void withoutIpcReturnsAtOnce()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(QStringLiteral(VORN_BIN_DIR "/kalvit/kalvit"), args);
        QVERIFY(p.waitForFinished(5000));
        // The exit code means something only after a normal exit, so a crash has to be ruled out
        // first.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void withIpcKeepsRunning_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("alone") << QStringList{"-ipc"};
        QTest::newRow("second") << QStringList{"-x", "-ipc"};
        QTest::newRow("third") << QStringList{"-x", "-y", "-ipc"};
    }

    // The window's first start makes the template folder in the program folder and copies the
    // system templates missing there.
    void withIpcKeepsRunning()
    {
        QFETCH(QStringList, args);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("sys_template")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("template")));
        writeFile(home.filePath(QStringLiteral("sys_template/a.tbxml")), "system a");
        writeFile(home.filePath(QStringLiteral("sys_template/b.tbxml")), "system b");
        // Both folders hold an a.tbxml with different bytes, so an overwrite would show as "system
        // a" in place of "mine".
        writeFile(home.filePath(QStringLiteral("template/a.tbxml")), "mine");
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORN_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral(VORN_BIN_DIR "/kalvit/kalvit"), args);
        QVERIFY(p.waitForStarted(5000));
        // readFile gives empty bytes while the file is absent, so the comparison just fails and is
        // retried for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(home.filePath(QStringLiteral("template/b.tbxml"))), QByteArray("system b"), 20000);
        QVERIFY(!p.waitForFinished(1500));
        p.kill();
        p.waitForFinished(5000);
        QCOMPARE(readFile(home.filePath(QStringLiteral("template/a.tbxml"))), QByteArray("mine"));
    }

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestKalvitStart)
#include "tst_kalvit_start.moc"
