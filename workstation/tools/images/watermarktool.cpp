#include "watermarktool.h"

#include "pagefile.h"

#include "barcodegenerator.h"
#include "uihelper.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kQrModulePixels = 10;

void logValue(const QString &label, const QVariant &value)
{
    qDebug().noquote() << label + QLatin1Char('\t') + value.toString();
}

void logCommon(const WMParameter &para)
{
    logValue(QStringLiteral("透明度："), para.opacity);
    logValue(QStringLiteral("旋转："), para.rotation);
}

void logDistribution(const WMParameter &para)
{
    if (para.fenbuType == 0) {
        logValue(QStringLiteral("间隔："), para.space);
    } else if (para.fenbuType == 1) {
        logValue(QStringLiteral("水平位置："), para.marginH);
        logValue(QStringLiteral("垂直位置："), para.marginV);
    }
}

int longSide(const QImage &image) { return std::max(image.width(), image.height()); }

// The rectangle every copy is drawn into, about the centre the painter has been turned about.
QRect copyRect(QSize mark)
{
    return QRect(-(mark.width() / 2), -(mark.height() / 2), mark.width(), mark.height());
}

// Hands each centre of the copies of a w x h watermark to copyAt, in the order they are drawn, as the
// distribution says.
template <typename CopyAt>
void forEachCopyCentre(const QImage &image, QSize mark, const WMParameter &para, CopyAt copyAt)
{
    const int w = mark.width();
    const int h = mark.height();
    if (w <= 0 || h <= 0)
        return;
    if (para.fenbuType == 0) {
        const int step = longSide(image) * para.space / 100;
        // A negative gap (a hand-edited settings file) would otherwise stop the copies advancing.
        const int advanceX = std::max(1, w + step);
        const int advanceY = std::max(1, h + step);
        QRect r(0, -w, w, h);
        do {
            copyAt(r.center());
            r.moveLeft(r.left() + advanceX);
            if (r.left() > image.width()) {
                r.moveLeft(0);
                r.moveTop(r.top() + advanceY);
            }
        } while (r.top() <= image.height() + w);
    } else if (para.fenbuType == 1) {
        QRect r(0, 0, w, h);
        r.moveCenter(QPoint(para.marginH * image.width() / 100, para.marginV * image.height() / 100));
        copyAt(r.center());
    }
}

// How a copy is drawn: setUp readies a painter once for all copies, draw paints one into the
// rectangle it is given, with the painter turned about the copy's centre. ink bounds what draw
// paints, about that centre. tileable: a premultiplied tile of one copy, put at every copy's place,
// reproduces exactly the pixels draw gives there (see copiesByTile).
template <typename SetUp, typename Draw>
struct CopyPainter
{
    SetUp setUp;
    Draw draw;
    QRectF ink;
    bool tileable;
};

template <typename SetUp, typename Draw>
CopyPainter<SetUp, Draw> copyPainter(SetUp setUp, Draw draw, const QRectF &ink, bool tileable)
{
    return {setUp, draw, ink, tileable};
}

// The pixels of a turned copy, put on a transparent premultiplied tile with its centre at a whole
// pixel, are those the raster engine's source-over blends into the page: putting the tile at each
// copy's place gives the page the pixels of drawing every copy there, as the copies lie whole
// pixels apart, while the copy's outline is filled once rather than once a copy. A single copy,
// pages of other formats (their blending differs) and a tile larger than the page are drawn copy by
// copy.
bool copiesByTile(const QImage &image, const QRect &tile, const WMParameter &para)
{
    return para.fenbuType == 0 && image.devicePixelRatioF() == 1.0
           && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
           && qint64(tile.width()) * tile.height() <= qint64(image.width()) * image.height();
}

// The tile in bands of rows, each cut to the columns that hold a pixel not transparent: the copies
// are put band by band, so that the page and the tile are read only where the copy has ink.
std::vector<QRect> inkBands(const QImage &tile)
{
    constexpr int kBandRows = 32;
    std::vector<QRect> bands;
    for (int top = 0; top < tile.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, tile.height() - top);
        int left = tile.width();
        int right = -1;
        for (int y = top; y < top + rows; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(tile.constScanLine(y));
            for (int x = 0; x < left; ++x)
                if (line[x]) {
                    left = x;
                    break;
                }
            for (int x = tile.width() - 1; x > right; --x)
                if (line[x]) {
                    right = x;
                    break;
                }
        }
        if (right >= left)
            bands.emplace_back(left, top, right - left + 1, rows);
    }
    return bands;
}

// One copy of a mark on a transparent premultiplied tile, the tile's top left corner at offset from
// the copy's centre, with the tile's bands of ink (see inkBands) and the size of the copy's rectangle.
struct CopyTile
{
    QSize mark;
    QPoint offset;
    QImage image;
    std::vector<QRect> bands;
};

// Asks the processor to bring the page's memory under a band at the given place into its cache.
void prefetchPage(const QImage &image, const QRect &place)
{
    const QRect onPage = place & image.rect();
    if (onPage.isEmpty())
        return;
    constexpr int kLine = 64;
    for (int y = onPage.top(); y <= onPage.bottom(); ++y) {
        const uchar *row = image.constScanLine(y);
        const uchar *from = row + onPage.left() * 4;
        const uchar *to = row + (onPage.right() + 1) * 4;
        for (const uchar *at = from; at < to; at += kLine)
            __builtin_prefetch(at, 1, 3);
        __builtin_prefetch(to - 1, 1, 3);
    }
}

