/*
 * Reads the rows, cells and columns of a sheet and the shared strings, and writes sheets back as
 * XML. read tries the byte scanner first and, when that gives up, clears the sheet and uses the
 * XML reader; both ways share setValue, placeCell and finishRow. Big sheets are cut at row tags
 * and scanned side by side into separate Worksheets, which are then joined in order, and
 * PieceReader does the like for a part that arrives bit by bit. Counters in the Worksheet carry
 * the read limits through these steps. For saving, newPart builds a whole part, while patch
 * replaces the changed elements inside the original text.
 */
#include "sheetxml.h"

#include "xlsxdocument.h"

#include "bytescanner.h"
#include "formulatext.h"
#include "stylesheet.h"
#include "xmlparts.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

namespace Xlsx {

using namespace detail;

namespace {

// A t="d" cell's ISO 8601 text ("2024-01-02", "2024-01-02T12:30:00", "12:30:00", with or
// without a zone, which is ignored: the sheet shows the time as written).
double serialOfIsoDate(const QString& text, bool date1904, bool* ok)
{
    const int split = text.indexOf(QRegularExpression(QStringLiteral("[T ]")));
    // A '-' may also belong to a zone. In "T12:30:00-05:00" the T stands at 0, so the text is a
    // time; in "2024-01-02T12:30:00" it stands at 10, after a full date.
    const bool hasDate = text.contains(QLatin1Char('-')) && (split < 0 || split >= 8);
    QDate date;
    QString timeText = text;
    if (hasDate) {
        date = QDate::fromString(split < 0 ? text : text.left(split), Qt::ISODate);
        timeText = split < 0 ? QString() : text.mid(split + 1);
    } else if (timeText.startsWith(QLatin1Char('T'))) {
        timeText.remove(0, 1);
    }
    // Removes a zone at the end: "12:30:00+05:30" becomes "12:30:00". A date without a time has
    // left timeText empty, so its "-02" is not at risk.
    timeText.remove(QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d(:?\\d\\d)?)$")));
    // A date alone means midnight; QTime() would be invalid and fail the cell.
    const QTime time = timeText.isEmpty() ? QTime(0, 0) : QTime::fromString(timeText, Qt::ISODateWithMs);
    *ok = (!hasDate || date.isValid()) && time.isValid();
    return *ok ? serialOfDateTime(date, time, date1904) : 0;
}

QString numberText(double value)
{
    // The shortest digits that read back as the same double: 0.1 is written as 0.1, and saving
    // loses no precision.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

SheetXml::Limits SheetXml::Limits::forFileSize(qint64 bytes)
{
    // Even an empty file is allowed 1048576 items, and a negative size counts as empty. The fixed
    // maximum still caps each kind below.
    const qint64 allowance = (qint64(1) << 20) + itemsPerFileByte * qMax<qint64>(0, bytes);
    Limits limits;
    limits.cells = qMin(Worksheet::maxReadCells, allowance);
    limits.sharedStrings = qMin(maxSharedStrings, allowance);
    // A record over every column of the sheet is a few bytes: the columns it names count too.
    limits.columnRecords = qMin(maxColumnRecords, allowance);
    return limits;
}

// The blank comes first, so results can be strung together right behind a tag name. The value is
// escaped but the name is not, so it must be a valid XML name already.
void SheetXml::appendAttribute(QString& out, const QString& name, const QString& value)
{
    out += QLatin1Char(' ') + name + QLatin1String("=\"");
    appendEscaped(out, value);
    out += QLatin1Char('"');
}

// Names are compared with their prefix. The known ones are those the caller handles itself;
// keeping them here too would write them twice on saving.
QString SheetXml::otherAttributes(const QXmlStreamReader& xml, std::initializer_list<const char*> known)
{
    QString out;
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        const QStringRef name = attribute.qualifiedName();
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == QLatin1String(k); }))
            appendAttribute(out, name.toString(), attribute.value().toString());
    }
    return out;
}

QString SheetXml::readStringItem(QXmlStreamReader& xml)
{
    // Plain text of a string item: its own <t>, or the <t> of every rich-text run. Phonetic
    // guides (<rPh>) are not part of the text.
    QString text;
    // The reader stands on the item's start tag, which is level 1. readElementText and
    // skipCurrentElement consume the end tags of their elements, so those do not touch the depth.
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
    // The result is already unescaped, which the inline string case of setValue counts on.
    return unescapeText(text);
}

QString SheetXml::tooManyStrings(qint64 limit)
{
    return QStringLiteral("共享字符串过多（超过 %1 个）").arg(limit);
}

bool SheetXml::readSharedStrings(const QByteArray& data, qint64 limit, QVector<QString>* strings, QString* error)
{
    if (readSharedStringsQuickly(data, limit, strings))
        return true;
    // The quick pass stops right after the string that crosses the limit, so the size tells this
    // refusal from a part that was merely too unusual to scan.
    if (strings->size() > limit) {
        *error = tooManyStrings(limit);
        strings->clear();
        return false;
    }
    strings->clear();
    BoundedXmlReader xml(data);
    while (!xml.atEnd()) {
        const auto token = nextToken(xml);
        // Cells refer to strings by position, so an empty item must be appended like the others or
        // later indexes would shift.
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings->append(keptText(readStringItem(xml)));
        // Raising an error ends the loop and lets the limit take the same way out as malformed
        // XML.
        if (strings->size() > limit)
            xml.raiseError(tooManyStrings(limit));
    }
    if (xml.hasError()) {
        *error = xmlError(xml, QStringLiteral("xl/sharedStrings.xml"));
        return false;
    }
    return true;
}

