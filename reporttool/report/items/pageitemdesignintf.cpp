/*
 * Keeps a report page's paper size, margins and ordered list of bands, and stacks the bands inside
 * the margins. Changes of size, orientation or margin lead to updateMarginRect, which computes the
 * inner rectangle, sets the band widths and calls placeBands. Moves of a band come back as signals
 * to bandPositionChanged, which in the designer can turn them into a reorder command. Two flags
 * hold this loop together: m_sizeChanging marks resizes made by the page itself, and
 * m_placingBands keeps placement from recursing. Geometry work put off during loading is done in
 * finishLoading.
 */
#include "pageitemdesignintf.h"

#include "designercommands.h"
#include "pagedesignintf.h"
#include "pageeditor.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPageSize>
#include <QPainter>

#include <algorithm>

namespace Tabulon {

namespace {

// Margins are held in millimetres and item geometry in tenths of one, so a margin of 5 becomes 50
// units.
constexpr qreal unitsPerMillimetre = 10;

// The menu is built and its actions are recognised through this same context; it also has to match
// the context name in the translation files, or the texts stay untranslated.
const char *const pageContext = "Tabulon::PageItemDesignIntf";

QString pageText(const char *text)
{
    return QCoreApplication::translate(pageContext, text);
}

struct PageFlagEntry
{
    const char *text;
    const char *property;
};

// Ties a menu text to the property it switches. addContextMenuActions reads the property for the
// check mark and handleContextMenuAction writes it, so a further flag needs a row here and a
// property of exactly that name.
const PageFlagEntry pageFlagEntries[] = {{"Page is TOC", "pageIsTOC"},
                                         {"Reset page number", "resetPageNumber"},
                                         {"Full page", "fullPage"},
                                         {"Set page size to printer", "setPageSizeToPrinter"},
                                         {"Mix with prior page", "mixWithPriorPage"}};

// The type only breaks a tie between equal indexes. For bands equal in both, the result is false
// either way round, which leaves their order to the stable sorts that use this function.
bool bandsInOrder(const BandDesignIntf *a, const BandDesignIntf *b)
{
    if (a->bandIndex() != b->bandIndex())
        return a->bandIndex() < b->bandIndex();
    return a->bandType() < b->bandType();
}

} // namespace

PageItemDesignIntf::PageItemDesignIntf(QObject *owner, QGraphicsItem *parent)
    : ItemsContainerDesignInft(QStringLiteral("PageItem"), owner, parent)
{
    initPage();
    updatePageRect();
}

PageItemDesignIntf::PageItemDesignIntf(PageSize pageSize, const QRectF &pageRect, QObject *owner,
                                       QGraphicsItem *parent)
    : ItemsContainerDesignInft(QStringLiteral("PageItem"), owner, parent), m_pageSize(pageSize)
{
    initPage();
    // Raised while the size is set, so that geometryChangedEvent keeps the page size handed in by
    // the caller instead of turning it into Custom.
    m_sizeChanging = true;
    setWidth(pageRect.width());
    setHeight(pageRect.height());
    m_sizeChanging = false;
}

// The bands are QObject children and are deleted by the base destructor, after this body. Still
// connected, their destroyed signals would reach bandDeleted on a page that is already half gone.
PageItemDesignIntf::~PageItemDesignIntf()
{
    for (BandDesignIntf *band : m_bands)
        disconnect(band, nullptr, this, nullptr);
    m_bands.clear();
}

PageItemDesignIntf::Ptr PageItemDesignIntf::createShared(QObject *owner)
{
    return Ptr(new PageItemDesignIntf(owner));
}

void PageItemDesignIntf::initPage()
{
    setPositionFixed(true);
    setResizeFlags(Fixed);
    setFlag(ItemClipsChildrenToShape);
}

// ---- base operations ----

void PageItemDesignIntf::setItemMode(ItemMode mode)
{
    ItemsContainerDesignInft::setItemMode(mode);
    // Which bands get stacked depends on the mode: outside the designer the page footer and the
    // tear-off band are left out. A switch of mode therefore needs a new placement.
    placeBands();
}

BaseDesignIntf *PageItemDesignIntf::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new PageItemDesignIntf(owner, parent);
}

