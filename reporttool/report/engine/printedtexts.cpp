/*
 * Picks the texts of a page that can be painted together after the rest of the scene, and paints
 * them in one go. select walks the item tree through PagePainting, which gathers painted areas and
 * keeps the texts whose area meets no other. takeOver stores those texts and switches off their
 * own painting until release gives it back, while choose returns a list and leaves the item flags
 * alone. Both use the same layout cache, and paint draws the texts in the order inPaintingOrder
 * lists them. Separately, UnclippedBands lifts clips and empty painting from bands for as long as
 * it lives.
 */
#include "printedtexts.h"

#include "banddesignintf.h"
#include "pageitemdesignintf.h"
#include "textitem.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <limits>
#include <optional>

namespace Tabulon {

namespace {

// Where a painting item that is not taken over may paint, in scene coordinates.
QRectF extentOf(const QGraphicsItem *item)
{
    // A text with a null painted area is not dropped: it falls through to the bounds used for
    // other items, so it still counts as an obstacle.
    if (auto *text = dynamic_cast<const TextItem *>(item)) {
        const QRectF area = text->paintedArea();
        if (!area.isNull())
            return item->sceneTransform().mapRect(area);
    }
    if (auto *object = dynamic_cast<const BaseDesignIntf *>(item))
        return item->sceneTransform().mapRect(object->paintBounds());
    return item->sceneBoundingRect();
}

// The rectangle an item clips its children to, in scene coordinates; null when its shape is no
// upright rectangle.
QRectF clipOf(const QGraphicsItem *item)
{
    // Translation and scaling keep a rectangle upright; a rotated or sheared item gives a null
    // rectangle, which contains no text area and so rules out everything below it.
    const QTransform transform = item->sceneTransform();
    if (transform.type() > QTransform::TxScale)
        return QRectF();
    const QPainterPath shape = item->shape();
    QPainterPath rectangle;
    rectangle.addRect(shape.boundingRect());
    // The paths are compared element by element, so a rounded or otherwise different outline fails
    // even when its bounding rectangle is the same.
    return shape == rectangle ? transform.mapRect(shape.boundingRect()) : QRectF();
}

// Whether the page item paints anything of its own when printed: painted first, below all else,
// it only matters where it paints.
bool pagePaintsNothing(const PageItemDesignIntf *page, bool asPrinted)
{
    // With asPrinted the mode is ignored, so a page shown in design or preview mode is judged by
    // its shadow and border lines alone.
    return (asPrinted || !(page->itemMode() & (DesignMode | PreviewMode))) && !page->isShadow()
           && page->borderLines() == 0;
}

struct Area
{
    QRectF rect;
    // A candidate's index, or none for other painting.
    int candidate;
};

// The page's painting, item by item: candidates for the texts painted together and the
// extents of everything else.
class PagePainting
{
public:
    PagePainting(PlainTextLayout::Cache *layouts, const QBrush &beneath, const QRectF &beneathArea, qreal inkSlack)
        : m_layouts(layouts), m_beneath(beneath), m_beneathArea(beneathArea), m_inkSlack(inkSlack)
    {
    }

    void visit(QGraphicsItem *item, std::optional<QRectF> clip);
    // The candidates whose area meets no other area.
    std::vector<std::size_t> apart();

    struct Candidate
    {
        TextItem *item;
        std::shared_ptr<const PlainTextLayout> layout;
        QPointF offset;
        QRectF area;
        bool filled;
        bool clipped;
    };
    std::vector<Candidate> candidates;

private:
    bool take(TextItem *text, const std::optional<QRectF> &clip);
    bool fillShows(const TextItem *text, const QRectF &area) const;

