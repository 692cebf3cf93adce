#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Replaces a piece of text in the names of files of one folder, after a preview that lists and
// counts the files it changes; the files get their new names through the two-pass rename.
class FileNameReplaceDlg : public QDialog
{
    Q_OBJECT

public:
    FileNameReplaceDlg(QString folder, QStringList names, QWidget *parent = nullptr);

    void refreshPreview();

    QStandardItemModel *previewModel() const { return m_preview; }

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void buildForm();

    QString m_folder;
    QStringList m_names;
    QLineEdit *edit_find;
    QLineEdit *edit_replace;
    QTableView *tableView;
    QLabel *lable_count;
    QPushButton *btn_confirm;
    QPushButton *btn_cancel;
    QStandardItemModel *m_preview;
};
