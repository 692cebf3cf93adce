#pragma once

#include "splitentries.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The split tool's copy job: the images of every checked volume folder are copied, in name
// order, into one folder per entry under the destination, as many as the entry's page count;
// the folder is built from the entry's storage-rule texts, the names from the naming rule. The
// sources are never changed and nothing is ever overwritten. GUI-free; runs on a worker.
namespace SplitCopy {

enum NamingMode {
    NumberedKeepingWidth = 0, // from 1, as wide as the old name up to its first "."
    KeepNames = 1,
    Custom = 2 // prefix (or a column's text and "-"), a number from the start number, suffix
};

struct Params
{
    QList<stSplitEntry> entries; // entry index k counts every entry, checked volume or not
    QStringList checkedFolders;
    QString imageRoot;
    QString destination;
    QStringList storageFields;
    QMap<QString, QStringList> namingValues; // column -> one text per entry
    QStringList nameFilters;                 // the images of a volume folder
    int namingMode = NumberedKeepingWidth;
    QString prefix;
    bool prefixNamesColumn = false;
    int startNumber = 1;
    int numberWidth = 4;
    QString suffix;
};

// What the job did. failure is the first thing that went wrong (a missing volume folder, a folder
// that could not be made, a copy refused or failed, a vanished source, too few images); empty
// for a clean run. The job ends at the first of the first three.
struct Report
{
    int copied = 0;
    QString failure;
    bool clean() const { return failure.isEmpty(); }
};

// The name of the n-th file (from 1, or from the start number in mode 2) of the entry with
// index k taken from the source file sourceName.
QString targetName(const Params &params, int k, int n, const QString &sourceName);

// progress gets "正在分件：<档号>" for each entry copied; it is called on the job's thread.
Report run(const Params &params, const std::function<void(const QString &)> &progress);

} // namespace SplitCopy
