#pragma once

#include <QGraphicsView>
#include <QPointF>

class OfdGraphicsScene;

// The zoomable view of the OFD viewer: Ctrl+wheel zooms, a drag from a character selects the text
// objects it passes over and copies their texts, a drag elsewhere scrolls.
class OfdGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit OfdGraphicsView(QWidget *parent = nullptr);

    bool loadFile(const QString &path);
    void clearTextSelection();
    QString selectedText() const;
    OfdGraphicsScene *ofdScene() const { return m_scene; }

signals:
    void pageChanged(int currentPage, int totalPages);

public slots:
    void nextPage();
    void previousPage();
    void goToPage(int page);
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void resetZoom();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    OfdGraphicsScene *m_scene;
    bool m_selecting = false;
    bool m_selectionMoved = false;
    QPointF m_pressPoint;
};
