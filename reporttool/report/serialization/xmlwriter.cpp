#include "xmlwriter.h"

#include "durablefiles.h"
#include "basedesignintf.h"
#include "designelementsfactory.h"
#include "propertymarkers.h"
#include "reporthelpers.h"
#include "reporttranslation.h"
#include "serializators.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMetaProperty>
#include <QSet>
#include <QXmlStreamWriter>

#include <cstring>

namespace Tabulon {

namespace {

const QString objectType = QStringLiteral("Object");

QString tr(const char *text)
{
    return QCoreApplication::translate("Tabulon::XMLWriter", text);
}

QString classNameOf(QObject *object)
{
    if (auto *design = qobject_cast<BaseDesignIntf *>(object))
        return design->storageTypeName();
    return QString::fromLatin1(object->metaObject()->className());
}

bool isNameStart(uint c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first character of a text that XML cannot carry, or -1. A lone surrogate counts as one.
int badCharacterAt(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode()))
            return i;
    }
    return -1;
}

// A new object of a design type, kept to compare with; null for a type the factory cannot make.
// Made once per type and thread and never deleted: they live as long as the program's types do.
const QObject *newObjectOf(QObject *object)
{
    static thread_local QHash<const QMetaObject *, QObject *> made;
    const QMetaObject *meta = object->metaObject();
    const auto found = made.constFind(meta);
    if (found != made.constEnd())
        return found.value();
    QObject *fresh = nullptr;
    if (auto *design = qobject_cast<BaseDesignIntf *>(object)) {
        fresh = DesignElementsFactory::instance().createObject(design->storageTypeName(), nullptr, nullptr);
        if (fresh && fresh->metaObject() != meta) {
            delete fresh;
            fresh = nullptr;
        }
    }
    made.insert(meta, fresh);
    return fresh;
}

// The declared type of a property, looked up by its name once per class and property: the lookup
// by name is what writing a page spends most on after the values themselves.
int declaredTypeOf(const QMetaObject *meta, int propertyIndex)
{
    static thread_local QHash<QPair<const QMetaObject *, int>, int> known;
    const QPair<const QMetaObject *, int> key(meta, propertyIndex);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return found.value();
    const int declared = QMetaType::type(meta->property(propertyIndex).typeName());
    known.insert(key, declared);
    return declared;
}

// Whether a property of a design object holds what a new object of its type holds, so that a
// writer leaving out defaults need not write it. Objects, collections and translations are
// always written.
bool holdsNewValue(QObject *object, const QObject *fresh, int propertyIndex)
{
    if (!fresh)
        return false;
    const QMetaObject *meta = object->metaObject();
    const QMetaProperty property = meta->property(propertyIndex);
    const int declared = declaredTypeOf(meta, propertyIndex);
    return declared != collectionPropertyTypeId() && declared != translationPropertyTypeId()
        && declared != QMetaType::QObjectStar && property.read(object) == property.read(fresh);
}

// Whether a property is met by its name as another of the class (one of a base class a derived
// class declares again): read by name, such a property gives the derived one's value.
bool readsByName(const QMetaObject *meta, int propertyIndex)
{
    static thread_local QHash<QPair<const QMetaObject *, int>, bool> known;
    const QPair<const QMetaObject *, int> key(meta, propertyIndex);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return found.value();
    const bool byName = meta->indexOfProperty(meta->property(propertyIndex).name()) != propertyIndex;
    known.insert(key, byName);
    return byName;
}

// A property's value as QMetaProperty::read gives it, save for an enumeration or a set of flags,
// which comes as the int it holds: read looks the enumeration's type up by its name on every
// call, which was a third of writing a page. The leave-out comparison and the serializator of
// such values take the int alike.
QVariant readValueOf(QObject *object, const QMetaProperty &property)
{
    if (!property.isEnumType() && !property.isFlagType())
        return property.read(object);
    // Room for an enumeration of any width, the int in its first bytes.
    qint64 storage = 0;
    int status = -1;
    QVariant unused;
    void *argv[] = {&storage, &unused, &status};
    QMetaObject::metacall(object, QMetaObject::ReadProperty, property.propertyIndex(), argv);
    int number = 0;
    std::memcpy(&number, &storage, sizeof(number));
    return number;
}

