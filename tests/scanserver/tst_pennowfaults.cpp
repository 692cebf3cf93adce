// The scan server program under real faults: small file systems that fill part-way through a
// feeder job, a target on another file system, the server killed while it files pages, hostile
// requests and a flood of datagrams from another user. Small file systems are tmpfs mounts, which
// need root; without it those cases are skipped.
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <numeric>

#include "../platform/scanner/sanetestbackend.h"
#include "pennowsession.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pennowtest;

namespace {

// Parameters of a colour scan.
QJsonObject scanParameters(bool feeder, int dpi)
{
    return pennowtest::scanParameters(feeder, 2, dpi);
}

int runQuiet(const QString &program, const QStringList &args, QString *out = nullptr, QString *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs a FUSE driver that goes on in the background: its output goes to a file of its own, never
// to a pipe that closes under it. The driver's complaints are in err.
int runDriver(const QString &program, const QStringList &args, const QString &log, QString *err)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(log);
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        *err = QString::fromUtf8(file.readAll()).trimmed();
    if (!finished)
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// True when another file system is mounted at the folder.
bool isMountPoint(const QString &dir)
{
    struct stat here {};
    struct stat parent {};
    return ::stat(QFile::encodeName(dir).constData(), &here) == 0
        && ::stat(QFile::encodeName(dir + QStringLiteral("/..")).constData(), &parent) == 0
        && here.st_dev != parent.st_dev;
}

// Mounts the image of a FAT (vfat) or exFAT file system at dir through its FUSE driver
// (fusefat, mount.exfat-fuse); false, with the reason in why, where that is not possible.
bool mountThroughFuse(const QString &type, const QString &image, const QString &dir, QString *why)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        *why = QStringLiteral("no /dev/fuse");
        return false;
    }
    const QString log = image + QStringLiteral(".log");
    QString err;
    if (type == QLatin1String("vfat")) {
        if (runDriver(QStringLiteral("fusefat"), {"-o", "rw+", image, dir}, log, &err) != 0 || !isMountPoint(dir)) {
            *why = QStringLiteral("fusefat fails: %1").arg(err);
            return false;
        }
        return true;
    }
    if (type != QLatin1String("exfat")) {
        *why = QStringLiteral("no FUSE driver for %1").arg(type);
        return false;
    }
    // The driver reads a block device only: the image gets a loop device, which goes away once the
    // driver lets go of it.
    QString device;
    if (runQuiet(QStringLiteral("losetup"), {"--find", "--show", image}, &device, &err) != 0) {
        *why = QStringLiteral("losetup fails: %1").arg(err.trimmed());
        return false;
    }
    device = device.trimmed();
    const bool mounted = runDriver(QStringLiteral("mount.exfat-fuse"), {device, dir}, log, &err) == 0
        && isMountPoint(dir);
    runQuiet(QStringLiteral("losetup"), {"--detach", device});
    if (!mounted)
        *why = QStringLiteral("mount.exfat-fuse fails: %1").arg(err);
    return mounted;
}

// Every file of a folder, hidden ones included, with its checksum.
QMap<QString, QByteArray> checksums(const QString &folder)
{
    QMap<QString, QByteArray> sums;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        sums.insert(fi.fileName(), QCryptographicHash::hash(readAll(fi.absoluteFilePath()), QCryptographicHash::Sha256));
    return sums;
}

