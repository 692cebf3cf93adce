/*
 * Turns the text, image and path records of a page into QGraphicsItems, converting their
 * millimetres to pixels. For text, the constructor picks font and clip, then walk() yields each
 * character's place; layoutGlyphs() stores these as boxes for hit tests and selection, and paint()
 * walks again to draw, so both agree. For images, OfdPictureCache decodes a file and scales it to
 * the object's size, charging the page's limits on the way. For paths, Tokens splits the outline
 * text, which is then read into a QPainterPath. The items keep bare pointers to their records, so
 * the records must outlive them.
 */
#include "ofditems.h"

#include "imageconversions.h"
#include "ofddocument.h"
#include "ofdpage.h"
#include "ofdpictures.h"

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>


#include <cmath>

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

// The parts of an outline between white space, as views into its text (an outline of millions of
// numbers takes no string of its own for each).
class Tokens
{
public:
    // The parts refer to the QString passed in, so it must outlive this object; a temporary would
    // leave them dangling. A run of white space counts as one separator, and none at the ends
    // makes an empty part.
    explicit Tokens(const QString &text)
    {
        const QChar *data = text.constData();
        const int size = text.size();
        for (int at = 0; at < size;) {
            while (at < size && data[at].isSpace())
                ++at;
            const int start = at;
            while (at < size && !data[at].isSpace())
                ++at;
            if (at > start)
                m_parts.append(text.midRef(start, at - start));
        }
    }
    int size() const { return m_parts.size(); }
    const QStringRef &at(int i) const { return m_parts.at(i); }
    // Outside the list this gives a null reference, which isNumberToken() rejects, so a caller can
    // look ahead past the end without a check of its own.
    QStringRef value(int i) const { return i >= 0 && i < m_parts.size() ? m_parts.at(i) : QStringRef(); }

private:
    QVector<QStringRef> m_parts;
};

bool isNumberToken(const QStringRef &token)
{
    return !token.isEmpty() && !token.at(0).isLetter();
}

double pixels(const QStringRef &token)
{
    return mmToPx(token.toDouble());
}

// Families of an embedded font file, registered once per file for the whole run.
QStringList applicationFontFamilies(const QString &file)
{
    static QHash<QString, QStringList> registered;
    auto found = registered.constFind(file);
    if (found != registered.constEnd())
        return found.value();
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // A file that fails to load is stored with an empty list as well, so it is not tried again for
    // every text object that names it.
    registered.insert(file, families);
    return families;
}

// The list is read once, on the first call, so a font registered later is not found here.
// setFamily() therefore takes an embedded font's name straight from applicationFontFamilies().
bool installedFamily(const QString &family)
{
    static const QStringList installed = QFontDatabase().families();
    return installed.contains(family, Qt::CaseInsensitive);
}

} // namespace

QColor ofdColor(const OfdColor &color)
{
    // Alpha is clamped, so 300 counts as 255, while r, g and b go in as they are and have to lie
    // within 0 to 255 for QColor to be valid.
    if (color.hasValue || color.colorSpace >= 0)
        return QColor(color.r, color.g, color.b, qBound(0, color.alpha, 255));
    return QColor(Qt::black);
}

QImage MatToQImage(const cv::Mat &mat)
{
    // Depth and channels are checked before the conversion is called; a matrix of another kind, or
    // an empty one, gives a null image.
    if (mat.empty() || mat.depth() != CV_8U)
        return QImage();
    if (mat.channels() != 1 && mat.channels() != 3 && mat.channels() != 4)
        return QImage();
    return CvMat2QImage(mat).copy(); // owns its pixels before the matrix goes
}

// ---------------------------------------------------------------- text

