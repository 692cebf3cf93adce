/*
 * Implements what the bands of a report page share, in the designer and during rendering. In the
 * designer a band has two helper items: a marker at its left that selects, drags and resizes it,
 * and a label with its title while it is selected. Band and helpers point at each other, and
 * whichever goes first clears the other's pointer. For rendering, updateItemSize fits a band to
 * its children, and cloneTopPart followed by cloneBottomPart on the same band cuts it in two, with
 * m_slicedItems passed between them. Parent links form a tree that setParentBand keeps free of
 * loops.
 */
#include "banddesignintf.h"

#include "pagedesignintf.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>

namespace Tabulon {

namespace {

// A band's data-source trace, off unless QT_LOGGING_RULES asks for "tabulon.band.debug=true":
// every row's copy is given its band's source.
Q_LOGGING_CATEGORY(bandTrace, "tabulon.band", QtInfoMsg)

const char *const bandContext = "Tabulon::BandDesignIntf";

// Used both to measure and to draw a title, in the name label as well as in the band itself. The
// two uses must keep the same font, or the boxes no longer fit their text.
QFont labelFont()
{
    return QFont(QStringLiteral("Arial"), 24);
}

} // namespace

// The check state is read through the property name, so a name the band does not have yields an
// invalid variant and an unchecked entry.
void addBandRuleEntries(BandDesignIntf *band, QMenu *menu, const char *context,
                        std::initializer_list<BandMenuRule> rules)
{
    for (const BandMenuRule &rule : rules) {
        QAction *action = menu->addAction(QCoreApplication::translate(context, rule.text));
        action->setCheckable(true);
        action->setChecked(band->property(rule.property).toBool());
    }
}

// Finds the rule by comparing translated texts, since the action carries nothing else that names
// it. The context must therefore be the one given to addBandRuleEntries, and the texts of one list
// must differ from each other in every language.
void applyBandRuleEntry(BandDesignIntf *band, QAction *action, const char *context,
                        std::initializer_list<BandMenuRule> rules)
{
    for (const BandMenuRule &rule : rules) {
        if (action->text() == QCoreApplication::translate(context, rule.text))
            band->setProperty(rule.property, action->isChecked());
    }
}

// ---- marker ----

BandMarker::BandMarker(BandDesignIntf *band, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_band(band)
{
    // Qt sends hover events only to items that accept them, and hoverMoveEvent is what switches
    // the marker between moving and resizing.
    setAcceptHoverEvents(true);
}

// Clearing the band's pointer keeps the band's destructor from deleting the marker a second time.
BandMarker::~BandMarker()
{
    // Either the band or the marker's parent item may go first.
    if (m_band)
        m_band->m_bandMarker = nullptr;
}

// Called by the band just before it deletes the marker. From then on the marker's destructor and
// its mouse handlers find no band and leave it alone.
void BandMarker::release()
{
    m_band = nullptr;
}

QRectF BandMarker::boundingRect() const
{
    return m_rect;
}

// The white disc is inset by 5 in a square as wide as the marker's shorter side, and the red one
// of a selected band by 7. With a side of 30 they are 20 and 16 across, so a white ring of 2
// remains.
void BandMarker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setOpacity(1);
    painter->fillRect(boundingRect(), m_color);
    painter->fillRect(QRectF(m_rect.left(), m_rect.bottom() - 4, m_rect.width(), 4), Qt::lightGray);
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(m_rect.width(), m_rect.height());
    const QRectF square(0, 0, side, side);
    painter->setBrush(Qt::white);
    painter->setPen(Qt::white);
    painter->drawEllipse(square.adjusted(5, 5, -5, -5));
    if (m_band && m_band->isSelected()) {
        painter->setBrush(Qt::red);
        painter->drawEllipse(square.adjusted(7, 7, -7, -7));
    }
    painter->restore();
}

void BandMarker::setHeight(qreal height)
{
    if (qFuzzyCompare(m_rect.height(), height))
        return;
    // Must come before the rectangle changes: the scene still needs the old bounding rectangle to
    // find and clear the place the marker covered.
    prepareGeometryChange();
    m_rect.setHeight(height);
}

qreal BandMarker::width() const
{
    return m_rect.width();
}

QColor BandMarker::color() const
{
    return m_color;
}

// Only stores the colour. The caller asks for the repaint, as setMarkerColor does.
void BandMarker::setColor(const QColor &color)
{
    m_color = color;
}

void BandMarker::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (m_band)
        m_band->contextMenuEvent(event);
}

// The cursor set here is also the state mouseMoveEvent reads: over the lowest 10 units (90 to 100
// of a marker 100 high) a drag resizes the band, elsewhere it moves it. Setting a cursor on the
// marker for another purpose would turn every drag into a resize.
void BandMarker::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (QRectF(0, m_rect.height() - 10, m_rect.width(), 10).contains(event->pos()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void BandMarker::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_band)
        return;
    // With Ctrl held the band joins the present selection. Otherwise the selection is emptied
    // first, and it has to be first, because clearing it after setSelected would deselect this
    // band too.
    if (!(event->modifiers() & Qt::ControlModifier) && scene())
        scene()->clearSelection();
    m_band->setSelected(true);
    // The page re-places its bands on every move of a band that is not held: holding the band
    // for the drag lets it follow the pointer until the release decides its new place.
    m_band->m_pressed = true;
    // Kept for the release, which reports the move from here to the final place as one change.
    m_oldBandPos = m_band->pos();
    update();
}

void BandMarker::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_band)
        return;
    // The step since the previous move event, not since the press, so each event adds its own part
    // to the height or the position.
    const qreal dy = event->pos().y() - event->lastPos().y();
    // A cursor is present only when the pointer was last seen over the lower edge. A band with a
    // fixed position can still be resized this way, but not moved.
    if (hasCursor())
        m_band->setHeight(m_band->height() + dy);
    else if (!m_band->isPositionFixed())
        m_band->setItemPos(m_band->pos().x(), m_band->pos().y() + dy);
}

