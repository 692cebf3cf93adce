// Another local user against the scan protocol, end to end: the workstation's client and the real
// scan server on the scanner library's test backend, the datagrams between them captured off the
// loopback as an onlooker with root could, and sent again by another user ("nobody"). A request is
// taken once, by the server it was meant for, within its minute; a reply answers its own request
// once; a server stopped in the middle of a job is told in time, ended and started again, and the
// operator learns where its pages went.
#include "localclient.h"
#include "processlist.h"
#include "programstart.h"
#include "scanauth.h"
#include "scanport.h"
#include "scanserverwatch.h"

#include "../../platform/core/otheruser.h"
#include "../../platform/scanner/sanetestbackend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Captured
{
    quint16 from = 0;
    quint16 to = 0;
    QByteArray payload;
};

// The UDP datagrams on the loopback interface, as a packet socket sees them arrive.
class LoopbackCapture
{
public:
    ~LoopbackCapture()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool start()
    {
        m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (m_fd < 0)
            return false;
        sockaddr_ll address {};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_IP);
        address.sll_ifindex = int(if_nametoindex("lo"));
        return address.sll_ifindex > 0
            && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    // What has come since the last call.
    QList<Captured> take()
    {
        QList<Captured> out;
        QByteArray frame(70000, '\0');
        for (;;) {
            sockaddr_ll from {};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, frame.data(), size_t(frame.size()), 0,
                                         reinterpret_cast<sockaddr *>(&from), &length);
            if (n <= 0)
                break;
            // Each datagram passes the interface twice: going out and coming in.
            if (from.sll_pkttype == PACKET_OUTGOING || size_t(n) < sizeof(iphdr))
                continue;
            const auto *ip = reinterpret_cast<const iphdr *>(frame.constData());
            const size_t ipLength = size_t(ip->ihl) * 4;
            if (ip->protocol != IPPROTO_UDP || size_t(n) < ipLength + sizeof(udphdr))
                continue;
            const auto *udp = reinterpret_cast<const udphdr *>(frame.constData() + ipLength);
            out.append({ntohs(udp->source), ntohs(udp->dest),
                        frame.mid(int(ipLength + sizeof(udphdr)), int(ntohs(udp->len) - sizeof(udphdr)))});
        }
        return out;
    }

private:
    int m_fd = -1;
};

// Every entry of a folder (hidden ones too) with its inode and content checksum.
using FolderState = QMap<QString, QPair<quint64, QByteArray>>;

FolderState stateOf(const QString &folder)
{
    FolderState state;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        struct stat st {};
        ::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st);
        QFile file(entry.absoluteFilePath());
        file.open(QIODevice::ReadOnly);
        state.insert(entry.fileName(),
                     {quint64(st.st_ino), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)});
    }
    return state;
}

bool makePage(const QString &path, QRgb colour)
{
    QImage page(120, 160, QImage::Format_RGB32);
    page.fill(colour);
    return page.save(path, "JPG");
}

// The first datagram of list sent to port to (from port from when given) that opens under this
// user's key and holds key.
Captured findCaptured(const QList<Captured> &list, quint16 to, const char *key, quint16 from = 0)
{
    for (const Captured &c : list) {
        QJsonObject message;
        if (c.to == to && (from == 0 || c.from == from) && openScanMessage(c.payload, scanAuthKey(), &message)
            && message.contains(QLatin1String(key)) && !message.contains(QLatin1String("scan_progress")))
            return c;
    }
    return Captured();
}

} // namespace