OfdTextItem::OfdTextItem(const OfdTextObject *object, OfdResources *fonts, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_object(object)
{
    setFlag(ItemIsSelectable);
    setAcceptHoverEvents(true);
    m_font = fontOf(object, fonts);
    // Decides the unit for the rest of the item: with six CTM values, characters are placed in
    // millimetres and ctmTransform() scales them; otherwise they are placed in item pixels.
    m_hasCtm = object->ctm.size() == 6;
    m_pixelRect = mmRectToPx(object->boundary);
    // The position has to be set before layoutGlyphs(), which uses pos() for the scene rectangles.
    // They are computed only here in the constructor, so moving the item later would leave them
    // behind.
    setPos(m_pixelRect.topLeft());
    for (const OfdClip &clip : object->clips) {
        if (!clip.path.isEmpty()) {
            const Tokens parts(clip.path);
            QPainterPath outline;
            for (int i = 0; i < parts.size(); ++i) {
                const QStringRef &token = parts.at(i);
                // Both coordinates are checked before at() is used below, since at() does not
                // check its index. A command without its two numbers draws nothing.
                const bool twoNumbers = isNumberToken(parts.value(i + 1)) && isNumberToken(parts.value(i + 2));
                if ((token == QLatin1String("M") || token == QLatin1String("L")) && twoNumbers) {
                    const QPointF point(pixels(parts.at(i + 1)), pixels(parts.at(i + 2)));
                    if (token == QLatin1String("M"))
                        outline.moveTo(point);
                    else
                        outline.lineTo(point);
                    // Steps over the two numbers just used; the loop's own increment steps over
                    // the command. For "M 0 0 L 10 0", i goes from 0 to 3, and the line ends at
                    // 37.8 pixels.
                    i += 2;
                } else if (token == QLatin1String("Z") || token == QLatin1String("C")) {
                    outline.closeSubpath();
                }
            }
            m_clipPath.addPath(outline);
        } else if (!clip.area.isNull()) {
            m_clipPath.addRect(mmRectToPx(clip.area));
        }
    }
    // Needed before layoutGlyphs(), which leaves the boxes empty when there is no text.
    m_text = object->text;
    layoutGlyphs();
}

namespace {

// The family of the object's font record, when one is embedded or installed.
void setFamily(QFont &font, const OfdTextObject *object, OfdResources *fonts)
{
    const OfdFont *record = fonts && object->font >= 0 ? fonts->font(object->font) : nullptr;
    if (!record)
        return;
    if (!record->fontFile.isEmpty() && QFileInfo::exists(record->fontFile)) {
        const QStringList families = applicationFontFamilies(record->fontFile);
        if (!families.isEmpty()) {
            font.setFamily(families.first());
            return;
        }
    }
    if (!record->familyName.isEmpty() && installedFamily(record->familyName))
        font.setFamily(record->familyName);
    else if (!record->fontName.isEmpty() && installedFamily(record->fontName))
        font.setFamily(record->fontName);
}

} // namespace

QFont OfdTextItem::fontOf(const OfdTextObject *object, OfdResources *fonts)
{
    QFont font;
    setFamily(font, object, fonts);
    const bool hasCtm = object->ctm.size() == 6;
    // Under a CTM the size stays in millimetres, because ctmTransform() scales the drawing
    // afterwards; converting here too would enlarge the text twice. A size of 3.175 gives 12
    // pixels without a CTM and 3 units with one. At least 1 is kept, as Qt rejects a pixel size of
    // 0 or less.
    font.setPixelSize(qMax(1, roundHalfUp(hasCtm ? object->size : mmToPx(object->size))));
    // Qt takes the stretch as a percentage from 1 to 4000, so an hScale of 0.8 becomes 80. Under a
    // CTM it is not applied.
    if (!hasCtm && object->hScale > 0 && object->hScale != 1.0)
        font.setStretch(qBound(1, roundHalfUp(object->hScale * 100), 4000));
    if (object->weight >= 700)
        font.setWeight(QFont::Bold);
    if (object->italic)
        font.setItalic(true);
    return font;
}

// All six values are scaled, as the characters it maps are still in millimetres: with an identity
// matrix and a shift of 10, a character at 5 mm lands at 15 mm, or 56.7 pixels. OfdPathItem scales
// only the shift, because its outline is in pixels already.
QTransform OfdTextItem::ctmTransform() const
{
    if (m_object->ctm.size() < 6)
        return QTransform();
    const QList<double> &m = m_object->ctm;
    const double k = ofdPixelsPerMm;
    return QTransform(m.at(0) * k, m.at(1) * k, m.at(2) * k, m.at(3) * k, m.at(4) * k, m.at(5) * k);
}

// Gives layoutGlyphs() and paint() the same positions, so the selection boxes sit on the drawn
// characters. A change to the spacing belongs here and not in either caller. The template is
// defined in this source file, so it can only be instantiated from here.
template <typename Visit>
void OfdTextItem::walk(Visit visit) const
{
    QList<OfdTextCode> codes = m_object->textCodes;
    // An object without text codes is treated as one code built from its own text, position and
    // deltas, so the loop below has a single form to handle.
    if (codes.isEmpty()) {
        OfdTextCode whole;
        whole.text = m_object->text;
        whole.x = m_object->x;
        whole.y = m_object->y;
        whole.hasX = whole.hasY = true;
        whole.deltaX = m_object->deltaX;
        whole.deltaY = m_object->deltaY;
        codes.append(whole);
    }
    const QFontMetricsF metrics(m_font);
    // Without a CTM the walk runs in item pixels; under one in millimetres.
    const auto toWalk = [this](double mm) { return m_hasCtm ? mm : mmToPx(mm); };
    const auto fromWalk = [this](double value) { return m_hasCtm ? value : pxToMm(value); };
    // The position is carried from code to code in millimetres, so a code that gives only X stays
    // on the Y where the one before it ended.
    double xMm = 0;
    double yMm = 0;
    int index = 0;
    for (const OfdTextCode &code : codes) {
        if (code.hasX)
            xMm = code.x;
        if (code.hasY)
            yMm = code.y;
        double x = toWalk(xMm);
        double y = toWalk(yMm);
        // Font metrics set the spacing only when both delta lists are empty. With deltaY alone, x
        // stays put and the characters form a column.
        const bool noDeltas = code.deltaX.isEmpty() && code.deltaY.isEmpty();
        // The index runs on across the codes, while i starts again to match the code's own deltas.
        for (int i = 0; i < code.text.size(); ++i, ++index) {
            const QString character = code.text.mid(i, 1);
            visit(character, QPointF(x, y), index);
            // Each delta moves from one character to the next: "ABC" at 10 with deltas 5 and 5
            // lands at 10, 15 and 20 mm. Characters beyond the end of the list get no further
            // shift.
            if (i < code.deltaX.size())
                x += toWalk(code.deltaX.at(i));
            else if (noDeltas && i + 1 < code.text.size())
                x += metrics.horizontalAdvance(character);
            if (i < code.deltaY.size())
                y += toWalk(code.deltaY.at(i));
        }
        xMm = fromWalk(x);
        yMm = fromWalk(y);
    }
}

void OfdTextItem::layoutGlyphs()
{
    m_glyphBoxes.clear();
    if (m_text.isEmpty())
        return;
    const QFontMetricsF metrics(m_font);
    // Qt applies the left factor first: the CTM maps to item pixels, then the translation moves to
    // the scene. Swapped, the CTM would also transform the item's position.
    const QTransform toScene =
        (m_hasCtm ? ctmTransform() : QTransform()) * QTransform::fromTranslate(pos().x(), pos().y());
    walk([&](const QString &character, const QPointF &origin, int index) {
        QRectF box = metrics.tightBoundingRect(character).translated(origin);
        // A space has no ink and so an empty tight box. It gets one from its advance and the
        // font's height, at least 1 wide, so that it can be hit and shown as selected. The origin
        // lies on the baseline, so the top is the ascent above it.
        if (box.isEmpty())
            box = QRectF(origin.x(), origin.y() - metrics.ascent(), qMax(1.0, metrics.horizontalAdvance(character)),
                         metrics.height());
        OfdGlyphBox glyph;
        glyph.localRect = box;
        glyph.sceneRect = toScene.mapRect(box);
        glyph.index = index;
        glyph.origin = origin;
        m_glyphBoxes.append(glyph);
    });
}

// The item sits at the boundary's top left, so its own coordinates start at 0,0. The extra pixel
// on each side leaves room for smoothed edges.
QRectF OfdTextItem::boundingRect() const
{
    return QRectF(0, 0, m_pixelRect.width(), m_pixelRect.height()).adjusted(-1, -1, 1, 1);
}

void OfdTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_object->text.isEmpty())
        return;
    painter->save();
    painter->setFont(m_font);
    // Text with fill off gets a fully transparent pen: it shows nothing, yet its selection below
    // is still drawn.
    const QPen textPen(m_object->fill ? ofdColor(m_object->fillColor) : QColor(0, 0, 0, 0));
    painter->setPen(textPen);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The clip is in item pixels and has to be set before the CTM is applied, or it would be
    // scaled as well. An object without clips has an empty path, and clipping to that would hide
    // all its text.
    if (!m_clipPath.isEmpty())
        painter->setClipPath(m_clipPath, Qt::IntersectClip);
    if (m_hasCtm)
        painter->setTransform(ctmTransform(), true);
    // Start and end may come in either order, and the end is exclusive: 1 and 3 mark characters 1
    // and 2. The boxes are in the walk's coordinates, so they are drawn after the CTM is set and
    // before the text, which stays on top.
    if (m_selectionStart != m_selectionEnd) {
        const int lo = qMin(m_selectionStart, m_selectionEnd);
        const int hi = qMax(m_selectionStart, m_selectionEnd);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(51, 153, 255, 96));
        for (const OfdGlyphBox &glyph : m_glyphBoxes) {
            if (glyph.index >= lo && glyph.index < hi)
                painter->drawRect(glyph.localRect);
        }
        painter->setFont(m_font);
        // The pen was switched off for the boxes; without this the text would not be drawn.
        painter->setPen(textPen);
    }
    walk([painter](const QString &character, const QPointF &origin, int) { painter->drawText(origin, character); });
    painter->restore();
}

