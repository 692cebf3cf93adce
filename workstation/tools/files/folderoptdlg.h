#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Asks for the name of one new folder and whether it goes into the default root. The caller reads
// folderName and createInRoot after the dialog was accepted.
class FolderOptDlg : public QDialog
{
    Q_OBJECT

public:
    explicit FolderOptDlg(QWidget *parent = nullptr);

    QString folderName;
    bool createInRoot = false;

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    QLineEdit *lineEdit;
    QCheckBox *checkBox;
    QPushButton *btn_confirm;
    QPushButton *btn_cancel;
};