// The number of complete pages in a page file, or -1 when the file is damaged (truncated, empty,
// unreadable).
int completePages(const QString &path)
{
    const QByteArray data = readAll(path);
    if (data.isEmpty())
        return -1;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg")) {
        if (!data.startsWith("\xff\xd8") || !data.endsWith("\xff\xd9"))
            return -1;
        return QImage::fromData(data, "jpeg").isNull() ? -1 : 1;
    }
    if (suffix == QLatin1String("tif")) {
        QString out, err;
        if (runQuiet(QStringLiteral("tiffinfo"), {QStringLiteral("-D"), path}, &out, &err) != 0
            || !err.trimmed().isEmpty())
            return -1;
        QImageReader reader(path);
        const int count = reader.imageCount();
        for (int i = 0; i < count; ++i) {
            if (reader.read().isNull())
                return -1;
            reader.jumpToNextImage();
        }
        return count > 0 ? count : -1;
    }
    if (suffix == QLatin1String("pdf")) {
        QString out, err;
        if (!data.trimmed().endsWith("%%EOF")
            || runQuiet(QStringLiteral("pdfinfo"), {path}, &out, &err) != 0 || !err.trimmed().isEmpty())
            return -1;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    return -1;
}

// The complete pages filed in a target folder and the number of their files; a damaged file or a
// hidden leftover fails the test. Files named in besides are not counted.
void countFiled(const QString &target, int *pages, int *files, const QStringList &besides = {})
{
    *pages = 0;
    *files = 0;
    for (const QFileInfo &fi : QDir(target).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (besides.contains(fi.fileName()))
            continue;
        QVERIFY2(!fi.fileName().startsWith(QLatin1Char('.')), qPrintable(fi.fileName()));
        const int n = completePages(fi.absoluteFilePath());
        QVERIFY2(n > 0, qPrintable(fi.fileName()));
        *pages += n;
        ++*files;
    }
}

// The name the j-th sheet (from 1) gets in the scan folder.
QString scanName(int j, const QString &extension)
{
    return j == 1 ? QStringLiteral("temp.") + extension : QStringLiteral("temp%1.").arg(j) + extension;
}

QString targetName(int j, const QString &extension)
{
    return QStringLiteral("A%1-s.").arg(j, 4, 10, QLatin1Char('0')) + extension;
}

} // namespace

class TestPennowFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fullTargetPartWay_data();
    void fullTargetPartWay();
    void fullScanFolderPartWay_data();
    void fullScanFolderPartWay();
    void killedWhileFiling_data();
    void killedWhileFiling();
    void replaceKilledPartWay();
    void killedDuringAMultiPageScan_data();
    void killedDuringAMultiPageScan();
    void filesOntoFileSystemsWithoutLinks_data();
    void filesOntoFileSystemsWithoutLinks();
    void hostileNamesChangeNothing_data();
    void hostileNamesChangeNothing();
    void hugeCodeLengthIsRefusedAtOnce();
    void floodFromAnotherUserStaysOutOfTheLog_data();
    void floodFromAnotherUserStaysOutOfTheLog();

private:
    void startServing();
    void stopServer();
    QJsonObject ask(const QByteArray &datagram);
    QJsonObject readReply(int timeoutMs = 180000);
    // A fresh tmpfs of the given size at a new folder; empty text when it cannot be mounted.
    QString mountSmall(qint64 bytes, const QString &mode = QStringLiteral("0755"));
    // A fresh file system of the type (made by mkfs.<type>) on an image at a new folder, mounted by
    // the kernel or else by the file system's FUSE driver; empty text, with the reason in why, when
    // it cannot be made or mounted either way.
    QString mountImage(const QString &type, QString *why);
    QString unfiledRoot() const { return m_home.filePath(QStringLiteral("unfiled")); }
    // Every complete page kept under unfiled/ in folders not listed in earlier, by file name, and
    // the number of damaged files.
    QMap<QString, int> keptPages(int *damaged, const QStringList &earlier) const;
    QStringList keptFolders() const;
    QString logPath() const;
    // The bytes a feeder job of this type writes, measured by running it into a roomy folder.
    qint64 jobSize(int format, int dpi);
    void useRuntime(const QString &folder);

    QTemporaryDir m_sane;
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    QString m_runtimeInUse;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QUdpSocket> m_client;
    QStringList m_mounts;
    int m_folders = 0;
};

