// The main window's page editing: the operation dispatcher and its batch entry, undo, redo and the
// save modes, the region tools, the page-number and watermark stamps, and the settings dialogs of
// the image commands. The library's own settings follow settings.ini too.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dpisetdlg.h"
#include "filetablemodel.h"
#include "graphicsview.h"
#include "imageconversions.h"
#include "imagecoloursetdlg.h"
#include "imagehelper.h"
#include "imagemagickhelper.h"
#include "imagescene.h"
#include "imagesettings.h"
#include "imagetoolbar.h"
#include "magickfiles.h"
#include "ocrdate.h"
#include "ocrengine.h"
#include "pagenoareasetdlg.h"
#include "pagestamp.h"
#include "pagesizesetdlg.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "utils.h"
#include "watermarktool.h"
#include "workspacefiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include <sys/stat.h>

namespace {

// Drawing modes of the view.
const int selectNone = 0;
const int selectRectangle = 1;

// Smaller drawings than this (image pixels, either way) are taken for slips of the mouse.
const int smallestRegion = 20;

const QString red = QStringLiteral("#FF0000");
const QString white = QStringLiteral("#FFFFFF");

// Every failure the operator is told of in these methods goes through here, so failures share one
// look. The caller has to return or clean up itself; showing the message stops nothing.
void toastFailure(const QString &message)
{
    UiHelper::showToast(message, red, white);
}

// Milliseconds are kept because processImgOperation logs this before and after converting,
// redrawing and saving, and the differences show where the time goes.
QString timeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
}

// The kind a page is written as: the file's own, except that a 16-bit page never goes into a
// palette or a black-and-white kind, which hold 8 bits or fewer.
int writeTypeOf(const cv::Mat &page, int fileType)
{
    // The four kinds that cannot hold 16 bits. All other kinds pass through unchanged, whatever
    // the depth of the page.
    const bool narrow = fileType == Magick::BilevelType || fileType == Magick::PaletteType
                        || fileType == Magick::PaletteMatteType || fileType == Magick::PaletteBilevelMatteType;
    if (page.depth() != CV_16U || !narrow)
        return fileType;
    // The replacement follows the channel count, so nothing but the palette is given up: a 16-bit
    // page with one channel from a palette file is written as greyscale, one with four channels
    // keeps its alpha, and the rest become true colour.
    return page.channels() == 1 ? Magick::GrayscaleType
         : page.channels() == 4 ? Magick::TrueColorMatteType
                                : Magick::TrueColorType;
}

// ImageMagick's PNG coder would store a 16-bit page of few colours as an 8-bit palette.
void keepSixteenBits(const cv::Mat &page, Magick::Image &image)
{
    // An 8-bit page gets no defines, so the coder stays free to pick the smallest form for it.
    if (page.depth() != CV_16U)
        return;
    image.defineValue("png", "bit-depth", "16");
    // These are the PNG standard's colour types: 0 is grey, 6 is RGB with alpha and 2 is plain
    // RGB. The defines are addressed to the "png" coder, so setting them does no harm when the
    // page goes to another format.
    image.defineValue("png", "color-type", page.channels() == 1 ? "0" : page.channels() == 4 ? "6" : "2");
}

// Size and modification time together identify the state of a file, so writeCurrentPicture can
// tell whether somebody else wrote it since it was loaded. A file that cannot be examined yields a
// default stamp.
MainWindow::FileStamp stampOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Seconds and nanoseconds are joined into one number, 5 s and 250 ns giving 5000000250. The
    // seconds are widened to 64 bits before the multiplication, which would overflow a 32-bit
    // value.
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Reads the first page of a file through the image library; false, never an exception, for a file
// it cannot read.
bool readPage(const QString &path, Magick::Image &image)
{
    try {
        // Both checks are needed: the read may report failure without throwing, and an image can
        // be read and still be invalid. Callers may use the image only when this returns true.
        return MagickFiles::readFirstPage(path, image) && image.isValid();
    } catch (const Magick::Exception &e) {
        qWarning() << "unreadable image" << path << e.what();
        return false;
    }
}

// Image pixels per scene unit of the page on screen, in both directions.
QPointF imagePerScene(const cv::Mat &page, const PageDisplay *display)
{
    const QSizeF shown = display->pagePicture->boundingRect().size();
    // With no picture on screen the division below would be by zero, so the scale falls back to
    // one image pixel per scene unit.
    if (shown.isEmpty())
        return QPointF(1, 1);
    // A page 2480 pixels wide shown 620 units wide gives 4. The two directions are worked out
    // separately, as the shown page need not keep the proportions of its pixels.
    return QPointF(page.cols / shown.width(), page.rows / shown.height());
}

// Helper items carry their role as text in data slot 0; items without one yield an empty string
// there and do not match a named role.
QList<QGraphicsItem *> itemsWithRole(QGraphicsScene *scene, const QString &role)
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : scene->items()) {
        if (item->data(0).toString() == role)
            found.append(item);
    }
    return found;
}

void removeItemsWithRole(QGraphicsScene *scene, const QString &role)
{
    // The loop runs over a list collected beforehand, so taking items out of the scene does not
    // disturb it. removeItem hands ownership back to the caller, which is why each item is deleted
    // here.
    for (QGraphicsItem *item : itemsWithRole(scene, role)) {
        scene->removeItem(item);
        delete item;
    }
}

// What an operation reads besides the page and its parameter.
struct OperationContext
{
    // The defaults suit an operation that needs none of this. copiedRegion is borrowed from the
    // window and must outlive the call, and corners is filled just for the four-point correction.
    int dpiX = 0;
    int dpiY = 0;
    int clearOutAlign = 0;
    const cv::Mat *copiedRegion = nullptr;
    std::vector<cv::Point2f> corners;
    bool cornersValid = true;
};

// Top and bottom are converted with the vertical resolution, left and right with the horizontal
// one, so a margin keeps its width in millimetres on a page scanned at, say, 300 by 200 dpi.
cv::Mat fillOutsideMargins(const cv::Mat &page, int dpiX, int dpiY)
{
    const stAppSettings &s = appSettings;
    return ImageHelper::fillOutsideMargins(page, Utils::mmToPixel(s.marginTop, dpiY),
                                           Utils::mmToPixel(s.marginBottom, dpiY),
                                           Utils::mmToPixel(s.marginLeft, dpiX),
                                           Utils::mmToPixel(s.marginRight, dpiX));
}

