#pragma once
// The small preview inside the border dialog: it draws the chosen sides with the chosen pen and
// toggles a side when the operator clicks near it.

#include "basedesignintf.h"

#include <QPen>
#include <QWidget>

#include <array>

class QGraphicsLineItem;
class QGraphicsScene;
class QGraphicsView;

namespace Tabulon {

class BorderFrameEditor : public QWidget
{
    Q_OBJECT

public:
    explicit BorderFrameEditor(QWidget *parent = nullptr);
    ~BorderFrameEditor() override;

    QPen pen() const { return m_pen; }
    // Stores the pen and draws every side line present with it.
    void setPen(const QPen &pen);
    // Whether the side's line is drawn.
    bool hasLine(BaseDesignIntf::BorderSide side) const;

signals:
    void borderSideClicked(BaseDesignIntf::BorderSide side, bool show);

public slots:
    void slotBorderSideClicked(BaseDesignIntf::BorderSide side, bool show);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The slot of a side in m_lines; -1 for what is not one side.
    static int sideIndex(BaseDesignIntf::BorderSide side);
    QLineF sideLine(BaseDesignIntf::BorderSide side) const;
    void toggle(BaseDesignIntf::BorderSide side);
    void drawFixedContent();

    QGraphicsView *m_view;
    QGraphicsScene *m_scene;
    // top, bottom, left, right; null where the side has no line
    std::array<QGraphicsLineItem *, 4> m_lines{};
    QPen m_pen;
};

} // namespace Tabulon
