#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Lays widgets left to right in rows, starting a new row where the next one would pass the right
// edge, so that a container's height follows its width. Items keep their size hints; rows are
// top-aligned. The thumbnail grid lays its cells in it, the quality-check field chooser its chips.
class FlowLayout : public QLayout
{
public:
    // A margin of -1 keeps the style's margins; negative spacings ask the parent, then the items'
    // style (push-button layout spacing).
    explicit FlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QLayoutItem *takeAt(int index) override;

private:
    // Places the items when place is set; returns the height the rows take in rect.
    int doLayout(const QRect &rect, bool place) const;
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};
