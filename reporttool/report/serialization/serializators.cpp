#include "serializators.h"

#include "passwordcipher.h"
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
const QString passwordProperty = QStringLiteral("password");

QString decimal(double value)
{
    return QString::number(value, 'g', 6);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

template <class Serializator>
SerializatorIntf *create(QDomDocument *doc, QDomElement *node)
{
    return new Serializator(doc, node);
}

// The rows of the serializator table.
const bool serializatorsRegistered = [] {
    SerializatorsFactory &factory = SerializatorsFactory::instance();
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

// ---- base ----

XmlBaseSerializator::XmlBaseSerializator(QDomDocument *doc, QDomElement *node)
    : m_doc(doc), m_node(node)
{
}

QDomElement *XmlBaseSerializator::node()
{
    if (!m_node)
        qCDebug(libraryTrace) << "Warning node is null";
    return m_node;
}

QDomElement XmlBaseSerializator::appendValueElement(const QString &name, const QString &type)
{
    QDomElement element = m_doc->createElement(name);
    element.setAttribute(typeAttribute, type);
    if (QDomElement *parent = node())
        parent->appendChild(element);
    return element;
}

QString XmlBaseSerializator::attribute(const QString &name)
{
    QDomElement *element = node();
    return element ? element->attribute(name) : QString();
}

// ---- text ----

QVariant XmlQStringSerializator::loadValue()
{
    QDomElement *element = node();
    if (!element)
        return QVariant();
    if (element->tagName() == passwordProperty) {
        PasswordCipher cipher(passPhrase());
        return cipher.decrypt(QByteArray::fromBase64(element->attribute(valueAttribute).toLatin1()));
    }
    return element->text();
}

void XmlQStringSerializator::save(const QVariant &value, const QString &name)
{
    QDomElement element = appendValueElement(name, QStringLiteral("QString"));
    if (name == passwordProperty) {
        PasswordCipher cipher(passPhrase());
        element.setAttribute(valueAttribute,
                             QString::fromLatin1(cipher.encrypt(value.toString()).toBase64()));
        return;
    }
    element.appendChild(doc()->createTextNode(value.toString()));
}

// ---- integers ----

QVariant XmlIntegerLoad::loadValue()
{
    return attribute(valueAttribute).toInt();
}

void XmlBoolSerializator::save(const QVariant &value, const QString &name)
{
    appendValueElement(name, QStringLiteral("bool")).setAttribute(valueAttribute, flag(value.toBool()));
}

void XmlIntSerializator::save(const QVariant &value, const QString &name)
{
    appendValueElement(name, QStringLiteral("int")).setAttribute(valueAttribute, value.toInt());
}

void XmlEnumAndFlagsSerializator::save(const QVariant &value, const QString &name)
{
    // A flags property reads as its QFlags type, which does not convert to int: its value is the
    // int it holds (without this every flags property, borders among them, was stored as 0).
    bool converted = false;
    int number = value.toInt(&converted);
    if (!converted && value.constData() && QMetaType::sizeOf(value.userType()) == int(sizeof(int)))
        number = *static_cast<const int *>(value.constData());
    appendValueElement(name, QStringLiteral("enumAndFlags")).setAttribute(valueAttribute, number);
}

// ---- numbers and sizes ----

QVariant XmlQRealSerializator::loadValue()
{
    return attribute(valueAttribute).toDouble();
}

void XmlQRealSerializator::save(const QVariant &value, const QString &name)
{
    appendValueElement(name, QStringLiteral("qreal"))
        .setAttribute(valueAttribute, decimal(value.toDouble()));
}

QVariant XmlQSizeFSerializator::loadValue()
{
    return QSizeF(attribute(QStringLiteral("width")).toDouble(),
                  attribute(QStringLiteral("height")).toDouble());
}

void XmlQSizeFSerializator::save(const QVariant &value, const QString &name)
{
    const QSizeF size = value.toSizeF();
    QDomElement element = appendValueElement(name, QStringLiteral("QSizeF"));
    element.setAttribute(QStringLiteral("width"), decimal(size.width()));
    element.setAttribute(QStringLiteral("height"), decimal(size.height()));
}

QVariant XMLQRectSerializator::loadValue()
{
    if (!m_node)
        return QVariant();
    return QRect(m_node->attribute(QStringLiteral("x")).toInt(),
                 m_node->attribute(QStringLiteral("y")).toInt(),
                 m_node->attribute(QStringLiteral("width")).toInt(),
                 m_node->attribute(QStringLiteral("height")).toInt());
}

void XMLQRectSerializator::save(const QVariant &value, const QString &name)
{
    const QRect rect = value.userType() == QMetaType::QRectF ? value.toRectF().toRect() : value.toRect();
    QDomElement element = m_doc->createElement(name);
    element.setAttribute(typeAttribute, QStringLiteral("QRect"));
    element.setAttribute(QStringLiteral("x"), rect.x());
    element.setAttribute(QStringLiteral("y"), rect.y());
    element.setAttribute(QStringLiteral("width"), rect.width());
    element.setAttribute(QStringLiteral("height"), rect.height());
    if (m_node)
        m_node->appendChild(element);
}

// ---- colours, fonts, pictures ----

QVariant XmlColorSerializator::loadValue()
{
    return QColor(attribute(valueAttribute));
}

void XmlColorSerializator::save(const QVariant &value, const QString &name)
{
    appendValueElement(name, QStringLiteral("QColor"))
        .setAttribute(valueAttribute, value.value<QColor>().name(QColor::HexRgb));
}

QVariant XmlFontSerializator::loadValue()
{
    QFont font;
    font.setFamily(attribute(QStringLiteral("family")));
    font.setPointSize(attribute(QStringLiteral("pointSize")).toInt());
    const int weight = attribute(QStringLiteral("weight")).toInt();
    if (weight > 0)
        font.setWeight(weight);
    const QString bold = attribute(QStringLiteral("bold"));
    if (!bold.isEmpty())
        font.setWeight(bold.toInt() != 0 ? QFont::Bold : QFont::Normal);
    font.setStyle(attribute(QStringLiteral("italic")).toInt() != 0 ? QFont::StyleItalic
                                                                  : QFont::StyleNormal);
    font.setUnderline(attribute(QStringLiteral("underline")).toInt() != 0);
    return font;
}

void XmlFontSerializator::save(const QVariant &value, const QString &name)
{
    const QFont font = value.value<QFont>();
    QDomElement element = appendValueElement(name, QStringLiteral("QFont"));
    element.setAttribute(QStringLiteral("family"), font.family());
    element.setAttribute(QStringLiteral("pointSize"), font.pointSize());
    element.setAttribute(QStringLiteral("weight"), font.weight());
    element.setAttribute(QStringLiteral("italic"), flag(font.style() != QFont::StyleNormal));
    element.setAttribute(QStringLiteral("underline"), flag(font.underline()));
}

QVariant XmlQImageSerializator::loadValue()
{
    QDomElement *element = node();
    if (!element)
        return QVariant();
    return QImage::fromData(QByteArray::fromHex(element->text().toLatin1()), "PNG");
}

void XmlQImageSerializator::save(const QVariant &value, const QString &name)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    value.value<QImage>().save(&buffer, "PNG");
    QDomElement element = appendValueElement(name, QStringLiteral("QImage"));
    element.appendChild(doc()->createTextNode(QString::fromLatin1(png.toHex())));
}

// ---- bytes ----

QVariant XmlBytesLoad::loadValue()
{
    return QByteArray::fromBase64(attribute(valueAttribute).toLatin1());
}

void XmlQByteArraySerializator::save(const QVariant &value, const QString &name)
{
    appendValueElement(name, QStringLiteral("QByteArray"))
        .setAttribute(valueAttribute, QString::fromLatin1(value.toByteArray().toBase64()));
}

void XmlQVariantSerializator::save(const QVariant &value, const QString &name)
{
    appendValueElement(name, QStringLiteral("QVariant"))
        .setAttribute(valueAttribute, QString::fromLatin1(value.toByteArray().toBase64()));
}

// ---- registry ----

SerializatorsFactory &SerializatorsFactory::instance()
{
    static SerializatorsFactory factory;
    return factory;
}

bool SerializatorsFactory::registerCreator(const QString &key, SerializatorCreator creator)
{
    m_creators.insert(key, creator);
    return m_creators.value(key) == creator;
}

SerializatorCreator SerializatorsFactory::objectCreator(const QString &key) const
{
    return m_creators.value(key, nullptr);
}

QList<QString> SerializatorsFactory::keys() const
{
    return m_creators.keys();
}

} // namespace Tabulon
