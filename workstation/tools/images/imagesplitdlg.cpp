/*
 * Shows one image with a red line across it and cuts the file in two at that line. The constructor
 * loads the picture and sets up the controls; from then on the slider drives both the spin box and
 * the preview, and the spin box feeds typed values back through the slider. Confirming takes the
 * direction and the spin box value and has ImageMagickHelper split the file at the path, not the
 * pixmap on screen.
 */
#include "imagesplitdlg.h"
#include "ui_imagesplitdlg.h"

#include "imagemagickhelper.h"
#include "magickfiles.h"
#include "uihelper.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>

ImageSplitDlg::ImageSplitDlg(const QString &imagePath, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ImageSplitDlg>()), m_imagePath(imagePath)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->btn_cancel->setProperty("state", "cancel");
    ui->btn_confirm->setProperty("state", "ok");
    ui->combox_dir->addItem(QStringLiteral("水平分割"), 1);
    ui->combox_dir->addItem(QStringLiteral("垂直分割"), 2);
    if (!loadImage()) {
        m_broken = true;
        UiHelper::showFailureToast(QStringLiteral("图像损坏"));
        return;
    }
    // Runs before the connections exist, so ranges and the middle position are set without the
    // slider's handler firing.
    applyDirection();
    connect(ui->combox_dir, &QComboBox::currentTextChanged, this, [this] { applyDirection(); });
    connect(ui->slider, &QSlider::valueChanged, this, [this](int value) {
        ui->spinbox_value->setValue(value);
        updatePixmapView(direction(), value);
    });
    // Only a finished edit moves the slider. The value the slider writes into the spin box does
    // not emit editingFinished, so the two do not call each other in a circle.
    connect(ui->spinbox_value, &QSpinBox::editingFinished, this,
            [this] { ui->slider->setValue(ui->spinbox_value->value()); });
}

ImageSplitDlg::~ImageSplitDlg() = default;

int ImageSplitDlg::exec()
{
    if (m_broken) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

bool ImageSplitDlg::loadImage()
{
    try {
        if (!MagickFiles::readFirstPage(m_imagePath, m_image))
            return false;
    } catch (const Magick::Exception &e) {
        qWarning() << "ImageSplitDlg" << m_imagePath << e.what();
        return false;
    }
    const QImage picture = ImageMagickHelper::toQImage(m_image);
    if (picture.isNull())
        return false;
    m_pixmap = QPixmap::fromImage(picture);
    return true;
}

int ImageSplitDlg::direction() const
{
    return ui->combox_dir->currentData().toInt();
}

// Both parts keep at least one line: the cut runs from 1 to the extent less one.
void ImageSplitDlg::applyDirection()
{
    // Direction 1 cuts at a column, so its range follows the width: 1000 pixels give 1 to 999,
    // starting at 500.
    const int extent = direction() == 1 ? m_pixmap.width() : m_pixmap.height();
    ui->spinbox_value->setRange(1, extent - 1);
    ui->slider->setRange(1, extent - 1);
    const int middle = extent / 2;
    // A slider already at the middle emits no valueChanged, so the new line direction would not be
    // drawn; redraw covers that case.
    const bool moved = ui->slider->value() != middle;
    ui->slider->setValue(middle);
    ui->spinbox_value->setValue(ui->slider->value());
    if (!moved)
        redraw();
}

void ImageSplitDlg::redraw()
{
    if (m_pixmap.isNull())
        return;
    updatePixmapView(direction(), ui->spinbox_value->value());
}

void ImageSplitDlg::updatePixmapView(int dir, int percent)
{
    if (m_pixmap.isNull())
        return;
    // The line goes on a copy, so m_pixmap stays unmarked for the next position. The pen is 5
    // image pixels wide and shrinks with the picture: at a quarter of the size it is little more
    // than one pixel.
    QPixmap marked = m_pixmap.copy();
    {
        QPainter painter(&marked);
        painter.setPen(QPen(Qt::red, 5));
        if (dir == 1)
            painter.drawLine(percent, 0, percent, marked.height());
        else
            painter.drawLine(0, percent, marked.width(), percent);
    }
    const QSize room(ui->label_pix->width() - 30, ui->label_pix->height() - 30);
    if (room.isEmpty())
        return;
    ui->label_pix->setPixmap(marked.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ImageSplitDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    redraw();
}

void ImageSplitDlg::showEvent(QShowEvent *event)
{
    // The label may have had another size when the constructor ran, so the preview is fitted again
    // on show.
    QDialog::showEvent(event);
    redraw();
}

void ImageSplitDlg::on_btn_confirm_clicked()
{
    const int position = ui->spinbox_value->value();
    // As the join does: a file under a part's name is never written over.
    for (int part = 1; part <= 2; ++part) {
        const QString taken = ImageMagickHelper::partPath(m_imagePath, part);
        if (QFileInfo::exists(taken)) {
            UiHelper::showFailureToast(QStringLiteral("文件已存在：") + taken);
            return;
        }
    }
    const bool split = direction() == 1 ? ImageMagickHelper::splitByHorizontal(m_imagePath, position)
                                        : ImageMagickHelper::splitByVerizontal(m_imagePath, position);
    if (!split)
        UiHelper::showFailureToast(QStringLiteral("图像分割失败"));
    else
        UiHelper::showToast(QStringLiteral("分割完成，已写入：%1、%2")
                                .arg(QFileInfo(ImageMagickHelper::partPath(m_imagePath, 1)).fileName(),
                                     QFileInfo(ImageMagickHelper::partPath(m_imagePath, 2)).fileName()),
                            QStringLiteral("#0000FF"), QStringLiteral("#FFFFFF"));
    // A failed split closes the dialog as well; only a taken part name keeps it open.
    accept();
}

void ImageSplitDlg::on_btn_cancel_clicked()
{
    reject();
}
