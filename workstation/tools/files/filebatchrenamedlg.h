#pragma once

#include "numberingcontrols.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Renames files, or the sub-folders, of one folder to prefix + running code + suffix (files keep
// their extension), after a preview of every old and new name; the two-pass rename lets names be
// exchanged among the entries without overwriting anything.
class FileBatchRenameDlg : public QDialog
{
    Q_OBJECT

public:
    // mode 1: files; any other value: folders.
    FileBatchRenameDlg(QString folder, QStringList names, int mode, QWidget *parent = nullptr);

    void sortNames(int index);
    QString makeName(int code, QString extension) const;
    void refreshPreview();

    QStandardItemModel *previewModel() const { return m_preview; }

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void buildForm();

    QString m_folder;
    int m_mode;
    QStringList m_givenNames;
    QStringList m_workingNames;
    FileToolForms::NumberingControls m_numbering;
    QComboBox *comboBox_sort;
    QTableView *tableView;
    QPushButton *btn_confirm;
    QPushButton *btn_cancel;
    QStandardItemModel *m_preview;
};
