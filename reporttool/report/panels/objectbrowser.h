#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QWidget>

class QMainWindow;
class QTreeWidget;

namespace Tabulon {

class BandDesignIntf;
class BaseDesignIntf;
class PageDesignIntf;
class ReportDesignWidget;

// One node of the report structure: the design object (or the page scene) it stands for, which it
// does not own; null once that object is gone. Bands order by their band index; nothing else is
// reordered.
class ObjectBrowserNode : public QTreeWidgetItem
{
public:
    explicit ObjectBrowserNode(QObject *object);

    QObject *object() const { return m_object; }
    // The object's address as the browser's map knows it, even after the object is gone.
    const QObject *key() const { return m_key; }
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QPointer<QObject> m_object;
    const QObject *m_key;
};

// The "Report structure" panel: the pages, bands and items of the page in the design widget's
// current tab as a tree. Structural changes rebuild it; renames, parent changes and deleted items
// update it in place. Its selection and the scene's follow each other without echoing back.
class ObjectBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit ObjectBrowser(QWidget *parent = nullptr);

    void setMainWindow(QMainWindow *window) { m_mainWindow = window; }
    void setDesignWidget(ReportDesignWidget *widget);

private slots:
    void slotPropertyObjectNameChanged(const QString &oldName, const QString &newName);
    void slotClear();
    void slotReportLoaded();
    void slotActivePageChanged();
    void slotBandAdded(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf *band);
    void slotBandDeleted(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf *band);
    void slotItemAdded(Tabulon::PageDesignIntf *page, Tabulon::BaseDesignIntf *item);
    void slotItemDeleted(Tabulon::PageDesignIntf *page, Tabulon::BaseDesignIntf *item);
    void slotObjectTreeItemSelectionChanged();
    void slotItemSelected(Tabulon::BaseDesignIntf *item);
    void slotMultiItemSelected();
    void slotItemDoubleClicked(QTreeWidgetItem *item, int column);
    void slotActivePageUpdated(Tabulon::PageDesignIntf *page);
    void slotItemParentChanged(Tabulon::BaseDesignIntf *item, Tabulon::BaseDesignIntf *parent);

private:
    // A node whose object is to hang under the node of another, once that one is made.
    struct PendingAttach
    {
        ObjectBrowserNode *node;
        QObject *target;
        QTreeWidgetItem *fallback;
    };

    void rebuild(QObject *leftOut = nullptr);
    void addChildren(BaseDesignIntf *object, ObjectBrowserNode *node, QObject *leftOut,
                     QList<PendingAttach> &pending);
    ObjectBrowserNode *makeNode(BaseDesignIntf *object);
    void removeNode(QTreeWidgetItem *node);
    void forgetNode(QTreeWidgetItem *node);
    void moveNode(BaseDesignIntf *item, BaseDesignIntf *parent);
    void selectNodesOf(const QList<BaseDesignIntf *> &objects);

    QTreeWidget *m_tree;
    QMainWindow *m_mainWindow = nullptr;
    // The window may take the design widget down before the panel.
    QPointer<ReportDesignWidget> m_designWidget;
    QMap<const QObject *, ObjectBrowserNode *> m_nodeByObject;
    bool m_changingSelection = false;
    bool m_movingItem = false;
    QList<BaseDesignIntf *> m_pendingMoves;
};

} // namespace Tabulon
