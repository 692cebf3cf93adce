#pragma once

#include <QGraphicsView>
#include <QPoint>

// Stands in for the image view until the frame's own lands: the main window builds on its two
// signals only.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GraphicsView(QWidget *parent = nullptr) : QGraphicsView(parent) {}

signals:
    void wheelModified(int delta);
    void roiFinished(QPoint start, QPoint end);
};
