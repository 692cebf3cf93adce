/*
 * Undoable edits of a report page: a create function records what a command needs, and execute and
 * revert then replay it in either direction. Commands keep names, texts, indexes and values rather
 * than pointers to the edited objects, because undoing a deletion builds a new object that only
 * its name can find. Deletions keep the object as XML and read it back; insertions note the name
 * of what they made and remove it by that name. Commands for moves, sizes and new bands are
 * created when the change already stands on the page, so their execute serves to do it again. A
 * false from execute means there is nothing to undo, and a group relies on that.
 */
#include "designercommands.h"

#include "designelementsfactory.h"
#include "layoutdesignintf.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace Tabulon {

// A single command has no list to add to, so both arguments are ignored here; CommandGroup has its
// own version that stores them.
void CommandIf::addCommand(CommandPtr, bool)
{
}

// ---- band move ----

CommandPtr BandMoveFromToCommand::create(PageDesignIntf *page, int from, int to)
{
    auto *command = new BandMoveFromToCommand;
    command->setPage(page);
    command->m_from = from;
    command->m_to = to;
    return CommandPtr(command);
}

bool BandMoveFromToCommand::execute()
{
    PageItemDesignIntf *pageItem = page() ? page()->pageItem() : nullptr;
    if (!pageItem || m_from == m_to)
        return false;
    BandDesignIntf *band = pageItem->bandByIndex(m_from);
    if (!band)
        return false;
    // The way back is recorded around the move: the target index is taken while the band and its
    // children still stand in their old places, the starting index only after the move, from where
    // the band really ended up. That may differ from m_to, so revert uses the index read back.
    m_reverseTo = band->lowestChildBandIndex(QSet<int>());
    pageItem->moveBandIndex(m_from, m_to);
    m_reverseFrom = band->bandIndex();
    return true;
}

void BandMoveFromToCommand::revert()
{
    if (PageItemDesignIntf *pageItem = page() ? page()->pageItem() : nullptr)
        pageItem->moveBandIndex(m_reverseFrom, m_reverseTo);
}

// ---- property change ----

CommandPtr PropertyChangedCommand::create(PageDesignIntf *page, const QString &objectName,
                                          const QString &propertyName, const QVariant &oldValue,
                                          const QVariant &newValue)
{
    auto *command = new PropertyChangedCommand;
    command->setPage(page);
    command->m_objectName = objectName;
    command->m_propertyName = propertyName;
    command->m_oldValue = oldValue;
    command->m_newValue = newValue;
    return CommandPtr(command);
}

// Shared by execute and revert, which differ only in the value. An object that is no longer on the
// page is passed over, and a value that already stands is not set again, so its setter does not
// run for nothing. The name is converted because Qt's property calls take a plain char string.
void PropertyChangedCommand::apply(const QVariant &value)
{
    BaseDesignIntf *object = page()->findItemByName(m_objectName);
    const QByteArray name = m_propertyName.toLatin1();
    if (object && object->property(name.constData()) != value)
        object->setProperty(name.constData(), value);
}

bool PropertyChangedCommand::execute()
{
    apply(m_newValue);
    return true;
}

void PropertyChangedCommand::revert()
{
    apply(m_oldValue);
}

// ---- item alignment ----

CommandPtr PropertyItemAlignChangedCommand::create(PageDesignIntf *page, const QString &objectName,
                                                   int oldValue, int newValue,
                                                   const QPointF &savedPos)
{
    auto *command = new PropertyItemAlignChangedCommand;
    command->setPage(page);
    command->m_objectName = objectName;
    command->m_oldValue = oldValue;
    command->m_newValue = newValue;
    command->m_savedPos = savedPos;
    return CommandPtr(command);
}

bool PropertyItemAlignChangedCommand::execute()
{
    BaseDesignIntf *object = page()->findItemByName(m_objectName);
    if (object && object->property("itemAlign").toInt() != m_newValue)
        object->setProperty("itemAlign", m_newValue);
    return true;
}

// The alignment goes back first and the position after it, so that the saved position has the last
// word over any move the alignment change makes. Only DesignedItemAlign gets its position back;
// for any other old alignment the saved point is not used.
void PropertyItemAlignChangedCommand::revert()
{
    BaseDesignIntf *object = page()->findItemByName(m_objectName);
    if (!object)
        return;
    if (object->property("itemAlign").toInt() != m_oldValue)
        object->setProperty("itemAlign", m_oldValue);
    if (m_oldValue == BaseDesignIntf::DesignedItemAlign)
        object->setPos(m_savedPos);
}

