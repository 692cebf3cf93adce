// The scan server program as the workstation runs it: started with "-ipc", asked over real UDP
// datagrams, scanning from the scanner library's test backend into real folders.
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include "../platform/scanner/sanetestbackend.h"
#include "pennowsession.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pennowtest;

namespace {

QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPennow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnceAndPublishesItsSources();
    void holdsTheScanPortAlone();
    void secondServerOfAnotherHomeLeavesTheScanFolder();
    void filesPagesByOperation();
    void everyTypeCodeGivesItsFormat_data();
    void everyTypeCodeGivesItsFormat();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void answersBusyWhileAJobRuns();
    void refusesOtherUsers();
    void forgedRequestsFromAClosedSocketChangeNothing();
    void keepsPagesItCannotFile();
    void handlesEveryDatagram();
    void windowModeScansWithTheWindowsSettings();
    void skipsBlankPagesWhenAsked_data();
    void skipsBlankPagesWhenAsked();
    void servesWithoutScanners();
    void scansOnOneCore_data();
    void scansOnOneCore();

private:
    std::unique_ptr<QProcess> startServer(const QStringList &arguments = {QStringLiteral("-ipc")});
    void startServing(const QStringList &arguments = {QStringLiteral("-ipc")});
    QJsonObject ask(const QByteArray &datagram);
    QJsonObject readReply();
    QString scanFolder() const { return m_runtime.path() + QStringLiteral("/vorn_img"); }
    QString logText() const;

    QTemporaryDir m_sane;
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QUdpSocket> m_client;
};

void TestPennow::initTestCase()
{
    QVERIFY(m_sane.isValid() && m_home.isValid() && m_runtime.isValid() && m_work.isValid());
    QVERIFY(useSaneTestBackend(m_sane.path()));
    QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);

    // The scan folder of this test's server lies in a runtime folder of its own.
    m_env = serverEnvironment(m_home.path(), m_sane.path(), m_runtime.path());
}

std::unique_ptr<QProcess> TestPennow::startServer(const QStringList &arguments)
{
    return launchScanServer(m_env, arguments);
}

void TestPennow::init()
{
    startServing();
}

void TestPennow::startServing(const QStringList &arguments)
{
    m_client = std::make_unique<QUdpSocket>();
    QVERIFY(m_client->bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_server = startServer(arguments);
    QVERIFY(m_server->waitForStarted(10000));
    QVERIFY2(scanServerAnswers(m_client.get()), "the scan server does not answer");
}

void TestPennow::cleanup()
{
    stopScanServer(&m_server);
    m_client.reset();
}

QJsonObject TestPennow::readReply()
{
    // A full page at the window's 300 dpi can take a while on a busy machine.
    return readScanReply(m_client.get(), 120000);
}

QJsonObject TestPennow::ask(const QByteArray &datagram)
{
    m_client->writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), 59001);
    return readReply();
}


QString TestPennow::logText() const
{
    return QString::fromUtf8(readAll(m_home.path() + QStringLiteral("/log/log")
                                     + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                     + QStringLiteral(".txt")));
}

// winId.ini as soon as the server has written it.
static bool windowInfoWritten(const QString &path)
{
    return QSettings(path, QSettings::IniFormat).contains(QStringLiteral("sys/winId"));
}