// Puts the tile at every copy's place, band by band. The page's memory under a band is fetched while
// the band before it is blended: a band's rows are short pieces of rows far apart in memory, which
// the processor would otherwise wait for one by one.
void putTile(QImage &image, const WMParameter &para, const CopyTile &tile)
{
    QPainter painter(&image);
    const QImage &page = image;
    QPoint pendingAt;
    const QRect *pending = nullptr;
    forEachCopyCentre(image, tile.mark, para, [&](const QPoint &centre) {
        for (const QRect &band : tile.bands) {
            const QPoint at = centre + tile.offset + band.topLeft();
            prefetchPage(page, QRect(at, band.size()));
            if (pending)
                painter.drawImage(pendingAt, tile.image, *pending);
            pendingAt = at;
            pending = &band;
        }
    });
    if (pending)
        painter.drawImage(pendingAt, tile.image, *pending);
}

// Places the copies of a watermark of the given size on the page and has the copy painter paint
// them: every copy gets the same rectangle, centred on the origin. Returns the tile it put the
// copies with, or null when it drew them one by one.
template <typename SetUp, typename Draw>
std::shared_ptr<const CopyTile> placeCopies(QImage &image, QSize mark, const WMParameter &para,
                                            const CopyPainter<SetUp, Draw> &copy)
{
    if (mark.width() <= 0 || mark.height() <= 0)
        return nullptr;
    QTransform turn;
    turn.rotate(-para.rotation);
    // Two pixels beyond the turned ink hold the antialiased edge and the rounding of image corners.
    const QRect tileRect = turn.mapRect(copy.ink).toAlignedRect().adjusted(-2, -2, 2, 2);
    const auto turnedAbout = [&](QPainter &painter, const QPointF &centre) {
        painter.translate(centre);
        painter.rotate(-para.rotation);
        copy.draw(painter, copyRect(mark));
        painter.resetTransform();
    };
    if (copy.tileable && copiesByTile(image, tileRect, para)) {
        auto tile = std::make_shared<CopyTile>();
        tile->mark = mark;
        tile->offset = tileRect.topLeft();
        tile->image = QImage(tileRect.size(), QImage::Format_ARGB32_Premultiplied);
        tile->image.fill(Qt::transparent);
        {
            QPainter painter(&tile->image);
            painter.setOpacity(para.opacity / 255.0);
            copy.setUp(painter);
            turnedAbout(painter, QPointF(-tileRect.topLeft()));
        }
        tile->bands = inkBands(tile->image);
        putTile(image, para, *tile);
        return tile;
    }
    QPainter painter(&image);
    painter.setOpacity(para.opacity / 255.0);
    copy.setUp(painter);
    forEachCopyCentre(image, mark, para, [&](const QPoint &centre) { turnedAbout(painter, QPointF(centre)); });
    return nullptr;
}

// The tiles of the last few marks put on pages, for the pages after them: a batch stamps hundreds of
// pages with one mark, and every page would otherwise lay the text out again (in the font database,
// whose lock all threads share), build its outline, allocate, clear and fill a tile of megabytes and
// look for its ink. A tile is a function of the mark's parameters and of the page's size, format and
// resolution alone, so a kept tile puts the very pixels a new one would. The threads share the kept
// tiles, read only: the processors' shared cache holds one tile, not one a thread. Picture marks are
// not kept: their file is read again for every page, as it may change between pages.
class KeptTiles
{
public:
    std::shared_ptr<const CopyTile> find(const QImage &page, const WMParameter &para)
    {
        const Key key = keyOf(page, para);
        QMutexLocker lock(&m_mutex);
        for (const auto &kept : m_kept)
            if (kept.first == key)
                return kept.second;
        return nullptr;
    }

    void keep(const QImage &page, const WMParameter &para, std::shared_ptr<const CopyTile> tile)
    {
        if (!tile || tile->image.sizeInBytes() > kKeptBytes)
            return;
        Key key = keyOf(page, para);
        QMutexLocker lock(&m_mutex);
        for (const auto &kept : m_kept)
            if (kept.first == key)
                return;
        qsizetype bytes = tile->image.sizeInBytes();
        for (const auto &kept : m_kept)
            bytes += kept.second->image.sizeInBytes();
        while (!m_kept.empty() && (m_kept.size() == kKept || bytes > kKeptBytes)) {
            bytes -= m_kept.back().second->image.sizeInBytes();
            m_kept.pop_back();
        }
        m_kept.insert(m_kept.begin(), {std::move(key), std::move(tile)});
    }

private:
    // A few marks, in at most 64 MB: the tile of a large mark on a large page may be as large as the page.
    static constexpr std::size_t kKept = 4;
    static constexpr qsizetype kKeptBytes = 64 << 20;

    // Everything a tile is made of: the parameters and what the page lends the text and the tile.
    struct Key
    {
        WMParameter para;
        QSize size;
        QImage::Format format;
        int dotsPerMeterX;
        int dotsPerMeterY;
        qreal pixelRatio;

