/*
 * Shows one image file as a selectable thumbnail whose picture is decoded off the GUI thread.
 * loadImage starts readImage on the thread pool, and a watcher owned by the cell brings the image
 * back, where sigLoadImageFinished passes it to the label. Zooming afterwards only resizes the
 * label, which stretches the picture it holds. The checked state lives in m_checked, the check box
 * and the background colour, and the two ways of changing it, the box and a press on the picture,
 * keep all three in step.
 */
#include "imageunitview.h"

#include "imageconversions.h"
#include "pagefile.h"
#include "pagereads.h"
#include "scanpreview.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <opencv2/imgproc.hpp>

namespace {

// The largest reduction (1, 2, 4 or 8) that still leaves both sides of a page of size at least the box.
int decodeReduction(const QSize &size, QSize box)
{
    if (!size.isValid())
        return 1;
    const int shortSide = qMin(size.width(), size.height());
    const int longSide = qMax(size.width(), size.height());
    const int boxShort = qMin(box.width(), box.height());
    const int boxLong = qMax(box.width(), box.height());
    int reduction = 1;
    // Short side is held against short side and long against long, so a landscape page reduces
    // like a portrait one. For 2480 x 3508 and a 420 x 594 box, 4 leaves 620 x 877 and is taken,
    // while 8 would leave a short side of 310, below 420.
    while (reduction < 8 && shortSide / (reduction * 2) >= boxShort && longSide / (reduction * 2) >= boxLong)
        reduction *= 2;
    return reduction;
}

QHBoxLayout *centredRow(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

QSize ImageUnitView::cellSize(float scale)
{
    return QSize(int(295 * scale), int(370 * scale));
}

QSize ImageUnitView::imageSize(float scale)
{
    return QSize(int(210 * scale), int(297 * scale));
}

QImage ImageUnitView::readImage(const QString &path, const std::atomic_bool *cancelled)
{
    // The flag is read once, here: it spares loads still queued when their cell goes, while a
    // decode already begun runs to its end.
    if (cancelled && cancelled->load())
        return {};
    // The page reader refuses a header claiming a huge page before anything is decoded (even
    // reduced, it would take gigabytes), and a page that does not decode whole; the page is decoded
    // reduced, never whole.
    PageFile file(path);
    if (!file.isOpen())
        return {};
    try {
        const QSize box = pictureBox();
        QImage reduced;
        if (!file.readReduced(0, decodeReduction(file.size(0), box), reduced))
            return {};
        // Shown upright, as the page is shown.
        if (file.facts(0).orientation > 1)
            reduced = PageFile::upright(reduced, file.facts(0).orientation);
        cv::Mat mat = PageReads::toMat(reduced, PageReads::MatForm::Bgr);
        if (mat.empty())
            return {};
        // A page within the box on both sides keeps its size and is not enlarged here.
        if (mat.cols > box.width() || mat.rows > box.height()) {
            cv::Mat small;
            cv::resize(mat, small, cv::Size(box.width(), box.height()), 0, 0, cv::INTER_AREA);
            mat = small;
        }
        // The copy gives the result pixels of its own, independent of mat, which is destroyed on
        // return.
        return CvMat2QImage(mat).copy();
    } catch (const cv::Exception &e) {
        qWarning() << "Caught exception: " << e.what();
    }
    return {};
}

ImageUnitView::ImageUnitView(const QString &filePath, QWidget *parent) : QFrame(parent), m_filePath(filePath)
{
    setupForm();
    setFixedSize(size());
    m_baseSize = size();
    m_labelImage->installEventFilter(this);
    m_labelImage->setAlignment(Qt::AlignCenter);
    m_labelImage->setScaledContents(true);
    m_labelImage->setFixedSize(210, 297);
    connect(this, &ImageUnitView::sigLoadImageFinished, this, &ImageUnitView::showPixmap);
    // clicked comes from the user's click and not from a setChecked or toggle in code, so the
    // changes made to the box below do not re-enter setChecked.
    connect(m_checkBox, &QCheckBox::clicked, this, &ImageUnitView::setChecked);
    // At 0.6 the cell is 177 x 222 and the label 126 x 178, the 178.2 being cut down.
    applyScale(0.6f);
    m_labelFileName->setText(m_filePath.section('/', -1));
}

ImageUnitView::~ImageUnitView()
{
    // Tasks share this flag through their own shared_ptr, so it outlives the cell for as long as
    // one of them may read it.
    m_gone->store(true);
}

void ImageUnitView::setupForm()
{
    setObjectName(QStringLiteral("ImageUnitView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(295, 370);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QWidget{background-color: rgb(156, 156, 156);border:none;}"));
    auto *layout = new QVBoxLayout(this);

    m_labelImage = new QLabel(QStringLiteral("TextLabel"), this);
    m_labelImage->setObjectName(QStringLiteral("label_image"));
    m_labelImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_labelImage->setAlignment(Qt::AlignCenter);
    layout->addLayout(centredRow(m_labelImage));

    m_labelFileName = new QLabel(QStringLiteral("TextLabel"), this);
    m_labelFileName->setObjectName(QStringLiteral("label_fileName"));
    m_labelFileName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_labelFileName->setMaximumHeight(28);
    m_labelFileName->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);\nfont: 12pt \"Microsoft YaHei UI\";"));
    layout->addLayout(centredRow(m_labelFileName));

    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    layout->addLayout(centredRow(m_checkBox));
}

