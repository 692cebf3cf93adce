/*
 * Builds the image conversion dialog and runs its thirteen conversions. Each mode button has a
 * slot that passes its mode number to runMode, which calls startConvertTask and then shows the
 * toast for the outcome. startConvertTask checks the image folder, asks for a save folder and runs
 * a BatchConvert::Walk on a worker thread behind a waiting dialog. The walk's failures and their
 * reasons are copied into members when it is over, and showErrLogs lists them. One table, indexed
 * by mode, supplies the buttons and the toasts, so its order must follow the ConvertMode enum.
 */
#include "imageconvertdlg.h"

#include "backgroundtask.h"
#include "batchconvert.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

// Raised by the waiting dialog's cancel and read by the walk on the worker, hence atomic. It keeps
// its value after a run, so runMode can still tell whether that run was cancelled.
std::atomic<bool> taskIscanceled{false};

namespace {

// The thirteen buttons: object name, text, grid place, and the toasts of their runs.
struct ModeButton
{
    const char *name;
    const char *text;
    // The place counts within one of two grids, so a conversion and a merge may share it:
    // btn_convert2jpg and btn_merge2tif both sit at 0, 0.
    int row;
    int column;
    const char *done;
    const char *cancelled;
};

// The index is the mode: MergeTif is 7, and entry 7 is btn_merge2tif. A mode added to the enum
// needs its entry at the same position, and each name needs a slot called on_<name>_clicked.
const ModeButton modeButtons[] = {
    {"btn_convert2jpg", "转为JPG", 0, 0, "转换为JPG文件已完成", "转换为JPG文件任务已取消"},
    {"btn_convert2tif", "转为TIF", 0, 1, "转换为TIF文件已完成", "转换为TIF文件任务已取消"},
    {"btn_convert2pdf", "转为PDF", 1, 0, "转换为PDF格式已完成", "转换为PDF格式已取消"},
    {"btn_convert2pdf2", "转为双层PDF", 1, 1, "转换为PDF格式已完成", "转换为PDF格式已取消"},
    {"btn_convert2ofd", "转为OFD", 2, 0, "转换为OFD格式已完成", "转换为OFD格式已取消"},
    {"btn_convert2ofd2", "转为双层OFD", 2, 1, "转换为OFD格式已完成", "转换为OFD格式已取消"},
    {"btn_convert2txt", "OCR输出为TXT", 3, 0, "转换为TXT格式已完成", "转换为TXT格式已取消"},
    {"btn_merge2tif", "合并为多页TIF", 0, 0, "合并为多页TIF文件已完成", "合并为多页TIF文件任务已取消"},
    {"btn_merge2pdf", "合并为PDF", 1, 0, "合并为PDF文件已完成", "合并为PDF文件任务已取消"},
    {"btn_merge2pdf2", "合并为双层PDF", 1, 1, "合并为双层文件已完成", "合并为双层PDF文件任务已取消"},
    {"btn_merge2ofd", "合并为OFD", 2, 0, "合并为OFD文件已完成", "合并为OFD文件任务已取消"},
    {"btn_merge2ofd2", "合并为双层OFD", 2, 1, "合并为双层OFD文件已完成", "合并为双层OFD文件任务已取消"},
    {"btn_merge2txt", "OCR合并输出为TXT", 3, 0, "合并输出为TXT格式已完成", "合并输出为TXT格式已取消"},
};

const char *const buttonStyle =
    "QPushButton{background:#ffffff;border:1px solid #c8c8c8;border-radius:3px;}"
    "QPushButton:hover{background:#2A82E4;color:#ffffff;}";

QString clockText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QLabel *heading(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // The label's font is copied, changed and set back, so its family stays as inherited.
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(11);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:#666666;"));
    return label;
}

} // namespace

ImageConvertDlg::ImageConvertDlg(QWidget *parent)
    : QDialog(parent)
    , watcher(new QFutureWatcher<void>(this))
{
    // Comes first because the lines below use widgets it creates, and connectSlotsByName needs
    // their object names.
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lb_starttime->clear();
    lb_endtime->clear();
    edit_log->hide();
    // clicked fires for the user's clicks and not for setChecked, so the starting state set in
    // buildForm has to be read once here.
    isRecursive = checkBox_subdir->isChecked();
    connect(checkBox_subdir, &QCheckBox::clicked, this, [this](bool checked) { isRecursive = checked; });
    QMetaObject::connectSlotsByName(this);
}

