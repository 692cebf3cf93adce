#include "scanjob.h"

#include "filenaming.h"
#include "scanacquisition.h"
#include "serverstate.h"

#include "durablefiles.h"
#include "renamingchain.h"
#include "replacingfile.h"
#include "stepjournal.h"
#include "usertempdirs.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Present in the scan folder while its pages belong to a filing job: the job's journal. It records,
// before each step, where the job is about to put pages: the pages it files and their targets
// (each target's folder also gets the job's hidden staging copies), and the folders it makes to
// keep pages it could not file. A server killed meanwhile is taken up by recoverLeftPages.
const QString FilingMark = QStringLiteral("/.filing");

vorn::StepJournal filingJournal(const QString &scanFolder)
{
    return vorn::StepJournal(scanFolder + FilingMark);
}

// A page and the path it is about to be filed under.
using FilingStep = QPair<QString, QString>;

// Adds a record to the journal of the filing job of scanFolder. True when it is on the disk, or
// when no job journals there (filing called on its own).
bool noteFilingRecord(const QString &scanFolder, const QStringList &record)
{
    const vorn::StepJournal journal = filingJournal(scanFolder);
    return !journal.exists() || journal.append(record);
}

// Records the pages a filing job is about to file (all in one scan folder), before any of them is.
void noteFilingSteps(const QList<FilingStep> &steps)
{
    if (steps.isEmpty())
        return;
    QStringList record{QStringLiteral("file")};
    for (const FilingStep &step : steps)
        record << step.first << step.second;
    noteFilingRecord(QFileInfo(steps.first().first).absolutePath(), record);
}

// An insert's shift of the later pages is a renaming chain (vorn::runRenamingChain) recorded in
// the filing journal, just after the pages the insert files: the chain's plan before the first
// rename, "shifted" once the shift is done. A server before the chain recorded the plan as
// "shift", every rename's paths with the identity of its file; a journal it left is taken up too.
const QString ShiftedRecord = QStringLiteral("shifted");

bool isShiftPlan(const QStringList &record)
{
    return vorn::isRenamingPlan(record) || record.value(0) == QLatin1String("shift");
}

// An earlier server's "shift" record as the chain's plan of the renames in folder.
QStringList planOfShiftRecord(const QStringList &record, const QString &folder)
{
    QList<vorn::RenameStep> steps;
    QStringList identities;
    for (int i = 1; i + 2 < record.size(); i += 3) {
        const QFileInfo from(record.at(i));
        const QFileInfo to(record.at(i + 1));
        // A rename never leaves the folder it is made in.
        if (from.absolutePath() != folder || to.absolutePath() != folder)
            continue;
        steps.append({from.fileName(), to.fileName()});
        identities.append(record.at(i + 2));
    }
    return vorn::renamingPlanRecord(steps, identities);
}

// Shifts the later pages of folder as one renaming chain, recorded in the filing job's journal (a
// filing called on its own, with no journal, records nothing).
vorn::RenameReport shiftLaterPages(const QString &scanFolder, const QString &folder,
                                   const QList<vorn::RenameStep> &shift)
{
    noteJobActivity();
    const vorn::RenameReport report = vorn::runRenamingChain(filingJournal(scanFolder), folder, shift);
    noteJobActivity();
    return report;
}

// Removes what an interrupted keeping of pages left in a folder of kept pages: its unfinished
// files, hidden, and what holds the pages of an unfinished PDF. The folder goes when nothing is left.
void clearKeepFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral(".*.part"), QStringLiteral(".*.parts"),
                                                  QStringLiteral(".*.scanning")},
                                                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(folder);
}

