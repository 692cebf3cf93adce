// The image view of the main window: the scene's items, the page on screen with its zoom, the
// image information of the status bar and the pages of multi-page files.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "graphicsview.h"
#include "imageconversions.h"
#include "imagemagickhelper.h"
#include "imagescene.h"
#include "imagetoolbar.h"
#include "settingshelper.h"
#include "uihelper.h"
#include "utils.h"
#include "workspacefiles.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include <opencv2/core.hpp>

namespace {

// A length of the image settings in millimetres as pixels of the page on screen.
int screenPixels(float mm, float dpi, double scale)
{
    return int(Utils::mmToPixel(mm, int(dpi)) * scale);
}

} // namespace

void MainWindow::initScene()
{
    auto *display = new PageDisplay(this);
    display->makeSceneItems(scene, &marginRect, &pageNoTextItem);
    graphicsView->setDotVisible(false);
}

void MainWindow::clearImageInfo()
{
    for (QLabel *label : {imageSizeLabel, imageColorLabel, imageDpiLabel, imageZoomLabel, imagePathLabel})
        label->clear();
}

namespace {

QString colourText(int imageType)
{
    return imageType == 1 ? QStringLiteral("黑白")
         : (imageType == 2 || imageType == 3) ? QStringLiteral("灰度")
                                              : QStringLiteral("彩色");
}

// The image type (as the file's metadata gives it) of a page read into memory.
int pageImageType(const QImage &page)
{
    if (page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB)
        return 1;
    return page.isGrayscale() ? 2 : 6;
}

// The image type of an edited page: black and white when a grey page holds only black and white.
int editedImageType(const cv::Mat &page)
{
    if (page.channels() != 1)
        return 6;
    if (page.depth() != CV_8U)
        return 2;
    cv::Mat between;
    cv::inRange(page, cv::Scalar(1), cv::Scalar(254), between);
    return cv::countNonZero(between) == 0 ? 1 : 2;
}

} // namespace

// The status bar tells the shown page's size and colour, the file's resolution and path: for a
// PDF the resolution its pages are drawn at, for a multi-page image the file's own with the size
// of the page on screen.
void MainWindow::updateImageInfo()
{
    PageDisplay *display = PageDisplay::of(this);
    stImageInfo info;
    if (display->fileFormat == WorkspaceFiles::FormatPdf) {
        info.width = currentImage.width();
        info.height = currentImage.height();
        info.xResolution = info.yResolution = PageDisplay::pdfDpi;
        info.type = pageImageType(currentImage);
    } else {
        if (!ImageMagickHelper::readImageInfo(currentFilePath, info))
            return;
        if (pageCount > 1) {
            info.width = currentImage.width();
            info.height = currentImage.height();
            info.type = pageImageType(currentImage);
        }
        // The page's own resolution as its turns have left it, the one a save writes.
        const auto page = dpiByPath.constFind(currentFilePath);
        if (page == dpiByPath.constEnd()) {
            dpiByPath.insert(currentFilePath, QSize(info.xResolution, info.yResolution));
        } else {
            info.xResolution = page->width();
            info.yResolution = page->height();
        }
    }
    // The file's own kind is what a save writes; the bar tells the page as it is on screen, edits
    // that are not written yet included.
    display->imageType = info.type;
    int shownType = info.type;
    if (display->fileFormat == WorkspaceFiles::FormatImage && pageCount == 1 && !currentMat.empty()) {
        info.width = currentMat.cols;
        info.height = currentMat.rows;
        if (editsPending)
            shownType = editedImageType(currentMat);
    }
    imageDpiLabel->setText(QStringLiteral("dpi：%1x%2").arg(info.xResolution).arg(info.yResolution));
    imageZoomLabel->setText(QString::number(std::lround(imageZoom * 100)) + QStringLiteral("%"));
    imageColorLabel->setText(colourText(shownType));
    imageSizeLabel->setText(QStringLiteral("大小：%1x%2").arg(info.width).arg(info.height));
    imagePathLabel->setText(currentFilePath);
    display->xResolution = info.xResolution;
    display->yResolution = info.yResolution;
}

