// How a design object answers the mouse, the keyboard and its context menu on a designer page,
// and the selection and snap markers it carries there.
#include "basedesignintf.h"

#include "bordereditor.h"
#include "pagedesignintf.h"
#include "reporthelpers.h"
#include "xmlreader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDialog>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// Moves that arrive sooner than this many milliseconds after a left press are dropped by
// mouseMoveEvent.
constexpr int armingDelayMs = 200;
// In scene units of 0.1 mm, so 10 is one millimetre. It bounds resizing by mouse only; the
// keyboard steps further down do not consult it.
constexpr qreal minimumDragSize = 10;
constexpr qreal markerHandleSize = 10;

// The modes are single bits, so one mask tests both: DesignMode | EditMode is 9, and PreviewMode
// (2) or PrintMode (4) leaves nothing of it.
bool interactiveMode(int mode)
{
    return mode & (DesignMode | EditMode);
}

// The direction is a sum of ResizeFlags bits, so a corner is two of them: left and top give 5,
// right and bottom 10, and both lie on the same diagonal. Zero, or a pair of opposite sides when
// handles overlap, gets the plain arrow.
Qt::CursorShape cursorFor(int direction)
{
    switch (direction) {
    case BaseDesignIntf::ResizeLeft:
    case BaseDesignIntf::ResizeRight:
        return Qt::SizeHorCursor;
    case BaseDesignIntf::ResizeTop:
    case BaseDesignIntf::ResizeBottom:
        return Qt::SizeVerCursor;
    case BaseDesignIntf::ResizeLeft | BaseDesignIntf::ResizeTop:
    case BaseDesignIntf::ResizeRight | BaseDesignIntf::ResizeBottom:
        return Qt::SizeFDiagCursor;
    case BaseDesignIntf::ResizeRight | BaseDesignIntf::ResizeTop:
    case BaseDesignIntf::ResizeLeft | BaseDesignIntf::ResizeBottom:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Must equal the context written in the QT_TRANSLATE_NOOP marks below: a lookup under another
// context finds no translation and returns the source text.
const char *const context = "Tabulon::BaseDesignIntf";

// Entries are recognised by this translated text when one is chosen, so building the menu and
// acting on it must both pass the same source string through here.
QString menuText(const char *text)
{
    return QCoreApplication::translate(context, text);
}

QAction *addMenuEntry(QMenu *menu, const char *text, const char *icon = nullptr,
                      const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = icon ? menu->addAction(QIcon(QString::fromLatin1(icon)), menuText(text))
                           : menu->addAction(menuText(text));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Looks at the first item only, enough to decide whether Paste is enabled; the rest of the text is
// not checked here.
bool clipboardHoldsObject()
{
    StringXMLreader reader(QApplication::clipboard()->text());
    return reader.first() && reader.itemType() == QLatin1String("Object");
}

} // namespace

// ---- markers ----

void Marker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen pen(color(), 2, Qt::DotLine);
    painter->setPen(pen);
    // The painter's opacity is replaced, not multiplied, by each call: the dotted outline is drawn
    // at 0.6, and the later call with 1 makes the handles solid.
    painter->setOpacity(0.6);
    painter->drawRect(rect());
    painter->setOpacity(1);
    painter->setBrush(color());
    painter->setPen(Qt::NoPen);
    const QRectF r = rect();
    // The four corners and the four edge middles, clockwise from the top left. For a rectangle of
    // 200 by 50 at the origin they begin (0,0), (100,0), (200,0), (200,25).
    const QPointF centres[] = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(),
                               QPointF(r.right(), r.center().y()), r.bottomRight(),
                               QPointF(r.center().x(), r.bottom()), r.bottomLeft(),
                               QPointF(r.left(), r.center().y())};
    // Each square is centred on its point, so it reaches 5 units outside the rectangle; the
    // marker's bounding rectangle has to allow for that.
    const qreal half = markerHandleSize / 2;
    for (const QPointF &centre : centres)
        painter->drawRect(QRectF(centre.x() - half, centre.y() - half, markerHandleSize,
                                 markerHandleSize));
    painter->restore();
}

// The owner gets the event unconverted, with pos() in the marker's coordinates. That fits because
// updateSelectionMarker puts the marker at (0,0) of its owner.
void SelectionMarker::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (owner())
        owner()->hoverMoveEvent(event);
    QGraphicsItem::hoverMoveEvent(event);
}