class TestScanReplay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_program;
    QString m_folder;
    QString m_clockShift;
    vorn::OwnedProcess m_server;
    QTimer m_watch;

    QString path(const QString &name) const { return m_root.filePath(name); }

    void setClockShift(qint64 ms)
    {
        QFile file(m_clockShift);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(ms));
    }

    // Starts the scan server (the test's copy, as the workstation's watch starts it), scanning
    // slowly when asked, and waits until it answers.
    void startServer(bool slow)
    {
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(path(slow ? "sane-slow" : "sane")));
        ScanServerWatch::startServer(&m_server, m_program, &m_watch);
        m_watch.stop();
        QVERIFY(m_server.waitForStarted(30000));
        QVERIFY2(answers(0), "the scan server does not answer");
    }

    void stopServer()
    {
        vorn::endScanServers(&m_server, m_program);
        m_server.waitForFinished(30000);
        QVERIFY(waitForFreeScanPort(120000));
    }

    static bool answers(qint64 shiftMs) { return scanServerAnswers(nullptr, shiftMs); }

    // Sends the payloads as the user "nobody", from a socket of its own (bound to fromAddress and
    // fromPort when given), to 127.0.0.1:toPort.
    static bool sendAsOtherUser(const QList<QByteArray> &payloads, quint16 toPort, const QString &fromAddress = {},
                                quint16 fromPort = 0)
    {
        const QString script = QStringLiteral(
            "import socket,sys,binascii\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "if sys.argv[2]: s.bind((sys.argv[2],int(sys.argv[3])))\n"
            "for h in sys.argv[4:]: s.sendto(binascii.unhexlify(h),('127.0.0.1',int(sys.argv[1])))\n");
        QStringList arguments{"-c", script, QString::number(toPort), fromAddress, QString::number(fromPort)};
        for (const QByteArray &payload : payloads)
            arguments << QString::fromLatin1(payload.toHex());
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start("setpriv", asNobody("/usr/bin/python3", arguments));
        return other.waitForFinished(120000) && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
    }

    stScannerOpt request(int operation, const QString &selected, int code = 1) const
    {
        stScannerOpt opt;
        opt.scanner_opt = operation;
        opt.scanner_path = m_folder;
        opt.scanner_sel_file = selected.isEmpty() ? QString() : m_folder + '/' + selected;
        opt.scanner_code_num = code;
        opt.scanner_code_len = 4;
        opt.scanner_code_prefix = "A";
        opt.scanner_file_format = 200;
        opt.source = QStringLiteral("Noname frontend-tester (test:0)");
        opt.pixel_type = 2;
        opt.dpi = 50;
        opt.scanQuality = 80;
        return opt;
    }

    // Scans with the real client and returns what passed the loopback meanwhile.
    QList<Captured> scanCaptured(LocalClient *client, const stScannerOpt &opt, int expectedCount)
    {
        LoopbackCapture capture;
        if (!capture.start())
            return {};
        QSignalSpy finished(client, &LocalClient::sigScanFinished);
        client->startScan(opt);
        if (!finished.wait(60000) || finished.first().at(2).toInt() != 1
            || finished.first().at(1).toInt() != expectedCount)
            return {};
        return capture.take();
    }

    // Asks for a preview, stamped with the server's clock, and waits for it to be done: had the
    // server taken a job before it, the preview would be refused as busy, or come after that job.
    bool previewRuns(qint64 shiftMs)
    {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        stScannerOpt opt = request(SCAN_MODE_PREVIEW, QString());
        opt.scanner_path = path("preview");
        QJsonObject preview = LocalClient::requestObject(opt);
        const QString nonce = newScanNonce();
        preview.insert(ScanNonceKey, nonce);
        preview.insert(ScanTimeKey, double(scanClockMs() + shiftMs));
        probe.writeDatagram(signScanMessage(preview, scanAuthKey()), QHostAddress(QHostAddress::LocalHost),
                            LocalClient::scanServerPort);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            if (!probe.hasPendingDatagrams() && !probe.waitForReadyRead(1000))
                continue;
            QJsonObject reply;
            if (!openScanMessage(probe.receiveDatagram().data(), scanAuthKey(), &reply) || scanNonceOf(reply) != nonce
                || reply.contains("scan_progress"))
                continue;
            return reply.value("scan_status").toInt() == SCAN_STATUS_DONE;
        }
        return false;
    }

    // Replays datagram as another user and waits until the server has handled it, and any job it
    // might have taken for it has ended.
    void replay(const QByteArray &datagram, qint64 serverShiftMs = 0)
    {
        QVERIFY(sendAsOtherUser({datagram}, LocalClient::scanServerPort));
        QVERIFY(answers(serverShiftMs));
        QVERIFY2(previewRuns(serverShiftMs), "the server was busy with a job after the copy");
    }

