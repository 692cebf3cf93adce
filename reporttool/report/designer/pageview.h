#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QVector>
#include <QWidget>

namespace Tabulon {

class BaseDesignIntf;
class PageDesignIntf;

// A ruler beside a page view: a tick every half unit step and a number every full step
// (centimetres or inches after the page's units), the extent of every selected item shaded, and a
// line at the mouse.
class Ruler : public QWidget
{
public:
    enum RulerType { Horizontal = 0, Vertical = 1 };

    // One numbered step: its number and where its major and half ticks fall on the ruler.
    struct Tick
    {
        int number;
        int major;
        int half;
    };

    explicit Ruler(RulerType type, QWidget *parent = nullptr);
    void setPage(BaseDesignIntf *pageItem) { m_pageItem = pageItem; }
    BaseDesignIntf *pageItem() const { return m_pageItem; }
    RulerType rulerType() const { return m_rulerType; }
    void setMousePos(QPoint pos) { m_mousePos = pos; }
    QPoint mousePos() const { return m_mousePos; }

    // The ticks that are drawn: those whose view position lies right of or below the view's edge.
    QVector<Tick> ticks() const;
    // The bands of the selected items, in ruler coordinates, in the order they are drawn.
    QVector<QRect> selectionBands() const;
    static QColor selectionColor(const QColor &window);

    static constexpr int thickness = 20;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QGraphicsView *view() const;
    // The view position of scene point (0, 0), per axis clamped at 0, that ruler positions are
    // counted from.
    QPoint origin() const;
    void collectBands(BaseDesignIntf *item, QVector<QRect> &bands) const;

    BaseDesignIntf *m_pageItem = nullptr;
    RulerType m_rulerType;
    QPoint m_mousePos;
};

// The view of one page scene in the designer, with a ruler above and one to the left of the
// visible part of the page.
class PageView : public QGraphicsView
{
public:
    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;
    // The view the design widget shows for a page: rulers, grey background, half scale.
    static PageView *create(PageDesignIntf *page, QWidget *parent);

    void setPageItem(BaseDesignIntf *pageItem);
    Ruler *horizontalRuler() const { return m_horizontalRuler; }
    Ruler *verticalRuler() const { return m_verticalRuler; }

protected:
    bool viewportEvent(QEvent *event) override;

private:
    void placeRulers();

    BaseDesignIntf *m_pageItem = nullptr;
    Ruler *m_horizontalRuler = nullptr;
    Ruler *m_verticalRuler = nullptr;
};

} // namespace Tabulon
