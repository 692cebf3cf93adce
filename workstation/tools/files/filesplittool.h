#pragma once

#include "numberingcontrols.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Divides the files of one folder into items by the marks of the file list: each marked range
// becomes a numbered folder under a destination the operator picks, its files copied in,
// optionally renumbered from 1. The source folder is never changed. Deletes itself when closed.
class FileSplitTool : public QWidget
{
    Q_OBJECT

public:
    FileSplitTool(QString folderPath, QList<QStringList> fileGroups, QWidget *parent = nullptr);

    void updatePreview();

    QStandardItemModel *previewModel() const { return m_preview; }

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void buildForm();

    QString folderPath;
    QList<QStringList> fileGroups;
    FileToolForms::NumberingControls m_numbering;
    QTableView *tableView;
    QCheckBox *checkBox_rename;
    QPushButton *btn_confirm;
    QPushButton *btn_cancel;
    QStandardItemModel *m_preview;
};
