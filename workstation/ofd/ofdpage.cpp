/*
 * Builds the in-memory model of one page from its content XML, charging everything it keeps
 * against fixed limits. OfdPage::load opens a Part, walks its Reader and passes each element down:
 * layer, then text, image or path object, then text codes, glyphs and clips. The parsers share one
 * forward-only reader, so each must leave it on its element's end before its caller moves on. They
 * also share that reader's budget: passing a limit raises an XML error, which ends every loop
 * above it while the records built so far stay in the model. The number and box helpers at the top
 * work on plain strings and need no reader.
 */
#include "ofdpage.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

// ---------------------------------------------------------------- limits

bool OfdBudget::take(qint64 records, qint64 characters, qint64 values)
{
    if (!m_message.isEmpty())
        return false;
    m_records += records;
    m_characters += characters;
    m_values += values;
    // The totals are added before the check, and a total equal to its limit still fits: with
    // 200000 records allowed, the 200000th is taken and the next one sets the message. When one
    // call passes several limits, only the first in this order is named.
    if (m_records > m_maxRecords)
        m_message = QStringLiteral("内容过多（超过 %1 项）").arg(m_maxRecords);
    else if (m_characters > OfdLimits::maxCharacters)
        m_message = QStringLiteral("文字过多（一页超过 %1 个字符）").arg(OfdLimits::maxCharacters);
    else if (m_values > OfdLimits::maxValues)
        m_message = QStringLiteral("数据过多（一页超过 %1 个数值或路径字符）").arg(OfdLimits::maxValues);
    return m_message.isEmpty();
}

// The set is used only as an address to compare and is not dereferenced. Since the key is the pair
// of set and path, a file read into two sets is charged twice.
bool OfdResourceFiles::admit(const QString &path, const void *set)
{
    if (path.isEmpty())
        return true; // its reader says it cannot be opened
    if (m_read.contains(qMakePair(set, path)))
        return false;
    m_read.insert(qMakePair(set, path));
    // The size stays counted even when the file is then refused, so after one refusal for size
    // every later non-empty path is refused too. The path is already in m_read by now, so asking
    // for it again returns false without a second log line.
    m_bytes += QFileInfo(path).size();
    if (m_bytes <= OfdLimits::maxPartSize)
        return true;
    qWarning().noquote() << QStringLiteral("OFD资源文件未读取：资源文件合计过大（超过 %1 字节）：%2")
                                .arg(OfdLimits::maxPartSize)
                                .arg(path);
    return false;
}

// ---------------------------------------------------------------- shared parsing

namespace {

// Calls visit with each run of characters between white space, until visit returns false; no list
// of the parts is made, so a crafted attribute of millions of numbers costs no more than its text.
template <typename Visit>
void eachPart(const QString &text, Visit visit)
{
    const int size = text.size();
    const QChar *data = text.constData();
    int at = 0;
    while (at < size) {
        while (at < size && data[at].isSpace())
            ++at;
        const int start = at;
        while (at < size && !data[at].isSpace())
            ++at;
        // White space at the end of the text leaves start equal to at, so no empty part is
        // visited. The part refers into text without copying it, so visit must not keep it beyond
        // the text's life.
        if (at > start && !visit(text.midRef(start, at - start)))
            return;
    }
}

} // namespace

