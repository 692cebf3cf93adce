#pragma once

#include "templatecolumnmapper.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The editor of one column, of a template (kind 0) or of a catalogue of an entry library
// (kind 1). In add mode every successful save adds a column and keeps the dialog open for the
// next one; in edit mode a successful save accepts the dialog.
class TemplateColumnOptDialog : public QDialog
{
    Q_OBJECT
public:
    // mode 0 add (columnId 0), 1 edit; ownerId is the template or catalogue id.
    TemplateColumnOptDialog(int kind, int mode, int ownerId, int columnId, QWidget *parent = nullptr);

    // The column table of a kind: t_archive_template_column for 0, t_archive_entry_column for 1.
    static QString columnTable(int kind);

signals:
    void sigOptFinished();

public slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void readOwnerType();
    void initUi();
    void takeControls();
    // The first check that refuses the save, with its control focused; none when all pass.
    bool refused();

    int m_kind;
    int m_mode;
    int m_ownerId;
    int m_ownerType = -1; // -1 when the owner could not be read
    stTemplateColumnInfo m_column;

    QLineEdit *edit_field_name = nullptr;
    QLineEdit *edit_field_display = nullptr;
    QLineEdit *edit_field_default = nullptr;
    QComboBox *comboBox_showMode = nullptr;
    QComboBox *comboBox_dictQuote = nullptr;
    QComboBox *comboBox_showMutilLine = nullptr;
    QComboBox *comboBox_fieldProperty = nullptr;
    QSpinBox *spinBox_fill_len = nullptr;
    QCheckBox *checkBox_fieldCode = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_confirm = nullptr;
};
