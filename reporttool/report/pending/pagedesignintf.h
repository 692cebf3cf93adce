/*
 * Stores the grid steps and the page item for its callers and searches the scene's items by object
 * name. The editing commands are accepted and change nothing, so callers can be wired to them
 * already.
 */
#pragma once
// Stands in for the designer's page scene until the designer lands: a plain scene that finds
// objects by name and otherwise answers as a page with no grid, no magnet and no commands.

#include "basedesignintf.h"

#include <QGraphicsScene>
#include <QSettings>
#include <QUndoCommand>

#include <memory>

namespace Tabulon {

class PageItemDesignIntf;

class PageDesignIntf : public QGraphicsScene
{
public:
    using QGraphicsScene::QGraphicsScene;

    int horizontalGridStep() const { return m_horizontalGridStep; }
    int verticalGridStep() const { return m_verticalGridStep; }
    void setHorizontalGridStep(int step) { m_horizontalGridStep = step; }
    void setVerticalGridStep(int step) { m_verticalGridStep = step; }
    bool isItemInsertMode() const { return false; }
    bool useMagnet() const { return false; }
    void updateMagnet(BaseDesignIntf *) {}
    void cut() {}
    void copy() {}
    void paste() {}
    void bringToFront() {}
    void sendToBack() {}
    void addHLayout() {}
    void addVLayout() {}
    void setBorders(BaseDesignIntf::BorderLines) {}
    void setBordersExt(BaseDesignIntf::BorderLines, double, BaseDesignIntf::BorderStyle, QString) {}
    void setPropertyOfSelection(const char *, const QVariant &) {}
    // Only switches the item to design mode; this method does not itself put it into the scene,
    // where findItemByName() looks.
    void attachItem(BaseDesignIntf *item) { item->setItemMode(DesignMode); }
    BaseDesignIntf *findItemByName(const QString &name) const
    {
        // items() includes nested items and lists the topmost first, so of two items with the same
        // name the upper one is found.
        for (QGraphicsItem *item : items()) {
            // A scene may also hold plain graphics items; the cast gives null for those and they
            // are passed over.
            auto *object = dynamic_cast<BaseDesignIntf *>(item);
            if (object && object->objectName() == name)
                return object;
        }
        return nullptr;
    }
    PageItemDesignIntf *pageItem() const { return m_pageItem; }
    void setPageItem(PageItemDesignIntf *pageItem) { m_pageItem = pageItem; }
    void fitSceneToPage() {}
    // The command is neither run nor kept, and false tells the caller so.
    bool pushCommand(const std::shared_ptr<QUndoCommand> &, bool) { return false; }
    void slotItemPropertyChanged(QString, QVariant, QVariant) {}
    QObject *reportEditor() const { return nullptr; }
    QSettings *settings() const { return nullptr; }
    QObject *reportEngine() const { return nullptr; }

private:
    int m_horizontalGridStep = 1;
    int m_verticalGridStep = 1;
    // Not owned, and null until setPageItem() is called.
    PageItemDesignIntf *m_pageItem = nullptr;
};

} // namespace Tabulon