// Cuts at the first colon, so "ofd:Layer" gives "Layer"; a name without a colon comes back whole.
QStringRef localName(const QStringRef &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// Succeeds only for exactly four readable numbers, taken as x, y, width and height: "0 0 210 297"
// gives a box 210 wide and 297 high at the origin. On failure box is left untouched, which callers
// that ignore the result rely on to keep their earlier or default box.
bool parseBox(const QString &text, QRectF &box)
{
    double values[4];
    int count = 0;
    bool ok = true;
    eachPart(text, [&](const QStringRef &part) {
        // A fifth part is counted but not stored, so it stays out of the array and still makes the
        // count check below fail.
        if (count < 4)
            values[count] = part.toDouble(&ok);
        ++count;
        return ok && count <= 4;
    });
    if (!ok || count != 4)
        return false;
    box = QRectF(values[0], values[1], values[2], values[3]);
    return true;
}

// All or nothing: one unreadable part, or more than maxListEntries numbers, empties the list and
// returns false. Empty text is a success with an empty list, so absent attributes pass.
bool parseNumberList(const QString &text, QList<double> &list)
{
    list.clear();
    bool ok = true;
    eachPart(text, [&](const QStringRef &part) {
        const double value = part.toDouble(&ok);
        if (ok && list.size() >= OfdLimits::maxListEntries)
            ok = false;
        if (ok)
            list.append(value);
        return ok;
    });
    if (!ok)
        list.clear();
    return ok;
}

// For example "10 g 3 5 7" gives 10, 5, 5, 5, 7: "g" moves to Count, 3 is kept as the count, 5 is
// appended three times, and 7 is a plain value again. A count of 0 uses up its value and appends
// nothing; a negative one stops the reading.
bool parseDeltaList(const QString &text, QList<double> &list)
{
    list.clear();
    // The parts in order; "g" starts a repetition of its next two.
    enum { Value, Count, Repeated } expecting = Value;
    int count = 0;
    bool ok = true;
    eachPart(text, [&](const QStringRef &part) {
        if (expecting == Count) {
            count = part.toInt(&ok, 10);
            ok = ok && count >= 0;
            expecting = Repeated;
            return ok;
        }
        if (expecting == Value && part == QLatin1String("g")) {
            expecting = Count;
            return true;
        }
        const double value = part.toDouble(&ok);
        if (!ok)
            return false;
        // A crafted count would otherwise take all memory; no real line has this many characters.
        int times = expecting == Repeated ? qMin(count, maxDeltaRepeat) : 1;
        expecting = Value;
        // Cuts the repetition to the room left, so the list cannot grow past maxListEntries
        // whatever the counts add up to.
        times = qMin(times, OfdLimits::maxListEntries - list.size());
        for (; times > 0; --times)
            list.append(value);
        ok = list.size() < OfdLimits::maxListEntries;
        return ok;
    });
    // Text that ends inside a repetition, such as "4 g 3", returns false. Unlike parseNumberList
    // this clears nothing: the 4 stays in the list, and parseTextCode, which ignores the result,
    // keeps it.
    return ok && expecting == Value;
}

namespace OfdXml {

namespace {

Xlsx::XmlBounds partBounds()
{
    return Xlsx::XmlBounds();
}

} // namespace

Reader::Reader(const QByteArray &data, qint64 maxRecords) : BoundedXmlReader(data, partBounds()), m_budget(maxRecords)
{
    // With namespaces off, prefixes stay in the qualified names as written and need no
    // declaration; isStart and isEnd strip them through localName.
    setNamespaceProcessing(false);
}

bool Reader::take(qint64 records, qint64 characters, qint64 values)
{
    if (m_budget.take(records, characters, values))
        return true;
    refuse(m_budget.message());
    return false;
}

// The first error wins: if the reader has already stopped, neither its error nor m_limit is
// changed. After raiseError the reader counts as being at its end, which is what stops the
// parsers' loops.
void Reader::refuse(const QString &limit)
{
    if (!hasError()) {
        m_limit = limit;
        raiseError(limit);
    }
}

// A limit of the XML bounds is named before one of the budget or part size. Malformed XML alone
// leaves m_limit empty, so it is not reported as a limit.
QString Reader::limitPassed() const
{
    return bounds().ok() ? m_limit : bounds().message();
}

// Every branch creates a Reader, over no bytes when nothing was read, so reader() can be
// dereferenced even if opening failed. A part that is too large still counts as opened and carries
// its refusal in the reader.
Part::Part(const QString &path, qint64 maxRecords) : m_path(path)
{
    QFile file(path);
    m_opened = !path.isEmpty() && file.open(QIODevice::ReadOnly);
    if (!m_opened) {
        m_openError = path.isEmpty() ? QStringLiteral("No such file") : file.errorString();
        m_reader = std::make_unique<Reader>(QByteArray(), maxRecords);
        return;
    }
    // Checked before readAll, so that an oversized file is not brought into memory. A file of
    // exactly maxPartSize bytes is still read.
    if (file.size() > OfdLimits::maxPartSize) {
        m_reader = std::make_unique<Reader>(QByteArray(), maxRecords);
        m_reader->refuse(QStringLiteral("部件过大（超过 %1 字节）").arg(OfdLimits::maxPartSize));
        return;
    }
    m_reader = std::make_unique<Reader>(file.readAll(), maxRecords);
}

Part::~Part() = default;

void Part::finish()
{
    const QString limit = m_reader->limitPassed();
    if (!limit.isEmpty())
        qWarning().noquote() << QStringLiteral("OFD部件未读完：%1：%2").arg(limit, m_path);
}

bool isStart(const QXmlStreamReader &reader, const char *name)
{
    return reader.isStartElement() && localName(reader.qualifiedName()) == QLatin1String(name);
}

bool isEnd(const QXmlStreamReader &reader, const char *name)
{
    return reader.isEndElement() && localName(reader.qualifiedName()) == QLatin1String(name);
}

// Matches the attribute's full name, prefix included, unlike the element tests. An absent
// attribute gives an empty string, the same as an empty one; use hasAttribute where a default must
// survive.
QString attribute(const QXmlStreamReader &reader, const char *name)
{
    return reader.attributes().value(QLatin1String(name)).toString();
}

bool hasAttribute(const QXmlStreamReader &reader, const char *name)
{
    return reader.attributes().hasAttribute(QLatin1String(name));
}

// Text that is not wholly a decimal integer, or does not fit an int, gives 0: "12.5" reads as 0,
// not 12.
int toInt(const QString &text)
{
    return text.toInt(nullptr, 10);
}

int intAttribute(const QXmlStreamReader &reader, const char *name)
{
    return toInt(attribute(reader, name));
}

double doubleAttribute(const QXmlStreamReader &reader, const char *name)
{
    return attribute(reader, name).toDouble();
}

// Only the exact text "true" counts; "1" and "True" read as false.
bool boolAttribute(const QXmlStreamReader &reader, const char *name)
{
    return attribute(reader, name) == QLatin1String("true");
}

QString elementText(QXmlStreamReader &reader)
{
    return reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}

void skip(QXmlStreamReader &reader)
{
    reader.skipCurrentElement();
}

bool nextStart(QXmlStreamReader &reader)
{
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isStartElement())
            return true;
    }
    return false;
}