void ImageUnitView::applyScale(float scale)
{
    setFixedSize(cellSize(scale));
    m_labelImage->setFixedSize(imageSize(scale));
}

bool ImageUnitView::hasPicture() const
{
    // The label starts with text and no pixmap, so a null pixmap means nothing has been loaded
    // yet.
    return !m_labelImage->pixmap(Qt::ReturnByValue).isNull();
}

void ImageUnitView::loadImage(float scale)
{
    if (!m_labelImage || !m_labelFileName) {
        qDebug() << "loadImage null";
        return;
    }
    // The scale is applied before the early return, so a cell that has its picture or is still
    // loading follows a zoom too.
    applyScale(scale);
    if (hasPicture() || m_loading)
        return;
    m_loading = true;
    auto *watcher = new QFutureWatcher<QImage>(this);
    // The watcher is the cell's: once the cell is gone its result reaches nothing.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        // Cleared for a failed decode as well; with no picture set, the next loadImage tries the
        // file again.
        m_loading = false;
        if (!image.isNull())
            emit sigLoadImageFinished(QPixmap::fromImage(image));
    });
    // The task captures copies and not this, since it may still be running on a pool thread after
    // the cell is destroyed.
    const QString path = m_filePath;
    const std::shared_ptr<std::atomic_bool> gone = m_gone;
    watcher->setFuture(QtConcurrent::run([path, gone] { return readImage(path, gone.get()); }));
    m_labelFileName->setText(m_filePath.section('/', -1));
}

void ImageUnitView::showPixmap(const QPixmap &pixmap)
{
    if (m_labelImage)
        m_labelImage->setPixmap(pixmap);
}

void ImageUnitView::setChecked(bool checked)
{
    // Repeating the current state emits nothing, which stops an echo when a listener sets the same
    // state back.
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_checkBox->setChecked(checked);
    updateSelectedStyle();
    emit sigCheckedStateChanged(checked);
}

void ImageUnitView::updateSelectedStyle()
{
    setStyleSheet(m_checked ? QStringLiteral("QFrame{background-color: rgb(42, 130, 228); border:none;}")
                            : QStringLiteral("QFrame{background-color: rgb(156, 156, 156); border:none;}"));
}

bool ImageUnitView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labelImage) {
        if (event->type() == QEvent::MouseButtonPress) {
            // toggle does not emit clicked, so setChecked is not run and its steps are done here:
            // state, colour and signal. The first press of a double click also passes through here
            // before the preview opens.
            m_checkBox->toggle();
            m_checked = m_checkBox->isChecked();
            updateSelectedStyle();
            emit sigCheckedStateChanged(m_checked);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            openPreview();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ImageUnitView::openPreview()
{
    // Without a parent the preview is a window of its own that can outlast this cell;
    // WA_DeleteOnClose is what frees it.
    auto *preview = new ScanPreView(m_filePath);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->showMaximized();
}
