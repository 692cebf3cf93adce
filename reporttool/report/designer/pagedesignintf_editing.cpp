// The page scene's operations on the selection (alignment, sizes, z order, properties, locking,
// layouts, deletion), its clipboard and the drops from the data browser.
#include "pagedesignintf.h"

#include "banddesignintf.h"
#include "itemdesignintf.h"
#include "layoutdesignintf.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QClipboard>
#include <QGraphicsSceneDragDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>

namespace Tabulon {

namespace {

QList<BaseDesignIntf *> designObjects(const QList<QGraphicsItem *> &items)
{
    QList<BaseDesignIntf *> objects;
    for (QGraphicsItem *item : items) {
        if (auto *object = dynamic_cast<BaseDesignIntf *>(item))
            objects.append(object);
    }
    return objects;
}

// What an item lies over or under on the page: not its own parents or children.
QList<QGraphicsItem *> overlappedBy(const QGraphicsScene *scene, QGraphicsItem *item)
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *other : scene->items(item->sceneBoundingRect(),
                                             Qt::IntersectsItemBoundingRect)) {
        if (other != item && !other->isAncestorOf(item) && !item->isAncestorOf(other)
            && other->collidesWithPath(other->mapFromScene(item->mapToScene(item->shape()))))
            found.append(other);
    }
    return found;
}

// Sets a flag for its lifetime, so that the changes made meanwhile are not recorded one by one.
class Busy
{
public:
    explicit Busy(bool &flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~Busy() { m_flag = m_previous; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

// ---- geometry of the selection ----

void PageDesignIntf::changeSelectionGeometry(bool bandsToo,
                                             const std::function<void(BaseDesignIntf *)> &change)
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty() || !m_referenceItem)
        return;
    QSharedPointer<CommandGroup> group = CommandGroup::create();
    {
        Busy busy(m_executingCommand);
        for (BaseDesignIntf *object : designObjects(selected)) {
            if (object->isGeometryLocked() || (object->isBand() && !bandsToo))
                continue;
            const QRectF before = object->geometry();
            change(object);
            group->addCommand(PropertyChangedCommand::create(this, object->objectName(),
                                                             QStringLiteral("geometry"), before,
                                                             QRectF(object->geometry())),
                              false);
        }
    }
    pushCommand(group, false);
}

bool PageDesignIntf::selectionHasBand() const
{
    for (QGraphicsItem *item : selectedItems()) {
        if (auto *object = dynamic_cast<BaseDesignIntf *>(item); object && object->isBand())
            return true;
    }
    return false;
}

namespace {

BandDesignIntf *bandHolding(const BaseDesignIntf *object, bool withBand)
{
    return withBand ? qobject_cast<BandDesignIntf *>(object->parent()) : nullptr;
}

} // namespace

void PageDesignIntf::alignToLeft()
{
    const bool withBand = selectionHasBand();
    const qreal x = m_referenceItem ? m_referenceItem->pos().x() : 0;
    changeSelectionGeometry(true, [&](BaseDesignIntf *object) {
        object->setItemPos(withBand ? 0 : x, object->pos().y());
    });
}

void PageDesignIntf::alignToTop()
{
    const bool withBand = selectionHasBand();
    const qreal y = m_referenceItem ? m_referenceItem->pos().y() : 0;
    changeSelectionGeometry(false, [&](BaseDesignIntf *object) {
        object->setItemPos(object->pos().x(), withBand ? 0 : y);
    });
}

void PageDesignIntf::alignToRigth()
{
    const bool withBand = selectionHasBand();
    const QRect r = m_referenceItem ? m_referenceItem->geometry() : QRect();
    changeSelectionGeometry(false, [&](BaseDesignIntf *object) {
        const BandDesignIntf *band = bandHolding(object, withBand);
        const qreal x = band ? band->geometry().width() - object->width()
                             : r.x() + r.width() - object->width();
        object->setItemPos(x, object->pos().y());
    });
}

void PageDesignIntf::alignToBottom()
{
    const bool withBand = selectionHasBand();
    const QRect r = m_referenceItem ? m_referenceItem->geometry() : QRect();
    changeSelectionGeometry(false, [&](BaseDesignIntf *object) {
        const BandDesignIntf *band = bandHolding(object, withBand);
        const qreal y = band ? band->height() - object->height()
                             : r.y() + r.height() - object->height();
        object->setItemPos(object->pos().x(), y);
    });
}

void PageDesignIntf::alignToVCenter()
{
    const bool withBand = selectionHasBand();
    const QRect r = m_referenceItem ? m_referenceItem->geometry() : QRect();
    const qreal rw = m_referenceItem ? m_referenceItem->width() : 0;
    changeSelectionGeometry(false, [&](BaseDesignIntf *object) {
        const BandDesignIntf *band = bandHolding(object, withBand);
        const qreal x = band ? band->geometry().width() / 2 - object->width() / 2
                             : r.x() + r.width() - rw / 2 - object->width() / 2;
        object->setItemPos(x, object->pos().y());
    });
}

void PageDesignIntf::alignToHCenter()
{
    const bool withBand = selectionHasBand();
    const QRect r = m_referenceItem ? m_referenceItem->geometry() : QRect();
    const qreal rh = m_referenceItem ? m_referenceItem->height() : 0;
    changeSelectionGeometry(false, [&](BaseDesignIntf *object) {
        const BandDesignIntf *band = bandHolding(object, withBand);
        const qreal y = band ? band->height() / 2 - object->height() / 2
                             : r.y() + r.height() - rh / 2 - object->height() / 2;
        object->setItemPos(object->pos().x(), y);
    });
}

void PageDesignIntf::sameWidth()
{
    const qreal width = m_referenceItem ? m_referenceItem->width() : 0;
    changeSelectionGeometry(true, [&](BaseDesignIntf *object) { object->setWidth(width); });
}

void PageDesignIntf::sameHeight()
{
    const qreal height = m_referenceItem ? m_referenceItem->height() : 0;
    changeSelectionGeometry(true, [&](BaseDesignIntf *object) { object->setHeight(height); });
}

// ---- z order ----

void PageDesignIntf::zOrderSelection(bool toFront)
{
    for (QGraphicsItem *item : selectedItems()) {
        qreal z = 0;
        for (QGraphicsItem *other : overlappedBy(this, item)) {
            if (toFront && z <= other->zValue())
                z = other->zValue() + 0.1;
            if (!toFront && z >= other->zValue())
                z = other->zValue() - 0.1;
        }
        auto *object = dynamic_cast<BaseDesignIntf *>(item);
        if (!object) {
            item->setZValue(z);
            continue;
        }
        recordPropertyChange(object->objectName(), QStringLiteral("zOrder"), object->zValue(), z);
        if (object->isBand() || object == pageItem())
            continue;
        // Recorded just above: the object's own notice of the change is not a second entry.
        Busy busy(m_executingCommand);
        object->setZValueProperty(z);
    }
}

void PageDesignIntf::bringToFront()
{
    zOrderSelection(true);
}

void PageDesignIntf::sendToBack()
{
    zOrderSelection(false);
}

// ---- properties of the selection ----

void PageDesignIntf::changeSelectionProperty(const QString &propertyName, const QVariant &value)
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty() || !m_referenceItem)
        return;
    const QByteArray name = propertyName.toLatin1();
    QSharedPointer<CommandGroup> group = CommandGroup::create();
    {
        Busy busy(m_executingCommand);
        for (BaseDesignIntf *object : designObjects(selected)) {
            const QVariant old = object->property(name.constData());
            if (!old.isValid())
                continue;
            object->setProperty(name.constData(), value);
            group->addCommand(
                PropertyChangedCommand::create(this, object->objectName(), propertyName, old, value),
                false);
        }
    }
    pushCommand(group, false);
}