        bool operator==(const Key &o) const
        {
            const auto fields = [](const Key &k) {
                const WMParameter &p = k.para;
                return std::tie(p.type, p.text, p.fontFamily, p.fontSize, p.textColor, p.imagePath, p.imageWidth,
                                p.imageHeight, p.qrcode, p.qrcodeW, p.qrcodeH, p.barcode, p.barcodeW, p.barcodeH,
                                p.fenbuType, p.space, p.marginH, p.marginV, p.opacity, p.rotation, k.size, k.format,
                                k.dotsPerMeterX, k.dotsPerMeterY, k.pixelRatio);
            };
            return fields(*this) == fields(o);
        }
    };

    static Key keyOf(const QImage &page, const WMParameter &para)
    {
        return {para, page.size(), page.format(), page.dotsPerMeterX(), page.dotsPerMeterY(), page.devicePixelRatioF()};
    }

    QMutex m_mutex;
    std::vector<std::pair<Key, std::shared_ptr<const CopyTile>>> m_kept;
};

KeptTiles &keptTiles()
{
    static KeptTiles tiles;
    return tiles;
}

// Puts a tile kept from an earlier page, logging what a fresh one logs.
void putKeptTile(QImage &image, const WMParameter &para, const CopyTile &kept)
{
    logDistribution(para);
    putTile(image, para, kept);
}

// The text items QPainter hands its engine while it lays a text out, each at its baseline origin:
// recorded once, they let every copy be drawn without laying out and shaping the text again.
class TextItemRecorder : public QPaintEngine
{
public:
    struct Item
    {
        QPointF origin;
        QFont font;
        QString text;
    };

    TextItemRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override { items.push_back({p, item.font(), item.text()}); }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Item> items;
};

// A device with the page's resolution, so that the font resolves to the size it has on the page.
class TextItemDevice : public QPaintDevice
{
public:
    explicit TextItemDevice(const QImage &page) : m_page(page) {}
    QPaintEngine *paintEngine() const override { return &m_recorder; }
    const std::vector<TextItemRecorder::Item> &items() const { return m_recorder.items; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_page.width();
        case PdmHeight: return m_page.height();
        case PdmWidthMM: return m_page.widthMM();
        case PdmHeightMM: return m_page.heightMM();
        case PdmDpiX: return m_page.logicalDpiX();
        case PdmDpiY: return m_page.logicalDpiY();
        case PdmPhysicalDpiX: return m_page.physicalDpiX();
        case PdmPhysicalDpiY: return m_page.physicalDpiY();
        case PdmDevicePixelRatio: return m_page.devicePixelRatio();
        case PdmDevicePixelRatioScaled: return int(m_page.devicePixelRatioF() * devicePixelRatioFScale());
        case PdmDepth: return m_page.depth();
        default: return 0;
        }
    }

private:
    const QImage &m_page;
    mutable TextItemRecorder m_recorder;
};

// Qt's raster engine draws glyphs up to this size from rendered glyph images, kept per font engine,
// and fills the outlines of larger ones with antialiasing in the pen's colour.
int largestRenderedGlyph()
{
    static const int limit = [] {
        const int fromEnvironment = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return fromEnvironment > 0 ? fromEnvironment : 64;
    }();
    return limit;
}

bool glyphsDrawnAsOutlines(const QFont &font, const QImage &page)
{
    const QFont onPage(font, &page);
    qreal pixels = onPage.pixelSize();
    if (pixels <= 0)
        pixels = std::round(onPage.pointSizeF() * page.logicalDpiY() / 72.0 * 100) / 100;
    pixels *= page.devicePixelRatioF();
    return pixels > largestRenderedGlyph();
}

// A text as drawText(rect, AlignLeft | AlignTop) puts it on the page, laid out, shaped and turned
// into glyphs once, so that drawing a copy does no font work: neither text layout nor the font
// database, whose lock all threads share. Large glyphs are kept as their outlines, which drawText
// would fill; small ones as glyph runs, drawn from the glyph images as drawText draws them. Either
// way a copy has drawText's very pixels.
class PreparedText
{
public:
    PreparedText(const QImage &page, const QFont &font, const QRect &rect, const QString &text, const QColor &colour)
        : m_colour(colour), m_rect(rect), m_outlined(glyphsDrawnAsOutlines(font, page))
    {
        TextItemDevice device(page);
        {
            QPainter painter(&device);
            painter.setFont(font);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
        }
        m_outline.setFillRule(Qt::WindingFill);
        for (const TextItemRecorder::Item &item : device.items()) {
            if (m_outlined)
                m_outline.addText(item.origin, item.font, item.text);
            else
                addGlyphRuns(item);
        }
    }

    void setUp(QPainter &painter) const
    {
        painter.setPen(m_colour);
        if (m_outlined)
            painter.setRenderHint(QPainter::Antialiasing);
    }

    // Filled outlines, drawn as an antialiased path (glyph runs are drawn from glyph images).
    bool outlined() const { return m_outlined; }

    // What a copy paints, about the rectangle's centre (an outline's control points bound its fill).
    QRectF ink() const { return m_outlined ? m_outline.controlPointRect() : QRectF(m_rect); }