bool PageItemDesignIntf::isEmpty() const
{
    return childDesignItems().isEmpty();
}

bool PageItemDesignIntf::containerFlag() const
{
    return true;
}

bool PageItemDesignIntf::canContainChildren() const
{
    return true;
}

void PageItemDesignIntf::geometryChangedEvent(QRectF, QRectF)
{
    // A page of endless height outside plain design mode keeps its margin rectangle when its size
    // changes.
    if (itemMode() == DesignMode || !m_endlessHeight)
        updateMarginRect();
    const PageSize old = m_pageSize;
    // A resize from outside no longer matches a named paper format, so the size becomes Custom.
    // Resizes made by the page itself raise m_sizeChanging first, and a page being loaded keeps
    // the size it was given.
    if (!m_sizeChanging && !isLoading())
        m_pageSize = Custom;
    notifyPropertyChanged(QStringLiteral("pageSize"), QVariant::fromValue(old),
                          QVariant::fromValue(m_pageSize));
}

QColor PageItemDesignIntf::kindColor() const
{
    return Qt::gray;
}

QColor PageItemDesignIntf::selectionMarkerColor() const
{
    return Qt::transparent;
}

QColor PageItemDesignIntf::pageBorderColor() const
{
    return QColor(100, 150, 50);
}

QColor PageItemDesignIntf::gridColor() const
{
    return QColor(170, 200, 150);
}

void PageItemDesignIntf::addContextMenuActions(QMenu *menu)
{
    const QString paste = QCoreApplication::translate("Tabulon::BaseDesignIntf", "Paste");
    // Entries already in the menu are hidden, not removed, apart from Paste. Paste is found by its
    // translated text, so the lookup above must use the context under which the entry was created.
    for (QAction *action : menu->actions()) {
        if (action->text() != paste)
            action->setVisible(false);
    }
    menu->addSeparator();
    menu->addAction(pageText("Edit"));
    menu->addSeparator();
    for (const PageFlagEntry &entry : pageFlagEntries) {
        QAction *action = menu->addAction(pageText(entry.text));
        action->setCheckable(true);
        action->setChecked(property(entry.property).toBool());
    }
}

void PageItemDesignIntf::handleContextMenuAction(QAction *action)
{
    PageDesignIntf *designPage = page();
    if (!designPage)
        return;
    // Actions carry no identifier, so they are matched by the same translated text that built the
    // menu. The new state is applied to the whole selection through the design page.
    for (const PageFlagEntry &entry : pageFlagEntries) {
        if (action->text() == pageText(entry.text))
            designPage->setPropertyOfSelection(entry.property, action->isChecked());
    }
    if (action->text() == pageText("Edit")) {
        PageEditor editor(nullptr, this);
        editor.exec();
    }
}

// ---- painting ----

QRectF PageItemDesignIntf::boundingRect() const
{
    QRectF r = ItemsContainerDesignInft::boundingRect();
    // The extension is added at the bottom only. paint() enlarges its white area by the same
    // amount, so the two must change together.
    if (m_isExtendedInDesignMode)
        r.adjust(0, 0, 0, m_extendedHeight);
    return r;
}

void PageItemDesignIntf::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                               QWidget *widget)
{
    // The whole item is first filled with the border colour and the area inside the margins is
    // then painted white over it, which leaves the margins as a tinted frame. The base class's
    // painting is skipped in this mode.
    if (itemMode() & DesignMode) {
        QRectF r = m_pageRect;
        if (m_isExtendedInDesignMode)
            r.adjust(0, 0, 0, m_extendedHeight);
        painter->save();
        painter->setOpacity(0.8);
        painter->fillRect(boundingRect(), pageBorderColor());
        painter->setOpacity(1);
        painter->fillRect(r, Qt::white);
        drawGrid(painter, r);
        painter->setPen(gridColor());
        painter->drawRect(boundingRect());
        drawShadow(painter, boundingRect(), 10);
        painter->restore();
        return;
    }
    if (itemMode() & PreviewMode) {
        painter->save();
        painter->fillRect(rect(), Qt::white);
        painter->restore();
    }
    ItemsContainerDesignInft::paint(painter, option, widget);
}