void PageDesignIntf::setFont(QFont font)
{
    changeSelectionProperty(QStringLiteral("font"), font);
}

void PageDesignIntf::setTextAlign(Qt::Alignment alignment)
{
    changeSelectionProperty(QStringLiteral("alignment"), int(alignment));
}

void PageDesignIntf::setBorders(BaseDesignIntf::BorderLines border)
{
    changeSelectionProperty(QStringLiteral("borders"), int(border));
}

void PageDesignIntf::setBordersExt(BaseDesignIntf::BorderLines border, double borderWidth,
                                   BaseDesignIntf::BorderStyle style, QString color)
{
    changeSelectionProperty(QStringLiteral("borders"), int(border));
    changeSelectionProperty(QStringLiteral("borderLineSize"), borderWidth);
    changeSelectionProperty(QStringLiteral("borderStyle"), int(style));
    changeSelectionProperty(QStringLiteral("borderColor"), color);
}

void PageDesignIntf::changeSelectionTextAlignment(bool horizontal, int alignment)
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    // The flags of the other axis stay as each object has them.
    const int keep = horizontal ? ~0xF : ~0xE0;
    QSharedPointer<CommandGroup> group = CommandGroup::create();
    {
        Busy busy(m_executingCommand);
        for (BaseDesignIntf *object : designObjects(selected)) {
            const QVariant current = object->property("alignment");
            if (!current.isValid())
                continue;
            const int old = numberOf(current);
            const int updated = alignment | (old & keep);
            object->setProperty("alignment", updated);
            group->addCommand(PropertyChangedCommand::create(this, object->objectName(),
                                                             QStringLiteral("alignment"), old,
                                                             updated),
                              false);
        }
    }
    pushCommand(group, false);
}

