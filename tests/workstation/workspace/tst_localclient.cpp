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
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A reply as the scan server sends it to the request of nonce: naming it, signed with this user's
// key; text that is no JSON object cannot be signed and goes as it is.
QByteArray signedReply(const QByteArray &json, const QString &nonce)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return json;
    QJsonObject reply = doc.object();
    reply.insert(ScanNonceKey, nonce);
    return signScanMessage(reply, scanAuthKey());
}

// The progress the scan server sends while the job of nonce runs.
QByteArray signedProgress(const QString &nonce, int pages, double seq)
{
    return signScanMessage(QJsonObject{{ScanNonceKey, nonce}, {"scan_progress", pages}, {"progress_seq", seq}},
                           scanAuthKey());
}

QAtomicInt ignoredLines;
QtMessageHandler previousHandler = nullptr;

void countIgnoredLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("ignored datagram from"))
        || message.contains(QLatin1String("缺少state或scan_count或scan_status")))
        ignoredLines.fetchAndAddRelease(1);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class TestLocalClient : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<QUdpSocket> m_server;
    std::unique_ptr<LocalClient> m_client;
    QHostAddress m_clientAddress;
    quint16 m_clientPort = 0;
    QString m_nonce;  // of the last request

    // Sends a request and returns it as the server received it, remembering the client's port and
    // the request's nonce.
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
        if (!openScanMessage(datagram.data(), scanAuthKey(), &request))
            return QJsonObject();
        m_nonce = scanNonceOf(request);
        return request;
    }

    // A reply to the last request.
    QByteArray reply(const QByteArray &json) const { return signedReply(json, m_nonce); }