void TestPennow::startsOnceAndPublishesItsSources()
{
    QTRY_VERIFY_WITH_TIMEOUT(windowInfoWritten(m_home.filePath(QStringLiteral("winId.ini"))), 60000);
    QSettings ini(m_home.filePath(QStringLiteral("winId.ini")), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    bool numeric = false;
    QVERIFY(ini.value(QStringLiteral("sys/winId")).toString().toULongLong(&numeric) > 0);
    QVERIFY(numeric);
    QCOMPARE(ini.value(QStringLiteral("sys/scan_sources")).toString(), source0 + "|" + source1);

    // A second start leaves at once, and says why in the shared log.
    std::unique_ptr<QProcess> second = startServer();
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(logText().contains(QStringLiteral("进程已存在\r\n")));

    // A server killed outright leaves nothing that stops the next one.
    ::kill(pid_t(m_server->processId()), SIGKILL);
    QVERIFY(m_server->waitForFinished(10000));
    m_server->close();
    cleanup();
    init();
    QCOMPARE(m_server->state(), QProcess::Running);
}

void TestPennow::secondServerOfAnotherHomeLeavesTheScanFolder()
{
    const QString folder = m_work.filePath(QStringLiteral("second"));
    QVERIFY(QDir().mkpath(folder));
    // A feeder job of this server is filing into the shared scan folder when a server of another
    // program folder starts.
    m_client->writeDatagram(compact(request(1, folder, "", 200, scanParameters(true, 2, 150))),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(scanFolder() + "/.filing"), 60000);
    QTemporaryDir otherHome;
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("VORN_HOME"), otherHome.path());
    std::unique_ptr<QProcess> second = launchScanServer(env, {QStringLiteral("-ipc")});
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString otherLog = otherHome.path() + QStringLiteral("/log/log")
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    QVERIFY(QString::fromUtf8(readAll(otherLog)).contains(QStringLiteral("扫描端口不可用")));
    // It moved nothing: no page went to its folder of unfiled pages, and the job files all ten.
    QVERIFY(!QFileInfo::exists(otherHome.path() + QStringLiteral("/unfiled")));
    compareReply(readReply(), 1, 1, 10);
    QCOMPARE(fileNames(folder).size(), 10);
}

void TestPennow::filesPagesByOperation()
{
    const QString folder = m_work.filePath(QStringLiteral("operations"));
    QVERIFY(QDir().mkpath(folder));
    auto isColour = [&](const QString &name) {
        return !QImage(folder + QLatin1Char('/') + name).isGrayscale();
    };

    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(false, 2, 20)))), 1, 1, 1);
    QCOMPARE(fileNames(folder), QStringList({"A0001-s.jpg"}));

    // The feeder gives its ten sheets, filed from the code asked for.
    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(true, 1, 10), 2))), 1, 1, 10);
    QStringList expected;
    for (int i = 1; i <= 11; ++i)
        expected << QStringLiteral("A%1-s.jpg").arg(i, 4, 10, QLatin1Char('0'));
    QCOMPARE(fileNames(folder), expected);
    QVERIFY(isColour("A0001-s.jpg"));
    QVERIFY(!isColour("A0003-s.jpg"));

    // Insert before the third file: it and all after it move up by one.
    const QByteArray third = readAll(folder + "/A0003-s.jpg");
    compareReply(ask(compact(request(2, folder, folder + "/A0003-s.jpg", 200, scanParameters(false, 2, 20)))),
                 2, 1, 1);
    expected << QStringLiteral("A0012-s.jpg");
    QCOMPARE(fileNames(folder), expected);
    QVERIFY(isColour("A0003-s.jpg"));
    QCOMPARE(readAll(folder + "/A0004-s.jpg"), third);

    // Replace keeps the name, also when the scan is of another type.
    compareReply(ask(compact(request(3, folder, folder + "/A0004-s.jpg", 600, scanParameters(false, 2, 20)))),
                 3, 1, 1);
    QCOMPARE(fileNames(folder), expected);
    QCOMPARE(QImageReader(folder + "/A0004-s.jpg").format(), QByteArray("tiff"));

    // Preview and unknown operations leave the pages for the workstation in the scan folder.
    compareReply(ask(compact(request(4, folder, "", 200, scanParameters(false, 2, 20)))), 4, 1, 1);
    QCOMPARE(fileNames(scanFolder()), QStringList({"temp.jpg"}));
    QJsonObject fractional = request(1, folder, "", 100, scanParameters(true, 0, 10));
    fractional["scanner_opt"] = 1.5;
    compareReply(ask(compact(fractional)), -1, 1, 10);
    QCOMPARE(fileNames(scanFolder()).size(), 10);
    QVERIFY(fileNames(scanFolder()).contains("temp10.bmp"));
    QCOMPARE(fileNames(folder), expected);
}

