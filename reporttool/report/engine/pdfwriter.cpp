#include "pdfwriter.h"

#include "banddesignintf.h"
#include "barcodeitem.h"
#include "imageitem.h"
#include "jpegframe.h"
#include "pageitemdesignintf.h"
#include "pictureitems.h"
#include "printedtexts.h"
#include "storedpages.h"
#include "textitem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qrawfont_p.h>

#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>

namespace Tabulon {

namespace {

// The bytes of a content stream as they are put together: a page takes thousands of short pieces,
// each copied straight behind the last instead of going through a growing array's checks. Its
// room grows by doubling; taken, it is the array of exactly what was written.
class StreamBytes
{
public:
    void reserve(int room)
    {
        if (room > m_array.size())
            grow(room);
    }
    int size() const { return m_size; }
    void append(char c)
    {
        if (m_size == m_array.size())
            grow(m_size + 1);
        m_data[m_size++] = c;
    }
    void append(const char *text, int length)
    {
        if (m_size + length > m_array.size())
            grow(m_size + length);
        std::memcpy(m_data + m_size, text, std::size_t(length));
        m_size += length;
    }
    // Room for at most length bytes behind the last, to be written there and then committed.
    char *room(int length)
    {
        if (m_size + length > m_array.size())
            grow(m_size + length);
        return m_data + m_size;
    }
    void commit(int length) { m_size += length; }
    template<int N>
    void append(const char (&text)[N])
    {
        append(text, N - 1);
    }
    void append(const QByteArray &text) { append(text.constData(), text.size()); }
    QByteArray take()
    {
        m_array.resize(m_size);
        QByteArray taken = std::move(m_array);
        m_array = QByteArray();
        m_data = nullptr;
        m_size = 0;
        return taken;
    }

private:
    void grow(int needed)
    {
        m_array.resize(std::max({needed, 2 * m_array.size(), 256}));
        m_data = m_array.data();
    }

    QByteArray m_array;
    char *m_data = nullptr;
    int m_size = 0;
};

// Numbers as PDF writes them: no exponent, no trailing zeros; three decimals in scene units (a
// hundredth of a micrometre), more for a scale. Written by hand: a page holds thousands.
template<int decimals>
void putNumber(StreamBytes &out, qreal value)
{
    static_assert(decimals >= 0 && decimals <= 8, "a scale of at most eight decimals");
    constexpr qint64 scale = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : decimals == 3 ? 1000
                             : decimals == 4 ? 10000 : decimals == 5 ? 100000 : decimals == 6 ? 1000000
                             : decimals == 7 ? 10000000 : 100000000;
    const double scaled = std::round(double(value) * double(scale));
    if (!std::isfinite(scaled) || std::abs(scaled) > 9e15) {
        out.append('0');
        return;
    }
    // Sign, at most 16 digits of the whole, the point and the decimals.
    char *const start = out.room(2 + 16 + 1 + decimals);
    char *at = start;
    qint64 n = qint64(scaled);
    if (n < 0) {
        *at++ = '-';
        n = -n;
    }
    quint64 whole = quint64(n / scale);
    quint64 fraction = quint64(n % scale);
    if (n == 0) {
        // "-0" is written as "0".
        *start = '0';
        out.commit(1);
        return;
    }
    char digits[20];
    char *last = digits + sizeof digits;
    char *first = last;
    do {
        *--first = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    std::memcpy(at, first, std::size_t(last - first));
    at += last - first;
    if (fraction) {
        char decimal[decimals > 0 ? decimals : 1];
        for (int i = decimals - 1; i >= 0; --i) {
            decimal[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        int kept = decimals;
        while (kept > 0 && decimal[kept - 1] == '0')
            --kept;
        *at++ = '.';
        std::memcpy(at, decimal, std::size_t(kept));
        at += kept;
    }
    out.commit(int(at - start));
}

void putNumber(StreamBytes &out, qreal value)
{
    putNumber<3>(out, value);
}

// Four hexadecimal digits.
void putHex4(StreamBytes &out, unsigned value)
{
    static const char hex[] = "0123456789ABCDEF";
    const char digits[4] = {hex[(value >> 12) & 15], hex[(value >> 8) & 15], hex[(value >> 4) & 15], hex[value & 15]};
    out.append(digits, 4);
}

QByteArray number(qreal value)
{
    StreamBytes out;
    putNumber(out, value);
    return out.take();
}

void putColour(StreamBytes &out, const QColor &colour, const char (&op)[3])
{
    putNumber(out, colour.redF());
    out.append(' ');
    putNumber(out, colour.greenF());
    out.append(' ');
    putNumber(out, colour.blueF());
    out.append(' ');
    out.append(op);
    out.append('\n');
}

void putRect(StreamBytes &out, const QRectF &r)
{
    putNumber(out, r.x());
    out.append(' ');
    putNumber(out, r.y());
    out.append(' ');
    putNumber(out, r.width());
    out.append(' ');
    putNumber(out, r.height());
    out.append(" re\n");
}

QByteArray compressed(const QByteArray &data, int level)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), level)
        != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

QByteArray utf16Hex(const QString &text)
{
    QByteArray hex;
    for (const QChar c : text) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "%04X", unsigned(c.unicode()));
        hex.append(buffer, 4);
    }
    return hex;
}

// The items a parent paints after itself, in the order a scene paints them: by stacking value,
// then in the order they were added.
QList<BaseDesignIntf *> paintedChildren(BaseDesignIntf *item)
{
    const QList<QGraphicsItem *> items = item->childItems();
    QList<BaseDesignIntf *> children;
    children.reserve(items.size());
    for (QGraphicsItem *child : items) {
        if (auto *object = dynamic_cast<BaseDesignIntf *>(child))
            children.append(object);
    }
    const auto below = [](const BaseDesignIntf *a, const BaseDesignIntf *b) { return a->zValue() < b->zValue(); };
    // Mostly all of one stacking value: already in order, and sorting would still take a buffer.
    if (!std::is_sorted(children.cbegin(), children.cend(), below))
        std::stable_sort(children.begin(), children.end(), below);
    return children;
}

// What the item paints over, in its own units: a picture not scaled may reach over its rectangle.
QRectF paintedRect(BaseDesignIntf *item)
{
    auto *picture = qobject_cast<ImageItem *>(item);
    if (!picture)
        return item->rect();
    const ImageItem::Placement place = picture->placement(picture->paintedSize(picture->effectiveImage().size()));
    return item->rect().united(QRectF(place.at, place.source.size()));
}

bool isOpaque(const QColor &colour)
{
    return colour.alpha() == 255;
}

// Whether the item's own painting (background, border lines) is drawn here.
bool framePainted(const BaseDesignIntf *item)
{
    if (item->isShadow() || (item->itemMode() & DesignMode))
        return false;
    if (item->borderLines() != 0
        && (!isOpaque(item->borderColor()) || item->borderStyle() == BaseDesignIntf::NoStyle
            || item->borderStyle() > BaseDesignIntf::DashDotDot))
        return false;
    if (item->backgroundMode() == BaseDesignIntf::OpaqueMode
        && (item->backgroundBrushStyle() != BaseDesignIntf::SolidPattern || !isOpaque(item->backgroundColor())
            || item->opacity() != 100))
        return false;
    return true;
}

// Whether a PDF reader takes the JPEG file's frame as Qt's decoder reads it: eight bits a
// component, baseline or progressive, one component (grey) or three read as YCbCr (a reader and
// the decoder both do unless an Adobe marker says otherwise; components named R, G and B the
// decoder reads as RGB, a reader not).
bool readsAsDecoded(const QByteArray &jpeg, const JpegFrame &frame)
{
    if (!jpeg.startsWith("\xff\xd8") || !frame.end || frame.precision != 8 || frame.marker > 0xC2)
        return false;
    if (frame.components == 1)
        return true;
    return frame.components == 3 && frame.componentIds != "RGB";
}

// Whether the picture item is painted here as it paints itself: opaque, by itself, not by the host.
bool pictureDrawnHere(ImageItem *item)
{
    if (item->opacity() != 100 || item->isSelected() || item->useExternalPainter() || !item->childItems().isEmpty())
        return false;
    // A one-bit picture is painted by Qt's printer as a mask in the pen's colour.
    const QImage picture = item->effectiveImage();
    return picture.isNull() || picture.depth() > 1;
}

// Whether the barcode is painted here: upright, opaque, of bars, hexagons and texts.
bool barcodeDrawnHere(BarcodeItem *item)
{
    if (item->angle() != BarcodeItem::Angle0 || item->isSelected() || !item->childItems().isEmpty())
        return false;
    if (!isOpaque(item->foregroundColor()) || !isOpaque(item->backgroundColor()))
        return false;
    // Symbols with rings or dots.
    return item->barcodeType() != BarcodeItem::MAXICODE && item->barcodeType() != BarcodeItem::DOTCODE;
}

bool drawnHere(BaseDesignIntf *item)
{
    if (!item->isVisible())
        return true;
    if (item->opacity() != 100 && item->backgroundMode() == BaseDesignIntf::OpaqueMode)
        return false;
    if (item->transform().type() > QTransform::TxTranslate || item->effectiveOpacity() != 1
        || (item->flags() & (QGraphicsItem::ItemIgnoresTransformations | QGraphicsItem::ItemClipsToShape)))
        return false;
    if (!framePainted(item))
        return false;
    if (auto *picture = qobject_cast<ImageItem *>(item))
        return pictureDrawnHere(picture);
    if (auto *barcode = qobject_cast<BarcodeItem *>(item))
        return barcodeDrawnHere(barcode);
    auto *text = qobject_cast<TextItem *>(item);
    if (!text && !qobject_cast<BandDesignIntf *>(item))
        return false;
    if (text) {
        if (!text->childItems().isEmpty() || text->foregroundOpacity() != 100 || !isOpaque(text->fontColor()))
            return false;
        return text->writesPlainText();
    }
    const QList<BaseDesignIntf *> children = paintedChildren(item);
    return std::all_of(children.cbegin(), children.cend(), drawnHere);
}

} // namespace

