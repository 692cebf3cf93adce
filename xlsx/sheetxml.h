#pragma once

#include "xlsxworksheet.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <initializer_list>

class QXmlStreamReader;

namespace Xlsx {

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
    static QByteArray newPart(const Worksheet& sheet);
    static bool patch(const QByteArray& original, const Worksheet& sheet, QByteArray* out, QString* error);

    static bool readSharedStrings(const QByteArray& data, QVector<QString>* strings, QString* error);

private:
    static bool readCell(QXmlStreamReader& xml, const Context& context, Cell& cell, QString* error);
    static void readColumn(const QXmlStreamReader& xml, Worksheet* sheet);
    static QString otherAttributes(const QXmlStreamReader& xml, std::initializer_list<const char*> known);
    static QString readStringItem(QXmlStreamReader& xml);
    static void appendSheetData(QString& out, const Worksheet& sheet, const QString& prefix);
    static void appendCell(QString& out, int row, const Cell& cell, const QString& prefix);
    static QString colsXml(const Worksheet& sheet, const QString& prefix);
    static QString dimensionXml(const Worksheet& sheet, const QString& prefix);
};

} // namespace Xlsx
