#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

// "著录设置": asked when the main window enters cataloguing mode, for the folder of the scanned
// originals and the entry library to catalogue into. Nothing of it is kept in the settings.
class EntryRecodeSetDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EntryRecodeSetDialog(QWidget *parent = nullptr);

    // Read by the caller after Accepted.
    QString path;
    qint64 entryId = 0;

private slots:
    void on_toolButton_clicked();
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

private:
    void buildForm();

    QLineEdit *edit_path = nullptr;
    QComboBox *combox_entry = nullptr;
};