void PageDesignIntf::lockSelectedItems()
{
    setPropertyOfSelection("geometryLocked", true);
}

void PageDesignIntf::unlockSelectedItems()
{
    setPropertyOfSelection("geometryLocked", false);
}

void PageDesignIntf::selectOneLevelItems()
{
    for (QGraphicsItem *item : selectedItems()) {
        auto *container = dynamic_cast<BaseDesignIntf *>(item->parentItem());
        if (!container)
            container = dynamic_cast<BaseDesignIntf *>(item);
        if (!container)
            continue;
        for (BaseDesignIntf *child : container->childDesignItems())
            child->setSelected(true);
    }
}

// ---- layouts ----

void PageDesignIntf::addLayout(bool vertical)
{
    QList<QGraphicsItem *> items;
    for (QGraphicsItem *item : selectedItems()) {
        if (dynamic_cast<ItemDesignIntf *>(item))
            items.append(item);
        else
            item->setSelected(false);
    }
    if (items.isEmpty())
        return;
    for (QGraphicsItem *item : items) {
        if (item->parentItem() != items.first()->parentItem()) {
            Dialogs::information(nullptr, tr("Attention!"),
                                 tr("Selected elements have different parent containers"));
            return;
        }
    }
    pushCommand(vertical ? InsertVLayoutCommand::create(this) : InsertHLayoutCommand::create(this),
                true);
}

void PageDesignIntf::addHLayout()
{
    addLayout(false);
}

void PageDesignIntf::addVLayout()
{
    addLayout(true);
}

BaseDesignIntf *PageDesignIntf::buildLayout(bool vertical)
{
    QList<BaseDesignIntf *> items = designObjects(selectedItems());
    if (!m_referenceItem || items.size() < 2)
        return nullptr;
    std::sort(items.begin(), items.end(), [vertical](BaseDesignIntf *a, BaseDesignIntf *b) {
        return vertical ? a->pos().y() < b->pos().y() : a->pos().x() < b->pos().x();
    });
    auto *anchor = dynamic_cast<ItemDesignIntf *>(items.first());
    if (!anchor)
        return nullptr;
    AbstractLayout *layout = nullptr;
    if (vertical)
        layout = new VerticalLayout(anchor->parent(), anchor->parentItem());
    else
        layout = new HorizontalLayout(anchor->parent(), anchor->parentItem());
    layout->setItemLocation(anchor->itemLocation());
    layout->setPos(anchor->pos());
    if (vertical) {
        layout->setWidth(anchor->width());
        layout->setHeight(0);
    } else {
        layout->setWidth(0);
        layout->setHeight(anchor->height());
    }
    for (BaseDesignIntf *item : items)
        layout->addChild(item, true);
    clearSelection();
    layout->setObjectName(uniqueObjectName(layout));
    layout->setSelected(true);
    attachItem(layout);
    return layout;
}

BaseDesignIntf *PageDesignIntf::buildHLayout()
{
    return buildLayout(false);
}

BaseDesignIntf *PageDesignIntf::buildVLayout()
{
    return buildLayout(true);
}

// ---- deletion ----

CommandPtr PageDesignIntf::makeDeleteCommand(BaseDesignIntf *object)
{
    if (auto *band = qobject_cast<BandDesignIntf *>(object))
        return buildBandDeleteCommand(this, band);
    if (auto *layout = dynamic_cast<LayoutDesignIntf *>(object))
        return DeleteLayoutCommand::create(this, layout);
    auto *holder = dynamic_cast<LayoutDesignIntf *>(object->parent());
    if (holder && holder->childrenCount() == 2) {
        // A layout left with one child is dissolved.
        QSharedPointer<CommandGroup> group = CommandGroup::create();
        group->addCommand(DeleteLayoutCommand::create(this, holder), false);
        group->addCommand(DeleteItemCommand::create(this, object), false);
        return group;
    }
    return DeleteItemCommand::create(this, object);
}

namespace {

bool hasAncestorAmong(const BaseDesignIntf *object, const QSet<BaseDesignIntf *> &bands)
{
    for (QGraphicsItem *up = object->parentItem(); up; up = up->parentItem()) {
        if (bands.contains(dynamic_cast<BaseDesignIntf *>(up)))
            return true;
    }
    return false;
}

} // namespace