void TestPennowFaults::initTestCase()
{
    QVERIFY(m_sane.isValid() && m_home.isValid() && m_runtime.isValid() && m_work.isValid());
    QVERIFY(useSaneTestBackend(m_sane.path()));
    QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);
    m_env = serverEnvironment(m_home.path(), m_sane.path(), m_runtime.path());
    useRuntime(m_runtime.path());
}

void TestPennowFaults::useRuntime(const QString &folder)
{
    m_runtimeInUse = folder;
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
}

QString TestPennowFaults::mountSmall(qint64 bytes, const QString &mode)
{
    if (::geteuid() != 0)
        return QString();
    const QString dir = m_work.filePath(QStringLiteral("mount%1").arg(++m_folders));
    if (!QDir().mkpath(dir))
        return QString();
    const QString options = QStringLiteral("size=%1,mode=%2").arg(bytes).arg(mode);
    if (runQuiet(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", dir}) != 0)
        return QString();
    m_mounts << dir;
    return dir;
}

QString TestPennowFaults::mountImage(const QString &type, QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("mounting an image needs root");
        return QString();
    }
    const QString image = m_work.filePath(QStringLiteral("image%1.%2").arg(++m_folders).arg(type));
    const QString dir = m_work.filePath(QStringLiteral("mount%1").arg(m_folders));
    QString out, err;
    QFile file(image);
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || !file.resize(qint64(96) << 20)) {
        *why = QStringLiteral("no room for the image");
        return QString();
    }
    file.close();
    if (runQuiet(QStringLiteral("mkfs.") + type, {image}, &out, &err) != 0) {
        *why = QStringLiteral("mkfs.%1 fails: %2").arg(type, err.trimmed());
        return QString();
    }
    if (runQuiet(QStringLiteral("mount"), {"-t", type, "-o", "loop", image, dir}, &out, &err) == 0) {
        m_mounts << dir;
        return dir;
    }
    // A kernel without the file system: its driver in user space, where FUSE is there.
    const QString kernelWhy = err.trimmed();
    QString fuseWhy;
    if (mountThroughFuse(type, image, dir, &fuseWhy)) {
        m_mounts << dir;
        return dir;
    }
    *why = QStringLiteral("%1 cannot be mounted here: %2; through FUSE: %3").arg(type, kernelWhy, fuseWhy);
    return QString();
}

void TestPennowFaults::cleanup()
{
    stopServer();
    useRuntime(m_runtime.path());
    for (const QString &dir : m_mounts)
        runQuiet(QStringLiteral("umount"), {"-l", dir});
    m_mounts.clear();
}

void TestPennowFaults::startServing()
{
    m_client = std::make_unique<QUdpSocket>();
    QVERIFY(m_client->bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_server = launchScanServer(m_env, {QStringLiteral("-ipc")});
    QVERIFY(m_server->waitForStarted(10000));
    QVERIFY2(scanServerAnswers(m_client.get()), "the scan server does not answer");
}

void TestPennowFaults::stopServer()
{
    stopScanServer(&m_server);
    m_client.reset();
}

QJsonObject TestPennowFaults::readReply(int timeoutMs)
{
    return readScanReply(m_client.get(), timeoutMs);
}

QJsonObject TestPennowFaults::ask(const QByteArray &datagram)
{
    m_client->writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), 59001);
    return readReply();
}


QStringList TestPennowFaults::keptFolders() const
{
    return QDir(unfiledRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QMap<QString, int> TestPennowFaults::keptPages(int *damaged, const QStringList &earlier) const
{
    QMap<QString, int> pages;
    *damaged = 0;
    for (const QString &folder : keptFolders()) {
        if (earlier.contains(folder))
            continue;
        QDirIterator it(unfiledRoot() + QLatin1Char('/') + folder, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString path = it.next();
            const int n = completePages(path);
            if (n < 0)
                ++*damaged;
            else
                pages[it.fileName()] += n;
        }
    }
    return pages;
}

QString TestPennowFaults::logPath() const
{
    return m_home.path() + QStringLiteral("/log/log") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral(".txt");
}

qint64 TestPennowFaults::jobSize(int format, int dpi)
{
    const QString folder = m_work.filePath(QStringLiteral("measure%1").arg(++m_folders));
    QDir().mkpath(folder);
    const QJsonObject reply = ask(compact(request(1, folder, "", format, scanParameters(true, dpi))));
    if (reply.value("scan_status").toInt() != 1)
        return -1;
    qint64 total = 0;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files))
        total += fi.size();
    return total;
}

