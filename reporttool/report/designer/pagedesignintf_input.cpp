// The page scene under the mouse and the keyboard: item-insert mode, rubber-band selection, moves
// and resizes recorded as commands, and the magnet that snaps an object to its neighbour.
#include "pagedesignintf.h"

#include "banddesignintf.h"
#include "itemdesignintf.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

namespace Tabulon {

namespace {

constexpr QSizeF insertSize(200, 50);
// How far pickMagnetTarget() stretches the dragged rectangle on two opposite sides; an object
// farther off shares no area with it and gets no score.
constexpr qreal magnetReach = 50;

// The part of [low, high] that a probe [probeLow, probeHigh] shares with it.
double sharedSpan(double low, double high, double probeLow, double probeHigh)
{
    // The tests run in this order because the later ones assume the earlier ones failed. For [0,
    // 100] against [20, 60] this one gives 40, where the next would give 100 - 20 = 80, more than
    // the probe is long.
    if (low <= probeLow && high >= probeHigh)
        return probeHigh - probeLow;
    if (low <= probeLow && high >= probeLow)
        return high - probeLow;
    if (low <= probeHigh && high >= probeHigh)
        return probeHigh - low;
    if (low >= probeLow && high <= probeHigh)
        return high - low;
    return 0;
}

// qFuzzyCompare works relative to the values, so rounding noise from a drag does not count as a
// resize; a zero side equals just another zero.
bool sameSize(QSizeF a, QSizeF b)
{
    return qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}

} // namespace

// The edges are copied once, in the coordinates of the object's parent, and do not follow later
// moves of the object.
SnapCandidate::SnapCandidate(BaseDesignIntf *object)
    : left(object->pos().x()), right(object->pos().x() + object->width()), top(object->pos().y()),
      bottom(object->pos().y() + object->height()), item(object)
{
}

// The shared area, which is 0 as soon as the two are apart on one axis. An object spanning 0 to
// 100 by 0 to 50 and a probe spanning 80 to 200 by 0 to 50 share 20 * 50 = 1000.
double SnapCandidate::overlap(const QRectF &probe) const
{
    return sharedSpan(left, right, probe.left(), probe.right())
           * sharedSpan(top, bottom, probe.top(), probe.bottom());
}

// ---- insert mode ----

void PageDesignIntf::enterInsertMode(const QString &typeKey)
{
    // A mode still running is ended first, which cancels the old type and deletes its marker; the
    // pointer assigned below would otherwise leave that rectangle behind in the scene.
    leaveInsertMode();
    emit insertModeStarted();
    m_insertMode = true;
    m_insertItemType = typeKey;
    m_insertMarker = new QGraphicsRectItem(0, 0, insertSize.width(), insertSize.height());
    m_insertMarker->setBrush(Qt::NoBrush);
    addItem(m_insertMarker);
    m_insertMarker->hide();
    // As a child of the page item the marker is placed in page coordinates, which mouseMoveEvent()
    // relies on. It stays hidden until the mouse is over the page.
    if (PageItemDesignIntf *page = pageItem())
        m_insertMarker->setParentItem(page);
}

// Ends the mode without the cancel signal, for a press that goes on to insert; leaveInsertMode()
// adds the signal. The item type is left in place because mousePressEvent() still reads it
// afterwards.
void PageDesignIntf::removeInsertMarker()
{
    m_insertMode = false;
    if (m_insertMarker) {
        removeItem(m_insertMarker);
        delete m_insertMarker;
        m_insertMarker = nullptr;
    }
}

void PageDesignIntf::leaveInsertMode()
{
    if (!m_insertMode)
        return;
    emit itemInsertCanceled(m_insertItemType);
    removeInsertMarker();
}

// ---- mouse ----

void PageDesignIntf::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_insertMode) {
        removeInsertMarker();
        pushCommand(InsertItemCommand::create(this, m_insertItemType, event->scenePos(), insertSize),
                    true);
        emit itemInserted(this, event->scenePos(), m_insertItemType);
    }
    if (event->buttons() & Qt::LeftButton && event->modifiers() == Qt::ShiftModifier) {
        m_rubberBandMode = true;
        event->accept();
        return;
    }
    QGraphicsScene::mousePressEvent(event);
}

