#include "ofdpage.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

// ---------------------------------------------------------------- shared parsing

namespace {

QStringList parts(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.split(whitespace, Qt::SkipEmptyParts);
}

} // namespace

QStringRef localName(const QStringRef &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

bool parseBox(const QString &text, QRectF &box)
{
    const QStringList numbers = parts(text);
    if (numbers.size() != 4)
        return false;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = numbers.at(i).toDouble(&ok);
        if (!ok)
            return false;
    }
    box = QRectF(values[0], values[1], values[2], values[3]);
    return true;
}

bool parseNumberList(const QString &text, QList<double> &list)
{
    list.clear();
    for (const QString &part : parts(text)) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok) {
            list.clear();
            return false;
        }
        list.append(value);
    }
    return true;
}

bool parseDeltaList(const QString &text, QList<double> &list)
{
    list.clear();
    const QStringList items = parts(text);
    for (int i = 0; i < items.size(); ++i) {
        bool ok = false;
        if (items.at(i) != QLatin1String("g")) {
            const double value = items.at(i).toDouble(&ok);
            if (!ok)
                return false;
            list.append(value);
            continue;
        }
        if (i + 2 >= items.size())
            return false;
        const int count = items.at(i + 1).toInt(&ok, 10);
        if (!ok || count < 0)
            return false;
        const double value = items.at(i + 2).toDouble(&ok);
        if (!ok)
            return false;
        // A crafted count would otherwise take all memory; no real line has this many characters.
        for (int n = qMin(count, maxDeltaRepeat); n > 0; --n)
            list.append(value);
        i += 2;
    }
    return true;
}

namespace OfdXml {

bool isStart(const QXmlStreamReader &reader, const char *name)
{
    return reader.isStartElement() && localName(reader.qualifiedName()) == QLatin1String(name);
}

bool isEnd(const QXmlStreamReader &reader, const char *name)
{
    return reader.isEndElement() && localName(reader.qualifiedName()) == QLatin1String(name);
}

QString attribute(const QXmlStreamReader &reader, const char *name)
{
    return reader.attributes().value(QLatin1String(name)).toString();
}

bool hasAttribute(const QXmlStreamReader &reader, const char *name)
{
    return reader.attributes().hasAttribute(QLatin1String(name));
}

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
    qDeleteAll(m_textObjects);
    qDeleteAll(m_imageObjects);
    qDeleteAll(m_pathObjects);
}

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
    qDeleteAll(m_layers);
}

OfdLayer *OfdPage::layer(int index) const
{
    return index >= 0 && index < m_layers.size() ? m_layers.at(index) : nullptr;
}

bool OfdPage::load(const QString &contentPath)
{
    QFile file(contentPath);
    if (contentPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    reader.setNamespaceProcessing(false);
    while (nextStart(reader)) {
        if (isStart(reader, "Area")) {
            readArea(reader);
        } else if (isStart(reader, "PhysicalBox")) {
            readPhysicalBox(reader);
        } else if (isStart(reader, "Template")) {
            const int templateId = intAttribute(reader, "TemplateID");
            if (templateId > 0)
                m_templateIds.append(templateId);
            skip(reader);
        } else if (isStart(reader, "Content")) {
            readContent(reader);
        } else if (isStart(reader, "Layer")) {
            m_layers.append(parseLayer(this, reader));
        }
    }
    return true;
}

void OfdPage::readPhysicalBox(QXmlStreamReader &reader)
{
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

void OfdPage::readContent(QXmlStreamReader &reader)
{
    while (nextChildStart(reader, "Content")) {
        if (isStart(reader, "Layer"))
            m_layers.append(parseLayer(this, reader));
        else
            skip(reader);
    }
}

OfdLayer *OfdPage::parseLayer(QObject *parent, QXmlStreamReader &reader)
{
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

OfdTextObject *OfdPage::parseTextObject(QXmlStreamReader &reader)
{
    auto *object = new OfdTextObject;
    readIdBoundaryAndCtm(reader, object);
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

void OfdPage::parseTextCode(QXmlStreamReader &reader, OfdTextObject *object)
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
    object->text += code.text;
    object->deltaX += code.deltaX;
    object->deltaY += code.deltaY;
    object->textCodes.append(code);
}

void OfdPage::parseCGTransform(QXmlStreamReader &reader, OfdTextObject *object)
{
    while (nextChildStart(reader, "CGTransform")) {
        if (!isStart(reader, "Glyphs")) {
            skip(reader);
            continue;
        }
        for (const QString &part : parts(elementText(reader)))
            object->glyphs.append(toInt(part));
    }
}

void OfdPage::parseClips(QXmlStreamReader &reader, OfdTextObject *object)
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
        if (!clip.area.isNull() || !clip.path.isEmpty())
            object->clips.append(clip);
    }
}

QRectF OfdPage::parseClipArea(QXmlStreamReader &reader)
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

OfdImageObject *OfdPage::parseImageObject(QXmlStreamReader &reader)
{
    auto *object = new OfdImageObject;
    readIdBoundaryAndCtm(reader, object);
    object->resourceId = intAttribute(reader, "ResourceID");
    skip(reader);
    return object;
}

OfdPathObject *OfdPage::parsePathObject(QXmlStreamReader &reader)
{
    auto *object = new OfdPathObject;
    readIdBoundaryAndCtm(reader, object);
    object->lineWidth = doubleAttribute(reader, "LineWidth");
    readFillAndStroke(reader, object);
    if (hasAttribute(reader, "Rule"))
        object->rule = attribute(reader, "Rule");
    while (nextChildStart(reader, "PathObject")) {
        if (isStart(reader, "AbbreviatedData")) {
            object->abbreviatedData = elementText(reader);
        } else if (!readColorChild(reader, &object->fillColor, &object->strokeColor)) {
            skip(reader);
        }
    }
    return object;
}
