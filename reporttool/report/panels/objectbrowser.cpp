/*
 * Shows the active page's design objects as a tree and keeps that tree in step with the design
 * widget. Signals connected in setDesignWidget() either lead to rebuild(), which walks the page
 * afresh, or to small updates of single nodes. Those updates find their node through
 * m_nodeByObject, which therefore has to gain and lose entries together with the tree. Selection
 * travels both ways, from tree to scene and back, and m_changingSelection is raised during each
 * transfer so that the resulting signals are ignored.
 */
#include "objectbrowser.h"

#include "banddesignintf.h"
#include "basedesignintf.h"
#include "itemdesignintf.h"
#include "layoutdesignintf.h"
#include "pagedesignintf.h"
#include "reportdesignwidget.h"

#include <QFile>
#include <QGraphicsView>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// The picture of a class, looked up once per class: a rebuild asks for it for every node.
QIcon iconOf(const QObject *object)
{
    // Keyed by the class name without its namespace: "Tabulon::SVGItem" becomes "SVGItem" and is
    // looked up as ":/items/SVGItem". A class without a picture is cached too, with a null icon,
    // so the resource check is not repeated.
    static QHash<QString, QIcon> icons;
    QString className = QString::fromLatin1(object->metaObject()->className());
    const int namespaceEnd = className.lastIndexOf(QLatin1String("::"));
    if (namespaceEnd >= 0)
        className = className.mid(namespaceEnd + 2);
    auto found = icons.constFind(className);
    if (found == icons.constEnd()) {
        const QString path = QStringLiteral(":/items/") + className;
        found = icons.insert(className, QFile::exists(path) ? QIcon(path) : QIcon());
    }
    return found.value();
}

bool isSubDetailFamily(const BaseDesignIntf *object)
{
    const auto *band = qobject_cast<const BandDesignIntf *>(object);
    if (!band)
        return false;
    const int type = band->bandType();
    return type == BandDesignIntf::SubDetailHeader || type == BandDesignIntf::SubDetailBand
        || type == BandDesignIntf::SubDetailFooter;
}

// The master data band under which a band of the sub-detail family shows: a sub-detail band's
// parent, and for its header and footer the parent of their sub-detail band, so that the three
// stand beside one another.
BandDesignIntf *masterOf(BaseDesignIntf *object)
{
    // For a sub-detail band one step up is enough; a header or footer takes two, first to its
    // sub-detail band and then to that band's parent. The result is null for anything that is not
    // a band and wherever a step finds no parent.
    auto *band = qobject_cast<BandDesignIntf *>(object);
    BandDesignIntf *parent = band ? band->parentBand() : nullptr;
    if (band && band->bandType() != BandDesignIntf::SubDetailBand)
        return parent ? parent->parentBand() : nullptr;
    return parent;
}

// The top-left corner of an object in scene coordinates.
QPointF scenePosition(const BaseDesignIntf *object)
{
    // pos() is relative to the parent item, so it needs mapping; without a parent it is already in
    // scene coordinates.
    const QGraphicsItem *parent = object->parentItem();
    return parent ? parent->mapToScene(object->pos()) : object->pos();
}

} // namespace

// ---- nodes ----

ObjectBrowserNode::ObjectBrowserNode(QObject *object) : m_object(object), m_key(object)
{
    setText(0, object->objectName());
}

// Two bands with indexes 2 and 5 sort in that order. If either side is no band, or its object is
// gone, the answer is false both ways, so the sort treats the two as equal.
bool ObjectBrowserNode::operator<(const QTreeWidgetItem &other) const
{
    const auto *otherNode = dynamic_cast<const ObjectBrowserNode *>(&other);
    if (!otherNode)
        return false;
    const auto *band = qobject_cast<const BandDesignIntf *>(m_object.data());
    const auto *otherBand = qobject_cast<const BandDesignIntf *>(otherNode->m_object.data());
    return band && otherBand && band->bandIndex() < otherBand->bandIndex();
}

// ---- the panel ----

