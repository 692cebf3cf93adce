/*
 * Walks a folder tree depth first, reads each matching image's size and resolution, and sorts it
 * into a paper class by area. A caller sets the options with reset and then calls run; loadDir
 * recurses through the folders and countFile adds each file both to its folder's record and to the
 * run-wide totals. A file ends up either counted or in errFiles.
 */
#include "folderstatistics.h"

#include "folderwalk.h"
#include "imagemagickhelper.h"
#include "utils.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QImageReader>

namespace {

// Must stay in ascending size, since pageType returns the first class that is large enough. The
// class above A0 is left out because it is the fallback when none fits.
const QStringList classOrder = {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A2"),
                                QStringLiteral("A1"), QStringLiteral("A0")};
const QString overA0 = QStringLiteral("超A0");

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
}

} // namespace

const QMap<QString, QSize> &FolderStatistics::pageSizeMap()
{
    static const QMap<QString, QSize> sizes = {
        {QStringLiteral("A4"), QSize(210, 297)},  {QStringLiteral("A3"), QSize(420, 297)},
        {QStringLiteral("A2"), QSize(594, 420)},  {QStringLiteral("A1"), QSize(841, 594)},
        {QStringLiteral("A0"), QSize(1189, 841)}, {overA0, QSize(1292, 914)}};
    return sizes;
}

const QStringList &FolderStatistics::imageFormatFilters()
{
    static const QStringList filters = [] {
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        return patterns;
    }();
    return filters;
}

QString FolderStatistics::pageType(QSize pixelSize, int xDpi, int yDpi, int tolerance)
{
    // Only areas are compared, so orientation and proportions do not matter. With a tolerance of
    // 20 the A4 limit is (297 + 20) * (210 + 20) = 72910 square millimetres: a 210 x 297 page
    // (62370) is A4, a 300 x 297 page (89100) goes on to A3. An area equal to the limit also moves
    // to the next class.
    const float area = Utils::pixelToMm(pixelSize.width(), xDpi) * Utils::pixelToMm(pixelSize.height(), yDpi);
    for (const QString &name : classOrder) {
        const QSize paper = pageSizeMap().value(name);
        const float limit = float((paper.height() + tolerance) * (paper.width() + tolerance));
        if (limit > area)
            return name;
    }
    return overA0;
}

QString FolderStatistics::colorMode(int imageType)
{
    if (imageType == 1)
        return QStringLiteral("黑白");
    if (imageType == 2 || imageType == 3)
        return QStringLiteral("灰度");
    // Every other type value, 0 included, counts as colour.
    return QStringLiteral("彩色");
}

int FolderStatistics::a4Equivalent(int a4, int a3, int a2, int a1, int a0, int overA0Count)
{
    // Each class up to A0 has twice the area of the one before: 3 A4, 2 A3 and 1 A0 make 3 + 4 +
    // 16 = 23. The six arguments are plain ints, so a swapped order would compile unnoticed.
    return a4 + 2 * a3 + 4 * a2 + 8 * a1 + 16 * a0 + 16 * overA0Count;
}

int FolderStatistics::a4Equivalent(const QMap<QString, int> &counts)
{
    return a4Equivalent(counts.value(QStringLiteral("A4")), counts.value(QStringLiteral("A3")),
                        counts.value(QStringLiteral("A2")), counts.value(QStringLiteral("A1")),
                        counts.value(QStringLiteral("A0")), counts.value(overA0));
}

void FolderStatistics::reset(const QString &name, const QString &path, int runTolerance, bool all,
                             const QStringList &suffixes)
{
    // A fresh record puts the counts back to -1 and empties the file and subfolder lists. The
    // progress callback is not touched and stays set from run to run.
    rootDir = stDirStatInfo();
    rootDir.name = name;
    rootDir.path = path;
    totalFileCount = 0;
    totalSize = 0;
    pageTypeCounts.clear();
    errFiles.clear();
    tolerance = runTolerance;
    allFormats = all;
    suffixList = suffixes;
}

