#pragma once

#include "splitcopy.h"
#include "splitentries.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Xlsx {
class Document;
}

class FolderTableModel;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

// The first step of importing an entry list, shared by the split tool and the main window's split
// panel: asks for the workbook ("打开Excel文件", from /home, .xlsx files). An empty answer gives null
// and changes nothing. Otherwise the sheet combo is emptied after dropping only the caller's own
// connection to it, the path field shows the path and the opened workbook is returned, loaded or
// not: each caller tells a failure in its own way.
std::unique_ptr<Xlsx::Document> chooseEntryListWorkbook(QWidget *parent, QLineEdit *pathField, QComboBox *sheets,
                                                        const QMetaObject::Connection &ownConnection);

// The split tool ("分件工具"): scanned volume folders under an image root are split into their
// items by an Excel entry list (one row per item: 案卷档号, 档号, 页号, 页数), checked against page
// numbers and image counts, and copied into a new tree under a destination the operator picks.
// The sources are never changed. Runs modally without a parent.
class SplitToolDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SplitToolDlg(QWidget *parent = nullptr);
    ~SplitToolDlg() override;

    // Reloads the header row from another sheet of the workbook in the path field.
    void readSheetHeaders(const QString &sheetName);
    // Fills and preselects the four column combos and the prefix combo from headerNames.
    void guessColumns();
    // Writes the storage rule and the page-check state to the settings.
    void saveSettings();

    const QList<stSplitEntry> &entries() const { return entryList; }
    QStringList headers() const { return headerNames; }
    QHash<QString, int> headerColumnMap() const { return headerColumns; }
    FolderTableModel *folders() const { return folderModel; }
    // The table's cell click and the context menu's two commands, as the operator gives them.
    void onTableClicked(const QModelIndex &index);
    QMenu *folderMenu() const { return contextMenu; }

private slots:
    void on_btn_load_folder_clicked();
    void on_btn_fj_import_excel_clicked();
    void on_btn_fj_pagecount_clicked();
    void on_btn_fj_pageno_clicked();

private:
    void buildForm();
    void connectControls();
    void loadSettings();
    void applyHeaders(const EntrySheetImport::HeaderRow &headers);
    // The two buttons: byPageCount selects "页数分件".
    void split(bool byPageCount);
    bool readEntryList(bool byPageCount, SplitEntries::SheetLayout &layout, QMap<QString, QStringList> &namingValues);
    SplitCopy::Params copyParams(const SplitEntries::SheetLayout &layout, const QStringList &checked,
                                 const QString &destination, const QMap<QString, QStringList> &namingValues) const;
    // The page check and the folder check, each message in a box "错误"; false when one fails.
    bool checkEntries(bool byPageCount, const QStringList &checked);
    // Runs the copy job under the waiting dialog, returns when it has finished and tells the
    // operator: completionText for a clean run, else the first failure and the files copied.
    void runSplitJob(const std::function<SplitCopy::Report()> &job, const QString &completionText);

    FolderTableModel *folderModel;
    QString imageRootPath;
    QMenu *contextMenu = nullptr;
    QList<stSplitEntry> entryList;
    QStringList headerNames;
    QHash<QString, int> headerColumns;
    int renameMode = 0;
    QFutureWatcher<void> *splitWatcher = nullptr;
    QStringList imageNameFilters;
    QMetaObject::Connection sheetConnection;

    QPushButton *btn_load_folder;
    QTableView *tableView;
    QLineEdit *edit_fj_excelpath;
    QToolButton *btn_fj_import_excel;
    QComboBox *combox_fj_sheet;
    QComboBox *comboBox_ajdh;
    QComboBox *comboBox_dh;
    QComboBox *comboBox_yh;
    QComboBox *comboBox_ys;
    QComboBox *comboBox_fj_rename;
    QFrame *frame_rename_rule;
    QComboBox *edit_prefix;
    QSpinBox *spinBox_codeNo;
    QLineEdit *edit_suffix;
    QSpinBox *spinBox_codeLen;
    QLineEdit *edit_save_format;
    QCheckBox *checkBox_checkPageNo;
    QPushButton *btn_fj_pagecount;
    QPushButton *btn_fj_pageno;
};