// Grid lines are counted from the edge of the paper, not from the margin. Y already lies T below
// that edge, so Y - T + offset gives the line's position. In centimetres with a top margin of 15
// mm, T is 150: the lines at 50 and 100 fall into the margin and are skipped, the half line at 150
// lands on Y and the full line at 200 on Y + 50.
void PageItemDesignIntf::drawGrid(QPainter *painter, const QRectF &r) const
{
    // Ten steps of u make one centimetre or one inch.
    const qreal u = unitType() == Inches ? 25.4 : 10;
    const qreal step = 10 * u;
    const qreal X = r.left(), Y = r.top(), R = r.right(), B = r.bottom();
    const qreal W = r.width(), H = r.height();
    const qreal T = m_topMargin * unitsPerMillimetre;
    const qreal L = m_leftMargin * unitsPerMillimetre;
    painter->save();
    painter->setPen(gridColor());
    painter->setOpacity(0.5);
    // Half-step lines come first at half opacity; the loops further down draw the full steps at
    // full opacity, over the faint ones.
    for (int j = 0; (H - 5 * u) / step >= j; ++j) {
        const qreal offset = step * j + 5 * u;
        if (offset >= T)
            painter->drawLine(int(X), int(Y - T + offset), int(R), int(Y - T + offset));
    }
    for (int i = 0; (W - 5 * u) / step >= i; ++i) {
        const qreal offset = step * i + 5 * u;
        if (offset >= L)
            painter->drawLine(int(X - L + offset), int(Y), int(X - L + offset), int(B));
    }
    painter->setOpacity(1);
    for (int j = 0; W / step >= j; ++j) {
        const qreal offset = step * j;
        if (offset >= L)
            painter->drawLine(int(X - L + offset), int(Y), int(X - L + offset), int(B));
    }
    for (int j = 0; H / step >= j; ++j) {
        const qreal offset = step * j;
        if (offset >= T)
            painter->drawLine(int(X), int(Y - T + offset), int(R), int(Y - T + offset));
    }
    painter->drawRect(r);
    painter->restore();
}

// ---- loading ----

void PageItemDesignIntf::collectionLoadFinished(const QString &collectionName)
{
    // The band list is rebuilt from the child objects once the children collection is complete.
    // Registering must be finished before the links are restored, because a band may be stored
    // ahead of its parent.
    if (collectionName.compare(QLatin1String("children"), Qt::CaseInsensitive) == 0) {
        m_bands.clear();
        for (QObject *child : children()) {
            if (auto *band = qobject_cast<BandDesignIntf *>(child))
                registerBand(band);
        }
        // With every band there, each finds its parent wherever it was stored (a copy for a
        // render links its bands here too).
        for (BandDesignIntf *band : qAsConst(m_bands))
            band->restoreParentLink();
    }
    ItemsContainerDesignInft::collectionLoadFinished(collectionName);
}

void PageItemDesignIntf::finishLoading()
{
    ItemsContainerDesignInft::finishLoading();
    // Margin and orientation setters skip this step during loading, so it is made up for here,
    // with all values present. It follows the base call because placeBands does nothing while
    // isLoading() is true.
    updateMarginRect();
}

// ---- properties ----

void PageItemDesignIntf::changeMargin(int &member, int value, const char *name)
{
    if (member == value)
        return;
    // Marks the work below as the page's own, so that a geometry event raised during it does not
    // change the page size to Custom.
    m_sizeChanging = true;
    const int old = member;
    member = value;
    // During loading just the number is stored; finishLoading computes the rectangle from all four
    // margins.
    if (!isLoading()) {
        updateMarginRect();
        notifyPropertyChanged(QString::fromLatin1(name), old, value);
    }
    m_sizeChanging = false;
}

void PageItemDesignIntf::setTopMargin(int margin) { changeMargin(m_topMargin, margin, "topMargin"); }
void PageItemDesignIntf::setBottomMargin(int margin)
{
    changeMargin(m_bottomMargin, margin, "bottomMargin");
}
void PageItemDesignIntf::setRightMargin(int margin)
{
    changeMargin(m_rightMargin, margin, "rightMargin");
}
void PageItemDesignIntf::setLeftMargin(int margin) { changeMargin(m_leftMargin, margin, "leftMargin"); }

