#pragma once
// Small concrete design objects for the tests of the object model: an item whose size follows
// "data" by a set amount, a band, and an item that reports itself as the shape item.

#include "itemdesignintf.h"
#include "itemscontainerdesignintf.h"

#include <functional>

namespace Fixtures {

class TestItem : public Tabulon::ItemDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(int weight READ weight WRITE setWeight)
public:
    explicit TestItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr)
        : ItemDesignIntf(QStringLiteral("TestItem"), owner, parent)
    {
    }
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        auto *item = new TestItem(owner, parent);
        if (onCreated)
            onCreated(item);
        return item;
    }
    bool isNeedUpdateSize(Tabulon::RenderPass) const override { return grow != QSizeF(); }
    void updateItemSize(Tabulon::DataSourceManager *manager, Tabulon::RenderPass pass,
                        int maxHeight) override
    {
        setSize(size() + grow);
        ItemDesignIntf::updateItemSize(manager, pass, maxHeight);
    }
    int weight() const { return m_weight; }
    void setWeight(int weight) { m_weight = weight; }

    QSizeF grow;                                         // what the data adds to the size
    static inline std::function<void(TestItem *)> onCreated; // sees every clone being made

private:
    int m_weight = 0;
};

class TestBand : public Tabulon::ItemsContainerDesignInft
{
    Q_OBJECT
public:
    explicit TestBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr)
        : ItemsContainerDesignInft(QStringLiteral("Data"), owner, parent)
    {
    }
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        return new TestBand(owner, parent);
    }
    bool isBand() const override { return true; }
    bool canContainChildren() const override { return true; }
};

class ShapeItem : public Tabulon::ItemDesignIntf
{
    Q_OBJECT
public:
    explicit ShapeItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr)
        : ItemDesignIntf(QStringLiteral("ShapeItem"), owner, parent)
    {
    }
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        return new ShapeItem(owner, parent);
    }
};

} // namespace Fixtures
