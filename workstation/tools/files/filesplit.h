#pragma once

#include "numberednames.h"

#include <QList>
#include <QString>
#include <QStringList>

struct stFileModelInfo;

// The headless core of the file split tool: marked groups of a folder's files become numbered
// folders under a destination, the files copied in, optionally renumbered. GUI-free.
namespace FileSplit {

// The groups of names of the file list's rows: each checked row opens a group that the unchecked
// rows after it join (the workspace's split groups, as file names).
QList<QStringList> groupNames(const QList<stFileModelInfo> &rows);

// One preview row: the folder to be made and the files that go into it.
struct PreviewRow
{
    QString folderName;
    QString range;
};
// Empty groups are skipped and use no code.
QList<PreviewRow> previewRows(const QList<QStringList> &groups, const NumberedNames::Series &series);

// The k-th file of a group (from 1) renamed: k left-filled with "0" to the length of the old
// name's base, then "." and the old suffix (0007.jpg as the first file gives 0001.jpg).
QString renumberedName(int k, const QString &oldName);

// What a split did: the source files that were not copied (target present, source missing, or
// the folder not made) and the folders that could not be made.
struct Report
{
    int copied = 0;
    QStringList notCopied;
    QStringList foldersNotMade;
};

// Copies every group into base/<folder name>, never over an existing file; sources stay as they are.
Report copyGroups(const QString &folderPath, const QList<QStringList> &groups, const QString &base,
                  const NumberedNames::Series &series, bool rename);

} // namespace FileSplit
