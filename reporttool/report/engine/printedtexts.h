#pragma once
// The plain texts of a printed page that paint where nothing else on the page paints, painted
// together after the rest of the page: all their backgrounds, then all their glyphs. A PDF painter
// writes its state out again around every item the scene paints and whenever painting goes
// between filling (no pen) and writing text (a pen): painted together, a page of texts needs that
// twice. Nothing they paint overlaps anything else, so the order changes no pixel; a background of
// the colour the scene fills the page with, fully opaque, is not filled again. A text whose glyphs
// reach out of its rectangle is clipped to it as it would clip itself, after the others.

#include "plaintextlayout.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QList>

#include <memory>
#include <vector>

namespace Tabulon {

class BandDesignIntf;
class PageItemDesignIntf;
class TextItem;

// For one printed page, its bands that clip for nothing print unclipped: a PDF painter writes every
// clip in force out again at each restore, several times for each item of a clipped band. Of the
// unclipped ones, those that paint nothing are marked so: the scene saves and restores the
// painter around every item it paints, and a PDF painter then writes its whole state out again.
// Every writer of PDF pages sets them so, so that the texts painted together are the same.
class UnclippedBands
{
public:
    explicit UnclippedBands(const PageItemDesignIntf *pageItem);
    ~UnclippedBands();
    UnclippedBands(const UnclippedBands &) = delete;
    UnclippedBands &operator=(const UnclippedBands &) = delete;

private:
    QList<BandDesignIntf *> m_bands;
    QList<BandDesignIntf *> m_blankBands;
};

class PrintedTexts : public QGraphicsItem
{
public:
    PrintedTexts();
    ~PrintedTexts() override;
    PrintedTexts(const PrintedTexts &) = delete;
    PrintedTexts &operator=(const PrintedTexts &) = delete;

    // Takes over the painting of the page's texts that allow it: they paint nothing themselves
    // until release(). The scene fills beneath with the brush beneath; inkSlack as for the
    // printer's engine. asPrinted: the page is taken as the print run's scene shows it, whatever
    // mode it is in.
    void takeOver(PageItemDesignIntf *page, const QBrush &beneath, const QRectF &beneathArea, qreal inkSlack,
                  bool asPrinted = false);
    void release();
    int size() const { return int(m_texts.size()); }
    bool paints(const TextItem *text) const;
    // The texts taken over, in the order paint() paints them (backgrounds first, then the
    // unclipped texts, then the clipped ones): each with its place in the scene.
    struct Taken
    {
        TextItem *item;
        QPointF offset;
        bool filled;
        bool clipped;
    };
    std::vector<Taken> taken() const;
    // The texts takeOver() would take over of a page as the print run's scene shows it, in the
    // order paint() paints them, for a painter of its own: nothing of the page is changed.
    std::vector<Taken> choose(PageItemDesignIntf *page, const QBrush &beneath, const QRectF &beneathArea,
                              qreal inkSlack);
    // The layouts kept from page to page.
    PlainTextLayout::Cache *layouts() { return &m_layouts; }

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    struct Text
    {
        TextItem *item;
        std::shared_ptr<const PlainTextLayout> layout;
        QPointF offset;
        bool filled;
        // Glyphs reach out of the rectangle: drawn clipped to it.
        bool clipped;
    };

    void setBounds(const QRectF &bounds);
    // The page's texts that paint apart from everything else, in the page's order, and the
    // rectangle they cover added to bounds.
    std::vector<Text> select(PageItemDesignIntf *page, const QBrush &beneath, const QRectF &beneathArea,
                             qreal inkSlack, bool asPrinted, QRectF *bounds);
    static std::vector<Taken> inPaintingOrder(const std::vector<Text> &texts);

    std::vector<Text> m_texts;
    QRectF m_bounds;
    // Kept from page to page: headers and repeated values are laid out once.
    PlainTextLayout::Cache m_layouts;
};

} // namespace Tabulon