void BandMarker::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    if (!m_band)
        return;
    // The hold has to end before the position change is reported, because the page leaves a held
    // band where it is.
    m_band->m_pressed = false;
    m_band->emitPosChanged(m_band->pos(), m_oldBandPos);
}

// ---- name label ----

BandNameLabel::BandNameLabel(BandDesignIntf *band, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_band(band)
{
    setAcceptHoverEvents(true);
    // Hidden until the band is selected. itemChange then shows it with a fresh title.
    setVisible(false);
}

BandNameLabel::~BandNameLabel()
{
    if (m_band)
        m_band->m_bandNameLabel = nullptr;
}

void BandNameLabel::release()
{
    m_band = nullptr;
}

QRectF BandNameLabel::boundingRect() const
{
    return labelRect();
}

// Measures on the first request after updateLabel and keeps the result. The label's place is
// carried by the rectangle itself rather than by the item's position. For a band at y 200 and a
// font height of 40 the box runs from 150 to 200, so it stands on the band's upper edge, 10 to the
// right of its left side.
const QRectF &BandNameLabel::labelRect() const
{
    if (!m_measured) {
        const QFontMetrics metrics(labelFont());
        m_rect = QRectF(m_origin.x() + 10, m_origin.y() - (metrics.height() + 10),
                        metrics.horizontalAdvance(m_text) + 20, metrics.height() + 10);
        m_measured = true;
    }
    return m_rect;
}

void BandNameLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(labelFont());
    painter->setOpacity(1);
    painter->setPen(Qt::darkYellow);
    painter->setBrush(Qt::yellow);
    painter->drawRoundedRect(labelRect(), 8, 8);
    painter->setOpacity(0.8);
    painter->setPen(Qt::black);
    if (m_band)
        painter->drawText(labelRect(), Qt::AlignCenter, m_band->bandTitle());
    painter->restore();
}

void BandNameLabel::updateLabel(const QString &text)
{
    if (!m_band)
        return;
    // The old rectangle must still be valid here. Only then are text and origin replaced and the
    // measurement dropped, so that the next labelRect call works out the new one.
    prepareGeometryChange();
    m_text = text;
    m_origin = m_band->pos();
    m_measured = false;
    update();
}

void BandNameLabel::setHeight(qreal height)
{
    // Asking labelRect rather than reading m_rect makes sure the text has been measured: a later
    // first measurement would overwrite the height set below. The new height lasts until the next
    // updateLabel.
    if (qFuzzyCompare(labelRect().height(), height))
        return;
    prepareGeometryChange();
    m_rect.setHeight(height);
}

// Gets the label out of the way when the pointer reaches it, so that what lies beneath can be
// used. It comes back when the band is selected anew.
void BandNameLabel::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    setVisible(false);
}

// ---- band ----

BandDesignIntf::BandDesignIntf(BandsType type, const QString &storageTypeName, QObject *owner,
                               QGraphicsItem *parent)
    : ItemsContainerDesignInft(storageTypeName, owner, parent), m_bandType(type), m_bandIndex(type)
{
    setResizeFlags(ResizeBottom);
    setMoveFlags(TopBotom);
    // Without a design item as parent the width stays what the base class gave it.
    if (BaseDesignIntf *designParent = designObjectOf(parent))
        setWidth(designParent->width());
    setBackgroundMode(TransparentMode);
    setDrawEmptyPattern(false);
    setHeight(100);
    setPositionFixed(true);
    setFlag(ItemClipsChildrenToShape);

    m_bandMarker = new BandMarker(this);
    m_bandMarker->setColor(Qt::magenta);
    m_bandMarker->setHeight(height());
    // The marker ends where the band begins: its own width is taken off the band's x.
    // updateMarkerGeometry and itemChange keep to the same rule.
    m_bandMarker->setPos(pos().x() - m_bandMarker->width(), pos().y());
    // Beside the band, in its parent's coordinates, so that the band's position places it.
    if (parent && scene())
        m_bandMarker->setParentItem(parent);
    else if (scene())
        scene()->addItem(m_bandMarker);

    // A band built without a scene leaves marker and label outside any scene for now.
    // onItemModeChanged adds them once there is one.
    m_bandNameLabel = new BandNameLabel(this);
    if (scene())
        scene()->addItem(m_bandNameLabel);

    // Starts equal to the background, so alternate rows look alike until another colour is set.
    m_alternateBackgroundColor = backgroundColor();
    connect(this, &BaseDesignIntf::propertyObjectNameChanged, this,
            &BandDesignIntf::slotPropertyObjectNameChanged);
}

BandDesignIntf::~BandDesignIntf()
{
    // A null pointer means the helper was destroyed earlier, for instance along with the parent
    // item it shares with the band.
    if (m_bandMarker) {
        m_bandMarker->release();
        delete m_bandMarker;
    }
    if (m_bandNameLabel) {
        m_bandNameLabel->release();
        delete m_bandNameLabel;
    }
}

void BandDesignIntf::moveDown()
{
}

void BandDesignIntf::moveUp()
{
}

// The marker is placed again after the mode change, since the position and size it follows are not
// tracked in every mode.
void BandDesignIntf::setItemMode(ItemMode mode)
{
    ItemsContainerDesignInft::setItemMode(mode);
    updateMarkerGeometry();
}

