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

#include <memory>
#include <vector>

namespace Tabulon {

class PageItemDesignIntf;
class TextItem;

class PrintedTexts : public QGraphicsItem
{
public:
    PrintedTexts();
    ~PrintedTexts() override;
    PrintedTexts(const PrintedTexts &) = delete;
    PrintedTexts &operator=(const PrintedTexts &) = delete;

    // Takes over the painting of the page's texts that allow it: they paint nothing themselves
    // until release(). The scene fills beneath with the brush beneath; inkSlack as for the
    // printer's engine.
    void takeOver(PageItemDesignIntf *page, const QBrush &beneath, const QRectF &beneathArea, qreal inkSlack);
    void release();
    int size() const { return int(m_texts.size()); }
    bool paints(const TextItem *text) const;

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

    std::vector<Text> m_texts;
    QRectF m_bounds;
    // Kept from page to page: headers and repeated values are laid out once.
    PlainTextLayout::Cache m_layouts;
};

} // namespace Tabulon