void PageDesignIntf::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const bool left = event->buttons() & Qt::LeftButton;
    // Taken at the first move, after the press has settled the selection and before the scene's
    // handler below moves anything, so the snapshots hold the starting state. commitMoveResize()
    // clears the flag for the next drag.
    if (left && !m_dragSnapshotTaken) {
        takePositionSnapshot();
        takeSizeSnapshot();
        m_dragSnapshotTaken = true;
    }
    if (left && m_rubberBandMode) {
        if (!m_rubberBand) {
            m_rubberBand = new QGraphicsRectItem;
            m_rubberBand->setBrush(QBrush(QColor(140, 190, 30, 50)));
            m_rubberBand->setPen(QPen(Qt::DashLine));
            addItem(m_rubberBand);
        }
        m_rubberBand->setRect(
            QRectF(event->buttonDownScenePos(Qt::LeftButton), event->scenePos()).normalized());
    }
    if (m_insertMode && m_insertMarker) {
        PageItemDesignIntf *page = pageItem();
        const QPointF inPage = page ? page->mapFromScene(event->scenePos()) : QPointF();
        if (page && page->rect().contains(inPage)) {
            m_insertMarker->show();
            // With whole-number steps the division rounds down to the grid: at step 10, x = 57
            // gives 57 / 10 * 10 = 50. A step must not be 0.
            m_insertMarker->setPos(int(inPage.x()) / m_horizontalGridStep * m_horizontalGridStep,
                                   int(inPage.y()) / m_verticalGridStep * m_verticalGridStep);
            if (m_useMagnet)
                updateInsertMagnet(QRectF(m_insertMarker->pos(),
                                          m_insertMarker->boundingRect().size()),
                                   nullptr);
        } else {
            m_insertMarker->hide();
        }
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void PageDesignIntf::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The snap comes before the commit, so that the snapped position and size are compared
        // with the snapshots and go into the same history entry as the drag.
        snapToMagnetTarget();
        commitMoveResize();
    }
    if (m_rubberBand) {
        const QRectF area = m_rubberBand->rect();
        removeItem(m_rubberBand);
        delete m_rubberBand;
        m_rubberBand = nullptr;
        clearSelection();
        for (QGraphicsItem *item : items()) {
            if (dynamic_cast<ItemDesignIntf *>(item)
                && item->mapToScene(item->boundingRect()).boundingRect().intersects(area))
                item->setSelected(true);
        }
    }
    m_rubberBandMode = false;
    QGraphicsScene::mouseReleaseEvent(event);
}

// ---- keys ----

void PageDesignIntf::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right
                       || key == Qt::Key_Down;
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl or Shift pressed alone goes to the scene; the first arrow key with it starts a mode.
    // While a mode runs, other keys with a modifier held are taken here and change nothing.
    if (event->modifiers() == Qt::NoModifier || (!arrow && !m_keyMoveMode && !m_keyResizeMode)) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    // The snapshot is taken once per mode, so key repeats keep the first starting point. With Ctrl
    // and Shift both held, move mode starts but neither branch below matches, and nothing moves.
    if ((held & Qt::ControlModifier) && !m_keyMoveMode && !m_keyResizeMode) {
        takePositionSnapshot();
        m_keyMoveMode = true;
    }
    if ((held & Qt::ShiftModifier) && !m_keyMoveMode && !m_keyResizeMode) {
        takeSizeSnapshot();
        m_keyResizeMode = true;
    }
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        auto *object = dynamic_cast<BaseDesignIntf *>(item);
        if (!object)
            continue;
        if (held == Qt::ControlModifier && m_keyMoveMode) {
            switch (key) {
            case Qt::Key_Left: object->moveLeft(); break;
            case Qt::Key_Up: object->moveUp(); break;
            case Qt::Key_Right: object->moveRight(); break;
            case Qt::Key_Down: object->moveDown(); break;
            default: break;
            }
        } else if (held == Qt::ShiftModifier && m_keyResizeMode) {
            switch (key) {
            case Qt::Key_Left: object->sizeLeft(); break;
            case Qt::Key_Up: object->sizeUp(); break;
            case Qt::Key_Right: object->sizeRight(); break;
            case Qt::Key_Down: object->sizeDown(); break;
            default: break;
            }
        }
    }
}