void OfdTextItem::selectAll()
{
    m_selectionStart = 0;
    m_selectionEnd = m_text.size();
    update();
}

void OfdTextItem::clearSelection()
{
    m_selectionStart = 0;
    m_selectionEnd = 0;
    update();
}

// Uses the same exclusive end as paint(), in either order. An empty range, or one reaching outside
// the text, gives an empty string and is not cut to fit.
QString OfdTextItem::selectedText() const
{
    const int lo = qMin(m_selectionStart, m_selectionEnd);
    const int hi = qMax(m_selectionStart, m_selectionEnd);
    if (lo >= hi || lo < 0 || hi > m_text.size())
        return QString();
    return m_text.mid(lo, hi - lo);
}

// A null area means that no box has been taken yet; an item without characters returns it
// unchanged.
QRectF OfdTextItem::glyphSceneRect() const
{
    QRectF area;
    for (const OfdGlyphBox &glyph : m_glyphBoxes)
        area = area.isNull() ? glyph.sceneRect : area.united(glyph.sceneRect);
    return area;
}

// Tests each character's box and not the whole boundary, so the gaps between characters do not
// count. Under a rotating CTM a scene box is the upright rectangle around the turned one, so the
// hit area is larger than the character.
bool OfdTextItem::containsGlyphAt(const QPointF &scenePoint) const
{
    for (const OfdGlyphBox &glyph : m_glyphBoxes) {
        if (glyph.sceneRect.contains(scenePoint))
            return true;
    }
    return false;
}

void OfdTextItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (!m_text.isEmpty() && containsGlyphAt(event->scenePos()))
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    QGraphicsObject::hoverMoveEvent(event);
}

void OfdTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    unsetCursor();
    QGraphicsObject::hoverLeaveEvent(event);
}

// ---------------------------------------------------------------- image

namespace {

// TIFFs, by name or by content: one that does not decode leaves the item without a picture, where
// any other picture that does not decode shows the placeholder.
bool tiffPicture(const QString &path)
{
    return path.endsWith(QLatin1String("tiff"), Qt::CaseInsensitive) || path.endsWith(QLatin1String("tif"), Qt::CaseInsensitive)
        || OfdPictures::formatOfFile(path) == QLatin1String("TIFF");
}

QPixmap placeholder(const QRectF &pixelRect, int resourceId)
{
    // At least 1 by 1, since a painter cannot work on a null pixmap.
    QPixmap pixmap(qMax(1, roundHalfUp(pixelRect.width())), qMax(1, roundHalfUp(pixelRect.height())));
    pixmap.fill(Qt::gray);
    QPainter painter(&pixmap);
    painter.setPen(Qt::red);
    // A one-pixel outline reaches one pixel beyond its rectangle's width and height; the rectangle
    // is shrunk so that the right and bottom edges stay inside.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Image ") + QString::number(resourceId));
    return pixmap;
}

} // namespace