// Finishes an insert whose shift of the later pages had begun when its server was killed: the
// shift is finished through the chain (or, when it was being undone, undone), then, once it is
// made, the new pages not yet filed are filed under the names the insert gave them, so the folder
// ends as the insert would have left it. An insert killed before its shift began changed nothing
// in the folder: its pages are kept as unfiled pages are.
void takeUpInsert(const QString &scanFolder, const QList<QStringList> &records)
{
    QStringList pages;
    QStringList lastFiling;
    bool shifted = false;
    for (const QStringList &record : records) {
        if (record.value(0) == QLatin1String("file"))
            lastFiling = record;
        else if (isShiftPlan(record)) // The insert records the pages it files just before its shift.
            pages = lastFiling;
        else if (record.value(0) == ShiftedRecord)
            shifted = true;
    }
    if (pages.size() < 3)
        return;
    const QString folder = QFileInfo(pages.at(2)).absolutePath();
    bool made = shifted;
    if (!shifted) {
        QList<QStringList> chain;
        for (const QStringList &record : records)
            chain << (record.value(0) == QLatin1String("shift") ? planOfShiftRecord(record, folder) : record);
        qWarning() << "中断的插扫:" << vorn::finishKilledChain(folder, chain, &made) << folder;
        vorn::syncFolder(folder);
        if (made)
            noteFilingRecord(scanFolder, {ShiftedRecord});
    }
    if (!made)
        return;
    for (int i = 1; i + 1 < pages.size(); i += 2) {
        const QString &page = pages.at(i);
        const QString &target = pages.at(i + 1);
        if (QFileInfo(page).absolutePath() != QFileInfo(scanFolder).absoluteFilePath() || !QFileInfo::exists(page)
            || vorn::sameFileContent(page, target))
            continue;
        const bool ok = fileScannedPage(page, target);
        qWarning() << "中断的插扫:" << QFileInfo(page).fileName() << "->" << QFileInfo(target).fileName() << ok;
    }
}

// Takes up the steps a killed filing job had recorded: a page found filed already (its target
// holds its very bytes) leaves the scan folder, as it would have; the job's staging copies go from
// every folder it was filing into; its folders of kept pages are finished (an unfinished
// multi-page file salvaged, leftovers removed, an empty folder removed).
void takeUpFilingSteps(const QString &scanFolder)
{
    const QList<QStringList> records = filingJournal(scanFolder).records();
    takeUpInsert(scanFolder, records);
    QMap<QString, QStringList> filed;
    QStringList folders;
    QStringList keepFolders;
    for (const QStringList &record : records) {
        if (record.value(0) == QLatin1String("keep") && record.size() == 2) {
            keepFolders << record.at(1);
            continue;
        }
        if (record.value(0) != QLatin1String("file"))
            continue;
        for (int i = 1; i + 1 < record.size(); i += 2) {
            const QString &page = record.at(i);
            const QString &target = record.at(i + 1);
            const QString folder = QFileInfo(target).absolutePath();
            // A replaced page is staged beside the file the target's name leads to.
            const QString edited = ReplacingFile::editedFile(target);
            for (const QString &staged : {folder, edited.isEmpty() ? folder : QFileInfo(edited).absolutePath()}) {
                if (!folders.contains(staged))
                    folders << staged;
            }
            if (QFileInfo(page).absolutePath() == QFileInfo(scanFolder).absoluteFilePath() && QFileInfo::exists(page)
                && vorn::sameFileContent(page, target))
                filed[folder] << page;
        }
    }
    for (auto it = filed.cbegin(); it != filed.cend(); ++it) {
        qWarning() << "中断前已归档:" << it.value().size() << it.key();
        settleFiledPages(it.key(), it.value());
    }
    for (const QString &folder : qAsConst(folders))
        removeStaleStaging(folder);
    for (const QString &folder : qAsConst(keepFolders)) {
        salvageUnfinishedFiles(folder);
        clearKeepFolder(folder);
    }
}

QString stagingPath(const QString &page, const QString &targetFolder)
{
    return targetFolder + QStringLiteral("/.") + QFileInfo(page).fileName() + QStringLiteral(".scanning");
}

