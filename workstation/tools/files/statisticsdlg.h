#pragma once

#include "folderstatistics.h"

#include <QFutureWatcher>
#include <QModelIndex>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTableView;
class QTreeView;

// The statistics tool's window ("统计工具"): the operator picks a folder, the tolerance, the size
// unit and the formats, and "统计" counts the tree by paper size on a pool thread behind the waiting
// dialog; the folder tree shows each folder's own counts under a row of totals, a clicked folder's
// files fill the table, and "导出" writes the results to Excel. Deletes itself when closed.
class StatisticsDlg : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsDlg(QWidget *parent = nullptr);

    // The class of an image at the current run's tolerance.
    QString getPageType(QSize pixelSize, int xDpi, int yDpi) const;
    void loadDirInfo(stDirStatInfo &dir);

    // What the last run found (the records stay until the next run).
    const FolderStatistics &statistics() const { return m_run; }
    QStandardItemModel *treeModel() const { return m_treeModel; }
    QStandardItemModel *fileModel() const { return m_fileModel; }

    void updateData2TreeModel(const stDirStatInfo &dir, QStandardItem *item);
    static bool findDirInfo(const QString &path, const stDirStatInfo &dir, stDirStatInfo &found);
    void updateFileTableModel(const stDirStatInfo &dir);

private slots:
    void on_btn_path_clicked();
    void on_btn_statistics_clicked();
    void on_treeView_folder_clicked(const QModelIndex &index);
    void on_btn_export_clicked();

private:
    void buildForm();
    QWidget *buildOptions();
    void setUpModels();
    void fillTree();
    void showReference(const QString &pageType);
    QString sizeText(quint64 bytes) const;
    QList<QStandardItem *> folderRow(const stDirStatInfo &dir) const;

    FolderStatistics m_run;
    QFutureWatcher<void> *watcher = nullptr;

    QLineEdit *edit_path;
    QToolButton *btn_path;
    QPushButton *btn_statistics;
    QPushButton *btn_export;
    QToolButton *toolButton_errInfo;
    QSpinBox *spinBox_threshold;
    QRadioButton *radioButton_MB;
    QRadioButton *radioButton_GB;
    QButtonGroup *buttonGroup_unit;
    QRadioButton *radioButton_all;
    QRadioButton *radioButton_other;
    QButtonGroup *buttonGroup_suffix;
    QLineEdit *edit_filter_suffix;
    QComboBox *comboBox_page;
    QSpinBox *spinBox_page_width;
    QSpinBox *spinBox_page_height;
    QTreeView *treeView_folder;
    QTableView *tableView_file;
    QStandardItemModel *m_treeModel;
    QStandardItemModel *m_fileModel;
};