// Reduces the t attribute to one letter: n, s, b, e and d stand for themselves, a missing type is
// n, inlineStr is i, and the rest, such as str, is a capital S to keep it apart from the shared s.
// scanCell makes the same choice from bytes.
char SheetXml::typeCode(const QString& type)
{
    if (type.isEmpty() || type == QLatin1String("n"))
        return 'n';
    if (type == QLatin1String("s") || type == QLatin1String("b") || type == QLatin1String("e") || type == QLatin1String("d"))
        return type.at(0).toLatin1();
    return type == QLatin1String("inlineStr") ? 'i' : 'S';
}

// Has to run before setValue: a cell of type d sets m_date to true there, and a later call here
// would overwrite that with what the style says.
void SheetXml::setStyle(Cell& cell, int style, const Context& context)
{
    cell.m_style = style;
    cell.m_date = context.styles->isDateStyle(style);
    cell.m_date1904 = context.date1904;
}

// Keeps the text for use and the index for saving, where appendCell writes the index instead of
// the text. An index outside the table leaves the cell as it was.
bool SheetXml::setSharedString(Cell& cell, int index, const Context& context)
{
    if (index < 0 || index >= context.sharedStrings->size())
        return false;
    cell.m_text = context.sharedStrings->at(index);
    cell.m_sharedString = index;
    cell.m_type = Cell::Type::String;
    return true;
}

// Returns false just for a bad shared string index. A number or date that cannot be parsed makes
// the cell empty without an error.
bool SheetXml::setValue(Cell& cell, char type, const QString& value, const Context& context, QString* error)
{
    bool ok = false;
    switch (type) {
    case 'n':
        cell.m_number = value.toDouble(&ok);
        cell.m_type = ok ? Cell::Type::Number : Cell::Type::Empty;
        break;
    case 's':
        // Text that is no number converts to index 0, which may well exist, so ok is checked
        // besides the lookup. It is set while the arguments are evaluated, before the right-hand
        // test reads it.
        if (!setSharedString(cell, value.toInt(&ok), context) || !ok) {
            *error = QStringLiteral("共享字符串编号无效：%1").arg(value);
            return false;
        }
        break;
    case 'b':
        // Any text other than 1 or true counts as false.
        cell.m_number = (value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true")) ? 1 : 0;
        cell.m_type = Cell::Type::Boolean;
        break;
    case 'e':
        cell.m_text = keptText(value);
        cell.m_type = Cell::Type::Error;
        break;
    case 'd':
        cell.m_number = serialOfIsoDate(value.trimmed(), context.date1904, &ok);
        // The cell becomes a serial number and counts as a date whatever its style; when saved it
        // is written as a plain number.
        cell.m_date = true;
        cell.m_type = ok ? Cell::Type::Number : Cell::Type::Empty;
        break;
    default:
        // 'i' (inline string, already unescaped) and 'S' (text result of a formula)
        cell.m_text = keptText(type == 'i' ? value : unescapeText(value));
        cell.m_type = Cell::Type::String;
    }
    return true;
}

bool SheetXml::readCell(QXmlStreamReader& xml, const Context& context, Cell& cell, QString* error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const char type = typeCode(attributes.value(QLatin1String("t")).toString());
    // A missing s attribute converts to 0, the default style.
    setStyle(cell, attributes.value(QLatin1String("s")).toInt(), context);
    QString value;
    bool hasValue = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // The child elements below consume their own end tags, so the first end tag seen here is
        // the cell's.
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
            // The attributes must be taken before readElementText, which moves the reader off the
            // start tag. Attributes, separator and text in this order are what FormulaElement::of
            // splits again.
            QString formula = otherAttributes(xml, {});
            formula += formulaSeparator;
            formula += xml.readElementText();
            cell.m_formula = keptText(formula);
        } else {
            xml.skipCurrentElement();
        }
    }
    // A cell without a value, such as one that has a style alone, is fine and skips setValue.
    return !hasValue || setValue(cell, type, value, context, error);
}

bool SheetXml::readColumn(const QXmlStreamReader& xml, Worksheet* sheet, QString* error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    // Clamped to the sheet. Missing attributes give 1 and 0, so the loop at the end does not run.
    const int first = qMax(1, attributes.value(QLatin1String("min")).toInt());
    const int last = qMin(Worksheet::maxColumns, attributes.value(QLatin1String("max")).toInt());
    // Counts columns rather than records: min 2 and max 5 cost 4. An empty or reversed range still
    // costs 1, so a flood of those meets the limit too.
    sheet->m_columnRecordsRead += qMax(1, last - first + 1);
    if (sheet->m_columnRecordsRead > sheet->m_columnRecordLimit) {
        *error = QStringLiteral("%1：列记录过多（整个工作簿超出读取上限）").arg(sheet->name());
        return false;
    }
    Worksheet::Column column;
    column.width = attributes.value(QLatin1String("width")).toDouble();
    // The attributes left out are those that colsXml writes itself from the column's number and
    // width.
    column.attributes = otherAttributes(xml, {"min", "max", "width", "customWidth"});
    for (int c = first; c <= last; ++c)
        sheet->m_columns[c] = column;
    return true;
}

// A row without a number follows the one before it; callers start at 0, so the first becomes row
// 1. Text that is no number converts to 0 and is refused. *rowNumber changes on success alone.
bool SheetXml::startRow(Worksheet* sheet, const QString& reference, int* rowNumber, QString* error)
{
    const int number = reference.isEmpty() ? *rowNumber + 1 : reference.toInt();
    if (number < 1 || number > Worksheet::maxRows) {
        *error = QStringLiteral("%1：行号无效：%2").arg(sheet->name(), reference);
        return false;
    }
    *rowNumber = number;
    return true;
}

