#pragma once

#include <QDialog>

class QSpinBox;

// Edits the four page margins (millimetres, settings group "margins"). Every change of a value
// is announced at once, so the view can move its margin rectangle while the operator types; the
// settings change only on 确认. Modal.
class PageMarginSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PageMarginSetDlg(QWidget *parent = nullptr);

signals:
    void sigMarginChanged(int left, int top, int right, int bottom);
    void sigSavePageMarginSettings();

public slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();
    void slotMarginChanged(int value);

private:
    QSpinBox *m_top = nullptr;
    QSpinBox *m_bottom = nullptr;
    QSpinBox *m_left = nullptr;
    QSpinBox *m_right = nullptr;
};
