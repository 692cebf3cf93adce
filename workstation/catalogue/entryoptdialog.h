#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QLineEdit;

// "创建条目" / "重命名条目": creates an entry library from an archive template (mode 0) or renames
// one (mode 1). A library from a one-document-one-item template has one catalogue, one from a
// volume template two (the volume and its linked in-volume template), each with its own copy of
// the template's columns and its own data table. Create and rename are one transaction each:
// whatever fails leaves the database as it was, and the dialog stays open for another try.
class EntryOptDialog : public QDialog
{
    Q_OBJECT
public:
    EntryOptDialog(int mode, qint64 entryId, QWidget *parent = nullptr);

    // One catalogue of the library from one template, inside the caller's open transaction on db;
    // commit and rollback are the caller's. The operator is told what failed.
    static bool insertArchiveEntry(QSqlDatabase &db, const QString &name, int templateId, qint64 entryId);

private slots:
    void on_btn_cancel_clicked();
    void on_btn_confirm_clicked();

private:
    void buildForm();
    void fillTemplates();
    bool createLibrary(const QString &name);
    bool renameLibrary(const QString &name);

    int m_mode;
    qint64 m_entryId;
    QLineEdit *edit_entryName = nullptr;
    QLabel *label_template = nullptr;
    QComboBox *comboBox_template = nullptr;
};