    void draw(QPainter &painter) const
    {
        if (m_outlined) {
            painter.fillPath(m_outline, m_colour);
            return;
        }
        for (const auto &line : m_runs)
            for (const QGlyphRun &run : line.second)
                painter.drawGlyphRun(line.first, run);
    }

private:
    void addGlyphRuns(const TextItemRecorder::Item &item)
    {
        QTextLayout layout(item.text, item.font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // The layout puts the baseline at the line's ascent; the item's origin is on the baseline.
        m_runs.emplace_back(item.origin - QPointF(0, line.ascent()), layout.glyphRuns());
    }

    QColor m_colour;
    QRect m_rect;
    bool m_outlined;
    QPainterPath m_outline;
    std::vector<std::pair<QPointF, QList<QGlyphRun>>> m_runs;
};

// A premultiplied image at a quarter turn is put on the page pixel for pixel wherever it goes; at
// other turns the raster engine's edges of the turned image depend on where on the page it lies, so
// such copies are drawn one by one.
bool imageCopiesTile(const QImage &mark, const WMParameter &para)
{
    return mark.format() == QImage::Format_ARGB32_Premultiplied && para.rotation % 90 == 0;
}

std::shared_ptr<const CopyTile> stampPicture(QImage &image, const QImage &mark, const WMParameter &para)
{
    if (mark.isNull())
        return nullptr;
    logDistribution(para);
    return placeCopies(
        image, mark.size(), para,
        copyPainter([](QPainter &) {}, [&](QPainter &painter, const QRect &r) { painter.drawImage(r, mark); },
                    QRectF(copyRect(mark.size())), imageCopiesTile(mark, para)));
}

// A symbol scaled to per cents of the page's long side, its aspect ratio ignored.
std::shared_ptr<const CopyTile> stampSymbol(QImage &image, const QImage &symbol, int widthPercent, int heightPercent,
                                            const WMParameter &para)
{
    const int L = longSide(image);
    const int w = L * widthPercent / 100;
    const int h = L * heightPercent / 100;
    if (w <= 0 || h <= 0)
        return nullptr;
    return stampPicture(image, symbol.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), para);
}

template <typename Draw>
QPixmap onPixmap(QPixmap pixmap, const WMParameter &para, Draw draw)
{
    if (pixmap.isNull())
        return pixmap;
    QImage image = pixmap.toImage();
    draw(image, para);
    return QPixmap::fromImage(image);
}

} // namespace

// ---------------------------------------------------------------- renderer

void WatermarkTool::drawWM(QImage &image, WMParameter para)
{
    switch (para.type) {
    case 0: drawTextWM(image, para); break;
    case 1: drawImageWM(image, para); break;
    case 2: drawRencodeWM(image, para); break;
    case 3: drawBarcodeWM(image, para); break;
    default: break;
    }
}

void WatermarkTool::drawTextWM(QImage &image, WMParameter para)
{
    if (para.fontFamily.isEmpty() || para.text.isEmpty())
        return;
    logValue(QStringLiteral("文本："), para.text);
    logValue(QStringLiteral("字体："), para.fontFamily);
    logValue(QStringLiteral("颜色："), para.textColor);
    logCommon(para);
    if (const std::shared_ptr<const CopyTile> kept = keptTiles().find(image, para)) {
        putKeptTile(image, para, *kept);
        return;
    }
    QFont font(para.fontFamily);
    const int pixelSize = longSide(image) * para.fontSize / 100;
    if (pixelSize >= 1)
        font.setPixelSize(pixelSize);
    const QSize size = QFontMetrics(font, &image)
                           .boundingRect(QRect(0, 0, 10000, 10000), Qt::TextWordWrap, para.text)
                           .size();
    logDistribution(para);
    const PreparedText prepared(image, font, copyRect(size), para.text, QColor(para.textColor));
    keptTiles().keep(image, para,
                     placeCopies(image, size, para,
                                 copyPainter([&](QPainter &painter) { prepared.setUp(painter); },
                                             [&](QPainter &painter, const QRect &) { prepared.draw(painter); },
                                             prepared.ink(), prepared.outlined())));
}

void WatermarkTool::drawImageWM(QImage &image, WMParameter para)
{
    logValue(QStringLiteral("图片："), para.imagePath);
    logValue(QStringLiteral("水平缩放："), para.imageWidth);
    logValue(QStringLiteral("垂直缩放："), para.imageHeight);
    logCommon(para);
    // The stamp's picture as the page reader reads it, its transparent parts kept.
    PageFile file(para.imagePath);
    QImage decoded;
    if (!file.isOpen() || !file.read(0, decoded)) {
        qWarning() << "watermark picture not read" << file.error();
        return;
    }
    const QImage picture = PageFile::drawable(std::move(decoded));
    const int w = para.imageWidth * picture.width() / 100;
    const int h = para.imageHeight * picture.height() / 100;
    if (w <= 0 || h <= 0)
        return;
    stampPicture(image, picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), para);
}

