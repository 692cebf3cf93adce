/*
 * Builds a modal form of two spin boxes that both start at 300; the caller presets them with
 * setDpi and reads them with getDpi, and nothing is stored here.
 */
#include "dpisetdlg.h"

#include "dialogparts.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

DpiSetDlg::DpiSetDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("DPI设置"));
    setModal(true);
    resize(197, 120);
    auto *form = new QFormLayout;
    m_x = DialogParts::spinBox(this, "spinBoxDpiX", 0, 1000);
    m_y = DialogParts::spinBox(this, "spinBoxDpiY", 0, 1000);
    for (QSpinBox *box : {m_x, m_y}) {
        box->setMinimumHeight(26);
        box->setValue(300);
    }
    auto *labelX = new QLabel(QStringLiteral("横向DPI："), this);
    labelX->setObjectName(QStringLiteral("label"));
    auto *labelY = new QLabel(QStringLiteral("纵向DPI："), this);
    labelY->setObjectName(QStringLiteral("label_2"));
    form->addRow(labelX, m_x);
    form->addRow(labelY, m_y);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(DialogParts::okCancelBox(this));
}

// The spin boxes clamp what lies outside their range, so setDpi(1200, 300) reads back as 1000 and
// 300.
void DpiSetDlg::setDpi(int x, int y)
{
    m_x->setValue(x);
    m_y->setValue(y);
}

QPair<int, int> DpiSetDlg::getDpi() const
{
    return {m_x->value(), m_y->value()};
}
