/*
 * Reads and writes the building blocks of workbook XML: escaped text, cell references,
 * relationship lists and the positions of elements in a document. Reading goes through
 * nextToken(), which turns a DTD or an entity reference into a reader error; the loops here then
 * end at atEnd(), and the hasError() test after them decides between success and a message in
 * *error. appendEscaped() and unescapeText() both rely on startsEscape(), so a change to the
 * _xHHHH_ form must suit both directions. No state is kept between calls.
 */
#include "xmlparts.h"

#include <cctype>


namespace Xlsx {
namespace detail {

QXmlStreamReader::TokenType nextToken(QXmlStreamReader& xml)
{
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        xml.raiseError(QStringLiteral("文档类型声明（DTD）或实体不被接受"));
        return QXmlStreamReader::Invalid;
    }
    return token;
}

QString xmlError(const QXmlStreamReader& xml, const QString& part)
{
    return QStringLiteral("%1 格式错误（第 %2 行）：%3").arg(part).arg(xml.lineNumber()).arg(xml.errorString());
}

bool checkWellFormed(const QByteArray& data, const QString& part, QString* error)
{
    BoundedXmlReader xml(data);
    while (!xml.atEnd())
        nextToken(xml);
    if (!xml.hasError())
        return true;
    *error = xmlError(xml, part);
    return false;
}

namespace {

// Whether the UTF-16 unit at i may stand in XML 1.0 as it is: not a C0 control other than tab,
// LF and CR, not U+FFFE or U+FFFF, and a surrogate only as half of a pair.
bool isXmlChar(const QChar* data, int size, int i)
{
    const ushort c = data[i].unicode();
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    // Each half of a pair looks at its neighbour, so a whole pair passes as two units while a lone
    // half, even at the end of the text, fails and gets escaped.
    if (QChar::isHighSurrogate(c))
        return i + 1 < size && data[i + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return i > 0 && data[i - 1].isHighSurrogate();
    return true;
}

// Pads to four digits because startsEscape() accepts exactly four: the unit 1 becomes _x0001_.
void appendHex(QString& out, ushort c)
{
    out += QLatin1String("_x") + QString::number(c, 16).rightJustified(4, QLatin1Char('0')).toUpper()
           + QLatin1Char('_');
}

// Callers have already matched the '_' at this position; the length test comes first so that the
// at() calls stay inside the text.
bool startsEscape(const QString& text, int at)
{
    if (at + 7 > text.size() || text.at(at + 1) != QLatin1Char('x') || text.at(at + 6) != QLatin1Char('_'))
        return false;
    for (int i = at + 2; i < at + 6; ++i) {
        if (!isxdigit(text.at(i).toLatin1()))
            return false;
    }
    return true;
}

} // namespace

void appendEscaped(QString& out, const QString& text)
{
    const int size = text.size();
    const QChar* data = text.constData();
    for (int i = 0; i < size; ++i) {
        const ushort c = data[i].unicode();
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // An XML parser turns a bare CR into LF, so only a character reference brings it back
        // unchanged.
        case '\r': out += QLatin1String("&#13;"); break;
        case '_':
            // Only the underscore is escaped: "_x0041_" becomes "_x005F_x0041_", and
            // unescapeText() restores the first seven characters to '_' and copies the rest.
            if (startsEscape(text, i))
                appendHex(out, c); // a literal "_x0041_" stays literal when read back
            else
                out += data[i];
            break;
        default:
            if (isXmlChar(data, size, i))
                out += data[i];
            else
                appendHex(out, c);
        }
    }
}

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

QString keptText(QString text)
{
    // A string that already fits is returned as it is and goes on sharing its data with the
    // caller's copy.
    if (text.capacity() > text.size())
        text.squeeze();
    return text;
}

QString unescapeText(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('_') && startsEscape(text, i)) {
            out += QChar(text.midRef(i + 2, 4).toUShort(nullptr, 16));
            // With the loop's own step this skips all seven characters of the escape. The decoded
            // character is not scanned again, so a restored '_' cannot start a second escape.
            i += 6;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// Letters are digits running from 1 to 26 with no zero, hence the column - 1 in each step. Column
// 28 gives 27 % 26 = 1, 'B', then 27 / 26 = 1, 'A'; the letters come out last first and are
// appended in reverse as "AB". Zero or a negative column appends nothing.
void appendColumnName(QString& out, int column)
{
    char letters[4];
    int count = 0;
    while (column > 0 && count < 4) {
        letters[count++] = char('A' + (column - 1) % 26);
        column = (column - 1) / 26;
    }
    while (count > 0)
        out += QLatin1Char(letters[--count]);
}

QString columnName(int column)
{
    QString name;
    appendColumnName(name, column);
    return name;
}

QString cellReference(int row, int column)
{
    return columnName(column) + QString::number(row);
}

namespace {

ushort code(QChar c)
{
    return c.unicode();
}

ushort code(char c)
{
    // Through uchar a byte above 0x7F stays in 128 to 255 instead of being sign-extended.
    return uchar(c);
}

} // namespace

// Accepts an optional '$' before the letters and before the digits, so "$AB$12" gives column 1 *
// 26 + 2 = 28 and row 12. *row and *column are written only on success.
template <typename Char>
bool parseCellReference(const Char* text, int size, int* row, int* column)
{
    int i = 0;
    int col = 0;
    if (i < size && code(text[i]) == '$')
        ++i;
    for (; i < size; ++i) {
        const ushort c = code(text[i]);
        if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else
            break;
        // Testing inside the loop keeps long input from overflowing the int; "XFD" is 16384 and
        // passes, "XFE" is refused. The row limit below works the same way.
        if (col > 16384)
            return false;
    }
    if (i < size && code(text[i]) == '$')
        ++i;
    // Refuses text without column letters, and text that ends before any row digit, such as "AB"
    // or "AB$".
    if (col == 0 || i == size)
        return false;
    int r = 0;
    for (; i < size; ++i) {
        const ushort c = code(text[i]);
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + (c - '0');
        if (r > 1048576)
            return false;
    }
    if (r == 0)
        return false;
    *row = r;
    *column = col;
    return true;
}

// The template's body is in this source file, so other files can link only against the character
// types instantiated here.
template bool parseCellReference<QChar>(const QChar*, int, int*, int*);
template bool parseCellReference<char>(const char*, int, int*, int*);

// A leading '/' means the package root; otherwise the target starts from the source part's folder.
// From "xl/worksheets/sheet1.xml", "../media/a.png" gives "xl/media/a.png". A ".." with no folder
// left to remove is ignored.
QString resolveTarget(const QString& sourcePart, const QString& target)
{
    QString path;
    if (target.startsWith(QLatin1Char('/'))) {
        path = target.mid(1);
    } else {
        const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        path = (slash >= 0 ? sourcePart.left(slash + 1) : QString()) + target;
    }
    QStringList parts;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (segment != QLatin1String("."))
            parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

QString relationshipsPartOf(const QString& part)
{
    // Without a slash this is -1, so left(0) is empty and mid(0) is the whole name.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QLatin1String("_rels/") + part.mid(slash + 1) + QLatin1String(".rels");
}

bool readRelationships(const QByteArray& data, const QString& sourcePart,
                       QHash<QString, Relationship>* relationships, QString* error)
{
    BoundedXmlReader xml(data);
    while (!xml.atEnd()) {
        if (nextToken(xml) != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        Relationship relationship;
        relationship.type = attributes.value(QLatin1String("Type")).toString();
        const QString target = attributes.value(QLatin1String("Target")).toString();
        // An external target does not name a part of the package, so it is kept as written.
        relationship.target = attributes.value(QLatin1String("TargetMode")) == QLatin1String("External")
                                  ? target
                                  : resolveTarget(sourcePart, target);
        // A repeated Id replaces the earlier entry. Entries stored before an XML error stay in the
        // hash, so callers must go by the return value.
        relationships->insert(attributes.value(QLatin1String("Id")).toString(), relationship);
    }
    if (xml.hasError()) {
        *error = xmlError(xml, relationshipsPartOf(sourcePart));
        return false;
    }
    return true;
}

// Offsets index the given string. At depth 2, "<r><a>x</a></r>" gives start 3, closeStart 7 and
// end 11 for "a". Names already in *spans are skipped, so it should come in empty.
bool findElements(const QString& xml, int depth, QHash<QString, ElementSpan>* spans, QString* error)
{
    // The reader's offset after a tag is exact (just past its '>'), but after other tokens it may
    // already stand past the next '<': so a tag's start is found from its own end, never from
    // where the token before it stopped. No '<' can occur inside a tag.
    BoundedXmlReader reader(xml);
    int level = 0;
    QString open;
    const auto tagStart = [&xml](int tagEnd) { return int(xml.lastIndexOf(QLatin1Char('<'), tagEnd - 1)); };
    while (!reader.atEnd()) {
        const auto token = nextToken(reader);
        const int offset = int(reader.characterOffset());
        if (token == QXmlStreamReader::StartElement) {
            ++level;
            if (level == depth && !spans->contains(reader.name().toString())) {
                open = reader.name().toString();
                ElementSpan span;
                span.start = tagStart(offset);
                // An element written <a/> reports its end at the same offset as its start.
                span.closeStart = offset;
                spans->insert(open, span);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // A later element of a recorded name leaves open empty, so its end tag does not
            // overwrite the first span.
            if (level == depth && !open.isEmpty()) {
                ElementSpan& span = (*spans)[open];
                // Until here closeStart holds the offset just after the start tag. An equal offset
                // now means <a/>; "<a></a>" ends four characters later and gets a real position.
                span.closeStart = offset == span.closeStart ? -1 : tagStart(offset);
                span.end = offset;
                open.clear();
            }
            // Lowered only after the test above, so that an end tag is compared at the same level
            // as its start tag.
            --level;
        }
    }
    if (reader.hasError()) {
        *error = reader.errorString();
        return false;
    }
    return true;
}

} // namespace detail
} // namespace Xlsx