// ---- rename ----

CommandPtr PropertyObjectNameChangedCommand::create(PageDesignIntf *page, const QString &oldName,
                                                    const QString &newName)
{
    auto *command = new PropertyObjectNameChangedCommand;
    command->setPage(page);
    command->m_oldName = oldName;
    command->m_newName = newName;
    return CommandPtr(command);
}

// The object answers to the old name before this runs and to the new one afterwards, which is why
// execute looks up m_oldName and revert m_newName. Listeners are told after the name has changed,
// with the name it had first and the one it has now second.
bool PropertyObjectNameChangedCommand::execute()
{
    BaseDesignIntf *object = page()->findItemByName(m_oldName);
    if (!object)
        return false;
    object->setObjectName(m_newName);
    object->emitObjectNamePropertyChanged(m_oldName, m_newName);
    return true;
}

void PropertyObjectNameChangedCommand::revert()
{
    BaseDesignIntf *object = page()->findItemByName(m_newName);
    if (!object)
        return;
    object->setObjectName(m_oldName);
    object->emitObjectNamePropertyChanged(m_newName, m_oldName);
}


// ---- shared steps ----

namespace {

// Takes an object off the page for good, telling listeners first whether a band or an item goes.
void removeObject(PageDesignIntf *page, BaseDesignIntf *object)
{
    // Listeners get a pointer to an object that has left the page but still exists, so the delete
    // has to stay behind the signals. Callers must not use the object after this.
    page->removeItem(object);
    if (auto *band = qobject_cast<BandDesignIntf *>(object))
        emit page->bandRemoved(page, band);
    else
        emit page->itemRemoved(page, object);
    delete object;
}

void removeByName(PageDesignIntf *page, const QString &name)
{
    if (BaseDesignIntf *object = page->findItemByName(name))
        removeObject(page, object);
}

QString writeObjects(const QList<BaseDesignIntf *> &objects)
{
    XMLWriter writer;
    for (BaseDesignIntf *object : objects)
        writer.putItem(object);
    return writer.saveToString();
}

// Goes by the QObject parent, not the graphics parent. An empty name means that the object lies in
// no layout, and the revert functions then skip the step of giving it back to one.
QString parentLayoutName(const BaseDesignIntf *object)
{
    auto *layout = dynamic_cast<LayoutDesignIntf *>(object->parent());
    return layout ? layout->objectName() : QString();
}

// A type key whose objects may be put on a page from a text: a registered item class, not a band
// or a page.
bool isItemTypeKey(const QString &typeKey)
{
    // The probe is created without owner or parent, so it never touches a page and goes away with
    // the pointer. A null from the factory fails the cast as well and counts as no item.
    std::unique_ptr<BaseDesignIntf> probe(
        DesignElementsFactory::instance().createObject(typeKey, nullptr, nullptr));
    return dynamic_cast<ItemDesignIntf *>(probe.get()) != nullptr;
}

// Reads every top-level object of a template text into a new object of its page, each under the
// page item; the text names the parent each one goes back to. Keys that make no item are skipped.
// Each object is announced to the page only once it carries its own name and parent, so that the
// panels file it where it is.
void restoreObjects(PageDesignIntf *page, const QString &xml)
{
    PageItemDesignIntf *pageItem = page->pageItem();
    StringXMLreader reader(xml);
    for (bool more = reader.first(); more; more = reader.next()) {
        if (!isItemTypeKey(reader.itemClassName()))
            continue;
        BaseDesignIntf *object =
            DesignElementsFactory::instance().createObject(reader.itemClassName(), pageItem, pageItem);
        if (!object)
            continue;
        // The unit is set before the text is read, so that the reading works on an object that
        // already measures as the page does. Attaching comes last, when name and parent are in
        // place.
        if (pageItem)
            object->setUnitType(pageItem->unitType());
        reader.readItem(object);
        page->attachItem(object);
    }
}

} // namespace

// ---- group ----

QSharedPointer<CommandGroup> CommandGroup::create()
{
    return QSharedPointer<CommandGroup>(new CommandGroup);
}

// With execute set, the command runs at once and is kept only if it succeeded; otherwise it is
// stored without being run. A null command is ignored, so the result of a create function that
// found nothing to do can be passed straight in.
void CommandGroup::addCommand(CommandPtr command, bool execute)
{
    if (!command)
        return;
    if (execute && !command->execute())
        return;
    m_commands.append(command);
}

