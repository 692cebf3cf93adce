/*
 * Turns a saved template back into live objects, either from a DOM tree or straight from the token
 * stream. The DOM readers parse on the first call of first(): prepareReader() of the concrete
 * source fills the shared document through BoundedDomBuilder, and later calls just move a cursor
 * over sibling elements. StreamXMLReader holds only a position in the bytes, so its methods must
 * leave the stream on the end tag of what they handled. Both expect first(), then readItem() and
 * next(), and both choose by the "Type" attribute whether a child element is a nested object, a
 * collection, translations or a plain value. Plain values come from serializators picked by type
 * name and reach the object through setReadProperty(). The pass phrase has to be set before the
 * items that need it are read.
 */
#include "xmlreader.h"

#include "basedesignintf.h"
#include "boundedxml.h"
#include "reporttranslation.h"
#include "serializators.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QVector>
#include <QXmlStreamReader>

namespace Tabulon {

namespace {

// These names are part of the stored format: XMLWriter writes the same ones, so both sides must
// change together.
const QString typeAttribute = QStringLiteral("Type");
const QString valueAttribute = QStringLiteral("Value");

// An empty text counts as blank. The test is Unicode's idea of space, so a no-break space between
// elements is dropped like indentation.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Builds a DOM from a stream reader without recursion. Text between elements that is only
// white space (the writer's indentation) is dropped; an element's only text is kept whatever it
// holds, so a value of blanks reads back as written.
class BoundedDomBuilder
{
public:
    explicit BoundedDomBuilder(QXmlStreamReader &xml) : m_xml(xml) {}

    bool build(QDomDocument *result)
    {
        // atEnd() also becomes true after a parse error, so a malformed document leaves the loop
        // normally and is told apart by hasError() below.
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!startElement()) {
                    m_error = QCoreApplication::translate("Tabulon::XMLReader", "elements nested too deeply");
                    return false;
                }
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                // One text may arrive as several tokens, for example around a CDATA section or a
                // comment, so pieces are gathered until the next tag and the length limit applies
                // to their sum.
                m_text += m_xml.text();
                if (m_text.size() > XMLReader::maxTextLength) {
                    m_error = QCoreApplication::translate("Tabulon::XMLReader", "a text too long");
                    return false;
                }
                break;
            default:
                break;
            }
        }
        // The result is assigned only after this check, so a failed build leaves the caller's
        // document untouched.
        if (m_xml.hasError() || m_doc.documentElement().isNull()) {
            m_error = m_xml.hasError() ? m_xml.errorString() : QCoreApplication::translate("Tabulon::XMLReader", "no element");
            return false;
        }
        *result = m_doc;
        return true;
    }

    // Where reading stopped and why, for a document that could not be read.
    QString error() const
    {
        // The message goes in last because arg() replaces the lowest marker left: a "%1" inside
        // the message cannot be taken for a place to fill. The position is the reader's present
        // one, so ask before the reader is used again.
        return QCoreApplication::translate("Tabulon::XMLReader", "line %1, column %2: %3")
            .arg(m_xml.lineNumber())
            .arg(m_xml.columnNumber())
            .arg(m_error);
    }