// No depth is tracked. The caller must have read the previous child to its end element, by skip,
// elementText or a parser, or that child's own children are returned as if they belonged to this
// element. An error also ends the loop with false.
bool nextChildStart(QXmlStreamReader &reader, const char *name)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            return true;
        if (isEnd(reader, name))
            return false;
    }
    return false;
}

} // namespace OfdXml

using namespace OfdXml;

// ---------------------------------------------------------------- layer

OfdLayer::OfdLayer(QObject *parent) : QObject(parent) {}

OfdLayer::~OfdLayer()
{
    // The records are deleted through the typed lists because m_objects holds the same pointers as
    // void and cannot run their destructors.
    qDeleteAll(m_textObjects);
    qDeleteAll(m_imageObjects);
    qDeleteAll(m_pathObjects);
}

// Each record goes into two lists: the typed one used for deletion, and m_objects, which keeps the
// file order across kinds. The kind must match the record's type, since OfdLayerObject casts by it
// unchecked. The image and path versions work the same way.
void OfdLayer::addTextObject(OfdTextObject *object)
{
    m_textObjects.append(object);
    m_objects.append({OfdLayerObject::Text, object});
}

void OfdLayer::addImageObject(OfdImageObject *object)
{
    m_imageObjects.append(object);
    m_objects.append({OfdLayerObject::Image, object});
}

void OfdLayer::addPathObject(OfdPathObject *object)
{
    m_pathObjects.append(object);
    m_objects.append({OfdLayerObject::Path, object});
}