void WatermarkTool::drawRencodeWM(QImage &new_image, WMParameter para)
{
    // A kept tile means the text was encoded before: it is not encoded again.
    const std::shared_ptr<const CopyTile> kept = keptTiles().find(new_image, para);
    QString errorString;
    const QImage symbol = kept ? QImage() : getQrCodeImage(para.qrcode, errorString);
    if (!kept && symbol.isNull())
        return;
    logValue(QStringLiteral("二维码："), para.qrcode);
    logValue(QStringLiteral("宽："), para.qrcodeW);
    logValue(QStringLiteral("高："), para.qrcodeH);
    logCommon(para);
    if (kept)
        putKeptTile(new_image, para, *kept);
    else
        keptTiles().keep(new_image, para, stampSymbol(new_image, symbol, para.qrcodeW, para.qrcodeH, para));
}

void WatermarkTool::drawBarcodeWM(QImage &new_image, WMParameter para)
{
    const std::shared_ptr<const CopyTile> kept = keptTiles().find(new_image, para);
    QString errorString;
    const QImage symbol = kept ? QImage() : getBarCodeImage(para.barcode, errorString);
    if (!kept && symbol.isNull()) {
        qDebug().noquote() << errorString;
        return;
    }
    logValue(QStringLiteral("条形码："), para.barcode);
    logValue(QStringLiteral("宽："), para.barcodeW);
    logValue(QStringLiteral("高："), para.barcodeH);
    logCommon(para);
    if (kept)
        putKeptTile(new_image, para, *kept);
    else
        keptTiles().keep(new_image, para, stampSymbol(new_image, symbol, para.barcodeW, para.barcodeH, para));
}

QPixmap WatermarkTool::drawTextWM(QPixmap pixmap, WMParameter para)
{
    return onPixmap(pixmap, para, [](QImage &image, const WMParameter &p) { drawTextWM(image, p); });
}

QPixmap WatermarkTool::drawImageWM(QPixmap pixmap, WMParameter para)
{
    return onPixmap(pixmap, para, [](QImage &image, const WMParameter &p) { drawImageWM(image, p); });
}

QPixmap WatermarkTool::drawRencodeWM(QPixmap pixmap, WMParameter para)
{
    return onPixmap(pixmap, para, [](QImage &image, const WMParameter &p) { drawRencodeWM(image, p); });
}

QPixmap WatermarkTool::drawBarcodeWM(QPixmap pixmap, WMParameter para)
{
    return onPixmap(pixmap, para, [](QImage &image, const WMParameter &p) { drawBarcodeWM(image, p); });
}

QImage WatermarkTool::getQrCodeImage(QString content, QString &errorString)
{
    if (content.isEmpty())
        return QImage();
    const QByteArray utf8 = content.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeString(utf8.constData(), 2, QR_ECLEVEL_Q, QR_MODE_8, 1), QRcode_free);
    if (!code) {
        errorString = QStringLiteral("生成二维码失败");
        return QImage();
    }
    const int n = std::max(1, code->width);
    const int side = n * kQrModulePixels;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (code->data[i * n + j] & 1)
                painter.fillRect(j * kQrModulePixels, i * kQrModulePixels, kQrModulePixels,
                                 kQrModulePixels, Qt::black);
    return image;
}

QImage WatermarkTool::getBarCodeImage(QString content, QString &errorString)
{
    // Painted on an image rather than a pixmap: the batch stamps run on worker threads.
    BarcodeGenerator generator;
    return generator.renderImage(content, errorString, 0);
}

// ---------------------------------------------------------------- dialog

namespace {

QSpinBox *percentBox(const char *name, int low, int high, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(QStringLiteral("%"));
    return box;
}

QSlider *slider(const char *name, int low, int high, int value, QWidget *parent)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : widgets)
        layout->addWidget(item);
    return w;
}

QPlainTextEdit *textBox(const char *name, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumHeight(40);
    box->setStyleSheet(QStringLiteral("background-color: white; border-radius: 4px;"
                                      " border: 1px solid rgb(223, 225, 229);"));
    return box;
}

QString colourStyle(const QString &colour) { return QStringLiteral("background-color:%1").arg(colour); }

} // namespace

WatermarkTool::WatermarkTool(const QImage &image, QWidget *parent) : QDialog(parent), m_source(image)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
    initWindow();
    QTimer::singleShot(100, this, [this] { showPreview(m_source); });
}

