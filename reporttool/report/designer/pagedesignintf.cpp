/*
 * Holds the scene on which report pages are designed or shown, and turns edits made there into
 * commands that can be undone. A new item is created, named and then attached; attaching connects
 * its change signals, so what it reports later becomes a history entry or, for a band's
 * properties, just an unsaved-change mark. Three flags keep other writes out of the history: one
 * while a command runs, one while loading, one while a flash paints its colours. Commands are
 * given object names, so names have to be unique. Shared pointers hold the pages, while the
 * current page is a plain pointer.
 */
#include "pagedesignintf.h"

#include "banddesignintf.h"
#include "databands.h"
#include "designelementsfactory.h"
#include "groupbands.h"
#include "itemdesignintf.h"
#include "pagebands.h"
#include "reportdesignwidget.h"
#include "reporthelpers.h"
#include "reportengineprivate.h"
#include "reportsettings.h"

#include <QGraphicsView>
#include <QPropertyAnimation>

#include <algorithm>

namespace Tabulon {

PageDesignIntf::PageDesignIntf(QObject *parent) : QGraphicsScene(parent)
{
    // A static local, so the type is registered once however many scenes are built.
    static const int objectListType = qRegisterMetaType<QList<QObject *> *>("QList<QObject*>*");
    Q_UNUSED(objectListType)
    fitSceneToPage();
    connect(this, &QGraphicsScene::selectionChanged, this, &PageDesignIntf::slotSelectionChanged);
    setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
}

PageDesignIntf::~PageDesignIntf()
{
    // The shared pointers own the pages: take them out of the scene so it does not delete them,
    // and away from the scene's children so nothing deletes them twice.
    QList<PageItemDesignIntf::Ptr> pages = m_reportPages;
    if (m_pageItem)
        pages.append(m_pageItem);
    // The local list has its own reference to each page, so clearing the members below frees none
    // of them early; these references go when the body ends, while the base scene still exists.
    for (const PageItemDesignIntf::Ptr &page : pages)
        releasePage(page.data());
    m_currentPage = nullptr;
    m_reportPages.clear();
    m_pageItem.reset();
}

// ---- the page ----

PageItemDesignIntf *PageDesignIntf::pageItem() const
{
    // The current page wins over the scene's own page. After setPageItems with an empty list
    // neither is left, so callers must be ready for null.
    return m_currentPage ? m_currentPage : m_pageItem.data();
}

QObject *PageDesignIntf::pageItemObject() const
{
    return pageItem();
}

// Makes the default page when there is none and otherwise only refits the scene. A page 200 wide
// whose bounding rectangle is 300 high gives a scene from (-50, -50) to (250, 350).
void PageDesignIntf::fitSceneToPage()
{
    if (!m_pageItem) {
        m_pageItem = PageItemDesignIntf::createShared(this);
        addItem(m_pageItem.data());
        m_pageItem->setTopMargin(5);
        m_pageItem->setBottomMargin(5);
        m_pageItem->setLeftMargin(5);
        m_pageItem->setRightMargin(5);
        m_pageItem->setObjectName(QStringLiteral("ReportPage1"));
        // Connected after the margins and the name are set, so preparing the default page neither
        // starts a new layout nor counts as an unsaved change.
        connect(m_pageItem.data(), &BaseDesignIntf::itemSelected, this, &PageDesignIntf::itemSelected);
        connect(m_pageItem.data(), &BaseDesignIntf::geometryChanged, this,
                &PageDesignIntf::slotPageGeometryChanged);
        connect(m_pageItem.data(), &BaseDesignIntf::objectLoaded, this,
                &PageDesignIntf::slotPageItemLoaded);
        watchUntrackedEdits(m_pageItem.data());
    }
    const QRectF sceneArea(-50, -50, m_pageItem->geometry().width() + 100,
                           m_pageItem->boundingRect().height() + 100);
    setSceneRect(sceneArea);
    // setSceneRect stays silent when the rectangle is unchanged; this emit reaches listeners in
    // that case too.
    emit sceneRectChanged(sceneArea);
}

void PageDesignIntf::setPageItem(PageItemDesignIntf::Ptr pageItem)
{
    if (!pageItem)
        return;
    // The old page leaves the scene and loses its QObject parent before the shared pointer moves
    // on. Otherwise the scene could delete a page that another shared pointer still holds.
    if (m_pageItem) {
        if (m_pageItem->scene() == this)
            removeItem(m_pageItem.data());
        m_pageItem->setParent(nullptr);
    }
    m_pageItem = pageItem;
    m_pageItem->setItemMode(ItemMode(m_itemMode));
    setSceneRect(m_pageItem->rect().adjusted(-100, -100, 100, 100));
    addItem(m_pageItem.data());
    attachItem(m_pageItem.data());
}

void PageDesignIntf::addPageItem(PageItemDesignIntf::Ptr pageItem)
{
    pageItem->setItemMode(ItemMode(m_itemMode));
    if (pageItem->scene() != this)
        addItem(pageItem.data());
}

void PageDesignIntf::removePageItem(PageItemDesignIntf::Ptr pageItem)
{
    // Only the scene's own page can be removed this way; another page is ignored, even if it is
    // shown in the scene.
    if (pageItem != m_pageItem)
        return;
    removeItem(m_pageItem.data());
    m_pageItem.reset();
}

// Undoes only the ties to this scene: a page that has meanwhile been put into another scene or
// given another parent keeps those.
void PageDesignIntf::releasePage(PageItemDesignIntf *page)
{
    if (page->scene() == this)
        removeItem(page);
    if (page->parent() == this)
        page->setParent(nullptr);
}

void PageDesignIntf::setPageItems(QList<PageItemDesignIntf::Ptr> pages)
{
    QVector<QSizeF> sizes;
    sizes.reserve(pages.size());
    for (const PageItemDesignIntf::Ptr &page : qAsConst(pages))
        sizes.append(QSizeF(page->width(), page->height()));
    QRectF area;
    const QVector<QPointF> positions = stackedPositions(sizes, &area);
    setShownPageItems(pages, positions, area);
    // Set last, because setShownPageItems clears a current page that is not in the new list. With
    // an empty list the pointer stays null.
    if (!pages.isEmpty())
        m_currentPage = pages.first().data();
}

// Puts the pages one below the other with a gap of 20, the last page's gap included in the area.
// Two pages of 200 by 300 land at y 0 and 320; y ends at 640, so the area runs from (-100, -100)
// to (300, 740).
QVector<QPointF> PageDesignIntf::stackedPositions(const QVector<QSizeF> &sizes, QRectF *area)
{
    QVector<QPointF> positions;
    positions.reserve(sizes.size());
    int y = 0;
    int widest = 0;
    for (const QSizeF &size : sizes) {
        positions.append(QPointF(0, y));
        y += int(size.height() + 20);
        widest = qMax(widest, int(size.width()));
    }
    *area = QRectF(0, 0, widest, y).adjusted(-100, -100, 100, 100);
    return positions;
}

void PageDesignIntf::setShownPageItems(const QList<PageItemDesignIntf::Ptr> &pages,
                                       const QVector<QPointF> &positions, const QRectF &area)
{
    const bool currentStays = std::any_of(pages.cbegin(), pages.cend(),
                                          [this](const PageItemDesignIntf::Ptr &page) { return page.data() == m_currentPage; });
    // The current page is a plain pointer, so it is dropped before the releases below can destroy
    // the page behind it.
    if (!currentStays)
        m_currentPage = nullptr;
    if (m_pageItem) {
        releasePage(m_pageItem.data());
        m_pageItem.reset();
    }
    // Pages shown before go back to their other holders, not to the scene's deletion.
    for (const PageItemDesignIntf::Ptr &page : qAsConst(m_reportPages)) {
        if (!pages.contains(page))
            releasePage(page.data());
    }
    // Replaced only after the pages that go have left the scene, since this assignment may drop
    // the last reference to them.
    m_reportPages = pages;
    for (int i = 0; i < pages.size(); ++i) {
        PageItemDesignIntf *page = pages.at(i).data();
        page->setItemMode(ItemMode(m_itemMode));
        // A page that stays in the scene is only moved; attaching it again would emit itemAdded a
        // second time.
        if (page->scene() != this) {
            addItem(page);
            attachItem(page);
        }
        // value() gives (0, 0) for a page without a position, where at() would need one for each
        // page.
        page->setPos(positions.value(i));
    }
    setSceneRect(area);
}

// Moves editing from one page to another: the page left behind goes to preview mode, and the new
// one becomes editable only if the scene itself is in design mode. Null leaves no current page.
void PageDesignIntf::setCurrentPage(PageItemDesignIntf *page)
{
    if (page == m_currentPage)
        return;
    if (m_currentPage)
        m_currentPage->setItemMode(PreviewMode);
    m_currentPage = page;
    if (m_currentPage && m_itemMode == DesignMode)
        m_currentPage->setItemMode(DesignMode);
}

// Passes the scene's mode on. With a current page that page gets it, without one each design
// object in the scene does; the report pages get it in both cases.
void PageDesignIntf::handOutItemMode()
{
    if (m_currentPage) {
        m_currentPage->setItemMode(ItemMode(m_itemMode));
    } else {
        for (QGraphicsItem *item : items()) {
            if (auto *object = dynamic_cast<BaseDesignIntf *>(item))
                object->setItemMode(ItemMode(m_itemMode));
        }
    }
    for (const PageItemDesignIntf::Ptr &page : m_reportPages)
        page->setItemMode(ItemMode(m_itemMode));
}

void PageDesignIntf::setItemMode(int mode)
{
    if (mode == m_itemMode)
        return;
    m_itemMode = mode;
    handOutItemMode();
}

void PageDesignIntf::slotPageItemLoaded(QObject *)
{
    // Called directly because setItemMode returns early when the mode is unchanged, and here the
    // page's content has changed, not the mode.
    handOutItemMode();
}

QSettings *PageDesignIntf::designerSettings() const
{
    // Settings given to this scene win over the report's; without either the result is null.
    if (m_settings)
        return m_settings;
    return m_report ? m_report->settings() : nullptr;
}

DataSourceManager *PageDesignIntf::datasourceManager() const
{
    return m_report ? m_report->dataManager() : nullptr;
}

// The design widget is found through the page's views: a page shown only in a preview, or in no
// view at all, has no editor.
QObject *PageDesignIntf::reportEditor() const
{
    for (QGraphicsView *view : views()) {
        for (QWidget *widget = view; widget; widget = widget->parentWidget()) {
            if (auto *editor = qobject_cast<ReportDesignWidget *>(widget))
                return editor;
        }
    }
    return nullptr;
}

void PageDesignIntf::setReportOptions(ReportSettings *settings)
{
    // Kept as well as applied, because createItemAt applies the same settings to items made later.
    m_reportSettings = settings;
    if (m_pageItem)
        m_pageItem->applyReportSettings(settings);
}

// ---- history ----

bool PageDesignIntf::pushCommand(const CommandPtr &command, bool runCommand)
{
    // Running a command changes properties, and their signals lead back here. Refusing while one
    // runs keeps a command from recording its own effects.
    if (m_executingCommand || m_loading || !command)
        return false;
    // With runCommand false the change has already happened and is only recorded. A command that
    // fails to run leaves the history as it was.
    if (runCommand) {
        m_executingCommand = true;
        const bool done = command->execute();
        m_executingCommand = false;
        if (!done)
            return false;
    }
    // A new command after an undo discards what could have been redone. With five commands and the
    // index at 2, the list is cut to three; the new one becomes the fourth, at index 3.
    if (m_historyIndex < m_history.size() - 1)
        m_history.resize(m_historyIndex + 1);
    m_history.append(command);
    m_historyIndex = m_history.size() - 1;
    m_modified = true;
    emit commandHistoryChanged();
    return true;
}

void PageDesignIntf::undo()
{
    // The index points at the last command in effect; -1 means that none is.
    if (m_historyIndex < 0)
        return;
    m_executingCommand = true;
    m_history.at(m_historyIndex)->revert();
    --m_historyIndex;
    m_executingCommand = false;
    // Going back is a change too: undoing to the state last saved still leaves the page marked as
    // modified.
    m_modified = true;
}

void PageDesignIntf::redo()
{
    if (m_historyIndex >= m_history.size() - 1)
        return;
    m_executingCommand = true;
    // The index moves first, because the command to run again is the one after the last in effect.
    ++m_historyIndex;
    m_history.at(m_historyIndex)->execute();
    m_executingCommand = false;
    m_modified = true;
}

bool PageDesignIntf::canUndo() const
{
    return m_historyIndex >= 0;
}

bool PageDesignIntf::canRedo() const
{
    // After three commands and one undo the index is 1, below the last index 2, so both undo and
    // redo are possible.
    return m_historyIndex < m_history.size() - 1;
}

bool PageDesignIntf::hasChanges() const
{
    // Recorded edits count only with a history present; changes to the default page or a band
    // never enter the history as property commands and have their own mark.
    return (!m_history.isEmpty() && m_modified) || m_untrackedChanges;
}

void PageDesignIntf::setToSaved()
{
    // Only the marks are cleared. The history stays, so edits made before saving can still be
    // undone.
    m_modified = false;
    m_untrackedChanges = false;
}

void PageDesignIntf::watchUntrackedEdits(BaseDesignIntf *object)
{
    // Unique, because attachItem may run more than once for the same band.
    connect(object, &BaseDesignIntf::propertyChanged, this, &PageDesignIntf::slotUntrackedChange,
            Qt::UniqueConnection);
}

void PageDesignIntf::slotUntrackedChange()
{
    if (!m_loading && !m_flashing)
        m_untrackedChanges = true;
}

// ---- names and lookup ----

QString PageDesignIntf::uniqueObjectName(QObject *object)
{
    const QString base = splitClassName(QString::fromLatin1(object->metaObject()->className()));
    // Compared without case, as every lookup by name is: "textitem1" beside "TextItem1" would
    // leave commands acting on whichever comes first.
    auto taken = [this](const QString &candidate) {
        for (QGraphicsItem *item : items()) {
            auto *named = dynamic_cast<QObject *>(item);
            if (named && named->objectName().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // The counter is shared by all classes and never goes back. With the counter at 1 and
    // "TextItem1" taken, the result is "TextItem2" and the counter stays at 2, so the next name
    // tried, for whatever class, ends in 2.
    QString candidate = base + QString::number(m_nameCounter);
    while (taken(candidate))
        candidate = base + QString::number(++m_nameCounter);
    return candidate;
}

BaseDesignIntf *PageDesignIntf::findItemByName(const QString &name) const
{
    // Prepared pages repeat their objects' names page by page: only the current page is edited.
    const PageItemDesignIntf *within = m_reportPages.isEmpty() ? nullptr : m_currentPage;
    // The first match in the scene's item order is returned. With report pages but no current page
    // the whole scene is searched, so a repeated name may be found on another page.
    for (QGraphicsItem *item : items()) {
        auto *object = dynamic_cast<BaseDesignIntf *>(item);
        if (!object || object->objectName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!within || item == within || within->isAncestorOf(item))
            return object;
    }
    return nullptr;
}

// ---- creation ----

QPointF PageDesignIntf::snappedPoint(QPointF point) const
{
    return QPointF(snapToStep(point.x(), m_horizontalGridStep),
                   snapToStep(point.y(), m_verticalGridStep));
}

QSizeF PageDesignIntf::snappedSize(QSizeF size) const
{
    return QSizeF(snapToStep(size.width(), m_horizontalGridStep),
                  snapToStep(size.height(), m_verticalGridStep));
}

BaseDesignIntf *PageDesignIntf::createItemByKey(const QString &typeKey, BaseDesignIntf *owner,
                                                BaseDesignIntf *parent)
{
    BaseDesignIntf *page = pageItem();
    // An unknown key (a clipboard text from elsewhere, say) makes nothing.
    BaseDesignIntf *object = DesignElementsFactory::instance().createObject(
        typeKey, owner ? owner : page, parent ? parent : page);
    if (!object)
        return nullptr;
    // Name and unit type are set before attachItem connects the signals, so this preparation does
    // not land in the history as a rename or a property change.
    object->setObjectName(uniqueObjectName(object));
    if (page)
        object->setUnitType(page->unitType());
    attachItem(object);
    return object;
}

BaseDesignIntf *PageDesignIntf::createItemAt(const QString &typeKey, QPointF scenePos, QSizeF size)
{
    PageItemDesignIntf *page = pageItem();
    // A band under the point takes the item as its child; only without one does the item go
    // straight onto the page.
    if (BandDesignIntf *band = bandUnderPoint(scenePos)) {
        BaseDesignIntf *object = createItemByKey(typeKey, band, band);
        if (!object)
            return nullptr;
        // Mapped before snapping, so the grid step applies to the band's own coordinates and not
        // to the scene's.
        object->setPos(snappedPoint(band->mapFromScene(scenePos)));
        object->applyReportSettings(m_reportSettings);
        object->setSize(snappedSize(size));
        if (page)
            object->setUnitType(page->unitType());
        return object;
    }
    if (!page)
        return nullptr;
    BaseDesignIntf *object = DesignElementsFactory::instance().createObject(typeKey, page, page);
    if (!object)
        return nullptr;
    object->setObjectName(uniqueObjectName(object));
    object->setUnitType(page->unitType());
    attachItem(object);
    object->applyReportSettings(m_reportSettings);
    object->setPos(snappedPoint(page->mapFromScene(scenePos)));
    object->setSize(snappedSize(size));
    object->setUnitType(page->unitType());
    // The factory can also return objects that are not of this class and have no location to set.
    if (auto *item = dynamic_cast<ItemDesignIntf *>(object))
        item->setItemLocation(ItemDesignIntf::Page);
    return object;
}

BandDesignIntf *PageDesignIntf::createBandByName(const QString &bandName, QObject *owner,
                                                 QGraphicsItem *parent)
{
    const DesignElementsFactory &factory = DesignElementsFactory::instance();
    const auto &attributes = factory.attribsMap();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it.value().alias != bandName || it.value().tag != QLatin1String("band"))
            continue;
        // The first matching entry decides. If its object turns out not to be a band, it is
        // deleted here, since the caller gets null and could not free it.
        BaseDesignIntf *object =
            factory.createObject(it.key(), owner, dynamic_cast<BaseDesignIntf *>(parent));
        auto *band = qobject_cast<BandDesignIntf *>(object);
        if (!band)
            delete object;
        return band;
    }
    return nullptr;
}

// Makes a bare band: name, index, registration and history entry come later, in insertBand. A type
// not listed gives null.
BandDesignIntf *PageDesignIntf::createBandOfType(int bandType, QObject *owner, QGraphicsItem *parent)
{
    switch (bandType) {
    case BandDesignIntf::PageHeader:
        return new PageHeader(owner, parent);
    case BandDesignIntf::ReportHeader:
        return new ReportHeader(owner, parent);
    case BandDesignIntf::DataHeader:
        return new DataHeaderBand(owner, parent);
    case BandDesignIntf::GroupHeader:
        return new GroupBandHeader(owner, parent);
    case BandDesignIntf::Data:
        return new DataBand(owner, parent);
    case BandDesignIntf::SubDetailHeader:
        return new SubDetailHeaderBand(owner, parent);
    case BandDesignIntf::SubDetailBand:
        return new SubDetailBand(owner, parent);
    case BandDesignIntf::SubDetailFooter:
        return new SubDetailFooterBand(owner, parent);
    case BandDesignIntf::GroupFooter:
        return new GroupBandFooter(owner, parent);
    case BandDesignIntf::DataFooter:
        return new DataFooterBand(owner, parent);
    case BandDesignIntf::ReportFooter:
        return new ReportFooter(owner, parent);
    case BandDesignIntf::TearOffBand:
        return new TearOffBand(owner, parent);
    case BandDesignIntf::PageFooter:
        return new PageFooter(owner, parent);
    default:
        return nullptr;
    }
}

BandDesignIntf *PageDesignIntf::bandUnderPoint(QPointF scenePos) const
{
    // The scene lists items topmost first, so items lying on a band are passed over and, of
    // overlapping bands, the upper one is found.
    for (QGraphicsItem *item : items(scenePos)) {
        if (auto *band = dynamic_cast<BandDesignIntf *>(item))
            return band;
    }
    return nullptr;
}

// Connects an object to the scene and announces it. Renames are recorded for bands and other items
// alike, but property changes of a band only mark the page as changed, while those of other items
// go to the history. The unique connections let an object be attached again without being recorded
// twice.
void PageDesignIntf::attachItem(BaseDesignIntf *object)
{
    object->setItemMode(ItemMode(m_itemMode));
    if (auto *band = dynamic_cast<BandDesignIntf *>(object)) {
        PageItemDesignIntf *page = pageItem();
        // A band the page already knows is not registered again. Bands are laid out at once only
        // in design mode.
        if (page && !page->hasBand(band)) {
            page->registerBand(band);
            if (m_itemMode == DesignMode)
                page->placeBands();
        }
        connect(band, &BaseDesignIntf::propertyObjectNameChanged, this,
                &PageDesignIntf::slotItemPropertyObjectNameChanged, Qt::UniqueConnection);
        watchUntrackedEdits(band);
        emit bandAdded(this, band);
        return;
    }
    connect(object, &BaseDesignIntf::propertyChanged, this, &PageDesignIntf::slotItemPropertyChanged,
            Qt::UniqueConnection);
    connect(object, &BaseDesignIntf::propertyObjectNameChanged, this,
            &PageDesignIntf::slotItemPropertyObjectNameChanged, Qt::UniqueConnection);
    emit itemAdded(this, object);
}

// ---- recording ----

void PageDesignIntf::slotItemPropertyChanged(QString propertyName, QVariant oldValue,
                                             QVariant newValue)
{
    // The flash's own colour steps are no edit; an operator's edit during a flash is one.
    if (m_loading || m_flashing)
        return;
    // Reached only by a change from outside the animation; without the stop, its next step would
    // overwrite the colour just set.
    if (propertyName == QLatin1String("backgroundColor"))
        stopFlash(sender());
    const QString name = sender() ? sender()->objectName() : QString();
    recordPropertyChange(name, propertyName, oldValue, newValue);
    // Sent for changes made by undo and redo too, which recordPropertyChange leaves out of the
    // history, so listeners can follow them.
    emit itemPropertyChanged(name, propertyName, oldValue, newValue);
}

void PageDesignIntf::recordPropertyChange(const QString &objectName, const QString &propertyName,
                                          const QVariant &oldValue, const QVariant &newValue)
{
    if (m_executingCommand)
        return;
    if (propertyName.compare(QLatin1String("ItemAlign"), Qt::CaseInsensitive) == 0) {
        QPointF savedPos;
        // An item leaving its designed alignment has a position of its own that the command is
        // given along with the two values. From another alignment the command gets (0, 0).
        if (oldValue.toInt() == BaseDesignIntf::DesignedItemAlign) {
            if (BaseDesignIntf *object = findItemByName(objectName))
                savedPos = object->pos();
        }
        pushCommand(PropertyItemAlignChangedCommand::create(this, objectName, oldValue.toInt(),
                                                            newValue.toInt(), savedPos),
                    false);
        return;
    }
    // The property already has its new value when the signal arrives, so the command is recorded
    // without being run.
    pushCommand(PropertyChangedCommand::create(this, objectName, propertyName, oldValue, newValue),
                false);
}

void PageDesignIntf::slotItemPropertyObjectNameChanged(QString oldName, QString newName)
{
    if (oldName == newName || m_executingCommand)
        return;
    // While loading, pushCommand records nothing, yet the signal below still goes out.
    pushCommand(PropertyObjectNameChangedCommand::create(this, oldName, newName), false);
    emit itemPropertyObjectNameChanged(oldName, newName);
}

void PageDesignIntf::setPropertyOfSelection(const char *name, const QVariant &value)
{
    for (QGraphicsItem *item : selectedItems()) {
        auto *object = dynamic_cast<BaseDesignIntf *>(item);
        // Items without the property are skipped: setProperty would otherwise add it to them as a
        // dynamic property. What an item reports in return is recorded for that item alone, so
        // there is no single command for the whole selection.
        if (object && object->metaObject()->indexOfProperty(name) != -1)
            object->setProperty(name, value);
    }
}

// ---- keeping the page laid out ----

void PageDesignIntf::slotPageGeometryChanged(QObject *, QRectF, QRectF)
{
    if (m_loading)
        return;
    // The bands are placed first, then the scene is fitted, so geometryChanged carries the
    // rectangle that results from both.
    if (PageItemDesignIntf *page = pageItem())
        page->placeBands();
    fitSceneToPage();
    emit geometryChanged(sceneRect());
}

void PageDesignIntf::bandGeometryChanged(QObject *, QRectF, QRectF)
{
    if (PageItemDesignIntf *page = pageItem())
        page->placeBands();
}

void PageDesignIntf::bandPosChanged(QObject *, QPointF, QPointF)
{
}

void PageDesignIntf::bandDeleted(QObject *object)
{
    auto *band = qobject_cast<BandDesignIntf *>(object);
    PageItemDesignIntf *page = pageItem();
    if (!band)
        return;
    // The page forgets the band before it is deleted; otherwise placeBands below would work on a
    // dangling pointer.
    if (page)
        page->removeBand(band);
    delete band;
    if (page)
        page->placeBands();
}

void PageDesignIntf::removeBand(BandDesignIntf *band)
{
    // Nothing is deleted here: removeItem hands the band to the caller. The remaining bands are
    // not placed again either.
    removeItem(band);
    if (PageItemDesignIntf *page = pageItem())
        page->removeBand(band);
}

void PageDesignIntf::slotUpdateItemSize()
{
    for (QGraphicsItem *item : items()) {
        if (auto *band = dynamic_cast<BandDesignIntf *>(item))
            band->updateItemSize(nullptr, FirstPass, 0);
    }
}

void PageDesignIntf::slotSelectionChanged()
{
    const QList<QGraphicsItem *> selected = selectedItems();
    // Changes only when exactly one item is selected. If a second is added to the selection, the
    // first stays the reference; clearing the selection keeps it too.
    if (selected.size() == 1)
        m_referenceItem = dynamic_cast<BaseDesignIntf *>(selected.first());
}

// ---- bands ----

BaseDesignIntf *PageDesignIntf::addBand(const QString &bandType)
{
    leaveInsertMode();
    if (!pageItem())
        return nullptr;
    BandDesignIntf *band = createBandByName(bandType, pageItem(), pageItem());
    if (!band)
        return nullptr;
    // isUnique and the title can be asked only of an existing band, so a duplicate is made first
    // and then deleted in insertBand. This form looks for the title, the other for the type.
    return insertBand(band, band->isUnique() && pageItem()->hasBandWithTitle(band->bandTitle()));
}

BaseDesignIntf *PageDesignIntf::addBand(BandDesignIntf::BandsType bandType)
{
    leaveInsertMode();
    if (!pageItem())
        return nullptr;
    BandDesignIntf *band = createBandOfType(bandType, pageItem(), pageItem());
    if (!band)
        return nullptr;
    return insertBand(band, band->isUnique() && pageItem()->hasBandOfType(bandType));
}

// The steps both forms of addBand share once the band is made.
BaseDesignIntf *PageDesignIntf::insertBand(BandDesignIntf *band, bool alreadyThere)
{
    PageItemDesignIntf *page = pageItem();
    if (alreadyThere) {
        delete band;
        return nullptr;
    }
    band->setObjectName(uniqueObjectName(band));
    // Read before clearSelection below: the first selected item, if it is a band, is the candidate
    // for parent.
    const QList<QGraphicsItem *> selected = selectedItems();
    BandDesignIntf *parentBand =
        selected.isEmpty() ? nullptr : dynamic_cast<BandDesignIntf *>(selected.first());
    bool increase = false;
    const int index = page->bandIndexForNewBand(band->bandType(), parentBand, &increase);
    // Index and parent are set before attachItem, which in design mode lays the bands out at once.
    band->setBandIndex(index);
    // Only a band type that lists parent kinds gets the selected band as its parent, and that may
    // be null.
    if (!BandDesignIntf::parentKinds(band->bandType()).isEmpty())
        band->setParentBand(parentBand);
    if (increase)
        page->shiftBandIndexes(index);
    attachItem(band);
    clearSelection();
    band->setSelected(true);
    // The band is already in place, so the command is only recorded; it gets the name given above.
    pushCommand(InsertBandCommand::create(this, band->objectName()), false);
    return band;
}

// ---- flash ----

namespace {

// Marks the page while it writes the flashed colour, so that the page can tell its steps from the
// operator's edits made meanwhile.
class FlashAnimation : public QPropertyAnimation
{
public:
    // A child of the page whose flag it sets, so that it cannot outlive it.
    FlashAnimation(QObject *target, QObject *page, bool &writing)
        : QPropertyAnimation(target, "backgroundColor", page), m_writing(writing)
    {
    }

protected:
    void updateCurrentValue(const QVariant &value) override
    {
        // The property is written inside the base call, and directly connected slots run before it
        // returns, so they see the flag raised. Between two steps it is down and an outside edit
        // is recorded normally.
        m_writing = true;
        QPropertyAnimation::updateCurrentValue(value);
        m_writing = false;
    }

private:
    bool &m_writing;
};

} // namespace

void PageDesignIntf::stopFlash(QObject *item)
{
    // One match is enough, as flashItem never starts a second animation for an item. The stopped
    // animation stays in the list until it is destroyed, and until then the item cannot flash
    // again.
    for (QObject *running : qAsConst(m_animations)) {
        auto *animation = static_cast<QPropertyAnimation *>(running);
        if (animation->targetObject() == item) {
            // The colour the operator chose stays; the animation goes as when it ends.
            animation->stop();
            return;
        }
    }
}

void PageDesignIntf::flashItem(BaseDesignIntf *item)
{
    if (!item || item->metaObject()->indexOfProperty("backgroundColor") == -1)
        return;
    // A second flash would read a colour halfway from red as its end value and leave the item
    // tinted, so a running one is left to finish.
    for (QObject *running : m_animations) {
        if (static_cast<QPropertyAnimation *>(running)->targetObject() == item)
            return;
    }
    auto *animation = new FlashAnimation(item, this, m_flashing);
    m_animations.append(animation);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setStartValue(QColor(Qt::red));
    animation->setEndValue(item->backgroundColor());
    // DeleteWhenStopped destroys the animation after it ends or is stopped, and this signal then
    // takes it off the list.
    connect(animation, &QObject::destroyed, this, &PageDesignIntf::slotAnimationStoped);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageDesignIntf::slotAnimationStoped(QObject *animation)
{
    // The object is already being destroyed, so its pointer is only compared and not used.
    m_animations.removeAll(animation);
}

} // namespace Tabulon
