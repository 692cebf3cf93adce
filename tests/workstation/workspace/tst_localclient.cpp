// The scan client over real datagrams, against a stand-in scan server bound to the scan port.
#include "localclient.h"
#include "scanauth.h"
#include "scanport.h"

#include "../../platform/core/otheruser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <QAtomicInt>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

#include <unistd.h>

namespace {

// A reply as the scan server sends it, signed with this user's key; text that is no JSON object
// cannot be signed and goes as it is.
QByteArray signedReply(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isObject() ? signScanMessage(doc.object(), scanAuthKey()) : json;
}

QAtomicInt ignoredLines;
QtMessageHandler previousHandler = nullptr;

void countIgnoredLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("ignored datagram from")))
        ignoredLines.fetchAndAddRelease(1);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class TestLocalClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<QUdpSocket> m_server;
    std::unique_ptr<LocalClient> m_client;
    QHostAddress m_clientAddress;
    quint16 m_clientPort = 0;

    // Sends a request and returns it as the server received it, remembering the client's port.
    QJsonObject requestAtServer(const stScannerOpt &opt)
    {
        m_client->startScan(opt);
        if (!m_server->hasPendingDatagrams() && !m_server->waitForReadyRead(5000))
            return QJsonObject();
        const QNetworkDatagram datagram = m_server->receiveDatagram();
        m_clientAddress = datagram.senderAddress();
        m_clientPort = quint16(datagram.senderPort());
        // Only a request signed with this user's key is taken by the scan server.
        QJsonObject request;
        return openScanMessage(datagram.data(), scanAuthKey(), &request) ? request : QJsonObject();
    }

