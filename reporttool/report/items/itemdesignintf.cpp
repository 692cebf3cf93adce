#include "itemdesignintf.h"

#include "datasourcemanager.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "reporthelpers.h"

#include <QGraphicsScene>

#include <algorithm>

namespace Tabulon {

ItemDesignIntf::ItemDesignIntf(const QString &storageTypeName, QObject *owner, QGraphicsItem *parent)
    : BaseDesignIntf(storageTypeName, owner, parent)
{
    ItemDesignIntf::updateItemFlags();
}

void ItemDesignIntf::updateItemFlags()
{
    BaseDesignIntf::updateItemFlags();
    setFlag(QGraphicsItem::ItemIsMovable, bool(itemMode() & (DesignMode | EditMode)));
}

BaseDesignIntf *ItemDesignIntf::cloneAsEmpty(int height, QObject *owner, QGraphicsItem *parent)
{
    auto *spacer = new Spacer(owner, parent);
    spacer->copyPropertiesFrom(this);
    spacer->setHeight(height);
    return spacer;
}

ItemDesignIntf::LocationType ItemDesignIntf::itemLocation() const
{
    return m_location;
}

BaseDesignIntf *ItemDesignIntf::bandUnderItem() const
{
    if (!scene())
        return nullptr;
    for (QGraphicsItem *item : scene()->items(Qt::DescendingOrder)) {
        BaseDesignIntf *band = designObjectOf(item);
        if (band && band != this && band->isBand() && collidesWithItem(band))
            return band;
    }
    return nullptr;
}

// Re-parents the item without moving it on the page.
void ItemDesignIntf::moveInto(BaseDesignIntf *newParent)
{
    const QPointF scenePos = mapToScene(QPointF(0, 0));
    setParentItem(newParent);
    setParent(newParent);
    setPos(newParent->mapFromScene(scenePos));
    emit itemLocationChanged(this, newParent);
}

void ItemDesignIntf::setItemLocation(LocationType location)
{
    if (location == m_location)
        return;
    const LocationType old = m_location;
    m_location = location;
    if (isLoading())
        return;
    if (location == Band) {
        if (BaseDesignIntf *band = bandUnderItem())
            moveInto(band);
        else
            m_location = Page;
    } else if (scene()) {
        PageDesignIntf *designPage = page();
        if (PageItemDesignIntf *pageItem = designPage ? designPage->pageItem() : nullptr)
            moveInto(pageItem);
    }
    notifyPropertyChanged(QStringLiteral("itemLocation"), QVariant::fromValue(old),
                          QVariant::fromValue(location));
}

bool ItemDesignIntf::stretchToMaxHeight() const
{
    return m_stretchToMaxHeight;
}

void ItemDesignIntf::setStretchToMaxHeight(bool value)
{
    if (value == m_stretchToMaxHeight)
        return;
    m_stretchToMaxHeight = value;
    notifyPropertyChanged(QStringLiteral("stretchToMaxHeight"), !value, value);
}

Spacer::Spacer(QObject *owner, QGraphicsItem *parent)
    : ItemDesignIntf(QStringLiteral("Spacer"), owner, parent)
{
}

BaseDesignIntf *Spacer::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new Spacer(owner, parent);
}

bool Spacer::isEmpty() const
{
    return true;
}

QMap<QString, QString> ContentItemDesignIntf::translatableProperties() const
{
    return {{QStringLiteral("content"), content()}};
}

BaseDesignIntf *ContentItemDesignIntf::cloneWithoutChildren(ItemMode mode, QObject *owner, QGraphicsItem *parent)
{
    BaseDesignIntf *clone = ItemDesignIntf::cloneWithoutChildren(mode, owner, parent);
    if (auto *content = qobject_cast<ContentItemDesignIntf *>(clone))
        content->copyExpansionFrom(*this);
    return clone;
}

void ContentItemDesignIntf::copyExpansionFrom(const ContentItemDesignIntf &source)
{
    m_expandedContent = source.m_expandedContent;
    m_hasExpanded = source.m_hasExpanded;
    secondPassContent = source.secondPassContent;
    expandInSecondPass = source.expandInSecondPass;
    firstPassFields = source.firstPassFields;
}

bool ContentItemDesignIntf::callsGroupFunction(DataSourceManager *dataManager) const
{
    const QString text = content();
    const QStringList names = dataManager->groupFunctionNames();
    return std::any_of(names.begin(), names.end(), [&text](const QString &name) {
        return groupFunctionCallRegex(name).match(text).hasMatch();
    });
}

} // namespace Tabulon