void SelectionMarker::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (owner()) {
        // Selected before the press is passed on, because the owner's mouseMoveEvent neither
        // resizes nor moves an object that is not selected.
        owner()->setSelected(true);
        owner()->mousePressEvent(event);
    }
    QGraphicsItem::mousePressEvent(event);
}

void SelectionMarker::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    qCDebug(libraryTrace) << "mouse move";
    // The base handler is left out: the marker is not dragged itself but follows the owner as its
    // child.
    if (owner())
        owner()->mouseMoveEvent(event);
}

// A release with Ctrl held and no movement toggles the owner's selection in QGraphicsItem, and
// itemChange then deletes this marker. Nothing of the marker may be used after the call.
void SelectionMarker::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (owner())
        owner()->mouseReleaseEvent(event);
}

void SelectionMarker::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (owner())
        owner()->mouseDoubleClickEvent(event);
    QGraphicsItem::mouseDoubleClickEvent(event);
}

// ---- mouse ----

bool BaseDesignIntf::isMousePressed() const
{
    // True from a left press until the release, whether or not a drag has begun.
    return m_pressed;
}

// Tests the handle areas in the object's own coordinates and adds up the sides that may be
// resized. A point where the left and top handles overlap gives 1 | 4 = 5, a corner drag; 0 means
// that a drag moves the object.
int BaseDesignIntf::resizeDirectionAt(const QPointF &point) const
{
    int direction = 0;
    if ((m_resizeFlags & ResizeTop) && m_topHandle.contains(point))
        direction |= ResizeTop;
    if ((m_resizeFlags & ResizeLeft) && m_leftHandle.contains(point))
        direction |= ResizeLeft;
    if ((m_resizeFlags & ResizeBottom) && m_bottomHandle.contains(point))
        direction |= ResizeBottom;
    if ((m_resizeFlags & ResizeRight) && m_rightHandle.contains(point))
        direction |= ResizeRight;
    return direction;
}

void BaseDesignIntf::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsItem::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    // Worked out afresh from the press point, since hoverMoveEvent sets the direction only on a
    // page and only for a selected object.
    m_resizeDirection = resizeDirectionAt(event->pos());
    m_pressPos = pos();
    // Taken through geometry(), which is in whole units, as is the value it is compared with on
    // release; rounding alone therefore never counts as a change.
    m_pressGeometry = QRectF(geometry());
    // The base handler updates the selection, so receivers of itemSelected already find it up to
    // date.
    QGraphicsItem::mousePressEvent(event);
    emit itemSelected(this);
    // Moves before the delay change nothing, so a click never nudges the object.
    m_geometryChangeArmed = false;
    // With this object as the context, the timer's call is dropped if the object is deleted before
    // the delay ends.
    QTimer::singleShot(armingDelayMs, this, &BaseDesignIntf::onChangeGeometryTimeOut);
}

void BaseDesignIntf::onChangeGeometryTimeOut()
{
    m_geometryChangeArmed = true;
}

// Each side is handled on its own, so a corner drag runs two of the blocks. Limits and sizes are
// measured in scene coordinates, while the new position is set in the parent's. Without a page the
// grid step is 1.
void BaseDesignIntf::resizeByDrag(const QGraphicsSceneMouseEvent *event)
{
    PageDesignIntf *designPage = page();
    const int hs = designPage ? designPage->horizontalGridStep() : 1;
    const int vs = designPage ? designPage->verticalGridStep() : 1;
    const QPointF o = mapToScene(QPointF(0, 0));
    const QPointF p = event->scenePos();
    const QPointF inParent = parentItem() ? parentItem()->mapFromScene(p) : p;

    // The pointer must stay 10 units short of the opposite edge: with the object at scene x 100
    // and 200 wide, no further right than 290. The second test refuses a single step that would
    // bring the width down to 10 or less.
    if ((m_resizeDirection & ResizeLeft) && p.x() <= o.x() + width() - minimumDragSize
        && width() + (event->lastScenePos().x() - p.x()) > minimumDragSize) {
        // The right edge is noted before the move, because the width must come from where the
        // object really landed after snapping, the clamp at 0 and alignment. With the edge at 300
        // and a landing at 60, the width becomes 240 before snapping.
        const qreal rightEdge = o.x() + width();
        setItemPos(qMax(0, snapToStep(inParent.x(), hs)), pos().y());
        setWidth(snapToStep(int(rightEdge - mapToScene(QPointF(0, 0)).x()), hs));
    }
    // The second alternative lets an object narrower than the minimum grow: at a width of 5, a
    // pointer 7 units from the left edge fails the first test but passes this one.
    if ((m_resizeDirection & ResizeRight)
        && (p.x() >= o.x() + minimumDragSize || p.x() >= o.x() + width()))
        setWidth(snapToStep(int(p.x() - o.x()), hs));
    // The vertical twin of the left side: the bottom edge is noted first, then the top moves, then
    // the height is taken from the new position.
    if ((m_resizeDirection & ResizeTop) && p.y() <= o.y() + height() - minimumDragSize
        && height() + (event->lastScenePos().y() - p.y()) > minimumDragSize) {
        const qreal bottomEdge = o.y() + height();
        setItemPos(pos().x(), qMax(0, snapToStep(inParent.y(), vs)));
        setHeight(snapToStep(int(bottomEdge - mapToScene(QPointF(0, 0)).y()), vs));
    }
    if ((m_resizeDirection & ResizeBottom)
        && (p.y() > o.y() + height() || p.y() > o.y() + minimumDragSize))
        setHeight(snapToStep(int(p.y() - o.y()), vs));
}

