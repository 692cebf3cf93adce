#include "sheetxml.h"

#include "stylesheet.h"
#include "xmlparts.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace Xlsx {

using namespace detail;

namespace {

constexpr QChar formulaSeparator(0);

double serialOfIsoDate(const QString& text)
{
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        return 0;
    const qint64 days = QDate(1899, 12, 30).daysTo(when.date());
    return double(days) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString SheetXml::otherAttributes(const QXmlStreamReader& xml, std::initializer_list<const char*> known)
{
    QString out;
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        const QStringRef name = attribute.qualifiedName();
        if (std::any_of(known.begin(), known.end(), [&](const char* k) { return name == QLatin1String(k); }))
            continue;
        out += QLatin1Char(' ') + name.toString() + QLatin1String("=\"");
        appendEscaped(out, attribute.value().toString());
        out += QLatin1Char('"');
    }
    return out;
}

QString SheetXml::readStringItem(QXmlStreamReader& xml)
{
    // Plain text of a string item: its own <t>, or the <t> of every rich-text run. Phonetic
    // guides (<rPh>) are not part of the text.
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return unescapeText(text);
}

bool SheetXml::readSharedStrings(const QByteArray& data, QVector<QString>* strings, QString* error)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        const auto token = nextToken(xml);
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("si"))
                strings->append(readStringItem(xml));
            else if (xml.name() == QLatin1String("sst"))
                strings->reserve(qBound(0, xml.attributes().value(QLatin1String("uniqueCount")).toInt(), 1 << 22));
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, QStringLiteral("xl/sharedStrings.xml"));
        return false;
    }
    return true;
}

bool SheetXml::readCell(QXmlStreamReader& xml, const Context& context, Cell& cell, QString* error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QStringRef type = attributes.value(QLatin1String("t"));
    const QStringRef style = attributes.value(QLatin1String("s"));
    if (!style.isEmpty()) {
        cell.m_style = style.toInt();
        cell.m_date = context.styles->isDateStyle(cell.m_style);
    }
    cell.m_date1904 = context.date1904;
    QString value;
    bool hasValue = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("v")) {
            value = xml.readElementText();
            hasValue = true;
        } else if (name == QLatin1String("is")) {
            value = readStringItem(xml);
            hasValue = true;
        } else if (name == QLatin1String("f")) {
            QString formula = otherAttributes(xml, {});
            formula += formulaSeparator;
            formula += xml.readElementText();
            cell.m_formula = formula;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!hasValue)
        return true;
    if (type.isEmpty() || type == QLatin1String("n")) {
        bool ok = false;
        cell.m_number = value.toDouble(&ok);
        cell.m_type = ok ? Cell::Type::Number : Cell::Type::Empty;
    } else if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= context.sharedStrings->size()) {
            *error = QStringLiteral("共享字符串编号无效：%1").arg(value);
            return false;
        }
        cell.m_text = context.sharedStrings->at(index);
        cell.m_sharedString = index;
        cell.m_type = Cell::Type::String;
    } else if (type == QLatin1String("b")) {
        cell.m_number = (value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true")) ? 1 : 0;
        cell.m_type = Cell::Type::Boolean;
    } else if (type == QLatin1String("e")) {
        cell.m_text = value;
        cell.m_type = Cell::Type::Error;
    } else if (type == QLatin1String("d")) {
        cell.m_number = serialOfIsoDate(value);
        cell.m_date = true;
        cell.m_type = Cell::Type::Number;
    } else {
        // "str" (text result of a formula) and "inlineStr"
        cell.m_text = type == QLatin1String("inlineStr") ? value : unescapeText(value);
        cell.m_type = Cell::Type::String;
    }
    return true;
}

void SheetXml::readColumn(const QXmlStreamReader& xml, Worksheet* sheet)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const int first = qMax(1, attributes.value(QLatin1String("min")).toInt());
    const int last = qMin(Worksheet::maxColumns, attributes.value(QLatin1String("max")).toInt());
    Worksheet::Column column;
    column.width = attributes.value(QLatin1String("width")).toDouble();
    column.attributes = otherAttributes(xml, {"min", "max", "width", "customWidth"});
    for (int c = first; c <= last; ++c)
        sheet->m_columns[c] = column;
}