    PlainTextLayout::Cache *m_layouts;
    QBrush m_beneath;
    QRectF m_beneathArea;
    qreal m_inkSlack;
    std::vector<Area> m_areas;
};

// Walks depth first. The clip is passed by value, so narrowing it for one item's children leaves
// its siblings with the clip they had.
void PagePainting::visit(QGraphicsItem *item, std::optional<QRectF> clip)
{
    if (!item->isVisible())
        return;
    // An item without contents adds no area of its own, but its children are still visited.
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        auto *text = dynamic_cast<TextItem *>(item);
        if (text && take(text, clip))
            return;
        m_areas.push_back({extentOf(item), -1});
    }
    if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape) {
        // Nested clips narrow each other: 0 to 100 across, met by a child's 50 to 150, leaves 50
        // to 100 for what lies below.
        const QRectF own = clipOf(item);
        // Below a clip of another shape nothing is taken over: an empty clip holds no area.
        clip = clip ? clip->intersected(own) : own;
    }
    const QList<QGraphicsItem *> children = item->childItems();
    for (QGraphicsItem *child : children)
        visit(child, clip);
}

bool PagePainting::take(TextItem *text, const std::optional<QRectF> &clip)
{
    const QTransform transform = text->sceneTransform();
    // The shared pass places a text by an offset alone, so a scaled or rotated one must paint
    // itself. Opacity, selection and the item's own clip would likewise be lost there.
    if (transform.type() > QTransform::TxTranslate || text->effectiveOpacity() != 1 || text->isSelected()
        || (text->flags() & (QGraphicsItem::ItemClipsToShape | QGraphicsItem::ItemIgnoresTransformations)))
        return false;
    const QRectF area = transform.mapRect(text->rect());
    // The shared pass runs outside the ancestors' clips, so a text that one of them would cut has
    // to stay with the scene.
    if (clip && !clip->contains(area))
        return false;
    bool clipped = false;
    std::shared_ptr<const PlainTextLayout> layout = text->passLayout(m_layouts, m_inkSlack, &clipped);
    if (!layout)
        return false;
    // A clipped text paints within its rectangle, rounded as it clips.
    const QPointF offset(transform.dx(), transform.dy());
    // The rounded clip can reach past the text's rectangle, so it is tested again against the
    // ancestors' clip. With no such clip at all, a clipped text is turned down.
    if (clipped && !(clip && clip->contains(text->passClip(offset))))
        return false;
    // The size is read before the candidate is appended, so it equals the index that candidate is
    // about to get.
    m_areas.push_back({clipped ? text->passClip(offset) : area, int(candidates.size())});
    candidates.push_back({text, std::move(layout), offset, area, fillShows(text, area), clipped});
    return true;
}

bool PagePainting::fillShows(const TextItem *text, const QRectF &area) const
{
    if (text->backgroundMode() != BaseDesignIntf::OpaqueMode)
        return false;
    // Filling is skipped where it would change nothing: an opaque white background at full
    // opacity, lying wholly on solid white, needs no fill. Any difference in colour, pattern or
    // opacity, or an area reaching past the known background, keeps it.
    return !(m_beneath.style() == Qt::SolidPattern && m_beneath.color() == text->backgroundColor()
             && m_beneath.color().alpha() == 255 && text->backgroundFillOpacity() == 1
             && m_beneathArea.contains(area));
}

// Texts that overlap anything are left out, since painting them after the scene could change what
// covers what. The result keeps the order in which the candidates were visited.
std::vector<std::size_t> PagePainting::apart()
{
    std::vector<bool> meets(candidates.size(), false);
    // Sorting by top edge lets the inner loop stop early: for an area from 0 to 10, one starting
    // at 5 is compared, and one starting at 12 ends the search.
    std::sort(m_areas.begin(), m_areas.end(),
              [](const Area &a, const Area &b) { return a.rect.top() < b.rect.top(); });
    for (std::size_t i = 0; i < m_areas.size(); ++i) {
        const Area &one = m_areas[i];
        for (std::size_t j = i + 1; j < m_areas.size() && m_areas[j].rect.top() < one.rect.bottom(); ++j) {
            const Area &other = m_areas[j];
            if (!one.rect.intersects(other.rect))
                continue;
            // Both sides are marked, so of two overlapping texts neither is taken; an overlap with
            // other painting marks just the text.
            if (one.candidate >= 0)
                meets[std::size_t(one.candidate)] = true;
            if (other.candidate >= 0)
                meets[std::size_t(other.candidate)] = true;
        }
    }
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!meets[i])
            taken.push_back(i);
    }
    return taken;
}