void TestPennow::everyTypeCodeGivesItsFormat_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("pixelType");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("check");  // what the read-back must show
    QTest::newRow("JPG") << 200 << 2 << "A0001-s.jpg" << "jpeg";
    QTest::newRow("BMP") << 100 << 1 << "A0001-s.bmp" << "bmp";
    QTest::newRow("other code") << 1300 << 2 << "A0001-s.jpg" << "jpeg";
    QTest::newRow("TIF") << 600 << 2 << "A0001-s.tif" << "None";
    QTest::newRow("TIF(LZW)") << 500 << 1 << "A0001-s.tif" << "LZW";
    QTest::newRow("TIF(JPEG)") << 803 << 2 << "A0001-s.tif" << "JPEG";
    QTest::newRow("TIF(Group3)") << 700 << 0 << "A0001-s.tif" << "CCITT Group 3";
    QTest::newRow("TIF(Group4)") << 800 << 2 << "A0001-s.tif" << "CCITT Group 4";
    QTest::newRow("multi TIF") << 900 << 2 << "A0001-s.tif" << "None";
    QTest::newRow("multi TIF(LZW)") << 906 << 0 << "A0001-s.tif" << "LZW";
    QTest::newRow("multi TIF(JPEG)") << 905 << 1 << "A0001-s.tif" << "JPEG";
    QTest::newRow("multi TIF(Group3)") << 901 << 0 << "A0001-s.tif" << "CCITT Group 3";
    QTest::newRow("multi TIF(Group4)") << 902 << 1 << "A0001-s.tif" << "CCITT Group 4";
    QTest::newRow("PDF") << 251 << 2 << "A0001-s.pdf" << "pdf";
    QTest::newRow("PDF 250") << 250 << 0 << "A0001-s.pdf" << "pdf";
}

void TestPennow::everyTypeCodeGivesItsFormat()
{
    QFETCH(int, code);
    QFETCH(int, pixelType);
    QFETCH(QString, file);
    QFETCH(QString, check);
    const bool multi = (code >= 900 && code <= 906) || code == 250 || code == 251;
    const QString folder = m_work.filePath(QStringLiteral("type%1").arg(code));
    QVERIFY(QDir().mkpath(folder));
    // Types that hold many pages get the feeder's ten sheets in one file.
    compareReply(ask(compact(request(1, folder, "", code, scanParameters(multi, pixelType, 20)))), 1, 1, 1);
    QCOMPARE(fileNames(folder), QStringList({file}));
    const QString path = folder + QLatin1Char('/') + file;
    const int pages = multi ? 10 : 1;

    if (check == QLatin1String("pdf")) {
        const QString info = run("pdfinfo", {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+10\n"))), qPrintable(info));
        const QString images = run("pdfimages", {"-list", path});
        QCOMPARE(images.count(QRegularExpression(QStringLiteral("\\s20\\s+20\\s"))), pages);
    } else if (check == QLatin1String("jpeg") || check == QLatin1String("bmp")) {
        QImageReader reader(path);
        QCOMPARE(QString::fromLatin1(reader.format()), check);
        const QImage page = reader.read();
        QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), 20);
        QCOMPARE(page.isGrayscale(), pixelType != 2);
    } else {
        const QString info = run("tiffinfo", {path});
        QCOMPARE(info.count(QStringLiteral("Compression Scheme: ") + check + QLatin1Char('\n')), pages);
        QCOMPARE(info.count(QStringLiteral("Resolution: 20, 20 pixels/inch")), pages);
        const bool oneBit = pixelType == 0 || check.startsWith(QLatin1String("CCITT"));
        QCOMPARE(info.count(QStringLiteral("Bits/Sample: %1\n").arg(oneBit ? 1 : 8)), pages);
        QCOMPARE(QImageReader(path).imageCount(), pages);
    }
}