bool SheetXml::read(const QByteArray& data, const Context& context, Worksheet* sheet, QString* error)
{
    QXmlStreamReader xml(data);
    int rowNumber = 0;
    int lastColumn = 0;
    Worksheet::Row* row = nullptr;
    while (!xml.atEnd()) {
        const auto token = nextToken(xml);
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("c") && row) {
            int r = rowNumber, c = lastColumn + 1;
            const QStringRef ref = xml.attributes().value(QLatin1String("r"));
            if (!ref.isEmpty() && (!parseCellReference(ref, &r, &c) || r != rowNumber)) {
                *error = QStringLiteral("%1：单元格位置无效：%2").arg(sheet->name(), ref.toString());
                return false;
            }
            if (c > Worksheet::maxColumns) {
                *error = QStringLiteral("%1：列数超出范围").arg(sheet->name());
                return false;
            }
            Cell cell;
            cell.m_column = c;
            if (!readCell(xml, context, cell, error))
                return false;
            if (row->cells.empty() || row->cells.back().column() < c)
                row->cells.push_back(std::move(cell));
            else
                sheet->cellForWrite(rowNumber, c) = std::move(cell);
            lastColumn = c;
        } else if (name == QLatin1String("row")) {
            const QStringRef r = xml.attributes().value(QLatin1String("r"));
            const int number = r.isEmpty() ? rowNumber + 1 : r.toInt();
            if (number < 1 || number > Worksheet::maxRows) {
                *error = QStringLiteral("%1：行号无效：%2").arg(sheet->name(), r.toString());
                return false;
            }
            rowNumber = number;
            lastColumn = 0;
            row = &sheet->m_rows[rowNumber];
            // Only a height someone chose is kept; others follow the contents again.
            const QStringRef custom = xml.attributes().value(QLatin1String("customHeight"));
            if (custom == QLatin1String("1") || custom == QLatin1String("true"))
                row->height = xml.attributes().value(QLatin1String("ht")).toDouble();
            row->attributes = otherAttributes(xml, {"r", "spans", "ht", "customHeight"});
        } else if (name == QLatin1String("col")) {
            readColumn(xml, sheet);
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, sheet->name());
        return false;
    }
    return true;
}

void SheetXml::appendCell(QString& out, int row, const Cell& cell, const QString& prefix)
{
    out += QLatin1Char('<') + prefix + QLatin1String("c r=\"") + columnName(cell.column()) + QString::number(row) + QLatin1Char('"');
    if (cell.m_style != 0)
        out += QLatin1String(" s=\"") + QString::number(cell.m_style) + QLatin1Char('"');
    const bool formula = cell.hasFormula();
    switch (cell.type()) {
    case Cell::Type::Boolean: out += QLatin1String(" t=\"b\""); break;
    case Cell::Type::Error: out += QLatin1String(" t=\"e\""); break;
    case Cell::Type::String:
        out += formula ? QLatin1String(" t=\"str\"")
                       : cell.m_sharedString >= 0 ? QLatin1String(" t=\"s\"") : QLatin1String(" t=\"inlineStr\"");
        break;
    default: break;
    }
    if (cell.type() == Cell::Type::Empty && !formula) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    if (formula) {
        const int split = cell.m_formula.indexOf(formulaSeparator);
        out += QLatin1Char('<') + prefix + QLatin1Char('f') + cell.m_formula.left(split) + QLatin1Char('>');
        appendEscaped(out, cell.m_formula.mid(split + 1));
        out += QLatin1String("</") + prefix + QLatin1String("f>");
    }
    const QString v = QLatin1Char('<') + prefix + QLatin1String("v>");
    const QString endV = QLatin1String("</") + prefix + QLatin1String("v>");
    switch (cell.type()) {
    case Cell::Type::Number: out += v + numberText(cell.m_number) + endV; break;
    case Cell::Type::Boolean: out += v + (cell.m_number != 0 ? QLatin1Char('1') : QLatin1Char('0')) + endV; break;
    case Cell::Type::Error: out += v; appendEscaped(out, cell.m_text); out += endV; break;
    case Cell::Type::String:
        if (cell.m_sharedString >= 0 && !formula) {
            out += v + QString::number(cell.m_sharedString) + endV;
        } else if (formula) {
            out += v;
            appendEscaped(out, cell.m_text);
            out += endV;
        } else {
            out += QLatin1Char('<') + prefix + QLatin1String("is><") + prefix + QLatin1String("t xml:space=\"preserve\">");
            appendEscaped(out, cell.m_text);
            out += QLatin1String("</") + prefix + QLatin1String("t></") + prefix + QLatin1String("is>");
        }
        break;
    case Cell::Type::Empty: break;
    }
    out += QLatin1String("</") + prefix + QLatin1String("c>");
}

