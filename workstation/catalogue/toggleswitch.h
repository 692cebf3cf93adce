#pragma once

#include <QPropertyAnimation>
#include <QWidget>

// The animated on/off switch of the OCR settings' date card: a rounded track with a knob that
// slides to the right when on.
class ToggleSwitch : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    int offset() const { return m_offset; }
    void setOffset(int offset);
    QSize sizeHint() const override;

signals:
    void toggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_checked = false;
    int m_offset = 3;
    QPropertyAnimation m_animation;
};
