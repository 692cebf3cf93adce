#pragma once

#include <QList>
#include <QMap>
#include <QMenu>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class ImageUnitView;
namespace vorn {
class Progress;
}
class QRubberBand;

// One page of thumbnails: the cells of its files in a flow layout, loaded on the global thread
// pool while a progress dialog paces the starts. Cells are checked by a click on their picture or
// by dragging a rubber band and choosing "勾选" or "取消勾选"; every change of a cell is reported
// with its file.
class RubberBandWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RubberBandWidget(float scale, QWidget *parent = nullptr);

    // Replaces the cells by one per path and starts their loads; returns when all are started.
    void setImageFiles(QStringList paths);
    void setFileChecked(QString path, bool checked);
    void setScale(float scale);
    float scale() const { return m_scale; }
    const QList<ImageUnitView *> &cells() const { return m_cells; }

    // The rubber band's menu and its handler: the chosen action (nullptr when the menu was
    // dismissed) checks or unchecks every cell the band touches, then the band goes.
    QMenu *contextMenu() { return &m_menu; }
    QRubberBand *rubberBand() const { return m_rubberBand; }
    void finishSelection(QAction *chosen);

signals:
    void sigFileCheckedStateChanged(QString file, bool checked);

private slots:
    void onFileCheckedStateChanged(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void removeCells();
    // Starts each cell's load, 5 ms apart; false when the grid went meanwhile.
    bool startLoads(vorn::Progress &progress);
    void dropRubberBand();

    QMenu m_menu;
    QRubberBand *m_rubberBand = nullptr;
    QPoint m_origin;
    QList<ImageUnitView *> m_cells;
    QMap<QString, int> m_cellIndex;
    float m_scale;
    bool m_menuOpen = false;
};