private:
    // The node new children go to: the open element, or the document itself.
    QDomNode current() { return m_open.isEmpty() ? QDomNode(m_doc) : QDomNode(m_open.last()); }

    bool startElement()
    {
        // m_open holds the ancestors, so with a limit of 1024 the 1024th nested element still
        // finds 1023 open and is accepted, while the 1025th is refused.
        if (m_open.size() >= XMLReader::maxDepth)
            return false;
        // Text that stood before this child is attached first, which keeps mixed text and elements
        // in document order. Text outside the root has no open element to go to and is dropped.
        if (!m_open.isEmpty() && !isBlank(m_text))
            m_open.last().appendChild(m_doc.createTextNode(m_text));
        m_text.clear();
        QDomElement element = m_doc.createElement(m_xml.qualifiedName().toString());
        for (const QXmlStreamAttribute &attribute : m_xml.attributes())
            element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        current().appendChild(element);
        // Marks the parent, so this has to run before the new element's own flag is pushed.
        if (!m_hasChildElement.isEmpty())
            m_hasChildElement.last() = true;
        // QDomElement is a handle to a shared node: children added later through m_open show up in
        // the tree the element was already attached to.
        m_open.append(element);
        m_hasChildElement.append(false);
        return true;
    }

    void endElement()
    {
        // Blank text survives only in an element without child elements. An element holding just
        // two spaces keeps them, while the line break between a last child and its parent's end
        // tag is dropped.
        if (!m_text.isEmpty() && (!m_hasChildElement.last() || !isBlank(m_text)))
            m_open.last().appendChild(m_doc.createTextNode(m_text));
        m_text.clear();
        m_open.removeLast();
        m_hasChildElement.removeLast();
    }

    // Borrowed: the reader must outlive the builder, since error() also asks it for the position.
    QXmlStreamReader &m_xml;
    QDomDocument m_doc;
    // The path from the root to the innermost open element. m_hasChildElement runs parallel to it,
    // one flag for each entry, so both are pushed and popped together.
    QVector<QDomElement> m_open;
    QVector<bool> m_hasChildElement;
    // Text gathered since the last start or end tag; both handlers clear it.
    QString m_text;
    QString m_error;
};

// Whether a value read for an enumeration names one of its keys, and one for flags only their
// bits. The setters take what they are given as it is (a page size indexes Qt's table of paper
// sizes), so a value of a damaged or hostile file that is neither is left out, and the property
// keeps the value it has.
bool fitsProperty(const QObject *object, const char *name, const QVariant &value)
{
    // A name the class does not declare becomes a dynamic property, which has no enumeration to
    // check against.
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return true;
    const QMetaProperty property = meta->property(index);
    const QMetaEnum enumerator = property.enumerator();
    if (!property.isEnumType() || !enumerator.isValid())
        return true;
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    // A key given by name is looked up by the property system, which refuses unknown ones.
    if (!isNumber || value.type() == QVariant::String)
        return true;
    // A plain enumeration must match one key exactly; a flag type may hold a combination, so it is
    // checked bit by bit below.
    if (!enumerator.isFlag())
        return enumerator.valueToKey(number) != nullptr;
    // With keys 1, 2 and 4 the mask is 7: a value of 5 leaves nothing outside it and passes, while
    // 9 leaves 8 and is refused.
    int bits = 0;
    for (int i = 0; i < enumerator.keyCount(); ++i)
        bits |= enumerator.value(i);
    return (number & ~bits) == 0;
}

// Every property both readers set from a document goes through here.
void setReadProperty(QObject *object, const QByteArray &name, const QVariant &value)
{
    if (fitsProperty(object, name.constData(), value))
        object->setProperty(name.constData(), value);
}

// Direct children only, in document order, with text and comments passed over. The list holds
// handles to the same nodes, not copies of them.
QList<QDomElement> childElements(const QDomElement &element)
{
    QList<QDomElement> children;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        children.append(child);
    return children;
}

} // namespace

ItemsReaderIntf::~ItemsReaderIntf() = default;

// The document starts out empty, and first() takes that emptiness as the sign that the source has
// not been parsed yet.
XMLReader::XMLReader() : m_doc(std::make_shared<QDomDocument>()) {}

// Only the depth is set here, so the parser below and the checks in this file agree on one limit;
// the other bounds keep the values XmlBounds starts with.
Xlsx::XmlBounds XMLReader::bounds()
{
    Xlsx::XmlBounds bounds;
    bounds.maxDepth = maxDepth;
    return bounds;
}

QString XMLReader::translate(const char *text)
{
    return QCoreApplication::translate("Tabulon::XMLReader", text);
}

QString XMLReader::parseDocument(QIODevice *device, QDomDocument *doc)
{
    // The whole device is read into memory before parsing, so it must already be open for reading.
    Xlsx::BoundedXmlReader xml(device->readAll(), bounds());
    BoundedDomBuilder builder(xml);
    return builder.build(doc) ? QString() : builder.error();
}

