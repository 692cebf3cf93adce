/*
 * Opens JPEG, PNG, TIFF and BMP files, lists the facts of their pages and decodes pages on demand.
 * The constructors recognise the format by its first bytes and list the pages into an Opened,
 * which copies of a PageFile share, while each copy makes a TIFF decoder of its own. Decoding
 * pushes rows into a RowTarget: read, readReduced, readRows and check differ mainly in the target
 * they pass to decodeInto, though JPEG has shortcuts in two of them. Failures are kept as a reason
 * and an error text. The functions at the end convert palettes, CMYK and orientation for the
 * decoders.
 */
#include "pagefile.h"

#include "pagefile_p.h"
#include "durablefiles.h"
#include "jpegrecoder.h"
#include "pagelimits.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTransform>

#include <Magick++.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PageFormats;

// What the opening read, shared by the copies of a PageFile.
struct PageFile::Opened
{
    QString path;
    // Taken from the first bytes of the content by formatOf; the file's name plays no part.
    Format format = Format::Unknown;
    std::vector<Facts> pages;
    // The whole file for a JPEG, PNG or BMP, and for a TIFF given in memory; empty for a TIFF read
    // through fd.
    QByteArray bytes;
    bool inMemory = false;
    qint64 fileSize = 0;
    // A TIFF's open file, which every copy decodes from (its pages are read as they are decoded).
    int fd = -1;

    Opened() = default;
    // Not copyable, because the destructor closes fd: a second owner would close it twice.
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    ~Opened()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// What decodes a file's pages: for a TIFF, its open (one per copy of the PageFile).
struct PageFile::Decoder
{
    TiffFile tiff;
    bool tiffOpen = false;
    // The last page decoded whole through this open: its stored form may be copied.
    int judged = -1;
};

namespace {

// Files larger than this are no single page of an archive (a JPEG, PNG or BMP is read whole).
constexpr qint64 largestWholeFile = qint64(1) << 30;

PageFile::Format formatOf(const QByteArray &head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return PageFile::Format::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return PageFile::Format::Png;
    // The lengths are given because these signatures contain a zero byte, at which a plain string
    // would end. The forms with a plus sign are BigTIFF.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
        || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return PageFile::Format::Tiff;
    if (head.startsWith("BM") && head.size() >= 18)
        return PageFile::Format::Bmp;
    return PageFile::Format::Unknown;
}

QString notAPage()
{
    return QStringLiteral("不是可读取的图像");
}

QString tooManyPages()
{
    return QStringLiteral("页数过多（超过%1页）").arg(PageLimits::maxPages);
}

QString tooLarge(const PageFile::Facts &facts)
{
    return QStringLiteral("图像尺寸过大（%1×%2像素）").arg(facts.width).arg(facts.height);
}

// The whole image: rows go straight into it (or into the caller's storage).
class WholeImage : public RowTarget
{
public:
    // With storage, the image only borrows the vector's memory: the vector must outlive the image
    // and must not be resized while it is in use.
    WholeImage(QImage &image, std::vector<uchar> *storage) : m_image(image), m_storage(storage) {}

    bool start(int width, int height, QImage::Format format) override
    {
        if (m_storage) {
            // Rows are padded to a multiple of four bytes, as QImage pads its own. A row of 5
            // RGB888 pixels takes 15 bytes and is stored in 16.
            const int bytes = (rowBytes(width, format) + 3) & ~3;
            m_storage->resize(size_t(bytes) * size_t(height));
            m_image = QImage(m_storage->data(), width, height, bytes, format);
        } else {
            m_image = QImage(width, height, format);
        }
        // A set bit is white, the same meaning applyPalette gives the bits of a Mono row.
        if (format == QImage::Format_Mono)
            m_image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // A null image means the memory could not be had, and the decoder is told so by the false.
        return !m_image.isNull();
    }
    uchar *line(int y) override { return m_image.scanLine(y); }
    bool done(int) override { return true; }

private:
    QImage &m_image;
    std::vector<uchar> *m_storage;
};

// Rows handed on one at a time from a line of their own.
class HandedRows : public RowTarget
{
public:
    // The two callbacks are held by reference, so they must live as long as this object; readRows
    // keeps both for the whole decode.
    HandedRows(const PageFile::RowStart &start, const PageFile::RowSink &row) : m_start(start), m_row(row) {}