// One face of a font file as the document uses it: its glyphs and what each stands for.
struct PdfWriter::Font
{
    ~Font()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    QByteArray file;
    unsigned index = 0;
    int id = 0;
    QByteArray resource;
    hb_blob_t *blob = nullptr;
    hb_face_t *face = nullptr;
    hb_font_t *font = nullptr;
    unsigned unitsPerEm = 1000;
    bool cff = false;
    // Read from the OpenType twin of a face HarfBuzz cannot read: the glyphs Qt set are taken
    // over by the characters they stand for.
    bool twin = false;

    // Whether the glyph is used, and what it stands for (empty: no text of its own). Indexed by
    // glyph and iterated in glyph order: a page asks thousands of times.
    bool isUsed(quint32 glyph) const { return glyph < m_used.size() && m_used[glyph]; }
    // The glyph is used; text is what it stands for unless it was used before.
    void use(quint32 glyph, const QString &text = QString())
    {
        if (glyph >= m_used.size()) {
            m_used.resize(std::size_t(glyph) + 1, false);
            m_texts.resize(std::size_t(glyph) + 1);
        }
        if (m_used[glyph])
            return;
        m_used[glyph] = true;
        m_texts[glyph] = text;
    }
    template<typename Each>
    void forEachUsed(Each each) const
    {
        for (std::size_t glyph = 0; glyph < m_used.size(); ++glyph) {
            if (m_used[glyph])
                each(quint32(glyph), m_texts[glyph]);
        }
    }
    // The face's glyph for a character, looked up in the face once.
    quint32 glyphOf(QChar c, const QRawFont &raw)
    {
        if (m_glyphOfCharacter.empty())
            m_glyphOfCharacter.assign(0x10000, unknownGlyph);
        quint32 &glyph = m_glyphOfCharacter[c.unicode()];
        if (glyph == unknownGlyph) {
            const QVector<quint32> mapped = raw.glyphIndexesForString(QString(c));
            glyph = mapped.isEmpty() ? 0 : mapped.first();
        }
        return glyph;
    }

    // The glyph of the character in the face embedded: 0 when it has none.
    quint32 embeddedGlyphOf(QChar c) const
    {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(font, c.unicode(), &glyph) ? glyph : 0;
    }

