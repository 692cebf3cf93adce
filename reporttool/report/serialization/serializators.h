#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QString>
#include <QVariant>

namespace Tabulon {

// Writes one property value as a child element of an object element of a template, and reads it
// back from such an element. One class per value type, found by type key in SerializatorsFactory.
class SerializatorIntf
{
public:
    virtual QVariant loadValue() = 0;
    virtual void save(const QVariant &value, const QString &name) = 0;
    virtual ~SerializatorIntf();
};

// A serializator that enciphers: the writer and the reader hand it their pass phrase first.
class CryptedSerializator : public virtual SerializatorIntf
{
public:
    virtual void setPassPhrase(const QString &passPhrase) = 0;
};

// Holds the document and the element it works on, both borrowed: the object element to append to
// when saving, the property element itself when loading.
class XmlBaseSerializator : public virtual SerializatorIntf
{
public:
    XmlBaseSerializator(QDomDocument *doc, QDomElement *node);
    QDomElement *node();

protected:
    QDomDocument *doc() const { return m_doc; }
    // A new element named after the property, typed, appended to the object element.
    QDomElement appendValueElement(const QString &name, const QString &type);
    QString attribute(const QString &name);

private:
    QDomDocument *m_doc;
    QDomElement *m_node;
};

class XmlCryptedSerializator : public XmlBaseSerializator, public CryptedSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    void setPassPhrase(const QString &passPhrase) override { m_passPhrase = passPhrase; }

protected:
    QString passPhrase() const { return m_passPhrase; }

private:
    QString m_passPhrase;
};

class XmlQStringSerializator : public XmlCryptedSerializator
{
public:
    using XmlCryptedSerializator::XmlCryptedSerializator;
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;
};

// bool, int and enumAndFlags share one load: the integer of "Value".
class XmlIntegerLoad : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
};

class XmlBoolSerializator : public XmlIntegerLoad
{
public:
    using XmlIntegerLoad::XmlIntegerLoad;
    void save(const QVariant &value, const QString &name) override;
};

class XmlIntSerializator : public XmlIntegerLoad
{
public:
    using XmlIntegerLoad::XmlIntegerLoad;
    void save(const QVariant &value, const QString &name) override;
};

class XmlEnumAndFlagsSerializator : public XmlIntegerLoad
{
public:
    using XmlIntegerLoad::XmlIntegerLoad;
    void save(const QVariant &value, const QString &name) override;
};

class XmlQRealSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;
};

class XmlFontSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;
};

class XmlQSizeFSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;
};

class XmlColorSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;
};

class XmlQImageSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;
};

// QByteArray and QVariant share one load: the bytes of the Base64 "Value".
class XmlBytesLoad : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    QVariant loadValue() override;
};

class XmlQByteArraySerializator : public XmlBytesLoad
{
public:
    using XmlBytesLoad::XmlBytesLoad;
    void save(const QVariant &value, const QString &name) override;
};

class XmlQVariantSerializator : public XmlBytesLoad
{
public:
    using XmlBytesLoad::XmlBytesLoad;
    void save(const QVariant &value, const QString &name) override;
};

// Rectangles, QRect and QRectF alike, as integers.
class XMLQRectSerializator : public SerializatorIntf
{
public:
    XMLQRectSerializator(QDomDocument *doc, QDomElement *node) : m_doc(doc), m_node(node) {}
    QVariant loadValue() override;
    void save(const QVariant &value, const QString &name) override;

private:
    QDomDocument *m_doc;
    QDomElement *m_node;
};

using SerializatorCreator = SerializatorIntf *(*)(QDomDocument *doc, QDomElement *node);

// The process-wide registry of serializators by type key, filled before main.
class SerializatorsFactory
{
public:
    static SerializatorsFactory &instance();
    // Stores the creator under the key, replacing one stored there; true when the stored creator
    // is the one given.
    bool registerCreator(const QString &key, SerializatorCreator creator);
    // The key's creator, or null.
    SerializatorCreator objectCreator(const QString &key) const;
    QList<QString> keys() const;

private:
    SerializatorsFactory() = default;
    QHash<QString, SerializatorCreator> m_creators;
};

} // namespace Tabulon
