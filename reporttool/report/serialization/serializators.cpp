/*
 * Turns property values into typed XML elements of a template and back, with one serializator per
 * value type. Each type defines its form once, in store and restore, which work on a StoredValue;
 * save and loadValue in the base class only move that form to and from DOM elements, so streaming
 * code can use the same forms without a document. The classes are registered by type key during
 * static initialisation, and a creator fetched from the factory makes a new object for one
 * document and node. A change to what store writes must be matched in restore, or existing
 * templates read back differently.
 */
#include "serializators.h"

#include "passwordcipher.h"
#include "pictureitems.h"
#include "reporthelpers.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSizeF>

namespace Tabulon {

namespace {

const QString typeAttribute = QStringLiteral("Type");
const QString valueAttribute = QStringLiteral("Value");
// A property with exactly this name, case included, is enciphered; its type key is still QString,
// so the name alone tells restore which form it has.
const QString passwordProperty = QStringLiteral("password");

QString decimal(double value)
{
    return QString::number(value, 'g', 6);
}

// Digits rather than "true" and "false", because the readers of these attributes use toInt, which
// would turn either word into 0.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Gives every class the same plain function signature, so the table can hold function pointers.
// The caller owns the new object; since SerializatorIntf is a virtual base, getting from it to
// CryptedSerializator takes a dynamic_cast.
template <class Serializator>
SerializatorIntf *create(QDomDocument *doc, QDomElement *node)
{
    return new Serializator(doc, node);
}

// The rows of the serializator table.
const bool serializatorsRegistered = [] {
    SerializatorsFactory &factory = SerializatorsFactory::instance();
    // Several keys may share a class. A double is written with the type "qreal" and a QRectF with
    // the type "QRect", so the keys "double" and "QRectF" serve lookups by property type and are
    // not written by these classes.
    const std::initializer_list<std::pair<const char *, SerializatorCreator>> rows = {
        {"QString", create<XmlQStringSerializator>},
        {"int", create<XmlIntSerializator>},
        {"bool", create<XmlBoolSerializator>},
        {"qreal", create<XmlQRealSerializator>},
        {"double", create<XmlQRealSerializator>},
        {"QColor", create<XmlColorSerializator>},
        {"QFont", create<XmlFontSerializator>},
        {"QRect", create<XMLQRectSerializator>},
        {"QRectF", create<XMLQRectSerializator>},
        {"QSizeF", create<XmlQSizeFSerializator>},
        {"QImage", create<XmlQImageSerializator>},
        {"QByteArray", create<XmlQByteArraySerializator>},
        {"QVariant", create<XmlQVariantSerializator>},
        {"enumAndFlags", create<XmlEnumAndFlagsSerializator>},
    };
    for (const auto &row : rows)
        factory.registerCreator(QString::fromLatin1(row.first), row.second);
    return true;
}();

} // namespace

SerializatorIntf::~SerializatorIntf() = default;

// The default refuses, and save then writes nothing.
bool SerializatorIntf::store(const QVariant &, const QString &, StoredValue *)
{
    return false;
}

// The default refuses, and loadValue then returns an invalid QVariant.
bool SerializatorIntf::restore(const StoredValue &, QVariant *)
{
    return false;
}

QString StoredValue::attribute(const QString &attribute) const
{
    // With an element set, the attribute list is not consulted at all. The element is borrowed and
    // must outlive this value.
    if (element)
        return element->attribute(attribute);
    for (const auto &pair : attributes) {
        if (pair.first == attribute)
            return pair.second;
    }
    return QString();
}

// ---- base ----

XmlBaseSerializator::XmlBaseSerializator(QDomDocument *doc, QDomElement *node)
    : m_doc(doc), m_node(node)
{
}

// May return null after logging it, so callers have to test the result.
QDomElement *XmlBaseSerializator::node()
{
    if (!m_node)
        qCDebug(libraryTrace) << "Warning node is null";
    return m_node;
}

// A new element named after the property, typed, holding the form's attributes and text, appended
// to the object element.
void XmlBaseSerializator::save(const QVariant &value, const QString &name)
{
    StoredValue stored;
    if (!store(value, name, &stored))
        return;
    // The document must exist by now, as it makes both the element and its text node. The property
    // name becomes the tag name, from which loadValue later recovers it.
    QDomElement element = m_doc->createElement(name);
    element.setAttribute(typeAttribute, stored.type);
    for (const auto &pair : qAsConst(stored.attributes))
        element.setAttribute(pair.first, pair.second);
    // The flag decides, not the length: an empty string still gets a text node.
    if (stored.hasText)
        element.appendChild(m_doc->createTextNode(stored.text));
    if (QDomElement *parent = node())
        parent->appendChild(element);
}

QVariant XmlBaseSerializator::loadValue()
{
    QDomElement *element = node();
    if (!element)
        return QVariant();
    StoredValue stored;
    // The tag name has to be passed on, because the string serializator picks the enciphered form
    // by it.
    stored.name = element->tagName();
    stored.type = element->attribute(typeAttribute);
    stored.element = element;
    stored.text = element->text();
    stored.hasText = element->hasChildNodes();
    QVariant value;
    // When restore fails, whatever it may have put into value is dropped.
    return restore(stored, &value) ? value : QVariant();
}

// ---- text ----

bool XmlQStringSerializator::restore(const StoredValue &stored, QVariant *value)
{
    // Mirrors store: the enciphered bytes are Base64 in the "Value" attribute, while other strings
    // are the element's text. The pass phrase must be the one used for storing.
    if (stored.name == passwordProperty) {
        PasswordCipher cipher(passPhrase());
        *value = cipher.decrypt(QByteArray::fromBase64(stored.attribute(valueAttribute).toLatin1()));
        return true;
    }
    *value = stored.text;
    return true;
}

bool XmlQStringSerializator::store(const QVariant &value, const QString &name, StoredValue *stored)
{
    stored->type = QStringLiteral("QString");
    if (name == passwordProperty) {
        PasswordCipher cipher(passPhrase());
        stored->setAttribute(valueAttribute, QString::fromLatin1(cipher.encrypt(value.toString()).toBase64()));
        return true;
    }
    stored->hasText = true;
    stored->text = value.toString();
    return true;
}

// ---- integers ----

bool XmlIntegerLoad::restore(const StoredValue &stored, QVariant *value)
{
    *value = stored.attribute(valueAttribute).toInt();
    // A missing or non-numeric "Value" is no failure: toInt gives 0. A bool property, too, gets an
    // int here, 0 or 1, and relies on the variant's conversion.
    return true;
}

bool XmlBoolSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    stored->type = QStringLiteral("bool");
    stored->setAttribute(valueAttribute, flag(value.toBool()));
    return true;
}