    // The glyph's advance in thousandths of the em.
    int width(quint32 glyph)
    {
        if (glyph >= m_widths.size())
            m_widths.resize(std::size_t(glyph) + 1, unknownWidth);
        int &advance = m_widths[glyph];
        if (advance == unknownWidth)
            advance = int(std::lround(hb_font_get_glyph_h_advance(font, glyph) * 1000.0 / unitsPerEm));
        return advance;
    }

private:
    static constexpr quint32 unknownGlyph = 0xffffffffu;
    static constexpr int unknownWidth = std::numeric_limits<int>::min();
    std::vector<bool> m_used;
    std::vector<QString> m_texts;
    std::vector<quint32> m_glyphOfCharacter;
    std::vector<int> m_widths;
};

namespace {

// The OpenType file (TrueType or CFF outlines) of the face with the PostScript name of the face
// in the file given: false when there is none.
bool openTypeTwin(const QByteArray &file, unsigned index, QByteArray *twin, unsigned *twinIndex)
{
    int count = 0;
    FcPattern *query = FcFreeTypeQuery(reinterpret_cast<const FcChar8 *>(file.constData()), int(index), nullptr, &count);
    if (!query)
        return false;
    FcChar8 *name = nullptr;
    bool found = false;
    if (FcPatternGetString(query, FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch) {
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, name);
        FcObjectSet *wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, wanted);
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcChar8 *format = nullptr;
            FcChar8 *path = nullptr;
            int faceIndex = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch
                || FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
                continue;
            const QByteArray kind(reinterpret_cast<const char *>(format));
            if (kind != "TrueType" && kind != "CFF")
                continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &faceIndex);
            *twin = QByteArray(reinterpret_cast<const char *>(path));
            *twinIndex = unsigned(faceIndex);
            found = true;
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(wanted);
        FcPatternDestroy(pattern);
    }
    FcPatternDestroy(query);
    return found;
}

// What a content stream has set: a stream saved and restored ("q" ... "Q") loses what was set
// inside.
struct GraphicsState
{
    QColor fill;
    QColor stroke;
    qreal lineWidth = -1;
    int dash = -1;
};

} // namespace

// A page's content stream being built, in scene units with y growing downwards. Its state is
// saved apart from its bytes: a copy of the bytes would be detached, all of them, by the next
// operator written.
class PdfWriter::Content
{
public:
    StreamBytes bytes;
    GraphicsState state;

    void setFill(const QColor &colour)
    {
        if (colour == state.fill)
            return;
        state.fill = colour;
        putColour(bytes, colour, "rg");
    }
    void setStroke(const QColor &colour, qreal width, int style)
    {
        if (colour != state.stroke) {
            state.stroke = colour;
            putColour(bytes, colour, "RG");
        }
        if (width != state.lineWidth) {
            state.lineWidth = width;
            putNumber(bytes, width);
            bytes.append(" w\n");
        }
        if (style != state.dash) {
            state.dash = style;
            // Qt's dash patterns, in pen widths.
            const qreal w = std::max<qreal>(1, width);
            QVector<qreal> pattern;
            switch (style) {
            case Qt::DashLine:
                pattern = {4, 2};
                break;
            case Qt::DotLine:
                pattern = {1, 2};
                break;
            case Qt::DashDotLine:
                pattern = {4, 2, 1, 2};
                break;
            case Qt::DashDotDotLine:
                pattern = {4, 2, 1, 2, 1, 2};
                break;
            default:
                break;
            }
            bytes.append('[');
            for (int i = 0; i < pattern.size(); ++i) {
                if (i)
                    bytes.append(' ');
                putNumber(bytes, pattern.at(i) * w);
            }
            bytes.append("] 0 d\n");
        }
    }
    void restored(const GraphicsState &saved) { state = saved; }
};

// The file's bytes in their order, with the place where each object starts. Where the process
// has a core to spare they are compressed and written on a thread of their own, in the order
// they were given, while the pages that follow are drawn; else at once.
class PdfWriter::Sink
{
public:
    Sink(Output output, int level, bool helper) : m_output(std::move(output)), m_level(level)
    {
        if (helper)
            m_thread = std::thread([this] { work(); });
    }
    ~Sink() { stop(); }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    void object(int id, QByteArray text)
    {
        run([this, id, text = std::move(text)] {
            begin(id);
            put(text);
        });
    }
    void stream(int id, QByteArray data, QByteArray dictionary, bool compress)
    {
        run([this, id, data = std::move(data), dictionary = std::move(dictionary), compress] {
            const QByteArray body = compress ? compressed(data, m_level) : data;
            begin(id);
            put("<< /Length " + QByteArray::number(body.size()) + (compress ? " /Filter /FlateDecode" : "")
                + dictionary + " >>\nstream\n");
            put(body);
            put("\nendstream\nendobj\n");
        });
    }
    void bytes(QByteArray raw)
    {
        run([this, raw = std::move(raw)] { put(raw); });
    }
    // The cross-reference table of objects 1 to count and the trailer, after all given before:
    // false when anything could not be written.
    bool finish(int count)
    {
        run([this, count] {
            const qint64 table = m_written;
            QByteArray xref = "xref\n0 " + QByteArray::number(count + 1) + "\n0000000000 65535 f \n";
            for (int id = 1; id <= count; ++id) {
                const qint64 offset = id < m_offsets.size() ? m_offsets.at(id) : -1;
                char line[24];
                if (offset < 0)
                    std::snprintf(line, sizeof line, "0000000000 65535 f \n");
                else
                    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
                xref.append(line, 20);
            }
            put(xref);
            put("trailer\n<< /Size " + QByteArray::number(count + 1) + " /Root 1 0 R >>\nstartxref\n"
                + QByteArray::number(table) + "\n%%EOF\n");
        });
        stop();
        return !failed();
    }
    bool failed() const { return m_failed.load(); }

private:
    using Job = std::function<void()>;
    // At most this many wait: the pages drawn wait for the file rather than pile up in memory.
    static constexpr std::size_t mostWaiting = 16;
    // The writing thread is woken once this many wait (a few pages), not for each: it then writes
    // all there are before it sleeps again.
    static constexpr std::size_t wakeAt = 8;
    static_assert(wakeAt <= mostWaiting, "the drawing thread would wait for a writer asleep");

