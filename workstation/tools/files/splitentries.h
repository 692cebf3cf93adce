#pragma once

#include "entrysheetimport.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace Xlsx {
class Cell;
class Document;
class Worksheet;
}

// One row of an Excel entry list of the split tool: an item of a volume and its pages.
struct stSplitEntry
{
    QString ajdh; // the volume's archive number (案卷档号): the name of its folder under the image root
    QString dh;   // the item's archive number (档号)
    QString yh;   // the item's page numbers (页号): a start page such as 12 or a range such as 12-15
    int ys = 0;   // the item's page count (页数); the page check may replace it by the count of yh
    int row = 0;  // the sheet row the entry was read from, for messages
};

// The headless core of the split tool's two buttons: reading the entry list, the page checks, the
// folder check and the check of the texts that become folder and file names. GUI-free; every
// message is the text the operator is shown.
namespace SplitEntries {

// A page-number text that holds no "-".
bool isStartPage(const QString &text);
// A page-number text that splits at "-" (empty parts kept) into exactly two integers.
bool rangeBounds(const QString &text, int *first, int *last);

// A sheet of an entry list opened by name, held with its workbook. sheet is null when the workbook
// does not load (loaded false) or has no sheet of that name (logged "worksheet is null").
struct OpenSheet
{
    std::unique_ptr<Xlsx::Document> book;
    const Xlsx::Worksheet *sheet = nullptr;
    bool loaded = false;
    OpenSheet();
    OpenSheet(OpenSheet &&) noexcept;
    ~OpenSheet();
};
OpenSheet openSheet(const QString &workbookPath, const QString &sheetName);

// A cell that can be read: present and holding a value. Formatted blank cells read as absent.
const Xlsx::Cell *valueCell(const Xlsx::Worksheet &sheet, int row, int column);
// The cell's text, empty when absent.
QString cellText(const Xlsx::Worksheet &sheet, int row, int column);

// The images of a volume folder the split takes, in the order it takes them: files only (no links)
// matching the name filters, by name ignoring case.
QStringList volumeImages(const QString &folder, const QStringList &nameFilters);

// What the split buttons read from the dialog about the sheet.
struct SheetLayout
{
    EntrySheetImport::HeaderRow headers; // the header row, cells with a value only
    int ajdhColumn = 0;
    int dhColumn = 0;
    int yhColumn = 0;
    int ysColumn = 0;
    QStringList storageFields; // the storage rule split at "/", empty parts kept
    QString prefix;            // the custom naming prefix
    bool prefixNamesColumn() const { return headers.headers.contains(prefix); }
};

// The entries of a sheet, from the row below the header row, and the texts of the naming columns
// per entry (the storage fields, or every header when the prefix names a column).
struct Reading
{
    QList<stSplitEntry> entries;
    QMap<QString, QStringList> namingValues;
    QString error; // stops the click (box "错误"); empty when the sheet was read
};
// By page count a count that is no integer stops the reading; by page numbers it reads as 0.
Reading readEntries(const Xlsx::Worksheet &sheet, const SheetLayout &layout, bool byPageCount);

// The page check. compare: whether stated page counts must equal the counted ones; setCounts
// (page-number split): each checked count replaces the stated one. messages are shown in order
// in boxes "错误"; passed is false when the last of them ends the click.
struct PageCheck
{
    QStringList messages;
    bool passed = true;
};
PageCheck checkPages(QList<stSplitEntry> &entries, const QStringList &checkedFolders, bool compare,
                     bool setCounts);

// Every checked folder must have entries whose page counts sum to its number of images. The
// errors in folder order; empty when all match.
QStringList checkFolders(const QList<stSplitEntry> &entries, const QStringList &checkedFolders,
                         const QString &imageRoot, const QStringList &nameFilters);

// The texts that become folder names (storage fields) or the start of file names (a column
// prefix) of the entries that will be copied: none may be empty, "." or "..", or hold a
// separator or a character no file name holds. The first that fails, naming row and field; empty
// when all pass.
QString checkNames(const QList<stSplitEntry> &entries, const QStringList &checkedFolders,
                   const QMap<QString, QStringList> &namingValues, const QStringList &storageFields,
                   const QString &prefixColumn);

} // namespace SplitEntries
