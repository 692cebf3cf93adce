/*
 * Learns from a loaded styles part which cell formats show dates and how many fonts, fills,
 * borders and cell formats it holds, then turns new formats into XML entries numbered after those.
 * parse() sets the counts that styleFor() adds to, so it has to run before the first format is
 * added; a new workbook skips it and relies on the defaults in the header. styleFor() gathers
 * entries in the m_new lists. On saving, newPart() writes them behind a fixed set of default
 * entries, while patch() inserts them into the text of the loaded part.
 */
#include "stylesheet.h"

#include "xmlparts.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace Xlsx {
namespace detail {

namespace {

// Alpha is written as FF whatever the colour's own alpha is, so transparency is dropped. Red 255,
// green 128, blue 0 gives FFFF8000.
QString argb(const QColor& color)
{
    return QStringLiteral("FF%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The entries are complete elements, so nothing has to stand between them.
QString sectionText(const QStringList& entries)
{
    return entries.join(QString());
}

} // namespace

// Used for ids the part gives no format code for; parse() looks for a custom code first.
bool StyleSheet::isDateFormatId(int id)
{
    // Built-in date and time formats, including the ones Chinese-locale workbooks use (27-36, 50-58).
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Looks for the first date or time letter that is neither quoted, escaped nor inside brackets.
// "yyyy-mm-dd" is a date at its first character, while 0.00"d" is not, because its d is quoted
// text.
bool StyleSheet::isDateFormatCode(const QString& code)
{
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        switch (c.toLower().unicode()) {
        case '"': quoted = true; break;
        case '\\': case '_': case '*': ++i; break; // the next character is literal or padding
        case '[': {
            // [h], [mm], [ss] are elapsed times; [Red], [$-804] and conditions are not.
            const int close = code.indexOf(QLatin1Char(']'), i);
            // A bracket that is never closed ends the scan, and the code counts as no date.
            if (close < 0)
                return false;
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            // An elapsed time is one letter repeated: "hh" holds h twice in two characters and
            // passes, while "red" holds r once in three and fails.
            if (!inner.isEmpty() && inner.count(inner.at(0)) == inner.size() && QStringLiteral("hms").contains(inner.at(0)))
                return true;
            // Continuing at the closing bracket keeps letters inside it, such as the d of [Red],
            // from being taken for a day.
            i = close;
            break;
        }
        case 'y': case 'm': case 'd': case 'h': case 's':
            return true;
        default: break;
        }
    }
    return false;
}

// The text is copied out because the attribute values only refer to the reader's data. An id given
// twice keeps its last code.
void StyleSheet::readNumberFormat(const QXmlStreamReader& xml)
{
    const auto attributes = xml.attributes();
    m_numberFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                           attributes.value(QLatin1String("formatCode")).toString());
}

// Walks the part by depth: 1 is the root, 2 a section such as fonts, 3 an entry of it and 4 a
// child of an entry. The depth goes up before a start tag is handled and down after an end tag is,
// so both see the same number for one element.
bool StyleSheet::parse(const QByteArray& data, QString* error)
{
    BoundedXmlReader xml(data);
    QString section;
    int depth = 0;
    // Counted locally, so the default counts stay in place unless the part is read to its end
    // without an error.
    int fonts = 0, fills = 0, borders = 0;
    bool firstFont = true;
    while (!xml.atEnd()) {
        const auto token = nextToken(xml);
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                section.clear();
            // Children of the first font matter only until it ends; after this no later font can
            // change the base name or size.
            if (depth == 3 && section == QLatin1String("fonts"))
                firstFont = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringRef name = xml.name();
        if (depth == 2) {
            section = name.toString();
        } else if (depth == 3) {
            if (section == QLatin1String("numFmts") && name == QLatin1String("numFmt"))
                readNumberFormat(xml);
            else if (section == QLatin1String("fonts") && name == QLatin1String("font"))
                ++fonts;
            else if (section == QLatin1String("fills") && name == QLatin1String("fill"))
                ++fills;
            else if (section == QLatin1String("borders") && name == QLatin1String("border"))
                ++borders;
            else if (section == QLatin1String("cellXfs") && name == QLatin1String("xf"))
                m_xfNumberFormats.append(xml.attributes().value(QLatin1String("numFmtId")).toInt());
        } else if (depth == 4 && section == QLatin1String("fonts") && fonts == 1 && firstFont) {
            // The first font is the base font: fontXml() takes the name or size from it when a
            // format sets none.
            const QString value = xml.attributes().value(QLatin1String("val")).toString();
            if (name == QLatin1String("name") && !value.isEmpty())
                m_baseFontName = value;
            else if (name == QLatin1String("sz") && !value.isEmpty())
                m_baseFontSize = value;
        }
    }
    if (xml.hasError()) {
        *error = xmlError(xml, QStringLiteral("xl/styles.xml"));
        return false;
    }
    // From here the counts serve as the first free indexes. With 3 fonts loaded (0 to 2), the
    // first new font becomes number 3.
    m_fonts = fonts;
    m_fills = fills;
    m_borders = borders;
    m_xfs = m_xfNumberFormats.size();
    m_dateStyles.clear();
    // Each number format is looked at once, however many cell formats use it: a long format
    // code under every one of thousands of cell formats took the product of the two.
    QHash<int, bool> dateFormats;
    // A format code given in the part wins over the built-in meaning of the same id.
    for (int id : qAsConst(m_xfNumberFormats)) {
        auto known = dateFormats.constFind(id);
        if (known == dateFormats.constEnd()) {
            const auto custom = m_numberFormats.constFind(id);
            known = dateFormats.insert(id, custom != m_numberFormats.constEnd() ? isDateFormatCode(*custom)
                                                                                 : isDateFormatId(id));
        }
        // One entry per cell format in file order, so a cell's style index can be looked up
        // directly by isDateStyle().
        m_dateStyles.append(*known);
    }
    return true;
}

// Entries are compared by their XML text, so equal formats share one index. With base 5 and two
// entries in the list, a new entry gets 7, and asking for it again gives 7 as well.
int StyleSheet::addOnce(QStringList& list, const QString& entry, int base)
{
    int index = list.indexOf(entry);
    if (index < 0) {
        index = list.size();
        list.append(entry);
    }
    return base + index;
}

// A size or name the format leaves out comes from the base font, so a format that only sets bold
// keeps the look of the workbook's first font.
QString StyleSheet::fontXml(const Format& format) const
{
    QString xml = QStringLiteral("<font>");
    if (format.fontBold())
        xml += QLatin1String("<b/>");
    xml += QStringLiteral("<sz val=\"%1\"/>").arg(format.fontSize() > 0 ? QString::number(format.fontSize()) : m_baseFontSize);
    if (format.fontColor().isValid())
        xml += QStringLiteral("<color rgb=\"%1\"/>").arg(argb(format.fontColor()));
    xml += QStringLiteral("<name val=\"%1\"/>").arg(escaped(format.fontName().isEmpty() ? m_baseFontName : format.fontName()));
    return xml + QLatin1String("</font>");
}

// A solid pattern is painted in its foreground colour, which is why the fill colour goes into
// fgColor.
QString StyleSheet::fillXml(const Format& format)
{
    return QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"%1\"/><bgColor indexed=\"64\"/>"
                          "</patternFill></fill>")
        .arg(argb(format.fillColor()));
}

QString StyleSheet::borderXml(const Format& format)
{
    if (format.border() == Format::Border::None)
        return QStringLiteral("<border><left/><right/><top/><bottom/><diagonal/></border>");
    QString xml = QStringLiteral("<border>");
    for (const char* side : {"left", "right", "top", "bottom"})
        xml += QStringLiteral("<%1 style=\"thin\"><color indexed=\"64\"/></%1>").arg(QLatin1String(side));
    return xml + QLatin1String("<diagonal/></border>");
}

// Builds the cell format from indexes of its font, fill and border, with 0 standing for the
// default where the format sets none. In a new workbook the first format with only a font gets
// font 1, fill 0, border 0 and cell format 1.
int StyleSheet::styleFor(const Format& format)
{
    if (format.isEmpty())
        return 0;
    // These three come before the cell format because its text contains their indexes. Equal
    // formats therefore give equal text, which addOnce() recognises.
    const int font = format.hasFont() ? addOnce(m_newFonts, fontXml(format), m_fonts) : 0;
    const int fill = format.hasFill() ? addOnce(m_newFills, fillXml(format), m_fills) : 0;
    const int border = format.hasBorder() ? addOnce(m_newBorders, borderXml(format), m_borders) : 0;
    QString xf = QStringLiteral("<xf numFmtId=\"0\" fontId=\"%1\" fillId=\"%2\" borderId=\"%3\" xfId=\"0\"").arg(font).arg(fill).arg(border);
    if (format.hasFont())
        xf += QLatin1String(" applyFont=\"1\"");
    if (format.hasFill())
        xf += QLatin1String(" applyFill=\"1\"");
    if (format.hasBorder())
        xf += QLatin1String(" applyBorder=\"1\"");
    if (format.hasAlignment()) {
        // Both tables are indexed by the enum's value, so their order has to follow the enums. The
        // null entry at 0 leaves the attribute out.
        static const char* horizontal[] = {nullptr, "left", "center", "right"};
        static const char* vertical[] = {nullptr, "center", "top"};
        xf += QLatin1String(" applyAlignment=\"1\"><alignment");
        if (const char* h = horizontal[int(format.horizontalAlignment())])
            xf += QStringLiteral(" horizontal=\"%1\"").arg(QLatin1String(h));
        if (const char* v = vertical[int(format.verticalAlignment())])
            xf += QStringLiteral(" vertical=\"%1\"").arg(QLatin1String(v));
        xf += QLatin1String("/></xf>");
    } else {
        xf += QLatin1String("/>");
    }
    const int index = addOnce(m_newXfs, xf, m_xfs);
    // Added formats use number format 0, which is no date. Padding keeps the list as long as the
    // highest index: in a new workbook it is empty, and the first format, index 1, makes it two
    // entries long.
    while (m_dateStyles.size() <= index)
        m_dateStyles.append(false);
    return index;
}

// Used when no styles part was parsed, so the counts are still the header's defaults: 1 font, 2
// fills, 1 border and 1 cell format. The default entries written here have to match those numbers,
// or the indexes given out by styleFor() would point at the wrong entries.
QByteArray StyleSheet::newPart() const
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    xml += QStringLiteral("<fonts count=\"%1\"><font><sz val=\"%2\"/><name val=\"%3\"/><family val=\"2\"/></font>%4</fonts>")
               .arg(m_fonts + m_newFonts.size()).arg(m_baseFontSize, escaped(m_baseFontName), sectionText(m_newFonts));
    // These two fixed fills are why fills start counting at 2: the first added fill is entry 2.
    xml += QStringLiteral("<fills count=\"%1\"><fill><patternFill patternType=\"none\"/></fill>"
                          "<fill><patternFill patternType=\"gray125\"/></fill>%2</fills>")
               .arg(m_fills + m_newFills.size()).arg(sectionText(m_newFills));
    xml += QStringLiteral("<borders count=\"%1\"><border><left/><right/><top/><bottom/><diagonal/></border>%2</borders>")
               .arg(m_borders + m_newBorders.size()).arg(sectionText(m_newBorders));
    xml += QStringLiteral("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    xml += QStringLiteral("<cellXfs count=\"%1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>%2</cellXfs>")
               .arg(m_xfs + m_newXfs.size()).arg(sectionText(m_newXfs));
    xml += QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                          "</styleSheet>");
    return xml.toUtf8();
}