    void run(Job job)
    {
        if (!m_thread.joinable()) {
            job();
            return;
        }
        // The jobs written are let go here, on the thread that made their bytes, once the lock is
        // left: freed on the writing thread, the drawing thread's big buffers would make the
        // allocator gather that thread's freed memory from another core, under its lock.
        std::deque<Job> done;
        bool wake = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_room.wait(lock, [this] { return m_jobs.size() < mostWaiting; });
            m_jobs.push_back(std::move(job));
            done.swap(m_done);
            if (m_asleep && m_jobs.size() >= wakeAt) {
                m_asleep = false;
                wake = true;
            }
        }
        if (wake)
            m_wake.notify_one();
    }
    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_asleep = true;
            m_wake.wait(lock, [this] { return m_stopping || m_jobs.size() >= wakeAt; });
            m_asleep = false;
            while (!m_jobs.empty()) {
                Job job = std::move(m_jobs.front());
                m_jobs.pop_front();
                const bool roomMade = m_jobs.size() == mostWaiting - 1;
                lock.unlock();
                if (roomMade)
                    m_room.notify_one();
                job();
                lock.lock();
                m_done.push_back(std::move(job));
            }
            if (m_stopping)
                return;
        }
    }
    // Waits for every job given, and for the thread.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
        m_done.clear();
    }
    void begin(int id)
    {
        while (id >= m_offsets.size())
            m_offsets.append(-1);
        m_offsets[id] = m_written;
        put(QByteArray::number(id) + " 0 obj\n");
    }
    void put(const QByteArray &bytes)
    {
        if (m_failed.load())
            return;
        if (!m_output(bytes)) {
            m_failed = true;
            return;
        }
        m_written += bytes.size();
    }

    // Touched by the thread writing only, or before it starts and after it ends.
    Output m_output;
    int m_level;
    qint64 m_written = 0;
    QVector<qint64> m_offsets;
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::deque<Job> m_jobs;
    // Written, to be let go by the drawing thread.
    std::deque<Job> m_done;
    bool m_asleep = false;
    bool m_stopping = false;
    std::thread m_thread;
};

PdfWriter::PdfWriter(Output output, int compressionLevel, Helper helper)
    : m_sink(std::make_unique<Sink>(std::move(output), compressionLevel,
                                    helper == Helper::IfCoresAllow && coresAllowed() > 1)),
      m_taken(std::make_unique<PrintedTexts>())
{
    m_sink->bytes("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n");
    const int catalog = reserveObject();
    m_pagesId = reserveObject();
    m_resourcesId = reserveObject();
    m_sink->object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pagesId) + " 0 R >>\nendobj\n");
}

// The helper is done before the page texts' layouts go.
PdfWriter::~PdfWriter() = default;

int PdfWriter::reserveObject()
{
    return ++m_objects;
}

bool PdfWriter::failed() const
{
    return m_failed || m_sink->failed();
}

QString PdfWriter::lastError() const
{
    if (m_error.isEmpty() && m_sink->failed())
        return QCoreApplication::translate("Tabulon::PdfWriter", "the file could not be written");
    return m_error;
}

void PdfWriter::writeStream(int id, const QByteArray &data, const QByteArray &dictionary, bool compress)
{
    m_sink->stream(id, data, dictionary, compress);
}

bool PdfWriter::draws(PageItemDesignIntf *page)
{
    if (page->isShadow() || page->borderLines() != 0 || !page->isVisible())
        return false;
    const QList<BaseDesignIntf *> children = paintedChildren(page);
    return std::all_of(children.cbegin(), children.cend(), drawnHere);
}

PdfWriter::Font *PdfWriter::fontFor(const QRawFont &raw)
{
    QFontEngine *engine = QRawFontPrivate::get(raw)->fontEngine;
    if (!engine || engine->synthesized() != 0)
        return nullptr;
    for (const RecentFace &recent : m_recentFaces) {
        if (engine == QRawFontPrivate::get(recent.raw)->fontEngine)
            return recent.font;
    }
    Font *font = fontOfFace(engine);
    if (font) {
        if (m_recentFaces.size() == mostRecentFaces)
            m_recentFaces.pop_back();
        m_recentFaces.insert(m_recentFaces.begin(), {raw, font});
    }
    return font;
}

PdfWriter::Font *PdfWriter::fontOfFace(QFontEngine *engine)
{
    const QFontEngine::FaceId face = engine->faceId();
    if (face.filename.isEmpty())
        return nullptr;
    const QByteArray key = face.filename + '#' + QByteArray::number(face.index);
    if (Font *known = m_fontsByFile.value(key))
        return known;
    auto font = std::make_unique<Font>();
    font->file = face.filename;
    font->index = unsigned(face.index);
    font->blob = hb_blob_create_from_file_or_fail(face.filename.constData());
    if (!font->blob)
        return nullptr;
    font->face = hb_face_create(font->blob, font->index);
    if (hb_face_get_glyph_count(font->face) == 0) {
        // Not an OpenType file (a Type 1 face): its twin of the same PostScript name is embedded.
        QByteArray twin;
        unsigned twinIndex = 0;
        if (!openTypeTwin(face.filename, unsigned(face.index), &twin, &twinIndex))
            return nullptr;
        hb_face_destroy(font->face);
        hb_blob_destroy(font->blob);
        font->blob = hb_blob_create_from_file_or_fail(twin.constData());
        if (!font->blob)
            return nullptr;
        font->face = hb_face_create(font->blob, twinIndex);
        if (hb_face_get_glyph_count(font->face) == 0)
            return nullptr;
        font->twin = true;
    }
    font->unitsPerEm = std::max(1u, hb_face_get_upem(font->face));
    font->font = hb_font_create(font->face);
    hb_font_set_scale(font->font, int(font->unitsPerEm), int(font->unitsPerEm));
    hb_blob_t *cff = hb_face_reference_table(font->face, HB_TAG('C', 'F', 'F', ' '));
    font->cff = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);
    font->id = reserveObject();
    font->resource = "F" + QByteArray::number(int(m_fonts.size()) + 1);
    Font *made = font.get();
    m_fonts.push_back(std::move(font));
    m_fontsByFile.insert(key, made);
    return made;
}