// Fallback for a reader without a source: it fails, so first() returns false. The concrete readers
// override it to fill the document.
bool XMLReader::prepareReader(QDomDocument *)
{
    m_lastError = QStringLiteral("Context not initialized");
    return false;
}

// Parses once and remembers the first item, so a later call only moves the cursor back to the
// start.
bool XMLReader::first()
{
    if (m_firstNode.isNull()) {
        if (!m_doc->hasChildNodes() && !prepareReader(m_doc.get()))
            return false;
        const QDomElement root = m_doc->documentElement();
        // XMLWriter puts a bare Report element around its objects, so a root without attributes is
        // a wrapper and its first child is the first item. A root with attributes is the item
        // itself.
        m_firstNode = root.attributes().isEmpty() ? root.firstChildElement() : root;
    }
    if (m_firstNode.isNull())
        return false;
    m_currentNode = m_firstNode;
    return true;
}

// Stepping past the last item leaves the cursor null. From there prior() cannot step back,
// readItem() fails, and only first() gives a position again.
bool XMLReader::next()
{
    m_currentNode = m_currentNode.nextSiblingElement();
    return !m_currentNode.isNull();
}

bool XMLReader::prior()
{
    m_currentNode = m_currentNode.previousSiblingElement();
    return !m_currentNode.isNull();
}

QString XMLReader::itemType()
{
    return m_currentNode.attribute(typeAttribute);
}

QString XMLReader::itemClassName()
{
    return m_currentNode.attribute(QStringLiteral("ClassName"));
}

// Counts from the item first() found, wherever the cursor stands now, so it gives 0 until first()
// has succeeded.
int XMLReader::itemsCount()
{
    if (m_firstNode.isNull() || !m_firstNode.hasChildNodes())
        return 0;
    int count = 0;
    for (QDomElement element = m_firstNode; !element.isNull(); element = element.nextSiblingElement())
        ++count;
    return count;
}

QString XMLReader::lastError()
{
    return m_lastError;
}

void XMLReader::setPassPhrase(const QString &passPhrase)
{
    m_passPhrase = passPhrase;
}

// The cursor stays where it is, so the same element can be read into several objects. The stream
// reader allows one reading per element.
bool XMLReader::readItem(QObject *item)
{
    if (m_currentNode.isNull()) {
        m_lastError = QStringLiteral("Object %1 not founded").arg(item->objectName());
        return false;
    }
    readProperties(m_currentNode, item);
    return true;
}

// Fills the object in document order. An object that reports its loading state is told before the
// first property and after the last, so its setters can tell loading from ordinary changes. Nested
// objects and collection entries come back through here, each with its own pair of calls.
void XMLReader::readProperties(const QDomElement &element, QObject *object)
{
    auto *loading = dynamic_cast<ObjectLoadingStateIntf *>(object);
    if (loading)
        loading->beginLoading();
    const QDomNodeList children = element.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        // Child nodes that are not elements turn into a null element here.
        const QDomElement child = children.at(i).toElement();
        if (child.isNull())
            continue;
        const QString type = child.attribute(typeAttribute);
        const QByteArray name = child.tagName().toUtf8();
        if (type == QLatin1String("Object")) {
            // A nested object is filled in place, never created: if the property holds none, its
            // element is passed over.
            if (QObject *nested = qvariant_cast<QObject *>(object->property(name.constData())))
                readProperties(child, nested);
        } else if (type == QLatin1String("Collection")) {
            readCollection(child, object);
        } else if (type == QLatin1String("Translation")) {
            readTranslations(child, object);
        } else {
            setReadProperty(object, name, readValue(child));
        }
    }
    if (loading)
        loading->finishLoading();
    // Runs after the whole subtree is read, because only then are all the child items there to
    // link to.
    if (auto *design = qobject_cast<BaseDesignIntf *>(object)) {
        for (BaseDesignIntf *child : design->childDesignItems())
            child->restoreParentLink();
    }
}

