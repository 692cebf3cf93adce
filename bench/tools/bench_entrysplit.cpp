// Prints the figures of splitting by Excel entry lists: 5,000 images of 20 volumes (250 each) by a
// 500-row list (25 items of 10 pages per volume), whole process pinned to one core so both sides
// use one:
// - the split tool's click without its dialogs (reading the list, page, folder and name checks)
//   and its copy job into item folders, beside cp --parents of the same files in one xargs call;
// - the split panel's job splitting each volume folder in place by its sheet (20 runs), beside mv
//   of the same files in one xargs call.
// Median of three rounds; every output file is checked by its contents. Target: within 1.5× of
// the floor, under 30 s.
#include "entrysheetimport.h"
#include "foldersplit.h"
#include "splitcopy.h"
#include "splitentries.h"
#include "xlsxdocument.h"
#include "xlsxworksheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

#include <sched.h>

namespace {

// Two digits in volumeName cover these numbers: the folders run from V01 to V20.
constexpr int volumes = 20;
constexpr int pagesPerVolume = 250;
constexpr int pagesPerItem = 10;
// pagesPerItem must divide pagesPerVolume without a remainder. 250 / 10 gives 25 items that cover
// every page; with 255 pages the division would still give 25, and pages 251 to 255 would belong
// to no entry while the checks go on expecting them.
constexpr int itemsPerVolume = pagesPerVolume / pagesPerItem;
constexpr int pageBytes = 50 * 1024;
// An odd number, so that median() lands on a true middle value.
constexpr int rounds = 3;

QTextStream out(stdout);

QString volumeName(int v)
{
    return QStringLiteral("V%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Names are unique over all volumes, so the mv floor can take every file into one folder.
QString pageName(int v, int p)
{
    return QStringLiteral("%1_%2.jpg").arg(volumeName(v)).arg(p, 4, 10, QLatin1Char('0'));
}

QString itemName(int v, int item)
{
    return QStringLiteral("%1-%2").arg(volumeName(v)).arg(item, 3, 10, QLatin1Char('0'));
}

// The bytes follow from volume and page alone, so a check can build them again instead of keeping
// a copy of 5,000 files. Within the ranges used here no two pages share a seed: V01 page 1 starts
// from 100003 + 7919 + 1 = 107923. The files have image names but no image inside, so nothing that
// decodes them can be timed with this data.
QByteArray pageContent(int v, int p)
{
    // Uninitialized is fine here because the loop below writes every byte.
    QByteArray bytes(pageBytes, Qt::Uninitialized);
    quint32 x = quint32(v * 100003 + p * 7919 + 1);
    for (int i = 0; i < pageBytes; ++i) {
        x = x * 1664525u + 1013904223u;
        // The state wraps modulo 2^32, and in such a generator the low bits repeat after short
        // periods, so the top byte is the one taken.
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

bool makeVolumes(const QString &root)
{
    for (int v = 1; v <= volumes; ++v) {
        const QString folder = root + QLatin1Char('/') + volumeName(v);
        // mkpath also creates root itself, which freshVolumes in main relies on after it has
        // removed the whole tree.
        if (!QDir().mkpath(folder))
            return false;
        for (int p = 1; p <= pagesPerVolume; ++p) {
            QFile f(folder + QLatin1Char('/') + pageName(v, p));
            if (!f.open(QIODevice::WriteOnly) || f.write(pageContent(v, p)) != pageBytes)
                return false;
        }
    }
    return true;
}

bool contentIs(const QString &path, int v, int p)
{
    QFile f(path);
    // The comparison covers the length too, so a truncated or padded file fails like a changed
    // one, and a missing file fails at open.
    return f.open(QIODevice::ReadOnly) && f.readAll() == pageContent(v, p);
}

// Counts files at every depth; hidden ones are not counted. The checks pair this total with a look
// at each expected path: when the total is 5,000 and all 5,000 paths are right, no stray or
// leftover file can be among them.
int filesBelow(const QString &root)
{
    int count = 0;
    QDir dir(root);
    count += dir.entryList(QDir::Files).size();
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += filesBelow(root + QLatin1Char('/') + sub);
    return count;
}

// The entry list: one sheet "条目" of all 500 items, and a sheet per volume for the panel
// (档号 in column 1, 页数 in column 2, from row 2).
bool writeEntryList(const QString &path)
{
    Xlsx::Document book;
    book.addSheet(QStringLiteral("条目"));
    const QStringList headers{QStringLiteral("案卷档号"), QStringLiteral("档号"), QStringLiteral("页号"),
                              QStringLiteral("页数")};
    for (int c = 0; c < headers.size(); ++c)
        book.write(1, c + 1, headers.at(c));
    // The row runs on across the volumes instead of starting again: V01 takes rows 2 to 26, V02
    // starts at row 27, and the last entry is in row 501.
    int row = 2;
    for (int v = 1; v <= volumes; ++v) {
        for (int item = 1; item <= itemsPerVolume; ++item, ++row) {
            // Page numbers start again in each volume. Item 3 gets first = 2 * 10 + 1 = 21 and so
            // the range "21-30".
            const int first = (item - 1) * pagesPerItem + 1;
            book.write(row, 1, volumeName(v));
            book.write(row, 2, itemName(v, item));
            book.write(row, 3, QStringLiteral("%1-%2").arg(first).arg(first + pagesPerItem - 1));
            book.write(row, 4, pagesPerItem);
        }
    }
    for (int v = 1; v <= volumes; ++v) {
        // The sheet name must equal the volume name, since splitInPlace finds the sheet by it.
        book.addSheet(volumeName(v));
        book.write(1, 1, QStringLiteral("档号"));
        book.write(1, 2, QStringLiteral("页数"));
        for (int item = 1; item <= itemsPerVolume; ++item) {
            // Row 1 holds the headers, so item 1 goes into row 2, the startRow that splitInPlace
            // passes.
            book.write(item + 1, 1, itemName(v, item));
            book.write(item + 1, 2, pagesPerItem);
        }
    }
    return book.saveAs(path);
}

// The patterns come from the formats Qt can read on this machine, so they depend on its image
// plugins. The pages end in .jpg and match only when JPEG support is present.
QStringList imageFilters()
{
    QStringList filters;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        filters.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return filters;
}

QStringList allVolumes()
{
    QStringList names;
    for (int v = 1; v <= volumes; ++v)
        names.append(volumeName(v));
    return names;
}

// The split tool's click without its dialogs, then its copy job; false when any step fails.
bool splitByCopy(const QString &book, const QString &root, const QString &destination)
{
    // The workbook is opened inside the timed work, so reading the list counts towards our time.
    Xlsx::Document document(book);
    const Xlsx::Worksheet *sheet = document.sheet(QStringLiteral("条目"));
    if (!sheet)
        return false;
    SplitEntries::SheetLayout layout;
    layout.headers = EntrySheetImport::readHeaderRow(*sheet, false);
    // Columns are looked up by header text, so these strings must stay equal to the headers
    // written by writeEntryList.
    layout.ajdhColumn = layout.headers.columns.value(QStringLiteral("案卷档号"));
    layout.dhColumn = layout.headers.columns.value(QStringLiteral("档号"));
    layout.yhColumn = layout.headers.columns.value(QStringLiteral("页号"));
    layout.ysColumn = layout.headers.columns.value(QStringLiteral("页数"));
    // The order of the fields matches the folder levels that copiesRight expects: volume first,
    // then item, as in V01/V01-001.
    layout.storageFields = QStringList{QStringLiteral("案卷档号"), QStringLiteral("档号")};
    SplitEntries::Reading reading = SplitEntries::readEntries(*sheet, layout, true);
    const QStringList checked = allVolumes();
    const QStringList filters = imageFilters();
    // The reading error is tested first, so the checks run only on entries that were read without
    // one. checkPages reports through passed, while the other two report problems by returning
    // something that is not empty.
    if (!reading.error.isEmpty() || !SplitEntries::checkPages(reading.entries, checked, true, false).passed
        || !SplitEntries::checkFolders(reading.entries, checked, root, filters).isEmpty()
        || !SplitEntries::checkNames(reading.entries, checked, reading.namingValues, layout.storageFields, QString())
                .isEmpty())
        return false;
    SplitCopy::Params params;
    params.entries = reading.entries;
    params.checkedFolders = checked;
    params.imageRoot = root;
    params.destination = destination;
    params.storageFields = layout.storageFields;
    params.namingValues = reading.namingValues;
    params.nameFilters = filters;
    const SplitCopy::Report report = SplitCopy::run(params, {});
    // A clean report is not enough: the count must also be all 5,000 pages, so that a run that
    // skipped files is not timed as a success.
    return report.clean() && report.copied == volumes * pagesPerVolume;
}

bool copiesRight(const QString &destination)
{
    if (filesBelow(destination) != volumes * pagesPerVolume)
        return false;
    for (int v = 1; v <= volumes; ++v) {
        for (int p = 1; p <= pagesPerVolume; ++p) {
            // Page 11 gives 10 / 10 + 1 = 2, and its number within the item is 10 % 10 + 1 = 1, so
            // it is expected at V01/V01-002/00000001.jpg.
            const int item = (p - 1) / pagesPerItem + 1;
            // Numbered from 1 in each item, as wide as the old name's stem (V01_0001: 8).
            const QString path = QStringLiteral("%1/%2/%3/%4.jpg")
                                     .arg(destination, volumeName(v), itemName(v, item))
                                     .arg((p - 1) % pagesPerItem + 1, 8, 10, QLatin1Char('0'));
            if (!contentIs(path, v, p))
                return false;
        }
    }
    return true;
}

// The panel's job on every volume folder, each by its own sheet.
bool splitInPlace(const QString &book, const QString &root)
{
    for (int v = 1; v <= volumes; ++v) {
        FolderSplit::Params params;
        params.workbookPath = book;
        params.sheetName = volumeName(v);
        // These columns and the start row describe the per-volume sheets, not the sheet with all
        // the items, where the page count is in column 4.
        params.archiveColumn = 1;
        params.pageCountColumn = 2;
        params.startRow = 2;
        params.folder = root + QLatin1Char('/') + volumeName(v);
        // The sheet holds page counts and no page numbers, so the files are listed in page order:
        // movesRight expects pages 1 to 10 in the first item, 11 to 20 in the second.
        for (int p = 1; p <= pagesPerVolume; ++p)
            params.files.append(params.folder + QLatin1Char('/') + pageName(v, p));
        const FolderSplit::Report report = FolderSplit::run(params, {});
        if (!report.clean() || report.moved != pagesPerVolume)
            return false;
    }
    return true;
}

// Unlike the copy job, this one must keep the file names: page 25 of V03 belongs at
// V03/V03-003/V03_0025.jpg. The total is taken over the whole root, so a page left behind as well
// as moved would show.
bool movesRight(const QString &root)
{
    if (filesBelow(root) != volumes * pagesPerVolume)
        return false;
    for (int v = 1; v <= volumes; ++v) {
        for (int p = 1; p <= pagesPerVolume; ++p) {
            const QString path = QStringLiteral("%1/%2/%3/%4")
                                     .arg(root, volumeName(v), itemName(v, (p - 1) / pagesPerItem + 1), pageName(v, p));
            if (!contentIs(path, v, p))
                return false;
        }
    }
    return true;
}

// Every image as a path relative to root, NUL-separated, for xargs -0.
QByteArray pathList(bool relative, const QString &root)
{
    QByteArray list;
    for (int v = 1; v <= volumes; ++v) {
        for (int p = 1; p <= pagesPerVolume; ++p) {
            const QString path = volumeName(v) + QLatin1Char('/') + pageName(v, p);
            // With relative false each path starts with root instead. cp --parents needs the
            // relative form, because it rebuilds the path it is given below the target folder.
            // Each name, the last included, ends in a NUL.
            list += QFile::encodeName(relative ? path : root + QLatin1Char('/') + path) + '\0';
        }
    }
    return list;
}

bool runXargs(const QString &workingDir, const QStringList &command, const QByteArray &input)
{
    QProcess p;
    p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral("xargs"), QStringList{QStringLiteral("-0")} + command);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    // xargs reads until end of input, so without this it would wait for more names until the
    // timeout.
    p.closeWriteChannel();
    // xargs exits with a non-zero code when a command it ran failed, so the exit code covers cp
    // and mv as well. The limit is ten minutes.
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The expected layout is the source layout, volume folder and old name. That lets main use the
// same check on root, to see that the copy job left its sources as they were.
bool floorCopiesRight(const QString &destination)
{
    if (filesBelow(destination) != volumes * pagesPerVolume)
        return false;
    for (int v = 1; v <= volumes; ++v) {
        for (int p = 1; p <= pagesPerVolume; ++p) {
            if (!contentIs(destination + QLatin1Char('/') + volumeName(v) + QLatin1Char('/') + pageName(v, p), v, p))
                return false;
        }
    }
    return true;
}

bool floorMovesRight(const QString &target)
{
    // Only the top level is counted, as mv puts all the volumes into one flat folder.
    if (QDir(target).entryList(QDir::Files).size() != volumes * pagesPerVolume)
        return false;
    for (int v = 1; v <= volumes; ++v) {
        for (int p = 1; p <= pagesPerVolume; ++p) {
            if (!contentIs(target + QLatin1Char('/') + pageName(v, p), v, p))
                return false;
        }
    }
    return true;
}

// Takes the list by value, so sorting leaves the caller's order alone. Three values give index 1,
// the middle one; an empty list must not be passed.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One timed run: prepare (untimed), work (timed), check (untimed). -1 when a run failed.
double timed(const std::function<bool()> &prepare, const std::function<bool()> &work, const std::function<bool()> &check)
{
    if (!prepare())
        return -1;
    QElapsedTimer timer;
    timer.start();
    const bool done = work();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The time is already taken when check runs. After failed work the check is skipped, and -1
    // cannot be mistaken for a measured time.
    return done && check() ? ms : -1;
}

bool report(const char *what, const QList<double> &ours, const QList<double> &floor)
{
    // One failed round rejects the whole comparison, since -1 in a list would distort the median.
    if (ours.contains(-1) || floor.contains(-1)) {
        out << what << ": a run failed or gave wrong files\n";
        return false;
    }
    // This is the ratio of the two medians, not the median of per-round ratios: 150 ms against 100
    // ms prints 1.50. The targets are only printed; the result is false for failed or wrong runs,
    // not for slow ones.
    const double ratio = median(ours) / median(floor);
    out << QStringLiteral("%1: ours %2 ms, floor %3 ms, ratio %4 (target <= 1.5, ours < 30000 ms)\n")
               .arg(QLatin1String(what))
               .arg(median(ours), 0, 'f', 1)
               .arg(median(floor), 0, 'f', 1)
               .arg(ratio, 0, 'f', 2);
    out.flush();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Debug messages from the jobs would otherwise be written during the timed work.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // One core for both sides: the children (xargs, cp, mv) inherit the mask.
    cpu_set_t one;
    CPU_ZERO(&one);
    // Stays on the core the process is running on now. The mask is set before any job starts,
    // because threads and processes created later inherit it, but ones already running would not.
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    // The folder is made below the current directory, so the disk measured is the one the program
    // is started on.
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench_entrysplit-XXXXXX"));
    const QString book = work.filePath(QStringLiteral("entries.xlsx"));
    const QString root = work.filePath(QStringLiteral("root"));
    if (!writeEntryList(book) || !makeVolumes(root)) {
        out << "could not make the volumes or the entry list\n";
        return 1;
    }
    out << volumes * pagesPerVolume << " images of " << pageBytes / 1024 << " KiB in " << volumes
        << " volumes, " << volumes * itemsPerVolume << " entries; median of " << rounds
        << " rounds on one core, in " << work.path() << "\n";

    const QString destination = work.filePath(QStringLiteral("out"));
    // Removing a folder that does not exist yet counts as success, so this also serves the first
    // round.
    auto freshDestination = [&] { return QDir(destination).removeRecursively() && QDir().mkpath(destination); };
    QList<double> copyOurs, copyFloor, moveOurs, moveFloor;
    const QByteArray relative = pathList(true, root);
    for (int r = 0; r < rounds; ++r) {
        // The second check confirms that root is still complete, because cp and the later rounds
        // read the same files.
        copyOurs << timed(freshDestination, [&] { return splitByCopy(book, root, destination); },
                          [&] { return copiesRight(destination) && floorCopiesRight(root); });
        copyFloor << timed(freshDestination,
                           [&] { return runXargs(root, {"cp", "--parents", "-t", destination}, relative); },
                           [&] { return floorCopiesRight(destination); });
    }
    const QString moveRoot = work.filePath(QStringLiteral("moved"));
    // Moving uses up its sources, so the volumes are written anew before every run, about 256 MB
    // each time and outside the timing.
    auto freshVolumes = [&] { return QDir(moveRoot).removeRecursively() && makeVolumes(moveRoot); };
    // The target lies below moveRoot, so mv stays on one file system and can rename without
    // copying data, and freshVolumes clears it along with the rest.
    const QString target = moveRoot + QStringLiteral("/all");
    const QByteArray absolute = pathList(false, moveRoot);
    for (int r = 0; r < rounds; ++r) {
        moveOurs << timed(freshVolumes, [&] { return splitInPlace(book, moveRoot); }, [&] { return movesRight(moveRoot); });
        // The target must be made after freshVolumes, which would delete it again.
        moveFloor << timed([&] { return freshVolumes() && QDir().mkpath(target); },
                           [&] { return runXargs(moveRoot, {"mv", "-t", target}, absolute); },
                           [&] { return floorMovesRight(target); });
    }
    // Both reports are made before the results are combined, so the second line is printed even
    // when the first comparison failed.
    const bool copied = report("split tool: click and copy job", copyOurs, copyFloor);
    const bool moved = report("split panel: in-place job", moveOurs, moveFloor);
    return copied && moved ? 0 : 1;
}