void WatermarkTool::buildForm()
{
    resize(581, 540);
    auto *left = new QWidget(this);
    left->setFixedWidth(240);
    left->setMinimumHeight(300);

    comboBox_type = new QComboBox(left);
    comboBox_type->setObjectName(QStringLiteral("comboBox_type"));
    comboBox_type->addItems({QStringLiteral("文字"), QStringLiteral("图片"), QStringLiteral("二维码"),
                             QStringLiteral("条形码")});
    stackedWidget_type = new QStackedWidget(left);
    stackedWidget_type->setObjectName(QStringLiteral("stackedWidget_type"));

    auto *textPage = new QWidget(stackedWidget_type);
    auto *textForm = new QFormLayout(textPage);
    textEdit_text = textBox("textEdit_text", textPage);
    fontComboBox = new QFontComboBox(textPage);
    fontComboBox->setObjectName(QStringLiteral("fontComboBox"));
    fontComboBox->setWritingSystem(QFontDatabase::SimplifiedChinese);
    fontComboBox->setFontFilters(QFontComboBox::AllFonts);
    horizontalSlider = slider("horizontalSlider", 1, 100, 11, textPage);
    spinBox_fontsize = percentBox("spinBox_fontsize", 1, 100, 11, textPage);
    btn_text_color = new QPushButton(textPage);
    btn_text_color->setObjectName(QStringLiteral("btn_text_color"));
    btn_text_color->setMinimumSize(48, 24);
    textForm->addRow(QStringLiteral("文字内容："), textEdit_text);
    textForm->addRow(QStringLiteral("文字字体："), fontComboBox);
    textForm->addRow(QStringLiteral("字体大小："), row(textPage, {horizontalSlider, spinBox_fontsize}));
    textForm->addRow(QStringLiteral("文字颜色："), btn_text_color);
    stackedWidget_type->addWidget(textPage);

    auto *imagePage = new QWidget(stackedWidget_type);
    auto *imageForm = new QFormLayout(imagePage);
    lineEdit_image = new QLineEdit(imagePage);
    lineEdit_image->setObjectName(QStringLiteral("lineEdit_image"));
    btn_select_img = new QPushButton(QStringLiteral("选择图片"), imagePage);
    btn_select_img->setObjectName(QStringLiteral("btn_select_img"));
    slider_image_scale_x = slider("slider_image_scale_x", 10, 1000, 100, imagePage);
    spinBox_image_scale_x = percentBox("spinBox_image_scale_x", 10, 1000, 100, imagePage);
    btn_image_scale_link = new QPushButton(QStringLiteral("同步"), imagePage);
    btn_image_scale_link->setObjectName(QStringLiteral("btn_image_scale_link"));
    btn_image_scale_link->setCheckable(true);
    btn_image_scale_link->setChecked(true);
    slider_image_scale_y = slider("slider_image_scale_y", 10, 1000, 100, imagePage);
    spinBox_image_scale_y = percentBox("spinBox_image_scale_y", 10, 1000, 100, imagePage);
    imageForm->addRow(QStringLiteral("图片路径："), row(imagePage, {lineEdit_image, btn_select_img}));
    imageForm->addRow(QStringLiteral("X缩放："), row(imagePage, {slider_image_scale_x, spinBox_image_scale_x}));
    imageForm->addRow(QString(), btn_image_scale_link);
    imageForm->addRow(QStringLiteral("Y缩放："), row(imagePage, {slider_image_scale_y, spinBox_image_scale_y}));
    stackedWidget_type->addWidget(imagePage);

    auto *qrPage = new QWidget(stackedWidget_type);
    auto *qrForm = new QFormLayout(qrPage);
    textEdit_rencode = textBox("textEdit_rencode", qrPage);
    spinBox_rencode_w = percentBox("spinBox_rencode_w", 1, 100, 80, qrPage);
    spinBox_rencode_h = percentBox("spinBox_rencode_h", 1, 100, 80, qrPage);
    qrForm->addRow(QStringLiteral("二维码内容："), textEdit_rencode);
    qrForm->addRow(QStringLiteral("宽："), spinBox_rencode_w);
    qrForm->addRow(QStringLiteral("高："), spinBox_rencode_h);
    stackedWidget_type->addWidget(qrPage);

    auto *barPage = new QWidget(stackedWidget_type);
    auto *barForm = new QFormLayout(barPage);
    lineEdit_barcode = new QLineEdit(barPage);
    lineEdit_barcode->setObjectName(QStringLiteral("lineEdit_barcode"));
    lineEdit_barcode->setPlaceholderText(QStringLiteral("数字"));
    spinBox_barcode_w = percentBox("spinBox_barcode_w", 1, 100, 80, barPage);
    spinBox_barcode_h = percentBox("spinBox_barcode_h", 1, 100, 40, barPage);
    barForm->addRow(QStringLiteral("条形码内容："), lineEdit_barcode);
    barForm->addRow(QStringLiteral("长："), spinBox_barcode_w);
    barForm->addRow(QStringLiteral("宽："), spinBox_barcode_h);
    stackedWidget_type->addWidget(barPage);

    comboBox_distribution = new QComboBox(left);
    comboBox_distribution->setObjectName(QStringLiteral("comboBox_distribution"));
    comboBox_distribution->addItems({QStringLiteral("平铺"), QStringLiteral("单个")});
    stackedWidget_distribution = new QStackedWidget(left);
    stackedWidget_distribution->setObjectName(QStringLiteral("stackedWidget_distribution"));
    auto *tiledPage = new QWidget(stackedWidget_distribution);
    auto *tiledForm = new QFormLayout(tiledPage);
    slider_space = slider("slider_space", 0, 100, 50, tiledPage);
    spinBox_space = percentBox("spinBox_space", 0, 100, 50, tiledPage);
    tiledForm->addRow(QStringLiteral("平铺间距："), row(tiledPage, {slider_space, spinBox_space}));
    stackedWidget_distribution->addWidget(tiledPage);
    auto *singlePage = new QWidget(stackedWidget_distribution);
    auto *singleForm = new QFormLayout(singlePage);
    slider_leftMargin = slider("slider_leftMargin", 0, 100, 50, singlePage);
    spinBox_leftMargin = percentBox("spinBox_leftMargin", 0, 100, 50, singlePage);
    slider_topMargin = slider("slider_topMargin", 0, 100, 50, singlePage);
    spinBox_topMargin = percentBox("spinBox_topMargin", 0, 100, 50, singlePage);
    singleForm->addRow(QStringLiteral("左边距："), row(singlePage, {slider_leftMargin, spinBox_leftMargin}));
    singleForm->addRow(QStringLiteral("上边距："), row(singlePage, {slider_topMargin, spinBox_topMargin}));
    stackedWidget_distribution->addWidget(singlePage);

    auto *leftForm = new QFormLayout(left);
    leftForm->addRow(QStringLiteral("水印样式："), comboBox_type);
    leftForm->addRow(stackedWidget_type);
    leftForm->addRow(QStringLiteral("分布类型："), comboBox_distribution);
    leftForm->addRow(stackedWidget_distribution);

    auto *right = new QWidget(this);
    label_preview = new QLabel(right);
    label_preview->setObjectName(QStringLiteral("label_preview"));
    label_preview->setMinimumSize(200, 200);
    label_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label_preview->setAlignment(Qt::AlignCenter);
    label_preview->setStyleSheet(QStringLiteral("background-color: rgb(120, 120, 112);"));
    slider_opacity = slider("slider_opacity", 0, 255, 125, right);
    spinBox_opacity = new QSpinBox(right);
    spinBox_opacity->setObjectName(QStringLiteral("spinBox_opacity"));
    spinBox_opacity->setRange(0, 255);
    spinBox_opacity->setValue(125);
    slider_rotation = slider("slider_rotation", 0, 359, 45, right);
    spinbox_rotation = new QSpinBox(right);
    spinbox_rotation->setObjectName(QStringLiteral("spinbox_rotation"));
    spinbox_rotation->setRange(0, 359);
    spinbox_rotation->setValue(0);
    auto *rightForm = new QFormLayout(right);
    rightForm->addRow(label_preview);
    rightForm->addRow(QStringLiteral("透明度："), row(right, {slider_opacity, spinBox_opacity}));
    rightForm->addRow(QStringLiteral("旋转角度："), row(right, {slider_rotation, spinbox_rotation}));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *columns = new QHBoxLayout;
    columns->addWidget(left);
    columns->addWidget(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
}

void WatermarkTool::initWindow()
{
    setWindowTitle(QStringLiteral("添加水印"));
    stackedWidget_type->setCurrentIndex(0);
    stackedWidget_distribution->setCurrentIndex(0);
}

void WatermarkTool::setParameter(WMParameter para)
{
    m_suspended = true;
    m_parameter = para;
    comboBox_type->setCurrentIndex(para.type);
    textEdit_text->setPlainText(para.text);
    fontComboBox->setCurrentFont(QFont(para.fontFamily));
    spinBox_fontsize->setValue(para.fontSize);
    btn_text_color->setStyleSheet(colourStyle(para.textColor));
    lineEdit_image->setText(para.imagePath);
    // The link stays out of seeding (see the scale handlers), so a stored unequal scale survives OK.
    spinBox_image_scale_x->setValue(para.imageWidth);
    spinBox_image_scale_y->setValue(para.imageHeight);
    textEdit_rencode->setPlainText(para.qrcode);
    spinBox_rencode_w->setValue(para.qrcodeW);
    spinBox_rencode_h->setValue(para.qrcodeH);
    lineEdit_barcode->setText(para.barcode);
    spinBox_barcode_w->setValue(para.barcodeW);
    spinBox_barcode_h->setValue(para.barcodeH);
    comboBox_distribution->setCurrentIndex(para.fenbuType);
    spinBox_space->setValue(para.space);
    spinBox_leftMargin->setValue(para.marginH);
    spinBox_topMargin->setValue(para.marginV);
    spinbox_rotation->setValue(para.rotation);
    spinBox_opacity->setValue(para.opacity);
    m_suspended = false;
    QTimer::singleShot(100, this, &WatermarkTool::updatePixmap);
}

void WatermarkTool::updatePixmap()
{
    if (m_suspended || m_parameter.type < 0 || m_parameter.type > 3)
        return;
    previewWith(&WatermarkTool::drawWM);
}

void WatermarkTool::previewWith(void (*draw)(QImage &, WMParameter))
{
    QImage image = m_source;
    draw(image, m_parameter);
    showPreview(image);
}

void WatermarkTool::showPreview(QImage image)
{
    m_preview = image;
    setLabelPixmap(QPixmap::fromImage(m_preview));
}

void WatermarkTool::setLabelPixmap(QPixmap pixmap)
{
    if (pixmap.isNull())
        return;
    label_preview->setPixmap(
        pixmap.scaled(label_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void WatermarkTool::drawTextWM() { previewWith(&WatermarkTool::drawTextWM); }

void WatermarkTool::drawImageWM() { previewWith(&WatermarkTool::drawImageWM); }

void WatermarkTool::drawRencodeWM() { previewWith(&WatermarkTool::drawRencodeWM); }

void WatermarkTool::drawBarcodeWM() { previewWith(&WatermarkTool::drawBarcodeWM); }

// ---------------------------------------------------------------- form handlers

// A spin box's new value: its slider (if it has one) follows, the field takes it, the preview redraws.
void WatermarkTool::takeValue(QSlider *paired, int &field, int value)
{
    if (paired)
        paired->setValue(value);
    field = value;
    updatePixmap();
}

void WatermarkTool::on_comboBox_type_currentIndexChanged(int index)
{
    stackedWidget_type->setCurrentIndex(index);
    m_parameter.type = index;
    updatePixmap();
}

void WatermarkTool::on_comboBox_distribution_currentIndexChanged(int index)
{
    stackedWidget_distribution->setCurrentIndex(index);
    m_parameter.fenbuType = index;
    updatePixmap();
}

void WatermarkTool::on_textEdit_text_textChanged()
{
    m_parameter.text = textEdit_text->toPlainText();
    updatePixmap();
}

void WatermarkTool::on_textEdit_rencode_textChanged()
{
    m_parameter.qrcode = textEdit_rencode->toPlainText();
    updatePixmap();
}

void WatermarkTool::on_lineEdit_barcode_textChanged(const QString &text)
{
    m_parameter.barcode = text;
    updatePixmap();
}

void WatermarkTool::on_fontComboBox_currentFontChanged(const QFont &font)
{
    m_parameter.fontFamily = font.family();
    updatePixmap();
}

void WatermarkTool::on_horizontalSlider_valueChanged(int value)
{
    m_parameter.fontSize = value;
    spinBox_fontsize->setValue(value);
}

void WatermarkTool::on_spinBox_fontsize_valueChanged(int value) { takeValue(horizontalSlider, m_parameter.fontSize, value); }

void WatermarkTool::on_slider_image_scale_x_valueChanged(int value) { spinBox_image_scale_x->setValue(value); }
void WatermarkTool::on_slider_image_scale_y_valueChanged(int value) { spinBox_image_scale_y->setValue(value); }
void WatermarkTool::on_slider_space_valueChanged(int value) { spinBox_space->setValue(value); }
void WatermarkTool::on_slider_leftMargin_valueChanged(int value) { spinBox_leftMargin->setValue(value); }
void WatermarkTool::on_slider_topMargin_valueChanged(int value) { spinBox_topMargin->setValue(value); }
void WatermarkTool::on_slider_opacity_valueChanged(int value) { spinBox_opacity->setValue(value); }
void WatermarkTool::on_slider_rotation_valueChanged(int value) { spinbox_rotation->setValue(value); }

void WatermarkTool::on_spinBox_image_scale_x_valueChanged(int value)
{
    slider_image_scale_x->setValue(value);
    m_parameter.imageWidth = value;
    if (btn_image_scale_link->isChecked() && !m_suspended)
        spinBox_image_scale_y->setValue(value);
    updatePixmap();
}

void WatermarkTool::on_spinBox_image_scale_y_valueChanged(int value)
{
    slider_image_scale_y->setValue(value);
    m_parameter.imageHeight = value;
    if (btn_image_scale_link->isChecked() && !m_suspended)
        spinBox_image_scale_x->setValue(value);
    updatePixmap();
}

void WatermarkTool::on_spinBox_space_valueChanged(int value) { takeValue(slider_space, m_parameter.space, value); }

void WatermarkTool::on_spinBox_leftMargin_valueChanged(int value) { takeValue(slider_leftMargin, m_parameter.marginH, value); }

void WatermarkTool::on_spinBox_topMargin_valueChanged(int value) { takeValue(slider_topMargin, m_parameter.marginV, value); }

void WatermarkTool::on_spinBox_opacity_valueChanged(int value) { takeValue(slider_opacity, m_parameter.opacity, value); }

void WatermarkTool::on_spinbox_rotation_valueChanged(int value) { takeValue(slider_rotation, m_parameter.rotation, value); }

void WatermarkTool::on_spinBox_rencode_w_valueChanged(int value) { takeValue(nullptr, m_parameter.qrcodeW, value); }

void WatermarkTool::on_spinBox_rencode_h_valueChanged(int value) { takeValue(nullptr, m_parameter.qrcodeH, value); }

void WatermarkTool::on_spinBox_barcode_w_valueChanged(int value) { takeValue(nullptr, m_parameter.barcodeW, value); }

void WatermarkTool::on_spinBox_barcode_h_valueChanged(int value) { takeValue(nullptr, m_parameter.barcodeH, value); }

void WatermarkTool::on_btn_text_color_clicked()
{
    const QColor chosen =
        UiHelper::getColour(QColor(m_parameter.textColor), this, QStringLiteral("字体颜色"));
    if (chosen.isValid())
        m_parameter.textColor = chosen.name();
    btn_text_color->setStyleSheet(colourStyle(m_parameter.textColor));
    updatePixmap();
}

void WatermarkTool::on_btn_select_img_clicked()
{
    const QString path = UiHelper::getOpenFileName(this, QStringLiteral("打开水印图片"), QStringLiteral("/"),
                                                   QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp"));
    if (path.isEmpty())
        return;
    lineEdit_image->setText(path);
    m_parameter.imagePath = path;
    updatePixmap();
}