void BandDesignIntf::updateItemSize(DataSourceManager *dataManager, RenderPass pass, int maxHeight)
{
    // The room left under the lowest child. With a kept bottom space of 10 and a border line of 1
    // it is 10 + 1 + 2 = 13. A bottom space of 0 or less counts as none.
    qreal spaceBelow = keepBottomSpace() && m_bottomSpace > 0 ? m_bottomSpace : 0;
    if (borderLines() != NoLine)
        spaceBelow += borderLineSize() + 2;
    resolveLinksRecursive();
    // The layout is recorded before arrangeSubItems changes anything, because the arrangement
    // works from the state before it.
    snapshotItemsLayout(0);
    arrangeSubItems(pass, dataManager, 0);
    if (m_autoHeight) {
        if (!m_keepTopSpace) {
            // Taken once before the loop, since each child moved changes what childItemsTop()
            // would answer. With a top of 15 and no shift, every child moves up by 15 and the
            // distances between them stay.
            const qreal d = childItemsTop() + m_shiftItems;
            for (BaseDesignIntf *child : childDesignItems())
                child->setPos(child->pos().x(), child->pos().y() - d);
        }
        // Has to follow the move above, otherwise the height would still include the removed top
        // space.
        setHeight(childItemsHeight() + spaceBelow);
    }
    // A maxHeight of 0 or less means no limit. Children taller than the limit are cut down to it
    // as well, so that no single one is higher than its band.
    if (maxHeight > 0 && height() > maxHeight) {
        for (BaseDesignIntf *child : childDesignItems()) {
            if (child->height() > maxHeight)
                child->setHeight(maxHeight);
        }
        setHeight(maxHeight);
    }
    ItemsContainerDesignInft::updateItemSize(dataManager, pass, maxHeight);
}

bool BandDesignIntf::isNeedUpdateSize(RenderPass pass) const
{
    const QList<BaseDesignIntf *> children = childDesignItems();
    // A band without children never needs a new size, as any_of over an empty list is false.
    return std::any_of(children.begin(), children.end(),
                       [pass](BaseDesignIntf *child) { return child->isNeedUpdateSize(pass); });
}

void BandDesignIntf::copyPropertiesFrom(QObject *source)
{
    ItemsContainerDesignInft::copyPropertiesFrom(source);
    // A source that is not a band passes on only what the base class copies, and the bottom space
    // here stays as it was.
    if (auto *band = qobject_cast<BandDesignIntf *>(source))
        m_bottomSpace = band->m_bottomSpace;
}

// A child rules the cut out only when its minimum height fits neither part. In a band 100 high cut
// at 40, a child that needs 70 refuses, while one that needs 50 still fits into the lower 60.
bool BandDesignIntf::canSplitAt(int height)
{
    if (!isSplittable())
        return false;
    for (BaseDesignIntf *child : childDesignItems()) {
        if (child->minimumHeight() > height && child->minimumHeight() > this->height() - height)
            return false;
    }
    return true;
}

bool BandDesignIntf::isSplittable() const
{
    return m_splittable;
}

bool BandDesignIntf::isEmpty() const
{
    if (!isVisible())
        return true;
    // Only visible children content counts: an invisible band is empty whatever it holds, and so
    // is a band with no children at all.
    const QList<BaseDesignIntf *> children = childDesignItems();
    return std::all_of(children.begin(), children.end(),
                       [](BaseDesignIntf *child) { return child->isEmpty(); });
}

// Builds the part above the cut and must run before cloneBottomPart on the same band. It leaves
// the split items' upper pieces in m_slicedItems and may move this band's own items down, and the
// bottom part relies on both.
BaseDesignIntf *BandDesignIntf::cloneTopPart(int height, QObject *owner, QGraphicsItem *parent)
{
    BaseDesignIntf *part = createInstance(owner, parent);
    part->copyPropertiesFrom(this);
    for (QGraphicsItem *graphicsChild : childItems()) {
        BaseDesignIntf *item = designObjectOf(graphicsChild);
        if (!item)
            continue;
        const QRect rows = item->geometry();
        const int t = rows.top();
        // The bottom of a QRect is its last row, top + height - 1: an item at 10 with a height of
        // 20 ends at 29 and still belongs wholly above a cut at 29.
        const int b = rows.bottom();
        if (b <= height) {
            item->cloneItem(item->itemMode(), part, part);
        } else if (t < height && height < b) {
            const int slice = height - t;
            if (item->isSplittable() && item->canSplitAt(slice)) {
                // Stored under the item's name, so cloneBottomPart can see how much of the slice
                // the upper piece really took. Names must therefore be unique within the band.
                m_slicedItems.insert(item->objectName(), item->cloneTopPart(slice, part, part));
            } else if (item->isSplittable() || slice <= this->height() - slice) {
                // The item cannot be cut here, so a blank of the slice's height stands in for it
                // and the item itself goes to the bottom part. With its top at 80 and a cut at 100
                // it moves by 21 to 101, just past the cut, where cloneBottomPart copies it whole.
                // Everything beginning level with it or lower moves along.
                item->cloneAsEmpty(slice, part, part);
                moveItemsDown(item->pos().y(), height - t + 1);
            } else {
                BaseDesignIntf *copy = item->cloneItem(item->itemMode(), part, part);
                copy->setHeight(height);
                // The item continues in the bottom part, whose copy drops its top line. Together
                // the two pieces show no line at the cut.
                copy->setBorderLinesFlags(copy->borderLines() & ~BorderLines(BottomLine));
            }
        }
    }
    part->setHeight(height);
    return part;
}

