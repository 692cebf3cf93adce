#pragma once
// Stands in for the template reader until the template format lands: it only finds the first
// object element of a template text and its "Type", which is what the context menus ask.

#include <QString>
#include <QXmlStreamReader>

namespace Tabulon {

class StringXMLreader
{
public:
    explicit StringXMLreader(const QString &content) : m_content(content) {}

    bool first()
    {
        QXmlStreamReader xml(m_content);
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("Report"))
            return false;
        if (!xml.readNextStartElement())
            return false;
        m_type = xml.attributes().value(QLatin1String("Type")).toString();
        return true;
    }
    QString itemType() const { return m_type; }

private:
    QString m_content;
    QString m_type;
};

} // namespace Tabulon
