#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

// The frozen desktop for the OCR screenshot: a full-screen window showing the desktop as it was
// when the window was made, dimmed, over which the operator drags a rectangle. The picture under
// the rectangle (or an empty one when cancelled) is handed out once through signalCompleteCature.
// Closing does not delete it; its creator does.
class CaptureScreen : public QWidget
{
    Q_OBJECT

public:
    explicit CaptureScreen(QWidget *parent = nullptr);

    // The selection of the last paint (empty before any rectangle was drawn).
    QPixmap selection() const { return m_selection; }

signals:
    void signalCompleteCature(QPixmap catureImage);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect selectionRect() const;

    QPixmap m_screen;
    QPixmap m_selection;
    bool m_pressed = false;
    QPoint m_start;
    QPoint m_end;
    QPainter m_painter;
};
