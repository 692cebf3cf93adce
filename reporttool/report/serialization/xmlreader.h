#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QIODevice;
class QXmlStreamReader;
class QObject;

namespace Xlsx {
class BoundedXmlReader;
struct XmlBounds;
}

namespace Tabulon {

class SerializatorIntf;

// Reads objects back from a template document, one top-level object element at a time.
class ItemsReaderIntf
{
public:
    using Ptr = std::shared_ptr<ItemsReaderIntf>;
    virtual bool first() = 0;
    virtual bool next() = 0;
    virtual bool prior() = 0;
    virtual QString itemType() = 0;
    virtual QString itemClassName() = 0;
    virtual bool readItem(QObject *item) = 0;
    virtual int itemsCount() = 0;
    virtual QString lastError() = 0;
    virtual void setPassPhrase(const QString &passPhrase) = 0;
    virtual ~ItemsReaderIntf();
};

// The template document reader. Below the object it is given it fills the objects their owners
// already hold, asks collection owners to create their entries, rebuilds the translations and
// sets every other property through the serializators. Documents are parsed with bounds (the
// length of one text, the depth of nesting), so a hostile file is refused, not followed.
class XMLReader : public ItemsReaderIntf
{
public:
    XMLReader();
    bool first() override;
    bool next() override;
    bool prior() override;
    QString itemType() override;
    QString itemClassName() override;
    bool readItem(QObject *item) override;
    int itemsCount() override;
    QString lastError() override;
    // The classes of items and bands the file holds that no factory knows; they were left out.
    QStringList droppedClasses() const { return m_droppedClasses; }
    void setPassPhrase(const QString &passPhrase) override;

    // The longest text and the deepest nesting a document may hold; the other bounds of XML from
    // outside (attributes, namespaces, no DTD) are checked before it is parsed.
    static constexpr int maxTextLength = 64 * 1024 * 1024;
    static constexpr int maxDepth = 1024;
    static Xlsx::XmlBounds bounds();

protected:
    virtual bool prepareReader(QDomDocument *doc);
    void setLastError(const QString &error) { m_lastError = error; }
    // Parses a document under the bounds into doc; on any fault doc stays empty and the result says
    // where reading stopped and why ("line 3, column 7: ..."), else it is empty.
    static QString parseDocument(QIODevice *device, QDomDocument *doc);
    static QString translate(const char *text);

private:
    void readProperties(const QDomElement &element, QObject *object);
    void readCollection(const QDomElement &element, QObject *object);
    void readTranslations(const QDomElement &element, QObject *object);
    QVariant readValue(QDomElement element);

    QStringList m_droppedClasses;
    QString m_lastError;
    std::shared_ptr<QDomDocument> m_doc;
    QDomElement m_currentNode;
    QDomElement m_firstNode;
    QString m_passPhrase;
};

class FileXMLReader : public XMLReader
{
public:
    explicit FileXMLReader(const QString &fileName) : m_fileName(fileName) {}

protected:
    bool prepareReader(QDomDocument *doc) override;

private:
    QString m_fileName;
};

class StringXMLreader : public XMLReader
{
public:
    explicit StringXMLreader(const QString &content) : m_content(content) {}

protected:
    bool prepareReader(QDomDocument *doc) override;

private:
    QString m_content;
};

// Reads from a byte array the caller keeps alive for the reader's life.
class ByteArrayXMLReader : public XMLReader
{
public:
    explicit ByteArrayXMLReader(QByteArray *data) : m_data(data) {}

protected:
    bool prepareReader(QDomDocument *doc) override;

private:
    QByteArray *m_data;
};

// Reads the same documents from a byte array the caller keeps alive for the reader's life, as a
// stream, without building the document: each object is read as its elements are met, which is
// what reading a page back many times over asks for. Going forward only, prior() finds nothing.
// The same bounds hold as for XMLReader.
class StreamXMLReader : public ItemsReaderIntf
{
public:
    explicit StreamXMLReader(QByteArray *data);
    ~StreamXMLReader() override;
    bool first() override;
    bool next() override;
    bool prior() override;
    QString itemType() override;
    QString itemClassName() override;
    bool readItem(QObject *item) override;
    int itemsCount() override;
    QString lastError() override;
    void setPassPhrase(const QString &passPhrase) override;

private:
    void readProperties(QObject *object, int depth);
    void readCollection(QObject *object, int depth);
    void readTranslations(QObject *object);
    QVariant readValue();
    bool startedWithin(int depth);
    void fail(const QString &error);

    QByteArray *m_data;
    std::unique_ptr<Xlsx::BoundedXmlReader> m_xml;
    // The object element the reader stands on; consumed once it has been read.
    bool m_onItem = false;
    bool m_consumed = false;
    QString m_type;
    QString m_className;
    QString m_lastError;
    QString m_passPhrase;
    QDomDocument m_scratch;
    QHash<QString, std::shared_ptr<SerializatorIntf>> m_serializators;
};

} // namespace Tabulon