private slots:
    void initTestCase()
    {
        if (!canRunAsOtherUser())
            QSKIP("another user's socket needs root outside a user namespace");
        QVERIFY(m_root.isValid());
        for (const char *folder : {"sane", "sane-slow", "runtime", "config", "install/pennow_bin", "work", "preview"})
            QVERIFY(QDir().mkpath(path(folder)));
        QVERIFY(writeSaneTestConfig(path("sane")));
        // Each block read takes 0.2 s: a page at 50 dpi takes about three seconds.
        QVERIFY(writeSaneTestConfig(path("sane-slow")));
        QFile slow(path("sane-slow/test.conf"));
        QVERIFY(slow.open(QIODevice::Append));
        slow.write("read-limit true\nread-limit-size 4096\nread-delay true\nread-delay-duration 200000\n");
        slow.close();
        for (const char *folder : {"runtime", "config"})
            QVERIFY(::chmod(QFile::encodeName(path(folder)).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("runtime")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("VORN_HOME", QFile::encodeName(path("work/workstation-home")));
        m_clockShift = path("clock-shift");
        setClockShift(0);
        qputenv("VORN_TEST_CLOCK_SHIFT_FILE", QFile::encodeName(m_clockShift));
        qputenv("LD_PRELOAD", VORN_CLOCKSHIFT_LIB);
        m_program = path("install/pennow_bin/pnw%1").arg(::getpid());
        QVERIFY(QFile::copy(VORN_BIN_DIR "/pennow_bin/pennow", m_program));
        QVERIFY(scanAuthKey().size() == 32);
        QVERIFY(waitForFreeScanPort());
    }

    // Each test has a folder of its own and starts the server it needs: it runs alone as it runs
    // after the others.
    void init()
    {
        setClockShift(0);
        // The operator's folder, which the other user cannot even list.
        m_folder = path("work/卷 %1").arg(QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0700) == 0);
        QVERIFY(makePage(m_folder + "/A0001.jpg", qRgb(200, 0, 0)));
        QVERIFY(makePage(m_folder + "/A0002.jpg", qRgb(0, 200, 0)));
        QVERIFY(makePage(m_folder + "/A0003.jpg", qRgb(0, 0, 200)));
    }

    void cleanup()
    {
        m_watch.stop();
        setClockShift(0);
        stopServer();
    }

    void cleanupTestCase()
    {
        vorn::endScanServers(&m_server, m_program);
        m_server.waitForFinished(10000);
        qunsetenv("LD_PRELOAD");
    }

    // A replace the client sent, copied and sent again by another user 1 s later, after the
    // server's clock has moved on two minutes, and to a server started since: no file changes.
    void aCopiedReplaceChangesNothingAgain()
    {
        startServer(false);
        LocalClient client;
        const QList<Captured> passed = scanCaptured(&client, request(SCAN_MODE_REPLACE, "A0002.jpg"), 1);
        const Captured sent = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt");
        QVERIFY2(!sent.payload.isEmpty(), "the request was not seen on the loopback");
        const FolderState replaced = stateOf(m_folder);
        QCOMPARE(replaced.keys(), (QStringList{"A0001.jpg", "A0002.jpg", "A0003.jpg"}));

        QTest::qWait(1000);
        replay(sent.payload);
        QCOMPARE(stateOf(m_folder), replaced);

        setClockShift(2 * 60 * 1000);
        replay(sent.payload, 2 * 60 * 1000);
        setClockShift(0);
        QCOMPARE(stateOf(m_folder), replaced);

        stopServer();
        startServer(false);
        replay(sent.payload);
        QCOMPARE(stateOf(m_folder), replaced);

        // The log traces the job by its nonce but keeps no signed request that could be sent again.
        QJsonObject opened;
        QVERIFY(openScanMessage(sent.payload, scanAuthKey(), &opened));
        const QByteArray code = QJsonDocument::fromJson(sent.payload).object().value("hmac").toString().toLatin1();
        QByteArray log;
        QDirIterator logs(path("install/pennow_bin/log"), QDir::Files);
        while (logs.hasNext()) {
            QFile file(logs.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            log += file.readAll();
        }
        QVERIFY(log.contains(scanNonceOf(opened).toLatin1()));
        QVERIFY(!log.contains(code));
        QVERIFY(!log.contains("\"hmac\""));
    }

    // An insert copied and sent again shifts nothing more.
    void aCopiedInsertShiftsNothingAgain()
    {
        startServer(false);
        LocalClient client;
        const QList<Captured> passed = scanCaptured(&client, request(SCAN_MODE_INSERT, "A0002.jpg"), 1);
        const Captured sent = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt");
        QVERIFY(!sent.payload.isEmpty());
        const FolderState inserted = stateOf(m_folder);
        QCOMPARE(inserted.keys(), (QStringList{"A0001.jpg", "A0002.jpg", "A0003.jpg", "A0004.jpg"}));
        QTest::qWait(1000);
        replay(sent.payload);
        replay(sent.payload);
        QCOMPARE(stateOf(m_folder), inserted);
    }

    // A reply copied and sent again from a loopback address on the scan port, while the client waits
    // for another request and when it waits for none, is dropped; the awaited reply still counts.
    void aCopiedReplyAnswersNothing()
    {
        startServer(true);
        // The reply to an earlier job, as another user could have copied it off the loopback.
        Captured earlier;
        {
            LocalClient first;
            const QList<Captured> passed = scanCaptured(&first, request(SCAN_MODE_APPEND, QString(), 4), 1);
            const Captured sent = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt");
            earlier = findCaptured(passed, sent.from, "scan_status", LocalClient::scanServerPort);
        }
        QVERIFY2(!earlier.payload.isEmpty(), "no reply was seen on the loopback");
        LocalClient client;
        // The server is held still below while the copy goes out, longer on a busy machine than
        // the client would wait for a sign of it.
        client.setReplyTimeout(10 * LocalClient::defaultReplyTimeoutMs);
        QSignalSpy finished(&client, &LocalClient::sigScanFinished);
        LoopbackCapture capture;
        QVERIFY(capture.start());
        client.startScan(request(SCAN_MODE_APPEND, QString(), 5));
        QCOMPARE(client.awaitedCount(), 1);
        // Held still with the request sent, so that its job cannot end before the copy has come,
        // however long another user's program takes to start.
        QVERIFY(::kill(pid_t(m_server.processId()), SIGSTOP) == 0);
        auto resume = qScopeGuard([this] { ::kill(pid_t(m_server.processId()), SIGCONT); });
        // The client's port, from its request on the loopback.
        QList<Captured> passed;
        quint16 clientPort = 0;
        QElapsedTimer looked;
        looked.start();
        while (clientPort == 0 && looked.elapsed() < 60000) {
            QTest::qWait(20);
            passed += capture.take();
            clientPort = findCaptured(passed, LocalClient::scanServerPort, "scanner_opt").from;
        }
        QVERIFY(clientPort != 0);
        QVERIFY(sendAsOtherUser({earlier.payload}, clientPort, "127.0.0.2", LocalClient::scanServerPort));
        QTRY_COMPARE_WITH_TIMEOUT(client.ignoredDatagrams(), qint64(1), 60000);
        QVERIFY(finished.isEmpty());
        QCOMPARE(client.awaitedCount(), 1);
        QVERIFY(::kill(pid_t(m_server.processId()), SIGCONT) == 0);
        resume.dismiss();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE((QList<int>{finished.first().at(0).toInt(), finished.first().at(1).toInt(),
                             finished.first().at(2).toInt()}),
                 (QList<int>{1, 1, 1}));
        QVERIFY(QFile::exists(m_folder + "/A0005.jpg"));

        // Idle now: the old reply and this job's own are both dropped, as is its progress.
        QList<QByteArray> copies{earlier.payload};
        for (const Captured &c : passed + capture.take()) {
            if (c.from == LocalClient::scanServerPort && c.to == clientPort)
                copies << c.payload;
        }
        QVERIFY(copies.size() >= 3);  // the reply and at least one progress datagram
        const qint64 ignored = client.ignoredDatagrams();
        QVERIFY(sendAsOtherUser(copies, clientPort, "127.0.0.2", LocalClient::scanServerPort));
        QTRY_COMPARE_WITH_TIMEOUT(client.ignoredDatagrams(), ignored + copies.size(), 60000);
        QCOMPARE(finished.size(), 1);
    }

    // A server stopped in the middle of a job is told within 30 s; the watchdog ends it and starts
    // it again, and the pages it had scanned are kept in unfiled/, which its start says.
    void aStoppedServerIsToldAndRestarted()
    {
        // Slow enough that the job is still scanning when the server is stopped.
        startServer(true);
        LocalClient client;
        QSignalSpy unanswered(&client, &LocalClient::sigNoAnswer);
        QSignalSpy silent(&client, &LocalClient::sigServerSilent);
        QSignalSpy finished(&client, &LocalClient::sigScanFinished);
        stScannerOpt opt = request(SCAN_MODE_APPEND, QString(), 20);
        opt.feeder_enabled = true;
        client.startScan(opt);
        // Stopped once it has scanned its first sheet, with more in the feeder.
        const QString scanFolder = path("runtime/vorn_img");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(scanFolder + "/temp.jpg"), 120000);
        QTest::qWait(2000);
        QVERIFY(::kill(pid_t(m_server.processId()), SIGSTOP) == 0);
        QElapsedTimer stopped;
        stopped.start();
        QVERIFY(unanswered.wait(40000));
        QVERIFY2(stopped.elapsed() < 30000, qPrintable(QString::number(stopped.elapsed())));
        qInfo() << "stopped server told after" << stopped.elapsed() << "ms";
        QCOMPARE(unanswered.first().at(0).toInt(), 1);
        QCOMPARE(silent.size(), 1);
        QVERIFY(finished.isEmpty());

        const QDateTime restarted = QDateTime::currentDateTime().addSecs(-1);
        ScanServerWatch::restartServer(&m_server, m_program, &m_watch);
        QVERIFY(m_server.waitForStarted(30000));
        QVERIFY(answers(0));
        const QString ini = path("install/pennow_bin/winId.ini");
        QTRY_VERIFY_WITH_TIMEOUT(ScanServerWatch::readServerNotice(ini).written >= restarted, 120000);
        const ScanServerWatch::ServerNotice notice = ScanServerWatch::readServerNotice(ini);
        QVERIFY2(notice.unfiled.startsWith(path("install/pennow_bin/unfiled/")), qPrintable(notice.unfiled));
        const QStringList kept = QDir(notice.unfiled).entryList({"*.jpg"}, QDir::Files);
        QVERIFY2(!kept.isEmpty(), qPrintable(notice.unfiled));
        for (const QString &page : kept)
            QVERIFY(!QImage(notice.unfiled + '/' + page).isNull());
        const QStringList texts = ScanServerWatch::noticeTexts(notice);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(notice.unfiled));
        QVERIFY(notice.keyError.isEmpty());
        m_watch.stop();
    }

    // A key the server refuses at its start is published for the workstation to tell: its path and
    // what is wrong with it.
    void aKeyTheServerRefusesIsPublished()
    {
        const QString key = scanAuthKeyPath();
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0640) == 0);
        auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(key).constData(), 0600); });
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(path("sane")));
        ScanServerWatch::startServer(&m_server, m_program, &m_watch);
        m_watch.stop();
        const QString ini = path("install/pennow_bin/winId.ini");
        QTRY_VERIFY_WITH_TIMEOUT(ScanServerWatch::readServerNotice(ini).written >= started
                                     && !ScanServerWatch::readServerNotice(ini).keyError.isEmpty(),
                                 120000);
        const ScanServerWatch::ServerNotice notice = ScanServerWatch::readServerNotice(ini);
        QVERIFY2(notice.keyError.startsWith(key) && notice.keyError.contains(QStringLiteral("权限为0640")),
                 qPrintable(notice.keyError));
        const QStringList texts = ScanServerWatch::noticeTexts(notice);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().contains(notice.keyError));
        stopServer();
    }
};

QTEST_GUILESS_MAIN(TestScanReplay)
#include "tst_scanreplay.moc"