void TestPennowFaults::fullTargetPartWay_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<double>("room");  // size of the target as a share of the job
    QTest::newRow("JPEG, full half-way") << 200 << "jpg" << 0.5;
    QTest::newRow("multi-page TIFF, full half-way") << 905 << "tif" << 0.5;
    QTest::newRow("PDF, full half-way") << 251 << "pdf" << 0.5;
    QTest::newRow("JPEG, roomy other file system") << 200 << "jpg" << 3.0;
    QTest::newRow("multi-page TIFF, roomy other file system") << 905 << "tif" << 3.0;
}

void TestPennowFaults::fullTargetPartWay()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(double, room);
    startServing();
    const qint64 size = jobSize(format, 50);
    QVERIFY(size > 0);
    const QString target = mountSmall(qint64(size * room));
    if (target.isEmpty())
        QSKIP("a small file system cannot be mounted here (needs root)");
    QVERIFY(writeFile(target + "/catalogue.xlsx", "rows"));
    const QStringList keptBefore = keptFolders();
    const bool multi = format != 200;

    const QJsonObject reply = ask(compact(request(1, target, "", format, scanParameters(true, 50))));
    QCOMPARE(reply.value("opt").toInt(), 1);
    // Nothing truncated or empty under a final name, no copy left half-way beside them.
    int filedPages = 0;
    int filedFiles = 0;
    countFiled(target, &filedPages, &filedFiles, {QStringLiteral("catalogue.xlsx")});
    QCOMPARE(readAll(target + "/catalogue.xlsx"), QByteArray("rows"));
    // The reply counts the files filed; a job that could not file them all failed.
    QCOMPARE(reply.value("scan_count").toInt(), filedFiles);
    QCOMPARE(reply.value("scan_status").toInt(), room >= 1 ? 1 : 5);
    // Every sheet is filed complete or kept complete.
    int damaged = 0;
    const QMap<QString, int> kept = keptPages(&damaged, keptBefore);
    QCOMPARE(damaged, 0);
    QCOMPARE(filedPages + std::accumulate(kept.cbegin(), kept.cend(), 0), 10);
    if (!multi) {
        for (int j = 1; j <= 10; ++j) {
            const bool filed = QFileInfo::exists(target + QLatin1Char('/') + targetName(j, extension));
            QVERIFY2(filed != kept.contains(scanName(j, extension)), qPrintable(QString::number(j)));
        }
    }
    if (room < 1)
        QVERIFY(keptFolders().size() > keptBefore.size());
}

void TestPennowFaults::fullScanFolderPartWay_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("JPEG") << 200 << "jpg";
    QTest::newRow("multi-page TIFF") << 905 << "tif";
    QTest::newRow("PDF") << 251 << "pdf";
}

