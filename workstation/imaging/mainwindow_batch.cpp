// The main window's batch image processing: the checked actions of the batch table run over the
// folder's files on a worker after the files were copied aside, with the page-number and watermark
// passes; 一键撤销 puts the copies back.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "actiontablemodel.h"
#include "backgroundtask.h"
#include "imageconversions.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imagescene.h"
#include "pagenoareasetdlg.h"
#include "pagereads.h"
#include "replacingfile.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "watermarktool.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace {

// Files are handled one after the other with a short pause, so the disk stays usable meanwhile.
const int pauseMs = 5;

void toastFailure(const QString &message)
{
    UiHelper::showToast(message, QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

QString batchTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether the orientation tag turns the page (the batch writes such a page upright even when no
// action changes it).
bool turnsUpright(int orientation)
{
    return orientation == 3 || orientation == 6 || orientation == 8;
}

// The page algorithms take 8-bit grey or colour pages; turns, flips and resolution changes move
// samples of any kind unchanged.
bool plainPage(const cv::Mat &page)
{
    return page.depth() == CV_8U && (page.channels() == 1 || page.channels() == 3);
}

bool movesSamplesOnly(const QList<stActionData> &actions)
{
    for (const stActionData &action : actions) {
        switch (action.actionCmd) {
        case IMG_OPT_ROTATE_LEFT:
        case IMG_OPT_ROTATE_RIGHT:
        case IMG_OPT_ROTATE_180:
        case IMG_OPT_FLIP_HORIZONTAL:
        case IMG_OPT_FLIP_VERTICAL:
        case IMG_OPT_DPI:
        case IMG_OPT_PAGE_NO_BATCH:
        case IMG_OPT_WATERMARK:
            break;
        default:
            if (action.checked)
                return false;
        }
    }
    return true;
}

bool checksAction(const QList<stActionData> &actions, int code)
{
    return std::any_of(actions.cbegin(), actions.cend(),
                       [code](const stActionData &a) { return a.checked && a.actionCmd == code; });
}

// Whether an action of the edit pass is checked (the stamps have passes of their own).
bool checksEdits(const QList<stActionData> &actions)
{
    return std::any_of(actions.cbegin(), actions.cend(), [](const stActionData &a) {
        return a.checked && a.actionCmd != IMG_OPT_PAGE_NO_BATCH && a.actionCmd != IMG_OPT_WATERMARK;
    });
}

bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    for (int y = 0; y < a.rows; ++y) {
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0)
            return false;
    }
    return true;
}

// The resolution a file is handled at; DPI调整 changes it for the later actions and the save.
struct Resolution
{
    int x = 0;
    int y = 0;
};

QVariant batchParameter(int code, const Resolution &dpi)
{
    switch (code) {
    case IMG_OPT_CLEAR_MARGIN: return QPoint(dpi.x, dpi.y);
    case IMG_OPT_COLOR_ADJUST: {
        const stColourParam &c = appSettings.colour;
        return QVariantList{c.contrast, c.brightness, c.saturation};
    }
    case IMG_OPT_BGCOLOR_ADJUST: {
        // A stored text that gives no colour leaves the page as it is (the operation warns).
        const QVariant text = SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor);
        return QVariant::fromValue(SettingsHelper::colorFromSettingsText(text.toString()));
    }
    case IMG_OPT_PAGE_SIZE:
        return QVariantMap{{QStringLiteral("widthMM"), appSettings.pageWidth},
                           {QStringLiteral("heightMM"), appSettings.pageHeight},
                           {QStringLiteral("mode"), appSettings.pageSizeMode},
                           {QStringLiteral("dpiX"), dpi.x},
                           {QStringLiteral("dpiY"), dpi.y}};
    default: return QVariant();
    }
}

// The passes of a run, as the journal names them.
const QString editPass = QStringLiteral("edit");
const QString numberPass = QStringLiteral("number");
const QString watermarkPass = QStringLiteral("watermark");

} // namespace

QString batchBackupFolder()
{
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    return documents.isEmpty() ? QString() : documents + QStringLiteral("/vorn_doc");
}

// ---------------------------------------------------------------- the run

void MainWindow::on_btn_batch_process_clicked()
{
    runBatchProcessing(false);
}

void MainWindow::on_btn_batch_process_checked_clicked()
{
    runBatchProcessing(true);
}

