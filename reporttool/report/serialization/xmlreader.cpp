#include "xmlreader.h"

#include "basedesignintf.h"
#include "reporttranslation.h"
#include "serializators.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

namespace Tabulon {

namespace {

const QString typeAttribute = QStringLiteral("Type");
const QString valueAttribute = QStringLiteral("Value");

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
        if (m_open.size() >= XMLReader::maxDepth)
            return false;
        if (!m_open.isEmpty() && !isBlank(m_text))
            m_open.last().appendChild(m_doc.createTextNode(m_text));
        m_text.clear();
        QDomElement element = m_doc.createElement(m_xml.qualifiedName().toString());
        for (const QXmlStreamAttribute &attribute : m_xml.attributes())
            element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        current().appendChild(element);
        if (!m_hasChildElement.isEmpty())
            m_hasChildElement.last() = true;
        m_open.append(element);
        m_hasChildElement.append(false);
        return true;
    }

    void endElement()
    {
        if (!m_text.isEmpty() && (!m_hasChildElement.last() || !isBlank(m_text)))
            m_open.last().appendChild(m_doc.createTextNode(m_text));
        m_text.clear();
        m_open.removeLast();
        m_hasChildElement.removeLast();
    }

    QXmlStreamReader &m_xml;
    QDomDocument m_doc;
    QVector<QDomElement> m_open;
    QVector<bool> m_hasChildElement;
    QString m_text;
    QString m_error;
};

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

XMLReader::XMLReader() : m_doc(std::make_shared<QDomDocument>()) {}

QString XMLReader::translate(const char *text)
{
    return QCoreApplication::translate("Tabulon::XMLReader", text);
}

QString XMLReader::parseDocument(QIODevice *device, QDomDocument *doc)
{
    QXmlStreamReader xml(device);
    BoundedDomBuilder builder(xml);
    return builder.build(doc) ? QString() : builder.error();
}

bool XMLReader::prepareReader(QDomDocument *)
{
    m_lastError = QStringLiteral("Context not initialized");
    return false;
}

bool XMLReader::first()
{
    if (m_firstNode.isNull()) {
        if (!m_doc->hasChildNodes() && !prepareReader(m_doc.get()))
            return false;
        const QDomElement root = m_doc->documentElement();
        m_firstNode = root.attributes().isEmpty() ? root.firstChildElement() : root;
    }
    if (m_firstNode.isNull())
        return false;
    m_currentNode = m_firstNode;
    return true;
}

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

bool XMLReader::readItem(QObject *item)
{
    if (m_currentNode.isNull()) {
        m_lastError = QStringLiteral("Object %1 not founded").arg(item->objectName());
        return false;
    }
    readProperties(m_currentNode, item);
    return true;
}

void XMLReader::readProperties(const QDomElement &element, QObject *object)
{
    auto *loading = dynamic_cast<ObjectLoadingStateIntf *>(object);
    if (loading)
        loading->beginLoading();
    const QDomNodeList children = element.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomElement child = children.at(i).toElement();
        if (child.isNull())
            continue;
        const QString type = child.attribute(typeAttribute);
        const QByteArray name = child.tagName().toUtf8();
        if (type == QLatin1String("Object")) {
            if (QObject *nested = qvariant_cast<QObject *>(object->property(name.constData())))
                readProperties(child, nested);
        } else if (type == QLatin1String("Collection")) {
            readCollection(child, object);
        } else if (type == QLatin1String("Translation")) {
            readTranslations(child, object);
        } else {
            object->setProperty(name.constData(), readValue(child));
        }
    }
    if (loading)
        loading->finishLoading();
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
    const bool designItem = qobject_cast<BaseDesignIntf *>(object);
    for (const QDomElement &child : childElements(element)) {
        const QString className = child.attribute(QStringLiteral("ClassName"));
        QObject *entry = container->createCollectionItem(collectionName, className);
        if (entry)
            readProperties(child, entry);
        else if (designItem && !className.isEmpty() && !m_droppedClasses.contains(className))
            m_droppedClasses.append(className);
    }
    container->collectionLoadFinished(collectionName);
}

void XMLReader::readTranslations(const QDomElement &element, QObject *object)
{
    auto *container = dynamic_cast<ITranslationContainer *>(object);
    if (!container)
        return;
    Translations *map = container->translations();
    for (const QDomElement &languageElement : childElements(element)) {
        const auto language = QLocale::Language(languageElement.attribute(valueAttribute).toInt());
        auto *translation = new ReportTranslation(language);
        for (const QDomElement &pageElement : childElements(languageElement)) {
            PageTranslation *page = translation->createEmptyPageTranslation();
            page->pageName = pageElement.tagName();
            for (const QDomElement &itemElement : childElements(pageElement)) {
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
        delete map->value(language);
        map->insert(language, translation);
    }
}

QVariant XMLReader::readValue(QDomElement element)
{
    const SerializatorCreator creator =
        SerializatorsFactory::instance().objectCreator(element.attribute(typeAttribute));
    if (!creator)
        return QVariant();
    std::unique_ptr<SerializatorIntf> serializator(creator(m_doc.get(), &element));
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
        setLastError(translate("File %1 not opened").arg(m_fileName));
        return false;
    }
    const QString unreadable = parseDocument(&file, doc);
    if (!unreadable.isEmpty()) {
        setLastError(translate("Wrong file format") + QStringLiteral(" (") + unreadable + QLatin1Char(')'));
        return false;
    }
    if (doc->documentElement().tagName() != QLatin1String("Report")) {
        setLastError(translate("Wrong file format"));
        return false;
    }
    return true;
}

bool StringXMLreader::prepareReader(QDomDocument *doc)
{
    if (m_content.isEmpty()) {
        setLastError(translate("Content string is empty"));
        return false;
    }
    QXmlStreamReader xml(m_content);
    BoundedDomBuilder(xml).build(doc);
    return true;
}

bool ByteArrayXMLReader::prepareReader(QDomDocument *doc)
{
    if (!m_data) {
        setLastError(translate("Content is empty"));
        return false;
    }
    QBuffer buffer(m_data);
    buffer.open(QIODevice::ReadOnly);
    parseDocument(&buffer, doc);
    return true;
}

} // namespace Tabulon