bool CommandGroup::execute()
{
    // On a failure only the commands before it are reverted, the latest first: if the third of
    // three fails, i is 2 and the commands at 1 and 0 are taken back in that order. The failed one
    // is not reverted, as its false says it left nothing to undo.
    for (int i = 0; i < m_commands.size(); ++i) {
        if (m_commands.at(i)->execute())
            continue;
        // Half a deletion that can no longer be undone would lose objects: take back what ran.
        for (int done = i - 1; done >= 0; --done)
            m_commands.at(done)->revert();
        return false;
    }
    return true;
}

void CommandGroup::revert()
{
    // In the order of the list: a dissolved layout comes back before the item put back into it.
    for (const CommandPtr &command : m_commands)
        command->revert();
}

// ---- cut ----

CommandPtr CutCommand::create(PageDesignIntf *page)
{
    // Both the text and the clipboard are filled here, while the items are still on the page, so
    // running the command again later leaves the clipboard alone. Selected bands and other objects
    // that are not items are left out, and without any item the clipboard keeps what it had.
    auto *command = new CutCommand;
    command->setPage(page);
    QList<BaseDesignIntf *> items;
    for (QGraphicsItem *selected : page->selectedItems()) {
        auto *item = dynamic_cast<ItemDesignIntf *>(selected);
        if (!item)
            continue;
        items.append(item);
        command->m_names.append(item->objectName());
    }
    command->m_xml = writeObjects(items);
    if (!items.isEmpty())
        QGuiApplication::clipboard()->setText(command->m_xml);
    return CommandPtr(command);
}

bool CutCommand::execute()
{
    for (const QString &name : qAsConst(m_names))
        removeByName(page(), name);
    // An empty selection makes the command fail, so that no undo step remains for a cut that took
    // nothing.
    return !m_names.isEmpty();
}

void CutCommand::revert()
{
    restoreObjects(page(), m_xml);
}

// ---- delete ----

CommandPtr DeleteItemCommand::create(PageDesignIntf *page, BaseDesignIntf *object)
{
    auto *command = new DeleteItemCommand;
    command->setPage(page);
    // The text is written when the command is created, so it holds the object as it was then. The
    // type key is kept beside it because revert has to create the object before it can read the
    // text into it.
    command->m_xml = writeObjects({object});
    command->m_typeKey = object->storageTypeName();
    command->m_itemName = object->objectName();
    command->m_layoutName = parentLayoutName(object);
    return CommandPtr(command);
}

bool DeleteItemCommand::execute()
{
    BaseDesignIntf *object = page()->findItemByName(m_itemName);
    if (!object)
        return false;
    object->beforeDelete();
    removeObject(page(), object);
    return true;
}

void DeleteItemCommand::revert()
{
    PageItemDesignIntf *pageItem = page()->pageItem();
    BaseDesignIntf *object =
        DesignElementsFactory::instance().createObject(m_typeKey, pageItem, pageItem);
    if (!object)
        return;
    StringXMLreader reader(m_xml);
    if (reader.first())
        reader.readItem(object);
    // The band's index comes from the text, so the shift can only follow the reading. It is done
    // before the band is attached to the page.
    if (auto *band = qobject_cast<BandDesignIntf *>(object)) {
        if (pageItem)
            pageItem->shiftBandIndexes(band->bandIndex());
    }
    page()->attachItem(object);
    // An object that lay in no layout is finished once attached. One that did is handed back to
    // its layout, found by name, and announced after that, so that listeners see it in its final
    // place; the signal goes out even if the layout is gone.
    if (m_layoutName.isEmpty())
        return;
    if (auto *layout = dynamic_cast<LayoutDesignIntf *>(page()->findItemByName(m_layoutName)))
        layout->restoreChild(object);
    emit page()->itemAdded(page(), object);
}

CommandPtr DeleteLayoutCommand::create(PageDesignIntf *page, LayoutDesignIntf *layout)
{
    auto *command = new DeleteLayoutCommand;
    command->setPage(page);
    // The children outlive the layout, so only their names are kept; revert collects them from the
    // page again. The layout's own text is not taken here but in execute.
    for (BaseDesignIntf *child : layout->childDesignItems())
        command->m_childNames.append(child->objectName());
    command->m_parentLayoutName = parentLayoutName(layout);
    command->m_typeKey = layout->storageTypeName();
    command->m_layoutName = layout->objectName();
    return CommandPtr(command);
}

