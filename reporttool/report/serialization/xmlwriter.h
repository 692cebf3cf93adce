#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QVariant>

#include <memory>

class QObject;

namespace Tabulon {

// Writes objects by their Qt properties into a template document.
class ItemsWriterIntf
{
public:
    virtual void putItem(QObject *item) = 0;
    virtual bool saveToFile(const QString &fileName) = 0;
    virtual QString saveToString() = 0;
    virtual QByteArray saveToByteArray() = 0;
    virtual void setPassPhrase(const QString &passPhrase) = 0;
    virtual ~ItemsWriterIntf();
    // Why the last save gave nothing; empty after a save that succeeded.
    virtual QString lastError() const = 0;
};

// The template document writer: the declaration, the root "Report" and one "object" element per
// object put, each holding its properties in property-index order. A save writes nothing when a
// name in the document cannot stand as an XML name (or a text holds a character XML cannot
// carry): such a file could not be read again.
class XMLWriter : public ItemsWriterIntf
{
public:
    XMLWriter();
    void putItem(QObject *item) override;
    bool saveToFile(const QString &fileName) override;
    QString saveToString() override;
    QByteArray saveToByteArray() override;
    void setPassPhrase(const QString &passPhrase) override;
    QString lastError() const override;
    // Leaves out every property of a design object that holds what a new object of its type holds
    // (the reader, which makes new objects, then finds the same), and writes without indenting: a
    // smaller document of the same form, for pages that are only kept to be read back.
    void setLeaveOutDefaults(bool leaveOut) { m_leaveOutDefaults = leaveOut; }
    QByteArray saveToCompactByteArray();
    // Writes one object as the only object of such a document straight to its bytes, without
    // building the document first: the same elements, attributes and texts in the same order as
    // putItem then saveToCompactByteArray give. Empty, with lastError set, where a name or a text
    // could not be read again.
    QByteArray saveObjectToCompactByteArray(QObject *item);

private:
    class Stream;
    void putObject(QDomElement &parent, const QString &tag, QObject *object);
    void putProperties(QDomElement &element, QObject *object);
    void putProperty(QDomElement &element, QObject *object, int propertyIndex);
    void putCollection(QDomElement &element, QObject *object, const QString &name);
    void putTranslations(QDomElement &element, QObject *object, const QString &name);
    void putValue(QDomElement &element, const QString &key, const QVariant &value,
                  const QString &name);
    bool checkDocument();

    std::shared_ptr<QDomDocument> m_doc;
    QDomElement m_root;
    QString m_passPhrase;
    QString m_lastError;
    bool m_leaveOutDefaults = false;
};

// Whether a text can stand as the name of an element: an XML name without colons.
bool isXmlElementName(const QString &name);

} // namespace Tabulon