BaseDesignIntf *BandDesignIntf::cloneBottomPart(int height, QObject *owner, QGraphicsItem *parent)
{
    BaseDesignIntf *part = createInstance(owner, parent);
    part->copyPropertiesFrom(this);
    QList<BaseDesignIntf *> items = childDesignItems();
    // From top to bottom, because a split item that grows pushes down those below it, and they
    // must be copied after that. Their positions are read inside the loop, so the push is seen.
    std::stable_sort(items.begin(), items.end(), [](BaseDesignIntf *a, BaseDesignIntf *b) {
        return a->pos().y() < b->pos().y();
    });
    for (BaseDesignIntf *item : items) {
        const QRect rows = item->geometry();
        const int t = rows.top();
        const int b = rows.bottom();
        if (height < t) {
            BaseDesignIntf *copy = item->cloneItem(item->itemMode(), part, part);
            // Distances are counted from the cut: with a border line of 1 and a cut at 100, an
            // item at 120 lands at 21.
            copy->setPos(copy->pos().x(), borderLineSize() + (item->pos().y() - height));
        } else if (t <= height && height < b) {
            if (item->isSplittable() && item->canSplitAt(height - t)) {
                BaseDesignIntf *bottom = item->cloneBottomPart(height - t, part, part);
                bottom->setPos(bottom->pos().x(), borderLineSize());
                if (BaseDesignIntf *top = m_slicedItems.value(item->objectName())) {
                    // Two pieces can be higher together than the item was. For an item at 80, 60
                    // high, cut at 100 into pieces of 15 and 50, the growth is 5 and the items
                    // below move by 100 - 80 - 15 + 5 = 10. What began at 140 is now at 150, right
                    // under the lower piece.
                    const qreal growth = top->height() + bottom->height() - item->height();
                    moveItemsDown(item->pos().y() + item->height(),
                                  height - top->pos().y() - top->height() + growth);
                }
            } else {
                BaseDesignIntf *copy = item->cloneItem(item->itemMode(), part, part);
                copy->setPos(copy->pos().x(), borderLineSize());
                copy->setBorderLinesFlags(copy->borderLines() & ~BorderLines(TopLine));
            }
        }
    }
    return part;
}

// Makes the link by name that could not be made while the bands were being read, when
// findParentBand answers null. A link already present is left alone.
void BandDesignIntf::restoreParentLink()
{
    if (!m_parentBand && !m_parentBandName.isEmpty())
        setParentBand(findParentBand());
}

// The kinds of band that a band of the given kind can be attached to. Group headers and footers
// can also hang under another group header. An empty list means the kind takes no parent.
QList<BandDesignIntf::BandsType> BandDesignIntf::parentKinds(BandsType kind)
{
    switch (kind) {
    case DataHeader:
    case DataFooter:
    case SubDetailHeader:
    case SubDetailFooter:
    case SubDetailBand:
        return {Data, SubDetailBand};
    case GroupHeader:
    case GroupFooter:
        return {Data, SubDetailBand, GroupHeader};
    default:
        return {};
    }
}

bool BandDesignIntf::isBand() const
{
    return true;
}

bool BandDesignIntf::containerFlag() const
{
    return true;
}

bool BandDesignIntf::canContainChildren() const
{
    return true;
}

void BandDesignIntf::geometryChangedEvent(QRectF newRect, QRectF oldRect)
{
    if ((itemMode() & (DesignMode | EditMode)) && parentItem())
        updateMarkerGeometry();
    // Children with an alignment of their own depend on the band's size and are placed again.
    // Those with DesignedItemAlign stay where they were put.
    for (BaseDesignIntf *child : childDesignItems()) {
        if (child->itemAlign() != DesignedItemAlign)
            child->updateItemAlign();
    }
    ItemsContainerDesignInft::geometryChangedEvent(newRect, oldRect);
}

QColor BandDesignIntf::kindColor() const
{
    return Qt::yellow;
}

void BandDesignIntf::onItemModeChanged(ItemMode mode)
{
    // The mode can change while there is no marker, and then there is nothing to show or hide.
    if (!m_bandMarker)
        return;
    if (mode & (PreviewMode | PrintMode)) {
        m_bandMarker->setVisible(false);
        return;
    }
    // Catches up for a band that had no scene when it was constructed: the marker joins the scene
    // and then becomes a sibling of the band, so both use the same coordinates.
    if (!m_bandMarker->scene() && scene()) {
        scene()->addItem(m_bandMarker);
        m_bandMarker->setParentItem(parentItem());
        m_bandMarker->setHeight(height());
    }
    if (m_bandNameLabel && !m_bandNameLabel->scene() && scene())
        scene()->addItem(m_bandNameLabel);
    m_bandMarker->setVisible(true);
}

namespace {

// The second entry of each rule is a property name passed to property() and setProperty(). The
// context inside the macros has to match bandContext, since the menu looks the texts up under that
// one.
const std::initializer_list<BandMenuRule> bandRules = {
    {QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "Auto height"), "autoHeight"},
    {QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "Splittable"), "splittable"},
    {QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "Keep top space"), "keepTopSpace"},
    {QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "Keep bottom space"), "keepBottomSpace"},
    {QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "Print if empty"), "printIfEmpty"}};

// The bands' names as the markers and the structure tree show them (displayName).
[[maybe_unused]] const char *const bandNames[] = {
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "PageHeader"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "PageFooter"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "ReportHeader"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "ReportFooter"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "DataBand"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "DataHeaderBand"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "DataFooterBand"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "GroupBandHeader"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "GroupBandFooter"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "SubDetailBand"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "SubDetailHeaderBand"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "SubDetailFooterBand"),
    QT_TRANSLATE_NOOP("Tabulon::BandDesignIntf", "TearOffBand"),
};

} // namespace