void XMLReader::readCollection(const QDomElement &element, QObject *object)
{
    auto *container = dynamic_cast<ICollectionContainer *>(object);
    if (!container)
        return;
    const QString collectionName = element.tagName();
    // Unknown classes are reported only where the owner is a design item. An entry without a class
    // name gives nothing to report, and a class is listed once however many entries used it.
    const bool designItem = qobject_cast<BaseDesignIntf *>(object);
    for (const QDomElement &child : childElements(element)) {
        const QString className = child.attribute(QStringLiteral("ClassName"));
        QObject *entry = container->createCollectionItem(collectionName, className);
        if (entry)
            readProperties(child, entry);
        else if (designItem && !className.isEmpty() && !m_droppedClasses.contains(className))
            m_droppedClasses.append(className);
    }
    // Also called for an empty collection, and after entries that could not be created, so the
    // owner always learns that the list is complete.
    container->collectionLoadFinished(collectionName);
}

void XMLReader::readTranslations(const QDomElement &element, QObject *object)
{
    auto *container = dynamic_cast<ITranslationContainer *>(object);
    if (!container)
        return;
    Translations *map = container->translations();
    for (const QDomElement &languageElement : childElements(element)) {
        // The number in "Value" identifies the language. The element's name is only a label, which
        // XMLWriter makes from the language's name with spaces turned into underscores.
        const auto language = QLocale::Language(languageElement.attribute(valueAttribute).toInt());
        auto *translation = new ReportTranslation(language);
        for (const QDomElement &pageElement : childElements(languageElement)) {
            PageTranslation *page = translation->createEmptyPageTranslation();
            page->pageName = pageElement.tagName();
            for (const QDomElement &itemElement : childElements(pageElement)) {
                // The item gets its name and properties before it is filed with its page, so the
                // page receives it complete.
                auto *item = new ItemTranslation;
                item->itemName = itemElement.tagName();
                for (const QDomElement &propertyElement : childElements(itemElement)) {
                    item->properties.append(new PropertyTranslation{
                        propertyElement.tagName(), propertyElement.attribute(valueAttribute),
                        propertyElement.attribute(QStringLiteral("SourceValue")),
                        propertyElement.attribute(QStringLiteral("Checked")) == QLatin1String("Y"),
                        false});
                }
                page->fileItem(item);
            }
        }
        // The map holds plain pointers and insert() would merely overwrite one, so the old
        // translation is deleted first. If a document lists a language twice, the later one wins.
        delete map->value(language);
        map->insert(language, translation);
    }
}

// The element is taken by value because the creator wants a pointer to a non-const one; the copy
// still refers to the same node. A type without a serializator gives an invalid value.
QVariant XMLReader::readValue(QDomElement element)
{
    const SerializatorCreator creator =
        SerializatorsFactory::instance().objectCreator(element.attribute(typeAttribute));
    if (!creator)
        return QVariant();
    std::unique_ptr<SerializatorIntf> serializator(creator(m_doc.get(), &element));
    // The phrase must be in place before loadValue() runs, since that is where the stored value is
    // turned back.
    if (auto *crypted = dynamic_cast<CryptedSerializator *>(serializator.get()))
        crypted->setPassPhrase(m_passPhrase);
    return serializator->loadValue();
}

// ---- sources ----

bool FileXMLReader::prepareReader(QDomDocument *doc)
{
    if (m_fileName.isEmpty())
        return true;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        setLastError(QCoreApplication::translate("Tabulon::XMLReader", "File %1 not opened").arg(m_fileName));
        return false;
    }
    const QString unreadable = parseDocument(&file, doc);
    if (!unreadable.isEmpty()) {
        setLastError(QCoreApplication::translate("Tabulon::XMLReader", "Wrong file format") + QStringLiteral(" (") + unreadable + QLatin1Char(')'));
        return false;
    }
    if (doc->documentElement().tagName() != QLatin1String("Report")) {
        setLastError(QCoreApplication::translate("Tabulon::XMLReader", "Wrong file format"));
        return false;
    }
    return true;
}