bool DeleteLayoutCommand::execute()
{
    BaseDesignIntf *layout = page()->findItemByName(m_layoutName);
    if (!layout)
        return false;
    // The order matters: the text is written after beforeDelete has run, so it shows the layout as
    // that call leaves it, and before removeObject deletes it. Each further run writes the text
    // anew.
    layout->beforeDelete();
    m_xml = writeObjects({layout});
    removeObject(page(), layout);
    return true;
}

void DeleteLayoutCommand::revert()
{
    auto *layout = dynamic_cast<LayoutDesignIntf *>(page()->createItemByKey(m_typeKey));
    if (!layout)
        return;
    StringXMLreader reader(m_xml);
    if (reader.first())
        reader.readItem(layout);
    // A nested layout goes back into its outer one before it takes its own children, so the
    // nesting is rebuilt from the outside in.
    if (!m_parentLayoutName.isEmpty()) {
        if (auto *outer =
                dynamic_cast<LayoutDesignIntf *>(page()->findItemByName(m_parentLayoutName)))
            outer->restoreChild(layout);
        emit page()->itemAdded(page(), layout);
    }
    for (const QString &name : qAsConst(m_childNames)) {
        if (BaseDesignIntf *child = page()->findItemByName(name)) {
            // A child that now sits in another layout is taken out of it first, so that two
            // layouts never hold it at once. Children no longer on the page are passed over.
            if (auto *holder = dynamic_cast<LayoutDesignIntf *>(child->parentItem()))
                holder->removeChild(child);
            layout->addChild(child, true);
        }
        emit page()->itemAdded(page(), layout);
    }
}

// ---- insertions ----

CommandPtr InsertBandCommand::create(PageDesignIntf *page, const QString &bandName)
{
    // The band must already be on the page, since its type, name and parent are read from it.
    // Without such a band the result is a null command, which callers have to expect.
    auto *band = qobject_cast<BandDesignIntf *>(page->findItemByName(bandName));
    if (!band)
        return CommandPtr();
    auto *command = new InsertBandCommand;
    command->setPage(page);
    command->m_bandType = band->bandType();
    command->m_bandName = band->objectName();
    if (band->parentBand())
        command->m_parentBandName = band->parentBandName();
    return CommandPtr(command);
}

bool InsertBandCommand::execute()
{
    // addBand connects the new band to the selected band: select only the one it had.
    page()->clearSelection();
    if (!m_parentBandName.isEmpty()) {
        if (BaseDesignIntf *parent = page()->findItemByName(m_parentBandName))
            parent->setSelected(true);
    }
    BaseDesignIntf *band = page()->addBand(BandDesignIntf::BandsType(m_bandType));
    if (!band)
        return false;
    // The page names the new band itself, and that may not be the name it had before. Revert
    // removes by name, so the name is noted again on every run.
    m_bandName = band->objectName();
    return true;
}

void InsertBandCommand::revert()
{
    removeByName(page(), m_bandName);
}

CommandPtr InsertHLayoutCommand::fill(InsertHLayoutCommand *command, PageDesignIntf *page)
{
    // Remembers each selected object's position by name, and as the common parent the one of the
    // first selected item. This has to run before the layout is built, because building it moves
    // the items.
    command->setPage(page);
    const QList<QGraphicsItem *> selected = page->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *object = dynamic_cast<BaseDesignIntf *>(item))
            command->m_itemPositions.insert(object->objectName(), object->pos());
    }
    if (!selected.isEmpty()) {
        if (auto *parent = dynamic_cast<BaseDesignIntf *>(selected.first()->parentItem()))
            command->m_parentItemName = parent->objectName();
    }
    return CommandPtr(command);
}

CommandPtr InsertHLayoutCommand::create(PageDesignIntf *page)
{
    return fill(new InsertHLayoutCommand, page);
}

CommandPtr InsertVLayoutCommand::create(PageDesignIntf *page)
{
    return fill(new InsertVLayoutCommand, page);
}

BaseDesignIntf *InsertHLayoutCommand::build()
{
    return page()->buildHLayout();
}

BaseDesignIntf *InsertVLayoutCommand::build()
{
    return page()->buildVLayout();
}