void BandDesignIntf::addContextMenuActions(QMenu *menu)
{
    const QStringList disabled = {QCoreApplication::translate("Tabulon::BaseDesignIntf", "Bring to top"),
                                  QCoreApplication::translate("Tabulon::BaseDesignIntf", "Send to back"),
                                  QCoreApplication::translate("Tabulon::BaseDesignIntf", "Cut"),
                                  QCoreApplication::translate("Tabulon::BaseDesignIntf", "Copy")};
    // Runs before the rule entries are added, so it touches only what is in the menu already: the
    // four entries listed are disabled and all others enabled. They are recognised by their
    // translated text, which must come from the same context they were created with.
    for (QAction *action : menu->actions())
        action->setEnabled(!disabled.contains(action->text()));
    menu->addSeparator();
    addBandRuleEntries(this, menu, bandContext, bandRules);
    // Only the types that publish the rule may change it.
    for (QAction *action : menu->actions()) {
        // A type that does not publish the property has nothing to read by name, so the check mark
        // is taken from isSplittable() instead and the entry is greyed out.
        if (action->text() == tr("Splittable")) {
            action->setChecked(isSplittable());
            action->setEnabled(metaObject()->indexOfProperty("splittable") != -1);
        }
    }
}

void BandDesignIntf::handleContextMenuAction(QAction *action)
{
    applyBandRuleEntry(this, action, bandContext, bandRules);
    ItemsContainerDesignInft::handleContextMenuAction(action);
}

BandDesignIntf::BandsType BandDesignIntf::bandType() const
{
    return m_bandType;
}

QString BandDesignIntf::displayName() const
{
    // Translates the name only while it is still class name plus number. With the class part
    // "DataBand", the object name "DataBand3" gives 3 and is shown as the translated word followed
    // by 3. "Totals" gives no number and is compared with "DataBand0", so it is shown as it
    // stands, and so is "DataBand03".
    const QString name = splitClassName(QString::fromLatin1(metaObject()->className()));
    bool ok = false;
    const int n = objectName().mid(name.size()).toInt(&ok);
    const int number = ok ? n : 0;
    if (objectName() == name + QString::number(number))
        return QCoreApplication::translate(bandContext, name.toLatin1().constData())
               + QString::number(number);
    return objectName();
}

QString BandDesignIntf::bandTitle() const
{
    QString title = displayName();
    if (m_parentBand)
        title += tr(" connected to ") + m_parentBand->displayName();
    return title;
}

bool BandDesignIntf::isUnique() const
{
    return true;
}

bool BandDesignIntf::isFooter() const
{
    // bandFooter picks a child by this answer, so a type that does not answer true itself is never
    // taken for a footer. isHeader plays the same part for bandHeader.
    return false;
}

bool BandDesignIntf::isHeader() const
{
    return false;
}

bool BandDesignIntf::isGroupHeader() const
{
    return false;
}

bool BandDesignIntf::isData() const
{
    return false;
}

int BandDesignIntf::bandNestingLevel() const
{
    return 0;
}

// More than a lookup: a header with several columns takes over this band's fill direction, so that
// its columns run the same way as the data under it. Group headers are passed over because they
// belong to their group. Null when there is no header.
BandDesignIntf *BandDesignIntf::bandHeader()
{
    for (BandDesignIntf *band : m_childBands) {
        if (band->isHeader() && !band->isGroupHeader()) {
            if (band->columnsCount() > 1 && band->columnsFillDirection() != columnsFillDirection())
                band->setColumnsFillDirection(columnsFillDirection());
            return band;
        }
    }
    return nullptr;
}

// A group footer is a footer too, but it closes its group, not the band: taken for the band's
// footer it printed twice and the band's own footer (its totals) not at all.
BandDesignIntf *BandDesignIntf::bandFooter()
{
    for (BandDesignIntf *band : m_childBands) {
        if (band->isFooter() && band->bandType() != GroupFooter)
            return band;
    }
    return nullptr;
}

QColor BandDesignIntf::bandColor() const
{
    return Qt::darkBlue;
}

QRectF BandDesignIntf::boundingRect() const
{
    // Four units more above and below than the band itself, so that drawing a little past these
    // edges still lies in the area the scene repaints.
    return rect().adjusted(0, -4, 0, 4);
}

bool BandDesignIntf::hasChildDesignItems() const
{
    return !childDesignItems().isEmpty();
}

void BandDesignIntf::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    drawBackground(painter);
    if (itemMode() & DesignMode) {
        // The font and opacities set for the title must not reach the base class, which paints
        // after this with the same painter.
        painter->save();
        const QFont font = labelFont();
        painter->setFont(font);
        const QString title = bandTitle();
        const QFontMetrics metrics(font);
        const QRectF box(8, 8, metrics.horizontalAdvance(QLatin1Char(' ') + title + QLatin1Char(' ')),
                         metrics.height());
        const QRectF grown = box.adjusted(-2, -2, 2, 2);
        // The title is drawn on the band only where it fits, with a margin of 2 around it, and
        // only while the band has no children to cover. A selected band shows its name label
        // instead.
        if (grown.height() < height() && !hasChildDesignItems() && !isSelected()) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(QBrush(bandColor(), Qt::SolidPattern));
            painter->setOpacity(0.3);
            painter->drawRoundedRect(grown, 8, 8);
            painter->setOpacity(0.6);
            painter->setPen(Qt::black);
            painter->drawText(box, Qt::AlignHCenter, title);
        }
        painter->restore();
    }
    ItemsContainerDesignInft::paint(painter, option, widget);
}

void BandDesignIntf::finishLoading()
{
    // Loading may have changed the height without the marker following, so it is matched here.
    if (m_bandMarker)
        m_bandMarker->setHeight(height());
    ItemsContainerDesignInft::finishLoading();
}

QVariant BandDesignIntf::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemPositionChange:
        if ((itemMode() & (DesignMode | EditMode)) && m_bandMarker) {
            // Qt announces this change before it takes place: pos() still gives the old place, and
            // the new one is in the value.
            const QPointF newPos = value.toPointF();
            m_bandMarker->setPos(newPos.x() - m_bandMarker->width(), newPos.y());
        }
        break;
    case ItemSelectedChange:
        if (m_bandMarker) {
            // Only schedules a repaint. By the time the marker is painted the selection has
            // changed, and isSelected() gives the new state there.
            m_bandMarker->update();
            if (m_bandNameLabel) {
                m_bandNameLabel->updateLabel(bandTitle());
                // Taken from the value, since isSelected() still answers with the old state at
                // this point.
                m_bandNameLabel->setVisible(value.toBool());
            }
        }
        break;
    case ItemChildAddedChange:
    case ItemChildRemovedChange:
        // The title on the band depends on whether it has children, so the first one added or the
        // last one removed changes the picture.
        update(rect());
        break;
    default:
        break;
    }
    return ItemsContainerDesignInft::itemChange(change, value);
}

