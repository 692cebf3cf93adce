/*
 * Works out names, row numbers and file lists for a folder and changes the folder through recorded
 * renaming chains. Listing, numbering and ordering are computed first as plain lists; insertFiles
 * and bookSortFiles turn them into steps and hand them to vorn::runRenamingChain in one call. Both
 * call vorn::finishKilledChain before they list the folder, because finishing a chain changes the
 * names that the new steps start from.
 */
#include "workspacefiles.h"

#include "filenaming.h"
#include "replacingfile.h"
#include "scanrequest.h"
#include "renamingchain.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace WorkspaceFiles {

namespace {

QString textAfterLastDot(const QString &text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

// Cuts at the last dot only, so "a.b.tif" gives "a.b". Joined with dotExtension it gives the name
// back, also for a name without a dot, where the base is the whole name and the extension is
// empty.
QString baseBeforeLastDot(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The extension with its dot ("" when the name has none).
QString dotExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace


int getFileFormat(const QString &path)
{
    static const QStringList imageSuffixes = {QStringLiteral("jpg"), QStringLiteral("png"),
                                              QStringLiteral("bmp"), QStringLiteral("tif"),
                                              QStringLiteral("tiff")};
    const QString suffix = textAfterLastDot(path).toLower();
    if (imageSuffixes.contains(suffix))
        return FormatImage;
    if (suffix.contains(QLatin1String("pdf")))
        return FormatPdf;
    if (suffix.contains(QLatin1String("ofd")))
        return FormatOfd;
    return FormatNone;
}

// For "A-007b.tif" the last run "007" starts at 2 and ends at 5: prefix "A-", code length 3, and
// suffix "b" from the base "A-007b". The positions hold only as long as the pieces from
// splitDigitRuns join up to the whole name.
NamingFields namingFieldsFromFileName(const QString &fileName)
{
    const QStringList runs = Utils::splitDigitRuns(fileName);
    int runStart = -1;
    int runLength = 0;
    int position = 0;
    for (const QString &run : runs) {
        // Each later run replaces the one before it, which leaves the last run when the loop ends.
        if (Utils::isDigits(run)) {
            runStart = position;
            runLength = run.size();
        }
        position += run.size();
    }
    NamingFields fields;
    if (runStart < 0) {
        fields.codeLength = fileName.size();
        return fields;
    }
    const QString base = baseBeforeLastDot(fileName);
    fields.prefix = fileName.left(runStart);
    fields.codeLength = runLength;
    const int runEnd = runStart + runLength;
    // The suffix comes from the base, so the extension stays out of it; a run that reaches the end
    // of the base leaves it empty.
    fields.suffix = runEnd < base.size() ? base.mid(runEnd) : QString();
    return fields;
}

// With 5 rows, "2,9,3-4" gives rows 1, 2 and 3, as 9 is out of range. A row named twice is
// returned twice: "2,1-3" gives 1, 0, 1, 2.
QVector<int> rowsFromNumberText(const QString &text, int rowCount)
{
    QVector<int> rows;
    auto add = [&](qint64 number) {
        if (number >= 1 && number <= rowCount)
            rows.append(int(number - 1));
    };
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.contains(QLatin1Char('-'))) {
            // Text that is not a number converts to 0, which add drops because numbers start at 1.
            add(part.toLongLong());
            continue;
        }
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() != 2)
            continue;
        const qint64 first = ends.at(0).toLongLong();
        const qint64 last = ends.at(1).toLongLong();
        if (last < first)
            continue;
        // Only rows of the list can be named, so a range reaching far past it costs nothing.
        for (qint64 n = qMax<qint64>(first, 1); n <= qMin<qint64>(last, rowCount); ++n)
            add(n);
    }
    return rows;
}

QVector<int> alternateRows(int rowCount, bool oddPages)
{
    QVector<int> rows;
    for (int row = oddPages ? 0 : 1; row < rowCount; row += 2)
        rows.append(row);
    return rows;
}

// Rows A, B (checked), C, D (checked) give the groups B, C and D: a checked row is itself the
// first member of its group.
QList<QList<stFileModelInfo>> splitGroups(const QList<stFileModelInfo> &rows)
{
    QList<QList<stFileModelInfo>> groups;
    for (const stFileModelInfo &row : rows) {
        if (row.checked)
            groups.append(QList<stFileModelInfo>());
        if (!groups.isEmpty())
            groups.last().append(row);
    }
    return groups;
}

