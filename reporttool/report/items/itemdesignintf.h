#pragma once

#include "basedesignintf.h"

namespace Tabulon {

// The base of every item: an object placed in a band or directly on the page that is neither a
// band nor the page (text, image, shape, barcode, SVG, chart, layouts).
class ItemDesignIntf : public BaseDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(LocationType itemLocation READ itemLocation WRITE setItemLocation)
    Q_PROPERTY(bool stretchToMaxHeight READ stretchToMaxHeight WRITE setStretchToMaxHeight)
    Q_PROPERTY(ItemAlign itemAlign READ itemAlign WRITE setItemAlign)

public:
    enum LocationType { Band = 0, Page = 1 };
    Q_ENUM(LocationType)

    ItemDesignIntf(const QString &storageTypeName, QObject *owner = nullptr,
                   QGraphicsItem *parent = nullptr);

    void updateItemFlags() override;
    BaseDesignIntf *cloneAsEmpty(int height, QObject *owner = nullptr,
                                 QGraphicsItem *parent = nullptr) override;

    LocationType itemLocation() const;
    void setItemLocation(LocationType location);
    bool stretchToMaxHeight() const;
    void setStretchToMaxHeight(bool value);

signals:
    void itemLocationChanged(BaseDesignIntf *item, BaseDesignIntf *parent);

private:
    void moveInto(BaseDesignIntf *newParent);
    BaseDesignIntf *bandUnderItem() const;

    LocationType m_location = Band;
    bool m_stretchToMaxHeight = false;
};

// An empty item that only takes space: what bands and layouts leave in place of an item they
// moved to the next page. Never stored in templates.
class Spacer : public ItemDesignIntf
{
public:
    Spacer(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isEmpty() const override;
};

// The base of the items whose text is their content (text and barcode items).
class ContentItemDesignIntf : public ItemDesignIntf
{
    Q_OBJECT
public:
    using ItemDesignIntf::ItemDesignIntf;
    virtual QString content() const = 0;
    virtual void setContent(const QString &content) = 0;
    // Whether the content calls one of the manager's group functions.
    bool callsGroupFunction(DataSourceManager *dataManager) const;
    QMap<QString, QString> translatableProperties() const override;
    // Whether the content still waits for values only the second pass has, what it expands then
    // and the fields of its row as the first pass read them: a page kept in its stored form, which
    // holds only the first pass's text, is given them again before that pass (the row is gone by
    // then). An empty source waits for nothing.
    bool waitsForSecondPass() const { return expandInSecondPass; }
    QString secondPassSource() const { return secondPassContent; }
    QHash<QString, QVariant> secondPassFields() const { return firstPassFields; }
    void setSecondPassSource(const QString &content, const QHash<QString, QVariant> &fields)
    {
        secondPassContent = content;
        expandInSecondPass = !content.isEmpty();
        firstPassFields = fields;
    }
    // A copy takes what the expansion left in this item: the renderer copies the items of a band
    // it cuts at a page end or sizes again, and a copy is never expanded again.
    BaseDesignIntf *cloneWithoutChildren(ItemMode mode, QObject *owner = nullptr,
                                         QGraphicsItem *parent = nullptr) override;

protected:
    // Whether the content is what its expansion left: it then holds values, which print as they
    // are and are never read for references again. Content set anew (a group total's text put
    // back, a script's assignment) is expanded again.
    bool holdsExpandedContent() const { return m_hasExpanded && content() == m_expandedContent; }
    void markExpanded()
    {
        m_expandedContent = content();
        m_hasExpanded = true;
    }
    // What the expansion left in source, taken by its copy.
    virtual void copyExpansionFrom(const ContentItemDesignIntf &source);

    // The unexpanded content kept in the first render pass when it refers to a variable that only
    // has its value in the second.
    QString secondPassContent;
    bool expandInSecondPass = false;
    // The fields secondPassContent refers to, as its row had them.
    QHash<QString, QVariant> firstPassFields;

private:
    QString m_expandedContent;
    bool m_hasExpanded = false;
};

} // namespace Tabulon