// Whether a band's clip to its shape leaves what its items paint as it is: every visible item is a
// text that paints within the band.
bool holdsOnlyTextsWithin(const BandDesignIntf *band)
{
    // Both rectangles are in the band's coordinates, since mapRectToParent brings each child's
    // painted area there. A band without children passes.
    const QRectF inside = band->rect();
    const QList<QGraphicsItem *> children = band->childItems();
    return std::all_of(children.cbegin(), children.cend(), [&inside](const QGraphicsItem *child) {
        if (!child->isVisible())
            return true;
        auto *text = dynamic_cast<const TextItem *>(child);
        // A text with children is refused because only its own painted area is measured here, not
        // theirs.
        if (!text || !text->childItems().isEmpty())
            return false;
        const QRectF area = text->paintedArea();
        return !area.isNull() && inside.contains(text->mapRectToParent(area));
    });
}

// Whether a band paints nothing itself when printed: no background, border or shadow.
bool paintsNothingPrinted(const BandDesignIntf *band)
{
    return !(band->itemMode() & DesignMode) && band->backgroundMode() != BaseDesignIntf::OpaqueMode
           && !band->isShadow() && band->borderLines() == 0;
}

} // namespace

// The two lists record just the bands whose flags were changed here, so the destructor leaves
// flags that were already set as they were. The bands must outlive this object.
UnclippedBands::UnclippedBands(const PageItemDesignIntf *pageItem)
{
    for (BandDesignIntf *band : pageItem->bands()) {
        if ((band->flags() & QGraphicsItem::ItemClipsChildrenToShape) && holdsOnlyTextsWithin(band)) {
            band->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
            m_bands.append(band);
        }
        // Reads the flags again after the step above, so a band that has just lost its clip can
        // also be blanked, while one that still clips is left as it is.
        if (!(band->flags() & (QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemHasNoContents))
            && paintsNothingPrinted(band)) {
            band->setFlag(QGraphicsItem::ItemHasNoContents, true);
            m_blankBands.append(band);
        }
    }
}

UnclippedBands::~UnclippedBands()
{
    for (BandDesignIntf *band : qAsConst(m_blankBands))
        band->setFlag(QGraphicsItem::ItemHasNoContents, false);
    for (BandDesignIntf *band : qAsConst(m_bands))
        band->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
}


PrintedTexts::PrintedTexts()
{
    // Above the page: painted once the scene has painted the rest of it.
    setZValue(std::numeric_limits<qreal>::max());
}

PrintedTexts::~PrintedTexts()
{
    // Needed before the members go: the taken items would stay without contents, and TextItem
    // would keep a pointer to the layout cache that dies with this object.
    release();
}

// Visits the page's children and not the page itself, which has been found to paint nothing.
// bounds is only enlarged, so callers pass in an empty rectangle.
std::vector<PrintedTexts::Text> PrintedTexts::select(PageItemDesignIntf *page, const QBrush &beneath,
                                                    const QRectF &beneathArea, qreal inkSlack, bool asPrinted,
                                                    QRectF *bounds)
{
    std::vector<Text> texts;
    if (!pagePaintsNothing(page, asPrinted) || !page->isVisible())
        return texts;
    PagePainting painting(&m_layouts, beneath, beneathArea, inkSlack);
    std::optional<QRectF> clip;
    if (page->flags() & QGraphicsItem::ItemClipsChildrenToShape)
        clip = clipOf(page);
    const QList<QGraphicsItem *> children = page->childItems();
    for (QGraphicsItem *child : children)
        painting.visit(child, clip);
    for (std::size_t i : painting.apart()) {
        PagePainting::Candidate &candidate = painting.candidates[i];
        *bounds |= candidate.area;
        // The layout is moved out of the candidate, which is not used again; the returned text
        // keeps it alive for painting.
        texts.push_back({candidate.item, std::move(candidate.layout), candidate.offset, candidate.filled, candidate.clipped});
    }
    return texts;
}