void PageItemDesignIntf::setPageOrientation(Orientation orientation)
{
    // A request that arrives while the page is changing its own size is dropped, not postponed.
    if (m_sizeChanging || orientation == m_pageOrientation)
        return;
    m_sizeChanging = true;
    const Orientation old = m_pageOrientation;
    m_pageOrientation = orientation;
    if (!isLoading()) {
        // Both sides are read before either is set, since the first setter would overwrite a value
        // the second needs: 2100 by 2970 becomes 2970 by 2100. During loading the sides are left
        // as they are.
        const qreal w = width();
        const qreal h = height();
        setWidth(h);
        setHeight(w);
        updateMarginRect();
        notifyPropertyChanged(QStringLiteral("pageOrientation"), QVariant::fromValue(old),
                              QVariant::fromValue(orientation));
    }
    m_sizeChanging = false;
}

void PageItemDesignIntf::setPageSize(PageSize size)
{
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    // Only a named format resizes the page; switching to Custom keeps the present width and
    // height.
    updatePageRect();
}

// The step belongs to the design page and is reported from its horizontal value, while setGridStep
// writes both directions. For an item without a design page, reading gives 1 and writing has no
// effect.
int PageItemDesignIntf::gridStep() const
{
    PageDesignIntf *designPage = page();
    return designPage ? designPage->horizontalGridStep() : 1;
}

void PageItemDesignIntf::setGridStep(int step)
{
    if (PageDesignIntf *designPage = page()) {
        designPage->setHorizontalGridStep(step);
        designPage->setVerticalGridStep(step);
    }
}

void PageItemDesignIntf::setFullPage(bool value)
{
    if (value == m_fullPage)
        return;
    m_fullPage = value;
    if (isLoading())
        return;
    updateMarginRect();
    notifyPropertyChanged(QStringLiteral("fullPage"), !value, value);
}

void PageItemDesignIntf::setResetPageNumber(bool value)
{
    if (value == m_resetPageNumber)
        return;
    m_resetPageNumber = value;
    notifyPropertyChanged(QStringLiteral("resetPageNumber"), !value, value);
}

void PageItemDesignIntf::setExtendedInDesignMode(bool value)
{
    m_isExtendedInDesignMode = value;
    if (PageDesignIntf *designPage = page())
        designPage->fitSceneToPage();
    update(boundingRect());
}

void PageItemDesignIntf::setExtendedHeight(int height)
{
    m_extendedHeight = height;
    if (PageDesignIntf *designPage = page())
        designPage->fitSceneToPage();
    update(boundingRect());
}

void PageItemDesignIntf::setTOC(bool value)
{
    if (value == m_pageIsTOC)
        return;
    m_pageIsTOC = value;
    notifyPropertyChanged(QStringLiteral("pageIsTOC"), !value, value);
}

void PageItemDesignIntf::setSetPageSizeToPrinter(bool value)
{
    if (value == m_setPageSizeToPrinter)
        return;
    m_setPageSizeToPrinter = value;
    notifyPropertyChanged(QStringLiteral("setPageSizeToPrinter"), !value, value);
}

void PageItemDesignIntf::setMixWithPriorPage(bool value)
{
    if (value == m_mixWithPriorPage)
        return;
    m_mixWithPriorPage = value;
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("mixWithPriorPage"), !value, value);
}

void PageItemDesignIntf::setUnitTypeProperty(BaseDesignIntf::UnitType value)
{
    if (value == unitType())
        return;
    // Has to be read before setUnitType, after which unitType() already returns the new value.
    const UnitType old = unitType();
    setUnitType(value);
    if (isLoading())
        return;
    update();
    notifyPropertyChanged(QStringLiteral("units"), QVariant::fromValue(old), QVariant::fromValue(value));
}

// ---- bands ----

