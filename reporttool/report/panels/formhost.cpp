/*
 * Hosts a form window in a scroll area and lets the user resize it by grips. A drag on a grip
 * resizes the FormResizeFrame, whose layouts resize the form inside it; on release the signal runs
 * from the grip through the frame to FormHost, which reports the main container's new size. In the
 * other direction, a new main container sets the frame's size and maximum. The grip tables and the
 * corner list share the order of FormSizeGrip::Direction.
 */
#include "formhost.h"

#include <QtDesigner/QDesignerFormWindowInterface>

#include <QFrame>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace Tabulon {

namespace {

const int gripSize = 6;
const int halfGrip = gripSize / 2;

// What a grip may change: the left and top edges stay where the form's top-left corner is.
struct GripPlace
{
    Qt::CursorShape cursor;
    bool width;
    bool height;
};

// Indexed by Direction, so the order must match that enum. TopRight changes only the width and
// BottomLeft only the height, because the top and left edges are fixed.
const GripPlace gripPlaces[] = {
    {Qt::ArrowCursor, false, false},   // TopLeft
    {Qt::ArrowCursor, false, false},   // Top
    {Qt::SizeHorCursor, true, false},  // TopRight
    {Qt::SizeHorCursor, true, false},  // Right
    {Qt::SizeFDiagCursor, true, true}, // BottomRight
    {Qt::SizeVerCursor, false, true},  // Bottom
    {Qt::SizeVerCursor, false, true},  // BottomLeft
    {Qt::ArrowCursor, false, false},   // Left
};

const QSize unlimitedSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

} // namespace

// ---- FormSizeGrip ----

FormSizeGrip::FormSizeGrip(QWidget *parent, int direction, QWidget *resizable)
    : QWidget(parent), m_direction(direction), m_resizable(resizable)
{
    setBackgroundRole(QPalette::Text);
    setAutoFillBackground(true);
    setFixedSize(gripSize, gripSize);
    setMouseTracking(false);
    setCursor(gripPlaces[m_direction].cursor);
}

void FormSizeGrip::setState(int state)
{
    if (state == m_state)
        return;
    if (state == Off) {
        hide();
    } else {
        show();
        raise();
    }
    m_state = state;
}

QPointF FormSizeGrip::positionIn(QMouseEvent *event) const
{
    // Measured in the resized widget, not in the grip: the grip moves with the edge during a drag,
    // so positions in its own coordinates would shift under the mouse.
    return QPointF(m_resizable->mapFromGlobal(event->globalPos()));
}

QSize FormSizeGrip::allowedDelta(QSize delta) const
{
    const GripPlace &place = gripPlaces[m_direction];
    if (!place.width)
        delta.setWidth(0);
    if (!place.height)
        delta.setHeight(0);
    return delta;
}

void FormSizeGrip::mousePressEvent(QMouseEvent *event)
{
    // Accepted for every button, so that a press on a grip does not travel on to the parent
    // widget.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Start and current values are set together, so a click without a drag finds equal sizes on
    // release and emits nothing.
    m_startSize = m_currentSize = m_resizable->size();
    m_startPos = m_currentPos = positionIn(event);
}

void FormSizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_currentPos = positionIn(event);
    const QSize delta = allowedDelta(QSize(int(m_currentPos.x() - m_startPos.x()),
                                           int(m_currentPos.y() - m_startPos.y())));
    if (delta.isNull())
        return;
    // Counted from the size at the press, so steps cut off by a limit do not add up. From 300x200,
    // moving the Right grip by (40, 15) gives a delta of (40, 0) and a size of 340x200. The
    // maximum is applied last and wins over both minimums: with a maximum width of 320 the result
    // is 320x200.
    const QSize size = (m_startSize + delta)
                           .expandedTo(m_resizable->minimumSizeHint())
                           .expandedTo(m_resizable->minimumSize())
                           .boundedTo(m_resizable->maximumSize());
    if (size == m_resizable->size())
        return;
    m_resizable->resize(size);
    m_currentSize = m_resizable->size();
}

void FormSizeGrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    // The rectangles carry the mouse positions at press and release as their width and height, in
    // the resized widget's coordinates; they are not its sizes. FormHost ignores them and asks the
    // main container.
    if (m_startSize != m_currentSize)
        emit mouseButtonReleased(QRect(0, 0, int(m_startPos.x()), int(m_startPos.y())),
                                 QRect(0, 0, int(m_currentPos.x()), int(m_currentPos.y())));
}

