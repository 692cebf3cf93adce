#pragma once

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// One counted image file of a statistics run.
struct stFileStatInfo
{
    QString fileName;  // with extension, without folder
    QString dpi;       // "300x300"
    QSize imageSize;   // pixels
    qint64 fileSize = 0;
    QString colorMode; // "黑白", "灰度" or "彩色"
    QString pageType;  // the paper-size class
};

// One folder of a scanned tree. Counts cover the folder's own files only; -1 means not counted
// (a folder that was gone when its turn came).
struct stDirStatInfo
{
    QString name;
    QString path;
    int a4Equivalent = -1;
    int a1Count = -1;
    int a2Count = -1;
    int a3Count = -1;
    int a4Count = -1;
    int a0Count = -1;
    int overA0Count = -1;
    qint64 totalSize = 0;
    int fileCount = -1;
    QList<stDirStatInfo> subDirs;
    QList<stFileStatInfo> files;
};

// The headless core of the statistics tool: sorts the image files of a folder tree into paper-size
// classes by their pixel size and resolution, and keeps what one run found, per folder and for the
// whole tree. One run is one loadDirInfo on one thread; the results are read after it has returned.
class FolderStatistics
{
public:
    // The paper sizes in millimetres by class, ordered by key ("A0" ... "A4", "超A0").
    static const QMap<QString, QSize> &pageSizeMap();
    // "*." with each format Qt's image reader supports.
    static const QStringList &imageFormatFilters();

    // The class of an image of pixelSize at the resolutions (dpi, both positive) with a tolerance
    // in millimetres: the first of A4 ... A0 whose area, each side enlarged by the tolerance,
    // exceeds the image's area; "超A0" when none does.
    static QString pageType(QSize pixelSize, int xDpi, int yDpi, int tolerance);
    // "黑白", "灰度" or "彩色" for an ImageMagick image type.
    static QString colorMode(int imageType);
    // A4 sheets the class counts make: A4 1, A3 2, A2 4, A1 8, A0 and 超A0 16.
    static int a4Equivalent(int a4, int a3, int a2, int a1, int a0, int overA0);
    static int a4Equivalent(const QMap<QString, int> &countsByClass);
    // The count of a class over the run (0 when none).
    int pageTypeCount(const QString &pageType) const { return pageTypeCounts.value(pageType, 0); }

    // Starts a new run over the folder at path (name and path of the root set, everything else as
    // new), with its options.
    void reset(const QString &name, const QString &path, int tolerance, bool allFormats, const QStringList &suffixList);

    // Scans one folder and, recursively, every folder below it that is neither hidden nor a link
    // leading out of the tree or back into it; progress (when set) gets each folder's name as its
    // scan begins. Files whose metadata cannot be read, or that hold no resolution, go to errFiles.
    void loadDirInfo(stDirStatInfo &dir);
    // The whole run: loadDirInfo over rootDir, with its two log lines.
    void run();

    std::function<void(const QString &)> progress;

    stDirStatInfo rootDir;
    int totalFileCount = 0;
    quint64 totalSize = 0;
    QMap<QString, int> pageTypeCounts;
    bool allFormats = true;
    QStringList suffixList;
    QStringList errFiles;
    int tolerance = 20;

private:
    void loadDir(class FolderWalk &tree, stDirStatInfo &dir);
    QStringList nameFilters() const;
    bool countFile(stDirStatInfo &dir, const QString &folder, const QString &name);
};
