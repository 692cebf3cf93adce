#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QString>
#include <QVariant>

#include <QPair>
#include <QVector>

namespace Tabulon {

// A value element in its stored form without a document: the property's name, its "Type", its
// other attributes in the order written, and its text where it has one (an element with a text,
// an empty one too, is written with an end tag).
struct StoredValue
{
    QString name;
    QString type;
    QVector<QPair<QString, QString>> attributes;
    bool hasText = false;
    QString text;
    // A value read from an element has its attributes there, looked up by name (an element from
    // outside may carry any number of them; they are never copied one by one).
    const QDomElement *element = nullptr;

    void setAttribute(const QString &attribute, const QString &value) { attributes.append({attribute, value}); }
    void setAttribute(const QString &attribute, int value) { setAttribute(attribute, QString::number(value)); }
    // Empty when it has none, as an element's.
    QString attribute(const QString &attribute) const;
};

// Writes one property value as a child element of an object element of a template, and reads it
// back from such an element. One class per value type, found by type key in SerializatorsFactory.
class SerializatorIntf
{
public:
    virtual QVariant loadValue() = 0;
    virtual void save(const QVariant &value, const QString &name) = 0;
    // The same forms without a document, for the writer and the reader that stream: false from a
    // serializator that only works on elements.
    virtual bool store(const QVariant &value, const QString &name, StoredValue *stored);
    virtual bool restore(const StoredValue &stored, QVariant *value);
    virtual ~SerializatorIntf();
};

// A serializator that enciphers: the writer and the reader hand it their pass phrase first.
class CryptedSerializator : public virtual SerializatorIntf
{
public:
    virtual void setPassPhrase(const QString &passPhrase) = 0;
};

// Holds the document and the element it works on, both borrowed: the object element to append to
// when saving, the property element itself when loading. A value's form is made once, by store
// and restore; save and loadValue put it into and take it from the elements.
class XmlBaseSerializator : public virtual SerializatorIntf
{
public:
    XmlBaseSerializator(QDomDocument *doc, QDomElement *node);
    QDomElement *node();
    void save(const QVariant &value, const QString &name) final;
    QVariant loadValue() final;

protected:
    QDomDocument *doc() const { return m_doc; }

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
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

// bool, int and enumAndFlags share one load: the integer of "Value".
class XmlIntegerLoad : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

class XmlBoolSerializator : public XmlIntegerLoad
{
public:
    using XmlIntegerLoad::XmlIntegerLoad;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
};

class XmlIntSerializator : public XmlIntegerLoad
{
public:
    using XmlIntegerLoad::XmlIntegerLoad;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
};

class XmlEnumAndFlagsSerializator : public XmlIntegerLoad
{
public:
    using XmlIntegerLoad::XmlIntegerLoad;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
};

class XmlQRealSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

class XmlFontSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

class XmlQSizeFSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

class XmlColorSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

class XmlQImageSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

// QByteArray and QVariant share one load: the bytes of the Base64 "Value".
class XmlBytesLoad : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool restore(const StoredValue &stored, QVariant *value) override;
};

class XmlQByteArraySerializator : public XmlBytesLoad
{
public:
    using XmlBytesLoad::XmlBytesLoad;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
};

class XmlQVariantSerializator : public XmlBytesLoad
{
public:
    using XmlBytesLoad::XmlBytesLoad;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
};

// Rectangles, QRect and QRectF alike, as integers.
class XMLQRectSerializator : public XmlBaseSerializator
{
public:
    using XmlBaseSerializator::XmlBaseSerializator;
    bool store(const QVariant &value, const QString &name, StoredValue *stored) override;
    bool restore(const StoredValue &stored, QVariant *value) override;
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