void TestPennowFaults::fullScanFolderPartWay()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    startServing();
    const qint64 size = jobSize(format, 50);
    QVERIFY(size > 0);
    stopServer();
    const QString runtime = mountSmall(size / 2, QStringLiteral("0700"));
    if (runtime.isEmpty())
        QSKIP("a small file system cannot be mounted here (needs root)");
    useRuntime(runtime);
    startServing();
    const QString target = m_work.filePath(QStringLiteral("scanfull-%1").arg(format));
    QVERIFY(QDir().mkpath(target));
    const QStringList keptBefore = keptFolders();

    const QJsonObject reply = ask(compact(request(1, target, "", format, scanParameters(true, 50))));
    QCOMPARE(reply.value("opt").toInt(), 1);
    QCOMPARE(reply.value("scan_status").toInt(), 5);
    int filedPages = 0;
    int filedFiles = 0;
    countFiled(target, &filedPages, &filedFiles);
    QCOMPARE(reply.value("scan_count").toInt(), filedFiles == 0 ? -1 : filedFiles);
    int damaged = 0;
    const QMap<QString, int> kept = keptPages(&damaged, keptBefore);
    QCOMPARE(damaged, 0);
    QCOMPARE(filedPages + std::accumulate(kept.cbegin(), kept.cend(), 0), 10);
    if (format == 200) {
        for (int j = 1; j <= 10; ++j) {
            const bool isFiled = QFileInfo::exists(target + QLatin1Char('/') + targetName(j, extension));
            QVERIFY2(isFiled != kept.contains(scanName(j, extension)), qPrintable(QString::number(j)));
        }
    }
    QVERIFY(keptFolders().size() > keptBefore.size());
    // The server goes on serving once the disk has room again.
    QVERIFY(QDir(runtime + "/vorn_img").entryList(QDir::Files).isEmpty());
    compareReply(ask(compact(request(4, target, "", 200, scanParameters(false, 20)))), 4, 1, 1);
}

void TestPennowFaults::killedWhileFiling_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("scan folder beside the target") << false;
    QTest::newRow("scan folder on another file system") << true;
}

void TestPennowFaults::killedWhileFiling()
{
    QFETCH(bool, otherFileSystem);
    if (otherFileSystem) {
        const QString runtime = mountSmall(qint64(512) << 20, QStringLiteral("0700"));
        if (runtime.isEmpty())
            QSKIP("another file system cannot be mounted here (needs root)");
        useRuntime(runtime);
    }
    startServing();
    const QString target = m_work.filePath(QStringLiteral("killed-%1").arg(otherFileSystem));
    QVERIFY(QDir().mkpath(target));
    const QStringList keptBefore = keptFolders();
    m_client->writeDatagram(compact(request(1, target, "", 200, scanParameters(true, 300))),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    // Killed as soon as the first page has its name, while the others are being filed.
    bool answered = false;
    while (QDir(target).entryList(QDir::Files).isEmpty() && !(answered = jobAnswered(m_client.get())))
        QTest::qWait(1);
    ::kill(pid_t(m_server->processId()), SIGKILL);
    QVERIFY(m_server->waitForFinished(10000));
    answered = answered || jobAnswered(m_client.get());
    // The next start keeps what the killed server had not filed.
    stopServer();
    startServing();
    int damaged = 0;
    const QMap<QString, int> kept = keptPages(&damaged, keptBefore);
    QCOMPARE(damaged, 0);
    // Hidden copies of an interrupted filing may stay beside the pages until the next job.
    int filed = 0;
    for (const QFileInfo &fi : QDir(target).entryInfoList(QDir::Files)) {
        QVERIFY2(completePages(fi.absoluteFilePath()) == 1, qPrintable(fi.fileName()));
        ++filed;
    }
    QVERIFY(filed >= 1);
    for (int j = 1; j <= 10; ++j) {
        const bool isFiled = QFileInfo::exists(target + QLatin1Char('/') + targetName(j, "jpg"));
        QVERIFY2(isFiled || kept.contains(scanName(j, "jpg")), qPrintable(QString::number(j)));
    }
    if (filed < 10 && !answered)
        QVERIFY(keptFolders().size() > keptBefore.size());
    // The folder takes further pages as before.
    compareReply(ask(compact(request(1, target, "", 200, scanParameters(false, 20), 11))), 1, 1, 1);
    QCOMPARE(completePages(target + QLatin1Char('/') + targetName(11, "jpg")), 1);
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QDir(target).entryList(QDir::Files));
}