bool StringXMLreader::prepareReader(QDomDocument *doc)
{
    if (m_content.isEmpty()) {
        setLastError(QCoreApplication::translate("Tabulon::XMLReader", "Content string is empty"));
        return false;
    }
    Xlsx::BoundedXmlReader xml(m_content, bounds());
    BoundedDomBuilder(xml).build(doc);
    return true;
}

bool ByteArrayXMLReader::prepareReader(QDomDocument *doc)
{
    if (!m_data) {
        setLastError(QCoreApplication::translate("Tabulon::XMLReader", "Content is empty"));
        return false;
    }
    QBuffer buffer(m_data);
    // parseDocument() expects an open device and does not open it itself.
    buffer.open(QIODevice::ReadOnly);
    parseDocument(&buffer, doc);
    return true;
}

// ---- streaming ----

StreamXMLReader::StreamXMLReader(QByteArray *data) : m_data(data) {}

// Defined here because the header only declares BoundedXmlReader, and destroying the unique_ptr
// needs the complete type.
StreamXMLReader::~StreamXMLReader() = default;

// Keeps the first error, which is nearest the cause. Raising it on the stream makes further reads
// return no element, so the nested loops all run out without checks of their own. Needs a reader
// made by first().
void StreamXMLReader::fail(const QString &error)
{
    if (m_lastError.isEmpty())
        m_lastError = error;
    m_xml->raiseError(error);
}

bool StreamXMLReader::first()
{
    m_lastError.clear();
    m_onItem = false;
    if (!m_data) {
        m_lastError = QCoreApplication::translate("Tabulon::XMLReader", "Content is empty");
        return false;
    }
    // A stream cannot go back, so starting over means a new reader on the same bytes. The kept
    // serializators stay, which saves making them again on repeated readings.
    m_xml = std::make_unique<Xlsx::BoundedXmlReader>(*m_data, XMLReader::bounds());
    if (!m_xml->readNextStartElement())
        return false;
    // A root with attributes is the object itself, as XMLReader reads it.
    if (m_xml->attributes().isEmpty() && !m_xml->readNextStartElement())
        return false;
    m_onItem = true;
    m_consumed = false;
    // Copied into strings because the attributes belong to the current token and are gone once the
    // reader moves on.
    m_type = m_xml->attributes().value(typeAttribute).toString();
    m_className = m_xml->attributes().value(QLatin1String("ClassName")).toString();
    return true;
}

bool StreamXMLReader::next()
{
    if (!m_onItem)
        return false;
    // After readItem() the stream stands on the item's end tag. Skipping there would run on to the
    // end tag of the parent and lose the remaining items, so only an unread item is skipped.
    if (!m_consumed)
        m_xml->skipCurrentElement();
    m_onItem = m_xml->readNextStartElement();
    m_consumed = false;
    if (m_onItem) {
        m_type = m_xml->attributes().value(typeAttribute).toString();
        m_className = m_xml->attributes().value(QLatin1String("ClassName")).toString();
    }
    return m_onItem;
}

bool StreamXMLReader::prior()
{
    return false;
}

QString StreamXMLReader::itemType()
{
    return m_onItem ? m_type : QString();
}

QString StreamXMLReader::itemClassName()
{
    return m_onItem ? m_className : QString();
}

int StreamXMLReader::itemsCount()
{
    if (!m_data)
        return 0;
    // Counts with a reader of its own, so the current position is not disturbed and first() need
    // not have been called. It walks the whole document each time.
    Xlsx::BoundedXmlReader xml(*m_data, XMLReader::bounds());
    if (!xml.readNextStartElement())
        return 0;
    if (!xml.attributes().isEmpty())
        return 1;
    int count = 0;
    while (xml.readNextStartElement()) {
        ++count;
        xml.skipCurrentElement();
    }
    return count;
}