void PdfWriter::paintBackground(Content &content, BaseDesignIntf *item, const QPointF &at)
{
    if (item->backgroundMode() != BaseDesignIntf::OpaqueMode)
        return;
    content.setFill(item->backgroundColor());
    putRect(content.bytes, item->rect().translated(at));
    content.bytes.append("f\n");
}

void PdfWriter::paintBorders(Content &content, BaseDesignIntf *item, const QPointF &at)
{
    const BaseDesignIntf::BorderLines lines = item->borderLines();
    if (lines == 0)
        return;
    const QRectF r = item->rect().translated(at);
    const bool doubled = item->borderStyle() == BaseDesignIntf::Doubled;
    const int style = doubled ? int(Qt::SolidLine) : int(item->borderStyle());
    content.setStroke(item->borderColor(), item->borderLineSize() + 1, style);
    StreamBytes &out = content.bytes;
    for (BaseDesignIntf::BorderSide side :
         {BaseDesignIntf::RightLine, BaseDesignIntf::LeftLine, BaseDesignIntf::TopLine, BaseDesignIntf::BottomLine}) {
        if (!(lines & side))
            continue;
        for (int pass = 0; pass < (doubled ? 2 : 1); ++pass) {
            const QLineF line = BaseDesignIntf::borderEdge(side, r, pass == 0 ? 0 : 3 + item->borderLineSize());
            putNumber(out, line.x1());
            out.append(' ');
            putNumber(out, line.y1());
            out.append(" m ");
            putNumber(out, line.x2());
            out.append(' ');
            putNumber(out, line.y2());
            out.append(" l S\n");
        }
    }
}

bool PdfWriter::paintGlyphs(Content &content, const QGlyphRun &run, const QPointF &at, const QChar *text, int length)
{
    StreamBytes &out = content.bytes;
    const QRawFont raw = run.rawFont();
    Font *font = fontFor(raw);
    if (!font)
        return false;
    QVector<quint32> glyphs = run.glyphIndexes();
    const QVector<QPointF> positions = run.positions();
    if (glyphs.isEmpty())
        return true;
    if (font->twin) {
        // A face without layout tables sets a glyph for each character: the twin's glyph of the
        // same character stands in for it.
        for (quint32 &glyph : glyphs) {
            const QChar *c = text;
            while (c != text + length && font->glyphOf(*c, raw) != glyph)
                ++c;
            const quint32 embedded = c != text + length ? font->embeddedGlyphOf(*c) : 0;
            if (embedded == 0)
                return false;
            glyph = embedded;
            font->use(glyph, QString(*c));
        }
    } else {
        // What each glyph stands for: the character of the line that the face sets with it.
        for (const QChar *c = text; c != text + length; ++c) {
            const quint32 glyph = font->glyphOf(*c, raw);
            if (glyph != 0 && !font->isUsed(glyph) && glyphs.contains(glyph))
                font->use(glyph, QString(*c));
        }
    }
    const qreal size = raw.pixelSize();
    out.append("BT\n/");
    out.append(font->resource);
    out.append(' ');
    putNumber(out, size);
    out.append(" Tf\n1 0 0 -1 ");
    const QPointF first = at + positions.first();
    putNumber(out, first.x());
    out.append(' ');
    putNumber(out, first.y());
    out.append(" Tm\n[<");
    qreal expected = first.x();
    qreal y = first.y();
    for (int i = 0; i < glyphs.size(); ++i) {
        const QPointF p = at + positions.at(i);
        font->use(glyphs.at(i));
        if (i > 0) {
            if (std::abs(p.y() - y) > 0.001) {
                out.append(">] TJ\n1 0 0 -1 ");
                putNumber(out, p.x());
                out.append(' ');
                putNumber(out, p.y());
                out.append(" Tm\n[<");
                y = p.y();
            } else {
                const qreal adjust = (expected - p.x()) * 1000 / size;
                if (std::abs(adjust) >= 0.05) {
                    out.append('>');
                    putNumber(out, adjust);
                    out.append('<');
                }
            }
        }
        putHex4(out, glyphs.at(i) & 0xffff);
        expected = p.x() + font->width(glyphs.at(i)) * size / 1000;
    }
    out.append(">] TJ\nET\n");
    return true;
}

bool PdfWriter::paintText(Content &content, BaseDesignIntf *item, const QPointF &at, int parts)
{
    auto *text = static_cast<TextItem *>(item);
    QPointF origin;
    bool clipped = false;
    const std::shared_ptr<const PlainTextLayout> layout = text->writerLayout(m_taken->layouts(), &origin, &clipped);
    if (!layout)
        return false;
    if (parts & Background)
        paintBackground(content, item, at);
    if (!(parts & Glyphs))
        return true;
    const GraphicsState saved = content.state;
    if (clipped) {
        content.bytes.append("q\n");
        putRect(content.bytes, text->passClip(at));
        content.bytes.append("W n\n");
    }
    content.setFill(text->fontColor());
    const std::vector<const QTextLayout *> blocks = layout->blocks();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const QTextLayout *block = blocks[b];
        const QPointF blockAt = at + origin + block->position();
        const QString paragraph = block->text();
        for (int n = 0; n < block->lineCount(); ++n) {
            const QTextLine line = block->lineAt(n);
            for (const QGlyphRun &run : layout->glyphRuns(int(b), n)) {
                if (!paintGlyphs(content, run, blockAt, paragraph.constData() + line.textStart(), line.textLength()))
                    return false;
            }
        }
    }
    if (clipped) {
        content.bytes.append("Q\n");
        content.restored(saved);
    }
    // The border lines go over the text, as the item paints them.
    if (parts & Borders)
        paintBorders(content, item, at);
    return true;
}