void TestPennow::refusesBadRequests_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("opt");
    QTest::addColumn<int>("status");

    const QString folder = m_work.filePath(QStringLiteral("refusals"));
    const QJsonObject p = scanParameters(false, 2, 20);
    // Status 0: dropped without an answer.
    QTest::newRow("not JSON") << QByteArray("{\"scanner_opt\": 1,") << -1 << 0;
    QTest::newRow("unsigned") << unsignedCompact(request(1, folder, "", 200, p)) << -1 << 0;
    QByteArray wrongCode = compact(request(1, folder, "", 200, p));
    const int code = wrongCode.indexOf("\"hmac\":\"") + 8;
    wrongCode[code] = wrongCode.at(code) == '0' ? '1' : '0';
    QTest::newRow("wrong code") << wrongCode << -1 << 0;
    QJsonObject changed = QJsonDocument::fromJson(compact(request(1, folder, "", 200, p))).object();
    changed["scanner_code_prefix"] = "B";
    QTest::newRow("changed after signing") << unsignedCompact(changed) << -1 << 0;
    QJsonObject missing = request(1, folder, "", 200, p);
    missing.remove("scanner_code_suffix");
    QTest::newRow("key missing") << compact(missing) << 1 << 3;
    QTest::newRow("relative folder") << compact(request(1, "refusals", "", 200, p)) << 1 << 3;
    QTest::newRow("selected file outside") << compact(request(3, folder, m_work.filePath("A0001-s.jpg"), 200, p))
                                           << 3 << 3;
    QJsonObject slash = request(1, folder, "", 200, p);
    slash["scanner_code_prefix"] = "../A";
    QTest::newRow("prefix with slash") << compact(slash) << 1 << 3;
    QJsonObject backslash = request(1, folder, "", 200, p);
    backslash["scanner_code_suffix"] = "s\\";
    QTest::newRow("suffix with backslash") << compact(backslash) << 1 << 3;
    QJsonObject dots = request(1, folder, "", 200, p);
    dots["scanner_code_suffix"] = "..";
    QTest::newRow("suffix with dots") << compact(dots) << 1 << 3;
    QTest::newRow("missing folder") << compact(request(1, folder + "/gone", "", 200, p)) << 1 << 5;
    QTest::newRow("missing selected file") << compact(request(2, folder, folder + "/A0009-s.jpg", 200, p)) << 2 << 5;
}

void TestPennow::refusesBadRequests()
{
    QFETCH(QByteArray, datagram);
    // Signed now, for the server started for this row.
    datagram = restamped(datagram);
    QFETCH(int, opt);
    QFETCH(int, status);
    const QString folder = m_work.filePath(QStringLiteral("refusals"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/A0001-s.jpg", "page"));
    QVERIFY(QDir().mkpath(scanFolder()));
    QVERIFY(writeFile(scanFolder() + "/marker.txt", QByteArray()));

    if (status == 0) {
        m_client->writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), 59001);
        QVERIFY(readScanReply(m_client.get(), 1500).isEmpty());
        QVERIFY(!m_client->hasPendingDatagrams());
        // The server is still there and answers what comes next.
        compareReply(ask(ping()), -1, 3, -1);
    } else {
        compareReply(ask(datagram), opt, status, -1);
    }
    QCOMPARE(fileNames(folder), QStringList({"A0001-s.jpg"}));
    QCOMPARE(readAll(folder + "/A0001-s.jpg"), QByteArray("page"));
    // Refused requests are refused before anything is scanned.
    if (status == 3 || status == 0)
        QVERIFY(QFileInfo::exists(scanFolder() + "/marker.txt"));
}

void TestPennow::answersBusyWhileAJobRuns()
{
    const QString folder = m_work.filePath(QStringLiteral("busy"));
    QVERIFY(QDir().mkpath(folder));
    m_client->writeDatagram(compact(request(1, folder, "", 200, scanParameters(true, 2, 100))),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    compareReply(ask(compact(request(4, folder, "", 200, scanParameters(false, 2, 20)))), 4, 2, -1);
    // A request after the busy answer is accepted and runs once the first job is done.
    m_client->writeDatagram(compact(request(1, folder, "", 200, scanParameters(false, 1, 20), 11)),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    compareReply(readReply(), 1, 1, 10);
    compareReply(readReply(), 1, 1, 1);
    QCOMPARE(fileNames(folder).size(), 11);
    QVERIFY(QImage(folder + "/A0011-s.jpg").isGrayscale());
}

void TestPennow::refusesOtherUsers()
{
    if (!canRunAsOtherUser())
        QSKIP("sending as another user needs root outside a user namespace");
    const QString folder = m_work.filePath(QStringLiteral("foreign"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(scanFolder()));
    QVERIFY(writeFile(scanFolder() + "/marker.txt", QByteArray()));
    const QByteArray datagram = unsignedCompact(request(1, folder, "", 200, scanParameters(false, 2, 20)));
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
        "s.bind(('127.0.0.1',0))\n"
        "s.settimeout(3)\n"
        "s.sendto(sys.argv[1].encode(),('127.0.0.1',59001))\n"
        "try:\n"
        "  print(s.recvfrom(4096)[0].decode())\n"
        "except socket.timeout:\n"
        "  print('none')\n");
    QProcess other;
    other.start("setpriv", asNobody("/usr/bin/python3", {"-c", script, QString::fromUtf8(datagram)}));
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);
    // Another user's datagram, which cannot carry this user's code, is dropped without an answer.
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("none"));
    QVERIFY(fileNames(folder).isEmpty());
    QVERIFY(QFileInfo::exists(scanFolder() + "/marker.txt"));
    // This user's requests are still served, and their answers still come here.
    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(false, 2, 20)))), 1, 1, 1);
}

