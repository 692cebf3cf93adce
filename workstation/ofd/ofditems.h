#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSet>

#include <opencv2/core.hpp>

struct OfdTextObject;
struct OfdImageObject;
struct OfdPathObject;
struct OfdColor;
class OfdResources;

// The viewer draws at a fixed 96 pixels per inch, whatever the screen's resolution.
constexpr double ofdPixelsPerMm = 96.0 / 25.4;
inline double mmToPx(double mm) { return mm * 96.0 / 25.4; }
inline double pxToMm(double px) { return px * 25.4 / 96.0; }
inline QRectF mmRectToPx(const QRectF &mm)
{
    return QRectF(mmToPx(mm.x()), mmToPx(mm.y()), mmToPx(mm.width()), mmToPx(mm.height()));
}
// The colour of a record: its value when it has one or names a colour space, else opaque black.
QColor ofdColor(const OfdColor &color);
// An 8-bit matrix of one, three (B G R) or four channels as an image owning its pixels.
QImage MatToQImage(const cv::Mat &mat);

struct OfdGlyphBox
{
    QRectF localRect; // millimetres under a CTM, item pixels otherwise
    QRectF sceneRect;
    int index = 0;    // position in the object's joined text
    QPointF origin;   // the character's baseline origin, in the coordinates of localRect
};

// One text object: characters at their positions, an invisible text layer (Fill false) laid out
// and selectable but not seen. The view drives the selection.
class OfdTextItem : public QGraphicsObject
{
    Q_OBJECT
public:
    OfdTextItem(const OfdTextObject *object, OfdResources *fonts, QGraphicsItem *parent = nullptr);
    // The font the object's text is drawn in, with its font resources (none: the default family).
    static QFont fontOf(const OfdTextObject *object, OfdResources *fonts);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void selectAll();
    void clearSelection();
    QString selectedText() const;
    QRectF glyphSceneRect() const;
    bool containsGlyphAt(const QPointF &scenePoint) const;

    const OfdTextObject *object() const { return m_object; }
    QFont font() const { return m_font; }
    bool hasCtm() const { return m_hasCtm; }
    QPainterPath clipPath() const { return m_clipPath; }
    QList<OfdGlyphBox> glyphBoxes() const { return m_glyphBoxes; }
    QString text() const { return m_text; }
    int selectionStart() const { return m_selectionStart; }
    int selectionEnd() const { return m_selectionEnd; }
    // The object's CTM scaled to pixels: maps its millimetres to item pixels.
    QTransform ctmTransform() const;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void layoutGlyphs();
    // Calls visit(character, origin, index) for each character, in the walk's coordinates.
    template <typename Visit>
    void walk(Visit visit) const;

    const OfdTextObject *m_object;
    QFont m_font;
    QRectF m_pixelRect;
    bool m_hasCtm = false;
    QPainterPath m_clipPath;
    QList<OfdGlyphBox> m_glyphBoxes;
    QString m_text;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
};

// The pictures of one page: each file decoded once and scaled once per size, the pixmap shared by
// every object that shows it, so a page of thousands of objects over one picture costs one
// picture. A page's pictures are bounded: the scaled pixmaps it keeps, the decoded pictures it keeps
// for scaling again (others are let go and decoded again when needed), the pixels it decodes
// and scales from in all, and the area its objects cover, which every repaint draws (a thousand
// objects over one shared picture cost a thousand drawings). Past a bound objects show nothing, and
// the bound is logged.
class OfdPictureCache
{
public:
    static constexpr qint64 maxPixels = 64LL << 20;
    static constexpr qint64 maxKeptPixels = 128LL << 20;
    static constexpr qint64 maxWorkPixels = 256LL << 20;
    // A picture of more pixels is not decoded: the placeholder stands for it. A page scanned at
    // 600 dpi on A3 has about 70 megapixels.
    static constexpr qint64 maxPicturePixels = 128LL << 20;
    static constexpr qint64 maxDrawnPixels = 32LL << 20;
    static constexpr qint64 keptWhole = 8LL << 20;
    // The picture of path at size, null (and logged) past a bound or when the file does not
    // decode as a picture it names; a grey placeholder when it cannot be had at all.
    QPixmap picture(const QString &path, const QRectF &pixelRect, int resourceId);
    // Whether a picture drawn over pixelRect (a stamp's) still fits the area the page draws;
    // false (logged once, naming what) past it.
    bool covers(const QRectF &pixelRect, const QString &what);

private:
    struct Decoded
    {
        QImage image;
        bool failed = false;
        bool refused = false; // past the page's bound: nothing is shown
    };
    Decoded decode(const QString &path, int resourceId);
    bool spend(qint64 pixels, int resourceId);
    void refuse(const QString &what, const QString &bound);
    void keep(const QString &path, const Decoded &decoded);

    QHash<QString, Decoded> m_decoded;
    QHash<QString, QPixmap> m_scaled;
    qint64 m_pixels = 0;
    qint64 m_kept = 0;
    qint64 m_work = 0;
    qint64 m_drawn = 0;
    QSet<QString> m_refused; // the bounds logged for the page
};

// One image object, its picture scaled to the boundary once; a grey placeholder when the
// picture cannot be had.
class OfdImageItem : public QGraphicsPixmapItem
{
public:
    OfdImageItem(const OfdImageObject *object, const QString &imagePath, QGraphicsItem *parent = nullptr);
    OfdImageItem(const OfdImageObject *object, const QString &imagePath, OfdPictureCache &pictures,
                 QGraphicsItem *parent = nullptr);
    const OfdImageObject *object() const { return m_object; }

private:
    const OfdImageObject *m_object;
};

// One path object in its outline language.
class OfdPathItem : public QGraphicsPathItem
{
public:
    OfdPathItem(const OfdPathObject *object, QGraphicsItem *parent = nullptr);
    const OfdPathObject *object() const { return m_object; }
    // The outline language of an AbbreviatedData text, in pixels.
    static QPainterPath parseAbbreviatedData(const QString &data);

private:
    const OfdPathObject *m_object;
};
