#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Xlsx {
class Worksheet;
struct CellRange;
}

// One field rule of the catalogue sheet check, as its row of the rule table stores it: the type
// index, the length rule and the content rule as "index" or "index:argument".
struct SheetFieldRule
{
    QString field;
    int type = 0;
    QString length;
    QString content;
    bool required = false;
    bool duplicates = false;
};

// One link rule: the target field equals, in every data row, the composition of fields (even
// positions) and joiners (odd positions).
struct SheetLinkRule
{
    QString target;
    QStringList composition;
};

// One failure of the check. row is -1 for a group of duplicates, whose note lists the rows.
struct SheetCheckMessage
{
    QString field;
    int row = 0;
    int column = 0;
    QString message;
    QString note;
};

// The header row of a sheet: its texts left to right (repeats included) and each text's column,
// the rightmost where a text repeats.
struct SheetHeaders
{
    QStringList names;
    QHash<QString, int> columns;
    int repeats = 0; // texts met again after their first column
};

// The catalogue sheet check: headless, over a worksheet of the workbook library.
namespace SheetCheck {

// The sheet's used range; a sheet without cells reads like one holding only A1.
Xlsx::CellRange usedRange(const Xlsx::Worksheet &sheet);
// Whether the used range has a row below its header row.
bool hasDataRows(const Xlsx::Worksheet &sheet);
// hasDataRows, after logging the used range at debug level: the windows that load a sheet's
// header refuse one without rows with "页面为空".
bool logAndHasDataRows(const Xlsx::Worksheet &sheet);
// The trimmed text of a cell's stored value; empty when the cell is absent.
QString cellText(const Xlsx::Worksheet &sheet, int row, int column);

SheetHeaders readHeaders(const Xlsx::Worksheet &sheet);

// Every failure of the rules over the sheet's data rows: field rule by field rule (failing rows
// in row order, then the duplicate groups), then the link rules row by row.
QList<SheetCheckMessage> check(const Xlsx::Worksheet &sheet, const QHash<QString, int> &headerColumns,
                               const QList<SheetFieldRule> &fieldRules,
                               const QList<SheetLinkRule> &linkRules);

} // namespace SheetCheck
