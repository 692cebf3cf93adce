/*
 * Collects the numbering of a batch of volumes: prefix, suffix, first number, digits and count. A
 * change to one of these inputs runs on_updateRangeEdit, which shows the preview text for the
 * current values. getBuildInfo reads the inputs afresh on each call, so the preview and the result
 * come from the same values. The dialog creates no volumes itself; its buttons only accept or
 * reject.
 */
#include "entrydatabuilddialog.h"

#include "cataloguesupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *spinBox(const char *name, int minimum, int maximum, int value)
{
    auto *box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    // The range has to be set before the value, because setValue clamps to the current range. A
    // new spin box ends at 99, so the starting count of 100 would become 99 in the other order.
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

QLineEdit *lineEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedHeight(28);
    return edit;
}

} // namespace

EntryDataBuildDialog::EntryDataBuildDialog(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(QStringLiteral("添加案卷"));
    CatalogueSupport::removeContextHelp(this);
    // Connected after buildForm, because the slot reads all five inputs and writes lineEdit_range,
    // which is created last. The values set while building therefore trigger nothing.
    for (QLineEdit *edit : {edit_prefix, edit_suffix})
        connect(edit, &QLineEdit::textChanged, this, &EntryDataBuildDialog::on_updateRangeEdit);
    // In Qt 5 valueChanged also has a QString overload, so the int one must be named. The slot
    // takes no argument and reads the new value from the box.
    for (QSpinBox *box : {spinBox_startNo, spinBox_fixLen, spinBox_total})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &EntryDataBuildDialog::on_updateRangeEdit);
    // Connected by hand: the preview slot has no widget of its name to be connected to.
    connect(findChild<QPushButton *>(QStringLiteral("btn_confirm")), &QPushButton::clicked, this,
            &EntryDataBuildDialog::on_btn_confirm_clicked);
    // findChild succeeds because buildForm nested the button row in the dialog's layout, which
    // made the buttons children of the dialog.
    connect(findChild<QPushButton *>(QStringLiteral("btn_cancel")), &QPushButton::clicked, this,
            &EntryDataBuildDialog::on_btn_cancel_clicked);
}

void EntryDataBuildDialog::buildForm()
{
    resize(461, 225);
    edit_prefix = lineEdit("edit_prefix");
    edit_suffix = lineEdit("edit_suffix");
    spinBox_startNo = spinBox("spinBox_startNo", 1, 999999, 1);
    spinBox_fixLen = spinBox("spinBox_fixLen", 0, 99, 4);
    spinBox_total = spinBox("spinBox_total", 0, 9999999, 100);
    // Output only: getBuildInfo does not read it, and the next change of an input overwrites its
    // text.
    lineEdit_range = lineEdit("lineEdit_range");
    CatalogueSupport::setCaptionFont(lineEdit_range);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("案卷前缀：")), 0, 0);
    grid->addWidget(edit_prefix, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("案卷后缀：")), 1, 0);
    grid->addWidget(edit_suffix, 1, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("起始卷号：")), 2, 0);
    grid->addWidget(spinBox_startNo, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(new QLabel(QStringLiteral("卷号位数：")), 2, 3);
    grid->addWidget(spinBox_fixLen, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("案卷个数：")), 3, 0);
    grid->addWidget(spinBox_total, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("卷号预览：")), 4, 0);
    grid->addWidget(lineEdit_range, 4, 1, 1, 4);

    auto *buttons = new QHBoxLayout;
    CatalogueSupport::addConfirmButtons(buttons, QStringLiteral("确定"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

stEntryBuildInfo EntryDataBuildDialog::getBuildInfo() const
{
    stEntryBuildInfo info;
    // Prefix and suffix are taken as typed, blanks included.
    info.prefix = edit_prefix->text();
    info.suffix = edit_suffix->text();
    info.startNo = spinBox_startNo->value();
    info.fixLen = spinBox_fixLen->value();
    info.total = spinBox_total->value();
    return info;
}

void EntryDataBuildDialog::on_btn_confirm_clicked()
{
    accept();
}

void EntryDataBuildDialog::on_btn_cancel_clicked()
{
    reject();
}

void EntryDataBuildDialog::on_updateRangeEdit()
{
    // The preview field's own textChanged is not connected, so setting it does not call this slot
    // again.
    lineEdit_range->setText(ArchiveNumber::preview(getBuildInfo()));
}
