#pragma once

#include "mosaicgeometry.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

// One page image placed on the mosaic canvas.
struct stMosaicItem
{
    QRect rect;     // where it lies and how large it is drawn, in canvas (source-image) pixels
    QString path;   // the source file
    QPixmap pixmap; // the decoded picture at full resolution
    double dpi = 0; // horizontal resolution of the source in dots per inch; 0 when it has none
};

// The composition surface of the mosaic tool: page images laid freely on an open canvas, moved
// and resized with the mouse (the selected image's dashed band and its corners are the grips),
// their edges snapping onto the images below, rotated, removed, zoomed with the wheel and saved
// as one image. The list order is the stacking order; the selected image is always the last.
// GUI thread only.
class MosaicWidget : public QWidget
{
    Q_OBJECT
public:
    // How a save ended.
    enum class SaveResult { Saved, Cancelled, Failed };

    explicit MosaicWidget(QWidget *parent = nullptr);

    // Reads the file and lays it on top with its top-left at pos (view pixels); a file that cannot
    // be read is reported in a box and nothing is added.
    void addImage(const QString &path, const QPoint &pos);
    void removeSelected();
    void rotateSelected();
    void setSnapDistance(int distance);
    void setSnapEnabled(bool enabled);
    // The union of the non-empty rectangles of all images; empty when there is none.
    QRect imagesBounds() const;
    // Composes the images over fill within their bounds and writes the file at the resolution of
    // the images (asked of the operator when they differ). A PNG or TIFF keeps the fill's alpha
    // where no picture lies; a JPEG or BMP takes the fill without its alpha. An earlier file of
    // that name is replaced only by a complete new one.
    SaveResult saveMosaic(const QString &path, const QColor &fill);

    const QList<stMosaicItem> &items() const { return m_items; }
    bool hasSelection() const { return m_selected; }
    // The view scale (widget pixels per canvas pixel); the wheel steps it.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    MosaicGeometry::GripRegions selectionGrips() const;
    QRect bandArea(const QRect &view) const;
    void updateCursor(const QPoint &pos);
    QList<QRect> rectsBelowTop() const;

    QList<stMosaicItem> m_items;
    bool m_selected = false;
    QPoint m_anchor;
    MosaicGeometry::Grip m_grip = MosaicGeometry::Grip::None;
    double m_zoom = 0.2;
    bool m_pressed = false;
    QPoint m_pressPos;
    int m_bandWidth = 20;
    int m_cornerSize = 50;
    MosaicGeometry::Snap m_snap;
};