void FolderStatistics::run()
{
    qDebug() << "start load dir info: " << now();
    loadDirInfo(rootDir);
    qDebug() << "end load dir info: " << now();
}

void FolderStatistics::loadDirInfo(stDirStatInfo &dir)
{
    // One walk object serves the whole recursion, so each level asks the same instance for its
    // subfolders.
    FolderWalk tree(dir.path);
    loadDir(tree, dir);
}

QStringList FolderStatistics::nameFilters() const
{
    if (allFormats)
        return imageFormatFilters();
    // Suffixes are expected without "*." in front. An empty suffix list gives an empty filter
    // list, which QDir takes as no restriction on names.
    QStringList filters;
    for (const QString &suffix : suffixList)
        filters << QStringLiteral("*.") + suffix;
    return filters;
}

// Counts one listed file into its folder and the run; false when it joined errFiles instead.
bool FolderStatistics::countFile(stDirStatInfo &dir, const QString &folder, const QString &name)
{
    const QString fullPath = folder + QLatin1Char('/') + name;
    stImageInfo info;
    if (!ImageMagickHelper::readImageInfo(fullPath, info)) {
        errFiles << fullPath;
        return false;
    }
    // Without a stored resolution a file has no size on paper: it is shown to the operator among
    // the unreadable files rather than given a class.
    if (info.xResolution <= 0 || info.yResolution <= 0) {
        qWarning() << "no resolution" << fullPath;
        errFiles << fullPath;
        return false;
    }
    stFileStatInfo file;
    file.fileName = name;
    file.fileSize = QFileInfo(fullPath).size();
    file.imageSize = QSize(info.width, info.height);
    file.dpi = QStringLiteral("%1x%2").arg(info.xResolution).arg(info.yResolution);
    file.colorMode = colorMode(info.type);
    file.pageType = pageType(file.imageSize, info.xResolution, info.yResolution, tolerance);

    // Reached only after both error exits, so a file in errFiles adds nothing to the class counts,
    // file counts or sizes.
    pageTypeCounts[file.pageType] += 1;
    totalFileCount += 1;
    totalSize += quint64(file.fileSize);
    dir.totalSize += file.fileSize;
    dir.files << file;
    return true;
}

void FolderStatistics::loadDir(FolderWalk &tree, stDirStatInfo &dir)
{
    if (progress)
        progress(dir.name);
    const QDir folder(dir.path);
    if (!folder.exists()) {
        qWarning() << '"' + dir.path + '"' << "is not exists";
        // Leaves before any count is set, so the record keeps its -1 values; an existing folder
        // without images gets 0 instead.
        return;
    }
    const QStringList names = folder.entryList(nameFilters(), QDir::Files | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase);
    dir.totalSize = 0;
    // countFile appends to dir.files, so dir has to arrive with empty lists or the earlier entries
    // would be counted again below.
    for (const QString &name : names)
        countFile(dir, dir.path, name);

    // Tallied from this folder's own files because pageTypeCounts already covers the whole run.
    QMap<QString, int> own;
    for (const stFileStatInfo &file : qAsConst(dir.files))
        own[file.pageType] += 1;
    dir.fileCount = dir.files.size();
    dir.a4Count = own.value(QStringLiteral("A4"));
    dir.a3Count = own.value(QStringLiteral("A3"));
    dir.a2Count = own.value(QStringLiteral("A2"));
    dir.a1Count = own.value(QStringLiteral("A1"));
    dir.a0Count = own.value(QStringLiteral("A0"));
    dir.overA0Count = own.value(overA0);
    dir.a4Equivalent = a4Equivalent(own);

    for (const QFileInfo &sub : tree.subfolders(dir.path)) {
        stDirStatInfo child;
        child.name = sub.fileName();
        child.path = sub.absoluteFilePath();
        // The child is filled completely before it is appended, because the list stores a copy and
        // later changes to child would not reach it.
        loadDir(tree, child);
        dir.subDirs << child;
    }
}