void PageItemDesignIntf::registerBand(BandDesignIntf *band)
{
    if (m_bands.contains(band))
        return;
    // The index is used as a list position where it fits: with three bands, index 1 is inserted at
    // position 1, index 5 is appended, and a negative index goes to the front. This order is
    // provisional, as sortBands runs before each placement. A band already listed is ignored
    // above, which also avoids connecting its signals twice.
    if (band->bandIndex() > m_bands.size() - 1)
        m_bands.append(band);
    else
        m_bands.insert(qMax(0, band->bandIndex()), band);
    band->setParent(this);
    band->setParentItem(this);
    // A band with two columns gets half the width inside the margins. updateMarginRect repeats
    // this division whenever the rectangle is computed.
    band->setWidth(m_pageRect.width() / band->columnsCount());
    connect(band, &QObject::destroyed, this, &PageItemDesignIntf::bandDeleted);
    connect(band, &BaseDesignIntf::posChanged, this, &PageItemDesignIntf::bandPositionChanged);
    connect(band, &BaseDesignIntf::geometryChanged, this, &PageItemDesignIntf::bandGeometryChanged);
}

void PageItemDesignIntf::removeBand(BandDesignIntf *band)
{
    m_bands.removeOne(band);
}

bool PageItemDesignIntf::hasBand(BandDesignIntf *band) const
{
    return m_bands.contains(band);
}

bool PageItemDesignIntf::hasBandOfType(int type) const
{
    return bandByType(type) != nullptr;
}

bool PageItemDesignIntf::hasBandWithTitle(const QString &title) const
{
    return std::any_of(m_bands.begin(), m_bands.end(),
                       [&title](BandDesignIntf *band) { return band->bandTitle() == title; });
}

// Returns the first match in the current list order, or null if there is none. With several bands
// of a type, the order of the list decides.
BandDesignIntf *PageItemDesignIntf::bandByType(int type) const
{
    for (BandDesignIntf *band : m_bands) {
        if (band->bandType() == type)
            return band;
    }
    return nullptr;
}

BandDesignIntf *PageItemDesignIntf::bandByIndex(int index) const
{
    for (BandDesignIntf *band : m_bands) {
        if (band->bandIndex() == index)
            return band;
    }
    return nullptr;
}