// Keeps the rightmost cell of the row at the back of the vector while cells arrive in whatever
// order. finishRow has to be called once the row is complete.
bool SheetXml::placeCell(Worksheet* sheet, Worksheet::Row* row, Cell&& cell, QString* error)
{
    // A cell without a reference that follows one in the last column gets a column past the limit
    // and ends here.
    if (cell.m_column > Worksheet::maxColumns) {
        *error = QStringLiteral("%1：列数超出范围").arg(sheet->name());
        return false;
    }
    // Cells that replace an earlier one count as well. On refusal the counter stays above the
    // limit, which is how read recognises this case afterwards.
    if (++sheet->m_cellsRead > sheet->m_readLimit && !takeFromSharedBudget(sheet)) {
        *error = tooManyCells(sheet);
        return false;
    }
    std::vector<Cell>& cells = row->cells;
    if (cells.empty() || cells.back().column() < cell.m_column) {
        cells.push_back(std::move(cell));
    } else if (cells.back().column() == cell.m_column) {
        cells.back() = std::move(cell);
    } else {
        // A cell left of the rightmost one goes in before it: the row is put in order once it
        // ends (finishRow), as inserting each in its place took the square of a row read from
        // right to left. The rightmost cell stays last, where the next cell without a reference
        // follows it.
        cells.push_back(std::move(cell));
        // Columns A, D and then B give A, B, D. Another A gives A, B, A, D, which finishRow sorts.
        std::swap(cells[cells.size() - 1], cells[cells.size() - 2]);
    }
    return true;
}

void SheetXml::finishRow(Worksheet::Row* row)
{
    std::vector<Cell>& cells = row->cells;
    const auto inOrder = [](const Cell& a, const Cell& b) { return a.column() < b.column(); };
    // Rows that already ascend strictly return here without a sort; the >= also finds two cells in
    // one column.
    if (std::adjacent_find(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.column() >= b.column();
        }) == cells.end())
        return;
    // Cells stand in the order they were read, so of two in one column the later one is kept,
    // as when it overwrote the other.
    std::stable_sort(cells.begin(), cells.end(), inOrder);
    // Keeps the last cell of each run with the same column: 1, 2, 2, 3 leaves 1, the second 2, and
    // 3. The test of kept against it avoids moving a cell onto itself.
    auto kept = cells.begin();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (std::next(it) != cells.end() && std::next(it)->column() == it->column())
            continue;
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    cells.erase(kept, cells.end());
}

QString SheetXml::tooManyCells(const Worksheet* sheet)
{
    return QStringLiteral("%1：单元格过多（整个工作簿超出读取上限）").arg(sheet->name());
}

bool SheetXml::takeFromSharedBudget(Worksheet* sheet)
{
    // Pieces of one sheet read side by side draw on the sheet's limit in chunks, so that together
    // they never hold more cells than the sheet may.
    constexpr qint64 chunk = 65536;
    // A sheet read on its own has no shared budget, so its limit is final.
    if (!sheet->m_sharedBudget)
        return false;
    // fetch_sub returns the value from before, so two threads cannot get the same chunk. With
    // 100000 left, one call gets 65536, the next 34464, and a third sees a negative value and
    // fails.
    const qint64 left = sheet->m_sharedBudget->fetch_sub(chunk);
    if (left <= 0)
        return false;
    sheet->m_readLimit += qMin(chunk, left);
    return true;
}

// Works on the XML reader's characters and on raw bytes. The reference must name the row it stands
// in: C7 inside row 8 is refused.
template <typename Char>
bool SheetXml::cellPosition(const Char* reference, int size, int rowNumber, int* column)
{
    int r = rowNumber;
    return parseCellReference(reference, size, &r, column) && r == rowNumber;
}

// Walks the start tags in one pass, with row pointing at the row being filled. The quick paths
// also call it with the rows cut out, to check the surroundings and read the columns.
bool SheetXml::readFully(const QByteArray& data, const Context& context, Worksheet* sheet, QString* error)
{
    BoundedXmlReader xml(data);
    int rowNumber = 0;
    Worksheet::Row* row = nullptr;
    while (!xml.atEnd()) {
        const auto token = nextToken(xml);
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        // A cell element before the first row has nowhere to go and is passed over.
        if (name == QLatin1String("c") && row) {
            Cell cell;
            // Without a reference a cell stands right of the rightmost one so far, or in column 1.
            cell.m_column = row->cells.empty() ? 1 : row->cells.back().column() + 1;
            const QStringRef reference = xml.attributes().value(QLatin1String("r"));
            if (!reference.isEmpty() && !cellPosition(reference.unicode(), reference.size(), rowNumber, &cell.m_column)) {
                *error = QStringLiteral("%1：单元格位置无效：%2").arg(sheet->name(), reference.toString());
                return false;
            }
            if (!readCell(xml, context, cell, error) || !placeCell(sheet, row, std::move(cell), error))
                return false;
        } else if (name == QLatin1String("row")) {
            // End tags are not looked at, so a row is known to be complete when the next one
            // starts; the last row is finished after the loop.
            if (row)
                finishRow(row);
            const QXmlStreamAttributes attributes = xml.attributes();
            if (!startRow(sheet, attributes.value(QLatin1String("r")).toString(), &rowNumber, error))
                return false;
            // A row number that comes again goes on filling the same row.
            row = &sheet->m_rows[rowNumber];
            // Only a height someone chose is kept; others follow the contents again.
            const QStringRef custom = attributes.value(QLatin1String("customHeight"));
            if (custom == QLatin1String("1") || custom == QLatin1String("true"))
                row->height = attributes.value(QLatin1String("ht")).toDouble();
            row->attributes = otherAttributes(xml, {"r", "spans", "ht", "customHeight"});
        } else if (name == QLatin1String("col")) {
            if (!readColumn(xml, sheet, error))
                return false;
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, sheet->name());
        return false;
    }
    if (row)
        finishRow(row);
    return true;
}

