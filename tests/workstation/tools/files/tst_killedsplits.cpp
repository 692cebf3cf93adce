// The split tool's copy and the split of a folder by an Excel list, each over 2,000 small pages, in
// a child process (this program, started again) killed with SIGKILL at twenty random moments of
// its work and then run again to its end: the run again completes, and the tree it leaves is, file
// for file and byte for byte, the one a run that was not killed leaves; the copy's sources are
// untouched.
// The seed of the kill moments is printed (VORN_KILL_SEED repeats it). Run as root, the jobs work on
// a tmpfs of their own, where flushing each copy to the disk takes no time.
#include "../../../platform/core/childrun.h"
#include "../../../platform/core/killseed.h"
#include "../../../platform/core/treedifferences.h"
#include "filetoolstestsupport.h"
#include "splittestsupport.h"

#include "filetablemodel.h"
#include "foldersplit.h"
#include "splitcopy.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int Volumes = 4;
constexpr int PagesPerVolume = 500;
constexpr int PagesPerEntry = 10;
constexpr int Kills = 20;

QString entryName(int volume, int entry)
{
    return QStringLiteral("A%1-%2").arg(volume).arg(entry, 3, 10, QLatin1Char('0'));
}

// The split copy of every volume A1 ... A4 of root into destination: entries of ten pages each,
// stored as 案卷档号/档号, numbered keeping the width of the old names.
SplitCopy::Params copyParams(const QString &root, const QString &destination)
{
    SplitCopy::Params params;
    params.imageRoot = root;
    params.destination = destination;
    params.storageFields = QStringList{QStringLiteral("案卷档号"), QStringLiteral("档号")};
    params.nameFilters = FileTableModel::imageFilters();
    for (int v = 1; v <= Volumes; ++v) {
        const QString volume = QStringLiteral("A%1").arg(v);
        params.checkedFolders << volume;
        for (int e = 1; e <= PagesPerVolume / PagesPerEntry; ++e) {
            params.entries.append({volume, entryName(v, e), QString(), PagesPerEntry, params.entries.size() + 2});
            params.namingValues[QStringLiteral("案卷档号")].append(volume);
            params.namingValues[QStringLiteral("档号")].append(entryName(v, e));
        }
    }
    return params;
}

// The split of folder by the workbook's rows (档号, 页数), its files renumbered, the files handed
// out as the main window's list holds them after a load of the folder: every image, by name.
FolderSplit::Params folderParams(const QString &folder, const QString &workbook)
{
    FolderSplit::Params params;
    params.workbookPath = workbook;
    params.sheetName = QStringLiteral("分件");
    params.archiveColumn = 1;
    params.pageCountColumn = 2;
    params.startRow = 2;
    params.rename = true;
    params.mode = FolderSplit::Mode::PageCount;
    params.folder = folder;
    for (const QString &name : QDir(folder).entryList(FileTableModel::imageFilters(), QDir::Files, QDir::Name))
        params.files << folder + QLatin1Char('/') + name;
    return params;
}

// The child: "copy <root> <destination>" or "folder <folder> <workbook>". Exit status 0 when the
// job ran cleanly to its end.
int child(const QStringList &args)
{
    if (args.size() == 3 && args.at(0) == QLatin1String("copy"))
        return SplitCopy::run(copyParams(args.at(1), args.at(2)), {}).clean() ? 0 : 1;
    if (args.size() == 3 && args.at(0) == QLatin1String("folder")) {
        const FolderSplit::Report report = FolderSplit::run(folderParams(args.at(1), args.at(2)), {});
        if (!report.clean())
            std::fprintf(stderr, "split ended at row %d: %s\n", report.endRow, qPrintable(report.endReason));
        return report.clean() ? 0 : 1;
    }
    return 2;
}

// Every file under folder (hidden ones too), by its path inside it, with its checksum; folders
// without files are listed with an empty checksum.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString inside = path.mid(folder.size() + 1);
        if (it.fileInfo().isDir()) {
            if (QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                files.insert(inside + QLatin1Char('/'), QByteArray());
        } else {
            files.insert(inside, FileToolsTest::digestOf(path));
        }
    }
    return files;
}

} // namespace