void TestPennow::forgedRequestsFromAClosedSocketChangeNothing()
{
    if (!canRunAsOtherUser())
        QSKIP("sending as another user needs root outside a user namespace");
    const QString folder = m_work.filePath(QStringLiteral("forged"));
    QVERIFY(QDir().mkpath(folder));
    QMap<QString, QByteArray> before;
    for (int j = 1; j <= 3; ++j) {
        const QString name = QStringLiteral("A%1-s.jpg").arg(j, 4, 10, QLatin1Char('0'));
        QVERIFY(writeFile(folder + QLatin1Char('/') + name, "page " + QByteArray::number(j)));
        before.insert(name, QCryptographicHash::hash(readAll(folder + QLatin1Char('/') + name),
                                                     QCryptographicHash::Sha256));
    }
    // This user's job runs; meanwhile another user sends from 127.0.0.2, from the very port of this
    // user's socket, requests to replace the pages, and closes its socket at once.
    m_client->writeDatagram(compact(request(1, folder, "", 200, scanParameters(true, 2, 100), 4)),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    QJsonObject replace = request(3, folder, folder + "/A0001-s.jpg", 200, scanParameters(false, 2, 20));
    QJsonObject forged = replace;
    forged["hmac"] = QString(64, QLatin1Char('0'));
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "for d in sys.argv[2:]:\n"
        "  s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
        "  s.bind(('127.0.0.2',int(sys.argv[1])))\n"
        "  s.sendto(d.encode(),('127.0.0.1',59001))\n"
        "  s.close()\n");
    QProcess other;
    other.start("setpriv", asNobody("/usr/bin/python3",
                                    {"-c", script, QString::number(m_client->localPort()),
                                     QString::fromUtf8(unsignedCompact(replace)),
                                     QString::fromUtf8(unsignedCompact(forged))}));
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);
    // The job's answer still comes here, and nothing else was done.
    compareReply(readReply(), 1, 1, 10);
    QVERIFY(!m_client->waitForReadyRead(1000));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QCOMPARE(QCryptographicHash::hash(readAll(folder + QLatin1Char('/') + it.key()), QCryptographicHash::Sha256),
                 it.value());
    }
    QCOMPARE(fileNames(folder).size(), 13);
    QVERIFY(logText().contains(QStringLiteral("丢弃未认证的数据报")));
}

void TestPennow::keepsPagesItCannotFile()
{
    const QString folder = m_work.filePath(QStringLiteral("taken"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/A0001-s.jpg", "earlier page"));
    const QDir unfiled(m_home.filePath("unfiled"));
    const QStringList before = unfiled.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The page found its name taken: none was filed, and the job says so.
    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(false, 2, 20)))), 1, 5, 0);
    QCOMPARE(readAll(folder + "/A0001-s.jpg"), QByteArray("earlier page"));
    compareReply(ask(compact(request(4, folder, "", 200, scanParameters(false, 2, 20)))), 4, 1, 1);
    QStringList kept = unfiled.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &earlier : before)
        kept.removeOne(earlier);
    QCOMPARE(kept.size(), 1);
    const QString keptPage = m_home.filePath("unfiled/" + kept.first() + "/temp.jpg");
    QCOMPARE(QImageReader(keptPage).format(), QByteArray("jpeg"));
    QVERIFY(logText().contains(QStringLiteral("未归档扫描件已保留:")));
}

