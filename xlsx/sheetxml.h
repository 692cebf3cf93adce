#pragma once

#include "bytescanner.h"
#include "xlsxworksheet.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>

class QXmlStreamReader;

namespace Xlsx {

class RowReader;

namespace detail {
class StyleSheet;
}

// Reads a worksheet part into a Worksheet and writes one back: a whole new part, or the loaded part
// with only its cells, dimension and (when changed) column widths replaced, so that merges, views,
// print settings and everything else in it stay as they were.
class SheetXml
{
public:
    struct Context
    {
        const detail::StyleSheet* styles = nullptr;
        const QVector<QString>* sharedStrings = nullptr;
        bool date1904 = false;
    };

    static bool read(const QByteArray& data, const Context& context, Worksheet* sheet, QString* error);

    // Reads a worksheet part handed over a piece at a time, as the package inflates it: the rows
    // of each piece are scanned as it comes and only the part around the rows is kept, so a big
    // sheet is never held whole beside its cells. Pieces may be cut anywhere. A part the quick
    // scanner cannot take this way makes take() or finish() return false with refused() false:
    // the caller reads it whole with read(), which has the last word. refused() true: the sheet
    // holds more cells than the workbook may, and error() says so.
    class PieceReader
    {
    public:
        // With a row reader, the rows go to it as their pieces are scanned instead of into sheet,
        // which keeps the rest of the part (columns, the cells read for the limit).
        PieceReader(const Context& context, Worksheet* sheet, RowReader* rows = nullptr)
            : m_context(context), m_sheet(sheet), m_rows(rows)
        {
        }
        bool take(const char* data, int size);
        bool finish();
        bool refused() const { return m_refused; }
        QString error() const { return m_error; }

    private:
        bool scanComplete(const char* begin, const char* end);

        Context m_context;
        Worksheet* m_sheet;
        RowReader* m_rows;
        int m_lastRow = 0;    // the number of the last row read
        QByteArray m_pending; // bytes not yet scanned
        QByteArray m_frame;   // the part without its rows
        QByteArray m_rowTag;  // "<row", with the part's namespace prefix
        QByteArray m_closing; // "</sheetData", likewise
        enum class Stage { BeforeRows, InRows, AfterRows } m_stage = Stage::BeforeRows;
        bool m_first = true;
        bool m_refused = false;
        QString m_error;
    };
    static QByteArray newPart(const Worksheet& sheet);
    static bool patch(const QByteArray& original, const Worksheet& sheet, QByteArray* out, QString* error);

    // What one workbook may make the reader hold, all its sheets together. Cells and strings
    // take several bytes each even in the best-compressed real workbook, so a small file that
    // unpacks into millions of them was made to exhaust memory: those limits grow with the
    // file, up to a ceiling.
    struct Limits
    {
        qint64 cells = 0;
        qint64 sharedStrings = 0;
        qint64 columnRecords = 0; // columns described, a record over n columns counting n
        static Limits forFileSize(qint64 bytes);
    };
    static constexpr qint64 maxSharedStrings = 16000000;
    static constexpr qint64 maxColumnRecords = 4 << 20;
    static constexpr qint64 itemsPerFileByte = 4;

    static bool readSharedStrings(const QByteArray& data, qint64 limit, QVector<QString>* strings, QString* error);

private:
    static bool readFully(const QByteArray& data, const Context& context, Worksheet* sheet, QString* error);
    static bool readSharedStringsQuickly(const QByteArray& data, qint64 limit, QVector<QString>* strings);
    static bool scanRows(const char* begin, const char* end, const Context& context, Worksheet* sheet, bool firstPiece);
    static bool scanRowsInPieces(const char* begin, const char* end, const QByteArray& prefix, const Context& context,
                                 Worksheet* sheet, bool atSheetStart = true);
    static bool readQuickly(const QByteArray& data, const Context& context, Worksheet* sheet);
    static bool readCell(QXmlStreamReader& xml, const Context& context, Cell& cell, QString* error);
    static bool readColumn(const QXmlStreamReader& xml, Worksheet* sheet, QString* error);
    static QString readStringItem(QXmlStreamReader& xml);
    static bool scanRow(detail::ByteScanner& scanner, const detail::ByteScanner::Tag& tag, const Context& context,
                        Worksheet* sheet, int* rowNumber);
    static bool scanCell(detail::ByteScanner& scanner, const detail::ByteScanner::Tag& tag, const Context& context, Cell& cell);
    static bool scanStringItem(detail::ByteScanner& scanner, const detail::ByteScanner::Tag& item, QString* text);

    // Shared by both readers.
    static char typeCode(const QString& type);
    static void setStyle(Cell& cell, int style, const Context& context);
    static bool setSharedString(Cell& cell, int index, const Context& context);
    static bool setValue(Cell& cell, char type, const QString& value, const Context& context, QString* error);
    static bool startRow(Worksheet* sheet, const QString& reference, int* rowNumber, QString* error);
    template <typename Char>
    static bool cellPosition(const Char* reference, int size, int rowNumber, int* column);
    static QString tooManyCells(const Worksheet* sheet);
    static QString tooManyStrings(qint64 limit);
    static bool takeFromSharedBudget(Worksheet* sheet);
    static bool placeCell(Worksheet* sheet, Worksheet::Row* row, Cell&& cell, QString* error);
    // Puts the cells of a row that was read into column order; every reader calls it as a row ends.
    static void finishRow(Worksheet::Row* row);
    static QString otherAttributes(const QXmlStreamReader& xml, std::initializer_list<const char*> known);
    static void appendAttribute(QString& out, const QString& name, const QString& value);

    static void appendSheetData(QString& out, const Worksheet& sheet, const QString& prefix);
    struct Tags;
    static void appendCell(QString& out, const QString& row, const Cell& cell, const Tags& tags);
    static QString colsXml(const Worksheet& sheet, const QString& prefix);
    static QString dimensionXml(const Worksheet& sheet, const QString& prefix);
};

} // namespace Xlsx