// What a new object of a design type holds in each of its properties, read once per type and
// thread (invalid for the objects, collections and translations, which are always written); empty
// for a type the factory cannot make.
const QVector<QVariant> &newValuesOf(QObject *object)
{
    static thread_local QHash<const QMetaObject *, QVector<QVariant>> known;
    const QMetaObject *meta = object->metaObject();
    const auto found = known.constFind(meta);
    if (found != known.constEnd())
        return found.value();
    QVector<QVariant> values;
    if (const QObject *fresh = newObjectOf(object)) {
        values.resize(meta->propertyCount());
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const int declared = declaredTypeOf(meta, i);
            if (declared != collectionPropertyTypeId() && declared != translationPropertyTypeId()
                && declared != QMetaType::QObjectStar)
                values[i] = readsByName(meta, i) ? fresh->property(meta->property(i).name())
                                                 : readValueOf(const_cast<QObject *>(fresh), meta->property(i));
        }
    }
    return known.insert(meta, values).value();
}

// The serializator key a plain property's value is written under.
QString valueKeyOf(const QMetaProperty &property, const QVariant &value)
{
    return property.isEnumType() || property.isFlagType() ? QStringLiteral("enumAndFlags")
                                                          : QString::fromLatin1(value.typeName());
}

// The language element's name of a translation.
QString languageTagOf(QLocale::Language language)
{
    QString tag = QLocale::languageToString(language);
    tag.replace(QLatin1Char(' '), QLatin1Char('_'));
    return tag;
}

} // namespace

bool isXmlElementName(const QString &name)
{
    const QVector<uint> codes = name.toUcs4();
    if (codes.isEmpty() || badCharacterAt(name) >= 0 || !isNameStart(codes.first()))
        return false;
    for (uint c : codes) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

ItemsWriterIntf::~ItemsWriterIntf() = default;

XMLWriter::XMLWriter() : m_doc(std::make_shared<QDomDocument>())
{
    m_root = m_doc->createElement(QStringLiteral("Report"));
    const QDomProcessingInstruction declaration = m_doc->createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF8\""));
    m_doc->insertBefore(declaration, m_doc->firstChild());
    m_doc->appendChild(m_root);
}

void XMLWriter::putItem(QObject *item)
{
    putObject(m_root, QStringLiteral("object"), item);
}

void XMLWriter::putObject(QDomElement &parent, const QString &tag, QObject *object)
{
    QDomElement element = m_doc->createElement(tag);
    element.setAttribute(QStringLiteral("ClassName"), classNameOf(object));
    element.setAttribute(QStringLiteral("Type"), objectType);
    parent.appendChild(element);
    putProperties(element, object);
}

void XMLWriter::putProperties(QDomElement &element, QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    const QObject *fresh = m_leaveOutDefaults ? newObjectOf(object) : nullptr;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (!holdsNewValue(object, fresh, i))
            putProperty(element, object, i);
    }
}

void XMLWriter::putProperty(QDomElement &element, QObject *object, int propertyIndex)
{
    const QMetaProperty property = object->metaObject()->property(propertyIndex);
    const QString name = QString::fromLatin1(property.name());
    const int declared = declaredTypeOf(object->metaObject(), propertyIndex);
    if (declared == collectionPropertyTypeId()) {
        putCollection(element, object, name);
        return;
    }
    if (declared == translationPropertyTypeId()) {
        putTranslations(element, object, name);
        return;
    }
    const QVariant value = object->property(property.name());
    if (declared == QMetaType::QObjectStar) {
        if (QObject *child = qvariant_cast<QObject *>(value))
            putObject(element, name, child);
        else
            qCDebug(libraryTrace) << "Warnig property can`t be casted to QObject" << name;
        return;
    }
    putValue(element, valueKeyOf(property, value), value, name);
}

void XMLWriter::putCollection(QDomElement &element, QObject *object, const QString &name)
{
    QDomElement collection = m_doc->createElement(name);
    collection.setAttribute(QStringLiteral("Type"), QStringLiteral("Collection"));
    if (auto *container = dynamic_cast<ICollectionContainer *>(object)) {
        for (int i = 0; i < container->collectionItemCount(name); ++i)
            putObject(collection, QStringLiteral("item"), container->collectionItemAt(name, i));
    }
    element.appendChild(collection);
}