bool SheetXml::read(const QByteArray& data, const Context& context, Worksheet* sheet, QString* error)
{
    // Most sheets are plain enough for the quick scanner; the rest, and every damaged one, go
    // through the full reader, which has the last word and the error message.
    if (!readQuickly(data, context, sheet)) {
        // A sheet past the limit is not read a second time only to be refused again.
        if (sheet->m_cellsRead > sheet->m_readLimit) {
            *error = tooManyCells(sheet);
            return false;
        }
        // The quick pass may have stored part of the sheet and counted its cells and columns. Left
        // in place, they would mix with the second reading and use up the limits twice.
        sheet->m_rows.clear();
        sheet->m_columns.clear();
        sheet->m_cellsRead = 0;
        sheet->m_columnRecordsRead = 0;
        if (!readFully(data, context, sheet, error))
            return false;
    }
    sheet->updateRange();
    return true;
}

namespace {

// Where the content of an element sits (<sheetData> of a sheet, <sst> of the shared strings),
// found by text. The caller checks the rest of the part with the full reader, so a wrong guess
// here only costs time.
bool findContent(const QByteArray& data, const char* element, int* innerStart, int* innerEnd)
{
    // A match at position 0 has no room for the opening bracket before it.
    const int name = data.indexOf(element);
    if (name < 1)
        return false;
    int open = name - 1;
    // Walks back over a namespace prefix to the opening bracket. Meeting '>' or '/' first means
    // the match was text or an end tag.
    while (open > 0 && data.at(open) != '<' && data.at(open) != '>' && data.at(open) != '/')
        --open;
    if (data.at(open) != '<')
        return false;
    const int tagEnd = data.indexOf('>', name);
    if (tagEnd < 0)
        return false;
    // An element closed in its own tag has no inside, so both positions are set just behind it and
    // the whole tag stays in the surroundings.
    if (data.at(tagEnd - 1) == '/') {
        *innerStart = *innerEnd = tagEnd + 1;
        return true;
    }
    // The closing tag must repeat the prefix of the opening one, such as x: before the name. The
    // last occurrence is taken, so an earlier look-alike does not cut the content short.
    const QByteArray closing = "</" + data.mid(open + 1, name - open - 1) + element;
    const int close = data.lastIndexOf(closing);
    if (close <= tagEnd)
        return false;
    *innerStart = tagEnd + 1;
    *innerEnd = close;
    return true;
}

// from_chars ignores the locale and takes neither leading blanks nor a plus sign. The whole text
// must be used up, so "12 " and "+5" return false and are left to the caller's slower way.
bool parseNumber(Bytes text, double* value)
{
    const auto result = std::from_chars(text.data, text.data + text.size, *value);
    return result.ec == std::errc() && result.ptr == text.data + text.size;
}

// Negative numbers pass, so callers check the range themselves.
bool parseIndex(Bytes text, int* value)
{
    const auto result = std::from_chars(text.data, text.data + text.size, *value);
    return result.ec == std::errc() && result.ptr == text.data + text.size;
}

// A missing attribute and an empty one both come back with size 0. Names are compared as written,
// prefix included.
template <int N>
Bytes attributeValue(const ByteScanner::Tag& tag, const char (&name)[N])
{
    for (const ByteScanner::Attribute& attribute : tag.attributes) {
        if (attribute.name == name)
            return attribute.value;
    }
    return Bytes();
}

} // namespace

bool SheetXml::scanStringItem(ByteScanner& scanner, const ByteScanner::Tag& item, QString* text)
{
    if (item.empty)
        return true;
    // The item and the rich-text runs open inside it, however deep a file nests them: a stack,
    // never a call per level.
    std::vector<Bytes> open{item.name};
    ByteScanner::Tag tag;
    while (scanner.ok() && !open.empty()) {
        // Drops whatever text stands between the tags of the item; the string's own text sits
        // inside its t elements.
        scanner.text();
        if (scanner.atEndTag()) {
            if (!scanner.endTag(open.back()))
                return false;
            open.pop_back();
            continue;
        }
        if (!scanner.startTag(&tag))
            return false;
        if (tag.name == "t") {
            if (!tag.empty) {
                *text += scanner.text();
                // The result needs no test here: a mismatch clears ok(), which ends the loop and
                // is returned below.
                scanner.endTag("t");
            }
        } else if (tag.name == "r") {
            if (tag.empty)
                continue;
            // Nesting this deep is left to the full reader, which decides what becomes of the
            // part.
            if (int(open.size()) >= XmlBounds().maxDepth)
                return scanner.stop();
            open.push_back(tag.name);
        } else {
            scanner.skip(tag); // run properties, phonetic guides
        }
    }
    return scanner.ok();
}

// Returning false is no verdict on the cell; it sends the sheet to the full reader. For that
// reason the messages of the shared helpers are thrown away here.
bool SheetXml::scanCell(ByteScanner& scanner, const ByteScanner::Tag& tag, const Context& context, Cell& cell)
{
    const Bytes typeText = attributeValue(tag, "t");
    char type = 'S';
    if (typeText.size == 0)
        type = 'n';
    else if (typeText.size == 1 && strchr("nsbed", typeText.data[0]))
        type = typeText.data[0];
    else if (typeText == "inlineStr")
        type = 'i';
    int style = 0;
    const Bytes styleText = attributeValue(tag, "s");
    // A style that is not a plain whole number is left to the full reader, which reads it more
    // loosely.
    if (styleText.size && !parseIndex(styleText, &style))
        return false;
    setStyle(cell, style, context);
    if (tag.empty)
        return true;
    ByteScanner::Tag child;
    QString ignored;
    while (scanner.ok() && !scanner.atEndTag()) {
        if (!scanner.startTag(&child))
            return false;
        if (child.name == "v" && !child.empty) {
            const Bytes raw = scanner.rawText();
            if (!scanner.endTag("v"))
                return false;
            // Numbers and shared strings, nearly every cell, skip the general path.
            int index = -1;
            // Stays false when the short way does not take the bytes as they are. The general path
            // then resolves entities, and setValue has the final say, also on an index outside the
            // table.
            bool done = false;
            if (type == 'n') {
                done = parseNumber(raw, &cell.m_number);
                if (done)
                    cell.m_type = Cell::Type::Number;
            } else if (type == 's') {
                done = parseIndex(raw, &index) && setSharedString(cell, index, context);
            }
            if (!done) {
                const QString value = ByteScanner::decoded(raw);
                if ((value.size() == 1 && value.at(0).isNull()) || !setValue(cell, type, value, context, &ignored))
                    return false;
            }
        } else if (child.name == "is") {
            QString value;
            if (!scanStringItem(scanner, child, &value) || !setValue(cell, type, unescapeText(value), context, &ignored))
                return false;
        } else if (child.name == "f") {
            QString formula;
            // Values are decoded first because appendAttribute escapes them again; otherwise an
            // escaped ampersand would be escaped twice.
            for (const ByteScanner::Attribute& attribute : child.attributes)
                appendAttribute(formula, attribute.name.toString(), ByteScanner::decoded(attribute.value));
            // Written even when the element is empty, as for a member of a shared formula that has
            // attributes but no text.
            formula += formulaSeparator;
            if (!child.empty) {
                formula += scanner.text();
                if (!scanner.endTag("f"))
                    return false;
            }
            cell.m_formula = keptText(formula);
        } else if (!scanner.skip(child)) {
            return false;
        }
        // Eats the white space between child elements, so that the loop finds a tag next.
        scanner.text();
    }
    return scanner.ok() && scanner.endTag("c");
}