// Returns false only when the position is fixed; true does not mean that the object has left its
// place, since snapping may cancel a small movement.
bool BaseDesignIntf::moveByDrag(const QGraphicsSceneMouseEvent *event)
{
    if (m_positionFixed)
        return false;
    PageDesignIntf *designPage = page();
    const int hs = designPage ? designPage->horizontalGridStep() : 1;
    const int vs = designPage ? designPage->verticalGridStep() : 1;
    // Measured from the button press to now, so movement made during the arming delay is not lost.
    // The sign is reversed, press minus current, and the offset is therefore subtracted below:
    // pressed at 150 and now at 190 gives -40, which takes an object from 100 to 140 at a step of
    // 1.
    const QPointF d = event->buttonDownScenePos(Qt::LeftButton) - event->scenePos();
    const bool horizontal = m_moveFlags == LeftRight || m_moveFlags == All;
    const bool vertical = m_moveFlags == TopBotom || m_moveFlags == All;
    const int dx = horizontal ? snapToStep(d.x(), hs) : 0;
    const int dy = vertical ? snapToStep(d.y(), vs) : 0;
    const QPointF before = pos();
    // Start and offset are snapped separately and always counted from the press position, so
    // rounding does not build up from one move event to the next.
    setItemPos(snapToStep(m_pressPos.x(), hs) - dx, snapToStep(m_pressPos.y(), vs) - dy);
    if (!designPage)
        return true;
    const QList<QGraphicsItem *> selected = designPage->selectedItems();
    // The others follow by the shift that really took place, after snapping and alignment, not by
    // the pointer's. A band moves alone, and the magnet serves a single selected object only.
    if (!isBand() && selected.size() > 1)
        moveOtherSelected(pos() - before);
    else if (selected.size() == 1 && designPage->useMagnet())
        designPage->updateMagnet(this);
    return true;
}

// Needs a page; moveByDrag has checked for one. The offset is added without snapping, so distances
// inside the selection are kept: objects at 100 and 137 moved by 10 are asked to go to 110 and
// 147.
void BaseDesignIntf::moveOtherSelected(const QPointF &offset)
{
    for (QGraphicsItem *item : page()->selectedItems()) {
        BaseDesignIntf *other = designObjectOf(item);
        // The selection may hold graphics items that are no design objects, for which
        // designObjectOf returns null.
        if (!other || other == this || other->isBand() || other->isPositionFixed())
            continue;
        other->setItemPos(other->pos() + offset);
    }
}

void BaseDesignIntf::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_geometryChangeArmed)
        return;
    if (!isSelected()) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    if (m_resizeDirection)
        resizeByDrag(event);
    else
        moveByDrag(event);
}

