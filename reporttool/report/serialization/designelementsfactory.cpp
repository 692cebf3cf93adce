#include "designelementsfactory.h"

#include "reporthelpers.h"

#include <QDebug>

namespace Tabulon {

DesignElementsFactory &DesignElementsFactory::instance()
{
    static DesignElementsFactory factory;
    return factory;
}

bool DesignElementsFactory::registerCreator(const QString &key, const ElementAttributes &attribs,
                                            const DesignElementCreator &creator)
{
    if (m_creators.contains(key))
        return true;
    m_creators.insert(key, creator);
    m_attribs.insert(key, attribs);
    return true;
}

bool DesignElementsFactory::isRegistered(const QString &key) const
{
    return m_creators.contains(key);
}

DesignElementCreator DesignElementsFactory::objectCreator(const QString &key) const
{
    return m_creators.value(key);
}

const QMap<QString, ElementAttributes> &DesignElementsFactory::attribsMap() const
{
    return m_attribs;
}

BaseDesignIntf *DesignElementsFactory::createObject(const QString &key, QObject *owner,
                                                    BaseDesignIntf *parent) const
{
    const DesignElementCreator creator = objectCreator(key);
    if (!creator)
        return nullptr;
    try {
        return creator(owner, parent);
    } catch (const ReportError &error) {
        qDebug() << error.what();
        return nullptr;
    }
}

} // namespace Tabulon