void PageDesignIntf::keyReleaseEvent(QKeyEvent *event)
{
    // Letting go of the modifier, not of the arrow, closes the mode; a run of arrow presses
    // therefore becomes one history entry.
    if ((event->key() == Qt::Key_Control && m_keyMoveMode)
        || (event->key() == Qt::Key_Shift && m_keyResizeMode))
        commitMoveResize();
    QGraphicsScene::keyReleaseEvent(event);
}

// ---- recording moves and resizes ----

namespace {

// Objects are recorded by name, not by pointer, so one deleted in the meantime is simply not found
// at commit.
template <class Entry, class Read>
QVector<Entry> snapshotOf(const QList<QGraphicsItem *> &selected, Read read)
{
    QVector<Entry> snapshot;
    for (QGraphicsItem *item : selected) {
        if (auto *object = dynamic_cast<BaseDesignIntf *>(item))
            snapshot.append({object->objectName(), read(object)});
    }
    return snapshot;
}

} // namespace

void PageDesignIntf::takePositionSnapshot()
{
    m_positionSnapshot = snapshotOf<NamedItemPos>(
        selectedItems(), [](BaseDesignIntf *object) { return object->pos(); });
}

void PageDesignIntf::takeSizeSnapshot()
{
    m_sizeSnapshot = snapshotOf<NamedItemSize>(
        selectedItems(), [](BaseDesignIntf *object) { return object->size(); });
}

// Compares the snapshots with the present state and pushes at most one history entry. The modes
// and snapshots are reset even when nothing changed, so that the next drag starts fresh.
void PageDesignIntf::commitMoveResize()
{
    const QList<QGraphicsItem *> selected = selectedItems();
    CommandPtr moved;
    CommandPtr resized;
    // Any selected object that moved makes the drag a history entry, not only the first one: a
    // locked first object would otherwise leave the others' move without undo.
    if (!selected.isEmpty() && !m_positionSnapshot.isEmpty() && !selectionHasBand()) {
        for (const NamedItemPos &entry : qAsConst(m_positionSnapshot)) {
            BaseDesignIntf *object = findItemByName(entry.objectName);
            if (object && object->pos() != entry.pos) {
                moved = PosChangedCommand::create(this);
                break;
            }
        }
    }
    m_positionSnapshot.clear();
    if (!selected.isEmpty() && !m_sizeSnapshot.isEmpty()) {
        for (const NamedItemSize &entry : qAsConst(m_sizeSnapshot)) {
            BaseDesignIntf *object = findItemByName(entry.objectName);
            if (object && !sameSize(object->size(), entry.size)) {
                resized = SizeChangedCommand::create(this);
                break;
            }
        }
    }
    m_sizeSnapshot.clear();
    if (moved && resized) {
        QSharedPointer<CommandGroup> group = CommandGroup::create();
        group->addCommand(resized, false);
        group->addCommand(moved, false);
        pushCommand(group, true);
    } else if (moved || resized) {
        pushCommand(moved ? moved : resized, true);
    }
    m_keyResizeMode = false;
    m_keyMoveMode = false;
    m_dragSnapshotTaken = false;
}

// ---- the magnet ----

