// The workstation's side of the scan server, end to end with the real program on the scanner
// library's test backend: the watch starts a server that was missing, requests from the scan
// client file pages, and closing ends the server that was started.
#include "localclient.h"
#include "scanport.h"
#include "processlist.h"
#include "programstart.h"
#include "scanauth.h"
#include "scanserverwatch.h"

#include "../../platform/scanner/sanetestbackend.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

class TestScanServerWatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_sane;
    QTemporaryDir m_runtime;
    QTemporaryDir m_install;
    QTemporaryDir m_work;
    QString m_program;

    // A copy of the scan server under a name no other process of this user has, so the watch
    // sees only the server of this test.
    QString programName() const { return QStringLiteral("pnw%1").arg(::getpid()); }

    static bool serverAnswers() { return scanServerAnswers(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_sane.isValid() && m_runtime.isValid() && m_install.isValid() && m_work.isValid());
        QVERIFY(useSaneTestBackend(m_sane.path()));
        QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // The server must not take the workstation's program folder.
        qputenv("VORN_HOME", QFile::encodeName(m_work.filePath("workstation-home")));
        QVERIFY(QDir().mkpath(m_install.filePath("pennow_bin")));
        m_program = m_install.filePath("pennow_bin/" + programName());
    }

    void defaultProgramLiesBesideTheWorkstation()
    {
        QCOMPARE(ScanServerWatch::defaultArguments(), QStringList{"-ipc"});
        QCOMPARE(ScanServerWatch::defaultProgram(),
                 QCoreApplication::applicationDirPath() + "/pennow_bin/pennow");
    }

    void missingServerIsStartedByTheWatchAndScans()
    {
        vorn::OwnedProcess process;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { ScanServerWatch::checkServer(&process, m_program, &watch); });
        ScanServerWatch::startServer(&process, m_program, &watch, 300);
        QVERIFY(watch.isActive());
        QCOMPARE(process.state(), QProcess::NotRunning);
        QTest::qWait(700);
        QVERIFY(watch.isActive());

        // The program appears: the next round starts it, and the round after sees it and stops.
        QVERIFY(waitForFreeScanPort());
        QVERIFY(QFile::copy(VORN_BIN_DIR "/pennow_bin/pennow", m_program));
        QTRY_VERIFY_WITH_TIMEOUT(!watch.isActive(), 15000);
        QCOMPARE(process.state(), QProcess::Running);
        QVERIFY(vorn::isProcessRunning(programName()));
        QTRY_VERIFY_WITH_TIMEOUT(processHoldsScanPort(process.processId()), 20000);
        // It keeps its files beside itself, not in the workstation's folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_install.filePath("pennow_bin/winId.ini")), 15000);
        QVERIFY(!QFile::exists(m_work.filePath("workstation-home")));

        LocalClient client;
        QSignalSpy finished(&client, &LocalClient::sigScanFinished);
        const QString folder = m_work.filePath("卷 1");
        QVERIFY(QDir().mkpath(folder));
        stScannerOpt opt;
        opt.scanner_opt = SCAN_MODE_APPEND;
        opt.scanner_path = folder;
        opt.scanner_code_num = 3;
        opt.scanner_code_len = 4;
        opt.scanner_code_prefix = "JN";
        opt.scanner_file_format = 200;
        opt.source = QStringLiteral("Noname frontend-tester (test:0)");
        opt.pixel_type = 2;
        opt.dpi = 20;
        // The server may still be setting up its socket: the request goes once it answers, so that
        // no second request of the same job can meet it busy.
        QVERIFY2(serverAnswers(), "the scan server does not answer");
        client.startScan(opt);
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.size(), 1);
        const QList<QVariant> reply = finished.first();
        QCOMPARE(reply.at(0).toInt(), 1);
        QCOMPARE(reply.at(1).toInt(), 1);
        QCOMPARE(reply.at(2).toInt(), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"JN0003.jpg"});
        QVERIFY(!QImage(folder + "/JN0003.jpg").isNull());

        // Closing the workstation ends the server it started.
        vorn::endScanServers(&process);
        QTRY_VERIFY_WITH_TIMEOUT(!vorn::isProcessRunning(programName()), 10000);
    }

    // A server held still (as one busy starting is) queues the pings sent meanwhile and answers
    // them all at once when it goes on, each later than the next ping went out: it still answers.
    void aServerAnsweringLateIsHeard()
    {
        if (!QFile::exists(m_program))
            QVERIFY(QFile::copy(VORN_BIN_DIR "/pennow_bin/pennow", m_program));
        QVERIFY(waitForFreeScanPort());
        vorn::OwnedProcess process;
        QTimer watch;
        ScanServerWatch::startServer(&process, m_program, &watch);
        watch.stop();
        auto ended = qScopeGuard([&] {
            ::kill(pid_t(process.processId()), SIGCONT);
            vorn::endScanServers(&process, m_program);
            process.waitForFinished(30000);
        });
        QVERIFY(process.waitForStarted(30000));
        QVERIFY2(serverAnswers(), "the scan server does not answer");
        const pid_t pid = pid_t(process.processId());
        QVERIFY(::kill(pid, SIGSTOP) == 0);
        std::thread resume([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ::kill(pid, SIGCONT);
        });
        const bool answered = serverAnswers();
        resume.join();
        QVERIFY2(answered, "the late answers of the server were not heard");
    }

    void serverThatStaysMissingIsTriedAgain()
    {
        const QString absent = m_install.filePath("pennow_bin/absent");
        vorn::OwnedProcess process;
        QTimer watch;
        int rounds = 0;
        connect(&watch, &QTimer::timeout, [&] {
            QVERIFY(!ScanServerWatch::checkServer(&process, absent, &watch));
            ++rounds;
        });
        ScanServerWatch::startServer(&process, absent, &watch, 100);
        QTRY_VERIFY_WITH_TIMEOUT(rounds >= 3, 5000);
        QVERIFY(watch.isActive());
        // The last attempt may still be on its way to failing.
        QTRY_COMPARE(process.state(), QProcess::NotRunning);
    }
};

QTEST_GUILESS_MAIN(TestScanServerWatch)
#include "tst_scanserverwatch.moc"