private slots:
    void initTestCase()
    {
        // A key of this test's own, which it may spoil and mend.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY(scanAuthKeyPath().startsWith(m_config.path()));
    }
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
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QJsonObject request = requestAtServer(opt);
        QCOMPARE(request.keys(), (QStringList{"nonce", "scan_parameter", "scanner_code_len", "scanner_code_num",
                                              "scanner_code_prefix", "scanner_code_suffix",
                                              "scanner_file_format", "scanner_opt", "scanner_path",
                                              "scanner_sel_file", "time"}));
        // A fresh nonce of 32 hex digits and the sender's time, both under the code.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(request.value("nonce").toString()).hasMatch());
        QVERIFY(request.value("time").toDouble() >= before);
        QVERIFY(request.value("time").toDouble() <= QDateTime::currentMSecsSinceEpoch());
        const QString first = m_nonce;
        QVERIFY(!requestAtServer(opt).isEmpty());
        QVERIFY(m_nonce != first);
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
        const QString tested = m_nonce;
        requestAtServer(stScannerOpt());
        const QString marker = m_nonce;
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        // An empty datagram first: dropped, the reply after it still counts.
        m_server->writeDatagram(QByteArray(), m_clientAddress, m_clientPort);
        m_server->writeDatagram(reply.contains("\"unsigned\"") ? reply : signedReply(reply, tested), m_clientAddress,
                                m_clientPort);
        // A marker reply closes the burst, so the test waits for a signal either way.
        m_server->writeDatagram(signedReply(R"({"opt":9,"scan_count":0,"scan_status":0})", marker),
                                m_clientAddress, m_clientPort);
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
        intruder.writeDatagram(reply(R"({"opt":1,"scan_count":1,"scan_status":1})"), m_clientAddress,
                               m_clientPort);
        m_server->writeDatagram(reply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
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
        m_server->writeDatagram(reply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
                                m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        QCOMPARE(spy.first().at(0).toInt(), 2);
    }

    // Any program may send to the client's port: a flood of datagrams that fail the check, or that
    // pass it but answer nothing (the client's own request sent back from the scan port, as a
    // program that took the port for a moment could; a signed datagram naming the request that is
    // no reply; empty ones), is counted, and the log gets a bounded number of lines, not one each.
    void floodOfForgedRepliesStaysOutOfTheLog_data()
    {
        QTest::addColumn<QString>("flood");
        QTest::newRow("forged reply") << QStringLiteral("forged reply");
        QTest::newRow("own request sent back") << QStringLiteral("own request");
        QTest::newRow("signed, no reply") << QStringLiteral("no reply");
        QTest::newRow("empty") << QStringLiteral("empty");
    }
    void floodOfForgedRepliesStaysOutOfTheLog()
    {
        QFETCH(QString, flood);
        m_client->startScan(stScannerOpt());
        QVERIFY(m_server->hasPendingDatagrams() || m_server->waitForReadyRead(5000));
        const QNetworkDatagram request = m_server->receiveDatagram();
        QJsonObject opened;
        QVERIFY(openScanMessage(request.data(), scanAuthKey(), &opened));
        m_nonce = scanNonceOf(opened);
        m_clientAddress = request.senderAddress();
        m_clientPort = quint16(request.senderPort());
        QVERIFY(m_clientPort != 0);
        QSignalSpy spy(m_client.get(), &LocalClient::sigScanFinished);
        ignoredLines.storeRelease(0);
        previousHandler = qInstallMessageHandler(countIgnoredLines);
        auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        QUdpSocket intruder;
        QVERIFY(intruder.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QUdpSocket *from = flood == "forged reply" ? &intruder : m_server.get();
        QByteArray sent;
        if (flood == "forged reply")
            sent = R"({"opt":1,"scan_count":1,"scan_status":1})";
        else if (flood == "own request")
            sent = request.data();
        else if (flood == "no reply")
            sent = reply(R"({"opt":1,"scan_count":1})");
        // In rounds the socket's buffer holds whole: each round is taken in before the next.
        constexpr int rounds = 20, perRound = 50;
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < perRound; ++i)
                QCOMPARE(from->writeDatagram(sent, m_clientAddress, m_clientPort), qint64(sent.size()));
            QTRY_COMPARE_WITH_TIMEOUT(m_client->ignoredDatagrams(), round * perRound, 10000);
        }
        QVERIFY2(ignoredLines.loadAcquire() <= 2, qPrintable(QString::number(ignoredLines.loadAcquire())));
        QVERIFY(spy.isEmpty());
        QCOMPARE(m_client->awaitedCount(), 1);
        m_server->writeDatagram(reply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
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
        m_server->writeDatagram(reply(R"({"opt":2,"scan_count":1,"scan_status":1})"), m_clientAddress,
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

    // A server that takes a request and then says nothing: told once the reply timeout has passed
    // without a reply or progress; progress keeps a long job waiting; a reply that comes after the
    // request was given up answers nothing.
    void requestsAreToldOnceTheServerFallsSilent()
    {
        m_client->setReplyTimeout(300);
        QSignalSpy finished(m_client.get(), &LocalClient::sigScanFinished);
        QSignalSpy unanswered(m_client.get(), &LocalClient::sigNoAnswer);
        QSignalSpy silent(m_client.get(), &LocalClient::sigServerSilent);
        stScannerOpt opt;
        opt.scanner_opt = 1;
        QVERIFY(!requestAtServer(opt).isEmpty());
        m_server->writeDatagram(reply(R"({"opt":1,"scan_count":1,"scan_status":1})"), m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QTest::qWait(1500);
        QVERIFY(unanswered.isEmpty());

        // A job that outlasts the reply time several times over, its progress coming: no alarm.
        opt.scanner_opt = 2;
        QVERIFY(!requestAtServer(opt).isEmpty());
        for (int i = 1; i <= 15; ++i) {
            m_server->writeDatagram(signedProgress(m_nonce, i, i), m_clientAddress, m_clientPort);
            QTest::qWait(100);
        }
        QVERIFY(unanswered.isEmpty());
        m_server->writeDatagram(reply(R"({"opt":2,"scan_count":15,"scan_status":1})"), m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);

        // The same progress sent again and again tells nothing new: the server is silent.
        opt.scanner_opt = 3;
        QVERIFY(!requestAtServer(opt).isEmpty());
        const QByteArray progress = signedProgress(m_nonce, 1, 1);
        QElapsedTimer sent;
        sent.start();
        while (unanswered.isEmpty() && sent.elapsed() < 5000) {
            m_server->writeDatagram(progress, m_clientAddress, m_clientPort);
            QTest::qWait(50);
        }
        QCOMPARE(unanswered.size(), 1);
        QCOMPARE(unanswered.first().at(0).toInt(), 3);
        QCOMPARE(silent.size(), 1);
        QVERIFY(sent.elapsed() >= 300);
        QCOMPARE(m_client->awaitedCount(), 0);
        // Its reply, late, answers nothing.
        const qint64 ignored = m_client->ignoredDatagrams();
        m_server->writeDatagram(reply(R"({"opt":3,"scan_count":1,"scan_status":1})"), m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->ignoredDatagrams(), ignored + 1, 5000);
        QTest::qWait(600);
        QCOMPARE(unanswered.size(), 1);
        QCOMPARE(finished.size(), 2);
    }

    // A reply counts once, and only for a request still awaited: sent again to an idle client or to
    // one awaiting another request it is dropped, and the awaited reply still comes through.
    void repliesAreTakenOnceForTheirOwnRequest()
    {
        QSignalSpy finished(m_client.get(), &LocalClient::sigScanFinished);
        stScannerOpt opt;
        opt.scanner_opt = 3;
        QVERIFY(!requestAtServer(opt).isEmpty());
        const QByteArray first = reply(R"({"opt":3,"scan_count":1,"scan_status":1})");
        m_server->writeDatagram(first, m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);

        qint64 ignored = m_client->ignoredDatagrams();
        m_server->writeDatagram(first, m_clientAddress, m_clientPort);
        m_server->writeDatagram(signedReply(R"({"opt":1,"scan_count":1,"scan_status":1})", newScanNonce()),
                                m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->ignoredDatagrams(), ignored + 2, 5000);

        opt.scanner_opt = 2;
        QVERIFY(!requestAtServer(opt).isEmpty());
        ignored = m_client->ignoredDatagrams();
        m_server->writeDatagram(first, m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->ignoredDatagrams(), ignored + 1, 5000);
        QCOMPARE(m_client->awaitedCount(), 1);
        m_server->writeDatagram(reply(R"({"opt":2,"scan_count":4,"scan_status":1})"), m_clientAddress, m_clientPort);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
        QCOMPARE(finished.last().at(0).toInt(), 2);
        QCOMPARE(finished.last().at(1).toInt(), 4);
        QTest::qWait(200);
        QCOMPARE(finished.size(), 2);
    }

    // A key the client cannot use is told with its path and what is wrong, and nothing is sent.
    void refusedKeyIsToldAndNothingSent_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("mode") << "mode" << QStringLiteral("权限为0644");
        QTest::newRow("size") << "size" << QStringLiteral("大小为31字节");
        QTest::newRow("link") << "link" << QStringLiteral("是符号链接");
        QTest::newRow("owner") << "owner" << QStringLiteral("属主不是当前用户");
    }
    void refusedKeyIsToldAndNothingSent()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        if (fault == "owner" && ::geteuid() != 0)
            QSKIP("another owner needs root");
        const QString path = scanAuthKeyPath();
        const QByteArray key = scanAuthKey();
        QCOMPARE(key.size(), 32);
        auto restore = qScopeGuard([&] {
            QFile::remove(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(key);
            file.close();
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
            QCOMPARE(scanAuthKey(), key);
        });
        const QByteArray native = QFile::encodeName(path);
        if (fault == "mode") {
            QVERIFY(::chmod(native.constData(), 0644) == 0);
        } else if (fault == "size") {
            QVERIFY(::truncate(native.constData(), 31) == 0);
        } else if (fault == "link") {
            QVERIFY(QFile::rename(path, path + ".real"));
            QVERIFY(QFile::link(path + ".real", path));
        } else {
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        }
        QSignalSpy refused(m_client.get(), &LocalClient::sigKeyRefused);
        QSignalSpy unanswered(m_client.get(), &LocalClient::sigNoAnswer);
        stScannerOpt opt;
        opt.scanner_opt = 1;
        m_client->startScan(opt);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().at(0).toInt(), 1);
        const QString told = refused.first().at(1).toString();
        QVERIFY2(told.startsWith(path) && told.contains(reason), qPrintable(told));
        QVERIFY(!m_server->waitForReadyRead(300));
        QVERIFY(unanswered.isEmpty());
        QCOMPARE(m_client->awaitedCount(), 0);
        QFile::remove(path + ".real");
    }

    // Another user's program on the scan port, on 127.0.0.1 or on every address, gets no datagram:
    // the operation is told as a taken port, not sent.
    void portHeldByAnotherUserGetsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("loopback") << "127.0.0.1";
        QTest::newRow("any") << "0.0.0.0";
    }
    void portHeldByAnotherUserGetsNothing()
    {
        QFETCH(QString, address);
        if (!canRunAsOtherUser())
            QSKIP("a socket of another user needs root outside a user namespace");
        m_server.reset();
        QVERIFY(waitForFreeScanPort());
        OtherUserOnScanPort other;
        QVERIFY(other.start(address));
        QCOMPARE(LocalClient::scanPortHolder(), LocalClient::PortHolder::OtherUser);
        QSignalSpy taken(m_client.get(), &LocalClient::sigPortTaken);
        QSignalSpy unanswered(m_client.get(), &LocalClient::sigNoAnswer);
        stScannerOpt opt;
        opt.scanner_opt = 3;
        m_client->startScan(opt);
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.first().at(0).toInt(), 3);
        QVERIFY(unanswered.isEmpty());
        QCOMPARE(m_client->awaitedCount(), 0);
        QTest::qWait(300);
        QCOMPARE(other.finish(), 0);
        // With the port free again and held by this user, requests go out.
        QVERIFY(waitForFreeScanPort());
        m_server = std::make_unique<QUdpSocket>();
        QVERIFY(m_server->bind(QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort));
        QCOMPARE(LocalClient::scanPortHolder(), LocalClient::PortHolder::ThisUser);
        QVERIFY(!requestAtServer(opt).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLocalClient)
#include "tst_localclient.moc"