ObjectBrowser::ObjectBrowser(QWidget *parent) : QWidget(parent), m_tree(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tree);
    m_tree->setColumnCount(1);
    m_tree->headerItem()->setText(0, tr("Objects"));
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void ObjectBrowser::setDesignWidget(ReportDesignWidget *widget)
{
    // Unique connections let this be called again with the same widget without its slots running
    // twice per signal.
    m_designWidget = widget;
    connect(widget, &ReportDesignWidget::cleared, this, &ObjectBrowser::slotClear, Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::loadFinished, this, &ObjectBrowser::slotReportLoaded,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::activePageChanged, this, &ObjectBrowser::slotActivePageChanged,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::itemAdded, this, &ObjectBrowser::slotItemAdded,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::itemDeleted, this, &ObjectBrowser::slotItemDeleted,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::bandAdded, this, &ObjectBrowser::slotBandAdded,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::bandDeleted, this, &ObjectBrowser::slotBandDeleted,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::itemSelected, this, &ObjectBrowser::slotItemSelected,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::multiItemSelected, this, &ObjectBrowser::slotMultiItemSelected,
            Qt::UniqueConnection);
    connect(widget, &ReportDesignWidget::activePageUpdated, this, &ObjectBrowser::slotActivePageUpdated,
            Qt::UniqueConnection);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            &ObjectBrowser::slotObjectTreeItemSelectionChanged, Qt::UniqueConnection);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &ObjectBrowser::slotItemDoubleClicked,
            Qt::UniqueConnection);
    rebuild();
}

// ---- building the tree ----

void ObjectBrowser::rebuild(QObject *leftOut)
{
    // Emptying the tree may change its selection, which must not clear the selection in the scene.
    m_changingSelection = true;
    m_tree->clear();
    m_changingSelection = false;
    // The map now points at destroyed nodes, so it is emptied before anything can look one up.
    // Without an active page both tree and map stay empty.
    m_nodeByObject.clear();
    PageDesignIntf *page = m_designWidget ? m_designWidget->activePage() : nullptr;
    if (!page)
        return;
    auto *top = new ObjectBrowserNode(page);
    m_nodeByObject.insert(page, top);
    m_tree->addTopLevelItem(top);

    QList<PendingAttach> pending;
    for (QGraphicsItem *graphicsItem : page->items()) {
        auto *object = dynamic_cast<BaseDesignIntf *>(graphicsItem);
        // Only parentless design objects start a walk; the others are reached through
        // addChildren(). Skipping leftOut also skips what would be reached through it.
        if (!object || object->parentItem() || object == leftOut)
            continue;
        ObjectBrowserNode *node = makeNode(object);
        top->addChild(node);
        addChildren(object, node, leftOut, pending);
    }
    // A sub-detail band may come before its master in child order (after a change of z order):
    // it still shows under the master, and under the walked node when the master shows nowhere.
    for (const PendingAttach &attach : qAsConst(pending)) {
        QTreeWidgetItem *target = m_nodeByObject.value(attach.target);
        (target ? target : attach.fallback)->addChild(attach.node);
    }
    // Sorting comes after the pending nodes are attached, so that late bands are put in order as
    // well.
    m_tree->sortItems(0, Qt::AscendingOrder);
    m_tree->expandAll();
}

void ObjectBrowser::addChildren(BaseDesignIntf *object, ObjectBrowserNode *node, QObject *leftOut,
                                QList<PendingAttach> &pending)
{
    // Walks depth first. A band of the sub-detail family goes under its master's node if that is
    // already made; otherwise it is queued with the current node as fallback. A missing master
    // gives a null key, which finds no node and so takes the same route.
    for (BaseDesignIntf *child : object->childDesignItems()) {
        if (child == leftOut)
            continue;
        ObjectBrowserNode *childNode = makeNode(child);
        if (!isSubDetailFamily(child))
            node->addChild(childNode);
        else if (ObjectBrowserNode *masterNode = m_nodeByObject.value(masterOf(child)))
            masterNode->addChild(childNode);
        else
            pending.append({childNode, masterOf(child), node});
        // The walk goes on below a queued node too: its children hang on it before it is in the
        // tree itself.
        if (!child->childDesignItems().isEmpty())
            addChildren(child, childNode, leftOut, pending);
    }
}