void XMLWriter::putTranslations(QDomElement &element, QObject *object, const QString &name)
{
    auto *container = dynamic_cast<ITranslationContainer *>(object);
    if (!container)
        return;
    QDomElement translations = m_doc->createElement(name);
    translations.setAttribute(QStringLiteral("Type"), QStringLiteral("Translation"));
    const Translations *map = container->translations();
    for (auto language = map->cbegin(); language != map->cend(); ++language) {
        QDomElement languageElement = m_doc->createElement(languageTagOf(language.key()));
        languageElement.setAttribute(QStringLiteral("Value"), int(language.key()));
        for (PageTranslation *page : language.value()->pagesTranslation()) {
            QDomElement pageElement = m_doc->createElement(page->pageName);
            for (ItemTranslation *item : qAsConst(page->items)) {
                QDomElement itemElement = m_doc->createElement(item->itemName);
                for (PropertyTranslation *property : qAsConst(item->properties)) {
                    if (property->value == property->sourceValue)
                        continue;
                    QDomElement propertyElement = m_doc->createElement(property->propertyName);
                    propertyElement.setAttribute(QStringLiteral("Value"), property->value);
                    propertyElement.setAttribute(QStringLiteral("SourceValue"), property->sourceValue);
                    propertyElement.setAttribute(QStringLiteral("Checked"),
                                                 property->checked ? QStringLiteral("Y")
                                                                   : QStringLiteral("N"));
                    itemElement.appendChild(propertyElement);
                }
                if (itemElement.hasChildNodes())
                    pageElement.appendChild(itemElement);
            }
            languageElement.appendChild(pageElement);
        }
        translations.appendChild(languageElement);
    }
    element.appendChild(translations);
}

void XMLWriter::putValue(QDomElement &element, const QString &key, const QVariant &value,
                         const QString &name)
{
    const SerializatorCreator creator = SerializatorsFactory::instance().objectCreator(key);
    if (!creator)
        return;
    std::unique_ptr<SerializatorIntf> serializator(creator(m_doc.get(), &element));
    if (auto *crypted = dynamic_cast<CryptedSerializator *>(serializator.get()))
        crypted->setPassPhrase(m_passPhrase);
    serializator->save(value, name);
}

void XMLWriter::setPassPhrase(const QString &passPhrase)
{
    m_passPhrase = passPhrase;
}

QString XMLWriter::lastError() const
{
    return m_lastError;
}

// Walks the document once: every element name must read back as the name it was written under,
// and every attribute value and text must be made of characters XML carries.
bool XMLWriter::checkDocument()
{
    m_lastError.clear();
    QVector<QDomNode> pending{m_root};
    while (!pending.isEmpty()) {
        const QDomNode node = pending.takeLast();
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            if (!isXmlElementName(element.tagName())) {
                m_lastError = tr("The name \"%1\" can not be saved: a name must begin with a "
                                 "letter or \"_\" and hold only letters, digits, \"_\", \"-\" "
                                 "and \".\"")
                                  .arg(element.tagName());
                break;
            }
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count() && m_lastError.isEmpty(); ++i) {
                if (badCharacterAt(attributes.item(i).nodeValue()) >= 0)
                    m_lastError = tr("The value of \"%1\" holds a character that can not be "
                                     "saved")
                                      .arg(element.tagName());
            }
        } else if (node.isCharacterData() && badCharacterAt(node.nodeValue()) >= 0) {
            m_lastError = tr("The value of \"%1\" holds a character that can not be saved")
                              .arg(node.parentNode().nodeName());
        }
        if (!m_lastError.isEmpty())
            break;
        for (QDomNode child = node.lastChild(); !child.isNull(); child = child.previousSibling())
            pending.append(child);
    }
    if (!m_lastError.isEmpty())
        qCDebug(libraryTrace) << "Tabulon: template not saved:" << m_lastError;
    return m_lastError.isEmpty();
}

bool XMLWriter::saveToFile(const QString &fileName)
{
    m_lastError.clear();
    if (fileName.isEmpty() || !checkDocument())
        return false;
    QString error;
    if (!vorn::writeWholeFile(fileName, m_doc->toByteArray(2), &error)) {
        m_lastError = tr("File %1 can not be written: %2").arg(fileName, error);
        return false;
    }
    return true;
}

QString XMLWriter::saveToString()
{
    return checkDocument() ? m_doc->toString(2) : QString();
}

QByteArray XMLWriter::saveToByteArray()
{
    return checkDocument() ? m_doc->toByteArray(2) : QByteArray();
}

QByteArray XMLWriter::saveToCompactByteArray()
{
    return checkDocument() ? m_doc->toByteArray(-1) : QByteArray();
}

