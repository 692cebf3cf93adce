// The main window's batch image processing: the checked actions of the batch table run over the
// folder's files on a worker after the files were copied aside, with the page-number and watermark
// passes; 一键撤销 puts the copies back.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "actiontablemodel.h"
#include "backgroundtask.h"
#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "imagescene.h"
#include "pagenoareasetdlg.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "watermarktool.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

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

void turnUpright(cv::Mat &page, int orientation)
{
    if (orientation == 3)
        cv::rotate(page, page, cv::ROTATE_180);
    else if (orientation == 6)
        cv::rotate(page, page, cv::ROTATE_90_CLOCKWISE);
    else if (orientation == 8)
        cv::rotate(page, page, cv::ROTATE_90_COUNTERCLOCKWISE);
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

bool isMultiPage(const QString &path)
{
    return cv::imcount(QFile::encodeName(path).toStdString(), cv::IMREAD_ANYCOLOR) > 1;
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

// Copies a file to a new name; an existing file there is left and the copy fails. The kernel copies
// the bytes, without a pass through our memory.
bool copyToNewFile(const QString &from, const QString &to)
{
    std::error_code error;
    return std::filesystem::copy_file(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                                      std::filesystem::copy_options::none, error)
           && !error;
}

// Renames from over to in one step. Across file systems the copy is first brought beside the file
// under a name of its own, so the file is still replaced in one step and never left missing.
bool replaceFile(const QString &from, const QString &to)
{
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(QFile::encodeName(from).constData(), target.constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const QString staged = to + QStringLiteral(".vorn_restore");
    QFile::remove(staged);
    if (!copyToNewFile(from, staged))
        return false;
    if (std::rename(QFile::encodeName(staged).constData(), target.constData()) != 0) {
        QFile::remove(staged);
        return false;
    }
    QFile::remove(from);
    return true;
}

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
    const bool numbering = std::any_of(actions.cbegin(), actions.cend(), [](const stActionData &a) {
        return a.actionCmd == IMG_OPT_PAGE_NO_BATCH;
    });
    // The numbers are placed as the preview sits on the page shown; without a page there is no place.
    if (numbering && pageNumberPlacement().shownPage.isEmpty()) {
        toastFailure(QStringLiteral("未打开图片"));
        return;
    }
    // Edits of the current file waiting for a page turn go into it before it is copied aside.
    savePendingEdits();
    clearBatchBackup();

    runTaskWithWaitingDlg([this, files] { backupBatchFiles(files); }, QString());
    if (taskCancelled)
        return;

    batchPageNumberPlacement = pageNumberPlacement();
    runTaskWithWaitingDlg([this, files, actions] { batchProcessImages(files, actions); }, QString());
    QTimer::singleShot(300, this, &MainWindow::refreshAfterBatch);
    if (!batchBackup.isEmpty())
        ui->btn_batch_process_undo->setEnabled(true);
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
    QStringList processed;
    bool numbering = false;
    bool watermarking = false;
    int done = 0;
    const bool anySamples = movesSamplesOnly(actions);

    for (const stFileModelInfo &file : files) {
        const QString path = file.dirPath + QLatin1Char('/') + file.fileName;
        qInfo() << "处理文件：" << path;
        processed.append(path);
        stImageInfo info;
        if (!ImageMagickHelper::readImageInfo(path, info)) {
            qWarning() << "无法读取元数据:" << path;
            continue;
        }
        qDebug() << path << "初始dpi：" << info.xResolution << info.yResolution;
        if (info.xResolution == 0 || info.yResolution == 0) {
            qWarning() << "图像损坏，DPI为0:" << path;
            continue;
        }
        try {
            // A file of several pages would keep only the first.
            if (isMultiPage(path)) {
                qWarning() << "多页文件，未处理:" << path;
                continue;
            }
            cv::Mat page = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
            if (page.empty()) {
                qWarning() << "imread failed" << path;
                continue;
            }
            if (!plainPage(page) && !anySamples) {
                qWarning() << "16位或带透明通道的图像，未处理:" << path;
                continue;
            }
            turnUpright(page, info.orientation);
            Resolution dpi{info.xResolution, info.yResolution};
            int step = 0;
            for (const stActionData &action : actions) {
                if (!action.checked)
                    continue;
                const int code = action.actionCmd;
                if (code == IMG_OPT_PAGE_NO_BATCH) {
                    numbering = true;
                    continue;
                }
                if (code == IMG_OPT_WATERMARK) {
                    watermarking = true;
                    continue;
                }
                qInfo() << QStringLiteral("动作%1：%2").arg(++step).arg(action.actionName);
                if (code == IMG_OPT_DPI)
                    dpi = {appSettings.dpiX, appSettings.dpiY};
                else
                    applyImgOperation(page, code, batchParameter(code, dpi));
            }
            Magick::Image image = CVMat2Magick(page);
            if (!image.isValid()) {
                qWarning() << "CVMat2Magick failed:" << path;
                ++done;
                continue;
            }
            ImageMagickHelper::saveImage(path, image, dpi.x, info.type);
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
    qDebug() << "批量修图完成：" << batchTime();
}

void MainWindow::batchStampPageNumbers(QStringList paths)
{
    const stPageNoInfo settings = appSettings.pageNo;
    const PageNumberPlacement placement = batchPageNumberPlacement;
    int number = settings.startNo;
    for (const QString &path : paths) {
        PageStamp::Page page;
        if (!PageStamp::read(path, page))
            continue;
        if (!PageStamp::drawPageNumber(page.picture, pageNumberText(settings, number), placement))
            continue;
        if (!PageStamp::write(path, page))
            qWarning() << "页码保存失败:" << path;
        BackgroundTask::reportProgress(taskWatcher, fileNameOf(path));
        ++number;
    }
}

void MainWindow::batchStampWatermarks(QStringList paths)
{
    const WMParameter settings = appSettings.watermark;
    for (const QString &path : paths) {
        if (!stampWatermark(path, settings))
            qWarning() << "水印保存失败:" << path;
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
    if (dialog.exec() == QDialog::Accepted) {
        savePendingEdits();
        batchPageNumberPlacement = pageNumberPlacement();
        runTaskWithWaitingDlg([this, paths] { batchStampPageNumbers(paths); }, QString());
        reshowCurrentFile();
    }
    pageNoTextItem->hide();
    scene->update();
}

// ---------------------------------------------------------------- backup and one-click undo

void MainWindow::backupBatchFiles(const QList<stFileModelInfo> &files)
{
    const QString folder = batchBackupFolder();
    QDir backup(folder);
    if (!folder.isEmpty() && backup.exists()) {
        qDebug() << "exists path" << folder;
        for (const QString &name : backup.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            QFile::remove(backup.filePath(name));
    } else {
        qDebug() << "not exists path" << folder;
        if (!folder.isEmpty() && QDir().mkpath(folder))
            qInfo() << "创建目录成功" << folder;
        else
            qInfo() << "创建目录失败" << folder;
    }
    for (const stFileModelInfo &file : files) {
        qDebug() << file.fileName;
        if (taskCancelled) {
            qDebug() << "已取消";
            return;
        }
        BackgroundTask::reportProgress(taskWatcher, QStringLiteral("正在备份：") + file.fileName);
        const QString source = file.dirPath + QLatin1Char('/') + file.fileName;
        const QString copy = folder + QLatin1Char('/') + file.fileName;
        qDebug() << "入栈：" << source << copy;
        if (!folder.isEmpty() && copyToNewFile(source, copy))
            batchBackup.insert(source, copy);
        else
            qWarning() << "文件拷贝失败" << source;
        QThread::msleep(pauseMs);
    }
}

bool MainWindow::restoreBatchCopy(const QString &path)
{
    const QString copy = batchBackup.value(path);
    if (copy.isEmpty() || !QFileInfo::exists(copy))
        return false;
    if (!replaceFile(copy, path)) {
        qWarning() << "batch copy not restored" << copy << path;
        return false;
    }
    batchBackup.remove(path);
    return true;
}

void MainWindow::on_btn_batch_process_undo_clicked()
{
    if (UiHelper::showQuestionBox(QStringLiteral("提示"),
                                  QStringLiteral("一键撤销将撤销当前文件夹下所有影像文件的修改，是否继续执行"))
        != QMessageBox::Ok)
        return;
    bool complete = false;
    QStringList failed;
    runTaskWithWaitingDlg([this, &complete, &failed] { complete = restoreBatchBackup(failed); }, QString());
    if (!failed.isEmpty())
        toastFailure(QStringLiteral("撤销失败，文件未恢复：") + failed.join(QStringLiteral("，")));
    // The reload discards the backup, so it waits while a copy is still needed.
    if (complete && failed.isEmpty()) {
        const QModelIndex folder = ui->tv_folder->currentIndex();
        on_tv_folder_row_changed(folder, folder);
    }
    if (batchBackup.isEmpty())
        ui->btn_batch_process_undo->setEnabled(false);
    reshowCurrentFile();
}

bool MainWindow::restoreBatchBackup(QStringList &failedFiles)
{
    taskCancelled = false;
    if (currentFolderPath.isEmpty() || !QFileInfo(currentFolderPath).isDir())
        return false;
    const QStringList names =
        QDir(currentFolderPath).entryList(imageFileFilters, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (taskCancelled)
            return false;
        const QString path = currentFolderPath + QLatin1Char('/') + name;
        if (QFileInfo::exists(batchBackup.value(path)) && !restoreBatchCopy(path))
            failedFiles.append(name);
        QThread::msleep(pauseMs);
    }
    return !taskCancelled;
}