void TestPennow::handlesEveryDatagram()
{
    const QString folder = m_work.filePath(QStringLiteral("every"));
    QVERIFY(QDir().mkpath(folder));
    // An empty datagram is dropped without an answer; what follows it is still served.
    m_client->writeDatagram(QByteArray(), QHostAddress(QHostAddress::LocalHost), 59001);
    m_client->writeDatagram(compact(request(1, folder, "", 200, scanParameters(false, 2, 20))),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    compareReply(readReply(), 1, 1, 1);
    QVERIFY(logText().contains(QStringLiteral("buffersize is empty")));

    // A job's answer goes to the socket that asked for it, whatever came in meanwhile; a refusal
    // goes to the socket it refuses.
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_client->writeDatagram(compact(request(1, folder, "", 200, scanParameters(true, 2, 100), 2)),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    QTest::qWait(200);
    other.writeDatagram(ping(), QHostAddress(QHostAddress::LocalHost), 59001);
    compareReply(readScanReply(&other, 30000), -1, 3, -1);
    compareReply(readReply(), 1, 1, 10);
    QVERIFY(!other.hasPendingDatagrams() && !other.waitForReadyRead(500));
    QCOMPARE(fileNames(folder).size(), 11);
}

// Another program binding the scan port with address reuse would take the workstation's requests.
void TestPennow::holdsTheScanPortAlone()
{
    QUdpSocket intruder;
    QVERIFY(!intruder.bind(QHostAddress(QHostAddress::LocalHost), 59001,
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    compareReply(ask(ping()), -1, 3, -1);
}

void TestPennow::windowModeScansWithTheWindowsSettings()
{
    cleanup();
    // "-IPC" is not the service word: the window is shown and its own settings are scanned.
    startServing({QStringLiteral("-IPC")});
    const QString folder = m_work.filePath(QStringLiteral("window"));
    QVERIFY(QDir().mkpath(folder));
    QJsonObject parameters = scanParameters(true, 1, 20);
    parameters["source"] = source1;
    compareReply(ask(compact(request(1, folder, "", 900, parameters))), 1, 1, 1);
    // The window's start values: flatbed, colour, 300 dpi, JPG.
    QCOMPARE(fileNames(folder), QStringList({"A0001-s.jpg"}));
    const QImage page(folder + "/A0001-s.jpg");
    QVERIFY(!page.isGrayscale());
    QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), 300);
    // Here a preview also opens a window of its own; the pages stay for the workstation.
    compareReply(ask(compact(request(4, folder, "", 900, parameters))), 4, 1, 1);
    QCOMPARE(fileNames(scanFolder()), QStringList({"temp.jpg"}));
    QVERIFY(logText().contains(QStringLiteral("\"-IPC\"")));
}

void TestPennow::skipsBlankPagesWhenAsked_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("ignoreBlank");
    QTest::addColumn<int>("pixelType");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("files");
    QTest::newRow("white sheets kept unless asked") << QByteArray("Solid white") << false << 1 << 200 << 10;
    QTest::newRow("white colour sheets skipped") << QByteArray("Solid white") << true << 2 << 200 << 0;
    QTest::newRow("white black-and-white sheets skipped") << QByteArray("Solid white") << true << 0 << 100 << 0;
    QTest::newRow("white sheets leave no multi-page file") << QByteArray("Solid white") << true << 1 << 905 << 0;
    QTest::newRow("printed sheets kept") << QByteArray("Color pattern") << true << 2 << 200 << 10;
    QTest::newRow("printed sheets kept in one file") << QByteArray("Color pattern") << true << 1 << 251 << 1;
}

void TestPennow::skipsBlankPagesWhenAsked()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, ignoreBlank);
    QFETCH(int, pixelType);
    QFETCH(int, format);
    QFETCH(int, files);
    cleanup();
    QTemporaryDir sane;
    QVERIFY(writeSaneTestConfig(sane.path(), picture));
    m_env.insert(QStringLiteral("SANE_CONFIG_DIR"), sane.path());
    startServing();
    m_env.insert(QStringLiteral("SANE_CONFIG_DIR"), m_sane.path());

    const QString folder = m_work.filePath(QStringLiteral("blank-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QJsonObject parameters = scanParameters(true, pixelType, 20);
    parameters["ignore_blank_page"] = ignoreBlank;
    const int logStart = logText().size();
    // A run whose every sheet was blank acquired nothing, and is answered as such.
    compareReply(ask(compact(request(1, folder, "", format, parameters))), 1, files ? 1 : 5, files ? files : -1);
    QCOMPARE(fileNames(folder).size(), files);
    // The multi-page file holds only the sheets kept.
    if (format == 251 && files == 1) {
        const QString info = run("pdfinfo", {folder + "/A0001-s.pdf"});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+10\n"))), qPrintable(info));
    }
    const QString log = logText().mid(logStart);
    QVERIFY(log.contains(QStringLiteral("DTWAIN_CV_ICAPAUTODISCARDBLANKPAGES %1").arg(ignoreBlank ? -1 : -2)));
    QCOMPARE(log.contains(QStringLiteral("blank page skipped: 10")), files == 0);
}

void TestPennow::servesWithoutScanners()
{
    cleanup();
    QTemporaryDir noScanners;
    QVERIFY(writeFile(noScanners.filePath("dll.conf"), QByteArray()));
    QTemporaryDir home;
    m_env.insert(QStringLiteral("SANE_CONFIG_DIR"), noScanners.path());
    m_env.insert(QStringLiteral("VORN_HOME"), home.path());
    startServing();
    m_env.insert(QStringLiteral("SANE_CONFIG_DIR"), m_sane.path());
    m_env.insert(QStringLiteral("VORN_HOME"), m_home.path());

    QTRY_VERIFY_WITH_TIMEOUT(windowInfoWritten(home.filePath(QStringLiteral("winId.ini"))), 60000);
    QSettings ini(home.filePath(QStringLiteral("winId.ini")), QSettings::IniFormat);
    QVERIFY(ini.contains(QStringLiteral("sys/scan_sources")));
    QCOMPARE(ini.value(QStringLiteral("sys/scan_sources")).toString(), QString());
    const QString folder = m_work.filePath(QStringLiteral("noscanner"));
    QVERIFY(QDir().mkpath(folder));
    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(false, 2, 20)))), 1, 5, -1);
    QVERIFY(fileNames(folder).isEmpty());
}

