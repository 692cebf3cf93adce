#pragma once

#include "archivenumber.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

// "添加案卷": asks for a run of consecutive archive numbers (prefix, suffix, start number, digit
// count, count) and previews its first and last number. The entry data pane runs the generation.
class EntryDataBuildDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EntryDataBuildDialog(QWidget *parent = nullptr);

    stEntryBuildInfo getBuildInfo() const;

private slots:
    void on_btn_confirm_clicked();
    void on_btn_cancel_clicked();
    void on_updateRangeEdit();

private:
    void buildForm();

    QLineEdit *edit_prefix = nullptr;
    QLineEdit *edit_suffix = nullptr;
    QSpinBox *spinBox_startNo = nullptr;
    QSpinBox *spinBox_fixLen = nullptr;
    QSpinBox *spinBox_total = nullptr;
    QLineEdit *lineEdit_range = nullptr;
};