BandDesignIntf *PageItemDesignIntf::bandByName(const QString &name) const
{
    for (BandDesignIntf *band : m_bands) {
        if (band->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return band;
    }
    return nullptr;
}

int PageItemDesignIntf::dataBandCount() const
{
    return int(std::count_if(m_bands.begin(), m_bands.end(), [](BandDesignIntf *band) {
        return band->bandType() == BandDesignIntf::Data;
    }));
}

// Counts from zero among the data bands in sorted order. A negative n, or one not below
// dataBandCount(), gives null.
BandDesignIntf *PageItemDesignIntf::dataBandAt(int n)
{
    sortBands();
    int seen = 0;
    for (BandDesignIntf *band : m_bands) {
        if (band->bandType() != BandDesignIntf::Data)
            continue;
        if (seen++ == n)
            return band;
    }
    return nullptr;
}

void PageItemDesignIntf::sortBands()
{
    // Ordered by (index, type); bands equal in both keep the order they have. An unstable sort
    // gave them a new order at every placement, so each placement moved bands and started the
    // next one from their position signals, without end.
    std::stable_sort(m_bands.begin(), m_bands.end(), bandsInOrder);
}

// ---- band indexes ----

int PageItemDesignIntf::bandIndexForNewBand(int type, BandDesignIntf *parentBand,
                                            bool *increaseBandIndex)
{
    bool dummy = false;
    // Lets the code below write the flag without asking whether the caller passed a pointer. A
    // raised flag goes with an index that may already be taken; shiftBandIndexes can make room for
    // it.
    bool &increase = increaseBandIndex ? *increaseBandIndex : dummy;
    increase = false;
    sortBands();
    if (type == BandDesignIntf::Data) {
        // A data band goes behind the highest index found, descendants included: if that is 4 the
        // new band gets 5, and on a page without bands it gets 1.
        int highest = 0;
        for (BandDesignIntf *band : m_bands)
            highest = qMax(highest, band->highestChildBandIndex(QSet<int>()));
        return highest + 1;
    }
    int result = -1;
    // Relies on the sort above. The walk stops at the first band whose type ranks after the new
    // one; until then the result moves to one past the bands it has passed, with their children
    // counted.
    for (BandDesignIntf *band : m_bands) {
        if (band->bandType() == BandDesignIntf::GroupHeader && type < BandDesignIntf::GroupHeader)
            break;
        if (type < band->bandType()) {
            increase = true;
            break;
        }
        if (band->bandIndex() >= result)
            result = 1 + band->highestChildBandIndex(BandDesignIntf::BandsType(type));
    }
    // Nothing ranks before the new band, or the page has no bands, so the type's own number serves
    // as its index.
    if (result == -1) {
        increase = true;
        result = type;
    }
    if (!parentBand)
        return result;
    // With a parent, the types listed here replace the general result by a place relative to that
    // parent; other types keep the result of the walk.
    switch (type) {
    case BandDesignIntf::DataHeader:
        result = parentBand->lowestChildBandIndex(BandDesignIntf::DataHeader);
        increase = true;
        break;
    case BandDesignIntf::GroupHeader:
        result = parentBand->isGroupHeader()
                     ? parentBand->bandIndex() + 1
                     : parentBand->lowestChildBandIndex(BandDesignIntf::GroupHeader);
        increase = true;
        break;
    case BandDesignIntf::SubDetailHeader:
        result = parentBand->bandIndex();
        increase = true;
        break;
    case BandDesignIntf::SubDetailBand:
        result = 1 + parentBand->highestChildBandIndex(BandDesignIntf::SubDetailBand);
        increase = true;
        break;
    case BandDesignIntf::SubDetailFooter:
    case BandDesignIntf::DataFooter:
        result = 1 + parentBand->highestChildBandIndex(QSet<int>());
        increase = true;
        break;
    case BandDesignIntf::GroupFooter: {
        // Climbs through nested group headers to the first ancestor that is not one, or to the
        // outermost header if it has no parent. For a header inside a header under a data band it
        // ends at the data band. The footer then goes one past the higher of the two indexes found
        // from there and from the direct parent.
        BandDesignIntf *top = parentBand;
        while (top->isGroupHeader() && top->parentBand())
            top = top->parentBand();
        result = 1 + qMax(top->highestChildBandIndex(QSet<int>{BandDesignIntf::DataFooter,
                                                                BandDesignIntf::GroupHeader}),
                          parentBand->highestChildBandIndex(QSet<int>()));
        increase = true;
        break;
    }
    default:
        break;
    }
    return result;
}

void PageItemDesignIntf::shiftBandIndexes(int index)
{
    // A free index needs no shift. If it is taken, the bands from there on move up by one: 0, 1, 2
    // shifted at 1 become 0, 2, 3.
    if (!bandByIndex(index))
        return;
    for (BandDesignIntf *band : m_bands) {
        if (band->bandIndex() >= index)
            band->setProperty("bandIndex", band->bandIndex() + 1);
    }
}

void PageItemDesignIntf::moveBandIndex(int from, int to)
{
    BandDesignIntf *a = bandByIndex(from);
    BandDesignIntf *b = bandByIndex(to);
    if (!a || !b)
        return;
    // A band moves as a block with its children, and the bands it passes close the gap. With a
    // block at 1 to 2 moved down onto one at 3 to 4, the passed bands 3 and 4 become 1 and 2, and
    // the moved ones become 3 and 4.
    const int maxA = a->highestChildBandIndex(QSet<int>());
    const int minA = a->lowestChildBandIndex(QSet<int>());
    const int maxB = b->highestChildBandIndex(QSet<int>());
    const int minB = b->lowestChildBandIndex(QSet<int>());
    const bool down = from < to;
    const int passedLow = down ? maxA + 1 : minB;
    const int passedHigh = down ? maxB : minA - 1;
    auto bandsIn = [this](int low, int high) {
        QList<BandDesignIntf *> result;
        for (BandDesignIntf *band : m_bands) {
            if (band->bandIndex() >= low && band->bandIndex() <= high)
                result.append(band);
        }
        // Renumbering follows the order of these lists, and m_bands need not be sorted at this
        // moment.
        std::stable_sort(result.begin(), result.end(), bandsInOrder);
        return result;
    };
    // Both groups are collected before any index is written, because the loop below changes the
    // very values they are selected by.
    const QList<BandDesignIntf *> passed = bandsIn(passedLow, passedHigh);
    const QList<BandDesignIntf *> moved = bandsIn(minA, maxA);
    int next = down ? minA : minB;
    for (BandDesignIntf *band : down ? passed + moved : moved + passed)
        band->setBandIndex(next++);
    placeBands();
}

// ---- layout ----

void PageItemDesignIntf::placeBands()
{
    if (isLoading())
        return;
    // Each band placed reports its new position, which asks for a placement again: one asked for
    // while a pass runs is made once that pass is done, not inside it (a pass within a pass for
    // every band moved took the cube of the bands, and the stack with it).
    if (m_placingBands) {
        m_placeAgain = true;
        return;
    }
    m_placingBands = true;
    // A pass that moves nothing asks for none, so the second normally ends it; the bound only
    // guards against bands that keep moving each other.
    for (int pass = 0; pass < 4; ++pass) {
        m_placeAgain = false;
        placeBandsOnce();
        if (!m_placeAgain)
            break;
    }
    m_placingBands = false;
}

void PageItemDesignIntf::placeBandsOnce()
{
    sortBands();
    const bool design = itemMode() & DesignMode;
    auto skipped = [design](const BandDesignIntf *band) {
        return !design
               && (band->bandType() == BandDesignIntf::TearOffBand
                   || band->bandType() == BandDesignIntf::PageFooter
                   || band->bandType() == BandDesignIntf::ReportFooter);
    };
    // The wider test, which includes the report footer, applies just to finding the first band.
    // Further along, a report footer is stacked like the bands before it.
    auto first = std::find_if(m_bands.begin(), m_bands.end(),
                              [&skipped](BandDesignIntf *band) { return !skipped(band); });
    if (first != m_bands.end()) {
        BandDesignIntf *previous = *first;
        // Holds the next free y for each column, starting at the top of the margin rectangle.
        QVector<qreal> running(previous->columnsCount(), m_pageRect.top());
        previous->setItemPos(m_pageRect.left(), m_pageRect.top());
        running[0] += previous->height();
        // The pass goes on after the first placed band, so skipped leading bands stay put.
        for (auto it = first + 1; it != m_bands.end(); ++it) {
            BandDesignIntf *band = *it;
            if (!design
                && (band->bandType() == BandDesignIntf::PageFooter
                    || band->bandType() == BandDesignIntf::TearOffBand))
                continue;
            // When the number of columns changes, the new columns all start at the height reached
            // by the first one: after a header 100 high on a rectangle starting at 50, both
            // columns of a two-column band start at 150.
            if (band->columnsCount() > 1 && band->columnsCount() != previous->columnsCount())
                running = QVector<qreal>(band->columnsCount(), running[0]);
            // Clamped so that a column index beyond the current columns uses the last of them
            // instead of reading past the vector.
            const int column = qBound(0, band->columnIndex(), running.size() - 1);
            if (column == 0)
                band->setItemPos(m_pageRect.left(), running[0]);
            else
                band->setItemPos(band->pos().x(), running[column]);
            running[column] += band->height();
            previous = band;
        }
    }
    for (BandDesignIntf *band : m_bands) {
        if (band->isSelected())
            band->updateNameLabel();
    }
    if (!design)
        positionTearOffBand();
}

void PageItemDesignIntf::positionTearOffBand()
{
    // Only the first tear-off band is placed. With the rectangle ending at 2920, a band 100 high,
    // a bottom margin of 5 and no footer, its top comes to 2920 - 105 = 2815.
    for (BandDesignIntf *band : m_bands) {
        if (band->bandType() != BandDesignIntf::TearOffBand)
            continue;
        // The bottom margin enters as its bare number: the page rectangle already excludes it.
        const qreal footer = m_pageFooter ? m_pageFooter->height() : 0;
        band->setItemPos(m_pageRect.left(),
                         m_pageRect.bottom() - (band->height() + m_bottomMargin + footer));
        return;
    }
}

QSizeF PageItemDesignIntf::paperSize(PageSize size, Orientation orientation)
{
    // The value is cast straight to Qt's identifier, so the numbers of PageSize must agree with
    // QPageSize::PageSizeId. Qt gives the upright format, which is turned for landscape.
    const QSizeF portrait = QPageSize::size(QPageSize::PageSizeId(int(size)), QPageSize::Millimeter);
    return orientation == Portrait ? portrait : portrait.transposed();
}

void PageItemDesignIntf::updatePageRect()
{
    m_sizeChanging = true;
    // A4 upright is 210 by 297 mm and becomes 2100 by 2970 units. A Custom page keeps its sides,
    // as there is no format to take them from.
    if (m_pageSize != Custom) {
        const QSizeF paper = paperSize(m_pageSize, m_pageOrientation) * unitsPerMillimetre;
        setWidth(paper.width());
        setHeight(paper.height());
    }
    m_sizeChanging = false;
}

void PageItemDesignIntf::updateMarginRect()
{
    // Right and bottom are negative because adjusted() adds its arguments to the edges. The
    // rectangle must be set before the steps below: band widths, placement and item alignment are
    // worked out after it.
    m_pageRect = rect().adjusted(m_leftMargin * unitsPerMillimetre, m_topMargin * unitsPerMillimetre,
                                 -m_rightMargin * unitsPerMillimetre,
                                 -m_bottomMargin * unitsPerMillimetre);
    for (BandDesignIntf *band : m_bands)
        band->setWidth(m_pageRect.width() / band->columnsCount());
    placeBands();
    for (BaseDesignIntf *item : childDesignItems()) {
        if (item->itemAlign() != DesignedItemAlign)
            item->updateItemAlign();
    }
    update(boundingRect());
}

void PageItemDesignIntf::updateSubItemsSize(RenderPass pass, DataSourceManager *dataManager)
{
    if (m_endlessHeight)
        return;
    // The snapshot is taken before arrangeSubItems, which may move the items.
    snapshotItemsLayout(1);
    arrangeSubItems(pass, dataManager, 0);
}

// ---- band slots ----

void PageItemDesignIntf::bandDeleted(QObject *band)
{
    for (int i = 0; i < m_bands.size(); ++i) {
        // The destroyed signal is sent when only the QObject part of the band is left, so a cast
        // to BandDesignIntf would fail. The entry is therefore found by comparing addresses.
        if (static_cast<QObject *>(m_bands.at(i)) == band) {
            m_bands.removeAt(i);
            break;
        }
    }
    placeBands();
}

void PageItemDesignIntf::bandGeometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry)
{
    // A resize is passed on as a move between the two top-left corners. A band that merely grew
    // arrives with equal points and still causes the bands below it to be placed anew.
    bandPositionChanged(object, newGeometry.topLeft(), oldGeometry.topLeft());
}

