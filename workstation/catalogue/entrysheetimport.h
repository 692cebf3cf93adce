#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Xlsx {
class Worksheet;
}

// Reading catalogue rows from a worksheet for the entry import: the header row, the guess of a
// field's header, and the records of the data rows. No widget in here.
namespace EntrySheetImport {

// The header row of a sheet: the texts in column order, duplicates included, and the column of
// each text (the rightmost for a text that occurs twice).
struct HeaderRow
{
    QStringList headers;
    QHash<QString, int> columns;
};

// The first row of the sheet's used range, from its first to its last column. With
// keepEmptyCells a cell that exists without a value counts as an empty text; otherwise only cells
// with a value count.
HeaderRow readHeaderRow(const Xlsx::Worksheet &sheet, bool keepEmptyCells);

// The header preselected for a field's label, and whether it is the label itself (a guess, or no
// header at all, is false): the equal header, else the first header holding the label's
// characters in order, else the empty text.
QString preselect(const QString &label, const QStringList &headers, bool *exact);

// One record per data row below the header row: field name -> the cell's stored value, for every
// header that the mapping (header text -> field name) names and whose cell holds a non-empty
// value. Rows that give nothing are dropped.
QList<QVariantMap> readRecords(const Xlsx::Worksheet &sheet, const HeaderRow &header,
                               const QMap<QString, QString> &mapping);

} // namespace EntrySheetImport