void MainWindow::updateImageView(bool keepZoom)
{
    PageDisplay *display = PageDisplay::of(this);
    if (currentImage.isNull()) {
        display->pagePicture->setPixmap(QPixmap());
        imageToolBar->setEnabled(false);
        clearImageInfo();
        updateControlStates();
        return;
    }
    imageToolBar->setEnabled(pageCount == 1);

    if (!keepZoom || imageZoom <= 0) {
        const QSize target = graphicsView->viewport()->size() - QSize(60, 60);
        const QSize fitted = currentImage.size().scaled(target, Qt::KeepAspectRatio);
        imageZoom = qMin(double(fitted.width()) / currentImage.width(),
                         double(fitted.height()) / currentImage.height());
    }
    // Fitted or kept, the page is drawn at the zoom by one rule, so a page turn at a kept zoom shows
    // a page of the same size just as large.
    const QImage shown = currentImage.scaled(int(currentImage.width() * imageZoom),
                                             int(currentImage.height() * imageZoom), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
    display->horizontalScale = double(shown.width()) / currentImage.width();
    display->verticalScale = double(shown.height()) / currentImage.height();

    display->pagePicture->setFlags({});
    display->pagePicture->setData(0, QStringLiteral("bg"));
    display->pagePicture->setZValue(-999);
    display->pagePicture->setPos(0, 0);
    display->pagePicture->setPixmap(QPixmap::fromImage(shown));
    const QRectF sceneRect(0, 0, shown.width(), shown.height());
    scene->setSceneRect(sceneRect);
    // The margins and the page numbers' preview are sized by this page's resolution.
    updateImageInfo();

    const stAppSettings &s = appSettings;
    marginRect->setRect(sceneRect.adjusted(
        screenPixels(s.marginLeft, display->xResolution, display->horizontalScale),
        screenPixels(s.marginTop, display->yResolution, display->verticalScale),
        -screenPixels(s.marginRight, display->xResolution, display->horizontalScale),
        -screenPixels(s.marginBottom, display->yResolution, display->verticalScale)));

    const stPageNoInfo &pageNo = s.pageNo;
    QFont font(pageNo.fontFamily);
    font.setWeight(pageNo.bold ? 75 : 50);
    font.setItalic(pageNo.italic);
    font.setUnderline(pageNo.underline);
    font.setStrikeOut(pageNo.strikeOut);
    font.setPixelSize(qMax(1, screenPixels(pageNo.fontSize, display->xResolution, imageZoom)));
    pageNoTextItem->setFont(font);
    slotUpdatePageNoArea(pageNo.area, pageNo.marginHor, pageNo.marginVer);

    scene->update();
    updateControlStates();
    graphicsView->setImage(currentImage);
    graphicsView->viewport()->update();
}

void MainWindow::showPage(int pageNumber)
{
    PageDisplay *display = PageDisplay::of(this);
    currentPageIndex = pageNumber - 1;
    for (QToolButton *button : pageNavBar->findChildren<QToolButton *>()) {
        if (button->toolTip() == QStringLiteral("上一页"))
            button->setEnabled(currentPageIndex != 0);
        else if (button->toolTip() == QStringLiteral("下一页"))
            button->setEnabled(pageCount != currentPageIndex + 1);
    }

    if (display->fileFormat == WorkspaceFiles::FormatPdf) {
        if (!display->pdf.isPageValid(currentPageIndex))
            return;
        currentImage = display->pdfPage(currentPageIndex).convertToFormat(QImage::Format_RGB888);
        currentMat = QImage2CvMat(currentImage);
        if (currentMat.empty())
            qWarning() << "QImage2CvMat failed，QImgaeFormat is" << currentImage.format();
    } else if (display->fileFormat == WorkspaceFiles::FormatImage) {
        if (currentPageIndex < 0 || currentPageIndex >= pageCount)
            return;
        const cv::Mat page = display->imagePage(currentPageIndex);
        if (page.empty()) {
            // A page that does not decode is shown as such: no picture, nothing of the page before
            // left to edit in its place.
            qWarning() << "page not decoded" << currentFilePath << currentPageIndex + 1;
            UiHelper::showToast(PageFile::unreadablePage(currentPageIndex + 1, currentFilePath, display->imagePageReason()),
                                QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
            currentMat = cv::Mat();
            currentImage = QImage();
            updateImageView(true);
            return;
        }
        currentMat = page;
        currentImage = CvMat2QImage(currentMat);
    } else {
        return;
    }
    updateImageView(true);
}