QString StreamXMLReader::lastError()
{
    return m_lastError;
}

void StreamXMLReader::setPassPhrase(const QString &passPhrase)
{
    m_passPhrase = passPhrase;
    // Kept serializators were given the old phrase when they were made, so they are dropped and
    // made again on demand.
    m_serializators.clear();
}

bool StreamXMLReader::readItem(QObject *item)
{
    if (!m_onItem || m_consumed) {
        m_lastError = QStringLiteral("Object %1 not founded").arg(item->objectName());
        return false;
    }
    // Set before reading starts, as even a reading that fails has moved the stream off the start
    // tag.
    m_consumed = true;
    readProperties(item, 1);
    if (m_xml->hasError()) {
        if (m_lastError.isEmpty())
            m_lastError = m_xml->errorString();
        // After a fault the stream yields nothing more, so next() has to stop as well.
        m_onItem = false;
        return false;
    }
    return true;
}

// The next child element of the one the reader stands on, refused below the deepest nesting.
bool StreamXMLReader::startedWithin(int depth)
{
    if (!m_xml->readNextStartElement())
        return false;
    // An item under a bare root is the document's second level but is counted as depth 1. Depth
    // 1024 is thus level 1025, the first level BoundedDomBuilder refuses too.
    if (depth >= XMLReader::maxDepth) {
        fail(QCoreApplication::translate("Tabulon::XMLReader", "The document is nested too deep"));
        return false;
    }
    return true;
}

// Does the work of XMLReader::readProperties() on the stream. Whichever branch is taken must use
// up the child element to its end tag, or the next pass would take a grandchild for a property.
void StreamXMLReader::readProperties(QObject *object, int depth)
{
    auto *loading = dynamic_cast<ObjectLoadingStateIntf *>(object);
    if (loading)
        loading->beginLoading();
    while (startedWithin(depth + 1)) {
        // A view of text the reader holds, valid until the reader moves; the comparisons are done
        // before any branch reads on.
        const QStringRef type = m_xml->attributes().value(typeAttribute);
        if (type == QLatin1String("Object")) {
            const QByteArray name = m_xml->name().toUtf8();
            if (QObject *nested = qvariant_cast<QObject *>(object->property(name.constData())))
                readProperties(nested, depth + 1);
            else
                m_xml->skipCurrentElement();
        } else if (type == QLatin1String("Collection")) {
            readCollection(object, depth + 1);
        } else if (type == QLatin1String("Translation")) {
            readTranslations(object);
        } else {
            const QByteArray name = m_xml->name().toUtf8();
            const QVariant value = readValue();
            // A value cut short by an error must not reach the object. Leaving by break still
            // passes finishLoading(), so the loading calls stay paired.
            if (m_xml->hasError())
                break;
            setReadProperty(object, name, value);
        }
    }
    if (loading)
        loading->finishLoading();
    if (auto *design = qobject_cast<BaseDesignIntf *>(object)) {
        for (BaseDesignIntf *child : design->childDesignItems())
            child->restoreParentLink();
    }
}

void StreamXMLReader::readCollection(QObject *object, int depth)
{
    auto *container = dynamic_cast<ICollectionContainer *>(object);
    if (!container) {
        m_xml->skipCurrentElement();
        return;
    }
    // Copied before the loop, because by the time collectionLoadFinished() needs it the reader
    // stands elsewhere.
    const QString collectionName = m_xml->name().toString();
    while (startedWithin(depth + 1)) {
        QObject *entry = container->createCollectionItem(
            collectionName, m_xml->attributes().value(QLatin1String("ClassName")).toString());
        if (entry)
            readProperties(entry, depth + 1);
        else
            m_xml->skipCurrentElement();
    }
    container->collectionLoadFinished(collectionName);
}

