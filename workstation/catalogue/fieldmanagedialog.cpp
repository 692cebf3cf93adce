/*
 * Shows a column table in a maximised window and passes the buttons and double clicks on to a
 * ColumnListEditor, which works on the table view. loadEntryColumns() tells the editor which
 * catalogue to show, so it comes before the other actions.
 */
#include "fieldmanagedialog.h"

#include "cataloguesupport.h"
#include "columnlisteditor.h"
#include "entrymapper.h"

#include <QTableView>
#include <QVBoxLayout>

FieldManageDialog::FieldManageDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowTitle(QStringLiteral("字段管理"));
    QWidget *pane = ColumnListEditor::buildColumnPane();
    tb_columns_list = pane->findChild<QTableView *>(QStringLiteral("tb_columns_list"));
    m_columns = new ColumnListEditor(1, tb_columns_list, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pane);
    // Has to follow addWidget(pane), which puts the pane's buttons below this dialog; the search
    // by object name covers only the dialog's own descendants.
    QMetaObject::connectSlotsByName(this);
}

void FieldManageDialog::loadEntryColumns(int catalogueId)
{
    m_catalogueId = catalogueId;
    const std::optional<stArchiveEntryInfo> catalogue = EntryMapper::instance()->getEntryInfoById(catalogueId);
    // A catalogue that is not found counts as not being of type 1.
    m_columns->showColumns(catalogueId, catalogue && catalogue->type == 1);
    connect(tb_columns_list, &QAbstractItemView::doubleClicked, this, &FieldManageDialog::onColumnDoubleClicked);
}

void FieldManageDialog::refreshColumns()
{
    m_columns->reloadColumns();
}

void FieldManageDialog::onColumnDoubleClicked(const QModelIndex &index)
{
    m_columns->toggleOrEdit(index);
}

void FieldManageDialog::on_btn_col_add_clicked()
{
    m_columns->addColumn();
}

void FieldManageDialog::on_btn_col_edit_clicked()
{
    m_columns->editColumn();
}

void FieldManageDialog::on_btn_col_del_clicked()
{
    m_columns->deleteColumn();
}

void FieldManageDialog::on_btn_col_up_clicked()
{
    m_columns->moveColumn(true);
}

void FieldManageDialog::on_btn_col_down_clicked()
{
    m_columns->moveColumn(false);
}
