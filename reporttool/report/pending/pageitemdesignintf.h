#pragma once
// Stands in for the page item until it lands: a container with page margins (millimetres).

#include "itemscontainerdesignintf.h"

namespace Tabulon {

class PageItemDesignIntf : public ItemsContainerDesignInft
{
public:
    explicit PageItemDesignIntf(QObject *owner = nullptr, QGraphicsItem *parent = nullptr)
        : ItemsContainerDesignInft(QStringLiteral("PageItem"), owner, parent)
    {
    }
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        return new PageItemDesignIntf(owner, parent);
    }
    bool canContainChildren() const override { return true; }
    qreal leftMargin() const { return m_leftMargin; }
    qreal rightMargin() const { return m_rightMargin; }
    void setLeftMargin(qreal margin) { m_leftMargin = margin; }
    void setRightMargin(qreal margin) { m_rightMargin = margin; }

private:
    qreal m_leftMargin = 0;
    qreal m_rightMargin = 0;
};

} // namespace Tabulon