    bool start(int width, int height, QImage::Format format) override
    {
        m_line.assign(size_t(rowBytes(width, format)), 0);
        return m_start(width, height, format);
    }
    // Each row is decoded into this same line, so a sink that wants to keep a row has to copy it.
    uchar *line(int) override { return m_line.data(); }
    bool done(int y) override { return m_row(m_line.data(), y); }

private:
    const PageFile::RowStart &m_start;
    const PageFile::RowSink &m_row;
    std::vector<uchar> m_line;
};

// Rows read and let go.
class DroppedRows : public RowTarget
{
public:
    // One line is enough, as each row overwrites the one before. check uses this to run a whole
    // decode without holding the page.
    bool start(int width, int, QImage::Format format) override
    {
        m_line.assign(size_t(rowBytes(width, format)), 0);
        return true;
    }
    uchar *line(int) override { return m_line.data(); }
    bool done(int) override { return true; }

private:
    std::vector<uchar> m_line;
};

// Rows checked against the size and format the listing gave, so that a file changed since then is
// not taken for the one listed.
class CheckedRows : public RowTarget
{
public:
    CheckedRows(RowTarget &target, const PageFile::Facts &facts) : m_target(target), m_facts(facts) {}

    bool start(int width, int height, QImage::Format format) override
    {
        // Comparing before the inner target starts means that it allocates nothing for a page that
        // does not match.
        if (width != m_facts.width || height != m_facts.height || format != m_facts.format) {
            qWarning() << "page changed since it was listed" << width << height << format;
            return false;
        }
        return m_target.start(width, height, format);
    }
    uchar *line(int y) override { return m_target.line(y); }
    bool done(int y) override { return m_target.done(y); }

private:
    RowTarget &m_target;
    const PageFile::Facts &m_facts;
};

// Rows reduced as they come: each square of denominator by denominator pixels averaged into one
// pixel of an eight-bit grey or colour page (transparent parts on white).
class ReducedRows : public RowTarget
{
public:
    // Rows have to arrive from top to bottom without gaps: done adds each to m_sums and writes an
    // output row at the end of every band of m_step rows.
    ReducedRows(QImage &out, int denominator) : m_out(out), m_step(denominator) {}

