/*
 * Shows the images of the mosaic, lets the mouse arrange them and writes the result to a file. The
 * order of m_items is the stacking order, bottom first, and the selected image is the last one, so
 * m_selected may be true only while the list is not empty. Rectangles are kept in canvas pixels;
 * m_zoom converts them for the view and mouse positions back. A press fixes grip and anchor, the
 * following moves recompute the rectangle through MosaicGeometry and the release ends the drag.
 * Saving composes the images at canvas size, settles the resolution and hands the picture to
 * writeMosaic.
 */
#include "mosaicwidget.h"

#include "imagemagickhelper.h"
#include "magickfiles.h"
#include "uihelper.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QSet>
#include <QBuffer>
#include <QTransform>
#include <QUrl>
#include <QWheelEvent>

using MosaicGeometry::Grip;

namespace {

// Reads a page as the canvas shows it; an empty item (null pixmap) when it cannot be read, the
// operator told why.
stMosaicItem readItem(const QString &path)
{
    stMosaicItem item;
    item.path = path;
    Magick::Image image;
    bool read = false;
    try {
        read = MagickFiles::readFirstPage(path, image);
    } catch (const Magick::Exception &e) {
        qWarning() << "MosaicWidget::addImage" << e.what();
    }
    if (!read) {
        UiHelper::showInfoBox(QStringLiteral("警告"), QStringLiteral("ImageMagick读取图片失败！"));
        return item;
    }
    const QImage picture = ImageMagickHelper::toQImage(image);
    if (picture.isNull()) {
        UiHelper::showInfoBox(QStringLiteral("警告"), QStringLiteral("ImageMagick转换图片失败！"));
        return item;
    }
    item.rect = QRect(0, 0, picture.width(), picture.height());
    item.pixmap = QPixmap::fromImage(picture);
    item.dpi = MagickFiles::xDpi(image);
    return item;
}

// A pixmap turned by angle degrees clockwise on screen; only quarter turns turn it.
QPixmap rotated(const QPixmap &pixmap, int angle)
{
    // Brings any angle into 0 to 359, since % keeps the sign in C++: -90 gives 270 and 450 gives
    // 90.
    angle = ((angle % 360) + 360) % 360;
    if (angle != 90 && angle != 180 && angle != 270)
        return pixmap;
    return pixmap.transformed(QTransform().rotate(angle, Qt::ZAxis), Qt::FastTransformation);
}

// The resolutions of the images, each with one decimal, as the operator is offered them.
QStringList resolutionTexts(const QList<stMosaicItem> &items)
{
    QList<double> values;
    for (const stMosaicItem &item : items) {
        if (!item.rect.isEmpty() && item.dpi != 0 && !values.contains(item.dpi))
            values.append(item.dpi);
    }
    std::sort(values.begin(), values.end());
    QStringList texts;
    for (double value : values) {
        const QString text = QString::number(value, 'f', 1);
        // Different values can share a text: 299.98 and 300.01 both read 300.0 and are offered
        // once. The values were sorted as numbers, because sorted texts would put 1200.0 before
        // 300.0.
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts;
}

// The resolution the mosaic is written at: the images' own, 300 when none has one, the operator's
// choice when they differ; 0 when the operator cancelled.
double chooseResolution(const QList<stMosaicItem> &items)
{
    const QStringList texts = resolutionTexts(items);
    if (texts.isEmpty())
        return 300;
    // Taken from the text, so a single value is rounded to one decimal as well: 299.98 becomes
    // 300.
    if (texts.size() == 1)
        return texts.first().toDouble();
    const QString chosen = UiHelper::getComboText(QStringLiteral("图片存在多DPI,请选择DPI"), texts);
    return chosen.isEmpty() ? 0 : chosen.toDouble();
}

// PNG and TIFF files hold an alpha channel; JPEG and BMP pages are written opaque.
bool holdsTransparency(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
}

bool isOpaque(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        // Reads the pixels as QRgb, so the picture must have a 32-bit format such as the
        // Format_ARGB32 that saveMosaic uses.
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

// Encodes the composed picture through Qt in the format of the name, reads it back and writes it
// with the resolution and the workstation's compression through the suite's writer: the destination
// is replaced only by the finished file. A picture with transparent parts keeps them (its format
// holds them: the caller made the others opaque).
bool writeMosaic(const QImage &picture, const QString &path, double resolution)
{
    const QFileInfo destination(path);
    // Work folders a killed write of earlier versions left beside its destination go first.
    const QDir folder = destination.absoluteDir();
    for (const QString &name : folder.entryList({QStringLiteral(".mosaic-??????")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        qDebug() << "removing the work folder of an unfinished mosaic" << folder.filePath(name);
        QDir(folder.filePath(name)).removeRecursively();
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // Encoding goes to memory, so a suffix Qt cannot write fails here before the destination is
    // touched.
    if (!picture.save(&buffer, destination.suffix().toLatin1().constData())) {
        qWarning() << "MosaicWidget::saveMosaic not written" << path;
        return false;
    }
    Magick::Image image;
    try {
        image.read(Magick::Blob(encoded.constData(), size_t(encoded.size())));
    } catch (const Magick::Exception &e) {
        qWarning() << "MosaicWidget::saveMosaic cannot read back" << path << e.what();
        return false;
    }
    // Decided by the pixels, not by the format: a PNG whose images cover the whole area with
    // opaque pixels is written without an alpha channel, although the fill may be transparent.
    const bool opaque = isOpaque(picture);
    if (opaque)
        image.matte(false);
    return ImageMagickHelper::saveImage(destination.absoluteFilePath(), image, resolution,
                                        opaque ? Magick::TrueColorType : Magick::TrueColorMatteType);
}

} // namespace

MosaicWidget::MosaicWidget(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and updateCursor would not run
    // on hovering.
    setMouseTracking(true);
    setAcceptDrops(true);
}

void MosaicWidget::addImage(const QString &path, const QPoint &pos)
{
    qDebug() << "MosaicWidget::addImage" << path;
    stMosaicItem item = readItem(path);
    if (item.pixmap.isNull())
        return;
    // The position is in view pixels: at zoom 0.5 a drop at (100, 40) puts the corner at (200, 80)
    // on the canvas.
    item.rect.moveTopLeft(QPoint(int(pos.x() / m_zoom), int(pos.y() / m_zoom)));
    m_items.append(item);
    update();
}

void MosaicWidget::removeSelected()
{
    if (!m_selected)
        return;
    m_items.removeLast();
    // Without this the image below would become the selected one, or last() would later be called
    // on an empty list.
    m_selected = false;
    update();
}

void MosaicWidget::rotateSelected()
{
    if (!m_selected)
        return;
    stMosaicItem &item = m_items.last();
    item.pixmap = rotated(item.pixmap, 90);
    // Keeps the top-left corner and takes the turned pixmap's own size: a 300 x 200 pixmap gives
    // 200 x 300, even if a drag had stretched the image.
    item.rect.setSize(item.pixmap.size());
    update();
}

void MosaicWidget::setZoom(double zoom)
{
    // Must not be 0, because addImage and mouseMoveEvent divide by it.
    m_zoom = zoom;
    update();
}

void MosaicWidget::setSnapDistance(int distance)
{
    m_snap.distance = distance;
}

void MosaicWidget::setSnapEnabled(bool enabled)
{
    m_snap.enabled = enabled;
}

// Null when there is no image. Images at (10, 20) of 100 x 100 and at (200, 0) of 50 x 50 give
// (10, 0) with 240 x 120; saveMosaic subtracts that corner, so the first is painted at (0, 20).
QRect MosaicWidget::imagesBounds() const
{
    QRect bounds;
    for (const stMosaicItem &item : m_items) {
        if (!item.rect.isEmpty())
            bounds |= item.rect;
    }
    return bounds;
}

MosaicWidget::SaveResult MosaicWidget::saveMosaic(const QString &path, const QColor &fill)
{
    const QRect bounds = imagesBounds();
    if (bounds.isEmpty())
        return SaveResult::Cancelled;
    // Where no picture lies the fill shows, with its alpha where the format holds one.
    QColor uncovered = fill;
    if (!holdsTransparency(path))
        uncovered.setAlpha(255);
    QImage picture(bounds.size(), QImage::Format_ARGB32);
    picture.fill(uncovered);
    {
        // The block ends the painter before the picture is read and encoded. Items are painted
        // bottom first, as on the screen, each stretched to its rectangle.
        QPainter painter(&picture);
        for (const stMosaicItem &item : m_items) {
            if (!item.rect.isEmpty())
                painter.drawPixmap(item.rect.translated(-bounds.topLeft()), item.pixmap);
        }
    }
    // A cancelled choice leaves the destination untouched, since writing starts only afterwards.
    const double resolution = chooseResolution(m_items);
    if (resolution == 0)
        return SaveResult::Cancelled;
    return writeMosaic(picture, path, resolution) ? SaveResult::Saved : SaveResult::Failed;
}

MosaicGeometry::GripRegions MosaicWidget::selectionGrips() const
{
    return MosaicGeometry::gripRegions(m_items.last().rect, m_zoom, m_bandWidth, m_cornerSize);
}

// The selected image's view rectangle with the band half its width around it (or inside it).
QRect MosaicWidget::bandArea(const QRect &view) const
{
    const int d = int(m_bandWidth * m_zoom) / 2;
    return QRect(QPoint(view.left() - d, view.top() - d), QPoint(view.right() + d, view.bottom() + d));
}

QList<QRect> MosaicWidget::rectsBelowTop() const
{
    QList<QRect> rects;
    // Starts directly below the top image, because snapping stops at the first image that matches.
    // With a single image the list is empty and dragged skips the snap.
    for (int i = m_items.size() - 2; i >= 0; --i)
        rects.append(m_items.at(i).rect);
    return rects;
}

void MosaicWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressPos = event->pos();
    for (int i = m_items.size() - 1; i >= 0; --i) {
        const QRect view = MosaicGeometry::toView(m_items.at(i).rect, m_zoom);
        // The band reaches half its width outside the selected image, so it needs a test of its
        // own; otherwise a press on its outer half would fall through to an image below.
        if (m_selected && i == m_items.size() - 1 && bandArea(view).contains(m_pressPos)) {
            m_grip = MosaicGeometry::gripAt(selectionGrips(), m_pressPos);
            m_anchor = MosaicGeometry::anchorOf(m_grip, m_items.last().rect);
            update();
            return;
        }
        if (view.contains(m_pressPos)) {
            m_selected = true;
            // Raises the pressed image to the top and thereby to the place of the selected one;
            // the anchor below relies on this. A press that selects starts a move, and the grips
            // work from the next press on.
            m_items.move(i, m_items.size() - 1);
            m_grip = Grip::Move;
            m_anchor = m_items.last().rect.topLeft();
            update();
            return;
        }
    }
    if (m_selected) {
        m_selected = false;
        update();
    }
}

void MosaicWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    // A later press on empty ground leaves this at None, so dragging there moves nothing.
    m_grip = Grip::None;
}

void MosaicWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        updateCursor(event->pos());
        return;
    }
    if (m_grip == Grip::None || m_items.isEmpty())
        return;
    // Measured from the press, not from the last event, so rounding and snapping do not add up
    // over a drag. At zoom 0.5, 30 view pixels are 60 canvas pixels.
    const QPoint delta = (event->pos() - m_pressPos) / m_zoom;
    stMosaicItem &top = m_items.last();
    top.rect = MosaicGeometry::dragged(m_grip, top.rect, m_anchor + delta, rectsBelowTop(), m_snap);
    update();
}

void MosaicWidget::updateCursor(const QPoint &pos)
{
    if (!m_selected || m_items.isEmpty())
        return;
    using namespace MosaicGeometry;
    const QRect view = toView(m_items.last().rect, m_zoom);
    const int d = int(m_bandWidth * m_zoom) / 2;
    const GripRegions grips = selectionGrips();
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Opposite grips share a cursor, since they resize along the same line.
    if (QRect(QPoint(view.left() + d, view.top() + d), QPoint(view.right() - d, view.bottom() - d)).contains(pos))
        shape = Qt::SizeAllCursor;
    else if (grips[TopLeftArea].contains(pos) || grips[BottomRightArea].contains(pos))
        shape = Qt::SizeFDiagCursor;
    else if (grips[TopArea].contains(pos) || grips[BottomArea].contains(pos))
        shape = Qt::SizeVerCursor;
    else if (grips[TopRightArea].contains(pos) || grips[BottomLeftArea].contains(pos))
        shape = Qt::SizeBDiagCursor;
    else if (grips[LeftArea].contains(pos) || grips[RightArea].contains(pos))
        shape = Qt::SizeHorCursor;
    setCursor(shape);
}

void MosaicWidget::wheelEvent(QWheelEvent *event)
{
    m_zoom *= event->angleDelta().y() > 0 ? 1.1 : 0.9;
    update();
}

void MosaicWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::lightGray);
    // Set after the background, whose rectangle is in widget pixels. From here on coordinates are
    // canvas pixels, including the pen width, so the band grows with the zoom.
    painter.scale(m_zoom, m_zoom);
    for (const stMosaicItem &item : m_items)
        painter.drawPixmap(item.rect, item.pixmap);
    if (m_selected && !m_items.isEmpty()) {
        // The pen is centred on the outline, so half of the band lies outside the image, where
        // bandArea expects it.
        painter.setPen(QPen(Qt::blue, m_bandWidth, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_items.last().rect);
    }
}

// A widget gets no drop unless the drag was accepted. Only the presence of URLs is tested here;
// whether they are readable images shows in addImage.
void MosaicWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MosaicWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MosaicWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The files all land with their corner at the drop point, the last one on top. One that cannot
    // be read is reported by readItem and left out, and the loop goes on with the rest.
    for (const QUrl &url : event->mimeData()->urls())
        addImage(url.toLocalFile(), event->pos());
    event->acceptProposedAction();
}