QStringList imageEntries(const QString &folder, bool ignoreCase)
{
    QDir dir(folder);
    dir.setNameFilters(FileTableModel::imageFilters());
    dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // The two sort orders can place the same file differently, so a position is only valid in a
    // list made with the same ignoreCase.
    dir.setSorting(ignoreCase ? QDir::Name | QDir::IgnoreCase : QDir::Name);
    return dir.entryList();
}

// The job label sets this chain apart from an insert or a book sort, which compare the label of a
// killed chain with their own to decide whether their work is already done.
RenameReport runRenameChain(const QString &folder, const QList<RenameStep> &steps)
{
    return vorn::runRenamingChain(folder, {QStringLiteral("renames")}, steps);
}

QString renumberedName(const stScannerOpt &naming, qint64 code, const QString &extension)
{
    return scanFileBaseName(naming, code) + extension;
}

QList<RenameStep> insertShiftSteps(const QStringList &entries, int position, int count,
                                   const stScannerOpt &naming)
{
    QList<RenameStep> steps;
    // Runs from the highest entry down, so that a target name has been vacated before it is
    // needed. With codes 1 to 4, position 1 and count 2 the steps are 4 to 6, 3 to 5, 2 to 4;
    // upwards, 2 to 4 would meet the old 4. The test k >= 0 keeps a negative position from reading
    // before the list.
    for (int k = entries.size() - 1; k >= position && k >= 0; --k) {
        const QString &name = entries.at(k);
        const QString code = getFileTailNoByScannerOpt(baseBeforeLastDot(name), naming);
        // An entry outside the naming rule has no code to raise and keeps its name.
        if (code.isEmpty()) {
            qDebug() << "文件不符合命名规则，跳过:" << name;
            continue;
        }
        steps.append({name, renumberedName(naming, scanCodeValue(code) + count, dotExtension(name))});
    }
    return steps;
}

int insertPosition(const QString &folder, const QString &currentFile)
{
    const QStringList entries = imageEntries(folder, false);
    const QDir dir(folder);
    for (int k = 0; k < entries.size(); ++k) {
        qDebug() << dir.filePath(entries.at(k));
        // Compares path text, so currentFile must be spelled as folder plus entry name; another
        // path to the same file is not found.
        if (dir.filePath(entries.at(k)) == currentFile)
            return k;
    }
    return -1;
}

InsertReport insertFiles(const QString &folder, const QString &currentFile, const QStringList &chosen,
                         const stScannerOpt &naming)
{
    InsertReport report;
    const QDir dir(folder);
    // The job names the insert by its position and chosen files, so that a repeat of the same
    // request can be told from a different one.
    const QStringList job = QStringList{QStringLiteral("insert"), QFileInfo(currentFile).fileName()} + chosen;
    // A killed insert is finished first: the folder's names are those it left.
    QStringList killedJob;
    report.shift.takenUp = vorn::finishKilledChain(folder, &killedJob);
    // The killed chain was this same insert and is now complete; going on would insert the pages a
    // second time. Only takenUp is filled in then, and inserted stays empty.
    if (!report.shift.takenUp.isEmpty() && killedJob == job)
        return report;
    // This list and the one insertPosition makes must use the same sorting, since position is used
    // as an index into entries.
    const QStringList entries = imageEntries(folder, false);
    const int position = insertPosition(folder, currentFile);
    if (position < 0) {
        qWarning() << "未选择插入位置";
        report.positionFound = false;
        return report;
    }
    const QList<RenameStep> shift = insertShiftSteps(entries, position, chosen.size(), naming);

    const QString currentName = QFileInfo(currentFile).fileName();
    // The inserted files are numbered from the code of currentFile. With code 2 and two chosen
    // files, the shift moves 2 to 4 and the files take 2 and 3.
    const qint64 start =
        scanCodeValue(getFileTailNoByScannerOpt(currentName.section(QLatin1Char('.'), 0, 0), naming));
    // The folder as the disk knows it: it may be open through a link, and its pages chosen through another.
    const QString folderPath = QFileInfo(folder).canonicalFilePath();
    // The chosen pages are copied in after the shift: they stay where the operator keeps them.
    QList<RenameStep> copies;
    for (int j = 0; j < chosen.size(); ++j) {
        QString source = chosen.at(j);
        // A page chosen from this folder itself is renamed by the shift.
        const QFileInfo chosenFile(source);
        // Both folders are compared in canonical form, and the source then follows its rename,
        // because the copies run after the shift. If page 3 is among two files inserted before
        // page 2, it is read under its new code 5. A chosen page ahead of the position is in no
        // step and keeps its path.
        if (QFileInfo(chosenFile.absolutePath()).canonicalFilePath() == folderPath) {
            for (const RenameStep &step : shift) {
                if (step.from == chosenFile.fileName()) {
                    source = dir.filePath(step.to);
                    break;
                }
            }
        }
        copies.append({source, renumberedName(naming, start + j,
                                              QLatin1Char('.') + textAfterLastDot(QFileInfo(source).fileName()))});
    }
    // The report of the new chain replaces report.shift as a whole, so the note about the finished
    // killed chain is kept aside and put back.
    const QString takenUp = report.shift.takenUp;
    report.shift = vorn::runRenamingChain(folder, job, shift, copies);
    report.shift.takenUp = takenUp;
    report.inserted = report.shift.copied;
    report.failedSources = report.shift.failedCopies;
    return report;
}

