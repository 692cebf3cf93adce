/*
 * Previews and carries out a find-and-replace over file names. Typing in either field computes the
 * table and the count again from m_names, which stays unchanged, so edits never build on an
 * earlier replacement. Nothing is renamed before the operator confirms, and the rename then works
 * from the preview model.
 */
#include "filenamereplacedlg.h"

#include "numberingcontrols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

FileNameReplaceDlg::FileNameReplaceDlg(QString folder, QStringList names, QWidget *parent)
    : QDialog(parent)
    , m_folder(std::move(folder))
    , m_names(std::move(names))
    , m_preview(new QStandardItemModel(0, 2, this))
{
    setObjectName(QStringLiteral("FileNameReplaceDlg"));
    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("查找替换"));
    // Only the replacement is restricted, since it becomes part of new names; the search text is
    // merely compared with existing ones.
    FileToolForms::restrictToNames(edit_replace);
    m_preview->setHorizontalHeaderLabels({QStringLiteral("原文件名"), QStringLiteral("新文件名")});
    tableView->setModel(m_preview);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->setItemDelegateForColumn(1, new FileToolForms::NameCellDelegate(tableView));
    // Both fields are still empty here, so the first preview lists every name unchanged and the
    // count is that of all names.
    refreshPreview();
    connect(edit_find, &QLineEdit::textChanged, this, &FileNameReplaceDlg::refreshPreview);
    connect(edit_replace, &QLineEdit::textChanged, this, &FileNameReplaceDlg::refreshPreview);
    QMetaObject::connectSlotsByName(this);
}

void FileNameReplaceDlg::buildForm()
{
    resize(357, 419);
    edit_find = new QLineEdit(this);
    edit_find->setObjectName(QStringLiteral("edit_find"));
    edit_replace = new QLineEdit(this);
    edit_replace->setObjectName(QStringLiteral("edit_replace"));
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    lable_count = new QLabel(QStringLiteral("数量"), this);
    lable_count->setObjectName(QStringLiteral("lable_count"));
    lable_count->setStyleSheet(QStringLiteral("font: 700 10pt \"Microsoft YaHei UI\";"));
    btn_confirm = FileToolForms::stateButton(this, "btn_confirm", QStringLiteral("确认"), QStringLiteral("ok"));
    btn_cancel = FileToolForms::stateButton(this, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("查找："), edit_find);
    fields->addRow(QStringLiteral("替换为："), edit_replace);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(tableView);
    layout->addLayout(FileToolForms::buttonRow(btn_cancel, btn_confirm, lable_count));
}

void FileNameReplaceDlg::refreshPreview()
{
    // Matching is case-sensitive and covers the whole name, extension included. With a1.jpg and
    // b1.jpg, finding "a" leaves one row and a count of 1: a1.jpg stays as it is while the
    // replacement is empty and becomes c1.jpg once it is "c".
    const QList<BatchRename::Row> rows = BatchRename::replacementRows(m_names, edit_find->text(), edit_replace->text());
    FileToolForms::fillPreview(m_preview, rows);
    lable_count->setText(QString::number(rows.size()));
}

void FileNameReplaceDlg::on_btn_confirm_clicked()
{
    // With either field empty the computed rows carry the old names, so the rename is skipped and
    // the dialog just closes. An empty replacement therefore does not delete the found text.
    if (!edit_find->text().isEmpty() && !edit_replace->text().isEmpty())
        FileToolForms::renameAndReport(m_folder, m_preview, BatchRename::Files);
    accept();
}

void FileNameReplaceDlg::on_btn_cancel_clicked()
{
    reject();
}