void PrintedTexts::takeOver(PageItemDesignIntf *page, const QBrush &beneath, const QRectF &beneathArea, qreal inkSlack,
                            bool asPrinted)
{
    // Has to come before the selection: texts still marked from an earlier call have no contents
    // and would be passed over by the walk. It also leaves nothing taken when the page is refused
    // below.
    release();
    if (!pagePaintsNothing(page, asPrinted) || !page->isVisible())
        return;
    // The texts left to paint themselves find the layouts made here.
    TextItem::usePrintLayouts(&m_layouts);
    QRectF bounds;
    m_texts = select(page, beneath, beneathArea, inkSlack, asPrinted, &bounds);
    // Stops the scene from painting these texts itself, which would draw them twice.
    for (const Text &text : m_texts)
        text.item->setFlag(QGraphicsItem::ItemHasNoContents, true);
    setBounds(bounds);
}

std::vector<PrintedTexts::Taken> PrintedTexts::choose(PageItemDesignIntf *page, const QBrush &beneath,
                                                      const QRectF &beneathArea, qreal inkSlack)
{
    // Needed for the call but not used afterwards, as nothing is painted by this object here.
    QRectF bounds;
    return inPaintingOrder(select(page, beneath, beneathArea, inkSlack, true, &bounds));
}

void PrintedTexts::release()
{
    // Withdraws the cache from TextItem first; calling release with nothing taken is harmless, as
    // the loop and the clear then have no work.
    TextItem::usePrintLayouts(nullptr);
    for (const Text &text : m_texts)
        text.item->setFlag(QGraphicsItem::ItemHasNoContents, false);
    m_texts.clear();
    setBounds(QRectF());
}

bool PrintedTexts::paints(const TextItem *text) const
{
    return std::any_of(m_texts.cbegin(), m_texts.cend(), [text](const Text &one) { return one.item == text; });
}

std::vector<PrintedTexts::Taken> PrintedTexts::taken() const
{
    return inPaintingOrder(m_texts);
}

std::vector<PrintedTexts::Taken> PrintedTexts::inPaintingOrder(const std::vector<Text> &texts)
{
    std::vector<Taken> taken;
    taken.reserve(texts.size());
    // Two passes put unclipped texts first and keep the order within each group: clipped A, plain
    // B, clipped C come out as B, A, C.
    for (const bool clipped : {false, true}) {
        for (const Text &text : texts) {
            if (text.clipped == clipped)
                taken.push_back({text.item, text.offset, text.filled, text.clipped});
        }
    }
    return taken;
}

void PrintedTexts::setBounds(const QRectF &bounds)
{
    if (bounds == m_bounds)
        return;
    // Must run before m_bounds changes, so the scene can still find the area the item covered
    // until now.
    prepareGeometryChange();
    m_bounds = bounds;
}

void PrintedTexts::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(Qt::NoPen);
    // All backgrounds go first, under a single pen setting; as the chosen areas do not meet, no
    // fill can cover another text.
    for (const Text &text : m_texts) {
        if (text.filled)
            text.item->fillBackgroundPass(painter, text.offset);
    }
    painter->setBrush(Qt::NoBrush);
    bool clipping = false;
    // Unclipped texts are drawn before any clip is set, so the clip need not be switched off
    // between texts.
    for (const bool clipped : {false, true}) {
        for (const Text &text : m_texts) {
            if (text.clipped != clipped)
                continue;
            if (clipped) {
                // Replaces the previous text's clip instead of intersecting with it, which would
                // leave nothing visible for texts lying apart.
                painter->setClipRect(text.item->passClip(text.offset));
                clipping = true;
            }
            text.item->drawPlainText(painter, *text.layout, text.offset);
        }
    }
    if (clipping)
        painter->setClipping(false);
}

} // namespace Tabulon