void MainWindow::runBatchProcessing(bool checkedFilesOnly)
{
    qInfo() << "开始批量处理...";
    taskCancelled = false;
    const QList<stActionData> actions = actionTableModel->getCheckedActions();
    if (actions.isEmpty()) {
        toastFailure(QStringLiteral("请先在批量修图操作列表勾选修图操作"));
        return;
    }
    const QList<stFileModelInfo> files =
        checkedFilesOnly ? fileTableModel->getCheckedFiles() : fileTableModel->getAllFiles();
    if (files.isEmpty()) {
        toastFailure(checkedFilesOnly ? QStringLiteral("请先在文件列表勾选图像") : QStringLiteral("文件列表中无图像"));
        return;
    }
    if (checkedFilesOnly)
        qDebug() << "勾选处理文件数量" << files.size();
    const bool numbering = checksAction(actions, IMG_OPT_PAGE_NO_BATCH);
    // The numbers are placed as the preview sits on the page shown; without a page there is no place.
    if (numbering && pageNumberPlacement().shownPage.isEmpty()) {
        toastFailure(QStringLiteral("未打开图片"));
        return;
    }
    // Edits of the current file waiting for a page turn go into it before it is copied aside.
    if (!savePendingEdits(true))
        return;
    undoStacks.clear();
    redoStacks.clear();
    // A run killed before its end is taken up again over the same pages: its copies are those of
    // the pages before that run, and the pages it finished are not done twice.
    batchCopies.load();
    bool resuming = false;
    // A killed undo is not taken up by a new run: its copies go only when the operator says so.
    if (batchCopies.unfinished() || batchCopies.undoUnfinished()) {
        for (const stFileModelInfo &file : files)
            resuming = resuming
                || (batchCopies.unfinished() && !batchCopies.undoUnfinished()
                    && batchCopies.copies().contains(file.dirPath + QLatin1Char('/') + file.fileName));
        // A run killed before it copied any page touched none: there is nothing to give up.
        if (!resuming && !batchCopies.copies().isEmpty()
            && UiHelper::showQuestionBox(QStringLiteral("提示"),
                                         QStringLiteral("上次批量处理未完成，继续将清除其备份，无法再一键撤销，是否继续执行"))
                   != QMessageBox::Ok)
            return;
    }
    if (!resuming) {
        batchCopies.markFinished();
        clearBatchBackup();
        if (!batchCopies.start()) {
            toastFailure(QStringLiteral("备份目录无法写入，批量处理未执行：") + batchCopies.folder());
            return;
        }
    }
    clearBatchFailures();
    runTaskWithWaitingDlg([this, files] { backupBatchFiles(files); }, QString());
    if (!batchFailures.isEmpty()) {
        // Not one page was touched.
        batchCopies.markFinished();
        toastFailure(QStringLiteral("备份失败，批量处理未执行：") + batchFailures.join(QStringLiteral("，")));
        return;
    }
    if (taskCancelled) {
        batchCopies.markFinished();
        return;
    }

    batchPageNumberPlacement = pageNumberPlacement();
    batchJournaling = true;
    runTaskWithWaitingDlg([this, files, actions] { batchProcessImages(files, actions); }, QString());
    batchJournaling = false;
    batchCopies.markFinished();
    QTimer::singleShot(300, this, &MainWindow::refreshAfterBatch);
    if (!batchBackup.isEmpty())
        ui->btn_batch_process_undo->setEnabled(true);
    if (!batchFailures.isEmpty())
        toastFailure(QStringLiteral("批量处理未完成，以下页面保存失败，保持原样：") + batchFailures.join(QStringLiteral("，")));
}

