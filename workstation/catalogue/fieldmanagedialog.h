#pragma once

#include <QDialog>

class ColumnListEditor;
class QModelIndex;
class QTableView;

// "字段管理": the columns of one catalogue of an entry library, with add, edit, delete, move up
// and down and the one-click toggles of the flag columns. Adding or deleting a column changes the
// catalogue's data table too. Every change is written at once, so closing discards nothing.
class FieldManageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FieldManageDialog(QWidget *parent = nullptr);

    // Shows the catalogue's columns; called before exec().
    void loadEntryColumns(int catalogueId);
    int catalogueId() const { return m_catalogueId; }

public slots:
    void refreshColumns();
    void onColumnDoubleClicked(const QModelIndex &index);
    void on_btn_col_add_clicked();
    void on_btn_col_edit_clicked();
    void on_btn_col_del_clicked();
    void on_btn_col_up_clicked();
    void on_btn_col_down_clicked();

private:
    int m_catalogueId = -1;
    QTableView *tb_columns_list = nullptr;
    ColumnListEditor *m_columns = nullptr;
};