void StreamXMLReader::readTranslations(QObject *object)
{
    auto *container = dynamic_cast<ITranslationContainer *>(object);
    if (!container) {
        m_xml->skipCurrentElement();
        return;
    }
    Translations *map = container->translations();
    // Each loop ends at the end tag of its own level: language, page, item, property. The nesting
    // is fixed, so no depth is passed along.
    while (m_xml->readNextStartElement()) {
        const auto language =
            QLocale::Language(m_xml->attributes().value(valueAttribute).toInt());
        auto *translation = new ReportTranslation(language);
        while (m_xml->readNextStartElement()) {
            PageTranslation *page = translation->createEmptyPageTranslation();
            page->pageName = m_xml->name().toString();
            while (m_xml->readNextStartElement()) {
                auto *item = new ItemTranslation;
                item->itemName = m_xml->name().toString();
                while (m_xml->readNextStartElement()) {
                    const QXmlStreamAttributes attributes = m_xml->attributes();
                    item->properties.append(new PropertyTranslation{
                        m_xml->name().toString(), attributes.value(valueAttribute).toString(),
                        attributes.value(QLatin1String("SourceValue")).toString(),
                        attributes.value(QLatin1String("Checked")) == QLatin1String("Y"), false});
                    // Moves to the property's end tag; without it the innermost loop could not go
                    // on to the next property.
                    m_xml->skipCurrentElement();
                }
                page->fileItem(item);
            }
        }
        // As in the DOM reader, the translation being replaced is freed before its pointer is
        // overwritten.
        delete map->value(language);
        map->insert(language, translation);
    }
}

// A value element, handed to its serializator in its stored form, or as the element it reads
// where the serializator only reads elements.
QVariant StreamXMLReader::readValue()
{
    StoredValue stored;
    stored.name = m_xml->name().toString();
    // Attributes have to be taken before the text, since reading the text moves the stream past
    // the start tag. The type is kept apart because it selects the serializator.
    for (const QXmlStreamAttribute &attribute : m_xml->attributes()) {
        if (attribute.qualifiedName() == typeAttribute)
            stored.type = attribute.value().toString();
        else
            stored.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    }
    // Text inside child elements is included instead of raising an error. This also uses up the
    // element, so returning early for an unknown type still leaves the stream in the right place.
    stored.text = m_xml->readElementText(QXmlStreamReader::IncludeChildElements);
    if (stored.text.size() > XMLReader::maxTextLength) {
        fail(QCoreApplication::translate("Tabulon::XMLReader", "A text of the document is too long"));
        return QVariant();
    }
    stored.hasText = !stored.text.isEmpty();
    const SerializatorCreator creator = SerializatorsFactory::instance().objectCreator(stored.type);
    if (!creator)
        return QVariant();
    // One serializator a type for the whole document, which reads values in their stored form.
    std::shared_ptr<SerializatorIntf> &kept = m_serializators[stored.type];
    if (!kept) {
        // Made without an element: this instance serves only restore(), which works from the
        // stored name, attributes and text.
        kept.reset(creator(&m_scratch, nullptr));
        if (auto *crypted = dynamic_cast<CryptedSerializator *>(kept.get()))
            crypted->setPassPhrase(m_passPhrase);
    }
    QVariant value;
    if (kept->restore(stored, &value))
        return value;
    // restore() declined, so the element is rebuilt for loadValue(). It is not attached to the
    // scratch document, which therefore does not grow with each value.
    QDomElement element = m_scratch.createElement(stored.name);
    std::unique_ptr<SerializatorIntf> serializator(creator(&m_scratch, &element));
    if (auto *crypted = dynamic_cast<CryptedSerializator *>(serializator.get()))
        crypted->setPassPhrase(m_passPhrase);
    // The serializator was given a pointer to this element, so what is added now is there when
    // loadValue() runs. The type was separated from the other attributes above and has to be put
    // back.
    element.setAttribute(typeAttribute, stored.type);
    for (const auto &pair : qAsConst(stored.attributes))
        element.setAttribute(pair.first, pair.second);
    if (stored.hasText)
        element.appendChild(m_scratch.createTextNode(stored.text));
    return serializator->loadValue();
}

} // namespace Tabulon