bool SheetXml::scanRow(ByteScanner& scanner, const ByteScanner::Tag& tag, const Context& context, Worksheet* sheet, int* rowNumber)
{
    QString ignored;
    // Row numbers as the writers write them are read from the bytes; anything else the way the
    // full reader reads it.
    const Bytes reference = attributeValue(tag, "r");
    int number = 0;
    if (parseIndex(reference, &number) && number >= 1 && number <= Worksheet::maxRows)
        *rowNumber = number;
    else if (!startRow(sheet, reference.toString(), rowNumber, &ignored))
        return false;
    // try_emplace leaves an existing row alone, so a repeated number goes on filling it.
    const auto at = sheet->m_rows.try_emplace(*rowNumber).first;
    Worksheet::Row* row = &at->second;
    // Rows of a sheet mostly hold as many cells as the one before: no room to spare.
    if (row->cells.empty() && at != sheet->m_rows.begin())
        row->cells.reserve(std::prev(at)->second.cells.size());
    bool customHeight = false;
    // Leaves out the same four attributes as the full reader: the number and height are written
    // from their own fields, and spans is dropped.
    for (const ByteScanner::Attribute& attribute : tag.attributes) {
        if (attribute.name == "customHeight")
            customHeight = attribute.value == "1" || attribute.value == "true";
        else if (!(attribute.name == "r") && !(attribute.name == "spans") && !(attribute.name == "ht"))
            appendAttribute(row->attributes, attribute.name.toString(), ByteScanner::decoded(attribute.value));
    }
    if (customHeight && !parseNumber(attributeValue(tag, "ht"), &row->height))
        return false;
    if (tag.empty)
        return true;
    ByteScanner::Tag child;
    while (scanner.ok() && !scanner.atEndTag()) {
        if (!scanner.startTag(&child))
            return false;
        if (!(child.name == "c")) {
            if (!scanner.skip(child))
                return false;
            continue;
        }
        Cell cell;
        // The same rule as in the full reader: one column right of the rightmost cell, or column
        // 1. A reference, if there is one, then replaces it.
        cell.m_column = row->cells.empty() ? 1 : row->cells.back().column() + 1;
        const Bytes reference = attributeValue(child, "r");
        if (reference.size && !cellPosition(reference.data, reference.size, *rowNumber, &cell.m_column))
            return false;
        if (!scanCell(scanner, child, context, cell) || !placeCell(sheet, row, std::move(cell), &ignored))
            return false;
    }
    finishRow(row);
    return scanner.ok() && scanner.endTag("row");
}

bool SheetXml::readSharedStringsQuickly(const QByteArray& data, qint64 limit, QVector<QString>* strings)
{
    int innerStart = 0, innerEnd = 0;
    if (!findContent(data, "sst", &innerStart, &innerEnd))
        return false;
    // The part without its items goes through the XML reader, so that errors and forbidden
    // constructs around them are found; the scanner then sees the items alone.
    BoundedXmlReader frame(data.left(innerStart) + data.mid(innerEnd));
    while (!frame.atEnd())
        nextToken(frame);
    if (frame.hasError())
        return false;
    ByteScanner scanner(data.constData() + innerStart, data.constData() + innerEnd);
    ByteScanner::Tag tag;
    while (!scanner.atEnd()) {
        if (!scanner.startTag(&tag))
            return false;
        if (!(tag.name == "si")) {
            if (!scanner.skip(tag))
                return false;
            continue;
        }
        QString text;
        if (!scanStringItem(scanner, tag, &text))
            return false;
        strings->append(keptText(unescapeText(text)));
        // Leaves one string more than allowed in the list, which tells readSharedStrings why this
        // stopped.
        if (strings->size() > limit)
            return false;
    }
    return scanner.ok();
}

bool SheetXml::scanRows(const char* begin, const char* end, const Context& context, Worksheet* sheet, bool firstPiece)
{
    ByteScanner scanner(begin, end);
    ByteScanner::Tag tag;
    int rowNumber = 0;
    while (!scanner.atEnd()) {
        // Between rows nothing but another row is accepted; other elements there go to the full
        // reader.
        if (!scanner.startTag(&tag) || !(tag.name == "row"))
            return false;
        // A row without its number follows the one before, which only the first piece knows.
        if (!firstPiece && rowNumber == 0 && attributeValue(tag, "r").size == 0)
            return false;
        if (!scanRow(scanner, tag, context, sheet, &rowNumber))
            return false;
    }
    return scanner.ok();
}