QStringList copyIntoFolder(const QString &folder, const QStringList &sources)
{
    QStringList failed;
    const QDir dir(folder);
    for (const QString &source : sources) {
        // A failed copy does not stop the others, and files already copied stay. The source is
        // listed as it was passed in.
        if (!ReplacingFile::copyInto(source, dir.filePath(QFileInfo(source).fileName()), false))
            failed.append(source);
    }
    return failed;
}

QStringList bookSortOrder(const QStringList &entries)
{
    QStringList order;
    for (int i = 0; i < entries.size(); i += 2)
        order.append(entries.at(i));
    // The highest odd index, where the way back starts. Six entries give indexes 0, 2, 4, 5, 3, 1
    // and five give 0, 2, 4, 3, 1; for none or one it is -1 and the loop does not run.
    const int lastEven = entries.size() % 2 == 0 ? entries.size() - 1 : entries.size() - 2;
    for (int i = lastEven; i >= 1; i -= 2)
        order.append(entries.at(i));
    return order;
}

RenameReport bookSortFiles(const QString &folder, qint64 epochSeconds)
{
    // A book sort killed before its end is finished, not sorted once more.
    const QStringList job{QStringLiteral("book-sort")};
    QStringList killedJob;
    const QString takenUp = vorn::finishKilledChain(folder, &killedJob);
    // Sorting depends on the names as they stand, so a second run over a finished sort would
    // shuffle the pages again.
    if (!takenUp.isEmpty() && killedJob == job) {
        RenameReport resumed;
        resumed.takenUp = takenUp;
        return resumed;
    }
    const QStringList entries = imageEntries(folder, true);
    const QStringList order = bookSortOrder(entries);
    qDebug() << "书籍排序" << order;
    const QString temporary = QStringLiteral("kpmd-%1-").arg(epochSeconds, 0, 16);
    // Two passes are needed because a final name may still belong to a page not yet moved. With
    // pages 1 to 4 the order is 1, 3, 4, 2: page 3 is to become 2 while page 2 still exists.
    QList<RenameStep> toTemporary;
    QList<RenameStep> toFinal;
    for (int k = 0; k < order.size(); ++k) {
        // The base comes from the place and the extension from the page: if 0003.png moves to the
        // place of 0002.jpg, it becomes 0002.png.
        const QString finalName = baseBeforeLastDot(entries.at(k)) + QLatin1Char('.') + textAfterLastDot(order.at(k));
        toTemporary.append({order.at(k), temporary + finalName});
        toFinal.append({temporary + finalName, finalName});
    }
    // One chain of both passes: a failure in the second pass undoes the first one as well.
    RenameReport report = vorn::runRenamingChain(folder, job, toTemporary + toFinal);
    report.takenUp = takenUp;
    return report;
}

} // namespace WorkspaceFiles
