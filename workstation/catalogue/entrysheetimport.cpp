/*
 * Turns a worksheet into records in two steps: readHeaderRow() maps the header texts to columns,
 * and readRecords() uses that with the chosen mapping to read the rows below. A sheet without a
 * valid used range gives an empty header and no records.
 */
#include "entrysheetimport.h"

#include "utils.h"
#include "xlsxworksheet.h"

namespace EntrySheetImport {

HeaderRow readHeaderRow(const Xlsx::Worksheet &sheet, bool keepEmptyCells)
{
    HeaderRow header;
    const Xlsx::CellRange range = sheet.dimension();
    if (!range.isValid())
        return header;
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        const Xlsx::Cell *cell = sheet.cellAt(range.firstRow, column);
        if (!cell || (!keepEmptyCells && !cell->hasValue()))
            continue;
        const QString text = cell->text();
        header.headers << text;
        header.columns.insert(text, column);
    }
    return header;
}

QString preselect(const QString &label, const QStringList &headers, bool *exact)
{
    *exact = headers.contains(label);
    return *exact ? label : Utils::matchItem(label, headers, false);
}

QList<QVariantMap> readRecords(const Xlsx::Worksheet &sheet, const HeaderRow &header,
                               const QMap<QString, QString> &mapping)
{
    // Which column feeds which field, worked out once for all rows.
    QList<QPair<int, QString>> sources;
    // Header texts A, B, A in columns 1 to 3 give column 3 for A both times, so the duplicate only
    // rewrites the same value. If two headers map to one field, the later non-empty cell wins.
    for (const QString &text : header.headers) {
        const auto column = header.columns.constFind(text);
        const auto field = mapping.constFind(text);
        if (column != header.columns.cend() && field != mapping.cend())
            sources.append({column.value(), field.value()});
    }
    QList<QVariantMap> records;
    const Xlsx::CellRange range = sheet.dimension();
    if (!range.isValid())
        return records;
    // The header is the first row of the used range, wherever that begins: a range starting at row
    // 3 has its data from row 4.
    for (int row = range.firstRow + 1; row <= range.lastRow; ++row) {
        QVariantMap record;
        for (const auto &source : sources) {
            const Xlsx::Cell *cell = sheet.cellAt(row, source.first);
            if (cell && cell->hasValue() && !cell->text().isEmpty())
                record.insert(source.second, cell->value());
        }
        if (!record.isEmpty())
            records.append(record);
    }
    return records;
}

} // namespace EntrySheetImport