void MainWindow::offerUnfinishedBatchUndo()
{
    batchCopies.load();
    // An undo killed after its last page was back, before its journal went: it is done.
    if (batchCopies.undoDone()) {
        if (!batchCopies.clear())
            qWarning() << "batch copies not removed" << batchCopies.folder();
        return;
    }
    const bool undoKilled = batchCopies.undoUnfinished();
    if (!(batchCopies.unfinished() || undoKilled) || batchCopies.copies().isEmpty())
        return;
    batchBackup = batchCopies.copies();
    // A save killed halfway left its temporary file beside the page.
    QSet<QString> folders;
    for (const QString &page : batchBackup.keys())
        folders.insert(QFileInfo(page).absolutePath());
    for (const QString &folder : qAsConst(folders))
        ReplacingFile::removeLeftovers(folder);
    ui->btn_batch_process_undo->setEnabled(true);
    UiHelper::showToast(undoKilled ? QStringLiteral("上次一键撤销未完成，可点击“一键撤销”恢复其余页面")
                                   : QStringLiteral("上次批量处理未完成，可点击“一键撤销”恢复处理前的页面"),
                        QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
}

void MainWindow::refreshAfterBatch()
{
    reshowCurrentFile();
    marginRect->hide();
    pageNoTextItem->hide();
}

// ---------------------------------------------------------------- the worker

void MainWindow::batchProcessImages(const QList<stFileModelInfo> &files, const QList<stActionData> &actions)
{
    qDebug() << "开始批量修图：" << files.size() << batchTime();
    for (const stFileModelInfo &file : files)
        qDebug() << file.fileName;
    const int total = files.size();
    // The stamping passes run over every page the edit pass handled, also when a run taken up
    // again finds them all edited already.
    const bool numbering = checksAction(actions, IMG_OPT_PAGE_NO_BATCH);
    const bool watermarking = checksAction(actions, IMG_OPT_WATERMARK);
    const bool editing = checksEdits(actions);
    QStringList processed;
    int done = 0;
    const bool anySamples = movesSamplesOnly(actions);

    for (const stFileModelInfo &file : files) {
        const QString path = file.dirPath + QLatin1Char('/') + file.fileName;
        qInfo() << "处理文件：" << path;
        processed.append(path);
        bool unchanged = false;
        if (batchJournaling && batchCopies.isDone(editPass, path)) {
            qInfo() << "已处理，跳过:" << path;
            ++done;
            continue;
        }
        // A page that cannot be read (gone since the run began, cut short, damaged) is never
        // edited or saved: it is named among the failures.
        PageFile pageFile(path);
        if (!pageFile.isOpen()) {
            qWarning() << "无法读取:" << path << pageFile.reason();
            listBatchFailure(path);
            continue;
        }
        const stImageInfo info = pageFile.info(0);
        qDebug() << path << "初始dpi：" << info.xResolution << info.yResolution;
        if (info.xResolution == 0 || info.yResolution == 0) {
            qWarning() << "图像损坏，DPI为0:" << path;
            continue;
        }
        // A page no action changes is not written again: each saving of a JPEG page loses a little.
        if (!editing && !turnsUpright(info.orientation)) {
            ++done;
            BackgroundTask::reportProgress(taskWatcher, QStringLiteral("%1/%2").arg(done).arg(total));
            continue;
        }
        try {
            // A file of several pages would keep only the first.
            if (pageFile.pageCount() > 1) {
                qWarning() << "多页文件，未处理:" << path;
                continue;
            }
            QImage decoded;
            if (!pageFile.read(0, decoded)) {
                qWarning() << "无法读取:" << path << pageFile.reason();
                listBatchFailure(path);
                continue;
            }
            cv::Mat page = PageReads::toMat(decoded, PageReads::MatForm::Unchanged);
            decoded = QImage();
            if (page.empty()) {
                qWarning() << "imread failed" << path;
                listBatchFailure(path);
                continue;
            }
            if (!plainPage(page) && !anySamples) {
                qWarning() << "16位或带透明通道的图像，未处理:" << path;
                continue;
            }
            const cv::Mat read = page.clone();
            Resolution dpi{info.xResolution, info.yResolution};
            // The page keeps its physical size through every quarter turn.
            if (ImageHelper::turnUpright(page, info.orientation))
                std::swap(dpi.x, dpi.y);
            int step = 0;
            for (const stActionData &action : actions) {
                const int code = action.actionCmd;
                if (!action.checked || code == IMG_OPT_PAGE_NO_BATCH || code == IMG_OPT_WATERMARK)
                    continue;
                qInfo() << QStringLiteral("动作%1：%2").arg(++step).arg(action.actionName);
                if (code == IMG_OPT_DPI) {
                    dpi = {appSettings.dpiX, appSettings.dpiY};
                } else {
                    applyImgOperation(page, code, batchParameter(code, dpi));
                    if (turnsByQuarter(code))
                        std::swap(dpi.x, dpi.y);
                }
            }
            unchanged = dpi.x == info.xResolution && dpi.y == info.yResolution && samePixels(page, read);
            if (unchanged) {
                qInfo() << "页面未改变，不重写:" << path;
            } else {
                Magick::Image image = CVMat2Magick(page);
                if (!image.isValid()) {
                    qWarning() << "CVMat2Magick failed:" << path;
                    ++done;
                    continue;
                }
                if (batchJournaling && !batchCopies.begin(editPass, path)) {
                    qWarning() << "批量处理记录无法写入，未保存:" << path;
                    listBatchFailure(path);
                } else if (QString refusal; !ImageMagickHelper::saveImage(path, image, dpi.x, dpi.y, info.type, &refusal)) {
                    qWarning() << "保存失败:" << path << refusal;
                    listBatchFailure(path, refusal);
                } else if (batchJournaling) {
                    batchCopies.finish(editPass, path);
                }
            }
        } catch (const cv::Exception &e) {
            qWarning() << "批量处理失败:" << path << e.what();
            continue;
        } catch (const Magick::Exception &e) {
            qWarning() << "批量处理失败:" << path << e.what();
            continue;
        }
        if (taskCancelled)
            return;
        ++done;
        BackgroundTask::reportProgress(taskWatcher, QStringLiteral("%1/%2").arg(done).arg(total));
        if (!unchanged)
            QThread::msleep(pauseMs);
    }

    if (numbering) {
        qDebug() << "start add page no";
        batchStampPageNumbers(processed);
    }
    if (watermarking) {
        qDebug() << "start add watermark";
        batchStampWatermarks(processed);
    }
    if (batchFailures.isEmpty())
        qDebug() << "批量修图完成：" << batchTime();
    else
        qWarning() << "批量修图未完成，保存失败：" << batchFailures.size();
}

void MainWindow::clearBatchFailures()
{
    batchFailures.clear();
    batchFailedPages.clear();
}

void MainWindow::listBatchFailure(const QString &path, const QString &refusal)
{
    if (batchFailedPages.contains(path))
        return;
    batchFailedPages.insert(path);
    batchFailures.append(ImageMagickHelper::failedPageText(fileNameOf(path), refusal));
}

bool MainWindow::batchFailed(const QString &path) const
{
    return batchFailedPages.contains(path);
}

void MainWindow::batchStampPageNumbers(QStringList paths)
{
    const stPageNoInfo settings = appSettings.pageNo;
    const PageNumberPlacement placement = batchPageNumberPlacement;
    int number = settings.startNo;
    for (const QString &path : paths) {
        // A page numbered before a kill keeps its number, and the next page its own. A page an
        // earlier pass could not read or save stays as it was and, as a page that cannot be read,
        // takes no number.
        if (batchJournaling && batchCopies.isDone(numberPass, path)) {
            ++number;
            continue;
        }
        if (batchFailed(path))
            continue;
        PageStamp::Page page;
        QString unreadable;
        if (!PageStamp::read(path, page, &unreadable)) {
            // A page that cannot be read is never numbered over: it is named among the failures.
            if (!unreadable.isEmpty())
                listBatchFailure(path);
            continue;
        }
        if (!PageStamp::drawPageNumber(page.picture, pageNumberText(settings, number), placement))
            continue;
        QString refusal;
        if ((batchJournaling && !batchCopies.begin(numberPass, path)) || !PageStamp::write(path, page, &refusal)) {
            qWarning() << "页码保存失败:" << path << refusal;
            listBatchFailure(path, refusal);
        } else if (batchJournaling) {
            batchCopies.finish(numberPass, path);
        }
        BackgroundTask::reportProgress(taskWatcher, fileNameOf(path));
        ++number;
    }
}

void MainWindow::batchStampWatermarks(QStringList paths)
{
    const WMParameter settings = appSettings.watermark;
    for (const QString &path : paths) {
        if ((batchJournaling && batchCopies.isDone(watermarkPass, path)) || batchFailed(path))
            continue;
        QString refusal;
        if ((batchJournaling && !batchCopies.begin(watermarkPass, path)) || !stampWatermark(path, settings, &refusal)) {
            qWarning() << "水印保存失败:" << path << refusal;
            listBatchFailure(path, refusal);
        } else if (batchJournaling) {
            batchCopies.finish(watermarkPass, path);
        }
        BackgroundTask::reportProgress(taskWatcher, fileNameOf(path));
    }
}

// ---------------------------------------------------------------- the page-number command

void MainWindow::batchAddPageNumbers()
{
    const QStringList paths = fileTableModel->getCheckedFilePaths();
    if (paths.isEmpty()) {
        toastFailure(QStringLiteral("请先在文件列表勾选图像"));
        return;
    }
    if (pageNumberPlacement().shownPage.isEmpty()) {
        toastFailure(QStringLiteral("未打开图片"));
        return;
    }
    pageNoTextItem->show();
    PageNoAreaSetDlg dialog(2, this);
    connectPageNumberDialog(&dialog);
    if (dialog.exec() == QDialog::Accepted && savePendingEdits(true)) {
        batchPageNumberPlacement = pageNumberPlacement();
        clearBatchFailures();
        runTaskWithWaitingDlg([this, paths] { batchStampPageNumbers(paths); }, QString());
        if (!batchFailures.isEmpty())
            toastFailure(QStringLiteral("以下页面保存失败，保持原样：") + batchFailures.join(QStringLiteral("，")));
        reshowCurrentFile();
    }
    pageNoTextItem->hide();
    scene->update();
}

// ---------------------------------------------------------------- backup and one-click undo

void MainWindow::backupBatchFiles(const QList<stFileModelInfo> &files)
{
    for (const stFileModelInfo &file : files) {
        qDebug() << file.fileName;
        if (taskCancelled) {
            qDebug() << "已取消";
            return;
        }
        BackgroundTask::reportProgress(taskWatcher, QStringLiteral("正在备份：") + file.fileName);
        const QString source = file.dirPath + QLatin1Char('/') + file.fileName;
        qDebug() << "入栈：" << source;
        const bool copied = batchCopies.backUp(source);
        batchBackup = batchCopies.copies();
        if (!copied) {
            qWarning() << "文件拷贝失败" << source;
            listBatchFailure(source);
            return;
        }
        QThread::msleep(pauseMs);
    }
}

BatchBackup::Restore MainWindow::restoreBatchCopy(const QString &path)
{
    const BatchBackup::Restore restored = batchCopies.restore(path, batchBackup.value(path));
    if (restored == BatchBackup::Restore::NotRestored)
        return restored;
    batchBackup.remove(path);
    // Every page is back: the copies and the journal have done their work.
    if (batchBackup.isEmpty())
        batchCopies.clear();
    return restored;
}

void MainWindow::on_btn_batch_process_undo_clicked()
{
    if (UiHelper::showQuestionBox(QStringLiteral("提示"),
                                  QStringLiteral("一键撤销将撤销当前文件夹下所有影像文件的修改，是否继续执行"))
        != QMessageBox::Ok)
        return;
    // The pages are put back from their copies: the shown page's edits are settled first.
    if (!savePendingEdits(true))
        return;
    bool complete = false;
    QStringList failed;
    QStringList unchanged;
    batchCopies.beginUndo();
    runTaskWithWaitingDlg([&] { complete = restoreBatchBackup(failed, unchanged); }, QString());
    const QString separator = QStringLiteral("，");
    QStringList told;
    if (!failed.isEmpty())
        told << QStringLiteral("撤销失败，文件未恢复：") + failed.join(separator);
    if (!unchanged.isEmpty())
        told << QStringLiteral("以下页面未被批量处理修改，无需恢复：") + unchanged.join(separator);
    if (!told.isEmpty())
        UiHelper::showToast(told.join(QStringLiteral("；")), failed.isEmpty() ? QStringLiteral("#0000FF") : QStringLiteral("#FF0000"),
                            QStringLiteral("#FFFFFF"));
    // The reload discards the backup, so it waits while a copy is still needed.
    if (complete && failed.isEmpty()) {
        const QModelIndex folder = ui->tv_folder->currentIndex();
        on_tv_folder_row_changed(folder, folder);
    }
    if (batchBackup.isEmpty())
        ui->btn_batch_process_undo->setEnabled(false);
    reshowCurrentFile();
}

bool MainWindow::restoreBatchBackup(QStringList &failedFiles, QStringList &unchangedFiles)
{
    taskCancelled = false;
    for (const QString &path : batchBackup.keys()) {
        if (taskCancelled)
            return false;
        switch (restoreBatchCopy(path)) {
        case BatchBackup::Restore::NotRestored: failedFiles.append(fileNameOf(path)); break;
        case BatchBackup::Restore::NeverChanged: unchangedFiles.append(fileNameOf(path)); break;
        case BatchBackup::Restore::Restored: break;
        }
        QThread::msleep(pauseMs);
    }
    return true;
}