bool XmlIntSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    stored->type = QStringLiteral("int");
    stored->setAttribute(valueAttribute, value.toInt());
    return true;
}

bool XmlEnumAndFlagsSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    // A flags property reads as its QFlags type, which does not convert to int: its value is the
    // int it holds (without this every flags property, borders among them, was stored as 0).
    bool converted = false;
    // The converted flag is needed to tell a real 0 from a value that has no conversion to int.
    int number = value.toInt(&converted);
    // The size test keeps the raw read within the stored object, so only types exactly as large as
    // an int are read this way. Flags with the bits 1 and 4 set give 5.
    if (!converted && value.constData() && QMetaType::sizeOf(value.userType()) == int(sizeof(int)))
        number = *static_cast<const int *>(value.constData());
    stored->type = QStringLiteral("enumAndFlags");
    stored->setAttribute(valueAttribute, number);
    return true;
}

// ---- numbers and sizes ----

bool XmlQRealSerializator::restore(const StoredValue &stored, QVariant *value)
{
    *value = stored.attribute(valueAttribute).toDouble();
    return true;
}

bool XmlQRealSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    stored->type = QStringLiteral("qreal");
    stored->setAttribute(valueAttribute, decimal(value.toDouble()));
    return true;
}

// A missing or unreadable width or height becomes 0 rather than an error.
bool XmlQSizeFSerializator::restore(const StoredValue &stored, QVariant *value)
{
    *value = QSizeF(stored.attribute(QStringLiteral("width")).toDouble(),
                    stored.attribute(QStringLiteral("height")).toDouble());
    return true;
}

bool XmlQSizeFSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    const QSizeF size = value.toSizeF();
    stored->type = QStringLiteral("QSizeF");
    stored->setAttribute(QStringLiteral("width"), decimal(size.width()));
    stored->setAttribute(QStringLiteral("height"), decimal(size.height()));
    return true;
}

// The result is a QRect even when the value stored was a QRectF; missing attributes count as 0.
bool XMLQRectSerializator::restore(const StoredValue &stored, QVariant *value)
{
    *value = QRect(stored.attribute(QStringLiteral("x")).toInt(), stored.attribute(QStringLiteral("y")).toInt(),
                   stored.attribute(QStringLiteral("width")).toInt(),
                   stored.attribute(QStringLiteral("height")).toInt());
    return true;
}

bool XMLQRectSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    // A real rectangle is rounded to whole numbers first, so an x of 10.6 is stored as 11.
    const QRect rect = value.userType() == QMetaType::QRectF ? value.toRectF().toRect() : value.toRect();
    stored->type = QStringLiteral("QRect");
    stored->setAttribute(QStringLiteral("x"), rect.x());
    stored->setAttribute(QStringLiteral("y"), rect.y());
    stored->setAttribute(QStringLiteral("width"), rect.width());
    stored->setAttribute(QStringLiteral("height"), rect.height());
    return true;
}

// ---- colours, fonts, pictures ----

