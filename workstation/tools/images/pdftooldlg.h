#pragma once

#include "pdfstatistics.h"

#include <QDialog>

#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

// The PDF page statistics ("PDF页数统计"): counts the PDFs of a folder (and of its subfolders when
// wished) on a pool thread behind the waiting dialog, shows for each whether it opens, whether it is
// double-layer and its pages, with totals, and exports the table to Excel.
class PdfToolDlg : public QDialog
{
    Q_OBJECT

public:
    explicit PdfToolDlg(QWidget *parent = nullptr);

    // Set by the waiting dialog's cancel of a count, read before each PDF; this tool's alone.
    static std::atomic<bool> cancelled;

    QStandardItemModel *model() const { return m_model; }
    const QList<stPdfInfo> &records() const { return m_records; }

    // Writes the table as the sheet "PDF页数统计" to path, replacing a file there only once the new
    // workbook is written. False when it was not written.
    bool writeWorkbook(const QString &path) const;

signals:
    void processUpdata(QString text);

private slots:
    void on_btn_load_folder_clicked();
    void on_btn_statistics_clicked();
    void on_btn_export_clicked();

private:
    void buildForm();
    void fillTable();

    QList<stPdfInfo> m_records;
    QStringList m_errors;
    bool m_recursive = true;
    QStandardItemModel *m_model;

    QLineEdit *lineEdit;
    QToolButton *btn_load_folder;
    QPushButton *btn_statistics;
    QPushButton *btn_export;
    QTableView *tableView;
    QCheckBox *checkBox_subfolder;
    QLabel *lb_filecount;
    QLabel *lb_pagecount;
};