// ---------------------------------------------------------------- page

OfdPage::OfdPage(QObject *parent) : QObject(parent) {}

OfdPage::~OfdPage()
{
    // The layers are also QObject children of the page. Deleting them here detaches each one
    // before the QObject destructor deletes the remaining children, so none is deleted twice.
    qDeleteAll(m_layers);
}

OfdLayer *OfdPage::layer(int index) const
{
    return index >= 0 && index < m_layers.size() ? m_layers.at(index) : nullptr;
}

// Elements matched by no branch, such as the root, are not skipped but entered, so their children
// are seen by this same loop. True means only that the file was opened: after an error or a passed
// limit the page holds what was read up to there.
bool OfdPage::load(const QString &contentPath)
{
    Part part(contentPath);
    if (!part.opened())
        return false;
    Reader &reader = part.reader();
    while (nextStart(reader)) {
        if (isStart(reader, "Area")) {
            readArea(reader);
        } else if (isStart(reader, "PhysicalBox")) {
            readPhysicalBox(reader);
        } else if (isStart(reader, "Template")) {
            const int templateId = intAttribute(reader, "TemplateID");
            // A missing or unreadable TemplateID reads as 0 and is dropped without being charged.
            if (templateId > 0 && reader.take(1))
                m_templateIds.append(templateId);
            skip(reader);
        } else if (isStart(reader, "Content")) {
            readContent(reader);
        } else if (isStart(reader, "Layer")) {
            m_layers.append(parseLayer(this, reader));
        }
    }
    part.finish();
    return true;
}

void OfdPage::readPhysicalBox(QXmlStreamReader &reader)
{
    // Records that the element was present, even if its text then fails to parse and the box keeps
    // its former value.
    m_hasPhysicalBox = true;
    parseBox(elementText(reader), m_physicalBox);
}

void OfdPage::readArea(QXmlStreamReader &reader)
{
    while (nextChildStart(reader, "Area")) {
        if (isStart(reader, "PhysicalBox"))
            readPhysicalBox(reader);
        else
            skip(reader);
    }
}

void OfdPage::readContent(Reader &reader)
{
    while (nextChildStart(reader, "Content")) {
        if (isStart(reader, "Layer"))
            m_layers.append(parseLayer(this, reader));
        else
            skip(reader);
    }
}

OfdLayer *OfdPage::parseLayer(QObject *parent, Reader &reader)
{
    // The result is not checked: if the budget is used up, the reader is already stopped, the loop
    // below ends at once, and a layer with default values is returned.
    reader.take(1);
    auto *layer = new OfdLayer(parent);
    layer->setId(intAttribute(reader, "ID"));
    layer->setType(hasAttribute(reader, "Type") ? attribute(reader, "Type") : QStringLiteral("Body"));
    if (hasAttribute(reader, "DrawParam"))
        layer->setDrawParam(intAttribute(reader, "DrawParam"));
    while (nextChildStart(reader, "Layer")) {
        if (isStart(reader, "TextObject"))
            layer->addTextObject(parseTextObject(reader));
        else if (isStart(reader, "ImageObject"))
            layer->addImageObject(parseImageObject(reader));
        else if (isStart(reader, "PathObject"))
            layer->addPathObject(parsePathObject(reader));
        else
            skip(reader); // composite objects and page blocks are not read
    }
    return layer;
}