void TestPennowFaults::replaceKilledPartWay()
{
    startServing();
    const QString target = m_work.filePath(QStringLiteral("replace-killed"));
    QVERIFY(QDir().mkpath(target));
    const QStringList keptBefore = keptFolders();
    QMap<QString, QByteArray> originals;
    for (int j = 1; j <= 10; ++j) {
        const QByteArray content = "original page " + QByteArray::number(j);
        QVERIFY(writeFile(target + QLatin1Char('/') + targetName(j, "jpg"), content));
        originals.insert(targetName(j, "jpg"), content);
    }
    m_client->writeDatagram(compact(request(3, target, target + "/A0001-s.jpg", 200, scanParameters(true, 300))),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    // Killed as soon as the first new page is being put in place.
    auto filingStarted = [&]() {
        if (!QDir(target).entryList({QStringLiteral(".*.scanning")}, QDir::Files | QDir::Hidden).isEmpty())
            return true;
        return readAll(target + "/A0001-s.jpg") != originals.value("A0001-s.jpg");
    };
    while (!filingStarted() && !jobAnswered(m_client.get()))
        QTest::qWait(1);
    ::kill(pid_t(m_server->processId()), SIGKILL);
    QVERIFY(m_server->waitForFinished(10000));
    stopServer();
    startServing();

    // Each file is its original or a complete new page; the pages not put in place are kept.
    int damaged = 0;
    const QMap<QString, int> kept = keptPages(&damaged, keptBefore);
    QCOMPARE(damaged, 0);
    for (int j = 1; j <= 10; ++j) {
        const QString name = targetName(j, "jpg");
        const QByteArray now = readAll(target + QLatin1Char('/') + name);
        const bool original = now == originals.value(name);
        QVERIFY2(original || completePages(target + QLatin1Char('/') + name) == 1, qPrintable(name));
        if (original)
            QVERIFY2(kept.contains(scanName(j, "jpg")), qPrintable(name));
    }
    // The next replace of the first page works, and leaves nothing of the interrupted one.
    const QByteArray before = readAll(target + "/A0001-s.jpg");
    compareReply(ask(compact(request(3, target, target + "/A0001-s.jpg", 200, scanParameters(false, 20)))), 3, 1, 1);
    QVERIFY(readAll(target + "/A0001-s.jpg") != before);
    QCOMPARE(QImage(target + "/A0001-s.jpg").width(), qRound(200 / 25.4 * 20));
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 10);
}

void TestPennowFaults::killedDuringAMultiPageScan_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("multi-page TIFF") << 905 << "tif";
    QTest::newRow("PDF") << 251 << "pdf";
}

