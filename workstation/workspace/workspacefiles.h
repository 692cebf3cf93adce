#pragma once

#include "filetablemodel.h"
#include "renamingchain.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct stScannerOpt;

// The file operations of the folder workspace as plain functions over folders and names: the kind
// of a file, the scanning panel's naming fields, checking rows by number, the split groups, and
// the renaming chains of insertion and book sort. A renaming chain never overwrites and never
// leaves a folder half renamed: when one step fails, the steps done are undone and the failure is
// reported. GUI-free; every function may run on a worker thread.
namespace WorkspaceFiles {

// File kinds of the current-file display.
enum FileFormat { FormatNone = -1, FormatImage = 1, FormatPdf = 2, FormatOfd = 3 };

// The kind by the text after the last "." (the whole path without one), ignoring case: jpg, png,
// bmp, tif and tiff are images; then anything holding "pdf", then anything holding "ofd".
int getFileFormat(const QString &path);

// The naming fields the scanning panel takes from a file name: the last run of digits is the code.
// Without digits the prefix and suffix are empty and the code length is the length of the name.
struct NamingFields
{
    QString prefix;
    int codeLength = 0;
    QString suffix;
};
NamingFields namingFieldsFromFileName(const QString &fileName);

// Rows (0-based) named by a number list such as "1,3-5,10" (numbers counted from 1); a range whose
// end is below its start, or with more than one "-", names nothing. Only rows below rowCount are
// returned, in the order named.
QVector<int> rowsFromNumberText(const QString &text, int rowCount);

// Rows 0, 2, 4, ... (odd pages) or 1, 3, 5, ... (even pages) of a list of rowCount rows.
QVector<int> alternateRows(int rowCount, bool oddPages);

// The split groups of a list: each checked row opens a group that the unchecked rows after it join.
// Rows before the first checked row belong to no group.
QList<QList<stFileModelInfo>> splitGroups(const QList<stFileModelInfo> &rows);

// The image entries of a folder (names matching the image filters, ignoring case), sorted by name
// with case taken into account or ignored.
QStringList imageEntries(const QString &folder, bool ignoreCase);

// One rename inside a folder, and what a renaming chain did (see renamingchain.h).
using RenameStep = vorn::RenameStep;
using RenameReport = vorn::RenameReport;

// Runs the steps in order inside folder as one recorded chain (vorn::runRenamingChain): never
// overwrites, undone on a failure, finished by the next chain or opening of the folder after a kill.
RenameReport runRenameChain(const QString &folder, const QList<RenameStep> &steps);

// Name under the naming rule of a request with another code: prefix + padded code + suffix.
QString renumberedName(const stScannerOpt &naming, qint64 code, const QString &extension);

// The renames that make room for count inserted files before entries[position]: every entry from
// the last down to position that follows the naming rule gets its code raised by count.
QList<RenameStep> insertShiftSteps(const QStringList &entries, int position, int count,
                                   const stScannerOpt &naming);

// Where files would be inserted: the position of currentFile among the image entries of folder
// (names with case taken into account), or -1 when it is none of them.
int insertPosition(const QString &folder, const QString &currentFile);

// The result of inserting files.
struct InsertReport
{
    bool positionFound = true;
    RenameReport shift;
    QStringList inserted;      // target names, in order
    QStringList failedSources; // chosen files that could not be copied in
};

// Inserts the chosen files before currentFile (a file of folder): shifts the following entries up
// by the number of files, then copies the chosen files in under the codes that were freed; the
// chosen files stay where they were. When the shift fails nothing is copied and the folder is as
// it was.
InsertReport insertFiles(const QString &folder, const QString &currentFile,
                         const QStringList &chosen, const stScannerOpt &naming);

// Copies files into folder under their own names, never over an existing file. Returns the names
// that could not be copied.
QStringList copyIntoFolder(const QString &folder, const QStringList &sources);

// The order of pages scanned as a stack of two-sided sheets: positions 1, 3, 5, ... then the even
// positions in reverse.
QStringList bookSortOrder(const QStringList &entries);

// Puts the image entries of folder (names ignoring case) into book order under the folder's own
// names: the k-th page of the new order takes the name the k-th entry had (J012-SBX-0002 stays
// J012-SBX-0002) with its own extension, through temporary names beginning "kpmd-<hex seconds>-".
RenameReport bookSortFiles(const QString &folder, qint64 epochSeconds);

} // namespace WorkspaceFiles
