/*
 * Builds the window for joining or splitting folders of images and starts the runs. Both action
 * buttons lead to startRun, which reads the form, checks the two folders and hands the matching
 * batch method to a worker thread while a waiting dialog is up. The batch method runs a
 * SplitJoin::Walk, whose progress texts come back through the processUpdata signal and whose
 * failures gather in a global list. That list must be emptied, and the cancel flag lowered, before
 * a walk starts; both are read again once it has ended, to choose the closing toast.
 */
#include "batchsplitjointool.h"

#include "backgroundtask.h"
#include "splitjoin.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>

// Atomic because the dialog's side raises it on the GUI thread while the walk reads it on the
// worker.
std::atomic<bool> splitJoinCanceled{false};
QStringList splitJoinFailures;
QString splitJoinRootPath;

namespace {

const QString red = QStringLiteral("#FF0000");
const QString blue = QStringLiteral("#0000FF");
const QString white = QStringLiteral("#FFFFFF");

bool existingFolder(const QString &text)
{
    return !text.isEmpty() && QFileInfo(text).isDir();
}

} // namespace

// The form has to exist before connectSlotsByName runs, since that call looks up child widgets by
// object name and ties each one to its on_<name>_clicked slot.
BatchSplitJoinTool::BatchSplitJoinTool(QWidget *parent)
    : QWidget(parent)
    , m_watcher(new QFutureWatcher<void>(this))
{
    buildForm();
    setAttribute(Qt::WA_DeleteOnClose);
    QMetaObject::connectSlotsByName(this);
}