// The returned node has no parent yet, so the caller has to attach or queue it, or it leaks.
// Objects outlive rebuilds, and the unique connections keep their signals from being connected
// again each time.
ObjectBrowserNode *ObjectBrowser::makeNode(BaseDesignIntf *object)
{
    auto *node = new ObjectBrowserNode(object);
    node->setIcon(0, iconOf(object));
    connect(object, &BaseDesignIntf::propertyObjectNameChanged, this,
            &ObjectBrowser::slotPropertyObjectNameChanged, Qt::UniqueConnection);
    if (auto *item = qobject_cast<ItemDesignIntf *>(object))
        connect(item, &ItemDesignIntf::itemLocationChanged, this, &ObjectBrowser::slotItemParentChanged,
                Qt::UniqueConnection);
    m_nodeByObject.insert(object, node);
    return node;
}

// The node and its descendants leave the map before they are destroyed: their objects are going,
// and a new object at a freed address must not find a stale node.
void ObjectBrowser::forgetNode(QTreeWidgetItem *node)
{
    for (int i = 0; i < node->childCount(); ++i)
        forgetNode(node->child(i));
    // key() is used because object() turns null once the object is destroyed, and the entry could
    // then no longer be found.
    m_nodeByObject.remove(static_cast<ObjectBrowserNode *>(node)->key());
}

// Deleting a node also deletes its children and takes it out of its parent, so forgetNode() has to
// run while the subtree can still be walked.
void ObjectBrowser::removeNode(QTreeWidgetItem *node)
{
    forgetNode(node);
    // A selected node that goes is no choice of the operator's to pass on to the scene.
    m_changingSelection = true;
    delete node;
    m_changingSelection = false;
}

// ---- following the design widget ----

void ObjectBrowser::slotClear()
{
}

void ObjectBrowser::slotReportLoaded()
{
    rebuild();
}

void ObjectBrowser::slotActivePageChanged()
{
    rebuild();
}

void ObjectBrowser::slotActivePageUpdated(PageDesignIntf *)
{
    rebuild();
}

void ObjectBrowser::slotBandAdded(PageDesignIntf *, BandDesignIntf *)
{
    rebuild();
}

void ObjectBrowser::slotBandDeleted(PageDesignIntf *, BandDesignIntf *band)
{
    // The band is left out by address, so the tree comes out right even if the page still lists
    // it.
    rebuild(band);
}

void ObjectBrowser::slotItemAdded(PageDesignIntf *page, BaseDesignIntf *)
{
    // A paste inserts many objects and rebuilds once when it is done.
    if (page && page->updateInProgress())
        return;
    rebuild();
}

void ObjectBrowser::slotItemDeleted(PageDesignIntf *, BaseDesignIntf *item)
{
    // A layout can hold other items, so the page is walked again without it; for other items
    // dropping their own node is enough.
    if (dynamic_cast<LayoutDesignIntf *>(item)) {
        rebuild(item);
        return;
    }
    ObjectBrowserNode *node = m_nodeByObject.value(item);
    // The page's node is the one without a parent, and it is not removed here.
    if (node && node->parent())
        removeNode(node);
}

void ObjectBrowser::slotPropertyObjectNameChanged(const QString &, const QString &newName)
{
    // The signal carries only names, so the object is known by sender(). This works only when the
    // slot is run by a signal.
    if (ObjectBrowserNode *node = m_nodeByObject.value(sender()))
        node->setText(0, newName);
}