bool XmlColorSerializator::restore(const StoredValue &stored, QVariant *value)
{
    *value = QColor(stored.attribute(valueAttribute));
    // An absent "Value" still counts as restored and gives an invalid QColor.
    return true;
}

// The form is "#rrggbb", without alpha: a half-transparent red is written as "#ff0000" and comes
// back opaque.
bool XmlColorSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    stored->type = QStringLiteral("QColor");
    stored->setAttribute(valueAttribute, value.value<QColor>().name(QColor::HexRgb));
    return true;
}

bool XmlFontSerializator::restore(const StoredValue &stored, QVariant *value)
{
    QFont font;
    font.setFamily(stored.attribute(QStringLiteral("family")));
    // Qt refuses a point size of 0 or less with a warning, so a missing attribute leaves the
    // default font's size.
    font.setPointSize(stored.attribute(QStringLiteral("pointSize")).toInt());
    const int weight = stored.attribute(QStringLiteral("weight")).toInt();
    // A missing weight reads as 0 and must not replace the default.
    if (weight > 0)
        font.setWeight(weight);
    const QString bold = stored.attribute(QStringLiteral("bold"));
    // The "bold" attribute is accepted although store writes only "weight". It comes second and
    // therefore wins: bold="0" gives the normal weight whatever "weight" says. Testing for an
    // empty string keeps an absent attribute from acting as 0.
    if (!bold.isEmpty())
        font.setWeight(bold.toInt() != 0 ? QFont::Bold : QFont::Normal);
    font.setStyle(stored.attribute(QStringLiteral("italic")).toInt() != 0 ? QFont::StyleItalic
                                                                         : QFont::StyleNormal);
    font.setUnderline(stored.attribute(QStringLiteral("underline")).toInt() != 0);
    *value = font;
    return true;
}

bool XmlFontSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    const QFont font = value.value<QFont>();
    stored->type = QStringLiteral("QFont");
    stored->setAttribute(QStringLiteral("family"), font.family());
    stored->setAttribute(QStringLiteral("pointSize"), font.pointSize());
    stored->setAttribute(QStringLiteral("weight"), font.weight());
    // One flag covers every slanted style, so an oblique font comes back as italic.
    stored->setAttribute(QStringLiteral("italic"), flag(font.style() != QFont::StyleNormal));
    stored->setAttribute(QStringLiteral("underline"), flag(font.underline()));
    return true;
}

bool XmlQImageSerializator::restore(const StoredValue &stored, QVariant *value)
{
    // Pages read back carry each row's picture again: equal ones are decoded once.
    *value = sharedPicture(QByteArray::fromHex(stored.text.toLatin1()), "PNG");
    return true;
}

// The picture travels as PNG, which is lossless, written as hexadecimal text: 1000 bytes take 2000
// characters. A null image produces no bytes and so an empty text.
bool XmlQImageSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    value.value<QImage>().save(&buffer, "PNG");
    stored->type = QStringLiteral("QImage");
    stored->hasText = true;
    stored->text = QString::fromLatin1(png.toHex());
    return true;
}

// ---- bytes ----

bool XmlBytesLoad::restore(const StoredValue &stored, QVariant *value)
{
    *value = QByteArray::fromBase64(stored.attribute(valueAttribute).toLatin1());
    return true;
}

// Base64 is plain ASCII, so the Latin-1 conversions here and in the shared load lose nothing: the
// bytes "abc" are written as "YWJj".
bool XmlQByteArraySerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    stored->type = QStringLiteral("QByteArray");
    stored->setAttribute(valueAttribute, QString::fromLatin1(value.toByteArray().toBase64()));
    return true;
}

// Only the byte form of the variant is kept, not its type: the number 42 is stored as the bytes
// "42" and read back as a QByteArray.
bool XmlQVariantSerializator::store(const QVariant &value, const QString &, StoredValue *stored)
{
    stored->type = QStringLiteral("QVariant");
    stored->setAttribute(valueAttribute, QString::fromLatin1(value.toByteArray().toBase64()));
    return true;
}

// ---- registry ----

SerializatorsFactory &SerializatorsFactory::instance()
{
    // Built on the first call, so registrations made during static initialisation find it ready
    // whichever unit starts first.
    static SerializatorsFactory factory;
    return factory;
}

bool SerializatorsFactory::registerCreator(const QString &key, SerializatorCreator creator)
{
    m_creators.insert(key, creator);
    return m_creators.value(key) == creator;
}

// Test the result before calling it. Each call of a creator makes a separate object, so a pass
// phrase set on one does not reach the next.
SerializatorCreator SerializatorsFactory::objectCreator(const QString &key) const
{
    return m_creators.value(key, nullptr);
}

// The order is that of a hash and must not be relied on.
QList<QString> SerializatorsFactory::keys() const
{
    return m_creators.keys();
}

} // namespace Tabulon
