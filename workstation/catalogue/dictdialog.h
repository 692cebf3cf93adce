#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class DictTypeTreeModel;
class QMenu;
class QModelIndex;
class QStandardItemModel;
class QTableView;
class QTreeView;

// "数据字典管理": the dictionary types on the left, the items of the chosen type on the right,
// with add, edit, delete, enable and disable. Without a parent it is a window of its own (the
// main window's command); given one, a plain child widget (a page of the management window).
class DictDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DictDialog(QWidget *parent = nullptr);
    ~DictDialog() override;

    QString currentTypeName() const { return m_typeName; }
    // The item list's context menu, filled once; shown by do_tv_dict_list_menu_requested.
    QMenu *contextMenu() const { return m_menu; }

public slots:
    void on_tv_dict_type_list_clicked(const QModelIndex &index);
    void on_btn_add_clicked();
    void on_btn_edit_clicked();
    void on_tv_dict_list_doubleClicked(const QModelIndex &index);
    void on_btn_del_clicked();
    void on_btn_start_clicked();
    void on_btn_stop_clicked();
    void do_tv_dict_list_menu_requested(const QPoint &pos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void initDictTable();
    void initTypeTree();
    void loadDictList(const QString &typeName);
    void changeBlockUp(bool disable);
    // Runs the item form; on Accepted the list and the tree are read again.
    void runItemForm(int id, bool edit);
    int currentRow() const;
    int idOfRow(int row) const;
    QString nameOfRow(int row) const;

    std::unique_ptr<QStandardItemModel> m_items;
    DictTypeTreeModel *m_typeModel = nullptr; // parented to the tree view
    QStringList m_typeNames;                  // the tree's node texts
    QString m_typeName;
    QMenu *m_menu = nullptr;
    QTreeView *tv_dict_type_list = nullptr;
    QTableView *tv_dict_list = nullptr;
};