class TestKilledSplits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_mount;
    QString path(const QString &name) const { return (m_mount.isEmpty() ? m_dir.path() : m_mount) + '/' + name; }

    int runToItsEnd(const QStringList &arguments) { return ChildRun::runToItsEnd(*ChildRun::start(arguments), 120000); }

    // Starts the child and kills it after delay milliseconds (or lets it end first).
    void killAfter(const QStringList &arguments, int delay)
    {
        auto process = ChildRun::start(arguments);
        QVERIFY(process->waitForStarted());
        if (!process->waitForFinished(delay)) {
            process->kill();
            QVERIFY(process->waitForFinished(30000));
        }
    }

    // Runs the job of arguments made by prepare (which readies a fresh tree for it) without a kill,
    // then killed at Kills random moments within its time and each time run again: each run again
    // ends cleanly with the tree of the run that was not killed.
    void killAndRunAgain(const QString &what, const std::function<QStringList(const QString &)> &prepare,
                         const std::function<QString(const QString &)> &result)
    {
        const QStringList whole = prepare(QStringLiteral("whole"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runToItsEnd(whole), 0);
        const int duration = int(clock.elapsed());
        const QMap<QString, QByteArray> expected = tree(result(QStringLiteral("whole")));
        QRandomGenerator moments(killSeed(QStringLiteral("%1 over %2 ms").arg(what).arg(duration)));
        for (int kill = 0; kill < Kills; ++kill) {
            const QString round = QStringLiteral("killed-%1").arg(kill);
            const QStringList arguments = prepare(round);
            const int delay = int(moments.bounded(quint32(qMax(2, duration * 11 / 10))));
            killAfter(arguments, delay);
            // A job that ended before the kill (or just before its end) is not run again: a run
            // over a finished split refuses, as the split tool always has.
            if (tree(result(round)) != expected)
                QCOMPARE(runToItsEnd(arguments), 0);
            const QStringList wrong = treeDifferences(tree(result(round)), expected);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("killed at %1 ms: %2").arg(delay).arg(wrong.join(", "))));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString mount = m_dir.filePath("fs");
        if (::geteuid() == 0 && QDir().mkpath(mount)
            && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256m", "tmpfs", mount}) == 0)
            m_mount = mount;
    }

    void cleanupTestCase()
    {
        if (!m_mount.isEmpty())
            QProcess::execute("umount", {"-l", m_mount});
    }

    void killedSplitCopyIsFinishedByARunAgain()
    {
        const QString root = path("volumes");
        for (int v = 1; v <= Volumes; ++v)
            FileToolsTest::makeFiles(root + QStringLiteral("/A%1").arg(v), SplitTest::numbered(PagesPerVolume));
        const QMap<QString, QByteArray> sources = tree(root);
        killAndRunAgain(
            QStringLiteral("split copy of %1 pages").arg(Volumes * PagesPerVolume),
            [&](const QString &round) {
                const QString destination = path("copy-" + round);
                QDir().mkpath(destination);
                return QStringList{"copy", root, destination};
            },
            [&](const QString &round) { return path("copy-" + round); });
        QCOMPARE(tree(root), sources);
    }

    void killedFolderSplitIsFinishedByARunAgain()
    {
        const QString pristine = path("pristine");
        const QMap<QString, QByteArray> pages =
            FileToolsTest::makeFiles(pristine, SplitTest::numbered(Volumes * PagesPerVolume));
        QList<QVariantList> rows{{QStringLiteral("档号"), QStringLiteral("页数")}};
        for (int r = 1; r <= Volumes * PagesPerVolume / PagesPerEntry; ++r)
            rows.append({QStringLiteral("F-%1").arg(r, 3, 10, QLatin1Char('0')), PagesPerEntry});
        const QString workbook = path("list.xlsx");
        QVERIFY(SplitTest::writeWorkbook(workbook, {SplitTest::Sheet{QStringLiteral("分件"), rows}}));
        killAndRunAgain(
            QStringLiteral("split of a folder of %1 pages").arg(pages.size()),
            [&](const QString &round) {
                const QString folder = path("split-" + round);
                QDir().mkpath(folder);
                // Second links to the pages: the split moves names, never content.
                for (const QString &name : pages.keys())
                    ::link(QFile::encodeName(pristine + QLatin1Char('/') + name).constData(),
                           QFile::encodeName(folder + QLatin1Char('/') + name).constData());
                return QStringList{"folder", folder, workbook};
            },
            [&](const QString &round) { return path("split-" + round); });
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return child(app.arguments().mid(2));
    TestKilledSplits test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedsplits.moc"
