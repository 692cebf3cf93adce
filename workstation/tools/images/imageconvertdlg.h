#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QHash>
#include <QStringList>

#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;

// Raised by the conversion tool's waiting dialog (cancel or Escape) and cleared when a run starts;
// the run reads it before each folder with images. The conversion tool's alone.
extern std::atomic<bool> taskIscanceled;

// The batch conversion tool ("影像转换工具"): converts the images of a folder, and optionally of its
// subfolders, into JPG, TIF, PDF, OFD or text files, one per image or merged per folder, in a
// save folder that mirrors the tree. The walk itself is BatchConvert::Walk on a worker thread
// behind the waiting dialog; outputs that were not written are listed at the end.
class ImageConvertDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ImageConvertDlg(QWidget *parent = nullptr);

    // Runs one conversion (a ConvertMode); true when a job ran, ended or cancelled.
    bool startConvertTask(int mode);

    QStringList errorLogs() const { return errLogs; }

private slots:
    void on_btn_loadFolder_clicked();
    void on_btn_convert2jpg_clicked();
    void on_btn_convert2tif_clicked();
    void on_btn_convert2pdf_clicked();
    void on_btn_convert2pdf2_clicked();
    void on_btn_convert2ofd_clicked();
    void on_btn_convert2ofd2_clicked();
    void on_btn_convert2txt_clicked();
    void on_btn_merge2tif_clicked();
    void on_btn_merge2pdf_clicked();
    void on_btn_merge2pdf2_clicked();
    void on_btn_merge2ofd_clicked();
    void on_btn_merge2ofd2_clicked();
    void on_btn_merge2txt_clicked();

private:
    void buildForm();
    // Runs mode and reports its end by toast.
    void runMode(int mode);
    void showErrLogs();

    QString loadPath;
    bool isRecursive = true;
    QStringList errLogs;
    // Why an output of errLogs failed, where its converter told.
    QHash<QString, QString> errReasons;
    QFutureWatcher<void> *watcher;

    QLineEdit *lineEdit_path;
    QCheckBox *checkBox_subdir;
    QTextEdit *edit_log;
    QLabel *lb_starttime;
    QLabel *lb_endtime;
};
