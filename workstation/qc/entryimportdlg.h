#pragma once

#include "entrysheetimport.h"
#include "projectqcmodel.h"
#include "qcmatch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QTreeView;

// The quality-check project form: a name and notes, the folder of the scanned originals, an
// Excel catalogue with its archive-number, volume, page-number and page-count columns, and the
// rule that leads from an entry to its original. 匹配 matches the catalogue against the originals
// (QcMatch) and shows the failures (QcResultDlg); 创建项目 then stores the project with the rows
// of that run through ProjectQcModel.
//
// Mode 1 (new project) lives as a page of the project manager and emits finished(1) after each
// project it created, staying open; mode 2 (update) rebuilds the entry table of the given project
// and accepts on success.
class EntryImportDlg : public QDialog
{
    Q_OBJECT

public:
    EntryImportDlg(int mode, QWidget *parent = nullptr);
    EntryImportDlg(int mode, const stQcProjectInfo &project, QWidget *parent = nullptr);
    ~EntryImportDlg() override;

    // The project as stored last: in update mode with the new entry table once it was rebuilt.
    stQcProjectInfo project() const { return m_project; }

    // State of the form, read by its hosts and tests.
    QString workPath() const { return m_workPath; }
    QStringList headerNames() const { return m_header.headers; }
    const QList<QVariantMap> &entryRows() const { return m_state.entryRows; }
    const QStringList &errorMessages() const { return m_state.errorMessages; }
    const QcResults &qcResults() const { return m_state.qcResults; }
    bool isMatched() const { return m_matched; }
    bool isTraditional() const { return m_isTraditional; }

public slots:
    void on_btn_import_folder_clicked();
    void on_btn_load_folder_clicked();
    void on_btn_import_excel_clicked();
    void on_btn_match_clicked();
    void on_btn_match_pageno_clicked();
    void on_btn_qc_clicked();

private:
    void buildForm();
    QWidget *buildProjectFrame();
    QWidget *buildWorkPathPanel();
    QWidget *buildCatalogueFrame();
    void init();
    void loadSheetHeaders(const QString &sheetName);
    void readHeaderRow(const Xlsx::Worksheet &sheet);
    void guessColumns();
    void archiveTypeChanged(const QString &text);
    void matchTypeChanged(const QString &text);
    // The folder the operator chose (empty when cancelled), which becomes the work folder.
    QString chooseWorkPath();
    void matchRun();
    void showResults();
    // Another choice of the inputs makes the last run's rows stale.
    void clearMatched() { m_matched = false; }
    // "entryId", the headers and, when the run computed them, the page counts; empty after
    // telling the operator why the headers cannot become columns.
    QStringList entryColumns();
    QString pageCountField() const;
    void createProject(const QStringList &columns);
    void updateProject(const QStringList &columns);

    int m_mode = 1;
    stQcProjectInfo m_project;
    QString m_workPath;
    EntrySheetImport::HeaderRow m_header;
    QcMatch::State m_state;
    bool m_isTraditional = true;
    bool m_matched = false;
    QFileSystemModel *m_dirModel = nullptr;

    QFrame *project_frame = nullptr;
    QLineEdit *edit_project_name = nullptr;
    QTextEdit *edit_project_notes = nullptr;
    QLineEdit *edit_project_path = nullptr;
    QToolButton *btn_import_folder = nullptr;
    QFrame *frame_workpath = nullptr;
    QPushButton *btn_load_folder = nullptr;
    QTreeView *treeView = nullptr;
    QComboBox *comboBox_archiveType = nullptr;
    QLineEdit *edit_excelpath = nullptr;
    QToolButton *btn_import_excel = nullptr;
    QComboBox *combox_sheet = nullptr;
    QComboBox *comboBox_dh = nullptr;
    QLabel *label_pageNo = nullptr;
    QComboBox *comboBox_yh = nullptr;
    QComboBox *comboBox_ys = nullptr;
    QLabel *label_ajdh = nullptr;
    QComboBox *comboBox_ajdh = nullptr;
    QLineEdit *edit_match_format = nullptr;
    QComboBox *combox_match_type = nullptr;
    QPushButton *btn_match_pageno = nullptr;
    QPushButton *btn_match = nullptr;
    QCheckBox *checkBox_checkPageNo = nullptr;
    QPushButton *btn_qc = nullptr;
};