void BatchSplitJoinTool::buildForm()
{
    setWindowTitle(QStringLiteral("图像拼接/分割工具"));
    resize(500, 183);
    setFixedWidth(500);
    setMaximumHeight(183);
    setStyleSheet(QStringLiteral("BatchSplitJoinTool{background:#ffffff;}"));
    auto *form = new QFormLayout(this);
    // Adds one labelled row and returns only its edit, which a member keeps for startRun. The
    // "..." button needs no member: its object name is what links it to its slot.
    const auto folderRow = [this, form](const QString &label, const QString &field, const QString &button) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(field);
        auto *choose = new QPushButton(QStringLiteral("..."), this);
        choose->setObjectName(button);
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(choose);
        form->addRow(label, row);
        return edit;
    };
    edit_srcpath = folderRow(QStringLiteral("图像目录："), QStringLiteral("edit_srcpath"), QStringLiteral("btn_load_src"));
    edit_dstpath = folderRow(QStringLiteral("导出目录："), QStringLiteral("edit_dstpath"), QStringLiteral("btn_load_target"));
    spinbox_dpi = new QSpinBox(this);
    spinbox_dpi->setObjectName(QStringLiteral("spinbox_dpi"));
    spinbox_dpi->setRange(75, 1200);
    spinbox_dpi->setSingleStep(50);
    spinbox_dpi->setValue(300);
    form->addRow(QStringLiteral("图像dpi："), spinbox_dpi);
    radioButton_hor = new QRadioButton(QStringLiteral("横向"), this);
    radioButton_hor->setObjectName(QStringLiteral("radioButton_hor"));
    radioButton_ver = new QRadioButton(QStringLiteral("纵向"), this);
    radioButton_ver->setObjectName(QStringLiteral("radioButton_ver"));
    // The group keeps exactly one direction checked, so startRun can test the horizontal button
    // alone and take vertical for granted otherwise.
    auto *directions = new QButtonGroup(this);
    directions->addButton(radioButton_hor);
    directions->addButton(radioButton_ver);
    radioButton_hor->setChecked(true);
    auto *directionRow = new QHBoxLayout;
    directionRow->addWidget(radioButton_hor);
    directionRow->addWidget(radioButton_ver);
    directionRow->addStretch();
    form->addRow(QStringLiteral("拼拆方向："), directionRow);
    checkBox_subdir = new QCheckBox(QStringLiteral("递归子文件夹"), this);
    checkBox_subdir->setObjectName(QStringLiteral("checkBox_subdir"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(checkBox_subdir);
    buttons->addStretch();
    // Object name, caption and value of the "state" property, which a style sheet can select on.
    // The captions are not ASCII and so go through fromUtf8.
    const char *names[][3] = {{"btn_join", "图像拼接", "blue"}, {"btn_split", "图像分割", "blue_dark"}};
    for (const auto &b : names) {
        auto *button = new QPushButton(QString::fromUtf8(b[1]), this);
        button->setObjectName(QString::fromLatin1(b[0]));
        button->setFixedHeight(28);
        button->setProperty("state", QString::fromLatin1(b[2]));
        buttons->addWidget(button);
    }
    form->addRow(buttons);
}

void BatchSplitJoinTool::chooseFolder(QLineEdit *field)
{
    // A dismissed chooser changes nothing.
    const QString chosen = UiHelper::getExistingDirectory(this, QString());
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void BatchSplitJoinTool::on_btn_load_src_clicked()
{
    chooseFolder(edit_srcpath);
}

void BatchSplitJoinTool::on_btn_load_target_clicked()
{
    chooseFolder(edit_dstpath);
}

void BatchSplitJoinTool::on_btn_join_clicked()
{
    startRun(false);
}

void BatchSplitJoinTool::on_btn_split_clicked()
{
    startRun(true);
}

// Called on the worker thread, so it touches no widget and reports only by signal. The braces fill
// the walk's options by position; the last one is the book order, which a join leaves false.
void BatchSplitJoinTool::batchJoinImages(QString path, QString dstPath, int dir, int dpi, bool subFolder)
{
    SplitJoin::Walk walk({path, dstPath, dir, dpi, subFolder, false}, splitJoinCanceled,
                         [this](const QString &text) { emit processUpdata(text); });
    walk.join();
    // Appends rather than replaces, which is why startRun clears the list before each run.
    splitJoinFailures << walk.failures();
}

// Works as batchJoinImages does, but passes on the user's choice of book order and calls split().
void BatchSplitJoinTool::batchSplitImages(QString path, QString dstPath, int dir, int dpi, bool subFolder,
                                          bool isBookSort)
{
    SplitJoin::Walk walk({path, dstPath, dir, dpi, subFolder, isBookSort}, splitJoinCanceled,
                         [this](const QString &text) { emit processUpdata(text); });
    walk.split();
    splitJoinFailures << walk.failures();
}

// The steps are: lower the shared state, copy the form, refuse bad folders, run the walk behind
// the dialog, then report. An early return leaves before any walk has started.
void BatchSplitJoinTool::startRun(bool split)
{
    bool bookOrder = false;
    // Only a split numbers its halves, so only a split asks about book order; any answer but Ok
    // means listing order.
    if (split)
        bookOrder = UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("是否执行书籍排序？")) == QMessageBox::Ok;
    splitJoinCanceled = false;
    splitJoinFailures.clear();
    // The form is read here, on the GUI thread, because widgets must not be used from the worker.
    // The job below gets copies.
    const QString source = edit_srcpath->text();
    const QString target = edit_dstpath->text();
    const int dpi = spinbox_dpi->value();
    const bool subFolder = checkBox_subdir->isChecked();
    // Horizontal is passed to the walk as 1, vertical as 0.
    const int direction = radioButton_hor->isChecked() ? 1 : 0;
    if (!existingFolder(source)) {
        UiHelper::showToast(QStringLiteral("图像目录不存在"), red, white);
        return;
    }
    if (!existingFolder(target)) {
        UiHelper::showToast(QStringLiteral("导出目录不存在"), red, white);
        return;
    }
    // Outputs inside the image folder would replace sources and be walked again.
    const QString refused = SplitJoin::refusal(source, target);
    // An empty text means the pair of folders is accepted; otherwise the text itself is shown as
    // the reason.
    if (!refused.isEmpty()) {
        UiHelper::showToast(refused, red, white);
        return;
    }
    splitJoinRootPath = source;

    WaitingDlg dialog;
    // The cancel raises the flag, read before each pair or image, and the dialog says it is
    // cancelling until the walk has run out.
    BackgroundTask::cancelInto(dialog, splitJoinCanceled);
    // The signal is emitted on the worker while the dialog lives on the GUI thread, so Qt queues
    // each text and the dialog is updated on its own thread.
    const QMetaObject::Connection progress = connect(this, &BatchSplitJoinTool::processUpdata, &dialog,
                                                     &WaitingDlg::processUpdate);
    BackgroundTask::execWhileRunning(dialog, *m_watcher, [=] {
        QThread::msleep(50);
        if (split)
            batchSplitImages(source, target, direction, dpi, subFolder, bookOrder);
        else
            batchJoinImages(source, target, direction, dpi, subFolder);
    });
    disconnect(progress);

    // Cancelling is tested first, so a cancelled run shows only that toast even if some outputs
    // had already failed. The flag is lowered again at once.
    if (splitJoinCanceled) {
        splitJoinCanceled = false;
        UiHelper::showToast(QStringLiteral("已取消"), red, white);
    } else if (!splitJoinFailures.isEmpty()) {
        UiHelper::showToast((split ? QStringLiteral("图像分割失败") : QStringLiteral("图像合并失败"))
                                + splitJoinFailures.join(QLatin1Char('\n')),
                            blue, white);
    } else {
        UiHelper::showToast(split ? QStringLiteral("图像分割完成") : QStringLiteral("图像合并完成"), blue, white);
    }
}
