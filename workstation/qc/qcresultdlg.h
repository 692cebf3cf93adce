#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QTabWidget;
class QTableView;

// "质检结果": the failures of a match run, one tab per kind, each a table the operator may
// correct in place; 导出 writes every page into one workbook, one sheet per page in title order.
class QcResultDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QcResultDlg(QWidget *parent = nullptr);

    // Appends a tab; a page of a title already used replaces it in the export only.
    void addTablePage(const QString &title, const QStringList &headers, const QList<QVariantMap> &rows);

    QTabWidget *tabWidget() const { return m_tabs; }
    // The table of the page kept under this title; null when there is none.
    QTableView *pageView(const QString &title) const { return m_pages.value(title); }

    // Writes the pages kept under their titles to a new workbook at path; false when it could not
    // be saved.
    bool exportPages(const QString &path) const;

private slots:
    void on_btn_export_clicked();
    void on_btn_close_clicked();

private:
    void buildForm();

    QTabWidget *m_tabs = nullptr;
    QMap<QString, QTableView *> m_pages; // by title: the export's sheet order
};