void TestPennowFaults::killedDuringAMultiPageScan()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    startServing();
    const QString target = m_work.filePath(QStringLiteral("killed-multi-%1").arg(format));
    QVERIFY(QDir().mkpath(target));
    const QStringList keptBefore = keptFolders();
    const QString part = m_runtimeInUse + QStringLiteral("/vorn_img/.temp.") + extension + QStringLiteral(".part");
    // The pages that reached the disk whole: the directories of the TIFF, the PDF's pages beside it.
    auto completeSoFar = [&]() {
        if (format == 251)
            return QDir(part + QStringLiteral("s")).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
        QImageReader reader(part, "tiff");
        return std::max(0, reader.imageCount());
    };
    m_client->writeDatagram(compact(request(1, target, "", format, scanParameters(true, 300))),
                            QHostAddress(QHostAddress::LocalHost), 59001);
    // Killed once three of the ten pages are written, while the others are being scanned.
    bool answered = false;
    while (completeSoFar() < 3 && !(answered = jobAnswered(m_client.get())))
        QTest::qWait(1);
    ::kill(pid_t(m_server->processId()), SIGKILL);
    QVERIFY(m_server->waitForFinished(10000));
    if (answered || jobAnswered(m_client.get()))
        QSKIP("the job ended before it could be killed");
    const int written = completeSoFar();
    QVERIFY(written >= 3 && written < 10);

    // The next start keeps every complete page in one file of its type.
    stopServer();
    startServing();
    int damaged = 0;
    const QMap<QString, int> kept = keptPages(&damaged, keptBefore);
    QCOMPARE(damaged, 0);
    QCOMPARE(kept.value(QStringLiteral("temp.") + extension), written);
    QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Nothing of it is left for the next job to empty away, and the next job scans as before.
    QVERIFY(QDir(m_runtimeInUse + QStringLiteral("/vorn_img"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    compareReply(ask(compact(request(1, target, "", format, scanParameters(false, 20)))), 1, 1, 1);
    QCOMPARE(completePages(target + QStringLiteral("/A0001-s.") + extension), 1);
}

void TestPennowFaults::filesOntoFileSystemsWithoutLinks_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("FAT") << "vfat";
    QTest::newRow("exFAT") << "exfat";
}

void TestPennowFaults::filesOntoFileSystemsWithoutLinks()
{
    QFETCH(QString, type);
    QString why;
    const QString target = mountImage(type, &why);
    if (target.isEmpty())
        QSKIP(qPrintable(why));
    startServing();
    // Appended, inserted before the second page and the first replaced: every page is filed
    // complete, and the taken names are never overwritten.
    compareReply(ask(compact(request(1, target, "", 200, scanParameters(true, 20)))), 1, 1, 10);
    QVERIFY(writeFile(target + "/notes.pdf", "notes"));
    compareReply(ask(compact(request(2, target, target + "/A0002-s.jpg", 200, scanParameters(false, 20)))), 2, 1, 1);
    const QByteArray shifted = readAll(target + "/A0003-s.jpg");
    compareReply(ask(compact(request(3, target, target + "/A0001-s.jpg", 200, scanParameters(false, 20)))), 3, 1, 1);
    int pages = 0;
    int files = 0;
    countFiled(target, &pages, &files, {QStringLiteral("notes.pdf")});
    QCOMPARE(files, 11);
    QCOMPARE(readAll(target + "/A0003-s.jpg"), shifted);
    QCOMPARE(readAll(target + "/notes.pdf"), QByteArray("notes"));
}

void TestPennowFaults::hostileNamesChangeNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("opt");
    const QString nul = QStringLiteral("catalogue.xlsx") + QChar(0);
    QTest::newRow("prefix catalogue.xlsx NUL, append") << "scanner_code_prefix" << nul << 1;
    QTest::newRow("prefix catalogue.xlsx NUL, replace") << "scanner_code_prefix" << nul << 3;
    for (int c : {1, 9, 10, 13, 27, 31, 127})
        QTest::newRow(qPrintable(QStringLiteral("prefix with U+%1").arg(c, 4, 16, QLatin1Char('0'))))
            << "scanner_code_prefix" << (QStringLiteral("catalogue.xlsx") + QChar(c)) << 1;
    QTest::newRow("suffix with NUL") << "scanner_code_suffix" << (QStringLiteral("-s") + QChar(0)) << 2;
    QTest::newRow("folder with NUL") << "scanner_path" << QString() << 1;
    QTest::newRow("selected file with NUL") << "scanner_sel_file" << QString() << 3;
}

