/*
 * Loads four margins into spin boxes and reports every edit as a signal with all four values.
 * Confirming writes them to the settings, emits the save signal and closes, in that order.
 * Cancelling only closes.
 */
#include "pagemarginsetdlg.h"

#include "dialogparts.h"
#include "settingshelper.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PageMarginSetDlg::PageMarginSetDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("页边距设置"));
    setModal(true);
    resize(294, 264);
    const QString mm = QStringLiteral("mm");
    // The suffix is display only; value() returns the bare number.
    m_top = DialogParts::spinBox(this, "spinBox_top", 0, 99999, mm);
    m_bottom = DialogParts::spinBox(this, "spinBox_bottom", 0, 99999, mm);
    m_left = DialogParts::spinBox(this, "spinBox_left", 0, 99999, mm);
    m_right = DialogParts::spinBox(this, "spinBox_right", 0, 99999, mm);
    // The table copies the box pointers, so the four boxes must already exist here.
    const struct
    {
        const char *name;
        const char *text;
        QSpinBox *box;
        int value;
    } rows[] = {{"label", "上边距：", m_top, appSettings.marginTop},
                {"label_2", "下边距：", m_bottom, appSettings.marginBottom},
                {"label_3", "左边距：", m_left, appSettings.marginLeft},
                {"label_4", "右边距：", m_right, appSettings.marginRight}};
    auto *form = new QFormLayout;
    for (const auto &row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row.text), this);
        label->setObjectName(QString::fromLatin1(row.name));
        row.box->setValue(row.value);
        form->addRow(label, row.box);
    }

    auto *confirm = new QPushButton(QStringLiteral("确认"), this);
    confirm->setObjectName(QStringLiteral("btn_confirm"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {confirm, cancel}) {
        button->setMinimumHeight(26);
        button->setMaximumWidth(60);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &PageMarginSetDlg::on_btn_confirm_clicked);
    connect(cancel, &QPushButton::clicked, this, &PageMarginSetDlg::on_btn_cancel_clicked);

    // Connected after the initial values, which therefore announce nothing.
    for (QSpinBox *box : {m_top, m_bottom, m_left, m_right})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &PageMarginSetDlg::slotMarginChanged);
}

void PageMarginSetDlg::on_btn_confirm_clicked()
{
    // The settings call comes before the signal, so a receiver connected directly runs after the
    // new margins were handed over.
    SettingsHelper::setSettingsValues({{SettingsKey::marginTop, m_top->value()},
                                       {SettingsKey::marginBottom, m_bottom->value()},
                                       {SettingsKey::marginLeft, m_left->value()},
                                       {SettingsKey::marginRight, m_right->value()}});
    emit sigSavePageMarginSettings();
    accept();
}

// No margin signal takes back the edits already announced; a listener that followed them learns of
// the cancel only from the dialog's rejected result.
void PageMarginSetDlg::on_btn_cancel_clicked()
{
    reject();
}

// The argument is ignored because it does not tell which box changed. The order is left, top,
// right, bottom, unlike that of the form, and with four ints the compiler cannot catch a swap: top
// 10 and left 20 with the rest 0 emit (20, 10, 0, 0).
void PageMarginSetDlg::slotMarginChanged(int)
{
    emit sigMarginChanged(m_left->value(), m_top->value(), m_right->value(), m_bottom->value());
}