namespace {

// Value, ColorSpace and Alpha are read independently. With fewer than three numbers, or one
// unreadable number, the components and hasValue stay as they were. A component of 300 becomes 44,
// since 300 - 256 = 44.
void readColor(const QXmlStreamReader &reader, OfdColor *color)
{
    QList<double> value;
    parseNumberList(attribute(reader, "Value"), value);
    if (value.size() >= 3) {
        // Only the low eight bits of each truncated number are kept.
        color->r = quint8(qint64(value.at(0)));
        color->g = quint8(qint64(value.at(1)));
        color->b = quint8(qint64(value.at(2)));
        color->hasValue = true;
    }
    if (hasAttribute(reader, "ColorSpace"))
        color->colorSpace = intAttribute(reader, "ColorSpace");
    if (hasAttribute(reader, "Alpha"))
        color->alpha = intAttribute(reader, "Alpha");
}

// A FillColor or StrokeColor child of a text or path object; its own children are not read.
bool readColorChild(QXmlStreamReader &reader, OfdColor *fill, OfdColor *stroke)
{
    OfdColor *color = isStart(reader, "FillColor") ? fill : isStart(reader, "StrokeColor") ? stroke : nullptr;
    if (!color)
        return false;
    readColor(reader, color);
    skip(reader);
    return true;
}

// An absent attribute leaves the record's own default, and these differ: text is filled and not
// stroked, a path is stroked and not filled.
template <typename Object>
void readFillAndStroke(const QXmlStreamReader &reader, Object *object)
{
    if (hasAttribute(reader, "Fill"))
        object->fill = boolAttribute(reader, "Fill");
    if (hasAttribute(reader, "Stroke"))
        object->stroke = boolAttribute(reader, "Stroke");
}

// The attributes every graphic object has.
template <typename Object>
void readIdBoundaryAndCtm(const QXmlStreamReader &reader, Object *object)
{
    object->id = intAttribute(reader, "ID");
    parseBox(attribute(reader, "Boundary"), object->boundary);
    if (!parseNumberList(attribute(reader, "CTM"), object->ctm))
        object->ctm.clear();
}

} // namespace

OfdTextObject *OfdPage::parseTextObject(Reader &reader)
{
    auto *object = new OfdTextObject;
    readIdBoundaryAndCtm(reader, object);
    // Charged after the CTM is parsed because its length is part of the charge. The attributes
    // must all be read before the child loop, as the reader offers them only on the start element.
    reader.take(1, 0, object->ctm.size());
    object->font = intAttribute(reader, "Font");
    object->size = doubleAttribute(reader, "Size");
    readFillAndStroke(reader, object);
    if (hasAttribute(reader, "Italic"))
        object->italic = boolAttribute(reader, "Italic");
    if (hasAttribute(reader, "HScale"))
        object->hScale = doubleAttribute(reader, "HScale");
    if (hasAttribute(reader, "ReadDirection"))
        object->readDirection = intAttribute(reader, "ReadDirection");
    if (hasAttribute(reader, "CharDirection"))
        object->charDirection = intAttribute(reader, "CharDirection");
    if (hasAttribute(reader, "Weight"))
        object->weight = intAttribute(reader, "Weight");
    while (nextChildStart(reader, "TextObject")) {
        if (isStart(reader, "CGTransform")) {
            parseCGTransform(reader, object);
        } else if (isStart(reader, "Clips")) {
            parseClips(reader, object);
        } else if (isStart(reader, "TextCode")) {
            parseTextCode(reader, object);
        } else if (!readColorChild(reader, &object->fillColor, &object->strokeColor)) {
            skip(reader);
        }
    }
    return object;
}

// Each code is kept whole in textCodes, while the object also gathers all texts and deltas joined
// in order. Its x and y are those of the last code that gives them.
void OfdPage::parseTextCode(Reader &reader, OfdTextObject *object)
{
    OfdTextCode code;
    if (hasAttribute(reader, "X")) {
        code.hasX = true;
        code.x = doubleAttribute(reader, "X");
        object->x = code.x;
    }
    if (hasAttribute(reader, "Y")) {
        code.hasY = true;
        code.y = doubleAttribute(reader, "Y");
        object->y = code.y;
    }
    const QString deltaX = attribute(reader, "DeltaX");
    if (!deltaX.isEmpty())
        parseDeltaList(deltaX, code.deltaX);
    const QString deltaY = attribute(reader, "DeltaY");
    if (!deltaY.isEmpty())
        parseDeltaList(deltaY, code.deltaY);
    code.text = elementText(reader);
    // A code that does not fit is dropped whole, so the joined text and deltas stay in step with
    // textCodes.
    if (!reader.take(1, code.text.size(), code.deltaX.size() + code.deltaY.size()))
        return;
    object->text += code.text;
    object->deltaX += code.deltaX;
    object->deltaY += code.deltaY;
    object->textCodes.append(code);
}

