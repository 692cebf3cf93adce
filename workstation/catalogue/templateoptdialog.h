#pragma once

#include "templatemapper.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Creates an archive template (mode 0), edits a template's name and type (mode 1) or copies a
// template with all its columns under a new name (mode 2). Accepted after a successful save; a
// rejected dialog has changed nothing.
class TemplateOptDialog : public QDialog
{
    Q_OBJECT
public:
    TemplateOptDialog(int templateId, int mode, QWidget *parent = nullptr);
    // Create mode, without the context-help button.
    explicit TemplateOptDialog(QWidget *parent);

public slots:
    void on_btn_save_clicked();
    void on_btn_canncel_clicked();

private:
    void buildForm();
    void initUi();
    bool nameTaken(const QString &name) const;

    int m_id;
    int m_mode;
    stArchiveTemplateInfo m_templ;
    QLineEdit *edit_name = nullptr;
    QComboBox *combox_type = nullptr;
    QPushButton *btn_canncel = nullptr;
    QPushButton *btn_save = nullptr;
};