void ObjectBrowser::slotItemParentChanged(BaseDesignIntf *item, BaseDesignIntf *parent)
{
    // Moving a node selects its item in the scene, which can report further moves before the first
    // is finished. Those are queued, each item once: reports for B, C and B again leave B and C.
    if (m_movingItem) {
        if (!m_pendingMoves.contains(item))
            m_pendingMoves.append(item);
        return;
    }
    m_movingItem = true;
    moveNode(item, parent);
    m_movingItem = false;
    // The loop runs over a copy because the flag is already down: a move reported during it starts
    // its own round and may change m_pendingMoves.
    const QList<BaseDesignIntf *> queued = m_pendingMoves;
    m_pendingMoves.clear();
    for (BaseDesignIntf *queuedItem : queued)
        moveNode(queuedItem, parent);
}

void ObjectBrowser::moveNode(BaseDesignIntf *item, BaseDesignIntf *parent)
{
    ObjectBrowserNode *node = m_nodeByObject.value(item);
    ObjectBrowserNode *parentNode = m_nodeByObject.value(parent);
    // An item or parent without a node, such as one not yet in the tree, is left alone.
    if (!node || !parentNode)
        return;
    // The node has to leave its old parent first, since addChild() ignores a node that already has
    // one.
    if (QTreeWidgetItem *oldParent = node->parent())
        oldParent->removeChild(node);
    parentNode->addChild(node);
    // Taking the node out lost its selection, so it is selected again in the tree and its item in
    // the scene. The flag keeps either change from being passed on to the other side.
    m_changingSelection = true;
    m_tree->selectionModel()->clear();
    node->setSelected(true);
    item->setSelected(true);
    m_changingSelection = false;
}

// ---- selection, both ways ----

void ObjectBrowser::selectNodesOf(const QList<BaseDesignIntf *> &objects)
{
    // The flag is lowered at the end rather than restored to its earlier state, which is why the
    // callers return early while it is up. Objects without a node are skipped.
    m_changingSelection = true;
    m_tree->selectionModel()->clear();
    for (BaseDesignIntf *object : objects) {
        if (ObjectBrowserNode *node = m_nodeByObject.value(object))
            node->setSelected(true);
    }
    m_changingSelection = false;
}

void ObjectBrowser::slotItemSelected(BaseDesignIntf *item)
{
    if (m_changingSelection)
        return;
    // A null item has no node, so it simply clears the tree's selection.
    selectNodesOf({item});
}

void ObjectBrowser::slotMultiItemSelected()
{
    if (m_changingSelection)
        return;
    PageDesignIntf *page = m_designWidget ? m_designWidget->activePage() : nullptr;
    QList<BaseDesignIntf *> selected;
    if (page) {
        for (QGraphicsItem *item : page->selectedItems()) {
            if (auto *object = dynamic_cast<BaseDesignIntf *>(item))
                selected.append(object);
        }
    }
    // Without an active page the list is empty and the tree's selection is cleared.
    selectNodesOf(selected);
}

void ObjectBrowser::slotObjectTreeItemSelectionChanged()
{
    PageDesignIntf *page = m_designWidget ? m_designWidget->activePage() : nullptr;
    if (m_changingSelection || !page)
        return;
    m_changingSelection = true;
    // The scene's selection is replaced, not extended. With several nodes chosen the view is
    // centred on each in turn and ends at the last.
    page->clearSelection();
    for (QTreeWidgetItem *selected : m_tree->selectedItems()) {
        auto *object = qobject_cast<BaseDesignIntf *>(static_cast<ObjectBrowserNode *>(selected)->object());
        // The page's own node stands for no design item, so choosing it alone just clears the
        // scene's selection.
        if (!object)
            continue;
        page->flashItem(object);
        object->setSelected(true);
        if (QGraphicsView *view = m_designWidget->activeView())
            view->centerOn(scenePosition(object));
    }
    m_changingSelection = false;
}

void ObjectBrowser::slotItemDoubleClicked(QTreeWidgetItem *item, int)
{
    auto *node = static_cast<ObjectBrowserNode *>(item);
    // Nothing opens for the page's node or for a node whose object is gone, as the cast then gives
    // null.
    if (auto *object = qobject_cast<BaseDesignIntf *>(node ? node->object() : nullptr))
        object->openEditorDialog();
}

} // namespace Tabulon
