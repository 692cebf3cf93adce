#pragma once

#include "projectqcmodel.h"

#include <QDialog>
#include <QStringList>

class CommonTableModel;
class QPushButton;
class QTableView;

// "条目预览": every entry row of the project in force as an editable table, ordered by entryId, so
// the operator corrects many rows at once. 保存 writes every row back by its entryId, row by row.
class QcEntryPreviewDlg : public QDialog
{
    Q_OBJECT

public:
    QcEntryPreviewDlg(const stQcProjectInfo &project, const QStringList &columns, QWidget *parent = nullptr);
    ~QcEntryPreviewDlg() override;

    QTableView *tableView = nullptr;

public slots:
    void on_btn_save_clicked();
    void on_btn_close_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void initTable();
    // The model row as column name -> cell text, the hidden entryId included.
    QVariantMap rowAt(int row) const;

    stQcProjectInfo m_project;
    QStringList m_columns;
    CommonTableModel *m_model = nullptr;
    ProjectQcModel m_store;
    bool m_firstShow = true;
    QPushButton *btn_save = nullptr;
    QPushButton *btn_close = nullptr;
};
