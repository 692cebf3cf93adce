/*
 * Collects a folder name and a check box state, and publishes them in the two public fields only
 * when the name passes the check. Nothing is created on disk here.
 */
#include "folderoptdlg.h"

#include "numberingcontrols.h"
#include "uihelper.h"
#include "utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FolderOptDlg::FolderOptDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(348, 104);
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setMinimumHeight(26);
    checkBox = new QCheckBox(QStringLiteral("在默认根目录创建"), this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    btn_confirm = FileToolForms::stateButton(this, "btn_confirm", QStringLiteral("确认"), QStringLiteral("ok"));
    btn_cancel = FileToolForms::stateButton(this, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("目录名称："), this), 0, 0);
    layout->addWidget(lineEdit, 0, 1, 1, 4);
    layout->addWidget(checkBox, 1, 0, 1, 2);
    // Column 2 holds no widget and takes the spare width, which keeps the check box at the left
    // and the buttons at the right.
    layout->setColumnStretch(2, 1);
    layout->addWidget(btn_confirm, 1, 3);
    layout->addWidget(btn_cancel, 1, 4);
    QMetaObject::connectSlotsByName(this);
}

void FolderOptDlg::on_btn_confirm_clicked()
{
    const QString name = lineEdit->text();
    // A refused name leaves the dialog open with the typed text in place, and folderName and
    // createInRoot unchanged.
    if (!Utils::isValidFileName(name)) {
        UiHelper::showToast(QStringLiteral("命名不能包含下列任意字符：\n \\ / : * ? < > | "), QStringLiteral("#FF0000"),
                            QStringLiteral("#FFFFFF"));
        return;
    }
    // Both results are stored before accept, so they are ready when the caller sees the dialog
    // accepted.
    folderName = name;
    createInRoot = checkBox->isChecked();
    accept();
}

void FolderOptDlg::on_btn_cancel_clicked()
{
    reject();
}