// ---- index and tree ----

int BandDesignIntf::bandIndex() const
{
    return m_bandIndex;
}

void BandDesignIntf::setBandIndex(int index)
{
    // Until this is called the index equals the number of the band's type, which the constructor
    // puts there.
    m_bandIndex = index;
}

QString BandDesignIntf::bandTypeText() const
{
    return m_bandTypeText;
}

void BandDesignIntf::setBandTypeText(const QString &text)
{
    m_bandTypeText = text;
    updateNameLabel();
}

QList<BandDesignIntf *> BandDesignIntf::childBands() const
{
    return m_childBands;
}

QList<BandDesignIntf *> BandDesignIntf::childBandsByType(BandsType type) const
{
    QList<BandDesignIntf *> result;
    for (BandDesignIntf *band : m_childBands) {
        if (band->bandType() == type)
            result.append(band);
    }
    // Bands with the same index stay in the order in which they were attached.
    std::stable_sort(result.begin(), result.end(), [](BandDesignIntf *a, BandDesignIntf *b) {
        return a->bandIndex() < b->bandIndex();
    });
    return result;
}

bool BandDesignIntf::hasChildBandOfType(BandsType type) const
{
    return std::any_of(m_childBands.begin(), m_childBands.end(),
                       [type](BandDesignIntf *band) { return band->bandType() == type; });
}

BandDesignIntf *BandDesignIntf::parentBand() const
{
    return m_parentBand;
}

QString BandDesignIntf::parentBandName() const
{
    // A linked parent answers with its present name, so renaming it is followed. The stored name
    // counts only until the link is made.
    return m_parentBand ? m_parentBand->objectName() : m_parentBandName;
}

void BandDesignIntf::setParentBandName(const QString &name)
{
    m_parentBandName = name;
    // Outside the designer the name is only remembered, and restoreParentLink makes the link
    // later.
    if (!(itemMode() & DesignMode) || name.isEmpty())
        return;
    if (!m_parentBand || m_parentBand->objectName() != name)
        setParentBand(findParentBand());
}

// A band can be neither its own parent nor the parent of a band above it: the chain of parents
// would never end. Such a link is refused with a message and dropped, whatever the order the bands
// were read or set in.
void BandDesignIntf::setParentBand(BandDesignIntf *band)
{
    if (band == m_parentBand)
        return;
    if (band) {
        // Starts at the new parent itself, so a band given itself as parent is caught in the first
        // round. If A hangs under B and B is to get A as its parent, the walk goes from A to B,
        // finds this band and refuses.
        for (BandDesignIntf *up = band; up; up = up->m_parentBand) {
            if (up == this) {
                Dialogs::warning(nullptr, tr("Band links"),
                                 tr("The band \"%1\" cannot have \"%2\" as its parent: the bands would be "
                                    "each other's parents. The link is dropped.")
                                     .arg(objectName(), band->objectName()));
                // Forgetting the name as well keeps restoreParentLink from trying the refused link
                // again.
                m_parentBandName.clear();
                band = nullptr;
                break;
            }
        }
    }
    m_parentBand = band;
    if (!band)
        return;
    m_parentBandName = band->objectName();
    // Keeps each child in the list once and its destroyed signal connected once, also when the
    // same parent is set again after being taken away.
    if (band->m_childBands.contains(this))
        return;
    band->m_childBands.append(this);
    connect(this, &QObject::destroyed, band, &BandDesignIntf::childBandDeleted);
}

BandDesignIntf *BandDesignIntf::findParentBand() const
{
    QObject *owner = parent();
    if (!owner)
        return nullptr;
    // While the owner is loading, the band looked for may not have been read or named yet.
    if (auto *designOwner = qobject_cast<BaseDesignIntf *>(owner); designOwner && designOwner->isLoading())
        return nullptr;
    // The parent is looked for among the objects with the same owner. Upper and lower case are
    // treated alike, and the first match is taken.
    for (QObject *child : owner->children()) {
        auto *band = qobject_cast<BandDesignIntf *>(child);
        if (band && band->objectName().compare(m_parentBandName, Qt::CaseInsensitive) == 0)
            return band;
    }
    return nullptr;
}

// Climbs to the topmost band, or to the one directly below stopAt. With C under B under A, C gives
// A, and with A as stopAt it gives B. The climb ends because setParentBand lets no loop arise.
BandDesignIntf *BandDesignIntf::rootBand(BandDesignIntf *stopAt)
{
    BandDesignIntf *band = this;
    while (band->parentBand()) {
        if (band->parentBand() == stopAt)
            return band;
        band = band->parentBand();
    }
    return band;
}

// The highest index in the whole subtree, this band included. A child of an ignored type is left
// out together with everything below it.
int BandDesignIntf::highestChildBandIndex(const QSet<int> &ignoredTypes) const
{
    int result = m_bandIndex;
    for (BandDesignIntf *band : m_childBands) {
        if (!ignoredTypes.contains(band->bandType()))
            result = qMax(result, band->highestChildBandIndex(ignoredTypes));
    }
    return result;
}

// Only children placed after this band and with a type number below belowType are followed. Below
// those, every type counts.
int BandDesignIntf::highestChildBandIndex(BandsType belowType) const
{
    int result = m_bandIndex;
    for (BandDesignIntf *band : m_childBands) {
        if (band->bandIndex() > m_bandIndex && band->bandType() < belowType)
            result = qMax(result, band->highestChildBandIndex(QSet<int>()));
    }
    return result;
}

