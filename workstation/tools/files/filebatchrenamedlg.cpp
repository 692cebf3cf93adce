/*
 * Lets the operator number the entries of one folder and see the result before anything on disk
 * changes. The constructor builds the form, ties the numbering fields and the sort box to the
 * preview, and fills it once. A change in any of these computes the rows again from
 * m_workingNames. Confirming hands the preview model itself to the rename.
 */
#include "filebatchrenamedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

FileBatchRenameDlg::FileBatchRenameDlg(QString folder, QStringList names, int mode, QWidget *parent)
    : QDialog(parent)
    , m_folder(std::move(folder))
    , m_mode(mode == BatchRename::Files ? BatchRename::Files : BatchRename::Folders)
    , m_givenNames(names)
    , m_workingNames(names)
    , m_numbering(this)
    , m_preview(new QStandardItemModel(0, 2, this))
{
    setObjectName(QStringLiteral("FileBatchRename"));
    // The widget pointers have no value until buildForm has run, so the lines below that use
    // tableView and comboBox_sort must stay after it.
    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const bool files = m_mode == BatchRename::Files;
    setWindowTitle(files ? QStringLiteral("文件批量重命名") : QStringLiteral("文件夹批量重命名"));
    m_preview->setHorizontalHeaderLabels(files ? QStringList{QStringLiteral("原文件名"), QStringLiteral("新文件名")}
                                               : QStringList{QStringLiteral("原文件夹名"), QStringLiteral("新文件夹名")});
    tableView->setModel(m_preview);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->setItemDelegateForColumn(1, new FileToolForms::NameCellDelegate(tableView));
    FileToolForms::restrictToNames(m_numbering.prefix);
    FileToolForms::restrictToNames(m_numbering.suffix);
    m_numbering.onChange(this, [this] { refreshPreview(); });
    // In Qt 5 this signal also has a QString form, hence the explicit pick of the int one, whose
    // index sortNames reads.
    connect(comboBox_sort, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FileBatchRenameDlg::sortNames);
    // Connects the on_..._clicked slots to children found by object name, so the buttons must
    // exist by now. Renaming a button or a slot breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    refreshPreview();
}

void FileBatchRenameDlg::buildForm()
{
    resize(565, 547);
    comboBox_sort = new QComboBox(this);
    comboBox_sort->setObjectName(QStringLiteral("comboBox_sort"));
    comboBox_sort->addItems({QStringLiteral("默认排序"), QStringLiteral("自然排序")});
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    btn_confirm = FileToolForms::stateButton(this, "btn_confirm", QStringLiteral("确认"), QStringLiteral("ok"));
    btn_cancel = FileToolForms::stateButton(this, "btn_cancel", QStringLiteral("取消"), QStringLiteral("cancel"));

    QGridLayout *fields = FileToolForms::numberingGrid(this, m_numbering);
    fields->addWidget(new QLabel(QStringLiteral("排序方式："), this), 2, 0);
    fields->addWidget(comboBox_sort, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(tableView);
    layout->addLayout(FileToolForms::buttonRow(btn_cancel, btn_confirm));
}

void FileBatchRenameDlg::sortNames(int index)
{
    // Index 1 is the second entry added in buildForm. Going back to index 0 restores the order the
    // caller gave, because m_givenNames is never sorted itself.
    m_workingNames = index == 1 ? BatchRename::naturalOrder(m_givenNames) : m_givenNames;
    refreshPreview();
}

// Null and empty extensions differ. Null passes on a name without a dot, so nothing is appended;
// an empty one passes ".", and in file mode the new name then gets a dot. "jpg" passes ".jpg".
QString FileBatchRenameDlg::makeName(int code, QString extension) const
{
    // The extension stands for the part after the last "."; an entry without one has none.
    return BatchRename::makeName(m_numbering.series(), code,
                                 extension.isNull() ? QString() : QStringLiteral(".") + extension, m_mode);
}

void FileBatchRenameDlg::refreshPreview()
{
    FileToolForms::fillPreview(m_preview, BatchRename::numberedRows(m_workingNames, m_numbering.series(), m_mode));
}

void FileBatchRenameDlg::on_btn_confirm_clicked()
{
    // The new names are taken from the model, not computed again. The dialog then closes with
    // accept whatever came of the rename, as no result is looked at here.
    FileToolForms::renameAndReport(m_folder, m_preview, m_mode);
    accept();
}

void FileBatchRenameDlg::on_btn_cancel_clicked()
{
    reject();
}
