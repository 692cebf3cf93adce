/*
 * Lets the user tick images of one folder and join them into a new file. The constructor lists the
 * folder once into a checkable item model, and the check states in that model are the selection
 * itself. Confirming reads them back as paths, refuses an unusable choice while the dialog stays
 * open, then hands the paths to ImageMagickHelper and closes.
 */
#include "imagemergedialog.h"
#include "ui_imagemergedialog.h"

#include "imagemagickhelper.h"
#include "staticdata.h"
#include "uihelper.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>

ImageMergeDialog::ImageMergeDialog(const QString &folderPath, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ImageMergeDialog>()), m_folderPath(folderPath)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->btn_cancel->setProperty("state", "cancel");
    ui->btn_confirm->setProperty("state", "ok");
    m_model = new QStandardItemModel(this);
    ui->listView->setModel(m_model);
    listImages();
}

ImageMergeDialog::~ImageMergeDialog() = default;

void ImageMergeDialog::listImages()
{
    const QStringList names = QDir(m_folderPath).entryList(
        imageFileFilters, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        auto *row = new QStandardItem(name);
        row->setCheckable(true);
        row->setEditable(false);
        row->setCheckState(Qt::Unchecked);
        m_model->appendRow(row);
    }
}

// Paths come in list order, by name without regard to case, and not in the order of ticking, so
// the topmost ticked image leads the join and gives the output its name.
QStringList ImageMergeDialog::tickedPaths() const
{
    QStringList paths;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row);
        if (item->checkState() == Qt::Checked)
            paths.append(m_folderPath + QLatin1Char('/') + item->text());
    }
    return paths;
}

void ImageMergeDialog::on_btn_confirm_clicked()
{
    const bool horizontal = ui->radio_hor->isChecked();
    const QStringList paths = tickedPaths();
    if (paths.size() < 2) {
        UiHelper::showFailureToast(QStringLiteral("请至少勾选2个要拼接的图像文件"));
        return;
    }
    // The folder was listed when the dialog opened, so a file may have gone since.
    if (!QFileInfo::exists(paths.first())) {
        UiHelper::showFailureToast(QStringLiteral("文件不存在：") + paths.first());
        return;
    }
    // base-1 may be a page of the folder or the first part of an earlier split: never written over.
    const QString output = ImageMagickHelper::partPath(paths.first(), 1);
    if (QFileInfo::exists(output)) {
        UiHelper::showFailureToast(QStringLiteral("文件已存在：") + output);
        return;
    }
    qDebug() << "start merge image" << (horizontal ? "horizontal" : "vertical") << paths << output;
    const bool joined = horizontal ? ImageMagickHelper::joinHorizontal(paths, output)
                                   : ImageMagickHelper::joinVertical(paths, output);
    if (!joined) {
        // Nothing lay there before, so whatever a broken write left goes.
        QFile::remove(output);
        UiHelper::showFailureToast(QStringLiteral("图像合并失败"));
    } else {
        UiHelper::showToast(QStringLiteral("拼接完成，已写入：") + QFileInfo(output).fileName(),
                            QStringLiteral("#0000FF"), QStringLiteral("#FFFFFF"));
    }
    // Reached after a failed join too; the refusals above return early instead and leave the ticks
    // for another try.
    accept();
}

void ImageMergeDialog::on_btn_cancel_clicked()
{
    reject();
}