// The operations the dispatcher and batch processing both run without a parameter.
bool runPlainOperation(cv::Mat &page, int code)
{
    // Angles count anticlockwise, so a right turn is 270. A code not listed returns false with the
    // page untouched, which lets both callers go on to their own switch.
    switch (code) {
    case IMG_OPT_ROTATE_LEFT: page = ImageHelper::rotate(page, 90); return true;
    case IMG_OPT_ROTATE_RIGHT: page = ImageHelper::rotate(page, 270); return true;
    case IMG_OPT_ROTATE_180: page = ImageHelper::rotate(page, 180); return true;
    case IMG_OPT_FLIP_HORIZONTAL: page = ImageHelper::flip(page, 1); return true;
    case IMG_OPT_FLIP_VERTICAL: page = ImageHelper::flip(page, 0); return true;
    case IMG_OPT_SLOPE_AUTO: page = ImageHelper::deskew(page, 2); return true;
    case IMG_OPT_BLACK_BORDER: page = ImageHelper::removeBlackBorders(page); return true;
    case IMG_OPT_ERODE:
    case IMG_OPT_CONTENT_DEEPEN: page = ImageHelper::erode(page); return true;
    case IMG_OPT_DILATE:
    case IMG_OPT_CONTENT_LIGHTEN: page = ImageHelper::dilate(page); return true;
    default: return false;
    }
}

cv::Mat adjustColour(const cv::Mat &page, const QVariantList &values)
{
    // The list holds a float, an integer and a float in this order. A shorter one leaves the page
    // as it was instead of reading past its end; further values are ignored.
    if (values.size() < 3)
        return page;
    return ImageHelper::adjustColour(page, values.at(0).toFloat(), values.at(1).toInt(), values.at(2).toFloat());
}

// Operation code on the current page, as the dispatcher runs it. False: the code changes no page
// and the dispatcher stops (after its undo entry). An operation whose parameter is missing leaves
// the page as it was and counts as done.
bool runPageOperation(cv::Mat &page, int code, const QVariant &param, const OperationContext &context)
{
    if (runPlainOperation(page, code))
        return true;
    // A default QVariant is invalid and means "no parameter". Testing it matters because toRect()
    // or toFloat() on it would quietly give an empty rectangle or 0, which would then be applied
    // to the page.
    const bool given = param.isValid();
    switch (code) {
    case IMG_OPT_SLOPE_LINE:
        if (given)
            page = ImageHelper::rotateByAngle(page, param.toFloat());
        return true;
    case IMG_OPT_SLOPE_LEFT: page = ImageHelper::rotateByAngle(page, 1.0f); return true;
    case IMG_OPT_SLOPE_RIGHT: page = ImageHelper::rotateByAngle(page, -1.0f); return true;
    case IMG_OPT_CORRECT_AUTO: page = ImageHelper::detectDocumentAndCorrect(page); return true;
    case IMG_OPT_CORRECT_DOT:
        // The caller clears cornersValid when a corner handle carries an index outside 0 to 3. The
        // correction needs all four points in their proper places, so it is not tried with a
        // partial set.
        if (!context.cornersValid)
            return false;
        page = ImageHelper::fourPointCorrect(page, context.corners);
        return true;
    case IMG_OPT_BG_CLEAR: page = ImageHelper::whitenBackground(page); return true;
    case IMG_OPT_BGCOLOR_ADJUST: {
        const QColor colour = param.value<QColor>();
        // The colour has to be valid as well as given: a variant holding something that does not
        // convert comes out as an invalid QColor, and the background is then left alone.
        if (given && colour.isValid())
            page = ImageHelper::replaceBackground(page, colour);
        return true;
    }
    case IMG_OPT_CLEAR_IN_AREA:
        if (given)
            page = ImageHelper::clearInsideRect(page, param.toRect());
        return true;
    case IMG_OPT_CLEAR_OUT_AREA:
        if (given)
            page = ImageHelper::clearOutsideRect(page, param.toRect(), context.clearOutAlign);
        return true;
    case IMG_OPT_SEAL_RED:
        if (given)
            page = ImageHelper::enhanceRedSeal(page, param.toRect());
        return true;
    case IMG_OPT_SEAL_BLUE:
        if (given)
            page = ImageHelper::enhanceBlueSeal(page, param.toRect());
        return true;
    case IMG_OPT_COLOR_ADJUST:
        if (given)
            page = adjustColour(page, param.toList());
        return true;
    case IMG_OPT_CONTRAST:
        if (given)
            page = ImageHelper::adjustContrast(page, param.toFloat(), 0);
        return true;
    case IMG_OPT_SATURATION:
        if (given)
            page = ImageHelper::adjustSaturation(page, param.toFloat());
        return true;
    case IMG_OPT_BINARY: page = ImageHelper::binarizeClean(page); return true;
    // The clone gives the cropped page pixel memory of its own. A cv::Mat cut from a larger one
    // normally shares its buffer, which would keep the whole old page in memory.
    case IMG_OPT_CROP:
        if (given)
            page = ImageHelper::crop(page, param.toRect()).clone();
        return true;
    case IMG_OPT_PAGE_SIZE: {
        if (!given)
            return false;
        // The size arrives already turned to the page's orientation by setPageSize. Batch
        // processing passes a map instead and does the turning in applyImgOperation, so the two
        // parameter forms are not interchangeable.
        const stPageSizeInfo size = param.value<stPageSizeInfo>();
        page = ImageHelper::fitPageSize(page, Utils::mmToPixel(size.widthMM, context.dpiX),
                                        Utils::mmToPixel(size.heightMM, context.dpiY), 1, size.adjustMode != 0);
        return true;
    }
    case IMG_OPT_COPY_AREA: return true;
    case IMG_OPT_PASTE_AREA:
        // A window that has copied nothing still passes a pointer, to an empty matrix;
        // pasteRoiImage turns that case away before a paste can be started.
        if (given && context.copiedRegion)
            page = ImageHelper::pasteRegion(page, *context.copiedRegion, param.toRect());
        return true;
    case IMG_OPT_SHARPEN: page = ImageHelper::sharpen(page, 1); return true;
    case IMG_OPT_CLEAR_MARGIN: page = fillOutsideMargins(page, context.dpiX, context.dpiY); return true;
    default: return false;
    }
}

// Copies the compression values, the background colour and the crop-after-deskew switch into
// ImageSettings. A setting added to that library has to be copied here too, or settings.ini will
// not reach it.
void mirrorImageSettings()
{
    ImageSettings::setCompression({compressionParam.tifBw, compressionParam.tifColor,
                                   compressionParam.jpegCompression, compressionParam.jpegQuality});
    const QVariant background = SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor);
    const QColor colour =
        background.isValid() ? SettingsHelper::colorFromSettingsText(background.toString()) : QColor();
    // A missing entry and a text that gives no valid colour both end up as white, so the library
    // is not handed an invalid colour.
    ImageSettings::setBackgroundColor(colour.isValid() ? colour : QColor(Qt::white));
    ImageSettings::setCropAfterDeskew(
        SettingsHelper::getSettingsValue(SettingsKey::slotWithCrop).toBool());
}