void OfdPage::parseCGTransform(Reader &reader, OfdTextObject *object)
{
    while (nextChildStart(reader, "CGTransform")) {
        if (!isStart(reader, "Glyphs")) {
            skip(reader);
            continue;
        }
        // The glyph list grows across all Glyphs elements of the object, so only the numbers added
        // by this one are charged. An unreadable number is stored as 0, which keeps the following
        // glyphs at their positions.
        const int before = object->glyphs.size();
        eachPart(elementText(reader), [&](const QStringRef &part) {
            object->glyphs.append(part.toInt(nullptr, 10));
            return object->glyphs.size() < OfdLimits::maxListEntries;
        });
        if (!reader.take(0, 0, object->glyphs.size() - before))
            return;
    }
}

void OfdPage::parseClips(Reader &reader, OfdTextObject *object)
{
    while (nextChildStart(reader, "Clips")) {
        if (!isStart(reader, "Clip")) {
            skip(reader);
            continue;
        }
        OfdClip clip;
        while (nextChildStart(reader, "Clip")) {
            if (isStart(reader, "Area")) {
                clip.area = parseClipArea(reader);
            } else if (isStart(reader, "Path")) {
                parseBox(attribute(reader, "Boundary"), clip.area);
                while (nextChildStart(reader, "Path")) {
                    if (isStart(reader, "AbbreviatedData"))
                        clip.path = elementText(reader);
                    else
                        skip(reader);
                }
            } else {
                skip(reader);
            }
        }
        // A clip with neither an area nor an outline is dropped uncharged, because take is reached
        // only when the first test holds. A box counts as null only when width and height are both
        // 0.
        if ((!clip.area.isNull() || !clip.path.isEmpty()) && reader.take(1, 0, clip.path.size()))
            object->clips.append(clip);
    }
}

// The last box that parses wins, whether from PhysicalBox or a Path's Boundary; with none the
// result is a null rectangle. The outline inside such a Path is skipped, whereas parseClips keeps
// that of a Path directly under Clip.
QRectF OfdPage::parseClipArea(Reader &reader)
{
    QRectF area;
    while (nextChildStart(reader, "Area")) {
        if (isStart(reader, "PhysicalBox")) {
            parseBox(elementText(reader), area);
        } else if (isStart(reader, "Path")) {
            parseBox(attribute(reader, "Boundary"), area);
            skip(reader);
        } else {
            skip(reader);
        }
    }
    return area;
}

OfdImageObject *OfdPage::parseImageObject(Reader &reader)
{
    auto *object = new OfdImageObject;
    readIdBoundaryAndCtm(reader, object);
    reader.take(1, 0, object->ctm.size());
    object->resourceId = intAttribute(reader, "ResourceID");
    // Moves to the end element, so that parseLayer's loop goes on with the next sibling.
    skip(reader);
    return object;
}

OfdPathObject *OfdPage::parsePathObject(Reader &reader)
{
    auto *object = new OfdPathObject;
    readIdBoundaryAndCtm(reader, object);
    reader.take(1, 0, object->ctm.size());
    object->lineWidth = doubleAttribute(reader, "LineWidth");
    readFillAndStroke(reader, object);
    if (hasAttribute(reader, "Rule"))
        object->rule = attribute(reader, "Rule");
    while (nextChildStart(reader, "PathObject")) {
        if (isStart(reader, "AbbreviatedData")) {
            object->abbreviatedData = elementText(reader);
            // The outline's length is charged as values, not as text characters. One that does not
            // fit is dropped whole rather than cut, and a later AbbreviatedData replaces an
            // earlier one.
            if (!reader.take(0, 0, object->abbreviatedData.size()))
                object->abbreviatedData.clear();
        } else if (!readColorChild(reader, &object->fillColor, &object->strokeColor)) {
            skip(reader);
        }
    }
    return object;
}