bool InsertHLayoutCommand::execute()
{
    // The layout is built from the page's selection, which may have changed since the command was
    // created, so the recorded items are selected again by name. build() is what differs between
    // the horizontal and the vertical command.
    page()->clearSelection();
    for (auto it = m_itemPositions.cbegin(); it != m_itemPositions.cend(); ++it) {
        if (BaseDesignIntf *object = page()->findItemByName(it.key()))
            object->setSelected(true);
    }
    BaseDesignIntf *layout = build();
    if (!layout)
        return false;
    m_layoutName = layout->objectName();
    return true;
}

void InsertHLayoutCommand::revert()
{
    BaseDesignIntf *found = page()->findItemByName(m_layoutName);
    auto *layout = dynamic_cast<LayoutDesignIntf *>(found);
    // The name alone is not enough: the object must also be a layout of the class this command
    // makes, or nothing is touched.
    if (!layout || !found->inherits(layoutClass()))
        return;
    BaseDesignIntf *parent = page()->findItemByName(m_parentItemName);
    for (BaseDesignIntf *child : layout->childDesignItems()) {
        if (!parent)
            continue;
        // The child gets both a new graphics parent and a new QObject parent before the layout is
        // deleted, since Qt deletes children along with either kind of parent. A position counts
        // in the parent's coordinates, so the saved one is set only after the parent is back.
        layout->removeChild(child);
        child->setParentItem(parent);
        child->setParent(parent);
        child->setPos(m_itemPositions.value(child->objectName()));
        child->setPositionFixed(false);
        child->setResizeFlags(BaseDesignIntf::AllDirections);
        child->setVisible(true);
    }
    removeObject(page(), layout);
}

CommandPtr InsertItemCommand::create(PageDesignIntf *page, const QString &typeKey,
                                     const QPointF &pos, const QSizeF &size)
{
    auto *command = new InsertItemCommand;
    command->setPage(page);
    command->m_typeKey = typeKey;
    command->m_pos = pos;
    command->m_size = size;
    return CommandPtr(command);
}

bool InsertItemCommand::execute()
{
    BaseDesignIntf *object = page()->createItemAt(m_typeKey, m_pos, m_size);
    if (!object)
        return false;
    // Noted on every run, because the object is created anew each time and revert finds it by this
    // name alone.
    m_itemName = object->objectName();
    return true;
}

void InsertItemCommand::revert()
{
    removeByName(page(), m_itemName);
}

// ---- paste ----

CommandPtr PasteCommand::create(PageDesignIntf *page, const QString &xml, const QString &targetName)
{
    auto *command = new PasteCommand;
    command->setPage(page);
    command->m_xml = xml;
    command->m_targetName = targetName;
    return CommandPtr(command);
}

bool PasteCommand::execute()
{
    // The names belong to one run only: pasting again creates new objects, which may be named
    // differently. A text whose first entry is not an object is refused before the page is
    // touched.
    m_names.clear();
    StringXMLreader reader(m_xml);
    if (!reader.first() || reader.itemType() != QLatin1String("Object"))
        return false;
    page()->setUpdateInProgress(true);
    // The result of a single entry is ignored on purpose of the loop: an entry that makes no item
    // is skipped and the rest are still pasted. Only a paste without any object fails as a whole.
    for (bool more = true; more; more = reader.next())
        insertObject(&reader);
    page()->setUpdateInProgress(false);
    emit page()->pageUpdateFinished(page());
    page()->clearSelection();
    for (const QString &name : qAsConst(m_names)) {
        if (BaseDesignIntf *object = page()->findItemByName(name))
            object->setSelected(true);
    }
    return !m_names.isEmpty();
}

bool PasteCommand::insertObject(ItemsReaderIntf *reader)
{
    BaseDesignIntf *target = page()->findItemByName(m_targetName);
    if (!target || !isItemTypeKey(reader->itemClassName()))
        return false;
    BaseDesignIntf *object = page()->createItemByKey(reader->itemClassName(), target, target);
    if (!object)
        return false;
    // The name given at creation is set aside because reading the text overwrites it with the
    // copied object's name. The parents are set again for the same reason: the text may name the
    // place the original came from, while the copy belongs to the target.
    const QString freshName = object->objectName();
    reader->readItem(object);
    object->setParent(target);
    object->setParentItem(target);
    // The count includes the pasted object itself, so 1 means its name is free. If the page has
    // "Total" and the text brings "total", the count is 2, as case is ignored, and the object
    // takes back the name from its creation. Descendants get a unique name in any case.
    int bearers = 0;
    for (QGraphicsItem *item : page()->items()) {
        auto *named = dynamic_cast<BaseDesignIntf *>(item);
        if (named && named->objectName().compare(object->objectName(), Qt::CaseInsensitive) == 0)
            ++bearers;
    }
    if (bearers > 1)
        object->setObjectName(freshName);
    for (BaseDesignIntf *child : object->allDescendantDesignItems())
        child->setObjectName(page()->uniqueObjectName(child));
    m_names.append(object->objectName());
    return true;
}