// Follows only children placed before this band. With an index of 5 and children at 3 and 8, the
// one at 3 is searched further and the one at 8 is not.
int BandDesignIntf::lowestChildBandIndex(const QSet<int> &ignoredTypes) const
{
    int result = m_bandIndex;
    for (BandDesignIntf *band : m_childBands) {
        if (!ignoredTypes.contains(band->bandType()) && band->bandIndex() < m_bandIndex)
            result = qMin(result, band->lowestChildBandIndex(ignoredTypes));
    }
    return result;
}

// Looks at the direct children only and does not go down into their own.
int BandDesignIntf::lowestChildBandIndex(BandsType aboveType) const
{
    int result = m_bandIndex;
    for (BandDesignIntf *band : m_childBands) {
        if (band->bandIndex() < result && band->bandType() > aboveType)
            result = band->bandIndex();
    }
    return result;
}

// ---- columns ----

int BandDesignIntf::columnsCount() const
{
    return m_columnsCount;
}

void BandDesignIntf::setColumnsCount(int count)
{
    // A count outside 1 to maxColumnsCount is ignored without a message, which also keeps the
    // division below away from zero.
    if (count == m_columnsCount || count < 1 || count > maxColumnsCount)
        return;
    const qreal w = width();
    const int old = m_columnsCount;
    m_columnsCount = count;
    if (isLoading())
        return;
    // Keeps the total width of all columns: a band 600 wide with one column becomes 200 wide with
    // three, and going on to two gives 200 * 3 / 2 = 300.
    setWidth(w * old / count);
    notifyPropertyChanged(QStringLiteral("columnsCount"), old, count);
}

BandDesignIntf::BandColumnsLayoutType BandDesignIntf::columnsFillDirection() const
{
    return m_columnsFillDirection;
}

void BandDesignIntf::setColumnsFillDirection(BandColumnsLayoutType direction)
{
    if (direction == m_columnsFillDirection)
        return;
    const BandColumnsLayoutType old = m_columnsFillDirection;
    m_columnsFillDirection = direction;
    notifyPropertyChanged(QStringLiteral("columnsFillDirection"), QVariant::fromValue(old),
                          QVariant::fromValue(direction));
}

int BandDesignIntf::columnIndex() const
{
    return m_columnIndex;
}

void BandDesignIntf::setColumnIndex(int index)
{
    m_columnIndex = index;
}

// ---- print rules ----

void BandDesignIntf::changeRule(bool &member, bool value, const char *name)
{
    // Setting the value a rule already has is not reported, so listeners hear of real changes
    // only.
    if (member == value)
        return;
    const bool old = member;
    member = value;
    notifyPropertyChanged(QString::fromLatin1(name), old, value);
}

int BandDesignIntf::bottomSpace() const { return m_bottomSpace; }
// The fraction is cut off, so 7.9 becomes 7, and the change is not reported as those of the rules
// are.
void BandDesignIntf::setBottomSpace(double space) { m_bottomSpace = int(space); }
bool BandDesignIntf::autoHeight() const { return m_autoHeight; }
void BandDesignIntf::setAutoHeight(bool value) { changeRule(m_autoHeight, value, "autoHeight"); }
bool BandDesignIntf::keepTopSpace() const { return m_keepTopSpace; }
void BandDesignIntf::setKeepTopSpace(bool value) { changeRule(m_keepTopSpace, value, "keepTopSpace"); }
bool BandDesignIntf::keepBottomSpace() const { return m_keepBottomSpace; }
void BandDesignIntf::setKeepBottomSpace(bool value)
{
    changeRule(m_keepBottomSpace, value, "keepBottomSpace");
}
bool BandDesignIntf::printIfEmpty() const { return m_printIfEmpty; }
void BandDesignIntf::setPrintIfEmpty(bool value) { changeRule(m_printIfEmpty, value, "printIfEmpty"); }
bool BandDesignIntf::fillPage() const { return m_fillPage; }
void BandDesignIntf::setFillPage(bool value) { changeRule(m_fillPage, value, "fillPage"); }
void BandDesignIntf::setSplittable(bool value) { changeRule(m_splittable, value, "splittable"); }
bool BandDesignIntf::keepSubdetailTogether() const { return m_keepSubdetailTogether; }
void BandDesignIntf::setKeepSubdetailTogether(bool value)
{
    changeRule(m_keepSubdetailTogether, value, "keepSubdetailTogether");
}
bool BandDesignIntf::keepFooterTogether() const { return m_keepFooterTogether; }
void BandDesignIntf::setKeepFooterTogether(bool value)
{
    changeRule(m_keepFooterTogether, value, "keepFooterTogether");
}
bool BandDesignIntf::sliceLastRow() const { return m_sliceLastRow; }
void BandDesignIntf::setSliceLastRow(bool value) { changeRule(m_sliceLastRow, value, "sliceLastRow"); }
bool BandDesignIntf::reprintOnEachPage() const { return m_reprintOnEachPage; }
void BandDesignIntf::setReprintOnEachPage(bool value)
{
    changeRule(m_reprintOnEachPage, value, "reprintOnEachPage");
}
bool BandDesignIntf::startNewPage() const { return m_startNewPage; }
void BandDesignIntf::setStartNewPage(bool value) { changeRule(m_startNewPage, value, "startNewPage"); }
bool BandDesignIntf::startFromNewPage() const { return m_startFromNewPage; }
void BandDesignIntf::setStartFromNewPage(bool value)
{
    changeRule(m_startFromNewPage, value, "startFromNewPage");
}
bool BandDesignIntf::printAlways() const { return m_printAlways; }
void BandDesignIntf::setPrintAlways(bool value) { changeRule(m_printAlways, value, "printAlways"); }
bool BandDesignIntf::repeatOnEachRow() const { return m_repeatOnEachRow; }
void BandDesignIntf::setRepeatOnEachRow(bool value)
{
    changeRule(m_repeatOnEachRow, value, "repeatOnEachRow");
}
bool BandDesignIntf::useAlternateBackgroundColor() const { return m_useAlternateBackgroundColor; }
void BandDesignIntf::setUseAlternateBackgroundColor(bool value)
{
    changeRule(m_useAlternateBackgroundColor, value, "useAlternateBackgroundColor");
}
int BandDesignIntf::maxScalePercent() const { return m_maxScalePercent; }
void BandDesignIntf::setMaxScalePercent(int percent) { m_maxScalePercent = percent; }
int BandDesignIntf::shiftItems() const { return m_shiftItems; }
void BandDesignIntf::setShiftItems(int shift) { m_shiftItems = shift; }