// The streaming form of the writer: the same walk as putObject, each element written as it is
// met. A value is still made by its serializator, into one small element that is copied out and
// dropped, so that every value reads as the serializators write it.
class XMLWriter::Stream
{
public:
    // Written as text, made bytes once at the end: a stream writer on a device encodes and writes
    // every bit of text on its own.
    Stream(XMLWriter &writer, QByteArray *bytes) : m_writer(writer), m_bytes(bytes), m_xml(&m_text)
    {
        m_holder = m_scratch.createElement(QStringLiteral("Report"));
        m_scratch.appendChild(m_holder);
    }

    bool write(QObject *item)
    {
        m_xml.writeProcessingInstruction(QStringLiteral("xml"),
                                         QStringLiteral("version=\"1.0\" encoding=\"UTF8\""));
        m_xml.writeStartElement(QStringLiteral("Report"));
        putObject(QStringLiteral("object"), item);
        m_xml.writeEndElement();
        if (!m_error.isEmpty() || m_xml.hasError())
            return false;
        *m_bytes = m_text.toUtf8();
        return true;
    }

    QString error() const { return m_error; }

private:
    void start(const QString &tag)
    {
        if (m_error.isEmpty() && !m_goodNames.contains(tag)) {
            if (isXmlElementName(tag))
                m_goodNames.insert(tag);
            else
                m_error = tr("The name \"%1\" can not be saved: a name must begin with a letter "
                             "or \"_\" and hold only letters, digits, \"_\", \"-\" and \".\"")
                              .arg(tag);
        }
        m_xml.writeStartElement(tag);
        m_tags.append(tag);
    }

    void end()
    {
        m_xml.writeEndElement();
        m_tags.removeLast();
    }

    void attribute(const QString &name, const QString &value)
    {
        checkText(value);
        m_xml.writeAttribute(name, value);
    }

    void checkText(const QString &text)
    {
        if (m_error.isEmpty() && badCharacterAt(text) >= 0)
            m_error = tr("The value of \"%1\" holds a character that can not be saved")
                          .arg(m_tags.isEmpty() ? QString() : m_tags.last());
    }

    // A carriage return goes as a character reference: written as it is, a reader would take
    // it and a line feed after it for one line feed.
    void writeText(const QString &text)
    {
        checkText(text);
        int from = 0;
        for (int at = text.indexOf(QLatin1Char('\r')); at >= 0; at = text.indexOf(QLatin1Char('\r'), from)) {
            m_xml.writeCharacters(text.mid(from, at - from));
            m_xml.writeEntityReference(QStringLiteral("#13"));
            from = at + 1;
        }
        m_xml.writeCharacters(text.mid(from));
    }

    void putObject(const QString &tag, QObject *object)
    {
        start(tag);
        attribute(QStringLiteral("ClassName"), classNameOf(object));
        attribute(QStringLiteral("Type"), objectType);
        const QMetaObject *meta = object->metaObject();
        static const QVector<QVariant> none;
        const QVector<QVariant> &newValues = m_writer.m_leaveOutDefaults ? newValuesOf(object) : none;
        for (int i = 0; i < meta->propertyCount() && m_error.isEmpty(); ++i)
            putProperty(object, i, i < newValues.size() ? newValues.at(i) : QVariant());
        end();
    }

    // Each property is read once; a plain value equal to the new object's (given valid where
    // defaults are left out) is not written.
    void putProperty(QObject *object, int propertyIndex, const QVariant &newValue)
    {
        const QMetaProperty property = object->metaObject()->property(propertyIndex);
        const int declared = declaredTypeOf(object->metaObject(), propertyIndex);
        const bool plain = declared != collectionPropertyTypeId()
            && declared != translationPropertyTypeId() && declared != QMetaType::QObjectStar;
        QVariant value;
        if (plain) {
            value = readsByName(object->metaObject(), propertyIndex) ? object->property(property.name())
                                                                      : readValueOf(object, property);
            if (newValue.isValid() && value == newValue)
                return;
        }
        const QString name = QString::fromLatin1(property.name());
        if (declared == collectionPropertyTypeId()) {
            start(name);
            attribute(QStringLiteral("Type"), QStringLiteral("Collection"));
            if (auto *container = dynamic_cast<ICollectionContainer *>(object)) {
                for (int i = 0; i < container->collectionItemCount(name); ++i)
                    putObject(QStringLiteral("item"), container->collectionItemAt(name, i));
            }
            end();
            return;
        }
        if (declared == translationPropertyTypeId()) {
            putTranslations(object, name);
            return;
        }
        if (declared == QMetaType::QObjectStar) {
            if (QObject *child = qvariant_cast<QObject *>(property.read(object)))
                putObject(name, child);
            else
                qDebug() << "Warnig property can`t be casted to QObject" << name;
            return;
        }
        putValue(valueKeyOf(property, value), value, name);
    }