void BaseDesignIntf::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_pressed = false;
    const QRectF now(geometry());
    // Compared with the press, so a plain click reports nothing and a drag is reported once as a
    // whole. A resize also emits posChanged, even when the top left corner has stayed put.
    if (now != m_pressGeometry) {
        geometryChangedEvent(now, m_pressGeometry);
        emit posChanged(this, now.topLeft(), m_pressGeometry.topLeft());
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

void BaseDesignIntf::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && interactiveMode(m_itemMode))
        showEditorInDialog(createEditorWidget());
    // The default implementation calls mousePressEvent, so the press is recorded again after the
    // editor has closed.
    QGraphicsItem::mouseDoubleClickEvent(event);
}

// ---- editor ----

void BaseDesignIntf::openEditorDialog()
{
    // Unlike a double click, this does not ask for the item mode; the caller decides whether
    // editing is allowed.
    showEditorInDialog(createEditorWidget());
}

void BaseDesignIntf::showEditorInDialog(QWidget *editor, const QString &title)
{
    // An object without an editor hands in null, and no dialog appears.
    if (!editor)
        return;
    if (scene() && !scene()->views().isEmpty())
        editor->setStyleSheet(scene()->views().first()->window()->styleSheet());
    auto *dialog = new QDialog(QApplication::activeWindow());
    // Closing the editor must delete it: its destroyed signal, connected below, closes the dialog
    // and so ends exec().
    editor->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(2, 2, 2, 2);
    // Adding the editor to the layout makes it a child of the dialog. If the dialog is closed by
    // its own frame instead, the editor is deleted along with it.
    layout->addWidget(editor);
    dialog->resize(editor->size());
    dialog->setWindowTitle(title.isEmpty() ? editor->windowTitle() : title);
    connect(editor, &QObject::destroyed, dialog, &QDialog::close);
    dialog->exec();
    dialog->deleteLater();
}

// ---- hover ----

void BaseDesignIntf::repaintHandles(int direction)
{
    if (!scene())
        return;
    // Each area is paired with its direction bit, so a corner direction such as 5 repaints both
    // the left and the top handle.
    const QPair<int, QRectF> areas[] = {{ResizeBottom, m_bottomHandle}, {ResizeTop, m_topHandle},
                                        {ResizeLeft, m_leftHandle}, {ResizeRight, m_rightHandle}};
    for (const auto &area : areas) {
        // The areas are in item coordinates and the scene wants its own; mapping gives a polygon,
        // hence the bounding rectangle.
        if (direction & area.first)
            scene()->update(mapToScene(area.second).boundingRect());
    }
}

void BaseDesignIntf::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    update();
    QGraphicsItem::hoverEnterEvent(event);
}

void BaseDesignIntf::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    PageDesignIntf *designPage = page();
    if (!designPage || designPage->isItemInsertMode() || !isSelected())
        return;
    const int direction = resizeDirectionAt(event->pos());
    // Nothing is repainted and the cursor is not set again while the pointer stays over the same
    // handle.
    if (direction == m_resizeDirection)
        return;
    // The handles being left are repainted while the old direction is still known, then those
    // being entered.
    repaintHandles(m_resizeDirection);
    m_resizeDirection = direction;
    repaintHandles(direction);
    setCursor(cursorFor(direction));
}

void BaseDesignIntf::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(Qt::ArrowCursor);
    // Without this reset, coming back onto the same handle would look unchanged to hoverMoveEvent
    // and the cursor would stay an arrow.
    m_resizeDirection = 0;
    if (scene())
        scene()->update(sceneBoundingRect());
    m_handlesToRepaint.clear();
    update();
    QGraphicsItem::hoverLeaveEvent(event);
}

// ---- selection and snap markers ----