private slots:
    void init()
    {
        QVERIFY(waitForFreeScanPort());
        m_server = std::make_unique<QUdpSocket>();
        QVERIFY(m_server->bind(QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort));
        m_client = std::make_unique<LocalClient>();
    }
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void requestCarriesEveryKey()
    {
        stScannerOpt opt;
        opt.scanner_opt = 1;
        opt.scanner_path = "/data/卷1";
        opt.scanner_code_num = 7;
        opt.scanner_code_len = 4;
        opt.scanner_code_prefix = "A-";
        opt.scanner_file_format = 600;
        opt.source = "test:0";
        opt.dpi = 300;
        opt.angle = 90;
        opt.brightness = -100;
        opt.contrast = 0.5f;
        opt.scanQuality = 60;
        const QJsonObject request = requestAtServer(opt);
        QCOMPARE(request.keys(), (QStringList{"scan_parameter", "scanner_code_len", "scanner_code_num",
                                              "scanner_code_prefix", "scanner_code_suffix",
                                              "scanner_file_format", "scanner_opt", "scanner_path",
                                              "scanner_sel_file"}));
        const QJsonObject p = request.value("scan_parameter").toObject();
        QCOMPARE(p.keys().size(), 15);
        QCOMPARE(p.value("scanQuality").toInt(), 60);
        for (const char *key : {"angle", "dpi", "brightness", "contrast"})
            QVERIFY2(p.value(key).isDouble(), key);
        QCOMPARE(p.value("contrast").toDouble(), 0.5);
        QCOMPARE(p.value("check_double_feed").toBool(), true);
        QCOMPARE(request.value("scanner_path").toString(), QString("/data/卷1"));
        QVERIFY(m_clientAddress.isLoopback());
    }

    void repliesOfTheServerAreReported_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("signal");
        QTest::newRow("preview") << QByteArray(R"({"opt":4,"scan_count":3,"scan_status":1})")
                                 << QList<int>{4, 3, 1};
        QTest::newRow("failure") << QByteArray(R"({"opt":1,"scan_count":-1,"scan_status":5})")
                                 << QList<int>{1, -1, 5};
        QTest::newRow("text status") << QByteArray(R"({"opt":1,"scan_count":1,"scan_status":"1"})")
                                     << QList<int>{1, 1, 0};
        QTest::newRow("missing status") << QByteArray(R"({"opt":1,"scan_count":1})") << QList<int>{};
        QTest::newRow("not json") << QByteArray("hello") << QList<int>{};
        QTest::newRow("array") << QByteArray("[1,2,3]") << QList<int>{};
        QTest::newRow("unsigned") << QByteArray(R"({"opt":4,"scan_count":3,"scan_status":1,"unsigned":1})")
                                  << QList<int>{};
        QTest::newRow("wrong code")
            << QByteArray(R"({"hmac":"0000000000000000000000000000000000000000000000000000000000000000",)"
                          R"("opt":4,"scan_count":3,"scan_status":1,"unsigned":1})")
            << QList<int>{};
    }
    void repliesOfTheServerAreReported()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, signal);
        requestAtServer(stScannerOpt());
        QVERIFY(m_clientPort != 0);
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        // An empty datagram first: dropped, the reply after it still counts.
        m_server->writeDatagram(QByteArray(), m_clientAddress, m_clientPort);
        m_server->writeDatagram(reply.contains("\"unsigned\"") ? reply : signedReply(reply), m_clientAddress,
                                m_clientPort);
        // A marker reply closes the burst, so the test waits for a signal either way.
        m_server->writeDatagram(signedReply(R"({"opt":9,"scan_count":0,"scan_status":0})"), m_clientAddress,
                                m_clientPort);
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().at(0).toInt() == 9, 5000);
        QCOMPARE(spy.size(), signal.isEmpty() ? 1 : 2);
        if (!signal.isEmpty()) {
            const QList<QVariant> first = spy.first();
            QCOMPARE((QList<int>{first.at(0).toInt(), first.at(1).toInt(), first.at(2).toInt()}), signal);
        }
    }

    void repliesFromAnyoneElseAreIgnored()
    {
        requestAtServer(stScannerOpt());
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        QUdpSocket intruder;
        QVERIFY(intruder.bind(QHostAddress(QHostAddress::LocalHost), 0));
        intruder.writeDatagram(signedReply(R"({"opt":1,"scan_count":1,"scan_status":1})"), m_clientAddress,
                               m_clientPort);
        m_server->writeDatagram(signedReply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        QCOMPARE(spy.first().at(0).toInt(), 2);
        QTest::qWait(100);
        QCOMPARE(spy.size(), 1);
    }

    void repliesFromAnotherUsersScanPortAreIgnored()
    {
        if (!canRunAsOtherUser())
            QSKIP("a socket of another user needs root outside a user namespace");
        requestAtServer(stScannerOpt());
        QVERIFY(m_clientPort != 0);
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        // Another user takes the scan port while no server of ours holds it, and reports a scan
        // done; it keeps the port until the client has had its datagram.
        m_server.reset();
        const QString script = QStringLiteral(
            "import socket,sys,time\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('127.0.0.1',59001))\n"
            "s.sendto(b'{\"opt\":1,\"scan_count\":1,\"scan_status\":1}',('127.0.0.1',int(sys.argv[1])))\n"
            "sys.stdin.readline()\n");
        QProcess other;
        other.start("setpriv", asNobody("/usr/bin/python3", {"-c", script, QString::number(m_clientPort)}));
        QVERIFY(other.waitForStarted(10000));
        // The client's count of ignored datagrams says it has been seen (and refused).
        QTRY_VERIFY_WITH_TIMEOUT(m_client->ignoredDatagrams() > 0, 10000);
        QVERIFY(spy.isEmpty());
        other.write("\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        // Our own server's reply after it is reported.
        QVERIFY(waitForFreeScanPort());
        m_server = std::make_unique<QUdpSocket>();
        QVERIFY(m_server->bind(QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort));
        m_server->writeDatagram(signedReply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        QCOMPARE(spy.first().at(0).toInt(), 2);
    }

    // Any program may send to the client's port: a flood of datagrams that fail the check is
    // counted, and the log gets a bounded number of lines, not one each.
    void floodOfForgedRepliesStaysOutOfTheLog()
    {
        requestAtServer(stScannerOpt());
        QVERIFY(m_clientPort != 0);
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        ignoredLines.storeRelease(0);
        previousHandler = qInstallMessageHandler(countIgnoredLines);
        auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        QUdpSocket intruder;
        QVERIFY(intruder.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const QByteArray forged(R"({"opt":1,"scan_count":1,"scan_status":1})");
        // In rounds the socket's buffer holds whole: each round is taken in before the next.
        constexpr int rounds = 20, perRound = 50;
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < perRound; ++i)
                QCOMPARE(intruder.writeDatagram(forged, m_clientAddress, m_clientPort), qint64(forged.size()));
            QTRY_COMPARE_WITH_TIMEOUT(m_client->ignoredDatagrams(), round * perRound, 10000);
        }
        QVERIFY2(ignoredLines.loadAcquire() <= 2, qPrintable(QString::number(ignoredLines.loadAcquire())));
        QVERIFY(spy.isEmpty());
        m_server->writeDatagram(signedReply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        QCOMPARE(spy.first().at(0).toInt(), 2);
    }

    void forgedRepliesFromAClosedSocketAreIgnored()
    {
        if (!canRunAsOtherUser())
            QSKIP("a socket of another user needs root outside a user namespace");
        requestAtServer(stScannerOpt());
        QVERIFY(m_clientPort != 0);
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        // While this user's server holds 127.0.0.1:59001, another user sends scans done from
        // 127.0.0.2:59001, unsigned and with a made-up code, each from a socket closed at once.
        const QString script = QStringLiteral(
            "import socket,sys\n"
            "for d in sys.argv[2:]:\n"
            "  s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "  s.bind(('127.0.0.2',59001))\n"
            "  s.sendto(d.encode(),('127.0.0.1',int(sys.argv[1])))\n"
            "  s.close()\n");
        QProcess other;
        other.start("setpriv", asNobody("/usr/bin/python3",
                                        {"-c", script, QString::number(m_clientPort),
                                         R"({"opt":1,"scan_count":1,"scan_status":1})",
                                         QStringLiteral(R"({"hmac":"%1","opt":1,"scan_count":1,"scan_status":1})")
                                             .arg(QString(64, QLatin1Char('f')))}));
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_client->ignoredDatagrams() >= 2, 10000);
        QVERIFY(spy.isEmpty());
        // The server's own reply is still reported.
        m_server->writeDatagram(signedReply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        QCOMPARE(spy.first().at(0).toInt(), 2);
    }

    // With no scan server on the port the request is told as not answered at once.
    void sendingWithoutServerLeavesTheClientUsable()
    {
        m_server.reset();
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        QSignalSpy unanswered(m_client.get(), &LocalClient::sigNoAnswer);
        stScannerOpt opt;
        opt.scanner_opt = 3;
        m_client->startScan(opt);
        QCOMPARE(unanswered.size(), 1);
        QCOMPARE(unanswered.first().at(0).toInt(), 3);
        QTest::qWait(100);
        QVERIFY(spy.isEmpty());
        QCOMPARE(unanswered.size(), 1);
        m_server = std::make_unique<QUdpSocket>();
        QVERIFY(m_server->bind(QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort));
        QVERIFY(!requestAtServer(stScannerOpt()).isEmpty());
    }

    // A server that takes a request and never answers: told once the reply timeout has passed; a
    // reply in time tells nothing more, and one that comes late is still reported.
    void requestsAreToldOnceTheServerGoesWithoutReplying()
    {
        m_client->setReplyTimeout(300);
        QSignalSpy finished(m_client.get(), &LocalClient::sigScanFinished);
        QSignalSpy unanswered(m_client.get(), &LocalClient::sigNoAnswer);
        stScannerOpt opt;
        opt.scanner_opt = 1;
        QVERIFY(!requestAtServer(opt).isEmpty());
        m_server->writeDatagram(signedReply(R"({"opt":1,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QTest::qWait(600);
        QVERIFY(unanswered.isEmpty());

        // A job that outlasts the reply time several times over, its server still there: no alarm.
        opt.scanner_opt = 2;
        QVERIFY(!requestAtServer(opt).isEmpty());
        QTest::qWait(1500);
        QVERIFY(unanswered.isEmpty());
        m_server->writeDatagram(signedReply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);

        // The server goes away in the middle of a job: the operator is told.
        opt.scanner_opt = 3;
        QVERIFY(!requestAtServer(opt).isEmpty());
        m_server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(unanswered.size(), 1, 5000);
        QCOMPARE(unanswered.first().at(0).toInt(), 3);
        QTest::qWait(600);
        QCOMPARE(unanswered.size(), 1);
        QCOMPARE(finished.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLocalClient)
#include "tst_localclient.moc"