    void putTranslations(QObject *object, const QString &name)
    {
        auto *container = dynamic_cast<ITranslationContainer *>(object);
        if (!container)
            return;
        start(name);
        attribute(QStringLiteral("Type"), QStringLiteral("Translation"));
        const Translations *map = container->translations();
        for (auto language = map->cbegin(); language != map->cend(); ++language) {
            start(languageTagOf(language.key()));
            attribute(QStringLiteral("Value"), QString::number(int(language.key())));
            for (PageTranslation *page : language.value()->pagesTranslation()) {
                start(page->pageName);
                for (ItemTranslation *item : qAsConst(page->items)) {
                    bool started = false;
                    for (PropertyTranslation *property : qAsConst(item->properties)) {
                        if (property->value == property->sourceValue)
                            continue;
                        if (!started)
                            start(item->itemName);
                        started = true;
                        start(property->propertyName);
                        attribute(QStringLiteral("Value"), property->value);
                        attribute(QStringLiteral("SourceValue"), property->sourceValue);
                        attribute(QStringLiteral("Checked"),
                                  property->checked ? QStringLiteral("Y") : QStringLiteral("N"));
                        end();
                    }
                    if (started)
                        end();
                }
                end();
            }
            end();
        }
        end();
    }

    // The serializator of a key, made once for the page.
    SerializatorIntf *serializatorOf(const QString &key)
    {
        const auto found = m_serializators.constFind(key);
        if (found != m_serializators.constEnd())
            return found->get();
        SerializatorIntf *made = nullptr;
        if (const SerializatorCreator creator = SerializatorsFactory::instance().objectCreator(key)) {
            made = creator(&m_scratch, &m_holder);
            if (auto *crypted = dynamic_cast<CryptedSerializator *>(made))
                crypted->setPassPhrase(m_writer.m_passPhrase);
        }
        m_serializators[key].reset(made);
        return made;
    }

    void putValue(const QString &key, const QVariant &value, const QString &name)
    {
        SerializatorIntf *serializator = serializatorOf(key);
        if (!serializator)
            return;
        StoredValue stored;
        if (serializator->store(value, name, &stored)) {
            start(name);
            attribute(QStringLiteral("Type"), stored.type);
            for (const auto &pair : qAsConst(stored.attributes))
                attribute(pair.first, pair.second);
            if (stored.hasText)
                writeText(stored.text);
            end();
            return;
        }
        // A serializator that only works on elements writes into one, copied out.
        serializator->save(value, name);
        while (!m_holder.firstChild().isNull()) {
            QDomNode made = m_holder.firstChild();
            copyOut(made);
            m_holder.removeChild(made);
        }
    }

    // A node a serializator made, with all below it.
    void copyOut(const QDomNode &node)
    {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            start(element.tagName());
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomNode attr = attributes.item(i);
                attribute(attr.nodeName(), attr.nodeValue());
            }
            for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
                copyOut(child);
            end();
        } else if (node.isCharacterData()) {
            writeText(node.nodeValue());
        }
    }

    XMLWriter &m_writer;
    QByteArray *m_bytes;
    QString m_text;
    QXmlStreamWriter m_xml;
    QDomDocument m_scratch;
    QDomElement m_holder;
    QVector<QString> m_tags;
    QString m_error;
    QHash<QString, std::shared_ptr<SerializatorIntf>> m_serializators;
    // Names already found good: a page writes the same few hundred names again and again.
    static thread_local QSet<QString> m_goodNames;
};

thread_local QSet<QString> XMLWriter::Stream::m_goodNames;

QByteArray XMLWriter::saveObjectToCompactByteArray(QObject *item)
{
    m_lastError.clear();
    QByteArray bytes;
    Stream stream(*this, &bytes);
    if (!stream.write(item)) {
        m_lastError = stream.error();
        qDebug() << "Tabulon: template not saved:" << m_lastError;
        return QByteArray();
    }
    return bytes;
}

} // namespace Tabulon