int PdfWriter::pictureObject(const QImage &picture)
{
    const auto known = m_picturesByKey.constFind(picture.cacheKey());
    if (known != m_picturesByKey.constEnd())
        return *known;
    const int width = picture.width();
    const int height = picture.height();
    QByteArray data;
    QByteArray mask;
    QByteArray dictionary = " /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
                            + QByteArray::number(height) + " /BitsPerComponent 8";
    const QByteArray jpeg = sharedPictureJpeg(picture);
    const JpegFrame frame = jpegFrameOf(jpeg);
    const bool passed = readsAsDecoded(jpeg, frame) && frame.width == width && frame.height == height;
    if (passed) {
        // The file's own bytes, which decode to the picture's pixels.
        data = jpeg;
        dictionary += frame.components == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
        dictionary += " /Filter /DCTDecode";
    } else {
        const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
        const bool grey = pixels.allGray();
        bool translucent = false;
        if (picture.hasAlphaChannel()) {
            for (int y = 0; y < height && !translucent; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
                translucent = std::any_of(line, line + width, [](QRgb px) { return qAlpha(px) != 255; });
            }
        }
        data.resize(width * height * (grey ? 1 : 3));
        if (translucent)
            mask.resize(width * height);
        char *colour = data.data();
        char *alpha = mask.data();
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb px = line[x];
                *colour++ = char(qRed(px));
                if (!grey) {
                    *colour++ = char(qGreen(px));
                    *colour++ = char(qBlue(px));
                }
                if (translucent)
                    *alpha++ = char(qAlpha(px));
            }
        }
        dictionary += grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(dictionary);
    hash.addData(data);
    hash.addData(mask);
    const QByteArray content = hash.result();
    int id = m_picturesByContent.value(content);
    if (!id) {
        if (!mask.isEmpty()) {
            const int maskId = reserveObject();
            writeStream(maskId, mask,
                        " /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
                            + QByteArray::number(height) + " /BitsPerComponent 8 /ColorSpace /DeviceGray");
            dictionary += " /SMask " + QByteArray::number(maskId) + " 0 R";
        }
        id = reserveObject();
        writeStream(id, data, dictionary, !passed);
        m_picturesByContent.insert(content, id);
        m_pictures.append(id);
    }
    m_picturesByKey.insert(picture.cacheKey(), id);
    return id;
}

bool PdfWriter::paintPicture(Content &content, ImageItem *item, const QPointF &at)
{
    const QImage picture = item->effectiveImage();
    const QSize painted = item->paintedSize(picture.size());
    if (!picture.isNull() && !painted.isEmpty()) {
        const int id = pictureObject(picture);
        // The part of the picture at its painted size that the item shows, and the corner of
        // the whole.
        const ImageItem::Placement place = item->placement(painted);
        const QPointF corner = at + place.at - place.source.topLeft();
        StreamBytes &out = content.bytes;
        out.append("q\n");
        if (place.source != QRect(QPoint(0, 0), painted)) {
            putRect(out, QRectF(at + place.at, place.source.size()));
            out.append("W n\n");
        }
        putNumber(out, painted.width());
        out.append(" 0 0 ");
        putNumber(out, -painted.height());
        out.append(' ');
        putNumber(out, corner.x());
        out.append(' ');
        putNumber(out, corner.y() + painted.height());
        out.append(" cm\n/I");
        out.append(QByteArray::number(id));
        out.append(" Do\nQ\n");
    }
    paintBorders(content, item, at);
    return true;
}

bool PdfWriter::paintBarcode(Content &content, BarcodeItem *item, const QPointF &at)
{
    BarcodeSymbol symbol = item->symbol();
    BarcodeSymbol::Drawing drawing;
    // A symbol that cannot be encoded is painted as the reason, by the printer; dots are not
    // drawn here.
    if (!symbol.draw(item->rect(), &drawing) || !drawing.circles.isEmpty())
        return false;
    if (!drawing.size.isEmpty()) {
        // The symbol's units onto the page's.
        const QTransform place = QTransform::fromScale(drawing.scale, drawing.scale)
                                 * QTransform::fromTranslate(at.x() + drawing.offset.x(), at.y() + drawing.offset.y());
        StreamBytes &out = content.bytes;
        content.setFill(symbol.background());
        putRect(out, place.mapRect(QRectF(QPointF(0, 0), drawing.size)));
        out.append("f\n");
        if (!drawing.bars.isEmpty() || !drawing.hexagons.isEmpty())
            content.setFill(symbol.foreground());
        // Each bar filled by itself, as the printer fills it: a reader fits a lone rectangle to
        // its pixels.
        for (const QRectF &bar : qAsConst(drawing.bars)) {
            putRect(out, place.mapRect(bar));
            out.append("f\n");
        }
        for (const QPolygonF &hexagon : qAsConst(drawing.hexagons)) {
            const QPolygonF placed = place.map(hexagon);
            for (int i = 0; i < placed.size(); ++i) {
                putNumber(out, placed.at(i).x());
                out.append(' ');
                putNumber(out, placed.at(i).y());
                out.append(i == 0 ? " m\n" : " l\n");
            }
            out.append("h f\n");
        }
        for (const BarcodeSymbol::Drawing::Text &text : qAsConst(drawing.texts)) {
            if (text.rotation != 0)
                return false;
            // Laid out as the painter lays out a text drawn at its baseline, in the symbol's units.
            QTextLayout layout(text.text, text.font);
            QTextOption option;
            option.setUseDesignMetrics(true);
            layout.setTextOption(option);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            if (!line.isValid())
                continue;
            content.setFill(symbol.foreground());
            const GraphicsState saved = content.state;
            out.append("q\n");
            for (const qreal value : {place.m11(), 0.0, 0.0, place.m22(), place.dx(), place.dy()}) {
                putNumber<8>(out, value);
                out.append(' ');
            }
            out.append("cm\n");
            const QPointF baseline = text.origin + QPointF(text.start, -line.ascent());
            for (const QGlyphRun &run : layout.glyphRuns()) {
                if (!paintGlyphs(content, run, baseline, text.text.constData(), text.text.size()))
                    return false;
            }
            out.append("Q\n");
            content.restored(saved);
        }
    }
    paintBorders(content, item, at);
    return true;
}

