#pragma once

#include "pdfpageextraction.h"

#include <QWidget>

#include <atomic>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The PDF page extraction tool ("PDF图像提取工具"): every page of the PDFs of a source folder (and,
// when wished, of its subfolders) becomes a JPG or TIF file at the chosen resolution in a folder
// named after its PDF under the destination, named by prefix, code and suffix. The run goes on a
// pool thread behind the waiting dialog, whose cancel stops it after the PDF in hand. Deletes itself
// when closed.
class PdfToolWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PdfToolWidget(QWidget *parent = nullptr);

    // Set by the waiting dialog's cancel of this tool's run, read by the job before each PDF; this
    // tool's alone.
    static std::atomic<bool> isCanceled;

signals:
    void processUpdata(QString text);

private slots:
    void on_btn_load_src_clicked();
    void on_btn_load_target_clicked();
    void on_btn_export_jpg_clicked();
    void on_btn_export_tif_clicked();

private:
    void buildForm();
    void startRun(int format);
    stPdfPageNaming namingFromForm() const;

    QLineEdit *edit_srcpath;
    QToolButton *btn_load_src;
    QLineEdit *edit_dstpath;
    QToolButton *btn_load_target;
    QSpinBox *spinbox_dpi;
    QGroupBox *groupBox_rename_rule;
    QComboBox *edit_prefix;
    QSpinBox *spinBox_codeNo;
    QLineEdit *edit_suffix;
    QSpinBox *spinBox_codeLen;
    QCheckBox *checkBox_continue_no;
    QSpinBox *spinBox_aj_len;
    QCheckBox *checkBox_subdir;
    QPushButton *btn_export_jpg;
    QPushButton *btn_export_tif;
};