void PageDesignIntf::deleteSelected()
{
    const QList<BaseDesignIntf *> selected = designObjects(selectedItems());
    if (selected.isEmpty())
        return;
    if (selected.size() == 1) {
        if (selected.first() != pageItem())
            pushCommand(makeDeleteCommand(selected.first()), true);
        return;
    }
    QList<BaseDesignIntf *> bands;
    QList<BaseDesignIntf *> others;
    for (BaseDesignIntf *object : selected)
        (object->isBand() ? bands : others).append(object);
    const QSet<BaseDesignIntf *> bandSet(bands.begin(), bands.end());
    QSharedPointer<CommandGroup> group = CommandGroup::create();
    // Every layout that one command already dissolves: a second one would fail the whole group.
    QSet<QObject *> dissolved;
    for (BaseDesignIntf *object : others) {
        if (object == pageItem() || hasAncestorAmong(object, bandSet))
            continue;
        if (dynamic_cast<LayoutDesignIntf *>(object))
            dissolved.insert(object);
    }
    for (BaseDesignIntf *object : others) {
        if (object == pageItem() || hasAncestorAmong(object, bandSet))
            continue;
        auto *holder = dynamic_cast<LayoutDesignIntf *>(object->parent());
        if (holder && dissolved.contains(holder) && !dynamic_cast<LayoutDesignIntf *>(object)) {
            group->addCommand(DeleteItemCommand::create(this, object), false);
            continue;
        }
        if (holder && holder->childrenCount() == 2)
            dissolved.insert(holder);
        group->addCommand(makeDeleteCommand(object), false);
    }
    for (BaseDesignIntf *band : bands)
        group->addCommand(makeDeleteCommand(band), false);
    pushCommand(group, true);
}

// ---- clipboard ----

void PageDesignIntf::copy()
{
    XMLWriter writer;
    bool written = false;
    for (QGraphicsItem *item : selectedItems()) {
        if (auto *object = dynamic_cast<ItemDesignIntf *>(item)) {
            writer.putItem(object);
            written = true;
        }
    }
    if (written)
        QGuiApplication::clipboard()->setText(writer.saveToString());
}

void PageDesignIntf::cut()
{
    pushCommand(CutCommand::create(this), true);
}

void PageDesignIntf::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    StringXMLreader reader(text);
    if (!reader.first() || reader.itemType() != QLatin1String("Object"))
        return;
    BaseDesignIntf *target = pageItem();
    const QList<QGraphicsItem *> selected = selectedItems();
    if (!selected.isEmpty()) {
        target = nullptr;
        for (auto *up = dynamic_cast<BaseDesignIntf *>(selected.first()); up;
             up = dynamic_cast<BaseDesignIntf *>(up->parentItem())) {
            if (up->canContainChildren()) {
                target = up;
                break;
            }
        }
    }
    if (target)
        pushCommand(PasteCommand::create(this, text, target->objectName()), true);
}

// ---- drops from the data browser ----

void PageDesignIntf::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    if (event->mimeData() && !event->mimeData()->text().isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void PageDesignIntf::dragMoveEvent(QGraphicsSceneDragDropEvent *)
{
}

void PageDesignIntf::dragLeaveEvent(QGraphicsSceneDragDropEvent *)
{
}

void PageDesignIntf::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    const QString text = event->mimeData() ? event->mimeData()->text() : QString();
    const bool field = text.startsWith(QLatin1String("field:"));
    if (!field && !text.startsWith(QLatin1String("variable:")))
        return;
    // A drop is no history entry: the new text's own change notices are not recorded either.
    Busy busy(m_executingCommand);
    auto *item = dynamic_cast<ContentItemDesignIntf *>(
        createItemAt(QStringLiteral("TextItem"), event->scenePos(), QSizeF(250, 50)));
    if (!item)
        return;
    m_untrackedChanges = true;
    QString content = text.mid(text.indexOf(QLatin1Char(':')) + 1);
    if (!field) {
        content.remove(QRegularExpression(QStringLiteral("  \\[.*\\]"),
                                          QRegularExpression::DotMatchesEverythingOption));
        item->setContent(content);
        return;
    }
    item->setContent(content);
    auto *band = dynamic_cast<BandDesignIntf *>(item->parentItem());
    if (!band || !band->datasourceName().isEmpty())
        return;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(?:\\$D\\{\\s*(.*)\\..*\\})"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(content);
    if (match.hasMatch())
        band->setProperty("datasource", match.captured(1));
}

} // namespace Tabulon
