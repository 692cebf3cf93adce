#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The form that adds one dictionary item or edits one. The type name can be changed in the form,
// which moves the item to another type or starts a new type. Accepted after a successful save.
class DictOptDialog : public QDialog
{
    Q_OBJECT
public:
    // id: the item edited (0 when adding); typeName: the dictionary type shown in the manager.
    DictOptDialog(int id, const QString &typeName, bool edit, QWidget *parent = nullptr);

public slots:
    void on_btn_save_clicked();
    void on_btn_canncel_clicked();

private:
    void buildForm();
    // The first check that refuses the texts, told and its field focused; false when all pass.
    bool refused(const QString &typeName, const QString &name, const QString &value);

    int m_id;
    bool m_edit;
    QLineEdit *edt_type_name = nullptr;
    QLineEdit *edt_name = nullptr;
    QLineEdit *edt_value = nullptr;
    QPushButton *btn_canncel = nullptr;
    QPushButton *btn_save = nullptr;
};