bool PdfWriter::paintItem(Content &content, BaseDesignIntf *item, const QPointF &offset, const Walk &walk)
{
    if (!item->isVisible() || walk.skipped.contains(item))
        return true;
    if (walk.later.contains(item)) {
        // Painted later, once numbered: a form drawn in the page's own units.
        Later band;
        band.frame = reserveObject();
        m_forms.append(band.frame);
        m_later.insert(item, band);
        content.bytes.append("/X" + QByteArray::number(band.frame) + " Do\n");
        return true;
    }
    const QPointF at = offset + item->pos();
    if (qobject_cast<TextItem *>(item))
        return paintText(content, item, at, Background | Glyphs | Borders);
    if (auto *picture = qobject_cast<ImageItem *>(item))
        return paintPicture(content, picture, at);
    if (auto *barcode = qobject_cast<BarcodeItem *>(item))
        return paintBarcode(content, barcode, at);
    paintBackground(content, item, at);
    paintBorders(content, item, at);
    const QList<BaseDesignIntf *> children = paintedChildren(item);
    const bool clips = item->flags() & QGraphicsItem::ItemClipsChildrenToShape;
    const QRectF own = item->rect();
    const bool clipNeeded = clips && std::any_of(children.cbegin(), children.cend(), [&own](BaseDesignIntf *child) {
                                return !own.contains(child->mapRectToParent(paintedRect(child)));
                            });
    const GraphicsState saved = content.state;
    if (clipNeeded) {
        content.bytes.append("q\n");
        putRect(content.bytes, item->boundingRect().translated(at));
        content.bytes.append("W n\n");
    }
    for (BaseDesignIntf *child : children) {
        if (!paintItem(content, child, at, walk))
            return false;
    }
    if (clipNeeded) {
        content.bytes.append("Q\n");
        content.restored(saved);
    }
    return true;
}

bool PdfWriter::writePage(PageItemDesignIntf *page, const QSizeF &sheet, const QTransform &scene)
{
    return writePage(page, sheet, scene, {});
}

void PdfWriter::writeForm(int id, const QByteArray &content)
{
    writeStream(id, content,
                " /Type /XObject /Subtype /Form /BBox [-100000 -100000 100000 100000] /Resources "
                    + QByteArray::number(m_resourcesId) + " 0 R");
}

bool PdfWriter::writeLater(BaseDesignIntf *band)
{
    const auto found = m_later.constFind(band);
    if (found == m_later.constEnd() || failed() || !drawnHere(band))
        return false;
    const Later later = *found;
    m_later.erase(found);
    // Its frame and the items the page painted in their turn, then the texts it painted at its end.
    Walk walk;
    for (TextItem *text : later.texts)
        walk.skipped.insert(text);
    Content frame;
    if (!paintItem(frame, band, QPointF(), walk))
        return false;
    writeForm(later.frame, frame.bytes.take());
    if (later.textsForm) {
        Content texts;
        for (TextItem *text : later.texts) {
            if (text->isVisible() && !paintText(texts, text, text->mapToItem(band->parentItem(), QPointF()), Background | Glyphs))
                return false;
        }
        writeForm(later.textsForm, texts.bytes.take());
    }
    return !failed();
}

// The band of the page an item lies in.
static BaseDesignIntf *pageChildOf(QGraphicsItem *item, PageItemDesignIntf *page)
{
    while (item && item->parentItem() && item->parentItem() != page)
        item = item->parentItem();
    return item && item->parentItem() == page ? dynamic_cast<BaseDesignIntf *>(item) : nullptr;
}

bool PdfWriter::writePage(PageItemDesignIntf *page, const QSizeF &sheet, const QTransform &scene,
                          const QList<BaseDesignIntf *> &later)
{
    if (failed() || !draws(page))
        return false;
    // Laid out as the printer lays it: at the scene's origin.
    const QPointF position = page->pos();
    page->setPos(0, 0);
    const bool written = writeContent(page, sheet, scene, later);
    page->setPos(position);
    return written;
}

bool PdfWriter::writeContent(PageItemDesignIntf *page, const QSizeF &sheet, const QTransform &scene,
                             const QList<BaseDesignIntf *> &later)
{
    Content content;
    StreamBytes &out = content.bytes;
    // Pages of a report take about the same room: the bytes are not moved as they grow.
    out.reserve(m_contentRoom);
    // Scene units onto the sheet, whose y grows upwards.
    const QTransform toSheet = scene * QTransform(1, 0, 0, -1, 0, sheet.height());
    out.append("q\n");
    for (const qreal value : {toSheet.m11(), toSheet.m12(), toSheet.m21(), toSheet.m22(), toSheet.dx(), toSheet.dy()}) {
        putNumber<8>(out, value);
        out.append(' ');
    }
    out.append("cm\n");
    // The texts a PDF print run paints together after the rest of the page, in its order: readers
    // of the file take the text in the order it is written.
    const UnclippedBands unclipped(page);
    const std::vector<PrintedTexts::Taken> taken =
        m_taken->choose(page, QBrush(Qt::white), page->mapToScene(page->rect()).boundingRect(),
                        TextItem::inkSlack(nullptr, QTransform()));

    Walk walk;
    walk.later = later;
    for (const PrintedTexts::Taken &text : taken)
        walk.skipped.insert(text.item);
    const int formCount = m_forms.size();
    const auto refused = [&] {
        // Nothing of the page stays: the forms it asked for are let go.
        for (BaseDesignIntf *band : later)
            m_later.remove(band);
        m_forms.resize(formCount);
        return false;
    };
    for (BaseDesignIntf *child : paintedChildren(page)) {
        if (!paintItem(content, child, QPointF(), walk))
            return refused();
    }
    std::vector<const PrintedTexts::Taken *> own;
    for (const PrintedTexts::Taken &text : taken) {
        BaseDesignIntf *band = pageChildOf(text.item, page);
        auto found = band ? m_later.find(band) : m_later.end();
        if (found == m_later.end()) {
            own.push_back(&text);
            continue;
        }
        // A text of a band written later is written with it, where its turn comes.
        if (!found->textsForm) {
            found->textsForm = reserveObject();
            m_forms.append(found->textsForm);
            out.append("/X" + QByteArray::number(found->textsForm) + " Do\n");
        }
        found->texts.append(text.item);
    }
    for (const PrintedTexts::Taken *text : own) {
        if (text->filled)
            paintBackground(content, text->item, text->offset);
    }
    for (const PrintedTexts::Taken *text : own) {
        if (!paintText(content, text->item, text->offset, Glyphs))
            return refused();
    }
    out.append("Q\n");
    m_contentRoom = std::max(m_contentRoom, out.size() + out.size() / 8);
    const int contents = reserveObject();
    writeStream(contents, out.take(), QByteArray());
    const int id = reserveObject();
    m_sink->object(id, "<< /Type /Page /Parent " + QByteArray::number(m_pagesId) + " 0 R /MediaBox [0 0 " + number(sheet.width())
          + ' ' + number(sheet.height()) + "] /Resources " + QByteArray::number(m_resourcesId) + " 0 R /Contents "
          + QByteArray::number(contents) + " 0 R >>\nendobj\n");
    m_pages.append(id);
    return !failed();
}

