#include "workspacefiles.h"

#include "filenaming.h"
#include "replacingfile.h"
#include "scanrequest.h"
#include "stepjournal.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace WorkspaceFiles {

namespace {

QString textAfterLastDot(const QString &text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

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

bool renameInFolder(const QDir &dir, const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target, so no step can overwrite a page.
    return QFile::rename(dir.filePath(from), dir.filePath(to));
}

void undoSteps(const QDir &dir, const QList<RenameStep> &done, RenameReport *report)
{
    for (int i = done.size() - 1; i >= 0; --i) {
        const RenameStep &step = done.at(i);
        if (!renameInFolder(dir, step.to, step.from)) {
            qWarning() << "重命名还原失败:" << step.to << "->" << step.from;
            report->notRestored.prepend(step);
        }
    }
}

const char ChainJournalName[] = ".renaming-journal";

vorn::StepJournal chainJournal(const QString &folder)
{
    return vorn::StepJournal(QDir(folder).filePath(QLatin1String(ChainJournalName)));
}

// A copy into the folder that a chain ends with: from a path, to a name in the folder.
using CopyStep = RenameStep;

// Records the chain of job: its renames, each with the identity of the file it moves, and the
// copies after them. False when the record is not on the disk (then nothing may be done).
bool recordChain(const QDir &dir, const QStringList &job, const QList<RenameStep> &steps,
                 const QList<CopyStep> &copies)
{
    QStringList renames{QStringLiteral("renames")};
    QHash<QString, QString> identityAt; // the file each name holds when its step is taken
    for (const RenameStep &step : steps) {
        QString identity = identityAt.contains(step.from) ? identityAt.take(step.from)
                                                          : vorn::entryIdentity(dir.filePath(step.from));
        renames << step.from << step.to << identity;
        identityAt.insert(step.to, identity);
    }
    QStringList copied{QStringLiteral("copies")};
    for (const CopyStep &copy : copies)
        copied << copy.from << copy.to;
    const vorn::StepJournal journal = chainJournal(dir.path());
    if (journal.begin(job) && journal.append(renames) && (copies.isEmpty() || journal.append(copied)))
        return true;
    qWarning() << "重命名记录无法写入，未执行:" << journal.path();
    journal.remove();
    return false;
}

void endChain(const QDir &dir)
{
    const vorn::StepJournal journal = chainJournal(dir.path());
    journal.markDone();
    journal.remove();
}

// Runs a recorded chain's renames; a failure undoes them (recorded first, so that a kill while
// undoing is finished as an undo).
RenameReport renameRecorded(const QDir &dir, const QList<RenameStep> &steps)
{
    RenameReport report;
    QList<RenameStep> done;
    for (const RenameStep &step : steps) {
        const bool renamed = renameInFolder(dir, step.from, step.to);
        qDebug() << "重命名:" << step.from << "->" << step.to << "结果:" << renamed;
        if (!renamed) {
            report.ok = false;
            report.failedStep = step;
            chainJournal(dir.path()).append({QStringLiteral("undo")});
            undoSteps(dir, done, &report);
            report.renamed = 0;
            return report;
        }
        done.append(step);
        ++report.renamed;
    }
    return report;
}

RenameReport unrecorded(const QList<RenameStep> &steps)
{
    RenameReport report;
    report.ok = false;
    report.failedStep = steps.value(0);
    return report;
}

// Runs the renames of job, recorded before the first and cleared after the last.
RenameReport runRecordedChain(const QDir &dir, const QStringList &job, const QList<RenameStep> &steps)
{
    if (steps.isEmpty())
        return RenameReport();
    if (!recordChain(dir, job, steps, {}))
        return unrecorded(steps);
    RenameReport report = renameRecorded(dir, steps);
    endChain(dir);
    return report;
}

// Starts a job's chain: first finishes one a killed run left in the folder. True when that one
// was this very job (then it is done, and report says so).
bool takeUpKilledChain(const QString &folder, const QStringList &job, RenameReport *report)
{
    QStringList killedJob;
    report->takenUp = finishKilledChain(folder, &killedJob);
    return !report->takenUp.isEmpty() && killedJob == job;
}

} // namespace

QString finishKilledChain(const QString &folder, QStringList *job)
{
    const QDir dir(folder);
    const vorn::StepJournal journal = chainJournal(folder);
    const QList<QStringList> records = journal.records();
    if (records.isEmpty())
        return QString();
    if (job)
        *job = records.first().mid(1);
    if (journal.done()) {
        journal.remove();
        return QStringLiteral("上次的重命名已完成");
    }
    QList<RenameStep> steps;
    QStringList identities;
    QList<CopyStep> copies;
    bool undo = false;
    for (const QStringList &record : records.mid(1)) {
        if (record.value(0) == QLatin1String("renames")) {
            for (int i = 1; i + 2 < record.size(); i += 3) {
                steps.append({record.at(i), record.at(i + 1)});
                identities.append(record.at(i + 2));
            }
        } else if (record.value(0) == QLatin1String("copies")) {
            for (int i = 1; i + 1 < record.size(); i += 2)
                copies.append({record.at(i), record.at(i + 1)});
        } else if (record.value(0) == QLatin1String("undo")) {
            undo = true;
        }
    }
    // How many steps the killed run took: the count whose names hold what the disk holds (the
    // most of them when several do, as a sort that gives a page its own name back does).
    QHash<QString, QString> real;
    QHash<QString, QString> expected;
    for (int i = 0; i < steps.size(); ++i) {
        for (const QString &name : {steps.at(i).from, steps.at(i).to}) {
            if (!real.contains(name))
                real.insert(name, vorn::entryIdentity(dir.filePath(name)));
        }
    }
    for (int i = steps.size() - 1; i >= 0; --i)
        expected.insert(steps.at(i).to, QString());
    for (int i = steps.size() - 1; i >= 0; --i) {
        // A name a step moves from holds, before any step, the file of the first step from it.
        bool earlierTo = false;
        for (int j = 0; j < i && !earlierTo; ++j)
            earlierTo = steps.at(j).to == steps.at(i).from;
        if (!earlierTo)
            expected.insert(steps.at(i).from, identities.at(i));
    }
    int wrong = 0;
    for (auto it = real.cbegin(); it != real.cend(); ++it)
        wrong += expected.value(it.key()) != it.value();
    int taken = 0;
    int fewest = wrong;
    for (int i = 0; i < steps.size(); ++i) {
        const RenameStep &step = steps.at(i);
        for (const QString &name : {step.from, step.to}) {
            wrong -= expected.value(name) != real.value(name);
            expected.insert(name, name == step.to ? identities.at(i) : QString());
            wrong += expected.value(name) != real.value(name);
        }
        if (wrong <= fewest) {
            fewest = wrong;
            taken = i + 1;
        }
    }
    int renamed = 0;
    QStringList leftAlone;
    if (undo) {
        for (int i = taken - 1; i >= 0; --i) {
            const RenameStep &step = steps.at(i);
            if (vorn::entryIdentity(dir.filePath(step.to)) == identities.at(i) && renameInFolder(dir, step.to, step.from))
                ++renamed;
            else if (vorn::entryIdentity(dir.filePath(step.from)) != identities.at(i))
                leftAlone.append(step.to);
        }
    } else {
        for (int i = taken; i < steps.size(); ++i) {
            const RenameStep &step = steps.at(i);
            if (vorn::entryIdentity(dir.filePath(step.from)) == identities.at(i) && renameInFolder(dir, step.from, step.to))
                ++renamed;
            else if (vorn::entryIdentity(dir.filePath(step.to)) != identities.at(i))
                leftAlone.append(step.from);
        }
    }
    int copied = 0;
    if (!undo && leftAlone.isEmpty()) {
        ReplacingFile::removeLeftovers(folder);
        for (const CopyStep &copy : copies) {
            if (QFileInfo::exists(dir.filePath(copy.to)) || QFileInfo(dir.filePath(copy.to)).isSymLink())
                continue;
            if (ReplacingFile::copyInto(copy.from, dir.filePath(copy.to), false))
                ++copied;
            else
                leftAlone.append(copy.from);
        }
    }
    endChain(dir);
    QString text = QStringLiteral("上次被中断的重命名已%1：%2 个文件已重命名")
                       .arg(undo ? QStringLiteral("撤销") : QStringLiteral("完成"))
                       .arg(renamed);
    if (copied > 0)
        text += QStringLiteral("，%1 个文件已插入").arg(copied);
    if (!leftAlone.isEmpty())
        text += QStringLiteral("；以下文件已不是当时的文件，未动：") + leftAlone.join(QStringLiteral("、"));
    qInfo() << text;
    return text;
}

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

NamingFields namingFieldsFromFileName(const QString &fileName)
{
    const QStringList runs = Utils::splitDigitRuns(fileName);
    int runStart = -1;
    int runLength = 0;
    int position = 0;
    for (const QString &run : runs) {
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
    fields.suffix = runEnd < base.size() ? base.mid(runEnd) : QString();
    return fields;
}

QVector<int> rowsFromNumberText(const QString &text, int rowCount)
{
    QVector<int> rows;
    auto add = [&](qint64 number) {
        if (number >= 1 && number <= rowCount)
            rows.append(int(number - 1));
    };
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.contains(QLatin1Char('-'))) {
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
    dir.setSorting(ignoreCase ? QDir::Name | QDir::IgnoreCase : QDir::Name);
    return dir.entryList();
}

RenameReport runRenameChain(const QString &folder, const QList<RenameStep> &steps)
{
    const QString takenUp = finishKilledChain(folder);
    RenameReport report = runRecordedChain(QDir(folder), {QStringLiteral("renames")}, steps);
    report.takenUp = takenUp;
    return report;
}

QString renumberedName(const stScannerOpt &naming, qint64 code, const QString &extension)
{
    return scanFileBaseName(naming, code) + extension;
}

QList<RenameStep> insertShiftSteps(const QStringList &entries, int position, int count,
                                   const stScannerOpt &naming)
{
    QList<RenameStep> steps;
    for (int k = entries.size() - 1; k >= position && k >= 0; --k) {
        const QString &name = entries.at(k);
        const QString code = getFileTailNoByScannerOpt(baseBeforeLastDot(name), naming);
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
    const QStringList job = QStringList{QStringLiteral("insert"), QFileInfo(currentFile).fileName()} + chosen;
    QString takenUp;
    {
        QStringList killedJob;
        takenUp = finishKilledChain(folder, &killedJob);
        // The same insert again after a kill: it is done now.
        if (!takenUp.isEmpty() && killedJob == job) {
            report.shift.takenUp = takenUp;
            return report;
        }
    }
    report.shift.takenUp = takenUp;
    const QStringList entries = imageEntries(folder, false);
    const int position = insertPosition(folder, currentFile);
    if (position < 0) {
        qWarning() << "未选择插入位置";
        report.positionFound = false;
        return report;
    }
    const QList<RenameStep> shift = insertShiftSteps(entries, position, chosen.size(), naming);

    const QString currentName = QFileInfo(currentFile).fileName();
    const qint64 start =
        scanCodeValue(getFileTailNoByScannerOpt(currentName.section(QLatin1Char('.'), 0, 0), naming));
    // The folder as the disk knows it: it may be open through a link, and its pages chosen through another.
    const QString folderPath = QFileInfo(folder).canonicalFilePath();
    QList<CopyStep> copies;
    for (int j = 0; j < chosen.size(); ++j) {
        QString source = chosen.at(j);
        // A page chosen from this folder itself is renamed by the shift.
        const QFileInfo chosenFile(source);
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
    if (!recordChain(dir, job, shift, copies)) {
        report.shift = unrecorded(shift);
        report.shift.takenUp = takenUp;
        return report;
    }
    report.shift = renameRecorded(dir, shift);
    report.shift.takenUp = takenUp;
    if (!report.shift.ok) {
        endChain(dir);
        return report;
    }
    for (const CopyStep &copy : copies) {
        // The chosen pages are copied in: they stay where the operator keeps them. A copy never overwrites.
        if (ReplacingFile::copyInto(copy.from, dir.filePath(copy.to), false)) {
            qDebug() << "插入成功:" << copy.from << "->" << copy.to;
            report.inserted.append(copy.to);
        } else {
            qWarning() << "插入失败:" << copy.from << "->" << copy.to;
            report.failedSources.append(copy.from);
        }
    }
    endChain(dir);
    return report;
}

QStringList copyIntoFolder(const QString &folder, const QStringList &sources)
{
    QStringList failed;
    const QDir dir(folder);
    for (const QString &source : sources) {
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
    const int lastEven = entries.size() % 2 == 0 ? entries.size() - 1 : entries.size() - 2;
    for (int i = lastEven; i >= 1; i -= 2)
        order.append(entries.at(i));
    return order;
}

RenameReport bookSortFiles(const QString &folder, qint64 epochSeconds)
{
    RenameReport resumed;
    // A book sort killed before its end is finished, not sorted once more.
    if (takeUpKilledChain(folder, {QStringLiteral("book-sort")}, &resumed))
        return resumed;
    const QStringList entries = imageEntries(folder, true);
    const QStringList order = bookSortOrder(entries);
    qDebug() << "书籍排序" << order;
    const QString temporary = QStringLiteral("kpmd-%1-").arg(epochSeconds, 0, 16);
    QList<RenameStep> toTemporary;
    QList<RenameStep> toFinal;
    for (int k = 0; k < order.size(); ++k) {
        const QString finalName = baseBeforeLastDot(entries.at(k)) + QLatin1Char('.') + textAfterLastDot(order.at(k));
        toTemporary.append({order.at(k), temporary + finalName});
        toFinal.append({temporary + finalName, finalName});
    }
    // One chain of both passes: a failure in the second pass undoes the first one as well.
    RenameReport report = runRecordedChain(QDir(folder), {QStringLiteral("book-sort")}, toTemporary + toFinal);
    report.takenUp = resumed.takenUp;
    return report;
}

} // namespace WorkspaceFiles
