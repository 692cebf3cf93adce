// The scan server program killed (SIGKILL) at random moments near the end of a ten-page feeder job
// in one multi-page TIFF of JPEG pages or one PDF, where the file is completed, takes its name and
// is filed into a target on another file system (a tmpfs, when run as root): after the next start
// every page that was complete at the kill is once in the target or once kept under unfiled/, each
// kept TIFF page as it was written (the samples of the same scan not killed), and nothing else is
// left: no hidden file in the target, no empty folder or hidden file under unfiled/, nothing in the
// scan folder. The seed of the kill moments is printed (VORN_KILL_SEED repeats it).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include "../platform/core/killseed.h"
#include "pennowsession.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pennowtest;

namespace {

constexpr int Pages = 10;
constexpr int Rounds = 12;

int runQuiet(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The pages of a TIFF, decoded; empty when it does not read back whole.
QList<QImage> tiffPages(const QString &path)
{
    QList<QImage> pages;
    QImageReader reader(path, "tiff");
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        QImage page;
        if (!reader.jumpToImage(i) || !reader.read(&page))
            return QList<QImage>();
        pages << page;
    }
    return pages;
}

int pdfPages(const QString &path)
{
    QString out;
    if (!readAll(path).trimmed().endsWith("%%EOF") || runQuiet(QStringLiteral("pdfinfo"), {path}, &out) != 0)
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestPennowKills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    // One function for each type: QtTest's time limit holds for a whole function, and both types'
    // rounds of kills take longer than that on a busy machine.
    void killedTiffJobKeepsEveryPageOnce() { killedNearTheCommitKeepsEveryPageOnce(905, QStringLiteral("tif")); }
    void killedPdfJobKeepsEveryPageOnce() { killedNearTheCommitKeepsEveryPageOnce(251, QStringLiteral("pdf")); }

private:
    // A multi-page TIFF of JPEG pages (905) or a PDF (251).
    void killedNearTheCommitKeepsEveryPageOnce(int format, const QString &extension);
    QString newTarget(const QString &name);
    // The complete pages the killed job left where the next start looks: those of its unfinished
    // file, or all of them once the file was complete; in state, how far the job had come.
    int completePagesLeft(const QString &extension, const QString &target, QString *state) const;

    ScanServerRun m_run;
    QString m_targets;
};

void TestPennowKills::initTestCase()
{
    m_run.setUp();
    // The targets lie on a file system of their own, so that filing copies each file (where the
    // machine lets this test mount one).
    m_targets = m_run.work.filePath(QStringLiteral("targets"));
    QVERIFY(QDir().mkpath(m_targets));
    if (!mountTmpfs(m_targets))
        qInfo() << "targets on the scan folder's file system: no tmpfs can be mounted here";
}

void TestPennowKills::cleanupTestCase()
{
    m_run.stop();
    unmountLazily(m_targets);
}

void TestPennowKills::cleanup()
{
    m_run.stop();
}

QString TestPennowKills::newTarget(const QString &name)
{
    const QString target = m_targets + QLatin1Char('/') + name;
    QDir().mkpath(target);
    return target;
}

int TestPennowKills::completePagesLeft(const QString &extension, const QString &target, QString *state) const
{
    const QString scan = m_run.scanFolder();
    const bool named = QFileInfo::exists(scan + QStringLiteral("/temp.") + extension);
    if (!QDir(target).entryList({QStringLiteral("*.") + extension}, QDir::Files).isEmpty()) {
        *state = named ? QStringLiteral("filed, still in the scan folder") : QStringLiteral("filed");
        return Pages;
    }
    if (!QDir(target).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty()) {
        *state = QStringLiteral("being copied into the target");
        return Pages;
    }
    if (named) {
        *state = QStringLiteral("named in the scan folder");
        return Pages;
    }
    const QString part = scan + QStringLiteral("/.temp.") + extension + QStringLiteral(".part");
    *state = QStringLiteral("being written");
    if (extension == QLatin1String("pdf"))
        return QDir(part + QStringLiteral("s")).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
    // The directories of the unfinished TIFF, the last of them perhaps cut short by the kill.
    QImageReader reader(part, "tiff");
    int pages = 0;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        QImage page;
        if (!reader.read(&page))
            break;
        ++pages;
    }
    return pages;
}