// The result tells picture() what to show: refused or failed means nothing, while a null image
// with neither flag means the placeholder. A missing file and a picture above maxPicturePixels
// both end as the placeholder.
OfdPictureCache::Decoded OfdPictureCache::decode(const QString &path, int resourceId)
{
    Decoded read;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        qDebug() << "load image" << path;
        // The page reader judges the picture by decoding it, as every page is judged; it is
        // shown as it is stored, transparent parts kept.
        PageFile file(path);
        QImage decoded;
        const bool tiff = tiffPicture(path);
        // The viewer draws at 96 pixels per inch: a picture of far more pixels than any page shows
        // is decoded reduced (by the largest factor that leaves it keptWhole pixels), so that one
        // picture within the page limits never takes a gigabyte.
        int reduction = 1;
        if (file.isOpen()) {
            // The size is checked before any pixel is decoded, in 64 bits so that the product does
            // not overflow an int.
            const qint64 pixels = qint64(file.size(0).width()) * file.size(0).height();
            if (pixels > maxPicturePixels) {
                refuse(QStringLiteral("图片（资源 %1）").arg(resourceId),
                       QStringLiteral("图片过大（超过 %1 像素）").arg(maxPicturePixels));
                return read;
            }
            // Decoding costs its pixels, whatever it is reduced to.
            if (!spend(pixels, resourceId)) {
                read.refused = true;
                return read;
            }
            // Tries the largest factor first. At 70 million pixels, 8 would leave 1.1 million and
            // 4 would leave 4.4 million, both under keptWhole, so 2 is taken and leaves 17.5
            // million.
            for (int factor : {8, 4, 2}) {
                if (pixels / (factor * factor) >= keptWhole) {
                    reduction = factor;
                    break;
                }
            }
        }
        if (!file.isOpen() || !(reduction > 1 ? file.readReduced(0, reduction, decoded) : file.read(0, decoded))) {
            qWarning() << "picture not decoded" << file.error();
            if (tiff) {
                qWarning() << "imread failed";
                read.failed = true;
            }
        } else {
            read.image = PageFile::drawable(std::move(decoded));
            if (tiff)
                qDebug() << "MatToQImage" << read.image.isNull() << read.image.width() << read.image.height();
        }
    }
    return read;
}

// The text of the bound is the key, so it must not contain anything that differs between pictures;
// the resource belongs in what.
void OfdPictureCache::refuse(const QString &what, const QString &bound)
{
    // Once a page: past a bound most of its pictures go the same way.
    if (m_refused.contains(bound))
        return;
    m_refused.insert(bound);
    qWarning().noquote() << QStringLiteral("%1未显示：%2").arg(what, bound);
}

// A request that does not fit is not charged, so a smaller one may still pass: with 200 << 20
// used, 70 << 20 is refused and 50 << 20 goes through.
bool OfdPictureCache::spend(qint64 pixels, int resourceId)
{
    if (m_work + pixels <= maxWorkPixels) {
        m_work += pixels;
        return true;
    }
    refuse(QStringLiteral("图片（资源 %1）").arg(resourceId), QStringLiteral("一页的图片处理量超出上限（%1 像素）").arg(maxWorkPixels));
    return false;
}

// Stores failed and null results as well, at no pixels, so a bad file is not decoded for every
// object. Clearing drops only decoded pictures; the scaled pixmaps stay.
void OfdPictureCache::keep(const QString &path, const Decoded &decoded)
{
    const qint64 pixels = qint64(decoded.image.width()) * decoded.image.height();
    // The pictures decoded before are let go first; each is decoded again if an object needs it.
    if (m_kept + pixels > maxKeptPixels) {
        m_decoded.clear();
        m_kept = 0;
    }
    m_kept += pixels;
    m_decoded.insert(path, decoded);
}

