#pragma once

#include "imagerecords.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

// Chooses the paper size of 幅面调整: a size of the paper table or a custom one, and whether the
// page is cut (裁剪贴白) or scaled (自适应缩放). Always opens on A4 and 裁剪贴白; the record follows the
// widgets as they change. Modal; the creator reads pageSizeInfo() after an accepted exec.
class PageSizeSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PageSizeSetDlg(QWidget *parent = nullptr);

    stPageSizeInfo pageSizeInfo() const { return m_info; }

private:
    void choosePageType(const QString &name);

    QComboBox *m_pageType = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_keepAspect = nullptr;
    stPageSizeInfo m_info;
};
