#pragma once

#include <QPointF>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QVector>
#include <QWidget>

class QDesignerFormWindowInterface;
class QFrame;

namespace Tabulon {

// One of the eight grips around a dialog form being designed. Dragging it with the left button
// resizes the frame it belongs to in the directions its place allows (some places allow none).
class FormSizeGrip : public QWidget
{
    Q_OBJECT

public:
    enum Direction { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };
    enum State { Off, Active };

    FormSizeGrip(QWidget *parent, int direction, QWidget *resizable);

    int direction() const { return m_direction; }
    int state() const { return m_state; }
    void setState(int state);

signals:
    void mouseButtonReleased(QRect oldGeometry, QRect newGeometry);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF positionIn(QMouseEvent *event) const;
    QSize allowedDelta(QSize delta) const;

    int m_direction;
    QPointF m_startPos;
    QPointF m_currentPos;
    QSize m_startSize;
    QSize m_currentSize;
    QWidget *m_resizable;
    int m_state = Off;
};

// Frames a form window inside its host, with a margin in which the grips sit, and keeps its own
// size the form's main container size plus that decoration.
class FormResizeFrame : public QWidget
{
    Q_OBJECT

public:
    // The margin around the frame in which the grips are grabbed.
    static constexpr int selectionMargin = 10;

    explicit FormResizeFrame(QWidget *parent = nullptr);

    void setFormWindow(QDesignerFormWindowInterface *formWindow);
    QSize decorationSize() const;
    void positionHandles();
    QFrame *frame() const { return m_frame; }
    const QVector<FormSizeGrip *> &grips() const { return m_grips; }

public slots:
    void mainContainerChanged();

signals:
    void formWindowSizeChanged(QRect oldGeometry, QRect newGeometry);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *m_frame;
    QVector<FormSizeGrip *> m_grips;
    QDesignerFormWindowInterface *m_formWindow = nullptr;
};

// The scroll area a dialog's form window is edited in. It owns the form window: deleting the host
// deletes it, and a form window deleted elsewhere is forgotten.
class FormHost : public QScrollArea
{
    Q_OBJECT

public:
    explicit FormHost(QWidget *parent = nullptr, QDesignerFormWindowInterface *formWindow = nullptr);
    ~FormHost() override;

    QDesignerFormWindowInterface *formWindow() const { return m_formWindow; }
    FormResizeFrame *resizeFrame() const { return m_resizer; }

signals:
    // The size of the form's main container after a resize by grip; -1 × -1 without one.
    void formWindowSizeChanged(int width, int height);

private slots:
    void fwSizeWasChanged(QRect, QRect);
    void formWindowDeleted(QObject *object);

private:
    QDesignerFormWindowInterface *m_formWindow;
    FormResizeFrame *m_resizer;
};

} // namespace Tabulon
