#pragma once

#include "projectqcmodel.h"

#include <QDialog>
#include <QList>

class EntryImportDlg;
class QLabel;
class QListWidget;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// "质检项目": the project chooser the quality-check mode opens first. Page 打开 lists the stored
// projects, newest first, with a delete button per row; a double click opens one and accepts.
// Page 新建 holds the project form, whose new projects join the list at once. Closing the window
// is the only other way out, which leaves the choice flag at 0.
class QcManageDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QcManageDlg(QWidget *parent = nullptr);
    ~QcManageDlg() override;

    // 1 once a project has been opened.
    int choice() const { return m_choice; }
    stQcProjectInfo chosenProject() const { return m_chosen; }
    const QList<stQcProjectInfo> &projects() const { return m_projects; }

    void loadProjects();

    QListWidget *listWidget_project = nullptr;
    EntryImportDlg *importForm = nullptr;

public slots:
    void on_btn_open_clicked();
    void on_btn_new_clicked();
    void onProjectClicked(const QModelIndex &index);
    void onProjectDoubleClicked(const QModelIndex &index);
    void onImportFinished(int result);
    void onProjectDeleteRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    QWidget *buildNavigation();
    QWidget *buildOpenPage();

    ProjectQcModel m_store;
    QList<stQcProjectInfo> m_projects;
    stQcProjectInfo m_chosen;
    int m_choice = 0;
    QPushButton *btn_open = nullptr;
    QPushButton *btn_new = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *page_open = nullptr;
    QWidget *page_new = nullptr;
    QVBoxLayout *page_new_layout = nullptr;
    QLabel *label_project_notes = nullptr;
};