void TestPennowKills::killedNearTheCommitKeepsEveryPageOnce(int format, const QString &extension)
{
    const QJsonObject parameters = pennowtest::scanParameters(true, 2, 100);
    m_run.start();

    // The job as it goes when it is not killed: its time, and the pages it files.
    const QString whole = newTarget(QStringLiteral("whole-%1").arg(format));
    QElapsedTimer clock;
    clock.start();
    m_run.send(request(1, whole, "", format, parameters));
    compareReply(readScanReply(m_run.client.get(), 180000), 1, 1, 1);
    const int duration = int(clock.elapsed());
    const QString filedWhole = whole + QStringLiteral("/A0001-s.") + extension;
    const QList<QImage> expected = extension == QLatin1String("tif") ? tiffPages(filedWhole) : QList<QImage>();
    if (extension == QLatin1String("tif"))
        QCOMPARE(expected.size(), Pages);
    else
        QCOMPARE(pdfPages(filedWhole), Pages);

    // The kills fall in the job's last two fifths: the last pages, the file completed and named,
    // its filing.
    QRandomGenerator moments(killSeed(QStringLiteral("%1-page job of type %2 over %3 ms").arg(Pages).arg(format).arg(duration)));
    QMap<QString, int> reached;
    for (int round = 0; round < Rounds; ++round) {
        const QString target = newTarget(QStringLiteral("killed-%1-%2").arg(format).arg(round));
        const QStringList keptBefore = QDir(m_run.unfiledRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const int moment = duration * 3 / 5 + int(moments.bounded(quint32(qMax(1, duration * 2 / 5))));
        m_run.send(request(1, target, "", format, parameters));
        QTest::qSleep(moment);
        m_run.kill();
        const bool answered = !readScanReply(m_run.client.get(), 0).isEmpty();
        QString state = QStringLiteral("answered");
        const int left = answered ? Pages : completePagesLeft(extension, target, &state);
        reached[QStringLiteral("%1 (%2 pages)").arg(state).arg(left)] += 1;

        // The next start takes up what the killed server left.
        m_run.stop();
        m_run.start();
        const QString where = QStringLiteral("round %1, killed at %2 ms: ").arg(round).arg(moment);
        QStringList files;
        for (const QFileInfo &fi : QDir(target).entryInfoList(QDir::Files | QDir::Hidden))
            files << fi.absoluteFilePath();
        for (const QString &folder : QDir(m_run.unfiledRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (keptBefore.contains(folder))
                continue;
            for (const QFileInfo &fi : QDir(m_run.unfiledRoot() + QLatin1Char('/') + folder).entryInfoList(QDir::Files | QDir::Hidden))
                files << fi.absoluteFilePath();
        }
        QVERIFY2(strays(target).isEmpty(), qPrintable(where + strays(target).join(", ")));
        QVERIFY2(strays(m_run.unfiledRoot()).isEmpty(), qPrintable(where + strays(m_run.unfiledRoot()).join(", ")));
        QVERIFY2(strays(m_run.scanFolder()).isEmpty() && QDir(m_run.scanFolder()).entryList(QDir::Files).isEmpty(),
                 qPrintable(where + QStringLiteral("the scan folder holds ")
                            + QDir(m_run.scanFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ")));
        // Every complete page once: in one file, filed or kept.
        QCOMPARE(files.size(), left > 0 ? 1 : 0);
        if (left == 0)
            continue;
        if (extension == QLatin1String("pdf")) {
            QVERIFY2(pdfPages(files.first()) == left, qPrintable(where + files.first()));
            continue;
        }
        const QList<QImage> pages = tiffPages(files.first());
        QVERIFY2(pages.size() == left, qPrintable(where + files.first()));
        for (int i = 0; i < left; ++i)
            QVERIFY2(pages.at(i) == expected.at(i), qPrintable(where + QStringLiteral("page %1 differs").arg(i + 1)));
    }
    qInfo() << "states the kills found:" << reached;
}

QTEST_GUILESS_MAIN(TestPennowKills)
#include "tst_pennowkills.moc"
