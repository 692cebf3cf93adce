#pragma once

#include "filetablemodel.h"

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

// One rename inside a folder.
struct RenameStep
{
    QString from;
    QString to;
};

// What a renaming chain did. On failure, failedStep names the step that could not be done; the
// steps before it were undone, except those listed in notRestored (their files keep the new name:
// nothing is lost either way).
// takenUp says what the job's start finished of a chain that a killed run left in the folder (empty
// when there was none).
struct RenameReport
{
    bool ok = true;
    RenameStep failedStep;
    QList<RenameStep> notRestored;
    int renamed = 0;
    QString takenUp;
};

// Runs the steps in order inside folder; never overwrites. Each step is logged with its result.
// Every renaming chain goes through here: the whole chain is recorded in the folder's journal
// (".renaming-journal") before its first step, and the journal goes after its last, so that the
// next chain started in the folder first finishes one that a kill cut short (finishKilledChain).
// When the record cannot be written no step is taken (ok is false).
RenameReport runRenameChain(const QString &folder, const QList<RenameStep> &steps);

// Finishes the chain a killed run left in folder, as that run would have ended: the steps not yet
// taken are taken (or, for a chain that was being undone, the steps taken are undone), each only
// while the file it moves is still the one recorded (by its identity, which a rename keeps) and
// never over another file; an insert's copies not yet made are made. Returns what it did, for the
// operator (empty when the folder holds no such chain); *job, when given, gets the chain's job.
QString finishKilledChain(const QString &folder, QStringList *job = nullptr);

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