bool PdfWriter::writeFont(Font &font)
{
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return false;
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    hb_set_add(glyphs, 0);
    font.forEachUsed([glyphs](quint32 glyph, const QString &) { hb_set_add(glyphs, glyph); });
    // Glyphs keep their numbers: the content streams name them so.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t *subset = hb_subset_or_fail(font.face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        return false;
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    const QByteArray file(data, int(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (file.isEmpty())
        return false;

    char name[128] = {};
    unsigned nameLength = sizeof name;
    hb_ot_name_get_utf8(font.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameLength, name);
    QByteArray postScript(name);
    postScript.replace(' ', "");
    if (postScript.isEmpty())
        postScript = "Font" + font.resource;
    // A subset's name: six capitals made from what it holds, then the face's.
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Md5);
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag.append(char('A' + uchar(digest.at(i)) % 26));
    const QByteArray baseFont = tag + '+' + postScript;

    hb_font_extents_t extents{};
    hb_font_get_h_extents(font.font, &extents);
    const qreal scale = 1000.0 / font.unitsPerEm;
    const int ascent = int(std::lround(extents.ascender * scale));
    const int descent = int(std::lround(extents.descender * scale));

    const int fileId = reserveObject();
    writeStream(fileId, file,
                font.cff ? QByteArray(" /Subtype /OpenType") : " /Length1 " + QByteArray::number(file.size()));
    const int descriptorId = reserveObject();
    m_sink->object(descriptorId, "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags 4 /FontBBox [0 " + QByteArray::number(descent)
          + " 1000 " + QByteArray::number(ascent) + "] /ItalicAngle 0 /Ascent " + QByteArray::number(ascent)
          + " /Descent " + QByteArray::number(descent) + " /CapHeight " + QByteArray::number(ascent)
          + " /StemV 80 " + (font.cff ? "/FontFile3 " : "/FontFile2 ") + QByteArray::number(fileId)
          + " 0 R >>\nendobj\n");

    QByteArray widths("[");
    font.forEachUsed([&widths, &font](quint32 glyph, const QString &) {
        widths += QByteArray::number(glyph) + " [" + QByteArray::number(font.width(glyph)) + "] ";
    });
    widths += ']';
    const int cidFontId = reserveObject();
    m_sink->object(cidFontId, "<< /Type /Font /Subtype /" + QByteArray(font.cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /"
          + baseFont + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
          + QByteArray::number(descriptorId) + " 0 R /DW 1000 /W " + widths
          + (font.cff ? "" : " /CIDToGIDMap /Identity") + " >>\nendobj\n");

    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    QVector<QPair<quint32, QString>> mapped;
    font.forEachUsed([&mapped](quint32 glyph, const QString &text) {
        if (!text.isEmpty())
            mapped.append({glyph, text});
    });
    for (int start = 0; start < mapped.size(); start += 100) {
        const int count = std::min(100, int(mapped.size()) - start);
        cmap += QByteArray::number(count) + " beginbfchar\n";
        for (int i = start; i < start + count; ++i) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "%04X", unsigned(mapped.at(i).first & 0xffff));
            cmap += '<' + QByteArray(hex, 4) + "> <" + utf16Hex(mapped.at(i).second) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int unicodeId = reserveObject();
    writeStream(unicodeId, cmap, QByteArray());

    m_sink->object(font.id, "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseFont + " /Encoding /Identity-H /DescendantFonts ["
          + QByteArray::number(cidFontId) + " 0 R] /ToUnicode " + QByteArray::number(unicodeId) + " 0 R >>\nendobj\n");
    return !failed();
}

bool PdfWriter::finish()
{
    if (!m_later.isEmpty()) {
        m_error = QCoreApplication::translate("Tabulon::PdfWriter", "a band left for later was never written");
        m_failed = true;
        return false;
    }
    for (const std::unique_ptr<Font> &font : m_fonts) {
        if (!writeFont(*font)) {
            if (m_error.isEmpty())
                m_error = QCoreApplication::translate("Tabulon::PdfWriter", "the font \"%1\" could not be embedded").arg(QString::fromLocal8Bit(font->file));
            m_failed = true;
            return false;
        }
    }
    QByteArray fonts;
    for (const std::unique_ptr<Font> &font : m_fonts)
        fonts += '/' + font->resource + ' ' + QByteArray::number(font->id) + " 0 R ";
    QByteArray forms;
    for (const int form : qAsConst(m_forms))
        forms += "/X" + QByteArray::number(form) + ' ' + QByteArray::number(form) + " 0 R ";
    for (const int picture : qAsConst(m_pictures))
        forms += "/I" + QByteArray::number(picture) + ' ' + QByteArray::number(picture) + " 0 R ";
    m_sink->object(m_resourcesId, "<< /Font << " + fonts + ">> " + (forms.isEmpty() ? QByteArray() : "/XObject << " + forms + ">> ")
          + (m_pictures.isEmpty() ? "/ProcSet [/PDF /Text] >>\nendobj\n" : "/ProcSet [/PDF /Text /ImageB /ImageC] >>\nendobj\n"));
    QByteArray kids;
    for (const int page : qAsConst(m_pages))
        kids += QByteArray::number(page) + " 0 R ";
    m_sink->object(m_pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + " >>\nendobj\n");
    return m_sink->finish(m_objects);
}

} // namespace Tabulon
