#pragma once

// Another local user against the scan protocol, end to end, as its tests share it: the real scan
// server (a copy of it, started as the workstation's watch starts it) on the scanner library's test
// backend, folders of a test's own, the datagrams on the loopback as an onlooker with root could
// capture them, and a program of another user ("nobody") that sends them again.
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
#include <QJsonDocument>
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

inline FolderState stateOf(const QString &folder)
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

inline bool makePage(const QString &path, QRgb colour)
{
    QImage page(120, 160, QImage::Format_RGB32);
    page.fill(colour);
    return page.save(path, "JPG");
}

// The first datagram of list sent to port to (from port from when given) that opens under this
// user's key and holds key.
inline Captured findCaptured(const QList<Captured> &list, quint16 to, const char *key, quint16 from = 0)
{
    for (const Captured &c : list) {
        QJsonObject message;
        if (c.to == to && (from == 0 || c.from == from) && openScanMessage(c.payload, scanAuthKey(), &message)
            && message.contains(QLatin1String(key)) && !message.contains(QLatin1String("scan_progress")))
            return c;
    }
    return Captured();
}


// What the tests of this kind share: the folders, the server and the helpers, and the steps before
// and after each test, which a test class deriving from it inherits.
class ScanReplayFixture : public QObject
{
    Q_OBJECT

protected:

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
    // fromPort when given), to 127.0.0.1:toPort, and then listens on that socket for listenMs: the
    // number of datagrams it got back goes to answers.
    static bool sendAsOtherUser(const QList<QByteArray> &payloads, quint16 toPort, const QString &fromAddress = {},
                                quint16 fromPort = 0, int listenMs = 0, int *answers = nullptr)
    {
        const QString script = QStringLiteral(
            "import socket,sys,binascii,select,time\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "if sys.argv[2]: s.bind((sys.argv[2],int(sys.argv[3])))\n"
            "for h in sys.stdin.read().split():\n"
            "  s.sendto(binascii.unhexlify(h),('127.0.0.1',int(sys.argv[1])))\n"
            "n=0\n"
            "end=time.time()+int(sys.argv[4])/1000.0\n"
            "while True:\n"
            "  left=end-time.time()\n"
            "  if left<=0: break\n"
            "  r,_,_=select.select([s],[],[],left)\n"
            "  if r:\n"
            "    s.recv(65536); n+=1\n"
            "print(n,flush=True)\n");
        QByteArray input;
        for (const QByteArray &payload : payloads)
            input += payload.toHex() + '\n';
        QProcess other;
        other.setProcessChannelMode(QProcess::SeparateChannels);
        other.setReadChannel(QProcess::StandardOutput);
        other.start("setpriv", asNobody("/usr/bin/python3", {"-c", script, QString::number(toPort), fromAddress,
                                                            QString::number(fromPort), QString::number(listenMs)}));
        other.write(input);
        other.closeWriteChannel();
        if (!other.waitForFinished(120000) || other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0) {
            qWarning() << "another user's sender failed:" << other.readAllStandardError();
            return false;
        }
        bool ok = false;
        const int got = other.readAllStandardOutput().trimmed().toInt(&ok);
        if (answers)
            *answers = got;
        return ok;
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
        return answerTo(&probe, nonce).value("scan_status").toInt() == SCAN_STATUS_DONE;
    }

    // The answer on socket to the request of nonce (its progress passed over), waited for a minute
    // at most; empty when none comes.
    static QJsonObject answerTo(QUdpSocket *socket, const QString &nonce)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            if (!socket->hasPendingDatagrams() && !socket->waitForReadyRead(1000))
                continue;
            QJsonObject reply;
            if (!openScanMessage(socket->receiveDatagram().data(), scanAuthKey(), &reply) || scanNonceOf(reply) != nonce
                || reply.contains("scan_progress"))
                continue;
            return reply;
        }
        return QJsonObject();
    }

    // How many times the server took the request of nonce: its log traces each request it takes.
    int timesTaken(const QString &nonce) const
    {
        int taken = 0;
        QDirIterator logs(path("install/pennow_bin/log"), QDir::Files);
        while (logs.hasNext()) {
            QFile file(logs.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.contains("receiveData") && line.contains(nonce.toLatin1()))
                    ++taken;
            }
        }
        return taken;
    }

    // The port a client's socket is bound to, where the server's answers go.
    static quint16 portOf(LocalClient *client)
    {
        const auto *socket = client->findChild<QUdpSocket *>();
        return socket ? socket->localPort() : 0;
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
        m_folder = path("work/卷 %1 %2")
                       .arg(QString::fromLatin1(QTest::currentTestFunction()), QString::fromUtf8(QTest::currentDataTag()));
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
};