void TestPennowFaults::hostileNamesChangeNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, opt);
    if (!m_server)
        startServing();
    const QString folder = m_work.filePath(QStringLiteral("hostile"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/catalogue.xlsx", "the catalogue"));
    QVERIFY(writeFile(folder + "/A0001-s.jpg", "a page"));
    QJsonObject r = request(opt, folder, folder + "/A0001-s.jpg", 200, scanParameters(false, 20));
    if (field == QLatin1String("scanner_path"))
        value = folder + QChar(0) + QStringLiteral("/../x");
    if (field == QLatin1String("scanner_sel_file"))
        value = folder + QStringLiteral("/A0001-s.jpg") + QChar(0) + QStringLiteral("catalogue.xlsx");
    r[field] = value;
    const QMap<QString, QByteArray> before = checksums(folder);
    const QString scanFolder = m_runtimeInUse + QStringLiteral("/vorn_img");
    QVERIFY(QDir().mkpath(scanFolder));
    QVERIFY(writeFile(scanFolder + "/marker.txt", QByteArray()));
    compareReply(ask(compact(r)), opt, 3, -1);
    QCOMPARE(checksums(folder), before);
    // Refused before anything was scanned.
    QVERIFY(QFileInfo::exists(scanFolder + "/marker.txt"));
}

void TestPennowFaults::hugeCodeLengthIsRefusedAtOnce()
{
    startServing();
    const QString folder = m_work.filePath(QStringLiteral("huge"));
    QVERIFY(QDir().mkpath(folder));
    for (int opt : {1, 2, 3, 4}) {
        QJsonObject r = request(opt, folder, folder + "/A0001-s.jpg", 200, scanParameters(true, 20));
        r["scanner_code_len"] = 100000000;
        compareReply(ask(compact(r)), opt, 3, -1);
    }
    // The server keeps answering, and scans as before.
    compareReply(ask(ping()), -1, 3, -1);
    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(false, 20)))), 1, 1, 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"A0001-s.jpg"}));
    // A resolution the source does not offer is refused before anything is scanned.
    const QString scanFolder = m_runtimeInUse + QStringLiteral("/vorn_img");
    compareReply(ask(compact(request(1, folder, "", 200, scanParameters(false, 4800), 2))), 1, 3, -1);
    QVERIFY(QDir(scanFolder).entryList(QDir::Files).isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"A0001-s.jpg"}));
    // Numbers given as text are refused too.
    QJsonObject text = request(1, folder, "", 200, scanParameters(false, 20), 2);
    text["scanner_code_len"] = "4";
    compareReply(ask(compact(text)), 1, 3, -1);
}

// 200 datagrams of another user: cut-off oversized requests, or empty ones.
void TestPennowFaults::floodFromAnotherUserStaysOutOfTheLog_data()
{
    QTest::addColumn<QString>("datagram");  // Python expression of the bytes
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("oversized") << QStringLiteral("json.dumps(r).encode()[:65000]") << 65000
                               << QByteArray("丢弃未认证的数据报");
    QTest::newRow("empty") << QStringLiteral("b''") << 0 << QByteArray("buffersize is empty");
}

void TestPennowFaults::floodFromAnotherUserStaysOutOfTheLog()
{
    if (!canRunAsOtherUser())
        QSKIP("sending as another user needs root outside a user namespace");
    QFETCH(QString, datagram);
    QFETCH(int, size);
    QFETCH(QByteArray, logged);
    startServing();
    const qint64 before = QFileInfo(logPath()).size();
    const QString script = QStringLiteral(
        "import socket,json\n"
        "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
        "s.bind(('127.0.0.1',0))\n"
        "r={'scanner_opt':1,'scanner_path':'/tmp','scanner_sel_file':'','scanner_code_num':1,"
        "'scanner_code_len':3,'scanner_code_prefix':'A','scanner_code_suffix':'',"
        "'scanner_file_format':200,'scan_parameter':{'x':'y'*65000}}\n"
        "d=%1\n"
        "for i in range(200): s.sendto(d,('127.0.0.1',59001))\n"
        "print(len(d))\n").arg(datagram);
    QProcess other;
    other.start("setpriv", asNobody("/usr/bin/python3", {"-c", script}));
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray::number(size));
    // This user's datagram after the flood is handled after it: the server still answers.
    compareReply(ask(ping()), -1, 3, -1);
    const qint64 grown = QFileInfo(logPath()).size() - before;
    QVERIFY2(grown < 4096, qPrintable(QString::number(grown)));
    const QByteArray log = readAll(logPath()).mid(int(before));
    QVERIFY(log.contains(logged));
    QVERIFY(!log.contains("yyyyyyyy"));
}

QTEST_GUILESS_MAIN(TestPennowFaults)
#include "tst_pennowfaults.moc"