namespace {

// Where the rows of a big sheet are cut into pieces to be scanned side by side: at the start of
// a row tag. A cut that lands in a comment or the like makes the piece before it fail, and the
// sheet is then scanned whole.
std::vector<const char*> rowCuts(const char* begin, const char* end, const QByteArray& prefix)
{
    constexpr qint64 pieceSize = 4 << 20;
    const qint64 size = end - begin;
    // Each piece covers about 4 MiB or more: 10 MiB make two, and less than 8 MiB stay whole.
    // There are no more pieces than the ideal thread count.
    const int pieces = int(qMin<qint64>(QThread::idealThreadCount(), size / pieceSize));
    std::vector<const char*> cuts{begin};
    const QByteArray open = "<" + prefix + "row";
    for (int i = 1; i < pieces; ++i) {
        // Starts from an even division and moves forward to the next row tag, so that no row is
        // split.
        const char* at = begin + size * i / pieces;
        while (at && at < end) {
            at = findBytes(at, end, open.constData(), size_t(open.size()));
            if (!at)
                break;
            const char next = at + open.size() < end ? at[open.size()] : 0;
            // The character after the name must end it, or a longer element name such as rowBreaks
            // would be taken for a row.
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r')
                break;
            at += open.size();
        }
        // One huge row can make two divisions land on the same tag. Such a cut is added once, so
        // the pieces are never empty or out of order.
        if (at && at > cuts.back() && at < end)
            cuts.push_back(at);
    }
    cuts.push_back(end);
    return cuts;
}

} // namespace

bool SheetXml::scanRowsInPieces(const char* begin, const char* end, const QByteArray& prefix, const Context& context,
                                Worksheet* sheet, bool atSheetStart)
{
    const std::vector<const char*> cuts = rowCuts(begin, end, prefix);
    const int pieces = int(cuts.size()) - 1;
    if (pieces <= 1)
        return scanRows(begin, end, context, sheet, atSheetStart);
    std::vector<Worksheet> parts;
    parts.reserve(size_t(pieces));
    std::vector<int> indexes;
    // What the sheet may still hold, shared by all pieces. It lives on this stack frame, which is
    // long enough because blockingMap returns after the last piece is done.
    std::atomic<qint64> budget(sheet->m_readLimit - sheet->m_cellsRead);
    for (int i = 0; i < pieces; ++i) {
        parts.push_back(Worksheet(sheet->name(), sheet->m_styles));
        // A limit of 0 makes the first cell of a piece draw its first chunk from the budget.
        parts.back().m_readLimit = 0;
        parts.back().m_sharedBudget = &budget;
        indexes.push_back(i);
    }
    // One char per piece lets threads write their results side by side; the packed bits of
    // vector<bool> would share bytes and race.
    std::vector<char> scanned(size_t(pieces), 0);
    QtConcurrent::blockingMap(indexes, [&](int i) {
        // A row without a number is acceptable in the very first piece of the sheet alone; later
        // pieces cannot know what came before them.
        scanned[size_t(i)] = scanRows(cuts[size_t(i)], cuts[size_t(i) + 1], context, &parts[size_t(i)], atSheetStart && i == 0);
    });
    if (std::find(scanned.begin(), scanned.end(), 0) != scanned.end()) {
        if (budget <= 0)
            sheet->m_cellsRead = sheet->m_readLimit + 1; // tells the caller why
        return false;
    }
    for (Worksheet& part : parts) {
        sheet->m_cellsRead += part.m_cellsRead;
        if (sheet->m_cellsRead > sheet->m_readLimit)
            return false;
        for (auto& [number, row] : part.m_rows) {
            // The same row in two pieces is rare enough to leave to the caller's full read.
            const size_t before = sheet->m_rows.size();
            // Rows normally ascend from piece to piece, so the end is the right hint. An unchanged
            // size means the number was there already. Rows moved in before such a failure stay in
            // the sheet until the caller clears it.
            sheet->m_rows.emplace_hint(sheet->m_rows.end(), number, std::move(row));
            if (sheet->m_rows.size() == before)
                return false;
        }
    }
    return true;
}

bool SheetXml::readQuickly(const QByteArray& data, const Context& context, Worksheet* sheet)
{
    int innerStart = 0, innerEnd = 0;
    if (!findContent(data, "sheetData", &innerStart, &innerEnd))
        return false;
    // Everything around the cells goes through the full reader: no DTD, well formed, columns.
    QString error;
    // The tags of sheetData stay in the frame with nothing between them, so it is well formed when
    // the surroundings are, and readFully finds columns but no rows.
    const QByteArray frame = data.left(innerStart) + data.mid(innerEnd);
    if (!readFully(frame, context, sheet, &error))
        return false;
    // For a tag written with the prefix x: this yields "x:", and without a prefix an empty string;
    // the row tags are searched for with it.
    const int tagStart = data.lastIndexOf('<', data.indexOf("sheetData"));
    const QByteArray prefix = data.mid(tagStart + 1, data.indexOf("sheetData") - tagStart - 1);
    return scanRowsInPieces(data.constData() + innerStart, data.constData() + innerEnd, prefix, context, sheet);
}

namespace {

// The start of the last row tag in [begin, end) after begin itself: rows before it are complete.
const char* lastRowStart(const char* begin, const char* end, const QByteArray& rowTag)
{
    // Searches backwards and stops short of begin, as the row that starts there is the one whose
    // end is still unknown. When begin comes back, no row is complete yet.
    for (const char* at = end - rowTag.size(); at > begin; --at) {
        if (*at != '<' || memcmp(at, rowTag.constData(), size_t(rowTag.size())) != 0)
            continue;
        const char next = at + rowTag.size() < end ? at[rowTag.size()] : 0;
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r')
            return at;
        if (!next)
            continue; // the tag's name goes on in the next piece
    }
    return begin;
}

} // namespace

