// The workstation program started for real: it logs into its program folder, creates settings.ini
// with the defaults it writes back and keeps values already there, and an ending signal from
// outside ends it with its scan server.
#include "../../longwait.h"
#include "../../platform/process/livingprocess.h"
#include "processlist.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QString program = QStringLiteral(VORN_BIN_DIR "/corvane_vorn");

// How long the program may take to start, to build its window or to end.
constexpr int longWait = LongWait::limitMs;

QString todaysLog(const QString &home)
{
    return home + "/log/log" + QDate::currentDate().toString("yyyyMMdd") + ".txt";
}

bool logSays(const QString &home, const QByteArray &line)
{
    QFile log(todaysLog(home));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains(line);
}

// Starts the workstation on its own program folder and waits until its window is built.
bool runUntilReady(const QString &home, QByteArray *errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VORN_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, QStringList());
    if (!p.waitForStarted(longWait))
        return false;
    bool ready = false;
    QElapsedTimer waited;
    waited.start();
    while (!ready && waited.elapsed() < longWait) {
        ready = logSays(home, "workstation window ready");
        if (!ready && p.waitForFinished(50))
            break; // it died
    }
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(longWait);
    // A killed workstation cannot end the scan server it started.
    vorn::endProgramInstances(QStringLiteral(VORN_BIN_DIR "/pennow_bin/pennow"));
    *errors = p.readAllStandardError();
    return ready && running;
}

} // namespace

class TestWorkstationStart : public QObject
{
    Q_OBJECT

private slots:
    void firstStart()
    {
        QTemporaryDir home;
        QByteArray errors;
        QVERIFY(runUntilReady(home.path(), &errors));
        QVERIFY2(!errors.contains("translator err"), errors.constData());

        QFile log(todaysLog(home.path()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // Every message ends with CR LF and starts with its time stamp (a message may itself hold
        // a bare line feed, as database errors do).
        const QList<QByteArray> lines = bytes.split('\n');
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines.last().isEmpty());
        const QList<QByteArray> messages = bytes.left(bytes.size() - 2).split('\r');
        const QRegularExpression form("^\\n?\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ",
                                      QRegularExpression::DotMatchesEverythingOption);
        for (const QByteArray &message : messages)
            QVERIFY2(form.match(QString::fromUtf8(message)).hasMatch(), message.constData());

        QSettings s(home.path() + "/settings.ini", QSettings::IniFormat);
        // The first load writes the compression group; the main window adds the board colour and
        // the crop-after-deskew switch.
        QCOMPARE(s.allKeys(), (QStringList{"compression/jpeg_compression",
                                           "compression/jpeg_quality", "compression/tif_bw",
                                           "compression/tif_color", "image/slot-with-crop",
                                           "settings/boardcolor"}));
        QCOMPARE(s.value("compression/tif_bw").toInt(), 8);
    }

    void keepsExistingValues()
    {
        QTemporaryDir home;
        {
            QFile ini(home.path() + "/settings.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[compression]\njpeg_quality=60\n[settings]\nrootpath=/data/\xe6\xa1\xa3\n");
        }
        QByteArray errors;
        QVERIFY(runUntilReady(home.path(), &errors));
        QSettings s(home.path() + "/settings.ini", QSettings::IniFormat);
        s.setIniCodec("UTF-8");
        QCOMPARE(s.value("compression/jpeg_quality").toInt(), 60);
        QCOMPARE(s.value("compression/tif_color").toInt(), 12);
        QCOMPARE(s.value("settings/rootpath").toString(), QStringLiteral("/data/档"));
    }

    // A task manager's SIGTERM or the session's SIGHUP ends the workstation as its close button
    // does: it exits normally and the scan server it started is gone with it, not left orphaned.
    void endingSignalsTakeItsScanServerAlong_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void endingSignalsTakeItsScanServerAlong()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        QProcess workstation;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VORN_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        workstation.setProcessEnvironment(env);
        workstation.start(program, QStringList());
        QVERIFY(workstation.waitForStarted(longWait));
        const QString server = QFileInfo(QStringLiteral(VORN_BIN_DIR "/pennow_bin/pennow")).canonicalFilePath();
        qint64 serverPid = 0;
        bool ready = false;
        QElapsedTimer waited;
        waited.start();
        while ((!serverPid || !ready) && waited.elapsed() < longWait) {
            ready = ready || logSays(home.path(), "workstation window ready");
            for (const vorn::ProcessEntry &p : vorn::userProcesses()) {
                if (p.parentPid == workstation.processId() && QFileInfo(p.executable).canonicalFilePath() == server)
                    serverPid = p.pid;
            }
            if (workstation.waitForFinished(50))
                break;
        }
        // Whatever happens below, no server of this test is left behind.
        const auto cleanUp = qScopeGuard([&workstation, &serverPid] {
            workstation.kill();
            workstation.waitForFinished(longWait);
            if (serverPid && isAlive(serverPid))
                ::kill(pid_t(serverPid), SIGKILL);
        });
        QVERIFY2(ready && serverPid, "the workstation did not start its scan server");
        // Past the window's start: the signal reaches the running event loop.
        QTest::qWait(500);
        QVERIFY(::kill(pid_t(workstation.processId()), signalNumber) == 0);
        QVERIFY(workstation.waitForFinished(longWait));
        QCOMPARE(workstation.exitStatus(), QProcess::NormalExit);
        QCOMPARE(workstation.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(serverPid), longWait);
        QFile log(todaysLog(home.path()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(QByteArray("ending on signal ") + QByteArray::number(signalNumber)));
    }
};

QTEST_GUILESS_MAIN(TestWorkstationStart)
#include "tst_workstation_start.moc"