void PageItemDesignIntf::bandPositionChanged(QObject *object, QPointF newPos, QPointF oldPos)
{
    auto *moved = qobject_cast<BandDesignIntf *>(object);
    if (!moved)
        return;
    if (!moved->isMousePressed() && itemMode() == DesignMode) {
        // Starts at the band's own index and moves on with each neighbour passed, so the farthest
        // one wins whatever the order of the list. Dropped at y 260, band 2 passes the middles 150
        // and 250 of bands 3 and 4, and the target becomes 4.
        int target = moved->bandIndex();
        BandDesignIntf *candidate = nullptr;
        const bool down = newPos.y() > oldPos.y();
        for (BandDesignIntf *q : m_bands) {
            // Bands change places only with others of the same type under the same parent.
            if (q == moved || q->bandType() != moved->bandType()
                || q->parentBand() != moved->parentBand())
                continue;
            const qreal middle = q->pos().y() + q->height() * 0.5;
            if (down ? (q->bandIndex() > target && newPos.y() > middle)
                     : (q->bandIndex() < target && middle > newPos.y())) {
                target = q->bandIndex();
                candidate = q;
            }
        }
        PageDesignIntf *designPage = page();
        // Pushed as a command on the design page rather than changing indexes here; without a page
        // no reordering takes place.
        if (candidate && target != moved->bandIndex() && designPage)
            designPage->pushCommand(BandMoveFromToCommand::create(designPage, moved->bandIndex(),
                                                                  candidate->bandIndex()),
                                    true);
    }
    // Withheld while the mouse button is down, since a placement would pull the band away from the
    // pointer.
    if (!moved->isMousePressed())
        placeBands();
}

} // namespace Tabulon