bool OfdPictureCache::covers(const QRectF &pixelRect, const QString &what)
{
    // Each side is clamped to 1e9, so the product is at most 1e18 and fits in 64 bits; a negative
    // side counts as 0. An A4 picture takes 793 x 1122 = 889746 pixels, so 37 of them fit on a
    // page.
    const qint64 area = qint64(qBound(0.0, pixelRect.width(), 1e9)) * qint64(qBound(0.0, pixelRect.height(), 1e9));
    if (area > maxDrawnPixels - m_drawn) {
        refuse(what, QStringLiteral("一页的图片面积超出上限（%1 像素）").arg(maxDrawnPixels));
        return false;
    }
    m_drawn += area;
    return true;
}

QPixmap OfdPictureCache::picture(const QString &path, const QRectF &pixelRect, int resourceId)
{
    // Charged for every object, before the caches are asked, because a shared pixmap still costs a
    // drawing each time it is shown.
    if (!covers(pixelRect, QStringLiteral("图片（资源 %1）").arg(resourceId)))
        return QPixmap();
    auto decoded = m_decoded.constFind(path);
    if (decoded == m_decoded.constEnd()) {
        // Once the work is used up the file is not even opened. The call for one pixel is bound to
        // fail and is there to log the bound.
        if (m_work >= maxWorkPixels) {
            spend(1, resourceId);
            return QPixmap();
        }
        const Decoded read = decode(path, resourceId);
        if (read.refused)
            return QPixmap();
        keep(path, read);
        // Looked up again, because keep() may clear the hash and inserts into it, which
        // invalidates the earlier iterator.
        decoded = m_decoded.constFind(path);
    }
    if (decoded->failed)
        return QPixmap();
    const QImage picture = decoded->image;
    const bool shown = !picture.isNull() && picture.width() > 0 && picture.height() > 0;
    // A picture's sides are cut to whole pixels, while the placeholder's are rounded just as
    // placeholder() does it: 100.7 gives 100 for one and 101 for the other.
    const QSize size = shown ? QSize(int(pixelRect.width()), int(pixelRect.height()))
                             : QSize(qMax(1, roundHalfUp(pixelRect.width())), qMax(1, roundHalfUp(pixelRect.height())));
    // Objects with the same file and size share one pixmap. A placeholder is keyed by its resource
    // instead, since that number is written on it.
    const QString key = (shown ? path : QStringLiteral("placeholder %1").arg(resourceId)) + QLatin1Char('|')
                        + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    const auto scaled = m_scaled.constFind(key);
    if (scaled != m_scaled.constEnd())
        return scaled.value();
    const qint64 pixels = qint64(qMax(0, size.width())) * qMax(0, size.height());
    if (pixels > maxPixels - m_pixels) {
        refuse(QStringLiteral("图片（资源 %1）").arg(resourceId), QStringLiteral("一页的图片合计超出上限（%1 像素）").arg(maxPixels));
        return QPixmap();
    }
    // Scaling reads the whole decoded picture, so each new size is charged as work again. m_pixels
    // is raised only after this passes, so a refused picture takes none of that allowance.
    if (shown && !spend(qint64(picture.width()) * picture.height(), resourceId))
        return QPixmap();
    m_pixels += pixels;
    const QPixmap made = shown ? QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                               : placeholder(pixelRect, resourceId);
    m_scaled.insert(key, made);
    return made;
}

OfdImageItem::OfdImageItem(const OfdImageObject *object, const QString &imagePath, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent), m_object(object)
{
    // This cache lives only for the constructor: the limits then apply to this one picture, and
    // nothing is shared with other items.
    OfdPictureCache pictures;
    const QRectF pixelRect = mmRectToPx(object->boundary);
    setPos(pixelRect.topLeft());
    setPixmap(pictures.picture(imagePath, pixelRect, object->resourceId));
    setFlags(GraphicsItemFlags());
}

// Shares the page's cache, so its limits count across items. The reference is used only during
// construction and is not kept.
OfdImageItem::OfdImageItem(const OfdImageObject *object, const QString &imagePath, OfdPictureCache &pictures,
                           QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent), m_object(object)
{
    const QRectF pixelRect = mmRectToPx(object->boundary);
    setPos(pixelRect.topLeft());
    setPixmap(pictures.picture(imagePath, pixelRect, object->resourceId));
    setFlags(GraphicsItemFlags());
}