void SheetXml::appendSheetData(QString& out, const Worksheet& sheet, const QString& prefix)
{
    out += QLatin1Char('<') + prefix + QLatin1String("sheetData>");
    for (const auto& [number, row] : sheet.m_rows) {
        if (row.cells.empty() && row.attributes.isEmpty() && row.height <= 0)
            continue;
        out += QLatin1Char('<') + prefix + QLatin1String("row r=\"") + QString::number(number) + QLatin1Char('"');
        if (row.height > 0)
            out += QLatin1String(" ht=\"") + numberText(row.height) + QLatin1String("\" customHeight=\"1\"");
        out += row.attributes;
        if (row.cells.empty()) {
            out += QLatin1String("/>");
            continue;
        }
        out += QLatin1Char('>');
        for (const Cell& cell : row.cells)
            appendCell(out, number, cell, prefix);
        out += QLatin1String("</") + prefix + QLatin1String("row>");
    }
    out += QLatin1String("</") + prefix + QLatin1String("sheetData>");
}

QString SheetXml::colsXml(const Worksheet& sheet, const QString& prefix)
{
    if (sheet.m_columns.empty())
        return QString();
    QString out = QLatin1Char('<') + prefix + QLatin1String("cols>");
    for (auto at = sheet.m_columns.begin(); at != sheet.m_columns.end();) {
        auto last = at;
        // Neighbouring columns that look the same share one record.
        for (auto next = std::next(at); next != sheet.m_columns.end() && next->first == last->first + 1 && next->second == at->second; ++next)
            last = next;
        out += QLatin1Char('<') + prefix + QStringLiteral("col min=\"%1\" max=\"%2\"").arg(at->first).arg(last->first);
        if (at->second.width > 0)
            out += QLatin1String(" width=\"") + numberText(at->second.width) + QLatin1String("\" customWidth=\"1\"");
        out += at->second.attributes + QLatin1String("/>");
        at = std::next(last);
    }
    return out + QLatin1String("</") + prefix + QLatin1String("cols>");
}

QString SheetXml::dimensionXml(const Worksheet& sheet, const QString& prefix)
{
    const CellRange range = sheet.dimension();
    QString ref = QStringLiteral("A1");
    if (range.isValid()) {
        ref = cellReference(range.firstRow, range.firstColumn);
        if (range.rowCount() > 1 || range.columnCount() > 1)
            ref += QLatin1Char(':') + cellReference(range.lastRow, range.lastColumn);
    }
    return QLatin1Char('<') + prefix + QLatin1String("dimension ref=\"") + ref + QLatin1String("\"/>");
}

QByteArray SheetXml::newPart(const Worksheet& sheet)
{
    QString out = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    out += dimensionXml(sheet, QString());
    out += QLatin1String("<sheetFormatPr defaultRowHeight=\"15\"/>");
    out += colsXml(sheet, QString());
    appendSheetData(out, sheet, QString());
    out += QLatin1String("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                         "</worksheet>");
    return out.toUtf8();
}

bool SheetXml::patch(const QByteArray& original, const Worksheet& sheet, QByteArray* out, QString* error)
{
    QString xml = QString::fromUtf8(original);
    QHash<QString, ElementSpan> spans;
    if (!findElements(xml, 2, &spans, error))
        return false;
    const ElementSpan data = spans.value(QStringLiteral("sheetData"));
    if (!data.isValid()) {
        *error = QStringLiteral("%1：工作表缺少单元格数据").arg(sheet.name());
        return false;
    }
    // The prefix the part gives the spreadsheet namespace, usually none.
    static const QRegularExpression tagName(QStringLiteral("^<([A-Za-z_][\\w.-]*:)?sheetData"));
    const QString prefix = tagName.match(xml.midRef(data.start, 64)).captured(1);

    struct Edit
    {
        int start;
        int end;
        QString text;
    };
    QVector<Edit> edits;
    QString cells;
    cells.reserve(int(qMin<qint64>(original.size() + 4096, 1 << 28)));
    appendSheetData(cells, sheet, prefix);
    edits.append({data.start, data.end, cells});
    const ElementSpan dimension = spans.value(QStringLiteral("dimension"));
    if (dimension.isValid())
        edits.append({dimension.start, dimension.end, dimensionXml(sheet, prefix)});
    if (sheet.m_columnsChanged) {
        const ElementSpan cols = spans.value(QStringLiteral("cols"));
        if (cols.isValid())
            edits.append({cols.start, cols.end, colsXml(sheet, prefix)});
        else
            edits.append({data.start, data.start, colsXml(sheet, prefix)});
    }
    // Later positions first, and at one position in the order added (cells before columns put in front of them).
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    for (const Edit& edit : qAsConst(edits))
        xml.replace(edit.start, edit.end - edit.start, edit.text);
    *out = xml.toUtf8();
    return true;
}

} // namespace Xlsx