void PageDesignIntf::snapToMagnetTarget()
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (!m_magnetTarget || selected.size() != 1)
        return;
    auto *object = dynamic_cast<BaseDesignIntf *>(selected.first());
    BaseDesignIntf *target = m_magnetTarget;
    if (m_useMagnet && object) {
        const QPointF t = target->pos();
        // The object goes to the side its left edge lies on: with a target at x = 100 of width 80,
        // an object at 170 lands at 180, and one at 40 of width 50 lands at 50.
        if (m_magnetSideBySide) {
            object->setItemPos(object->pos().x() > t.x() ? t.x() + target->width()
                                                         : t.x() - object->width(),
                               t.y());
            object->setHeight(target->height());
        } else {
            object->setItemPos(t.x(), t.y() < object->pos().y() ? t.y() + target->height()
                                                                 : t.y() - object->height());
            object->setWidth(target->width());
        }
    }
    target->setSnapHighlight(false);
    m_magnetTarget = nullptr;
}

void PageDesignIntf::updateMagnet(BaseDesignIntf *movingItem)
{
    if (!movingItem)
        return;
    // The neighbours are collected once per moving object, from the nearest band or page item
    // above it; later moves of the same object reuse the list.
    if (movingItem != m_magnetItem) {
        m_magnetItem = movingItem;
        BaseDesignIntf *container = nullptr;
        for (auto *up = dynamic_cast<BaseDesignIntf *>(movingItem->parentItem()); up;
             up = dynamic_cast<BaseDesignIntf *>(up->parentItem())) {
            if (up->isBand() || up == pageItem()) {
                container = up;
                break;
            }
        }
        if (container) {
            m_magnetContainer = container;
            m_snapCandidates.clear();
            for (BaseDesignIntf *child : container->childDesignItems()) {
                if (child != movingItem)
                    m_snapCandidates.emplace_back(child);
            }
        }
    }
    pickMagnetTarget(QRectF(movingItem->geometry()));
}

void PageDesignIntf::updateInsertMagnet(QRectF rect, BaseDesignIntf *container)
{
    // Without a given container the band under the rectangle's top left corner is used, then the
    // page item. The list is rebuilt on each call, since there is no moving object to keep it by.
    if (!container)
        container = bandUnderPoint(rect.topLeft());
    if (!container)
        container = pageItem();
    m_snapCandidates.clear();
    if (container) {
        for (BaseDesignIntf *child : container->childDesignItems())
            m_snapCandidates.emplace_back(child);
    }
    pickMagnetTarget(rect);
}

void PageDesignIntf::pickMagnetTarget(QRectF rect)
{
    const QRectF vertical(rect.x(), rect.y() - magnetReach, rect.width(),
                          rect.height() + 2 * magnetReach);
    const QRectF horizontal(rect.x() - magnetReach, rect.y(), rect.width() + 2 * magnetReach,
                            rect.height());
    if (m_magnetTarget) {
        m_magnetTarget->setSnapHighlight(false);
        m_magnetTarget = nullptr;
    }
    double best = 0;
    for (const SnapCandidate &candidate : m_snapCandidates) {
        // Dividing the area by the rectangle's own height or width gives a length. For a 100 by 20
        // rectangle at (0, 0) and a neighbour from x = 120 to 220 in the same rows, the side probe
        // reaches 150: 30 * 20 / 20 = 30 across, 0 along.
        const double across = candidate.overlap(horizontal) / rect.height();
        const double along = candidate.overlap(vertical) / rect.width();
        const double score = qMax(across, along);
        // The strict comparison from 0 leaves out objects beyond reach and keeps the earlier child
        // on a tie. Equal lengths count as side by side.
        if (score > best) {
            best = score;
            m_magnetTarget = candidate.item;
            m_magnetSideBySide = along <= across;
        }
    }
    if (m_magnetTarget)
        m_magnetTarget->setSnapHighlight(true);
}

} // namespace Tabulon