// ---------------------------------------------------------------- path

OfdPathItem::OfdPathItem(const OfdPathObject *object, QGraphicsItem *parent)
    : QGraphicsPathItem(parent), m_object(object)
{
    QPainterPath outline = parseAbbreviatedData(object->abbreviatedData);
    // The rule has to be set before setPath(), which takes a copy. With odd-even filling, an
    // outline inside another one leaves a hole, whichever way it runs.
    outline.setFillRule(Qt::OddEvenFill);
    setPath(outline);
    if (object->stroke)
        setPen(QPen(ofdColor(object->strokeColor), mmToPx(object->lineWidth))); // 0: a hairline
    else
        setPen(Qt::NoPen);
    if (object->fill)
        setBrush(QBrush(ofdColor(object->fillColor)));
    else
        setBrush(Qt::NoBrush);
    setPos(mmRectToPx(object->boundary).topLeft());
    const QList<double> &m = object->ctm;
    // The outline is in pixels already, so the first four factors stay as they are and only the
    // shift is converted from millimetres.
    if (m.size() >= 6)
        setTransform(QTransform(m.at(0), m.at(1), m.at(2), m.at(3), mmToPx(m.at(4)), mmToPx(m.at(5))));
    setFlags(GraphicsItemFlags());
}

// Reads one command at a time together with the number groups after it. Each branch moves i
// forward, so the loop ends on malformed text too. In "M 0 0 L 10 0 10 10 Z" the L takes two
// groups, at tokens 4 and 6, and stops at Z, giving two lines and a close.
QPainterPath OfdPathItem::parseAbbreviatedData(const QString &data)
{
    const Tokens parts(data);
    QPainterPath path;
    QPointF current(0, 0);
    // Whether the group of size numbers after position at is complete.
    const auto complete = [&parts](int at, int size) {
        for (int k = 1; k <= size; ++k) {
            if (!isNumberToken(parts.value(at + k)))
                return false;
        }
        return true;
    };
    const auto point = [&parts](int at) { return QPointF(pixels(parts.at(at)), pixels(parts.at(at + 1))); };
    int i = 0;
    while (i < parts.size()) {
        const QStringRef &command = parts.at(i);
        // How many numbers make one group of the command; 0 marks a token that is not handled as a
        // drawing command.
        const int size = command == QLatin1String("M") || command == QLatin1String("L") ? 2
                         : command == QLatin1String("Q")                                  ? 4
                         : command == QLatin1String("B")                                  ? 6
                         : command == QLatin1String("A")                                  ? 7
                                                                                          : 0;
        if (command == QLatin1String("Z") || command == QLatin1String("C")) {
            path.closeSubpath();
            ++i;
            continue;
        }
        if (size == 0 || !complete(i, size)) {
            ++i; // an unknown token, or a command without its first group, is skipped by itself
            continue;
        }
        int at = i + 1;
        do {
            if (command == QLatin1String("M")) {
                current = point(at);
                path.moveTo(current);
            } else if (command == QLatin1String("L")) {
                current = point(at);
                path.lineTo(current);
            } else if (command == QLatin1String("Q")) {
                current = point(at + 2);
                path.quadTo(point(at), current);
            } else if (command == QLatin1String("B")) {
                current = point(at + 4);
                path.cubicTo(point(at), point(at + 2), current);
            } else {
                const double rx = pixels(parts.at(at));
                const double ry = pixels(parts.at(at + 1));
                const QPointF end = point(at + 5);
                double start = std::atan2(current.y() - end.y(), current.x() - end.x()) * 57.29577951308232;
                if (start < 0)
                    start += 360;
                double finish = std::atan2(end.y() - current.y(), end.x() - current.x()) * 57.29577951308232;
                if (finish < 0)
                    finish += 360;
                double sweep = finish - start;
                if (sweep <= 0)
                    sweep += 360;
                path.arcTo(QRectF(current.x() - rx, current.y() - ry, 2 * rx, 2 * ry), start, sweep);
                path.lineTo(end);
                current = end;
            }
            at += size;
            // A move is one group; the others repeat while complete groups of numbers follow.
        } while (command != QLatin1String("M") && complete(at - 1, size));
        i = at;
    }
    return path;
}
