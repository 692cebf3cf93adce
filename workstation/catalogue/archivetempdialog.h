#pragma once

#include "templatemapper.h"

#include <QDialog>
#include <QList>

class ColumnListEditor;
class QMenu;
class QModelIndex;
class QTableView;
class QTreeView;
class TemplateTreeModel;
class TreeItem;

// "档案模板管理": the tree of archive templates on the left, the columns of the chosen template
// on the right. Templates are added, edited, copied, deleted and linked from the tree's context
// menu, columns with the buttons above the table and double clicks on it. Every change goes to
// the database at once. Without a parent it is a window of its own; given one, a plain child
// widget (a page of the management window).
class ArchiveTempDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ArchiveTempDialog(QWidget *parent = nullptr);
    ~ArchiveTempDialog() override;

    // Re-reads every template and rebuilds the tree.
    void getAllTemlateDatas();
    void showTemplateColumns(int templateId);
    void reloadColumns();

    const QList<stArchiveTemplateInfo> &templateList() const { return templates; }
    int currentTemplate() const { return currentTemplateId; }
    QMenu *contextMenu() const { return m_menu; }

public slots:
    void do_tv_tree_menu_requested(const QPoint &pos);
    void do_tb_doubleClicked(const QModelIndex &index);
    void on_btn_col_add_clicked();
    void on_btn_col_edit_clicked();
    void on_btn_col_del_clicked();
    void on_btn_col_up_clicked();
    void on_btn_col_down_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void onTemplateClicked(const QModelIndex &index);
    void emptyMenu();
    void fillMenuForTemplate(const stArchiveTemplateInfo &templ, const TreeItem *node);
    void addTemplate();
    void runTemplateDialog(int templateId, int mode);
    void deleteTemplate(const stArchiveTemplateInfo &templ);
    void unlinkVolumeTemplate(int volumeId);
    void linkVolumeTemplate(int inVolumeId);
    const stArchiveTemplateInfo *findTemplate(int id) const;

    QList<stArchiveTemplateInfo> templates; // the tree's nodes point into these records
    int currentTemplateId = -1;
    TemplateTreeModel *m_treeModel = nullptr; // parented to the tree view
    QMenu *m_menu = nullptr;
    ColumnListEditor *m_columns = nullptr;
    QTreeView *tv_template_list = nullptr;
    QTableView *tb_columns_list = nullptr;
};