// Collects bytes in m_pending and uses up what is complete. The three stages are tested one after
// the other rather than as alternatives, so a single piece that holds the whole part passes
// through them all.
bool SheetXml::PieceReader::take(const char* data, int size)
{
    if (m_refused)
        return false;
    m_pending.append(data, size);
    if (m_stage == Stage::BeforeRows) {
        int innerStart = 0, innerEnd = 0;
        const int name = m_pending.indexOf("sheetData");
        // The name or its tag may be split between two pieces, so nothing is removed until the
        // closing bracket has come.
        const int tagEnd = name < 0 ? -1 : m_pending.indexOf('>', name);
        if (tagEnd < 0)
            return true; // the rows have not begun yet
        const int open = m_pending.lastIndexOf('<', name);
        if (open < 0)
            return false;
        const QByteArray prefix = m_pending.mid(open + 1, name - open - 1);
        if (findContent(m_pending, "sheetData", &innerStart, &innerEnd) && innerStart == innerEnd) {
            m_stage = Stage::AfterRows; // no rows at all
        } else {
            innerStart = tagEnd + 1;
            m_rowTag = "<" + prefix + "row";
            m_closing = "</" + prefix + "sheetData";
            // The frame takes everything up to and including the opening tag. The closing tag and
            // what follows are added in the last stage, which leaves a part without rows.
            m_frame = m_pending.left(innerStart);
            m_pending.remove(0, innerStart);
            m_stage = Stage::InRows;
        }
    }
    if (m_stage == Stage::InRows) {
        const int close = m_pending.indexOf(m_closing);
        const char* begin = m_pending.constData();
        // Until the closing tag is found, the last row stays pending, as its end may not have
        // come. A closing tag cut in two stays behind it in the same way.
        const char* end = close >= 0 ? begin + close : lastRowStart(begin, begin + m_pending.size(), m_rowTag);
        if (end > begin && !scanComplete(begin, end))
            return false;
        m_pending.remove(0, int(end - begin));
        if (close >= 0)
            m_stage = Stage::AfterRows;
    }
    if (m_stage == Stage::AfterRows) {
        m_frame += m_pending;
        m_pending.clear();
    }
    return true;
}

bool SheetXml::PieceReader::scanComplete(const char* begin, const char* end)
{
    // Each piece is read like a sheet of its own and its rows joined to the rows before: a row
    // that comes again, or comes before one already read, leaves the sheet to the whole read.
    Worksheet piece(m_sheet->name(), m_sheet->m_styles);
    // The piece gets what the sheet has left, so the limit holds over all the pieces together.
    piece.m_readLimit = m_sheet->m_readLimit - m_sheet->m_cellsRead;
    // The row tag is an opening bracket, the prefix and "row", so the prefix is 4 characters
    // shorter: "<x:row" has 6 and gives the 2 of "x:".
    const QByteArray prefix = m_rowTag.mid(1, m_rowTag.size() - 4);
    const bool scanned = scanRowsInPieces(begin, end, prefix, m_context, &piece, m_first);
    m_first = false;
    if (!scanned) {
        // Running out of cells is final and carries a message. Other failures leave m_refused
        // unset and just mean that this way of reading does not suit the part.
        if (piece.m_cellsRead > piece.m_readLimit) {
            m_refused = true;
            m_error = tooManyCells(m_sheet);
        }
        return false;
    }
    m_sheet->m_cellsRead += piece.m_cellsRead;
    if (piece.m_rows.empty())
        return true;
    // The map is ordered, so comparing the lowest new row with the highest old one covers the
    // whole piece.
    if (piece.m_rows.begin()->first <= m_lastRow)
        return false;
    m_lastRow = piece.m_rows.rbegin()->first;
    for (auto& [number, row] : piece.m_rows) {
        // With a receiver set, rows are handed on and not kept in the sheet, and rows without
        // cells are not reported.
        if (m_rows) {
            if (!row.cells.empty())
                m_rows->row(number, row.cells);
        } else
            m_sheet->m_rows.emplace_hint(m_sheet->m_rows.end(), number, std::move(row));
    }
    return true;
}

bool SheetXml::PieceReader::finish()
{
    // Call this after the last piece. A part that broke off before the closing tag is still in an
    // earlier stage and is refused here.
    if (m_refused || m_stage != Stage::AfterRows || !m_pending.isEmpty())
        return false;
    // Everything around the cells goes through the full reader: no DTD, well formed, columns.
    QString error;
    if (!readFully(m_frame, m_context, m_sheet, &error))
        return false;
    m_sheet->updateRange();
    return true;
}

// The tags of the cell XML with the part's namespace prefix, made once per sheet.
struct SheetXml::Tags
{
    // The cell and row tags end inside their r attribute, so the reference can be appended
    // directly, and the formula tag is left open for its stored attributes.
    explicit Tags(const QString& prefix)
        : cell(QLatin1Char('<') + prefix + QLatin1String("c r=\"")), cellEnd(QLatin1String("</") + prefix + QLatin1String("c>")),
          value(QLatin1Char('<') + prefix + QLatin1String("v>")), valueEnd(QLatin1String("</") + prefix + QLatin1String("v>")),
          formula(QLatin1Char('<') + prefix + QLatin1Char('f')), formulaEnd(QLatin1String("</") + prefix + QLatin1String("f>")),
          inlineText(QLatin1Char('<') + prefix + QLatin1String("is><") + prefix + QLatin1String("t xml:space=\"preserve\">")),
          inlineTextEnd(QLatin1String("</") + prefix + QLatin1String("t></") + prefix + QLatin1String("is>")),
          row(QLatin1Char('<') + prefix + QLatin1String("row r=\"")), rowEnd(QLatin1String("</") + prefix + QLatin1String("row>")),
          data(QLatin1Char('<') + prefix + QLatin1String("sheetData>")), dataEnd(QLatin1String("</") + prefix + QLatin1String("sheetData>"))
    {
    }
    const QString cell, cellEnd, value, valueEnd, formula, formulaEnd, inlineText, inlineTextEnd, row, rowEnd, data, dataEnd;
};

