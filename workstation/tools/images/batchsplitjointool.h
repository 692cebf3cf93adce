#pragma once

#include <QFutureWatcher>
#include <QStringList>
#include <QWidget>

#include <atomic>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The split and join tool's run state, shared by all its windows (one run at a time in the whole
// program): the cancel flag raised by the waiting dialog, the failure lines of the current run and
// its image folder as typed.
extern std::atomic<bool> splitJoinCanceled;
extern QStringList splitJoinFailures;
extern QString splitJoinRootPath;

// The batch image split and join tool ("图像拼接/分割工具"): joins each pair of consecutive images
// of a folder (and optionally its subfolders) into one, or cuts every image in two halves numbered
// in listing or booklet order, into an export folder mirroring the image folder. The walks are
// SplitJoin::Walk on a worker thread behind the waiting dialog. Deletes itself when closed.
class BatchSplitJoinTool : public QWidget
{
    Q_OBJECT

public:
    explicit BatchSplitJoinTool(QWidget *parent = nullptr);

public slots:
    // The walks, run on the worker thread; dpi is passed on and does not change the outputs.
    void batchJoinImages(QString path, QString dstPath, int dir, int dpi, bool subFolder);
    void batchSplitImages(QString path, QString dstPath, int dir, int dpi, bool subFolder, bool isBookSort);

signals:
    void processUpdata(QString text);

private slots:
    void on_btn_load_src_clicked();
    void on_btn_load_target_clicked();
    void on_btn_join_clicked();
    void on_btn_split_clicked();

private:
    void buildForm();
    void chooseFolder(QLineEdit *field);
    // Runs a join or a split and reports its end by toast.
    void startRun(bool split);

    QLineEdit *edit_srcpath;
    QLineEdit *edit_dstpath;
    QSpinBox *spinbox_dpi;
    QRadioButton *radioButton_hor;
    QRadioButton *radioButton_ver;
    QCheckBox *checkBox_subdir;
    QFutureWatcher<void> *m_watcher;
};
