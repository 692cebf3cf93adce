/*
 * Draws a two-state switch and slides its knob between the two ends. A left press flips the state
 * through setChecked, which starts m_animation; that writes the "offset" property by name, so its
 * steps arrive in setOffset and schedule repaints. paintEvent takes the track colour from
 * m_checked, which changes at once, and the knob position from m_offset, which follows over 250
 * ms.
 */
#include "toggleswitch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QWidget(parent)
    , m_animation(this, "offset")
{
    m_animation.setDuration(250);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    setFixedSize(48, 28);
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::setChecked(bool on)
{
    if (on == m_checked)
        return;
    m_checked = on;
    m_animation.stop();
    // Starting from the current offset lets a click during a slide turn the knob round without a
    // jump.
    m_animation.setStartValue(m_offset);
    // The knob is 22 wide, so at 48 - 25 = 23 it leaves 3 pixels on the right, the same gap as on
    // the left when off.
    m_animation.setEndValue(on ? width() - 25 : 3);
    m_animation.start();
    emit toggled(on);
}

void ToggleSwitch::setOffset(int offset)
{
    m_offset = offset;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(48, 28);
}

void ToggleSwitch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setChecked(!m_checked);
    QWidget::mousePressEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(m_checked ? QColor(79, 70, 229) : QColor(203, 213, 225));
    painter.drawRoundedRect(rect(), radius, radius);
    const QRectF knob(m_offset, 3, 22, 22);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    QRadialGradient rim(knob.center(), 11);
    rim.setColorAt(0.7, QColor(0, 0, 0, 0));
    rim.setColorAt(1.0, QColor(0, 0, 0, 20));
    painter.setBrush(rim);
    painter.drawEllipse(knob);
}
