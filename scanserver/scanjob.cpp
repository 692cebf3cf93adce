#include "scanjob.h"

#include "filenaming.h"

#include "usertempdirs.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Moves a file, failing when the destination exists.
bool moveFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return QFile::rename(from, to);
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

int indexOfPath(const QFileInfoList &listing, const QString &folder, const QString &path)
{
    for (int i = 0; i < listing.size(); ++i) {
        if (folder + QLatin1Char('/') + listing.at(i).fileName() == path)
            return i;
    }
    return -1;
}

void appendPages(const stScannerOpt &opt, const QFileInfoList &acquired)
{
    qint64 code = opt.scanner_code_num;
    for (const QFileInfo &file : acquired) {
        const QString to = QStringLiteral("%1/%2.%3")
                               .arg(opt.scanner_path, scanFileBaseName(opt, code), file.suffix());
        const bool moved = moveFile(file.absoluteFilePath(), to);
        qDebug() << "SCAN_MODE_APPEND" << file.absoluteFilePath() << to;
        if (!moved)
            qWarning() << "追加失败:" << file.absoluteFilePath() << "->" << to;
        ++code;
    }
}

// Raises the code of the selected file and every later one by n, from the last one down.
void shiftFollowingFiles(const stScannerOpt &opt, const QFileInfoList &listing, int from, int n)
{
    for (int i = listing.size() - 1; i >= from; --i) {
        const QString name = listing.at(i).fileName();
        const QString code = getFileTailNoByScannerOpt(baseWithoutExtension(name), opt);
        if (code.isEmpty()) {
            qDebug() << "文件不符合命名规则，跳过:" << name;
            continue;
        }
        const QString newName = scanFileBaseName(opt, code.toLongLong() + n) + extensionWithDot(name);
        const bool moved = moveFile(opt.scanner_path + QLatin1Char('/') + name,
                                    opt.scanner_path + QLatin1Char('/') + newName);
        qDebug() << "重命名:" << name << "->" << newName << "结果:" << moved;
    }
}

ScanJobOutcome insertPages(const stScannerOpt &opt, const QFileInfoList &acquired)
{
    const QFileInfoList listing = listImageFiles(opt.scanner_path);
    qDebug() << "查找插扫文件" << opt.scanner_sel_file;
    const int c = indexOfPath(listing, opt.scanner_path, opt.scanner_sel_file);
    if (c < 0) {
        qWarning() << "未选择插扫文件" << opt.scanner_sel_file;
        return {};
    }
    const int n = acquired.size();
    qDebug() << "插扫开始" << "插入位置:" << c << "扫描件数:" << n;
    ScanJobOutcome failed;
    failed.filing = true;
    shiftFollowingFiles(opt, listing, c, n);

    const QString selectedName = listing.at(c).fileName();
    const QString selectedBase = selectedName.left(selectedName.indexOf(QLatin1Char('.')));
    const qint64 start = getFileTailNoByScannerOpt(selectedBase, opt).toLongLong();
    for (int j = 0; j < n; ++j) {
        const QFileInfo &file = acquired.at(j);
        const QString newName = scanFileBaseName(opt, start + j) + QLatin1Char('.') + file.suffix();
        if (!moveFile(file.absoluteFilePath(), opt.scanner_path + QLatin1Char('/') + newName)) {
            qWarning() << "插扫失败:" << file.fileName() << "->" << newName;
            return failed;
        }
        qDebug() << "插扫成功:" << file.fileName() << "->" << newName;
    }
    qDebug() << "插扫完成";
    return {SCAN_STATUS_DONE, n, true};
}

// Puts a page in place of a file in one step: the page first lands beside the file under a
// name no listing picks up, then takes the file's name, so the old page stays until the new one
// is there.
bool swapInPage(const QString &page, const QString &target)
{
    const QFileInfo fi(target);
    const QString staging = fi.path() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".scanning");
    if (!moveFile(page, staging))
        return false;
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // The scan folder is where a page that could not be filed is picked up again.
    if (!QFile::rename(staging, page))
        qWarning() << "扫描件停留在:" << staging;
    return false;
}

ScanJobOutcome replacePages(const stScannerOpt &opt, const QFileInfoList &acquired)
{
    const QFileInfoList listing = listImageFiles(opt.scanner_path);
    int i = indexOfPath(listing, opt.scanner_path, opt.scanner_sel_file);
    if (i < 0) {
        qDebug() << "未选择替扫文件" << opt.scanner_sel_file;
        return {};
    }
    ScanJobOutcome failed;
    failed.filing = true;
    for (const QFileInfo &file : acquired) {
        qDebug() << "替扫文件:" << opt.scanner_sel_file;
        if (i >= listing.size())
            break;
        const QString target = opt.scanner_path + QLatin1Char('/') + listing.at(i).fileName();
        if (!swapInPage(file.absoluteFilePath(), target)) {
            qWarning() << "重命名失败" << file.absoluteFilePath() << target;
            return failed;
        }
        qDebug() << "替扫：" << true << file.absoluteFilePath() << target;
        ++i;
    }
    return {SCAN_STATUS_DONE, int(acquired.size()), true};
}

} // namespace

bool prepareScanFolder(const QString &scanFolder)
{
    if (QFileInfo::exists(scanFolder) || QFileInfo(scanFolder).isSymLink())
        vorn::clearOwnDirectory(scanFolder);
    else
        QDir().mkpath(scanFolder);
    return listImageFiles(scanFolder).isEmpty();
}

QFileInfoList acquiredFiles(const QString &scanFolder)
{
    QFileInfoList files = listImageFiles(scanFolder);
    std::sort(files.begin(), files.end(), naturalFileLess);
    return files;
}

ScanJobOutcome fileAcquiredPages(const stScannerOpt &opt, const QFileInfoList &acquired)
{
    switch (opt.scanner_opt) {
    case SCAN_MODE_APPEND:
        appendPages(opt, acquired);
        return {SCAN_STATUS_DONE, int(acquired.size()), true};
    case SCAN_MODE_INSERT:
        return insertPages(opt, acquired);
    case SCAN_MODE_REPLACE:
        return replacePages(opt, acquired);
    default:
        return {SCAN_STATUS_DONE, int(acquired.size())};
    }
}

QString keepUnfiledPages(const QString &scanFolder, const QString &keepRoot)
{
    const QFileInfoList left = listImageFiles(scanFolder);
    if (left.isEmpty())
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QString folder = keepRoot + QLatin1Char('/') + stamp;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = keepRoot + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n);
    if (!QDir().mkpath(folder)) {
        qWarning() << "未归档扫描件无法保留:" << folder;
        return QString();
    }
    for (const QFileInfo &file : left) {
        const QString to = folder + QLatin1Char('/') + file.fileName();
        if (moveFile(file.absoluteFilePath(), to))
            qWarning() << "未归档扫描件已保留:" << to;
        else
            qWarning() << "未归档扫描件无法保留:" << file.absoluteFilePath();
    }
    return folder;
}