void PasteCommand::revert()
{
    for (const QString &name : qAsConst(m_names)) {
        if (BaseDesignIntf *object = page()->findItemByName(name))
            removeObject(page(), object);
    }
}

// ---- moves and resizes ----

namespace {

// The entries of a snapshot with what the objects still on the page show now.
template <class Entry, class Read>
QVector<Entry> currentOf(PageDesignIntf *page, const QVector<Entry> &snapshot, Read read)
{
    // Entries whose object is gone are dropped, so the result may be shorter than the snapshot.
    // Entries are therefore matched by name, never by position in the list.
    QVector<Entry> current;
    for (const Entry &entry : snapshot) {
        if (BaseDesignIntf *object = page->findItemByName(entry.objectName))
            current.append({entry.objectName, read(object)});
    }
    return current;
}

} // namespace

CommandPtr PosChangedCommand::create(PageDesignIntf *page)
{
    auto *command = new PosChangedCommand;
    command->setPage(page);
    // The page's snapshot holds the positions from before the move and the objects themselves show
    // those after it, so this must be called once the move is done and before a new snapshot is
    // taken.
    command->m_oldPositions = page->positionSnapshot();
    command->m_newPositions = currentOf(page, page->positionSnapshot(),
                                        [](BaseDesignIntf *object) { return object->pos(); });
    return CommandPtr(command);
}

void PosChangedCommand::apply(const QVector<NamedItemPos> &positions)
{
    for (const NamedItemPos &entry : positions) {
        BaseDesignIntf *object = page()->findItemByName(entry.objectName);
        // Objects already in place are skipped without a signal. Right after creation that is true
        // of all the new positions, so the first execute changes nothing.
        if (!object || object->pos() == entry.pos)
            continue;
        const QPointF before = object->pos();
        object->setPos(entry.pos);
        object->emitPosChanged(entry.pos, before);
    }
}

bool PosChangedCommand::execute()
{
    apply(m_newPositions);
    return true;
}

void PosChangedCommand::revert()
{
    apply(m_oldPositions);
}

CommandPtr SizeChangedCommand::create(PageDesignIntf *page)
{
    auto *command = new SizeChangedCommand;
    command->setPage(page);
    command->m_oldSizes = page->sizeSnapshot();
    command->m_newSizes = currentOf(page, page->sizeSnapshot(),
                                    [](BaseDesignIntf *object) { return object->size(); });
    return CommandPtr(command);
}

void SizeChangedCommand::apply(const QVector<NamedItemSize> &sizes)
{
    for (const NamedItemSize &entry : sizes) {
        BaseDesignIntf *object = page()->findItemByName(entry.objectName);
        // Both sides must match for an object to be skipped. The comparison is relative, so
        // rounding noise does not count as a change: widths of 100 and 100.001 differ, 100 and
        // 100.00000000001 do not.
        if (!object || (qFuzzyCompare(object->size().width(), entry.size.width())
                        && qFuzzyCompare(object->size().height(), entry.size.height())))
            continue;
        object->setSize(entry.size);
    }
}

bool SizeChangedCommand::execute()
{
    apply(m_newSizes);
    return true;
}

void SizeChangedCommand::revert()
{
    apply(m_oldSizes);
}

// ---- band deletion ----

CommandPtr buildBandDeleteCommand(PageDesignIntf *page, BandDesignIntf *band)
{
    // Works down the tree of child bands: a band with children A and B, where A has a child C,
    // gives a group of the band, a group of A and C, and B. Nothing runs yet, so every text is
    // written while all the bands still stand. The parent comes first in the list, and as a group
    // reverts in list order, it is back on the page before its children.
    const QList<BandDesignIntf *> children = band->childBands();
    if (children.isEmpty())
        return DeleteItemCommand::create(page, band);
    QSharedPointer<CommandGroup> group = CommandGroup::create();
    group->addCommand(DeleteItemCommand::create(page, band), false);
    for (BandDesignIntf *child : children)
        group->addCommand(buildBandDeleteCommand(page, child), false);
    return group;
}

} // namespace Tabulon