QVariant BaseDesignIntf::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    // This change arrives before the selection takes effect: isSelected() still gives the old
    // state, so the new one is read from the value. Receivers of the signal must likewise rely on
    // the flag passed to them.
    case ItemSelectedChange:
        if (value.toBool() && !m_selectionMarker) {
            // The object is both graphics parent and owner: as parent it moves and deletes the
            // marker, as owner it receives the marker's mouse events.
            m_selectionMarker = new SelectionMarker(this, this);
            m_selectionMarker->setColor(selectionMarkerColor());
            m_selectionMarker->setAcceptHoverEvents(true);
            updateSelectionMarker();
            m_selectionMarker->setVisible(true);
        } else if (!value.toBool() && m_selectionMarker) {
            delete m_selectionMarker;
            m_selectionMarker = nullptr;
        }
        emit itemSelectedHasBeenChanged(this, value.toBool());
        break;
    // Qt sends this only to items with the ItemSendsGeometryChanges flag set.
    case ItemPositionHasChanged:
        updateSelectionMarker();
        emit geometryChanged(this, QRectF(geometry()), QRectF(geometry()));
        break;
    case ItemParentHasChanged:
        // The value is null when the object loses its parent, and onParentChanged overrides must
        // accept that.
        onParentChanged(designObjectOf(value.value<QGraphicsItem *>()));
        break;
    case ItemSceneHasChanged:
        // A print run's scene only draws what it is given: it makes no labels or markers beside it.
        if (auto *shownIn = value.value<QGraphicsScene *>()) {
            // Only a page in print mode is left out; any other scene sets the flag. Removal from a
            // scene passes null and leaves the flag as it was, so it records the past, not the
            // present.
            auto *page = qobject_cast<PageDesignIntf *>(shownIn);
            if (!page || page->itemMode() != PrintMode)
                m_hasBeenInAScene = true;
        }
        break;
    default:
        break;
    }
    return QGraphicsItem::itemChange(change, value);
}

void BaseDesignIntf::updateSelectionMarker()
{
    if (!m_selectionMarker || !interactiveMode(m_itemMode))
        return;
    if (!m_selectionMarker->scene() && scene())
        scene()->addItem(m_selectionMarker);
    if (parentItem()) {
        // The marker lies exactly over the object in its own coordinates, which the forwarded
        // mouse and hover events depend on.
        m_selectionMarker->setRect(rect());
        m_selectionMarker->setPos(0, 0);
    }
}

void BaseDesignIntf::setSnapHighlight(bool on)
{
    m_snapHighlight = on;
    // The old mark goes first in either case, so switching on twice leaves one marker, drawn from
    // the current rectangle. Deleting null does nothing.
    delete m_snapMarker;
    m_snapMarker = nullptr;
    if (!on)
        return;
    m_snapMarker = new Marker(this, this);
    m_snapMarker->setColor(Qt::blue);
    m_snapMarker->setRect(rect());
    m_snapMarker->setVisible(true);
}

// ---- keyboard ----

void BaseDesignIntf::moveRight()
{
    // The page supplies the grid step, so an object outside a page does not move. The same holds
    // for the other three directions.
    if (!m_positionFixed && page())
        setItemPos(pos().x() + page()->horizontalGridStep(), pos().y());
}

void BaseDesignIntf::moveLeft()
{
    if (!m_positionFixed && page())
        setItemPos(pos().x() - page()->horizontalGridStep(), pos().y());
}

void BaseDesignIntf::moveDown()
{
    if (!m_positionFixed && page())
        setItemPos(pos().x(), pos().y() + page()->verticalGridStep());
}

void BaseDesignIntf::moveUp()
{
    if (!m_positionFixed && page())
        setItemPos(pos().x(), pos().y() - page()->verticalGridStep());
}

void BaseDesignIntf::sizeRight()
{
    // Either horizontal flag is enough, since the keys change only the width and leave the
    // position alone: 200 wide at a step of 10 becomes 210. The vertical pair below works alike.
    if ((m_resizeFlags & (ResizeLeft | ResizeRight)) && page())
        setWidth(width() + page()->horizontalGridStep());
}

void BaseDesignIntf::sizeLeft()
{
    if ((m_resizeFlags & (ResizeLeft | ResizeRight)) && page())
        setWidth(width() - page()->horizontalGridStep());
}

void BaseDesignIntf::sizeUp()
{
    // Up makes the object lower by pulling in its bottom edge; the top stays where it is.
    if ((m_resizeFlags & (ResizeTop | ResizeBottom)) && page())
        setHeight(height() - page()->verticalGridStep());
}

void BaseDesignIntf::sizeDown()
{
    if ((m_resizeFlags & (ResizeTop | ResizeBottom)) && page())
        setHeight(height() + page()->verticalGridStep());
}

// ---- context menu ----