QString extensionWithDot(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString baseWithoutExtension(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Extensions that name one kind of file ("jpg" and "JPEG", "tif" and "TIFF").
bool sameFileKind(const QString &a, const QString &b)
{
    auto kind = [](const QString &suffix) {
        const QString s = suffix.toLower();
        if (s == QLatin1String("jpeg"))
            return QStringLiteral("jpg");
        if (s == QLatin1String("tiff"))
            return QStringLiteral("tif");
        return s;
    };
    return kind(a) == kind(b);
}

int indexOfPath(const QFileInfoList &listing, const QString &folder, const QString &path)
{
    for (int i = 0; i < listing.size(); ++i) {
        if (folder + QLatin1Char('/') + listing.at(i).fileName() == path)
            return i;
    }
    return -1;
}

ScanJobOutcome filedOutcome(int filed, int total)
{
    return {filed == total ? SCAN_STATUS_DONE : SCAN_STATUS_FAILED, filed, true};
}

ScanJobOutcome appendPages(const stScannerOpt &opt, const QFileInfoList &acquired, const QStringList &flushed)
{
    QList<FilingStep> steps;
    for (const QFileInfo &file : acquired) {
        const qint64 code = opt.scanner_code_num + steps.size();
        steps << FilingStep(file.absoluteFilePath(), QStringLiteral("%1/%2.%3")
                                                         .arg(opt.scanner_path, scanFileBaseName(opt, code), file.suffix()));
    }
    noteFilingSteps(steps);
    QStringList filed;
    for (int j = 0; j < acquired.size(); ++j) {
        const QFileInfo &file = acquired.at(j);
        const QString &to = steps.at(j).second;
        const bool moved = fileScannedPage(file.absoluteFilePath(), to, false,
                                           flushed.contains(file.absoluteFilePath()));
        qDebug() << "SCAN_MODE_APPEND" << file.absoluteFilePath() << to;
        if (moved)
            filed << file.absoluteFilePath();
        else
            qWarning() << "追加失败:" << file.absoluteFilePath() << "->" << to;
    }
    if (!settleFiledPages(opt.scanner_path, filed))
        return {SCAN_STATUS_FAILED, int(filed.size()), true};
    return filedOutcome(filed.size(), acquired.size());
}

// The renames that raise the code of the selected file and every later one by n, from the last
// one down.
QList<vorn::RenameStep> shiftSteps(const stScannerOpt &opt, const QFileInfoList &listing, int from, int n)
{
    QList<vorn::RenameStep> steps;
    for (int i = listing.size() - 1; i >= from; --i) {
        const QString name = listing.at(i).fileName();
        const QString code = getFileTailNoByScannerOpt(baseWithoutExtension(name), opt);
        if (code.isEmpty()) {
            qDebug() << "文件不符合命名规则，跳过:" << name;
            continue;
        }
        steps.append({name, scanFileBaseName(opt, scanCodeValue(code) + n) + extensionWithDot(name)});
    }
    return steps;
}

void removeFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

ScanJobOutcome insertPages(const stScannerOpt &opt, const QFileInfoList &acquired, const QStringList &flushed)
{
    const QFileInfoList listing = listImageFiles(opt.scanner_path);
    qDebug() << "查找插扫文件" << opt.scanner_sel_file;
    const int c = indexOfPath(listing, opt.scanner_path, opt.scanner_sel_file);
    if (c < 0) {
        qWarning() << "未选择插扫文件" << opt.scanner_sel_file;
        return {};
    }
    // The code comes from the name without its extension alone: a prefix may hold a '.' too. A
    // selected file outside the naming rule refuses the insert before any page is renamed.
    const QString selectedCode = getFileTailNoByScannerOpt(baseWithoutExtension(listing.at(c).fileName()), opt);
    if (selectedCode.isEmpty()) {
        qWarning() << "插扫文件不符合命名规则:" << opt.scanner_sel_file;
        return {SCAN_STATUS_FAILED, 0, false};
    }
    const int n = acquired.size();
    qDebug() << "插扫开始" << "插入位置:" << c << "扫描件数:" << n;
    const qint64 start = scanCodeValue(selectedCode);
    QList<FilingStep> steps;
    for (int j = 0; j < n; ++j) {
        const QFileInfo &file = acquired.at(j);
        steps << FilingStep(file.absoluteFilePath(), opt.scanner_path + QLatin1Char('/')
                                                         + scanFileBaseName(opt, start + j) + QLatin1Char('.')
                                                         + file.suffix());
    }
    noteFilingSteps(steps);
    // Every new page is first complete on the target's disk: a full disk refuses the insert before
    // a single file has moved.
    QStringList staged;
    for (const QFileInfo &file : acquired) {
        const QString staging = stagingPath(file.absoluteFilePath(), opt.scanner_path);
        QString error;
        if (!vorn::stageFile(file.absoluteFilePath(), staging, &error, flushed.contains(file.absoluteFilePath()))) {
            qWarning() << "插扫失败:" << file.fileName() << error;
            removeFiles(staged);
            return {SCAN_STATUS_FAILED, 0, true};
        }
        staged << staging;
    }
    // The shift is journaled before its first rename and once it is done, so that a server killed
    // in between finishes it (and the insert) at its next start instead of leaving a gap. A shift
    // that cannot be recorded or made in full changes nothing: the pages are kept.
    const QString scanFolder = acquired.first().absolutePath();
    const vorn::RenameReport shift = shiftLaterPages(scanFolder, opt.scanner_path, shiftSteps(opt, listing, c, n));
    if (!shift.ok) {
        qWarning() << "插扫失败: 后续文件未能重命名" << shift.failedStep.from << "->" << shift.failedStep.to;
        removeFiles(staged);
        return {SCAN_STATUS_FAILED, 0, true};
    }
    noteFilingRecord(scanFolder, {ShiftedRecord});

    QStringList filed;
    for (int j = 0; j < n; ++j) {
        const QFileInfo &file = acquired.at(j);
        const QString newName = QFileInfo(steps.at(j).second).fileName();
        if (!vorn::renameNoReplace(staged.at(j), steps.at(j).second, nullptr, false)) {
            qWarning() << "插扫失败:" << file.fileName() << "->" << newName;
            removeFiles(staged.mid(j));
            settleFiledPages(opt.scanner_path, filed);
            return {SCAN_STATUS_FAILED, j, true};
        }
        filed << file.absoluteFilePath();
        qDebug() << "插扫成功:" << file.fileName() << "->" << newName;
    }
    if (!settleFiledPages(opt.scanner_path, filed))
        return {SCAN_STATUS_FAILED, n, true};
    qDebug() << "插扫完成";
    return {SCAN_STATUS_DONE, n, true};
}

// The files a replace may overwrite: those of the scan's naming rule, in the folder's order, from
// the selected one on; after it only those of its kind (extension), so a document of another kind
// that sorts among the pages is never taken for one.
QFileInfoList replaceableFiles(const stScannerOpt &opt)
{
    const QFileInfoList listing = listImageFiles(opt.scanner_path);
    const int selected = indexOfPath(listing, opt.scanner_path, opt.scanner_sel_file);
    QFileInfoList files;
    if (selected < 0)
        return files;
    const QString kind = listing.at(selected).suffix();
    for (int i = selected; i < listing.size(); ++i) {
        const QFileInfo &file = listing.at(i);
        if (getFileTailNoByScannerOpt(baseWithoutExtension(file.fileName()), opt).isEmpty())
            continue;
        if (i == selected || sameFileKind(file.suffix(), kind))
            files << file;
    }
    return files;
}

ScanJobOutcome replacePages(const stScannerOpt &opt, const QFileInfoList &acquired, const QStringList &flushed)
{
    const QFileInfoList listing = replaceableFiles(opt);
    int i = indexOfPath(listing, opt.scanner_path, opt.scanner_sel_file);
    if (i < 0) {
        qDebug() << "未选择替扫文件，或其不符合命名规则" << opt.scanner_sel_file;
        return {};
    }
    QList<FilingStep> steps;
    for (int j = 0; j < acquired.size() && i + j < listing.size(); ++j)
        steps << FilingStep(acquired.at(j).absoluteFilePath(),
                            opt.scanner_path + QLatin1Char('/') + listing.at(i + j).fileName());
    noteFilingSteps(steps);
    QStringList filed;
    for (const QFileInfo &file : acquired) {
        qDebug() << "替扫文件:" << opt.scanner_sel_file;
        // Pages past the folder's last page of this kind have nothing to replace: they are kept,
        // unfiled.
        if (i >= listing.size())
            break;
        const QString target = opt.scanner_path + QLatin1Char('/') + listing.at(i).fileName();
        if (!fileScannedPage(file.absoluteFilePath(), target, true, flushed.contains(file.absoluteFilePath()))) {
            qWarning() << "重命名失败" << file.absoluteFilePath() << target;
            break;
        }
        qDebug() << "替扫：" << true << file.absoluteFilePath() << target;
        filed << file.absoluteFilePath();
        ++i;
    }
    if (!settleFiledPages(opt.scanner_path, filed))
        return {SCAN_STATUS_FAILED, int(filed.size()), true};
    return filedOutcome(filed.size(), acquired.size());
}

} // namespace

bool fileScannedPage(const QString &page, const QString &target, bool replace, bool contentFlushed)
{
    noteJobActivity();
    QString error;
    // A replaced page is edited as every page is (ReplacingFile::editedFile): through this user's
    // link into the file it leads to, never through another user's, never split from its other names.
    const QString into = replace ? ReplacingFile::editedFile(target, &error) : target;
    bool ok = !into.isEmpty();
    const QString staging = stagingPath(page, QFileInfo(into).absolutePath());
    ok = ok && vorn::stageFile(page, staging, &error, contentFlushed);
    if (ok) {
        // A replaced page keeps its permissions and owner.
        ok = replace ? ReplacingFile::putInPlace(staging, into, &error, ReplacingFile::Target::EditedFile)
                     : vorn::renameNoReplace(staging, target, &error, false);
        if (!ok)
            QFile::remove(staging);
    }
    if (!ok)
        qWarning() << "归档失败:" << page << "->" << target << error;
    return ok;
}

bool settleFiledPages(const QString &targetFolder, const QStringList &pages)
{
    if (pages.isEmpty())
        return true;
    // Until the folder's new names are on the disk the scanned pages are all there is of them.
    if (!vorn::syncFolder(targetFolder)) {
        qWarning() << "归档目录无法写入磁盘，扫描件保留在扫描目录:" << targetFolder;
        return false;
    }
    for (const QString &page : pages) {
        if (!QFile::remove(page))
            qWarning() << "扫描件已归档，但未能从扫描目录删除:" << page;
    }
    return true;
}

void removeStaleStaging(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList stale = dir.entryInfoList({QStringLiteral(".*.scanning")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : stale) {
        if (QFile::remove(fi.absoluteFilePath()))
            qDebug() << "清除中断的归档:" << fi.absoluteFilePath();
    }
}

void beginFilingJob(const QString &scanFolder, int fileFormat, int jpegQuality)
{
    // The journal has to outlive the server, not the machine: the scan folder is a temporary one.
    if (!filingJournal(scanFolder).begin({QStringLiteral("filing"), QString::number(fileFormat),
                                          QString::number(jpegQuality)}))
        qWarning() << "扫描目录无法标记:" << scanFolder + FilingMark;
}

QString endFilingJob(const QString &scanFolder, const QString &keepRoot)
{
    const QString kept = keepUnfiledPages(scanFolder, keepRoot);
    // The journal stays while a page could not be kept, so that no later job empties it away.
    if (listImageFiles(scanFolder).isEmpty())
        filingJournal(scanFolder).remove();
    return kept;
}

QString recoverLeftPages(const QString &scanFolder, const QString &keepRoot)
{
    // A server killed while it began a job's journal left the writer's unfinished copy of it.
    ReplacingFile::removeLeftoversOf(scanFolder + FilingMark);
    if (!filingJournal(scanFolder).exists())
        return QString();
    qWarning() << "上次扫描未完成，保留其扫描件";
    takeUpFilingSteps(scanFolder);
    salvageUnfinishedFiles(scanFolder);
    const QString kept = endFilingJob(scanFolder, keepRoot);
    // Every page is filed or kept: what is left of the job (its unfinished files) goes with it.
    if (!filingJournal(scanFolder).exists())
        vorn::clearOwnDirectory(scanFolder);
    return kept;
}

bool prepareScanFolder(const QString &scanFolder, const QString &keepRoot)
{
    if (QFileInfo::exists(scanFolder) || QFileInfo(scanFolder).isSymLink()) {
        recoverLeftPages(scanFolder, keepRoot);
        if (QFileInfo::exists(scanFolder + FilingMark))
            return false;
        vorn::clearOwnDirectory(scanFolder);
    } else {
        QDir().mkpath(scanFolder);
    }
    return listImageFiles(scanFolder).isEmpty();
}

QFileInfoList acquiredFiles(const QString &scanFolder)
{
    QFileInfoList files = listImageFiles(scanFolder);
    std::sort(files.begin(), files.end(), naturalFileLess);
    return files;
}

ScanJobOutcome fileAcquiredPages(const stScannerOpt &opt, const QFileInfoList &acquired, const QStringList &flushed)
{
    switch (opt.scanner_opt) {
    case SCAN_MODE_APPEND:
        removeStaleStaging(opt.scanner_path);
        return appendPages(opt, acquired, flushed);
    case SCAN_MODE_INSERT:
        removeStaleStaging(opt.scanner_path);
        return insertPages(opt, acquired, flushed);
    case SCAN_MODE_REPLACE:
        removeStaleStaging(opt.scanner_path);
        return replacePages(opt, acquired, flushed);
    default:
        return {SCAN_STATUS_DONE, int(acquired.size())};
    }
}

QString makeKeepFolder(const QString &keepRoot, const QString &scanFolder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QString folder = keepRoot + QLatin1Char('/') + stamp;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = keepRoot + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n);
    // Recorded first, so that a server killed before it put a page there removes it again.
    const vorn::StepJournal journal = filingJournal(scanFolder);
    if (!scanFolder.isEmpty() && journal.exists())
        journal.append({QStringLiteral("keep"), folder});
    if (!QDir().mkpath(folder)) {
        qWarning() << "未归档扫描件无法保留:" << folder;
        return QString();
    }
    // The pages leave the scan folder only for a folder whose name is on the disk.
    if (!vorn::syncFolder(keepRoot)) {
        qWarning() << "未归档扫描件无法保留:" << folder;
        QDir().rmdir(folder);
        return QString();
    }
    return folder;
}

QString keepUnfiledPages(const QString &scanFolder, const QString &keepRoot)
{
    const QFileInfoList left = listImageFiles(scanFolder);
    if (left.isEmpty())
        return QString();
    const QString folder = makeKeepFolder(keepRoot, scanFolder);
    if (folder.isEmpty())
        return QString();
    QList<FilingStep> steps;
    for (const QFileInfo &file : left)
        steps << FilingStep(file.absoluteFilePath(), folder + QLatin1Char('/') + file.fileName());
    noteFilingSteps(steps);
    QStringList kept;
    for (const FilingStep &step : qAsConst(steps)) {
        if (fileScannedPage(step.first, step.second)) {
            kept << step.first;
            qWarning() << "未归档扫描件已保留:" << step.second;
        } else {
            qWarning() << "未归档扫描件无法保留:" << step.first;
        }
    }
    settleFiledPages(folder, kept);
    if (kept.isEmpty()) {
        QDir().rmdir(folder);
        return QString();
    }
    return folder;
}