QColor BandDesignIntf::alternateBackgroundColor() const
{
    // Types that do not publish the property answer with their ordinary background, so alternate
    // rows do not differ there whatever the member holds.
    return metaObject()->indexOfProperty("alternateBackgroundColor") != -1
               ? m_alternateBackgroundColor
               : backgroundColor();
}

void BandDesignIntf::setAlternateBackgroundColor(const QColor &color)
{
    if (color == m_alternateBackgroundColor)
        return;
    const QColor old = m_alternateBackgroundColor;
    m_alternateBackgroundColor = color;
    notifyPropertyChanged(QStringLiteral("alternateBackgroundColor"), old, color);
}

QString BandDesignIntf::datasourceName() const
{
    return m_dataSourceName;
}

void BandDesignIntf::setDataSourceName(const QString &name)
{
    qCDebug(bandTrace) << "BandDesignIntf::setDataSourceName -" << objectName() << "datasource:" << name;
    if (name == m_dataSourceName)
        return;
    const QString old = m_dataSourceName;
    m_dataSourceName = name;
    // Said, so that the inspector and the history know of it, also when a dropped field sets it.
    notifyPropertyChanged(QStringLiteral("datasource"), old, name);
}

void BandDesignIntf::setBackgroundModeProperty(BGMode mode)
{
    if (mode == backgroundMode())
        return;
    const BGMode old = backgroundMode();
    setBackgroundMode(mode);
    // Both modes are reported as plain ints, whereas columnsFillDirection reports its enum values.
    // A listener has to expect either form.
    notifyPropertyChanged(QStringLiteral("backgroundMode"), int(old), int(mode));
}

void BandDesignIntf::setBackgroundOpacity(int value)
{
    if (value == opacity())
        return;
    const int old = opacity();
    setOpacity(value);
    notifyPropertyChanged(QStringLiteral("backgroundOpacity"), old, value);
}

// ---- renderer and designer helpers ----

void BandDesignIntf::emitBandRendered(BandDesignIntf *band)
{
    emit bandRendered(band);
}

void BandDesignIntf::emitBandReRendered(BandDesignIntf *oldBand, BandDesignIntf *newBand)
{
    emit bandReRendered(oldBand, newBand);
}

// Takes over the bookmarks and the background colour and nothing else: size, items and print rules
// stay as they are.
void BandDesignIntf::copyBandLook(BandDesignIntf *source)
{
    copyBookmarksFrom(source);
    setBackgroundColor(source->backgroundColor());
}

// An item exactly at startY moves too, and cloneTopPart depends on that to push the very item it
// could not cut. All graphics children are moved, whether they are design items or not.
void BandDesignIntf::moveItemsDown(double startY, double distance)
{
    for (QGraphicsItem *item : childItems()) {
        if (item->pos().y() >= startY)
            item->setPos(item->pos().x(), item->pos().y() + distance);
    }
}

void BandDesignIntf::setMarkerColor(const QColor &color)
{
    if (!m_bandMarker || m_bandMarker->color() == color)
        return;
    m_bandMarker->setColor(color);
    m_bandMarker->update();
}

void BandDesignIntf::updateMarkerGeometry()
{
    // Without a parent item the band's position has no shared coordinates in which the marker
    // could be placed beside it.
    if (!parentItem() || !m_bandMarker)
        return;
    m_bandMarker->setPos(pos().x() - m_bandMarker->width(), pos().y());
    m_bandMarker->setHeight(rect().height());
}

void BandDesignIntf::updateNameLabel()
{
    if (m_bandNameLabel)
        m_bandNameLabel->updateLabel(bandTitle());
}

BandMarker *BandDesignIntf::marker() const
{
    return m_bandMarker;
}

BandNameLabel *BandDesignIntf::nameLabel() const
{
    return m_bandNameLabel;
}

// Called from the child's destroyed signal, when only its QObject part still exists. The pointer
// is therefore only compared and nothing is called through it. Stopping at the first match is
// enough, since setParentBand never lists a child twice.
void BandDesignIntf::childBandDeleted(QObject *band)
{
    for (int i = 0; i < m_childBands.size(); ++i) {
        if (static_cast<QObject *>(m_childBands.at(i)) == band) {
            m_childBands.removeAt(i);
            return;
        }
    }
}

void BandDesignIntf::slotPropertyObjectNameChanged(const QString &, const QString &newValue)
{
    // The title painted on the band contains the object name, so the band is repainted along with
    // its label.
    update();
    if (m_bandNameLabel)
        m_bandNameLabel->updateLabel(newValue);
}

DataBandDesignIntf::DataBandDesignIntf(BandsType type, const QString &storageTypeName,
                                       QObject *owner, QGraphicsItem *parent)
    : BandDesignIntf(type, storageTypeName, owner, parent)
{
}

} // namespace Tabulon