void BaseDesignIntf::buildContextMenu(QMenu *menu)
{
    QAction *lock = addMenuEntry(menu, QT_TRANSLATE_NOOP("Tabulon::BaseDesignIntf", "Lock item geometry"), nullptr, QKeySequence("Ctrl+L"));
    lock->setCheckable(true);
    lock->setChecked(isGeometryLocked());
    menu->addSeparator();
    addMenuEntry(menu, "Copy", ":/report/images/copy", QKeySequence("Ctrl+C"));
    addMenuEntry(menu, "Cut", ":/report/images/cut", QKeySequence("Ctrl+X"));
    QAction *paste = addMenuEntry(menu, "Paste", ":/report/images/paste", QKeySequence("Ctrl+V"));
    // Decided once, while the menu is built; a later change of the clipboard does not alter the
    // entry.
    paste->setEnabled(clipboardHoldsObject());
    menu->addSeparator();
    addMenuEntry(menu, "Bring to top", ":/report/images/bringToTop");
    addMenuEntry(menu, "Send to back", ":/report/images/sendToBack");
    // The layout entries need at least two selected items, so the selection has to be settled
    // before the menu is built.
    const bool several = page() && page()->selectedItems().size() > 1;
    if (several) {
        addMenuEntry(menu, "Create Horizontal Layout", ":/report/images/hlayout");
        addMenuEntry(menu, "Create Vertical Layout", ":/report/images/vlayout");
    }
    menu->addSeparator();
    addMenuEntry(menu, QT_TRANSLATE_NOOP("Tabulon::BaseDesignIntf", "No borders"), ":/report/images/noLines");
    addMenuEntry(menu, QT_TRANSLATE_NOOP("Tabulon::BaseDesignIntf", "All borders"), ":/report/images/allLines");
    addMenuEntry(menu, QT_TRANSLATE_NOOP("Tabulon::BaseDesignIntf", "Edit borders..."), ":/report/images/borderEditor");
    addContextMenuActions(menu);
}

void BaseDesignIntf::performContextMenuAction(QAction *action)
{
    // QMenu::exec returns null when the menu is dismissed without a choice.
    if (!action)
        return;
    PageDesignIntf *designPage = page();
    const QString text = action->text();
    // Becomes null if one of the page operations below deletes this object, which is checked
    // before its own handler is called.
    const QPointer<BaseDesignIntf> self(this);
    if (designPage) {
        if (text == menuText("Cut"))
            designPage->cut();
        if (text == menuText("Copy"))
            designPage->copy();
        if (text == menuText("Paste"))
            designPage->paste();
        if (text == menuText("Bring to top"))
            designPage->bringToFront();
        if (text == menuText("Send to back"))
            designPage->sendToBack();
        if (text == menuText("No borders"))
            designPage->setBorders(NoLine);
        if (text == menuText("All borders"))
            designPage->setBorders(AllLines);
        if (text == menuText("Edit borders...")) {
            BorderEditor editor;
            // The dialog starts from this object's borders, but the result goes to the page;
            // cancelling it changes nothing.
            editor.showItemBorders(this);
            if (editor.exec() == QDialog::Accepted)
                designPage->setBordersExt(editor.borderLines(), editor.borderWidth(),
                                          BorderStyle(editor.borderStyle()), editor.borderColor());
        }
        if (text == menuText("Create Horizontal Layout"))
            designPage->addHLayout();
        if (text == menuText("Create Vertical Layout"))
            designPage->addVLayout();
    }
    // A cut takes this object off the page: its own entries have nothing left to act on.
    if (self)
        handleContextMenuAction(action);
}

void BaseDesignIntf::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (!(flags() & ItemIsSelectable))
        return;
    PageDesignIntf *designPage = page();
    // A right click outside the selection makes this object the only selected one, while a click
    // on a selected object keeps the whole group. This comes before the menu is built, which
    // counts the selected items.
    if (designPage && !designPage->selectedItems().contains(this)) {
        designPage->clearSelection();
        setSelected(true);
    }
    QMenu menu(event->widget());
    buildContextMenu(&menu);
    // The chosen action belongs to the local menu, so it must be handled before this function
    // returns.
    performContextMenuAction(menu.exec(event->screenPos()));
}

void BaseDesignIntf::addContextMenuActions(QMenu *)
{
}

// Handles the lock entry that buildContextMenu adds for every object; an override has to call this
// one to keep that entry working.
void BaseDesignIntf::handleContextMenuAction(QAction *action)
{
    PageDesignIntf *designPage = page();
    // A checkable action has already toggled when it is handed over, so isChecked() is the state
    // wanted. It is applied by property name to the whole selection, not just to this object.
    if (designPage && action->text() == menuText("Lock item geometry"))
        designPage->setPropertyOfSelection("geometryLocked", action->isChecked());
}

} // namespace Tabulon