// Plain red becomes "255,0,0". Alpha is not stored; mirrorImageSettings turns the text back into a
// colour through SettingsHelper.
QString colourSettingsText(const QColor &colour)
{
    return QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

void MainWindow::bindImageSettings()
{
    // The handler is a free function that uses no member of the window, so it holds no pointer to
    // it and remains callable after the window is gone.
    SettingsHelper::setLoadedHandler(mirrorImageSettings);
}

// ---------------------------------------------------------------- the dispatcher

bool MainWindow::editablePage() const
{
    // A PDF page, an OFD file or a page of a multi-page file has no single image file its pixels
    // could be written to.
    const PageDisplay *display = PageDisplay::of(this);
    return !currentMat.empty() && display->fileFormat == WorkspaceFiles::FormatImage && pageCount == 1;
}

// Runs one operation on the page on screen: the old picture goes on the undo stack, currentMat is
// changed, the resolution and redo history are adjusted, the view is redrawn and, with saveMode 1,
// the file is written. In the other modes editsPending stays set until savePendingEdits deals with
// it. Without an editable page the call does nothing.
void MainWindow::processImgOperation(int code, bool apply, QVariant param)
{
    qDebug() << "MainWindow::processImgOperation" << code << apply << param;
    if (currentMat.empty() || !editablePage())
        return;
    // Region tools call with apply false to arm themselves: the code is remembered here, and
    // on_roiFinished or confirmRoi calls again with apply true once the region is known.
    if (regionOperationCodes.contains(code))
        pendingRegionOp = code;
    if (!apply)
        return;

    if (!undoStacks.contains(currentFilePath)) {
        undoStacks.insert(currentFilePath, QStack<CompressedPage>());
        qDebug() << "init stack" << currentFilePath;
    }
    // The picture is kept before anything touches it, along with its resolution, since a quarter
    // turn swaps the two dpi values and undoing has to bring both back. Trimming follows each
    // push, so the history stays near its limit.
    undoStacks[currentFilePath].push(CompressedPage(currentMat, dpiByPath.value(currentFilePath)));
    trimUndoHistory();

    // Stamps are drawn into the file and the page is then loaded again, so nothing below applies
    // to them: currentMat is not edited here and no write is left pending.
    if (code == IMG_OPT_PAGE_NO || code == IMG_OPT_WATERMARK) {
        stampCurrentFile(code);
        return;
    }
    const PageDisplay *display = PageDisplay::of(this);
    OperationContext context;
    context.dpiX = int(display->xResolution);
    context.dpiY = int(display->yResolution);
    context.clearOutAlign = clearOutAlign;
    context.copiedRegion = &copiedRegion;
    if (code == IMG_OPT_CORRECT_DOT) {
        context.corners.assign(4, cv::Point2f(0, 0));
        const QPointF scale = imagePerScene(currentMat, display);
        for (QGraphicsRectItem *corner : display->corners) {
            // Data slot 1 of a corner handle says which of the four points it is, so the order of
            // the handles in the list does not matter. Its position is scaled from the scene to
            // the image: at a scale of 4, a handle at (10, 20) gives the point (40, 80).
            const int index = corner->data(1).toInt();
            if (index < 0 || index > 3) {
                context.cornersValid = false;
                break;
            }
            const QPoint at = corner->pos().toPoint();
            context.corners[size_t(index)] = cv::Point2f(float(int(at.x() * scale.x())), float(int(at.y() * scale.y())));
        }
    }
    if (!runPageOperation(currentMat, code, param, context))
        return;
    editsPending = true;
    // After a quarter turn the horizontal resolution becomes the vertical one, 300 by 200 turning
    // into 200 by 300. This has to precede the save below, which takes its dpi from dpiByPath.
    if (turnsByQuarter(code)) {
        QSize dpi = dpiByPath.value(currentFilePath);
        dpi.transpose();
        setShownResolution(dpi);
    }

    // A new edit starts a new line of history. The pictures kept for redo belong to the state
    // before it, and bringing one back would silently discard this edit.
    auto redo = redoStacks.find(currentFilePath);
    if (redo != redoStacks.end() && !redo->isEmpty())
        redo->clear();
    qDebug() << "开始图像转换" << timeText();
    currentImage = CvMat2QImage(currentMat);
    qDebug() << "开始更新图像：" << timeText();
    updateImageView(code != IMG_OPT_CROP);
    // Mode 1 writes straight after each edit. If the write fails editsPending remains true, while
    // the edited picture stays on screen and can still be undone.
    if (saveMode == 1) {
        qDebug() << "开始保存图像：" << timeText();
        saveCurrentImage();
        qDebug() << "完成图像保存：" << timeText();
    }
}

// The batch entry works on the matrix it is given and touches neither the view, the undo stacks
// nor a file; reading, saving and keeping a backup are up to the caller. A code it does not know
// leaves the matrix unchanged without a message.
void MainWindow::applyImgOperation(cv::Mat &mat, int code, QVariant param)
{
    if (runPlainOperation(mat, code))
        return;
    switch (code) {
    case IMG_OPT_BGCOLOR_ADJUST: {
        const QColor colour = param.value<QColor>();
        if (param.isValid() && colour.isValid())
            mat = ImageHelper::replaceBackground(mat, colour);
        else
            qWarning() << "batch process IMG_OPT_BGCOLOR_ADJUST failed";
        break;
    }
    // There is no drawn rectangle in a batch run, so the red seal is enhanced over the whole page,
    // unlike the dispatcher's version.
    case IMG_OPT_SEAL_RED: mat = ImageHelper::enhanceRedSealWhole(mat); break;
    case IMG_OPT_COLOR_ADJUST:
        if (param.isValid())
            mat = adjustColour(mat, param.toList());
        break;
    case IMG_OPT_PAGE_SIZE: {
        if (!param.isValid())
            break;
        // The map brings the resolution along with the millimetres because each file of a batch
        // can have its own, and the page on screen says nothing about it.
        const QVariantMap size = param.toMap();
        const int w = Utils::mmToPixel(size.value(QStringLiteral("widthMM")).toInt(),
                                       size.value(QStringLiteral("dpiX")).toInt());
        const int h = Utils::mmToPixel(size.value(QStringLiteral("heightMM")).toInt(),
                                       size.value(QStringLiteral("dpiY")).toInt());
        // The paper follows each page's orientation, with a square page counting as upright. If
        // the size comes to 1000 by 1400 pixels, a page of 3000 columns and 2000 rows is fitted to
        // 1400 by 1000, and an upright one to 1000 by 1400.
        const bool landscape = mat.rows < mat.cols;
        mat = ImageHelper::fitPageSize(mat, landscape ? qMax(w, h) : qMin(w, h), landscape ? qMin(w, h) : qMax(w, h),
                                       1, size.value(QStringLiteral("mode")).toInt() != 0);
        break;
    }
    case IMG_OPT_CLEAR_MARGIN: {
        // The point is no position: x carries the horizontal dpi and y the vertical. The margins
        // themselves come from appSettings, so they are the same for the whole batch.
        const QPoint dpi = param.toPoint();
        mat = fillOutsideMargins(mat, dpi.x(), dpi.y());
        break;
    }
    default: break;
    }
}

// Operations 42 and 70 write the file from disk. Edits waiting for a page turn are written first,
// so the stamp lands on them and the page turn after it finds nothing left to write.
void MainWindow::stampCurrentFile(int code)
{
    if (!savePendingEdits()) {
        // Not stamped: the picture kept for undoing the stamp goes again.
        auto undo = undoStacks.find(currentFilePath);
        // The entry on top is the one processImgOperation pushed just before calling here. Left in
        // place, it would make the next undo step appear to do nothing.
        if (undo != undoStacks.end() && !undo->isEmpty())
            undo->pop();
        return;
    }
    if (code == IMG_OPT_PAGE_NO)
        drawPageNumber(currentFilePath);
    else
        drawWatermark(currentFilePath);
    // The stamp is so far only in the file. Loading it again brings currentMat, the view and the
    // remembered file stamp into line with it.
    reshowCurrentFile();
}

void MainWindow::reshowCurrentFile()
{
    // The row-change slot is called directly with the same index as both new and previous row,
    // because setting the current row to itself would raise no signal.
    const QModelIndex current = ui->tb_file->currentIndex();
    on_tb_file_row_changed(current, current);
}

// ---------------------------------------------------------------- undo, redo and saving

void MainWindow::rememberLoadedFile()
{
    // To be called once currentFilePath has been read. The stamp taken here is what
    // writeCurrentPicture later compares with the disk, so a stale one would make it refuse to
    // save.
    currentFileStamp = stampOf(currentFilePath);
    editsPending = false;
}

// Edits of the shown page before an action leaves it or starts from its file. 翻页自动保存 writes
// them; 手动保存 asks: 保存 writes them, 不保存 drops them (with reshowDropped the page is read from its
// file again, for an action that leaves it on screen), 取消 keeps them on screen, unsaved and
// undoable. False when the action is not to go on: the operator cancelled, or a write failed.
bool MainWindow::savePendingEdits(bool reshowDropped)
{
    if (!editsPending || currentFilePath.isEmpty())
        return true;
    // A page deleted meanwhile has nothing left to write to.
    if (!QFileInfo::exists(currentFilePath)) {
        editsPending = false;
        return true;
    }
    // A page without undo entries counts as having no edit to write. value() returns an empty
    // stack for a path that was never edited and adds nothing to the map.
    if (saveMode == 2)
        return undoStacks.value(currentFilePath).isEmpty() || writeCurrentPicture();
    // With saveMode 1 the write was already tried straight after the edit, so there is nothing to
    // ask and the action may go on.
    if (saveMode != 3)
        return true;
    const QString question = QStringLiteral("图片已修改，是否保存？\n") + QFileInfo(currentFilePath).fileName();
    const int answer = UiHelper::showSaveQuestionBox(QStringLiteral("保存图片"), question);
    if (answer == QMessageBox::Save)
        return writeCurrentPicture();
    // Any answer besides Save and Discard, such as closing the box, counts as cancelling and
    // leaves editsPending set.
    if (answer != QMessageBox::Discard)
        return false;
    // The flag is cleared before the page is shown again, so that a call back into this method on
    // the way returns at once instead of asking a second time.
    editsPending = false;
    if (reshowDropped)
        reshowCurrentFile();
    return true;
}

// Leaving the shown page for another, or the folder: a write that failed in 翻页自动保存 has been
// told and lets the page go, so the operator is never held on it; in 手动保存 取消 and a failed
// 保存 keep it.
bool MainWindow::mayLeaveShownPage()
{
    return savePendingEdits() || saveMode != 3;
}

// The file list's current row goes back to the page still shown, without showing it again.
void MainWindow::keepShownFileRow()
{
    // The shown file may have left the list, for instance after being deleted. Then there is no
    // row to go back to and the selection stays as it is.
    const int row = fileTableModel->getAllFilePaths().indexOf(currentFilePath);
    if (row < 0)
        return;
    // Blocking the selection model's signals keeps the row change from loading the page again,
    // which would throw away the unsaved edits this is meant to keep. The table does not hear of
    // the change either, hence the explicit repaint at the end.
    const QSignalBlocker quiet(ui->tb_file->selectionModel());
    ui->tb_file->selectionModel()->setCurrentIndex(fileTableModel->index(row, 1),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->tb_file->viewport()->update();
}

void MainWindow::saveCurrentImage()
{
    // The result is dropped on purpose: callers here go on either way, and a failed write leaves
    // editsPending set.
    writeCurrentPicture();
}

// Writes currentMat over the shown file and returns true only if that succeeded. All checks come
// before the write, so a refusal there leaves the file untouched and the edits still pending. It
// shows its own failure messages, so callers need not add one.
bool MainWindow::writeCurrentPicture()
{
    if (currentFilePath.isEmpty() || !QFileInfo::exists(currentFilePath))
        return false;
    if (!editablePage()) {
        qWarning() << "not an editable page, nothing written" << currentFilePath;
        return false;
    }
    // If another program wrote the file since it was loaded, saving would destroy that work, so
    // the save is refused. Loading the page again renews the stamp through rememberLoadedFile.
    if (!(stampOf(currentFilePath) == currentFileStamp)) {
        toastFailure(QStringLiteral("文件已被其他程序修改，未保存：") + currentFilePath);
        return false;
    }
    Magick::Image image = CVMat2Magick(currentMat);
    if (!image.isValid()) {
        toastFailure(QStringLiteral("文件损坏：") + currentFilePath);
        return false;
    }
    keepSixteenBits(currentMat, image);
    const QSize dpi = dpiByPath.value(currentFilePath);
    QString refusal;
    // The resolution comes from dpiByPath and not from the file, since a quarter turn or an undo
    // may have changed it. The type starts from the file's own and is widened only for a 16-bit
    // page.
    if (!ImageMagickHelper::saveImage(currentFilePath, image, dpi.width(), dpi.height(),
                                      writeTypeOf(currentMat, PageDisplay::of(this)->imageType), &refusal)) {
        toastFailure(QStringLiteral("保存失败：") + ImageMagickHelper::failedPageText(currentFilePath, refusal));
        return false;
    }
    // The write itself changed the file's size or time. Without a fresh stamp the next save would
    // take our own write for that of another program.
    currentFileStamp = stampOf(currentFilePath);
    editsPending = false;
    return true;
}

// The last step of both undo and redo: the picture becomes the current page and is saved or left
// pending like any edit. It does not touch the stacks, and the resolution must be set beforehand,
// because with saveMode 1 the file is written from here.
void MainWindow::showEditedPicture(const cv::Mat &picture)
{
    // Assigning a cv::Mat shares its pixels instead of copying them, so the caller must not draw
    // into the picture afterwards.
    currentMat = picture;
    currentImage = CvMat2QImage(currentMat);
    editsPending = true;
    if (saveMode == 1)
        saveCurrentImage();
    updateImageView(true);
}

namespace {

// Counts the compressed size, which is what an entry really occupies, not the size of the unpacked
// page.
std::size_t stackBytes(const QStack<CompressedPage> &stack)
{
    std::size_t bytes = 0;
    for (const CompressedPage &page : stack)
        bytes += page.compressedBytes();
    return bytes;
}

} // namespace

// Keeps the undo and redo pictures of all pages together within undoHistoryLimit. It has to run
// after each push, since nothing else here limits the history.
void MainWindow::trimUndoHistory()
{
    std::size_t held = 0;
    for (const auto &stack : qAsConst(undoStacks))
        held += stackBytes(stack);
    for (const auto &stack : qAsConst(redoStacks))
        held += stackBytes(stack);
    // Oldest first: the bottom of each stack, other pages before the current one.
    const auto dropOldest = [&held, this](QMap<QString, QStack<CompressedPage>> &stacks, bool current) {
        // The map is ordered by path, so among the other pages the one whose path sorts first
        // loses its entries first, however recently it was edited. Only within one stack does age
        // decide.
        for (auto it = stacks.begin(); it != stacks.end() && held > undoHistoryLimit; ++it) {
            if ((it.key() == currentFilePath) != current)
                continue;
            // The newest entry of each of the current page's stacks is spared even when it alone
            // exceeds the limit; otherwise a very large page could not be undone at all.
            const int keep = current ? 1 : 0;
            while (it->size() > keep && held > undoHistoryLimit) {
                // The size is read before the entry is removed, as it is gone afterwards.
                held -= it->first().compressedBytes();
                it->removeFirst();
            }
        }
    };
    // The cheapest loss comes first, and each step runs only while the total is too high. With a
    // limit of 100 and 130 held, dropping 20 of other pages' redo leaves 110; their undo entries
    // then go until 100 is reached, and the current page loses nothing.
    dropOldest(redoStacks, false);
    dropOldest(undoStacks, false);
    dropOldest(redoStacks, true);
    dropOldest(undoStacks, true);
}

// The shown page's resolution, as the page stands now: what a save writes and the status bar tells.
void MainWindow::setShownResolution(const QSize &dpi)
{
    // A path without an entry in dpiByPath yields a default QSize, which is invalid. Ignoring it
    // keeps the resolution already shown instead of replacing it with -1.
    if (!dpi.isValid() || currentFilePath.isEmpty())
        return;
    // Both places are set together: saves and undo entries read dpiByPath, while the operations
    // and the previews read the PageDisplay.
    dpiByPath.insert(currentFilePath, dpi);
    PageDisplay *display = PageDisplay::of(this);
    display->xResolution = dpi.width();
    display->yResolution = dpi.height();
}

// Steps back through the page's own edits first. Once there are none left, and if a batch run kept
// a copy of the file, that copy is put back and the page loaded from it.
void MainWindow::undoImageOperation()
{
    auto undo = undoStacks.find(currentFilePath);
    if (undo != undoStacks.end() && !undo->isEmpty()) {
        // The present picture is kept for redo before currentMat is replaced. The push goes to a
        // different map, so the iterator into undoStacks stays valid.
        redoStacks[currentFilePath].push(CompressedPage(currentMat, dpiByPath.value(currentFilePath)));
        const CompressedPage entry = undo->pop();
        // Must come before showEditedPicture, which may write the file at once and would otherwise
        // store the old picture with the newer resolution.
        setShownResolution(entry.resolution());
        showEditedPicture(entry.toMat());
        trimUndoHistory();
        return;
    }
    if (!batchBackup.contains(currentFilePath))
        return;
    // The file is restored before anything else changes, so a failure leaves the picture, both
    // stacks and the pending state as they were.
    if (restoreBatchCopy(currentFilePath) == BatchBackup::Restore::NotRestored) {
        toastFailure(QStringLiteral("撤销失败，文件未恢复：") + currentFilePath);
        return;
    }
    // currentMat still holds the batch result at this point; loading the page again replaces it,
    // so this is the last chance to keep it for redo.
    redoStacks[currentFilePath].push(CompressedPage(currentMat, dpiByPath.value(currentFilePath)));
    // What is on screen is older than the restored file. Left pending, it could be written back
    // over the file while the page is being shown again.
    editsPending = false;
    reshowCurrentFile();
}

// The mirror of undo: the present picture goes to the undo stack and the newest redo entry takes
// its place, its resolution first. The redo stack is not cleared, so further steps remain
// possible.
void MainWindow::redoImageOperation()
{
    auto redo = redoStacks.find(currentFilePath);
    if (redo == redoStacks.end() || redo->isEmpty())
        return;
    undoStacks[currentFilePath].push(CompressedPage(currentMat, dpiByPath.value(currentFilePath)));
    const CompressedPage entry = redo->pop();
    setShownResolution(entry.resolution());
    showEditedPicture(entry.toMat());
    trimUndoHistory();
}

// ---------------------------------------------------------------- region tools

QRect MainWindow::imageRectOf(const QPoint &start, const QPoint &end) const
{
    // Turns a drag on the scene into image pixels. With a page of 2480 by 3508 pixels shown at 620
    // by 877 the scale is 4, so a start at (10, 20) becomes (40, 80).
    const QSizeF shown = PageDisplay::of(this)->pagePicture->boundingRect().size();
    const QPointF scale = imagePerScene(currentMat, PageDisplay::of(this));
    QPoint from(int(scale.x() * start.x()), int(scale.y() * start.y()));
    if (start.x() >= shown.width())
        from.setX(currentMat.cols - 1);
    if (start.y() >= shown.height())
        from.setY(currentMat.rows - 1);
    QPoint to(int(scale.x() * end.x()), int(scale.y() * end.y()));
    // Scaling the last scene unit does not reach the last pixel: 619 times 4 is 2476, short of
    // column 2479. An end within one unit of the edge is therefore moved onto the edge, or a thin
    // strip would stay outside the rectangle.
    if (end.x() >= shown.width() - 1)
        to.setX(currentMat.cols - 1);
    if (end.y() >= shown.height() - 1)
        to.setY(currentMat.rows - 1);
    // Built from two corners, a QRect includes both, so its width is the difference plus one:
    // columns 40 to 2479 make 2440.
    return QRect(from, to);
}

// Called with the two ends of a finished drag in scene units. Which tool gets the rectangle
// depends on pendingRegionOp, set earlier by processImgOperation, except that a checked OCR button
// takes it first.
void MainWindow::on_roiFinished(QPoint srcStartPos, QPoint srcEndPos)
{
    if (currentMat.empty() || currentMat.rows == 0 || currentMat.cols == 0)
        return;
    // With no tool armed the drag has no meaning, and while a copied region is being placed the
    // mouse moves that item; confirmRoi finishes that case.
    if (pendingRegionOp == 0 || pendingRegionOp == IMG_OPT_PASTE_AREA)
        return;
    const QRect rect = imageRectOf(srcStartPos, srcEndPos);
    qDebug() << "ROI finished " << rect;
    // A drag to the left or upwards gives a negative width or height, so the absolute values are
    // compared. The tool stays armed after a slip and the operator can draw again.
    if (qAbs(rect.width()) < smallestRegion || qAbs(rect.height()) < smallestRegion) {
        qDebug() << "rect < 10 ,return";
        return;
    }
    if (imageToolbar->ocrButton->isChecked()) {
        copyRegionTextToClipboard(QRect(rect.topLeft(), QSize(qAbs(rect.width()), qAbs(rect.height()))));
        // Rectangle drawing is switched on again, so several regions can be read one after another
        // while the button stays checked.
        setViewSelection(selectRectangle);
        return;
    }
    switch (pendingRegionOp) {
    case IMG_OPT_SLOPE_LINE: {
        const QPoint from = rect.topLeft();
        const QPoint to = rect.bottomRight();
        // The angle of the drawn line against the horizontal, in degrees. Image rows count
        // downwards, so a line falling to the right is positive: from (0, 0) to (1000, 20) it is
        // about 1.15. atan2 also copes with a vertical line, where a plain division would fail.
        const double angle = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180 / 3.141592653589793;
        qDebug() << "IMG_OPT_SLOPE_LINE" << angle << from << to;
        processImgOperation(IMG_OPT_SLOPE_LINE, true, angle);
        break;
    }
    case IMG_OPT_CLEAR_IN_AREA:
    case IMG_OPT_CLEAR_OUT_AREA:
    case IMG_OPT_CROP:
        processImgOperation(pendingRegionOp, true, rect);
        break;
    case IMG_OPT_SEAL_RED:
    case IMG_OPT_SEAL_BLUE:
        qDebug() << (pendingRegionOp == IMG_OPT_SEAL_RED ? "red deep" : "blue deep") << rect.topLeft()
                 << rect.bottomRight();
        processImgOperation(pendingRegionOp, true, rect);
        break;
    case IMG_OPT_COPY_AREA:
        // The region is copied out of the page, so later edits do not alter it, and it can still
        // be pasted after another page has been opened.
        copiedRegion = ImageHelper::crop(currentMat, rect).clone();
        break;
    default: break;
    }
    // The checkable tools stay armed for the next rectangle; the others act once.
    const ImageToolbar *t = imageToolbar;
    // When more than one button is checked the first in this order wins. With none checked the
    // result is 0, and the next drag is ignored.
    pendingRegionOp = t->clearInsideButton->isChecked()    ? IMG_OPT_CLEAR_IN_AREA
                      : t->clearOutsideButton->isChecked() ? IMG_OPT_CLEAR_OUT_AREA
                      : t->cropAction->isChecked()         ? IMG_OPT_CROP
                                                           : 0;
    setViewSelection(pendingRegionOp != 0 ? selectRectangle : selectNone);
    updateImageView(true);
}

// Recognised text goes to the clipboard; archive text never goes to the log, only its length.
void MainWindow::copyRegionTextToClipboard(const QRect &rect)
{
    const cv::Mat region = ImageHelper::crop(currentMat, rect).clone();
    const stOcrConfig config = ocrConfig();
    const QString recognised = ocrRegionText(region, currentOcrJoiner());
    qDebug() << "ocr result is " << recognised.size() << "characters";
    // Text of nothing but blanks counts as no text, and the clipboard then keeps what it held
    // before.
    if (recognised.trimmed().isEmpty()) {
        toastFailure(QStringLiteral("框选区域内未识别到文字"));
        return;
    }
    // The date settings are applied after recognition, so the number of characters told to the
    // operator is that of the finished text and may differ from the logged one.
    const QString text = finishOcrText(recognised, config.dateEnabled, config.dateFormat);
    QApplication::clipboard()->setText(text);
    UiHelper::showToast(QStringLiteral("已识别%1个字符，已复制到剪贴板").arg(text.size()), QStringLiteral("#0000FF"),
                        QStringLiteral("#FFFFFF"));
}

// Places the copied region on the page as a movable preview. Nothing is changed until confirmRoi
// reads the item's position and runs the paste; cancelRoiTool just removes the item.
void MainWindow::pasteRoiImage()
{
    if (copiedRegion.empty()) {
        toastFailure(QStringLiteral("请先框选复制图像"));
        return;
    }
    // This value makes on_roiFinished ignore drags and leads confirmRoi and cancelRoiTool into
    // their paste branch.
    pendingRegionOp = IMG_OPT_PASTE_AREA;
    setViewSelection(selectNone);
    regionToolPanel->show();
    // The toolbar stays disabled until the placing is confirmed or cancelled, so no other tool can
    // replace pendingRegionOp in between.
    imageToolBar->setEnabled(false);
    const PageDisplay *display = PageDisplay::of(this);
    // copy() gives the QImage its own pixels, so it does not depend on the memory of copiedRegion.
    const QImage region = CvMat2QImage(copiedRegion).copy();
    // The preview is shrunk by the same scales as the page on screen, so it covers the area the
    // pasted region will take. Only the preview is scaled; the paste uses the full pixels of
    // copiedRegion.
    const QImage shown = region.scaled(int(region.width() * display->horizontalScale),
                                       int(region.height() * display->verticalScale), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    QGraphicsPixmapItem *item = scene->addPixmap(QPixmap::fromImage(shown));
    // The role is how confirmRoi and cancelRoiTool find the item again, as no pointer to it is
    // kept. The three places must use the same text.
    item->setData(0, QStringLiteral("roiImage"));
    item->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    item->setPos(0, 0);
    item->setSelected(true);
}

void MainWindow::confirmRoi()
{
    qDebug() << "btnConfirm triggered";
    if (currentImage.isNull())
        return;
    qDebug() << "btnConfirm triggered 1";
    if (pendingRegionOp == IMG_OPT_CORRECT_DOT) {
        processImgOperation(IMG_OPT_CORRECT_DOT, true, QVariant());
        graphicsView->setDotVisible(false);
    } else if (pendingRegionOp == IMG_OPT_COPY_AREA || pendingRegionOp == IMG_OPT_PASTE_AREA) {
        const QPointF scale = imagePerScene(currentMat, PageDisplay::of(this));
        QRect rect;
        for (QGraphicsItem *item : itemsWithRole(scene, QStringLiteral("roiImage"))) {
            const QPoint at = item->pos().toPoint();
            const QSizeF size = item->boundingRect().size();
            // The item's place and size are carried back to image pixels: at a scale of 4, an item
            // of 100 by 40 at (50, 30) becomes 400 by 160 at (200, 120).
            rect = QRect(int(scale.x() * at.x()), int(scale.y() * at.y()), int(scale.x() * size.width()),
                         int(scale.y() * size.height()));
            qDebug() << "scene roiImage rect is" << item->sceneBoundingRect();
        }
        // The preview goes before the paste redraws the page, so it does not lie over the result.
        // Its rectangle has already been read.
        removeItemsWithRole(scene, QStringLiteral("roiImage"));
        qDebug() << "roiImage boundingRect is " << rect;
        processImgOperation(IMG_OPT_PASTE_AREA, true, rect);
    }
    regionToolPanel->hide();
    imageToolBar->setEnabled(true);
}

// Undoes only what the tool put on screen, the corner handles or the preview item. No operation
// has run yet, so the picture and the undo history need no repair.
void MainWindow::cancelRoiTool()
{
    if (currentImage.isNull())
        return;
    if (pendingRegionOp == IMG_OPT_CORRECT_DOT)
        graphicsView->setDotVisible(false);
    else if (pendingRegionOp == IMG_OPT_COPY_AREA || pendingRegionOp == IMG_OPT_PASTE_AREA)
        removeItemsWithRole(scene, QStringLiteral("roiImage"));
    regionToolPanel->hide();
    imageToolBar->setEnabled(true);
}

// ---------------------------------------------------------------- margins and page size

void MainWindow::onMarginChanged(int left, int top, int right, int bottom)
{
    qDebug() << "sigTopMarginChanged" << left << top << right << bottom;
    const PageDisplay *display = PageDisplay::of(this);
    // Millimetres become pixels at the page's own resolution and are then multiplied by the zoom,
    // since the guide rectangle is drawn in the scene, not in the image.
    const auto onScreen = [this](int mm, float dpi) { return int(Utils::mmToPixel(mm, int(dpi)) * imageZoom); };
    // adjusted() adds its values to the four edges, so the right and bottom margins are negated to
    // move those edges inwards.
    marginRect->setRect(scene->sceneRect().adjusted(
        onScreen(left, display->xResolution), onScreen(top, display->yResolution),
        -onScreen(right, display->xResolution), -onScreen(bottom, display->yResolution)));
    scene->update();
    graphicsView->viewport()->update();
}

void MainWindow::setPageMargins()
{
    const stAppSettings &s = appSettings;
    onMarginChanged(s.marginLeft, s.marginTop, s.marginRight, s.marginBottom);
    previewPageMargins();
}

void MainWindow::setPageSize()
{
    registerPageSizeInfo();
    PageSizeSetDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    stPageSizeInfo size = dialog.pageSizeInfo();
    // The size is stored as the operator entered it. The turning below changes only the copy used
    // for this page, so the next page can be oriented differently from the same settings.
    SettingsHelper::setSettingsValues({{SettingsKey::pageWidth, size.widthMM},
                                       {SettingsKey::pageHeight, size.heightMM},
                                       {SettingsKey::pageSizeMode, size.adjustMode}});
    // The paper takes the page's own orientation; a square page counts as upright.
    const int longer = qMax(size.widthMM, size.heightMM);
    const int shorter = qMin(size.widthMM, size.heightMM);
    // A4 entered as 210 by 297 mm is used as 297 by 210 for a page of 3000 by 2000 pixels, and as
    // 210 by 297 for an upright one.
    const bool landscape = currentMat.cols > currentMat.rows;
    size.widthMM = landscape ? longer : shorter;
    size.heightMM = landscape ? shorter : longer;
    processImgOperation(IMG_OPT_PAGE_SIZE, true, QVariant::fromValue(size));
}

// ---------------------------------------------------------------- resolution

void MainWindow::setImageDpi()
{
    // Changes the resolution recorded in the file and leaves the pixels as they are. The page is
    // read from disk and written back with the new values, so this does not pass through the
    // dispatcher and makes no undo entry.
    if (currentImage.isNull() || !editablePage())
        return;
    const PageDisplay *display = PageDisplay::of(this);
    DpiSetDlg dialog(this);
    dialog.setDpi(int(display->xResolution), int(display->yResolution));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Edits waiting for a page turn go into the file first: the rewrite starts from the file.
    if (!savePendingEdits())
        return;
    Magick::Image image;
    if (!readPage(currentFilePath, image)) {
        toastFailure(QStringLiteral("文件无法读取：") + currentFilePath);
        return;
    }
    const QPair<int, int> dpi = dialog.getDpi();
    QString refusal;
    if (!ImageMagickHelper::saveImage(currentFilePath, image, dpi.first, dpi.second, display->imageType, &refusal)) {
        toastFailure(QStringLiteral("保存失败：") + ImageMagickHelper::failedPageText(currentFilePath, refusal));
        return;
    }
    // Later saves and undo entries take their resolution from this map, so it has to follow the
    // file; an old value would be written back with the next edit.
    dpiByPath.insert(currentFilePath, QSize(dpi.first, dpi.second));
    reshowCurrentFile();
}

// ---------------------------------------------------------------- page numbers

void MainWindow::connectPageNumberDialog(PageNoAreaSetDlg *dialog)
{
    // Shared by the single-page and the batch dialog. Every change made in the dialog goes
    // straight to pageNoTextItem, which serves as preview and also holds the settings used for
    // stamping.
    connect(dialog, &PageNoAreaSetDlg::sigPosChanged, this, &MainWindow::slotUpdatePageNoArea);
    connect(dialog, &PageNoAreaSetDlg::sigFontChanged, this, &MainWindow::slotUpdatePageNoFont);
    connect(dialog, &PageNoAreaSetDlg::sigFormatChanged, this, &MainWindow::slotUpdatePageNoFormat);
}

void MainWindow::addPageNumber()
{
    pageNoTextItem->show();
    PageNoAreaSetDlg dialog(1, this);
    connectPageNumberDialog(&dialog);
    // The stamp is taken from the preview item, so the operation runs while the item still shows
    // the accepted text, font and position. It is hidden only afterwards.
    if (dialog.exec() == QDialog::Accepted)
        processImgOperation(IMG_OPT_PAGE_NO, true, QVariant());
    pageNoTextItem->hide();
    scene->update();
}

void MainWindow::slotUpdatePageNoArea(QString pos, int marginHor, int marginVer)
{
    const PageDisplay *display = PageDisplay::of(this);
    const QSizeF page = display->pagePicture->boundingRect().size();
    const double w = pageNoTextItem->boundingRect().width();
    // The line height comes from the font, because the item's rectangle also includes the margin
    // of the text document and would push a bottom number upwards.
    const double h = QFontMetrics(pageNoTextItem->font()).height();
    const double mh = Utils::mmToPixel(marginHor, int(display->xResolution)) * display->horizontalScale;
    const double mv = Utils::mmToPixel(marginVer, int(display->yResolution)) * display->verticalScale;
    const double left = mh;
    const double centre = (page.width() - w) * 0.5;
    // The item is placed by its left edge, so its width is taken off as well: on a page 620 wide,
    // with a margin of 40 and a text 60 wide, the left edge is at 520. The centred places ignore
    // the horizontal margin.
    const double right = page.width() - mh - w;
    const double top = mv;
    const double bottom = page.height() - mv - h;
    const QMap<QString, QPointF> places = {
        {QStringLiteral("左上"), {left, top}},   {QStringLiteral("中上"), {centre, top}},
        {QStringLiteral("右上"), {right, top}},  {QStringLiteral("左下"), {left, bottom}},
        {QStringLiteral("中下"), {centre, bottom}}, {QStringLiteral("右下"), {right, bottom}},
    };
    // A position name not in the table leaves the item where it is.
    if (places.contains(pos))
        pageNoTextItem->setPos(places.value(pos));
}

void MainWindow::slotUpdatePageNoFont(int type, QVariant value)
{
    // Each call changes one attribute on a copy of the current font, so the others survive; type
    // says which attribute and value carries its new setting.
    QFont font = pageNoTextItem->font();
    const float dpi = PageDisplay::of(this)->xResolution;
    switch (type) {
    case 1: font.setFamily(value.toString()); break;
    case 2:
        // The size is given in millimetres and can only be turned into pixels with a known
        // resolution; without one the old size stays. At least 1 is used, since setPixelSize
        // rejects zero.
        if (dpi > 0)
            font.setPixelSize(qMax(1, int(Utils::mmToPixel(value.toInt(), int(dpi)) * imageZoom)));
        break;
    // 75 and 50 are bold and normal on the weight scale of Qt 5.
    case 3: font.setWeight(value.toBool() ? 75 : 50); break;
    case 4: font.setItalic(value.toBool()); break;
    case 5: font.setUnderline(value.toBool()); break;
    case 6: font.setStrikeOut(value.toBool()); break;
    default: break;
    }
    pageNoTextItem->setFont(font);
    scene->update();
}

void MainWindow::slotUpdatePageNoFormat(QString strPageNo)
{
    pageNoTextItem->setPlainText(strPageNo);
    scene->update();
}

PageNumberPlacement MainWindow::pageNumberPlacement() const
{
    // Position and height are in scene units and mean nothing without the size of the shown page,
    // which goes along so that the stamp can be scaled to the file's pixels.
    return {pageNoTextItem->font(), pageNoTextItem->pos(), pageNoTextItem->boundingRect().height(),
            PageDisplay::of(this)->pagePicture->boundingRect().size()};
}

// The stamp is what the preview item shows, carried from the page on screen to the file's pixels.
void MainWindow::drawPageNumber(QString filePath)
{
    PageStamp::Page page;
    QString unreadable;
    // A failed read with an empty text means the page is deliberately left as it is, so nothing is
    // reported; only a page that cannot be read has a message.
    if (!PageStamp::read(filePath, page, &unreadable)) {
        if (!unreadable.isEmpty())
            toastFailure(unreadable);
        return;
    }
    const QString text = pageNoTextItem->toPlainText();
    // When nothing was drawn the method ends before the write, so the file is not encoded anew for
    // no change.
    if (!PageStamp::drawPageNumber(page.picture, text, pageNumberPlacement()))
        return;
    QString refusal;
    if (!PageStamp::write(filePath, page, &refusal))
        toastFailure(QStringLiteral("保存失败：") + ImageMagickHelper::failedPageText(filePath, refusal));
    qDebug() << "add page no " << text.size() << "characters";
}

// ---------------------------------------------------------------- watermarks

void MainWindow::drawWatermark(QString filePath)
{
    QString refusal;
    if (!stampWatermark(filePath, appSettings.watermark, &refusal))
        toastFailure(QStringLiteral("保存失败：") + ImageMagickHelper::failedPageText(filePath, refusal));
}

// Stamps one file with the settings it is given and shows no message itself; a refused write is
// explained through refusal, for the caller to report.
bool MainWindow::stampWatermark(const QString &filePath, const WMParameter &settings, QString *refusal)
{
    PageStamp::Page page;
    QString unreadable;
    // A page left as it is (of several pages, or deeper than eight bits) is no failure; one that
    // cannot be read is.
    if (!PageStamp::read(filePath, page, &unreadable))
        return unreadable.isEmpty();
    WatermarkTool::drawWM(page.picture, settings);
    return PageStamp::write(filePath, page, refusal);
}

// The tools get the page as it is on disk, so edits not yet saved do not appear in them. On
// failure the operator has already been told, and the null image just tells the caller to stop.
QImage MainWindow::currentFileForTool()
{
    Magick::Image image;
    QImage page;
    if (readPage(currentFilePath, image))
        page = ImageMagickHelper::toQImage(image);
    if (page.isNull())
        toastFailure(QStringLiteral("文件无法读取：") + currentFilePath);
    return page;
}

void MainWindow::editWatermarkParameters()
{
    const QImage page = currentFileForTool();
    if (page.isNull())
        return;
    WatermarkTool tool(page, this);
    tool.setParameter(appSettings.watermark);
    // Here the accepted parameters go through SettingsHelper, unlike those chosen in
    // openImageSettings. Cancelling leaves the old ones in force.
    if (tool.exec() == QDialog::Accepted)
        SettingsHelper::setSettingsValueOfWatermark(tool.getParameter());
}

// ---------------------------------------------------------------- batch action settings

void MainWindow::openImageSettings(QModelIndex index)
{
    // The clicked row carries its operation code in this role. The branches only gather settings
    // for later batch runs; none of them calls processImgOperation.
    const int code = index.data(Qt::UserRole + 1).toInt();
    switch (code) {
    case IMG_OPT_CLEAR_MARGIN:
        previewPageMargins();
        break;
    case IMG_OPT_DPI: {
        DpiSetDlg dialog(this);
        // The dialog starts from the stored batch values, not from the resolution of the page on
        // screen as in setImageDpi.
        dialog.setDpi(appSettings.dpiX, appSettings.dpiY);
        if (dialog.exec() == QDialog::Accepted) {
            const QPair<int, int> dpi = dialog.getDpi();
            SettingsHelper::setSettingsValues({{SettingsKey::dpiX, dpi.first}, {SettingsKey::dpiY, dpi.second}});
        }
        break;
    }
    case IMG_OPT_PAGE_SIZE: {
        PageSizeSetDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted) {
            // Stored without turning it to any orientation, because applyImgOperation does that
            // for each page of the batch.
            const stPageSizeInfo size = dialog.pageSizeInfo();
            SettingsHelper::setSettingsValues({{SettingsKey::pageWidth, size.widthMM},
                                               {SettingsKey::pageHeight, size.heightMM},
                                               {SettingsKey::pageSizeMode, size.adjustMode}});
        }
        break;
    }
    case IMG_OPT_PAGE_NO_BATCH: {
        PageNoAreaSetDlg dialog(2, this);
        connectPageNumberDialog(&dialog);
        // On acceptance nothing is stored here: text, font and place are already in pageNoTextItem
        // through the connected slots. After cancelling, the item is taken off the screen.
        if (dialog.exec() != QDialog::Accepted) {
            pageNoTextItem->hide();
            scene->update();
        }
        break;
    }
    case IMG_OPT_BGCOLOR_ADJUST: {
        const QColor colour = chooseColour();
        // An invalid colour means none was chosen, and the stored background stays as it was.
        if (colour.isValid()) {
            const QString text = colourSettingsText(colour);
            qDebug() << "write bgColor is" << text;
            SettingsHelper::setSettingsValue(SettingsKey::imageBackgroundColor, text);
        }
        break;
    }
    case IMG_OPT_COLOR_ADJUST: {
        ImageColourSetDlg dialog(this);
        dialog.setImage(currentMat);
        dialog.exec();
        break;
    }
    case IMG_OPT_WATERMARK: {
        // Batch runs stamp with these settings; they last until the program ends, unsaved.
        const QImage page = currentFileForTool();
        if (page.isNull())
            break;
        WatermarkTool tool(page, this);
        tool.setParameter(appSettings.watermark);
        if (tool.exec() == QDialog::Accepted)
            appSettings.watermark = tool.getParameter();
        break;
    }
    default: break;
    }
}