bool StyleSheet::patch(const QByteArray& original, QByteArray* out, QString* error) const
{
    QString xml = QString::fromUtf8(original);
    QHash<QString, ElementSpan> spans;
    if (!findElements(xml, 2, &spans, error))
        return false;
    struct Addition
    {
        ElementSpan span;
        QString entries;
        int count;
    };
    QVector<Addition> additions;
    // A section without new entries gets no addition, so its text stays as loaded.
    const auto add = [&](const char* section, const QStringList& entries, int base) {
        if (!entries.isEmpty())
            additions.append({spans.value(QLatin1String(section)), sectionText(entries), base + entries.size()});
    };
    add("fonts", m_newFonts, m_fonts);
    add("fills", m_newFills, m_fills);
    add("borders", m_newBorders, m_borders);
    add("cellXfs", m_newXfs, m_xfs);
    // The spans were measured once on the unchanged text. Working from the last section to the
    // first keeps the offsets of those still to come valid.
    std::sort(additions.begin(), additions.end(), [](const Addition& a, const Addition& b) { return a.span.start > b.span.start; });
    static const QRegularExpression count(QStringLiteral("\\bcount=\"\\d*\""));
    for (const Addition& addition : qAsConst(additions)) {
        // Without an end tag there is no place to insert the entries, so the save stops here.
        if (addition.span.closeStart < 0) {
            *error = QStringLiteral("xl/styles.xml 缺少格式表，无法添加格式");
            return false;
        }
        // The entries go in before the start tag is edited: a count growing from 9 to 10 lengthens
        // the tag and would shift closeStart.
        xml.insert(addition.span.closeStart, addition.entries);
        const int tagEnd = xml.indexOf(QLatin1Char('>'), addition.span.start);
        QString tag = xml.mid(addition.span.start, tagEnd - addition.span.start);
        // A start tag without a count attribute is left without one.
        tag.replace(count, QStringLiteral("count=\"%1\"").arg(addition.count));
        xml.replace(addition.span.start, tagEnd - addition.span.start, tag);
    }
    *out = xml.toUtf8();
    return true;
}

} // namespace detail
} // namespace Xlsx