    bool start(int width, int height, QImage::Format format) override
    {
        m_format = format;
        m_width = width;
        m_height = height;
        const bool grey = format == QImage::Format_Mono || format == QImage::Format_Grayscale8
                          || format == QImage::Format_Grayscale16;
        m_channels = grey ? 1 : 3;
        // Sizes are rounded up, so that pixels left over at the right and bottom get a pixel too.
        // A width of 2481 reduced by 4 gives 621, the last covering one column.
        m_out = QImage((width + m_step - 1) / m_step, (height + m_step - 1) / m_step,
                       grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        m_line.assign(size_t(rowBytes(width, format)), 0);
        // One sum for each channel of each output pixel. The largest, 8 * 8 * 255 = 16320, is far
        // inside 32 bits.
        m_sums.assign(size_t(m_out.width()) * size_t(m_channels), 0);
        return !m_out.isNull();
    }
    uchar *line(int) override { return m_line.data(); }
    bool done(int y) override
    {
        // The row in eight bits, then added into the sums of its pixels' squares.
        QImage stored(m_line.data(), m_width, 1, m_format);
        // eightBit hands a Mono row back as it is, and the conversion to grey below goes by this
        // colour table: black becomes 0 and white 255.
        if (m_format == QImage::Format_Mono)
            stored.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        QImage row = PageFile::eightBit(stored);
        if (row.format() == QImage::Format_Mono)
            row = row.convertToFormat(QImage::Format_Grayscale8);
        const uchar *samples = row.constBits();
        for (int x = 0; x < m_width; ++x) {
            // Integer division finds the output pixel: with a step of 4, columns 4 to 7 all add to
            // pixel 1.
            quint32 *sum = m_sums.data() + size_t(x / m_step) * size_t(m_channels);
            for (int c = 0; c < m_channels; ++c)
                sum[c] += samples[x * m_channels + c];
        }
        const bool last = y == m_height - 1;
        if ((y + 1) % m_step != 0 && !last)
            return true;
        // The last band may be short. With 10 rows and a step of 4 it ends at y = 9, and 9 % 4 + 1
        // = 2 rows were added.
        const int rows = (y % m_step) + 1;
        uchar *out = m_out.scanLine(y / m_step);
        for (int x = 0; x < m_out.width(); ++x) {
            // The last square may be narrow as well: 10 columns with a step of 4 leave 10 - 8 = 2
            // for x = 2.
            const int columns = qMin(m_step, m_width - x * m_step);
            const quint32 count = quint32(rows * columns);
            for (int c = 0; c < m_channels; ++c) {
                quint32 &sum = m_sums[size_t(x) * size_t(m_channels) + size_t(c)];
                // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels
                // gives (10 + 2) / 4 = 3. The sum is then cleared for the next band.
                out[x * m_channels + c] = uchar((sum + count / 2) / count);
                sum = 0;
            }
        }
        return true;
    }

private:
    QImage &m_out;
    const int m_step;
    QImage::Format m_format = QImage::Format_Invalid;
    int m_width = 0;
    int m_height = 0;
    int m_channels = 3;
    std::vector<uchar> m_line;
    std::vector<quint32> m_sums;
};

// A resolution that is missing or not positive counts as 300 dots per inch, which gives 11811 dots
// per metre.
int dotsPerMeter(double dpi)
{
    return qRound((dpi > 0 ? dpi : 300.0) / 0.0254);
}

} // namespace

// ---------------------------------------------------------------- opening

PageFile::PageFile(const QString &path)
{
    auto opened = std::make_shared<Opened>();
    opened->path = path;
    // Set before anything can fail, because fail takes the path for its message from m_opened.
    m_opened = opened;
    // Opened without waiting for a writer (a named pipe would block here for ever), and taken only
    // when it is a file of bytes; whatever stands at the name later, this open is what is read (a
    // TIFF keeps it open: its pages are read as they are decoded).
    struct Descriptor
    {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } held{vorn::openFileToCopy(path)};
    if (held.fd < 0) {
        // A folder cannot be opened; a named pipe, a device or a socket is no page.
        struct stat standing {};
        // errno is looked at before stat is called, which could change it. EINVAL together with a
        // name that is not a folder is reported as no page, and the rest as a file that cannot be
        // opened.
        const bool special = errno == EINVAL && ::stat(QFile::encodeName(path).constData(), &standing) == 0
                             && !S_ISDIR(standing.st_mode);
        fail(special ? notAPage() : QStringLiteral("文件无法打开"));
        return;
    }
    QFile file;
    // The descriptor stays with held, or passes to Opened for a TIFF, so QFile must not close it.
    if (!file.open(held.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        fail(QStringLiteral("文件无法打开"));
        return;
    }
    opened->fileSize = file.size();
    // peek leaves the position at the start, so that readAll below still gets the whole file.
    opened->format = formatOf(file.peek(32));
    if (opened->format == Format::Tiff) {
        file.close();
        // Ownership passes to Opened, and held is left with -1, which its destructor ignores.
        std::swap(opened->fd, held.fd);
        QString why;
        if (!decoder()->tiff.open(opened->fd, why)) {
            fail(why);
            return;
        }
    } else if (opened->format != Format::Unknown) {
        if (opened->fileSize > largestWholeFile) {
            fail(notAPage());
            return;
        }
        opened->bytes = file.readAll();
        // Differs when the read failed part of the way or the file changed its length after its
        // size was taken.
        if (opened->bytes.size() != opened->fileSize) {
            fail(QStringLiteral("文件无法读取"));
            return;
        }
    }
    list(opened.get());
}

// name stands in for the path in messages and in info; nothing is opened by it.
PageFile::PageFile(const QByteArray &bytes, const QString &name)
{
    auto opened = std::make_shared<Opened>();
    opened->path = name;
    opened->inMemory = true;
    opened->bytes = bytes;
    opened->fileSize = bytes.size();
    opened->format = formatOf(bytes.left(32));
    m_opened = opened;
    QString why;
    if (opened->format == Format::Tiff && !decoder()->tiff.open(bytes, why)) {
        fail(why);
        return;
    }
    list(opened.get());
}

// Fills in opened->pages and applies the limits. For a TIFF the caller must have opened the
// decoder already, since m_decoder is used here without a check.
void PageFile::list(Opened *opened)
{
    QString why;
    std::vector<Facts> pages;
    bool read = false;
    switch (opened->format) {
    case Format::Unknown:
        fail(notAPage());
        return;
    case Format::Tiff:
        read = m_decoder->tiff.list(pages, PageLimits::maxPages, why);
        // Remembered so that decodeInto goes on with this open instead of making another.
        m_decoder->tiffOpen = read;
        break;
    case Format::Jpeg:
    case Format::Png:
    case Format::Bmp: {
        Facts facts;
        read = opened->format == Format::Jpeg ? jpegFacts(opened->bytes, facts, why)
               : opened->format == Format::Png ? pngFacts(opened->bytes, facts, why)
                                               : bmpFacts(opened->bytes, facts, why);
        pages.push_back(facts);
        break;
    }
    }
    if (!read) {
        fail(why);
        return;
    }
    opened->pages = std::move(pages);
    if (int(opened->pages.size()) > PageLimits::maxPages) {
        fail(tooManyPages());
        return;
    }
    // One page with an impossible or excessive size refuses the whole file, not just that page.
    for (const Facts &facts : opened->pages) {
        if (facts.width <= 0 || facts.height <= 0) {
            fail(damaged());
            return;
        }
        if (!PageLimits::withinLimit(qint64(facts.width), qint64(facts.height))) {
            fail(tooLarge(facts));
            // Replaces the text fail has just set: reason keeps the short wording, while error
            // gets the one from PageLimits.
            m_error = PageLimits::tooLarge(opened->path, QSize(facts.width, facts.height));
            return;
        }
    }
}

// The listing is shared and not repeated. The decoder is left out, so a copy opens the TIFF itself
// at its first decode and has to decode a page before storedTiffPage gives it.
PageFile::PageFile(const PageFile &other)
    : m_opened(other.m_opened), m_reason(other.m_reason), m_error(other.m_error)
{
}

PageFile &PageFile::operator=(const PageFile &other)
{
    if (this != &other) {
        m_opened = other.m_opened;
        // The old decoder belongs to the file held before; decodeInto makes a new one when it is
        // needed.
        m_decoder.reset();
        m_reason = other.m_reason;
        m_error = other.m_error;
    }
    return *this;
}

PageFile::~PageFile() = default;

bool PageFile::fail(const QString &reason)
{
    m_reason = reason;
    m_error = reason + QStringLiteral("：") + m_opened->path;
    qWarning() << "page file refused" << m_opened->path << reason;
    return false;
}

PageFile::Decoder *PageFile::decoder()
{
    if (!m_decoder)
        m_decoder = std::make_unique<Decoder>();
    return m_decoder.get();
}

// A reason left by a failed decode counts too: from then on this object has no pages to offer,
// while copies made earlier keep their own reason.
bool PageFile::isOpen() const
{
    return m_opened && !m_opened->pages.empty() && m_reason.isEmpty();
}

QString PageFile::path() const
{
    return m_opened->path;
}

PageFile::Format PageFile::format() const
{
    return m_opened->format;
}

QString PageFile::formatName() const
{
    switch (m_opened->format) {
    case Format::Jpeg: return QStringLiteral("JPEG");
    case Format::Png: return QStringLiteral("PNG");
    case Format::Tiff: return QStringLiteral("TIFF");
    case Format::Bmp: return QStringLiteral("BMP");
    case Format::Unknown: break;
    }
    return QString();
}

int PageFile::pageCount() const
{
    return isOpen() ? int(m_opened->pages.size()) : 0;
}

// The index is checked by at, which throws std::out_of_range, and not by isOpen. Callers stay
// below pageCount.
const PageFile::Facts &PageFile::facts(int index) const
{
    return m_opened->pages.at(size_t(index));
}

QSize PageFile::size(int index) const
{
    const Facts &page = facts(index);
    return QSize(page.width, page.height);
}

// Empty for a TIFF, even for one that was given in memory.
QByteArray PageFile::bytes() const
{
    return m_opened->format == Format::Tiff ? QByteArray() : m_opened->bytes;
}

// 0 for anything but an open JPEG. 92 stands in when ImageMagick gives no quality or throws.
int PageFile::jpegQuality() const
{
    if (m_opened->format != Format::Jpeg || !isOpen())
        return 0;
    // ImageMagick's estimate is the one pages have always been written again at. For a file
    // quantised with libjpeg's own tables at a quality, which is how scanners and most programs
    // write them, the estimate is that quality: read from the tables, without ImageMagick (which
    // copies the whole file to look at its header). Any other file: its header read by ImageMagick
    // alone, through an error manager of its own.
    const int tablesQuality = JpegRecoder::libjpegQuality(m_opened->bytes);
    if (tablesQuality > 0)
        return tablesQuality;
    try {
        Magick::Image header;
        header.ping(Magick::Blob(m_opened->bytes.constData(), size_t(m_opened->bytes.size())));
        return header.quality() > 0 ? int(header.quality()) : 92;
    } catch (const Magick::Exception &e) {
        qWarning() << "JPEG quality not known:" << m_opened->path << e.what();
    }
    return 92;
}

QString PageFile::reason() const
{
    return m_reason;
}

QString PageFile::error() const
{
    return m_error;
}

QString PageFile::unreadablePage(int pageNumber, const QString &path, const QString &why)
{
    const QString page = QStringLiteral("第%1页无法读取：%2").arg(pageNumber).arg(path);
    return why.isEmpty() ? page : page + QStringLiteral("（%1）").arg(why);
}

// ---------------------------------------------------------------- decoding

namespace {

// A TIFF is not handled here because it needs a Decoder with its state. The default leaves why
// empty, which decodeInto turns into the text of damaged.
bool decodeBytes(PageFile::Format format, const QByteArray &bytes, RowTarget &target, QString &why)
{
    switch (format) {
    case PageFile::Format::Jpeg: return jpegDecode(bytes, target, why);
    case PageFile::Format::Png: return pngDecode(bytes, target, why);
    case PageFile::Format::Bmp: return bmpDecode(bytes, target, why);
    default: return false;
    }
}

} // namespace

// The way to the pixels for every format except the JPEG shortcuts in readReduced and check. An
// index out of range returns false without recording a reason; a decode that fails records one.
bool PageFile::decodeInto(int index, PageFormats::RowTarget &target)
{
    if (!isOpen() || index < 0 || index >= pageCount())
        return false;
    const Facts &known = facts(index);
    CheckedRows checked(target, known);
    QString why;
    bool ok = false;
    if (m_opened->format == Format::Tiff) {
        Decoder *tiff = decoder();
        // Happens in a copy, which starts without a decoder. It opens the same descriptor or bytes
        // as the first object, not the path, so a file put in its place since then is not picked
        // up.
        if (!tiff->tiffOpen)
            tiff->tiffOpen = m_opened->inMemory ? tiff->tiff.open(m_opened->bytes, why) : tiff->tiff.open(m_opened->fd, why);
        ok = tiff->tiffOpen && tiff->tiff.decode(known, checked, why);
        // A failure forgets the page judged before as well, so storedTiffPage never answers for a
        // page other than the last one decoded.
        tiff->judged = ok ? index : -1;
    } else {
        ok = decodeBytes(m_opened->format, m_opened->bytes, checked, why);
    }
    if (!ok) {
        m_reason = why.isEmpty() ? damaged() : why;
        m_error = m_reason + QStringLiteral("：") + m_opened->path;
        qWarning() << "page not decoded" << m_opened->path << index + 1 << m_reason;
    }
    return ok;
}

bool PageFile::read(int index, QImage &out, std::vector<uchar> *storage)
{
    QImage page;
    WholeImage whole(page, storage);
    // The page is decoded into a local image, so out keeps its old content when this fails.
    if (!decodeInto(index, whole))
        return false;
    const Facts &known = facts(index);
    page.setDotsPerMeterX(dotsPerMeter(known.xDpi));
    // Without a vertical resolution the horizontal one is used for both; without either,
    // dotsPerMeter takes 300.
    page.setDotsPerMeterY(dotsPerMeter(known.yDpi > 0 ? known.yDpi : known.xDpi));
    out = std::move(page);
    return true;
}

bool PageFile::readReduced(int index, int denominator, QImage &out)
{
    // Any other denominator, 1 or 3 for example, gives the page at full size in eight bits. A Mono
    // page is made grey, since eightBit leaves it as it is.
    if (denominator != 2 && denominator != 4 && denominator != 8) {
        QImage whole;
        if (!read(index, whole))
            return false;
        out = eightBit(std::move(whole));
        if (out.format() == QImage::Format_Mono)
            out = out.convertToFormat(QImage::Format_Grayscale8);
        return true;
    }
    QImage page;
    // This path does not go through decodeInto, because CheckedRows would refuse a size that
    // differs from the listed one. The tests of isOpen and the index are therefore made here.
    if (m_opened->format == Format::Jpeg && isOpen() && index == 0) {
        // libjpeg decodes at the reduced size itself: grey, or colour as read gives it.
        WholeImage whole(page, nullptr);
        QString why;
        if (!jpegDecode(m_opened->bytes, whole, why, denominator)) {
            m_reason = why.isEmpty() ? damaged() : why;
            m_error = m_reason + QStringLiteral("：") + m_opened->path;
            qWarning() << "page not decoded" << m_opened->path << index + 1 << m_reason;
            return false;
        }
    } else {
        ReducedRows reduced(page, denominator);
        if (!decodeInto(index, reduced))
            return false;
    }
    out = std::move(page);
    return true;
}

bool PageFile::readRows(int index, const RowStart &start, const RowSink &row)
{
    HandedRows handed(start, row);
    return decodeInto(index, handed);
}

bool PageFile::check(int index)
{
    if (!isOpen() || index < 0 || index >= pageCount())
        return false;
    // For a TIFF this also marks the page as judged, so a check of page 2 can be followed by
    // storedTiffPage for page 2.
    if (m_opened->format != Format::Jpeg) {
        DroppedRows dropped;
        return decodeInto(index, dropped);
    }
    QString why;
    if (jpegCheck(m_opened->bytes, why))
        return true;
    m_reason = why.isEmpty() ? damaged() : why;
    m_error = m_reason + QStringLiteral("：") + m_opened->path;
    qWarning() << "page does not decode" << m_opened->path << index + 1 << m_reason;
    return false;
}

// Gives a page only when it was the last one decoded successfully through this object; decoding
// another page in between makes this false. A failure here is logged but not kept as a reason, so
// the file stays open for decoding.
bool PageFile::storedTiffPage(int index, StoredTiffPage &page)
{
    if (!isOpen() || m_opened->format != Format::Tiff || !m_decoder || m_decoder->judged != index)
        return false;
    QString why;
    if (m_decoder->tiff.stored(facts(index), page, why))
        return true;
    if (!why.isEmpty())
        qWarning() << "stored TIFF page not read" << m_opened->path << index + 1 << why;
    return false;
}

// ---------------------------------------------------------------- metadata

stImageInfo PageFile::info(int index) const
{
    // ImageMagick's image types: 1 bilevel, 2 grey, 3 grey with alpha, 4 palette, 5 palette with
    // alpha, 6 true colour, 7 true colour with alpha, 8 colour separation, 9 with alpha.
    const Facts &page = facts(index);
    stImageInfo info;
    info.path = m_opened->path;
    info.width = page.width;
    info.height = page.height;
    // The fraction is cut off, not rounded: 299.9 becomes 299. No 300 is put in for a missing
    // resolution here, unlike in read.
    info.xResolution = int(page.xDpi);
    info.yResolution = int(page.yDpi);
    info.orientation = page.orientation;
    info.fileSize = quint64(m_opened->fileSize);
    info.depth = page.bitsPerSample;
    // ImageMagick's ping tells no alpha of a TIFF.
    const bool alpha = page.alpha && m_opened->format != Format::Tiff;
    switch (page.colour) {
    case Colour::Bilevel:
        info.type = 1;
        info.channels = 1;
        info.depth = 1;
        break;
    case Colour::Grey:
        info.type = alpha ? 3 : 2;
        info.channels = alpha ? 2 : 1;
        break;
    case Colour::Palette:
        // A palette holding nothing but greys is reported as a grey page and not as a palette
        // page.
        if (page.greyPalette) {
            info.type = alpha ? 3 : 2;
            info.channels = alpha ? 2 : 1;
        } else {
            info.type = alpha ? 5 : 4;
            info.channels = alpha ? 4 : 3;
        }
        // A PNG palette counts as eight bits; TIFF and BMP palettes by their indices, and one of one
        // bit makes a bilevel page whatever its two colours.
        info.depth = m_opened->format == Format::Png ? 8 : page.bitsPerSample;
        if (info.depth == 1) {
            info.type = 1;
            info.channels = 1;
        }
        break;
    case Colour::Rgb:
        info.type = alpha ? 7 : 6;
        info.channels = alpha ? 4 : 3;
        break;
    case Colour::Cmyk:
        info.type = alpha ? 9 : 8;
        info.channels = alpha ? 5 : 4;
        break;
    }
    return info;
}

// Brings a page to Mono, Grayscale8 or RGB888. Mono passes through unchanged, so callers who need
// a byte for each pixel convert it themselves, as readReduced and ReducedRows do.
QImage PageFile::eightBit(QImage page)
{
    switch (page.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888: return page;
    case QImage::Format_Grayscale16: return page.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA64: {
        // Laid over white as ImageMagick lays a page over white paper.
        const QImage straight = page.convertToFormat(QImage::Format_RGBA8888);
        QImage paper(page.width(), page.height(), QImage::Format_RGB888);
        if (paper.isNull())
            return paper;
        for (int y = 0; y < page.height(); ++y) {
            const uchar *in = straight.constScanLine(y);
            uchar *out = paper.scanLine(y);
            for (int x = 0; x < page.width(); ++x) {
                const int alpha = in[4 * x + 3];
                // Each channel is mixed with white by its alpha, and the 127 rounds to the nearest
                // value. A value of 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177; at
                // alpha 0 the result is 255.
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = uchar((in[4 * x + c] * alpha + 255 * (255 - alpha) + 127) / 255);
            }
        }
        // paper is a new image, so the resolution has to be copied over.
        paper.setDotsPerMeterX(page.dotsPerMeterX());
        paper.setDotsPerMeterY(page.dotsPerMeterY());
        return paper;
    }
    default: return page.convertToFormat(QImage::Format_RGB888);
    }
}

// Keeps transparency for the painter to blend, where eightBit would lay the page over white.
QImage PageFile::drawable(QImage page)
{
    return page.hasAlphaChannel() ? page.convertToFormat(QImage::Format_ARGB32) : eightBit(std::move(page));
}

// orientation takes the values 1 to 8 of the TIFF and Exif tag. 2 to 4 keep width and height,
// while 5 to 8 include a quarter turn and exchange them. 1 and unknown values give a deep copy,
// which stays valid even if page borrows its pixels from storage passed to read.
QImage PageFile::upright(const QImage &page, int orientation)
{
    QImage shown;
    switch (orientation) {
    case 2: return page.mirrored(true, false);
    case 3: return page.transformed(QTransform().rotate(180));
    case 4: return page.mirrored(false, true);
    case 5: shown = page.transformed(QTransform().rotate(90)).mirrored(true, false); break;
    case 6: shown = page.transformed(QTransform().rotate(90)); break;
    case 7: shown = page.transformed(QTransform().rotate(270)).mirrored(true, false); break;
    case 8: shown = page.transformed(QTransform().rotate(270)); break;
    default: return page.copy();
    }
    // On its side the page keeps its physical size: its resolutions change places with its axes.
    shown.setDotsPerMeterX(page.dotsPerMeterY());
    shown.setDotsPerMeterY(page.dotsPerMeterX());
    return shown;
}

// ---------------------------------------------------------------- shared by the decoders

namespace PageFormats {

QString damaged()
{
    return QStringLiteral("图像已损坏");
}

// Bytes of the pixels alone, without padding: 10 Mono pixels take 2 bytes. WholeImage adds the
// padding itself.
int rowBytes(int width, QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono: return (width + 7) / 8;
    case QImage::Format_Grayscale8: return width;
    case QImage::Format_Grayscale16: return width * 2;
    case QImage::Format_RGB888: return width * 3;
    case QImage::Format_RGBA8888: return width * 4;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: return width * 8;
    default: return width * 4;
    }
}

// Chooses the row format for a page's facts. QImage has no format for grey with alpha, nor one of
// three 16-bit channels, so these go to RGBA and to RGBX64. CMYK comes out in eight bits whatever
// its depth.
QImage::Format rowFormat(const Facts &facts)
{
    const bool wide = facts.bitsPerSample == 16;
    switch (facts.colour) {
    case Colour::Bilevel: return QImage::Format_Mono;
    case Colour::Grey:
        if (facts.alpha)
            return wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
        return wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    case Colour::Palette:
        if (facts.alpha)
            return QImage::Format_RGBA8888;
        // Tested before greyPalette, because black and white are greys too and would otherwise
        // take a byte for each pixel.
        if (facts.blackAndWhitePalette)
            return QImage::Format_Mono;
        return facts.greyPalette ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    case Colour::Rgb:
        if (facts.alpha)
            return wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
        return wide ? QImage::Format_RGBX64 : QImage::Format_RGB888;
    case Colour::Cmyk: return facts.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    }
    return QImage::Format_RGB888;
}

// An empty palette does not count as grey.
bool Palette::grey() const
{
    for (const QRgb c : colours) {
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    }
    return !colours.isEmpty();
}

// Accepts one or two opaque colours in either order. The order does not matter, since applyPalette
// sets bits by colour and not by index.
bool Palette::blackAndWhite() const
{
    if (colours.isEmpty() || colours.size() > 2)
        return false;
    for (const QRgb c : colours) {
        const QRgb opaque = c | 0xFF000000u;
        if ((opaque != qRgb(0, 0, 0) && opaque != qRgb(255, 255, 255)) || qAlpha(c) != 255)
            return false;
    }
    return true;
}

// indices holds one byte for each pixel, and row needs room for rowBytes(width, format) bytes.
void applyPalette(const uchar *indices, int width, const Palette &palette, QImage::Format format, uchar *row)
{
    const int count = palette.colours.size();
    const auto colourOf = [&](int x) {
        const int i = indices[x];
        // An index past the palette is black, as ImageMagick takes it.
        return i < count ? palette.colours.at(i) : qRgba(0, 0, 0, 255);
    };
    switch (format) {
    case QImage::Format_Mono:
        // The bits are only ever set below, so what the row held before has to be cleared first.
        std::memset(row, 0, size_t((width + 7) / 8));
        for (int x = 0; x < width; ++x) {
            // Red alone decides, which is enough for a palette of pure black and white. The
            // leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (qRed(colourOf(x)) == 255)
                row[x >> 3] |= uchar(0x80 >> (x & 7));
        }
        break;
    case QImage::Format_Grayscale8:
        for (int x = 0; x < width; ++x)
            row[x] = uchar(qRed(colourOf(x)));
        break;
    case QImage::Format_RGBA8888:
        for (int x = 0; x < width; ++x) {
            const QRgb c = colourOf(x);
            row[4 * x] = uchar(qRed(c));
            row[4 * x + 1] = uchar(qGreen(c));
            row[4 * x + 2] = uchar(qBlue(c));
            row[4 * x + 3] = uchar(qAlpha(c));
        }
        break;
    // Written as RGB888; the alpha of the palette is dropped.
    default:
        for (int x = 0; x < width; ++x) {
            const QRgb c = colourOf(x);
            row[3 * x] = uchar(qRed(c));
            row[3 * x + 1] = uchar(qGreen(c));
            row[3 * x + 2] = uchar(qBlue(c));
        }
        break;
    }
}

// inverted means that the samples are stored as 255 minus the ink, so they can be used as they
// are. Otherwise cyan 55 and black 55 become 200 and 200, and red is (200 * 200 + 127) / 255 =
// 157.
void cmykToRgb(const uchar *cmyk, int width, bool inverted, uchar *rgb)
{
    // ImageMagick: red = (1 - cyan) (1 - black), and so on, rounded to eight bits.
    for (int x = 0; x < width; ++x) {
        const uchar *p = cmyk + 4 * x;
        const int k = inverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; ++c) {
            const int paper = inverted ? p[c] : 255 - p[c];
            rgb[3 * x + c] = uchar((paper * k + 127) / 255);
        }
    }
}

// Finds the orientation in the first directory of a TIFF structure, such as the one inside an Exif
// block; offsets count from its byte-order mark. Returns 1 to 8, or 0 when the data is cut short,
// malformed or has no such entry.
int exifOrientation(const uchar *tiff, size_t size)
{
    if (size < 8)
        return 0;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 0;
    const auto u16 = [&](size_t at) -> unsigned {
        return little ? unsigned(tiff[at]) | unsigned(tiff[at + 1]) << 8 : unsigned(tiff[at]) << 8 | unsigned(tiff[at + 1]);
    };
    const auto u32 = [&](size_t at) -> quint32 {
        return little ? quint32(u16(at)) | quint32(u16(at + 2)) << 16 : quint32(u16(at)) << 16 | quint32(u16(at + 2));
    };
    const quint32 ifd = u32(4);
    // The first test must come first: with ifd beyond size the unsigned subtraction would wrap to
    // a huge number and pass the second.
    if (ifd > size || size - ifd < 2)
        return 0;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow a 2-byte count. With the directory at 8, entry 2
        // starts at 8 + 2 + 24 = 34.
        const size_t at = size_t(ifd) + 2 + size_t(i) * 12;
        if (at + 12 > size)
            return 0;
        // Tag 0x0112 is the orientation and type 3 a 16-bit value. A value that short sits in the
        // first two bytes of the entry's value field, in either byte order.
        if (u16(at) == 0x0112 && u16(at + 2) == 3) {
            const unsigned value = u16(at + 8);
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

} // namespace PageFormats