void ImageConvertDlg::buildForm()
{
    setWindowTitle(QStringLiteral("影像转换工具"));
    resize(918, 431);
    setMinimumSize(519, 300);
    setStyleSheet(QStringLiteral("ImageConvertDlg{background:#ffffff;}"));
    auto *layout = new QVBoxLayout(this);

    auto *load = new QPushButton(QStringLiteral("载入数据目录"), this);
    load->setObjectName(QStringLiteral("btn_loadFolder"));
    load->setMinimumHeight(35);
    load->setStyleSheet(QStringLiteral("background:#3e5ce1;color:#ffffff;"));
    lineEdit_path = new QLineEdit(this);
    lineEdit_path->setObjectName(QStringLiteral("lineEdit_path"));
    lineEdit_path->setMinimumHeight(26);
    checkBox_subdir = new QCheckBox(QStringLiteral("递归子文件夹"), this);
    checkBox_subdir->setObjectName(QStringLiteral("checkBox_subdir"));
    checkBox_subdir->setChecked(true);
    layout->addWidget(load);
    layout->addWidget(lineEdit_path);
    layout->addWidget(checkBox_subdir);

    auto *panels = new QHBoxLayout;
    QGridLayout *grids[2];
    const char *frames[] = {"frame_convert", "frame_merge"};
    const char *headings[][2] = {{"  图片转换", "label"}, {"  图片合并", "label_6"}};
    // Pass 0 makes the panel for conversions, pass 1 the one for merges. Both grids must stand
    // before the mode buttons are handed out to them.
    for (int i = 0; i < 2; ++i) {
        auto *frame = new QFrame(this);
        frame->setObjectName(QString::fromLatin1(frames[i]));
        frame->setFrameShape(QFrame::StyledPanel);
        // The selector names this one frame, so the background rule does not spread to the label
        // and buttons inside it.
        frame->setStyleSheet(QStringLiteral("QFrame#%1{background:#f5f7fa;}").arg(frames[i]));
        auto *column = new QVBoxLayout(frame);
        column->addWidget(heading(QString::fromUtf8(headings[i][0]), QString::fromLatin1(headings[i][1]), frame));
        grids[i] = new QGridLayout;
        column->addLayout(grids[i]);
        column->addStretch();
        panels->addWidget(frame);
    }
    layout->addLayout(panels);
    for (int mode = 0; mode <= BatchConvert::MergeTxt; ++mode) {
        const ModeButton &b = modeButtons[mode];
        auto *button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setMinimumSize(130, 35);
        button->setMaximumWidth(150);
        button->setStyleSheet(QString::fromLatin1(buttonStyle));
        // A mode with one output per image goes to the left grid, one with an output per folder to
        // the right. Adding the button makes the frame its parent; connectSlotsByName still finds
        // it, as it searches children at every depth.
        grids[BatchConvert::perFile(mode) ? 0 : 1]->addWidget(button, b.row, b.column);
    }

    edit_log = new QTextEdit(this);
    edit_log->setObjectName(QStringLiteral("edit_log"));
    layout->addWidget(edit_log);
    auto *status = new QStatusBar(this);
    lb_starttime = new QLabel(status);
    lb_starttime->setObjectName(QStringLiteral("lb_starttime"));
    lb_endtime = new QLabel(status);
    lb_endtime->setObjectName(QStringLiteral("lb_endtime"));
    status->addWidget(lb_starttime);
    status->addWidget(lb_endtime);
    layout->addWidget(status);
}

// A dismissed chooser leaves the path as it was. The tooltip repeats the path for when it is
// longer than the field.
void ImageConvertDlg::on_btn_loadFolder_clicked()
{
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    if (chosen.isEmpty())
        return;
    loadPath = chosen;
    lineEdit_path->setText(loadPath);
    lineEdit_path->setToolTip(loadPath);
}