void FormSizeGrip::paintEvent(QPaintEvent *)
{
    if (m_state != Active)
        return;
    QPainter painter(this);
    painter.setPen(Qt::blue);
    // A one pixel outline covers one pixel more than the given width and height, so 5 keeps it
    // inside the 6 pixel grip.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

// ---- FormResizeFrame ----

FormResizeFrame::FormResizeFrame(QWidget *parent) : QWidget(parent), m_frame(new QFrame)
{
    setWindowFlags(windowFlags() | Qt::SubWindow);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(selectionMargin, selectionMargin, selectionMargin, selectionMargin);
    layout->addWidget(m_frame);
    m_frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    for (int direction = FormSizeGrip::TopLeft; direction <= FormSizeGrip::Left; ++direction) {
        auto *grip = new FormSizeGrip(this, direction, this);
        connect(grip, &FormSizeGrip::mouseButtonReleased, this, &FormResizeFrame::formWindowSizeChanged);
        m_grips.append(grip);
    }
    for (FormSizeGrip *grip : qAsConst(m_grips))
        grip->setState(FormSizeGrip::Active);
    positionHandles();
}

QSize FormResizeFrame::decorationSize() const
{
    // On each side the larger of margin and line counts, so a border present in both is not added
    // twice. With a line of 1 and margins no larger, the width is 2 * 10 + 1 + 1 = 22.
    const QMargins margins = m_frame->contentsMargins();
    const int line = m_frame->lineWidth();
    return QSize(2 * selectionMargin + std::max(margins.left(), line) + std::max(margins.right(), line),
                 2 * selectionMargin + std::max(margins.top(), line) + std::max(margins.bottom(), line));
}

void FormResizeFrame::positionHandles()
{
    const QRect geometry = m_frame->geometry();
    const int x = geometry.x();
    const int y = geometry.y();
    const int w = geometry.width();
    const int h = geometry.height();
    const QPoint corners[] = {
        {x, y},         {x + w / 2, y},     {x + w, y},         {x + w, y + h / 2},
        {x + w, y + h}, {x + w / 2, y + h}, {x, y + h},         {x, y + h / 2},
    };
    // Centres each grip on its point of the frame's outline: a corner at (210, 110) puts the grip
    // at (207, 107).
    for (FormSizeGrip *grip : qAsConst(m_grips))
        grip->move(corners[grip->direction()] - QPoint(halfGrip, halfGrip));
}

void FormResizeFrame::setFormWindow(QDesignerFormWindowInterface *formWindow)
{
    QLayout *frameLayout = m_frame->layout();
    // Deletes only the layout item; the former form window itself stays alive, since this class
    // does not own it.
    if (QLayoutItem *item = frameLayout->takeAt(0))
        delete item;
    m_formWindow = formWindow;
    if (m_formWindow)
        frameLayout->addWidget(m_formWindow);
    mainContainerChanged();
    if (m_formWindow)
        connect(m_formWindow, &QDesignerFormWindowInterface::mainContainerChanged, this,
                &FormResizeFrame::mainContainerChanged);
}

void FormResizeFrame::mainContainerChanged()
{
    QWidget *mainContainer = m_formWindow ? m_formWindow->mainContainer() : nullptr;
    if (!mainContainer) {
        setMaximumSize(unlimitedSize);
        return;
    }
    QSize maximum = mainContainer->maximumSize();
    // A limit in one direction only must not push the other past what a widget may have.
    if (maximum != unlimitedSize)
        maximum = (maximum + decorationSize()).boundedTo(unlimitedSize);
    // The maximum goes first because resize() is held to it, and an older, smaller limit would cut
    // the new size. A form limited to 500 in width alone gets 522 here with a decoration of 22,
    // while its height stays at the widget maximum.
    setMaximumSize(maximum);
    resize(mainContainer->size() + decorationSize());
}

void FormResizeFrame::resizeEvent(QResizeEvent *event)
{
    // Qt lets the layout handle a resize before this handler runs, so the frame already has its
    // new geometry when the grips are placed.
    positionHandles();
    QWidget::resizeEvent(event);
}

// ---- FormHost ----

FormHost::FormHost(QWidget *parent, QDesignerFormWindowInterface *formWindow)
    : QScrollArea(parent), m_formWindow(formWindow), m_resizer(new FormResizeFrame)
{
    setWidget(m_resizer);
    m_resizer->setWindowFlags(m_resizer->windowFlags() | Qt::SubWindow);
    if (!m_formWindow)
        return;
    m_resizer->setFormWindow(m_formWindow);
    setBackgroundRole(QPalette::Base);
    m_formWindow->setAutoFillBackground(true);
    m_formWindow->setBackgroundRole(QPalette::Window);
    connect(m_resizer, &FormResizeFrame::formWindowSizeChanged, this, &FormHost::fwSizeWasChanged);
    connect(m_formWindow, &QObject::destroyed, this, &FormHost::formWindowDeleted);
}

FormHost::~FormHost()
{
    // Runs before the base class deletes the frame. The form window leaves its parent as it dies,
    // so it is not deleted twice; one that died earlier is null here.
    delete m_formWindow;
}

void FormHost::fwSizeWasChanged(QRect, QRect)
{
    QWidget *mainContainer = m_formWindow ? m_formWindow->mainContainer() : nullptr;
    if (!mainContainer) {
        emit formWindowSizeChanged(-1, -1);
        return;
    }
    emit formWindowSizeChanged(mainContainer->width(), mainContainer->height());
}

void FormHost::formWindowDeleted(QObject *object)
{
    // Compares addresses only: by the time destroyed() is emitted the derived parts of the object
    // are gone.
    if (object == m_formWindow)
        m_formWindow = nullptr;
}

} // namespace Tabulon
