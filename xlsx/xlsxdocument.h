#pragma once

#include "xlsxcell.h"
#include "xlsxformat.h"
#include "xlsxworksheet.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace Xlsx {

// Takes the rows of a sheet as they are read (Document::readCurrentRows), for a caller that keeps
// only what it copies from them.
class RowReader
{
public:
    virtual ~RowReader() = default;
    // The next row of the sheet, in the order of the row numbers, with its cells sorted by column
    // (styled empty cells included). A row comes once.
    virtual void row(int number, const std::vector<Cell>& cells) = 0;
    // The rows given so far are void: all rows come again from the first.
    virtual void restart() = 0;
};

// A workbook (.xlsx): opened from a file or new, its sheets in workbook order, a current sheet that
// the shorthand calls work on, and saving. Saving a loaded workbook rewrites only the parts that
// changed (edited sheets, added formats, added sheets) and copies every other part unchanged.
//
// Files from outside are untrusted: damaged, truncated or oversized packages, zip bombs, XML
// with a DTD and one sheet part listed under several names give isLoaded() == false and an
// errorString(), never a crash. What a workbook may make the reader hold is bounded for the
// workbook as a whole (cells, shared strings and column records of all its sheets, bytes
// inflated), the bounds for cells and strings growing with the file's size: a sheet past them
// is refused with an errorString() that says which.
class Document
{
public:
    // A new workbook without sheets. The first write with no sheet added creates "Sheet1".
    Document();
    // Opens the workbook at path; isLoaded() tells whether that worked.
    explicit Document(const QString& path);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool isLoaded() const;
    // Why the last open, sheet read or save failed.
    QString errorString() const;

    // Every sheet's name in workbook order, chart sheets included.
    QStringList sheetNames() const;
    // Adds a worksheet at the end and makes it current. False for a name Excel refuses (empty,
    // longer than 31 characters, any of []:*?/\, leading or trailing apostrophe, "History") or one
    // already used (compared without regard to case).
    bool addSheet(const QString& name);
    static bool isValidSheetName(const QString& name);

    // Makes the sheet of exactly this name current; false when there is none.
    bool selectSheet(const QString& name);
    // The current sheet: the one selected or added last, else the one the workbook was saved with
    // as active. Empty when the workbook has no sheet.
    QString currentSheetName() const;
    // The current sheet when it is a worksheet; null for a chart sheet, when there is no sheet,
    // or when the sheet cannot be read (see errorString()).
    Worksheet* currentWorksheet();
    // The worksheet of this name; null when absent, not a worksheet or unreadable.
    Worksheet* sheet(const QString& name);
    // Hands the current sheet's rows to reader without keeping them in the workbook (a sheet
    // already kept gives its rows from there): a big sheet is never held whole by both. False
    // when currentWorksheet() would be null; the reader may then have taken some rows.
    bool readCurrentRows(RowReader& reader);

    // Shorthands for the current worksheet (see Worksheet). write() first adds "Sheet1" to a
    // workbook that has no sheet; it fails when the current sheet is not a worksheet.
    const Cell* cellAt(int row, int column);
    QVariant read(int row, int column);
    bool write(int row, int column, const QVariant& value, const Format& format = Format());
    bool setColumnWidth(int firstColumn, int lastColumn, double width);
    bool setRowHeight(int row, double height);

    // Saves to the file it was opened from, or to path. Every part that saving rewrites or adds
    // is read back first; when one does not read back, nothing is written and errorString()
    // names the part. The file is replaced only when the whole workbook was written. A workbook
    // without sheets is saved with an empty "Sheet1".
    bool save();
    bool saveAs(const QString& path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Xlsx
