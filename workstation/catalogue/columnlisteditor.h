#pragma once

#include <QObject>
#include <QStringList>

class QModelIndex;
class QTableView;
class QWidget;
class TemplateColumnTableModel;

// The column table of one owner with its editing: add, edit, delete, move and the one-click
// toggles of the flag columns. The template page (kind 0, template columns) and the field manager
// (kind 1, catalogue columns) share it; every change goes to the database at once and the table is
// read again. GUI thread only: the column store's table is selected before each call.
class ColumnListEditor : public QObject
{
    Q_OBJECT
public:
    // The table view belongs to dialog, which also parents the model and the column editor.
    ColumnListEditor(int kind, QTableView *view, QWidget *dialog);

    // The 15 column headers of the table.
    static QStringList headers();
    // The column pane both dialogs show: frame_field with the caption label_2 "著录字段", the
    // buttons btn_col_add, btn_col_edit, btn_col_del, btn_col_up, btn_col_down and the table
    // tb_columns_list, found again by these names.
    static QWidget *buildColumnPane();

    // A new model with the owner's active columns; inVolume shows the 案卷档号 section. The
    // view's double click is disconnected, so its owner connects it again.
    void showColumns(int ownerId, bool inVolume);
    // Reads the owner's columns again into the model.
    void reloadColumns();

    void addColumn();
    void editColumn();
    void deleteColumn();
    void moveColumn(bool up);
    // The flag sections toggle, any other section edits the row.
    void toggleOrEdit(const QModelIndex &index);

    TemplateColumnTableModel *model() const { return m_model; }
    int ownerId() const { return m_ownerId; }

private:
    int currentRow() const;
    void selectRow(int row);
    void selectTable() const;

    int m_kind;
    QTableView *m_view;
    QWidget *m_dialog;
    TemplateColumnTableModel *m_model = nullptr; // parented to the dialog
    int m_ownerId = -1;
};