// row is the row number as text, made once by the caller and used for all cells of the row.
void SheetXml::appendCell(QString& out, const QString& row, const Cell& cell, const Tags& tags)
{
    out += tags.cell;
    appendColumnName(out, cell.column());
    out += row;
    out += QLatin1Char('"');
    if (cell.m_style != 0) {
        out += QLatin1String(" s=\"");
        out += QString::number(cell.m_style);
        out += QLatin1Char('"');
    }
    const bool formula = cell.hasFormula();
    switch (cell.type()) {
    case Cell::Type::Boolean: out += QLatin1String(" t=\"b\""); break;
    case Cell::Type::Error: out += QLatin1String(" t=\"e\""); break;
    case Cell::Type::String:
        // Text that a formula results in is written as str, text from the shared table as an
        // index, and other text inline.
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
        out += tags.formula;
        // The attributes were escaped when they were stored, so they go out as they are; the
        // formula text was stored decoded and is escaped below.
        out += cell.m_formula.leftRef(split);
        out += QLatin1Char('>');
        appendEscaped(out, cell.m_formula.mid(split + 1));
        out += tags.formulaEnd;
    }
    switch (cell.type()) {
    case Cell::Type::Number:
        out += tags.value;
        out += numberText(cell.m_number);
        out += tags.valueEnd;
        break;
    case Cell::Type::Boolean:
        out += tags.value;
        out += cell.m_number != 0 ? QLatin1Char('1') : QLatin1Char('0');
        out += tags.valueEnd;
        break;
    case Cell::Type::String:
        if (!formula) {
            if (cell.m_sharedString >= 0) {
                out += tags.value;
                // The index alone is written, so the shared strings must keep their order for as
                // long as cells refer to them.
                out += QString::number(cell.m_sharedString);
                out += tags.valueEnd;
            } else {
                out += tags.inlineText;
                appendEscaped(out, cell.m_text);
                out += tags.inlineTextEnd;
            }
            break;
        }
        // The text result of a formula is written like an error: as escaped text in the value
        // element.
        Q_FALLTHROUGH();
    case Cell::Type::Error:
        out += tags.value;
        appendEscaped(out, cell.m_text);
        out += tags.valueEnd;
        break;
    case Cell::Type::Empty: break;
    }
    out += tags.cellEnd;
}

void SheetXml::appendSheetData(QString& out, const Worksheet& sheet, const QString& prefix)
{
    const Tags tags(prefix);
    out += tags.data;
    for (const auto& [number, row] : sheet.m_rows) {
        // Rows emptied of cells, attributes and height leave no trace in the file.
        if (row.cells.empty() && row.attributes.isEmpty() && row.height <= 0)
            continue;
        const QString rowText = QString::number(number);
        out += tags.row;
        out += rowText;
        out += QLatin1Char('"');
        // A height is marked as custom because the readers keep no other kind, and without the
        // mark it would be dropped on the next reading.
        if (row.height > 0)
            out += QLatin1String(" ht=\"") + numberText(row.height) + QLatin1String("\" customHeight=\"1\"");
        out += row.attributes;
        if (row.cells.empty()) {
            out += QLatin1String("/>");
            continue;
        }
        out += QLatin1Char('>');
        for (const Cell& cell : row.cells)
            appendCell(out, rowText, cell, tags);
        out += tags.rowEnd;
    }
    out += tags.dataEnd;
}

QString SheetXml::colsXml(const Worksheet& sheet, const QString& prefix)
{
    // No element is written for no columns; in patch the empty text then removes the old one.
    if (sheet.m_columns.empty())
        return QString();
    QString out = QLatin1Char('<') + prefix + QLatin1String("cols>");
    // Equal columns 2, 3 and 4 and another in 6 give two records, 2 to 4 and 6 to 6. Both the
    // number and the look have to follow on for a column to join.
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
    // An empty sheet is given as A1, a single cell as its own reference, and a larger area as its
    // two corners, such as B2:D9.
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
    // The schema fixes the order of these elements, so a new one must go in at its proper place.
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
    // The spans found next count characters of this string, not bytes of the original, so the text
    // must stay unchanged until the edits are applied.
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
    // Includes the colon, so it can be put in front of names directly; it is empty when the
    // element has no prefix.
    const QString prefix = tagName.match(xml.midRef(data.start, 64)).captured(1);

    struct Edit
    {
        int start;
        int end;
        QString text;
    };
    QVector<Edit> edits;
    QString cells;
    // A reservation from the old size spares repeated growing; it is capped at 1 << 28 characters
    // and is no limit on the content.
    cells.reserve(int(qMin<qint64>(original.size() + 4096, 1 << 28)));
    appendSheetData(cells, sheet, prefix);
    edits.append({data.start, data.end, cells});
    const ElementSpan dimension = spans.value(QStringLiteral("dimension"));
    if (dimension.isValid())
        edits.append({dimension.start, dimension.end, dimensionXml(sheet, prefix)});
    // Untouched columns are left as the original has them, so details of their records survive.
    if (sheet.m_columnsChanged) {
        const ElementSpan cols = spans.value(QStringLiteral("cols"));
        // Without an old element the columns are inserted right before the cell data, where the
        // schema wants them.
        if (cols.isValid())
            edits.append({cols.start, cols.end, colsXml(sheet, prefix)});
        else
            edits.append({data.start, data.start, colsXml(sheet, prefix)});
    }
    // Later positions first, and at one position in the order added (cells before columns put in front of them).
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    // Working from back to front keeps the positions of the edits still to come valid, whatever
    // the length of the new text.
    for (const Edit& edit : qAsConst(edits))
        xml.replace(edit.start, edit.end - edit.start, edit.text);
    *out = xml.toUtf8();
    return true;
}

} // namespace Xlsx