void TestPennow::scansOnOneCore_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("pagesPerFile");
    QTest::newRow("JPEG") << 200 << 10 << 1;
    QTest::newRow("multi-page TIFF") << 905 << 1 << 10;
    QTest::newRow("PDF") << 251 << 1 << 10;
}

// On one core the sheets are encoded on the reading thread: the pages come out the same.
void TestPennow::scansOnOneCore()
{
    QFETCH(int, format);
    QFETCH(int, files);
    QFETCH(int, pagesPerFile);
    cleanup();
    cpu_set_t set;
    CPU_ZERO(&set);
    QVERIFY(::sched_getaffinity(0, sizeof set, &set) == 0);
    int core = 0;
    while (!CPU_ISSET(core, &set))
        ++core;
    m_client = std::make_unique<QUdpSocket>();
    QVERIFY(m_client->bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(m_env);
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->start(QStringLiteral("taskset"), {QStringLiteral("-c"), QString::number(core),
                                                QStringLiteral(VORN_BIN_DIR "/pennow_bin/pennow"),
                                                QStringLiteral("-ipc")});
    QVERIFY(m_server->waitForStarted(10000));
    QVERIFY2(scanServerAnswers(m_client.get()), "the scan server does not answer");
    const QString folder = m_work.filePath(QStringLiteral("one-core-%1").arg(format));
    QVERIFY(QDir().mkpath(folder));
    compareReply(ask(compact(request(1, folder, "", format, scanParameters(true, 2, 50)))), 1, 1, files);
    const QStringList names = fileNames(folder);
    QCOMPARE(names.size(), files);
    const QString last = folder + QLatin1Char('/') + names.last();
    if (format == 251) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {last});
        QVERIFY(info.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+10\\b"))));
    } else {
        QImageReader reader(last);
        QCOMPARE(reader.imageCount() <= 0 ? 1 : reader.imageCount(), pagesPerFile);
        QCOMPARE(qRound(reader.read().dotsPerMeterX() * 0.0254), 50);
    }
    QVERIFY(QDir(scanFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestPennow)
#include "tst_pennow.moc"