// Returns false when no run was started: the folder is unusable or the save folder chooser was
// dismissed. A run that was cancelled or had failures still returns true.
bool ImageConvertDlg::startConvertTask(int mode)
{
    errLogs.clear();
    // The field is read again because the path may have been typed or edited since a folder was
    // chosen.
    loadPath = lineEdit_path->text();
    if (loadPath.isEmpty() || !QFileInfo(loadPath).isDir()) {
        UiHelper::showToast(QStringLiteral("目录为空或目录不存在"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
        return false;
    }
    const QString saveDir = UiHelper::getExistingDirectory(this, QStringLiteral("选择保存目录"));
    if (saveDir.isEmpty())
        return false;
    lb_starttime->setText(QStringLiteral("开始时间:") + clockText());

    WaitingDlg dialog;
    // This sets the global pool for the whole program and stays in force after the run. The walk
    // converts as many images of a folder at a time as that pool has threads, so here up to eight.
    QThreadPool::globalInstance()->setMaxThreadCount(8);
    qDebug() << "pre task main" << QThread::currentThreadId();
    BatchConvert::Options options{loadPath, saveDir, mode, isRecursive};
    // The job fills these two locals by reference, so they must outlive it. The members that the
    // dialog reads are set only afterwards, on the GUI thread.
    QStringList failures;
    QHash<QString, QString> reasons;
    // A local copy of the pointer lets the job report progress without capturing the dialog
    // itself.
    QFutureWatcher<void> *const reporter = watcher;
    // Lowered before the cancel is connected and the job starts; a flag left up by a cancelled run
    // would stop this one at its first folder with images.
    taskIscanceled = false;
    // The cancel (or Escape) only raises the flag: the walk reads it before each folder with images.
    connect(&dialog, &WaitingDlg::sigCancel, &dialog, [] { taskIscanceled = true; }, Qt::DirectConnection);
    BackgroundTask::execWhileRunning(dialog, *watcher, [options, &failures, &reasons, reporter] {
        BatchConvert::Walk walk(options, taskIscanceled,
                                [reporter](const QString &text) { BackgroundTask::reportProgress(reporter, text); });
        walk.run();
        // Copied out here because the walk is local to the job and is gone when the job returns.
        failures = walk.failures();
        for (const QString &output : qAsConst(failures))
            reasons.insert(output, walk.whyFailed(output));
    });
    errLogs = failures;
    errReasons = reasons;

    lb_endtime->setText(QStringLiteral("结束时间:") + clockText());
    showErrLogs();
    return true;
}

// The log box starts hidden and is shown at the first run with failures. A run without any just
// empties it and leaves its visibility alone.
void ImageConvertDlg::showErrLogs()
{
    qDebug() << "ImageConvertDlg::showErrLogs" << errLogs.size();
    edit_log->clear();
    if (errLogs.isEmpty())
        return;
    edit_log->append(QStringLiteral("以下文件转换失败："));
    // Each output on its line, with the page a converter could not read where it told.
    for (const QString &line : qAsConst(errLogs)) {
        const QString why = errReasons.value(line);
        // With a reason the line reads as the output path followed by the reason in full-width
        // brackets; an empty reason leaves the bare path.
        edit_log->append(why.isEmpty() ? line : line + QStringLiteral("（%1）").arg(why));
    }
    edit_log->setVisible(true);
}

// The toast depends only on whether the run was cancelled; outputs that failed are listed in the
// log box, which startConvertTask has filled by then.
void ImageConvertDlg::runMode(int mode)
{
    if (!startConvertTask(mode))
        return;
    const ModeButton &b = modeButtons[mode];
    UiHelper::showToast(QString::fromUtf8(taskIscanceled ? b.cancelled : b.done), QStringLiteral("#0000FF"),
                        QStringLiteral("#FFFFFF"));
}

// These slots are tied to their buttons by name alone, so renaming one without its table entry
// still compiles but leaves the button doing nothing.
void ImageConvertDlg::on_btn_convert2jpg_clicked() { runMode(BatchConvert::ToJpg); }
void ImageConvertDlg::on_btn_convert2tif_clicked() { runMode(BatchConvert::ToTif); }
void ImageConvertDlg::on_btn_convert2pdf_clicked() { runMode(BatchConvert::ToPdf); }
void ImageConvertDlg::on_btn_convert2pdf2_clicked() { runMode(BatchConvert::ToDoublePdf); }
void ImageConvertDlg::on_btn_convert2ofd_clicked() { runMode(BatchConvert::ToOfd); }
void ImageConvertDlg::on_btn_convert2ofd2_clicked() { runMode(BatchConvert::ToDoubleOfd); }
void ImageConvertDlg::on_btn_convert2txt_clicked() { runMode(BatchConvert::ToTxt); }
void ImageConvertDlg::on_btn_merge2tif_clicked() { runMode(BatchConvert::MergeTif); }
void ImageConvertDlg::on_btn_merge2pdf_clicked() { runMode(BatchConvert::MergePdf); }
void ImageConvertDlg::on_btn_merge2pdf2_clicked() { runMode(BatchConvert::MergeDoublePdf); }
void ImageConvertDlg::on_btn_merge2ofd_clicked() { runMode(BatchConvert::MergeOfd); }
void ImageConvertDlg::on_btn_merge2ofd2_clicked() { runMode(BatchConvert::MergeDoubleOfd); }
void ImageConvertDlg::on_btn_merge2txt_clicked() { runMode(BatchConvert::MergeTxt); }
