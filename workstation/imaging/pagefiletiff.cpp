// TIFF pages of the page reader: libtiff opened with error and warning handlers of the open alone
// (TIFFOpenExt), so that the handlers of the whole process, which other libraries set and replace,
// never see these reports and never decide what a page is. An error anywhere, or a warning while a
// page's strips are decoded, fails the page; warnings about the directories (tags unknown or
// mended) do not.
#include "pagefile_p.h"

#include <QDebug>
#include <QFile>

#include <tiffio.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace PageFormats {

// The tags of one directory that choose how its page is decoded. layoutOf fills it from the
// directory current at the time, so factsOf, decode and stored take a new one after each move to
// another page. The values given here stand for a tag that libtiff has no value for; a width or
// height of 0 means the tag was absent.
struct TiffLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool tiled = false;
};

namespace {

TIFF *tiffOf(void *handle)
{
    return static_cast<TIFF *>(handle);
}

// Turns libtiff's format and arguments into one line, cut at 511 characters, and counts it in the
// TiffFile given as user data when the options were made. The return of 1 tells libtiff that the
// report is dealt with; 0 would pass it on to the handlers of the process as well.
int onError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    static_cast<TiffFile *>(user)->noteError(module, message);
    return 1;
}

// As onError, but counted apart, because a warning matters only while strips or tiles are being
// decoded.
int onWarning(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    static_cast<TiffFile *>(user)->noteWarning(module, message);
    return 1;
}

// Gives what is left when less than size remains: of 100 bytes with the position at 90, a request
// for 20 copies 10. A position past the end makes the remainder negative, which the bound turns
// into 0. libtiff sees the short count and reports the error itself.
tmsize_t memoryRead(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *file = static_cast<TiffMemory *>(handle);
    const qint64 count = qBound<qint64>(0, file->bytes.size() - file->position, qint64(size));
    std::memcpy(buffer, file->bytes.constData() + file->position, size_t(count));
    file->position += count;
    return tmsize_t(count);
}

// Files are opened for reading alone, so a write is answered as failed. The disk and the memory
// way share this function.
tmsize_t memoryWrite(thandle_t, void *, tmsize_t)
{
    return -1;
}

// The offset arrives unsigned; taken as signed, a step back from the current position or the end
// works. A place before the start is refused and the position stays as it was. A place past the
// end is accepted, and a read there gives nothing.
toff_t memorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<TiffMemory *>(handle);
    const qint64 base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    file->position = to;
    return toff_t(to);
}

// Nothing is closed here for either way of opening: TIFFClose leaves the descriptor given to
// open(int) open, and the bytes in memory belong to the TiffFile.
int memoryClose(thandle_t)
{
    return 0;
}

toff_t memorySize(thandle_t handle)
{
    return toff_t(static_cast<TiffMemory *>(handle)->bytes.size());
}

// Reads at the position kept in TiffOnDisk through pread, so the descriptor's own offset is
// neither used nor moved. It goes on after short reads until size is met or the file ends.
tmsize_t diskRead(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *file = static_cast<TiffOnDisk *>(handle);
    auto *out = static_cast<char *>(buffer);
    tmsize_t done = 0;
    while (done < size) {
        // One pread may give less than was asked for, so the rest is asked for again from where it
        // stopped.
        const ssize_t got = ::pread(file->fd, out + done, size_t(size - done), off_t(file->position));
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already read count for more than the error after them: libtiff gets a short count,
        // which it treats as a failed read where it needed the whole. With nothing read, -1 is the
        // error.
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += got;
        file->position += got;
    }
    return done;
}

// A failing fstat gives 0, which stored takes to mean that the size is unknown.
toff_t diskSize(thandle_t handle)
{
    struct stat st {};
    return ::fstat(static_cast<TiffOnDisk *>(handle)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
}

// Keeps the same rules as memorySeek, moving the position that the next diskRead starts from. The
// size is asked of the system only for a seek from the end.
toff_t diskSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<TiffOnDisk *>(handle);
    const qint64 base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? qint64(diskSize(handle)) : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    file->position = to;
    return toff_t(to);
}

// 0 says that no mapping can be had, so libtiff goes through the read function.
int memoryMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void memoryUnmap(thandle_t, void *, toff_t) {}

// No single allocation of libtiff's for a page within the pixel limit needs more.
constexpr tmsize_t largestAllocation = tmsize_t(1) << 30;

// The handlers keep the address of the TiffFile, and the open functions hand libtiff the address
// of its member for the data, so the object must stay where it is until TIFFClose. The allocation
// limit makes libtiff refuse a single larger request, such as one that a false tag asks for. The
// caller frees the options.
TIFFOpenOptions *openOptions(TiffFile *file)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, file);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, largestAllocation);
    return options;
}

// Memory for count values of what libtiff decodes, as large as the page's tags claim: never filled
// beforehand, so that the system gives it only as libtiff writes into it, and a claim that the
// file's data cannot back costs no more than what was decoded before it failed.
template <typename T>
std::unique_ptr<T[]> unfilled(size_t count)
{
    // A plain new[] leaves numbers uninitialised, where std::make_unique would write zeros over
    // all of them. Callers must therefore read no more than libtiff, or their own copying, has
    // written.
    return std::unique_ptr<T[]>(new T[count]);
}

// Whether the strips (or tiles) of a page coded in JPEG hold a bit at least for each block of eight
// by eight pixels, the least a JPEG takes (its first component alone counted): libjpeg decodes
// arithmetically coded data from nothing without a complaint, so that a few bytes would decode as
// the whole page they claim.
bool jpegBacked(TIFF *tif, const TiffLayout &l)
{
    // Bytes needed at one bit a block, rounded down. A page of 2480 by 3508 has 135935 blocks and
    // needs 16991 bytes. Below 512 pixels the result is 0 and any data will do. The product is
    // taken in 64 bits, as two 32-bit sides can exceed 32.
    const quint64 needed = quint64(l.width) * l.height / 64 / 8;
    const uint32_t count = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // The sum stops as soon as enough is found, so a page with many strips is not gone through to
    // its end.
    quint64 held = 0;
    for (uint32_t i = 0; i < count && held < needed; ++i)
        held += TIFFGetStrileByteCount(tif, i);
    return held >= needed;
}

// How a page's pixels are had.
enum class Way {
    Strips,  // its strips (or rows of tiles) decoded as they are stored, row by row
    Rgba,    // libtiff's RGBA reader, for every other kind it knows
    None,    // nothing decodes it
};


// Reads the current directory, so the move to the page must come first. Tags with a standard
// default come through the Defaulted call.
TiffLayout layoutOf(TIFF *tif)
{
    TiffLayout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    // Without a photometric tag, three samples or more are taken as RGB and fewer as grey with 0
    // for white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    l.tiled = TIFFIsTiled(tif) != 0;
    return l;
}

bool grey(const TiffLayout &l)
{
    return l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK;
}

// Chooses from the layout alone, without touching the data. factsOf uses the answer to set the row
// format and decode uses it to fill the rows, so both must get the same one: a kind added here
// needs its case in convertRow and a format that matches.
Way wayOf(const TiffLayout &l)
{
    // Samples of a pixel must lie side by side, as convertRow reads them so; with a single sample
    // the planar tag makes no difference.
    const bool plain = (l.planar == PLANARCONFIG_CONTIG || l.samples == 1)
                       && (l.sampleFormat == SAMPLEFORMAT_UINT || l.sampleFormat == SAMPLEFORMAT_VOID);
    if (plain) {
        const bool wide = l.bits == 8 || l.bits == 16;
        if (grey(l) && ((l.samples == 1 && (l.bits == 1 || l.bits == 2 || l.bits == 4 || wide)) || (l.samples == 2 && wide)))
            return Way::Strips;
        // The mask test keeps out depths such as 6 (6 & 5 is 4), whose samples would run across
        // byte borders, which the unpacking in convertRow does not handle.
        if (l.photometric == PHOTOMETRIC_PALETTE && l.samples == 1 && l.bits <= 8 && (l.bits & (l.bits - 1)) == 0)
            return Way::Strips;
        if (l.photometric == PHOTOMETRIC_RGB && wide && l.samples >= 3)
            return Way::Strips;
        // Only JPEG-coded YCbCr comes this way, since there the codec itself can be told to give
        // RGB. Other YCbCr goes to the RGBA reader.
        if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG && l.bits == 8 && l.samples == 3)
            return Way::Strips;
        if (l.photometric == PHOTOMETRIC_SEPARATED && wide && l.samples == 4)
            return Way::Strips;
    }
    // Signed, floating and other sample formats have no decoder here. What is left, such as
    // separate planes of unsigned samples, goes to the RGBA reader.
    if (l.sampleFormat != SAMPLEFORMAT_UINT && l.sampleFormat != SAMPLEFORMAT_VOID)
        return Way::None;
    return Way::Rgba;
}

// The colour map holds one 16-bit array for each of red, green and blue, with 1 << bits entries
// each, owned by libtiff. The result is empty when the map is missing or the depth is above 8.
Palette paletteOf(TIFF *tif, uint16_t bits)
{
    Palette palette;
    uint16_t *red = nullptr;
    uint16_t *green = nullptr;
    uint16_t *blue = nullptr;
    if (bits > 8 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        return palette;
    const int count = 1 << bits;
    // Scales to eight bits with rounding: 32767 becomes 127, 32768 becomes 128 and 65535 becomes
    // 255.
    const auto eight = [](uint16_t v) { return int((unsigned(v) * 255 + 32767) / 65535); };
    for (int i = 0; i < count; ++i)
        palette.colours.append(qRgb(eight(red[i]), eight(green[i]), eight(blue[i])));
    return palette;
}

// What the directory's header says of its page.
Facts factsOf(TIFF *tif)
{
    const TiffLayout l = layoutOf(tif);
    Facts f;
    // Held to the largest int, so that a huge claim does not turn negative in the cast.
    f.width = int(qMin<uint32_t>(l.width, uint32_t(std::numeric_limits<int>::max())));
    f.height = int(qMin<uint32_t>(l.height, uint32_t(std::numeric_limits<int>::max())));
    f.bitsPerSample = l.bits;
    f.tiffCompression = l.compression;
    // The file offset of this directory, by which jumpTo comes back to the page later without
    // walking the chain.
    f.tiffDirectory = TIFFCurrentDirOffset(tif);
    uint32_t perStrip = 0;
    // Without the tag libtiff gives the largest 32-bit number, meaning one strip for all; the
    // bound makes that the height, 3508 for a page of 3508 rows. The inner qMax keeps the upper
    // bound from falling below the lower one when the height is 0. A tiled page keeps the field's
    // own default.
    if (!l.tiled && TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip))
        f.tiffRowsPerStrip = int(qBound<uint32_t>(1, perStrip, qMax<uint32_t>(1, l.height)));
    // Values outside 1 to 8 are dropped, and the field keeps its default.
    uint16_t orientation = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
        f.orientation = orientation;
    float x = 0;
    float y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // ImageMagick turns a resolution per centimetre into the whole dots per inch meant.
    const auto dpi = [unit](float value) {
        // Written as a negation so that NaN fails too. Zero, negative, NaN and anything above a
        // million give 0; 118.11 per centimetre gives 300.
        if (!(value > 0) || value > 1e6f)
            return 0.0;
        return unit == RESUNIT_CENTIMETER ? double(qRound(double(value) * 2.54)) : double(value);
    };
    f.xDpi = dpi(x);
    f.yDpi = dpi(y);
    switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        f.colour = l.bits == 1 && l.samples == 1 ? Colour::Bilevel : Colour::Grey;
        f.alpha = l.samples > 1;
        break;
    case PHOTOMETRIC_PALETTE: {
        f.colour = Colour::Palette;
        // Both palette flags must be set before rowFormat is asked below, as it works from these
        // facts.
        const Palette palette = paletteOf(tif, l.bits);
        f.greyPalette = palette.grey();
        f.blackAndWhitePalette = palette.blackAndWhite();
        break;
    }
    case PHOTOMETRIC_SEPARATED:
        f.colour = Colour::Cmyk;
        f.alpha = l.samples > 4;
        break;
    default:
        f.colour = Colour::Rgb;
        f.alpha = l.samples > 3;
        break;
    }
    // The format has to be the one decode will fill: convertRow's output for strips, or three or
    // four bytes a pixel for the RGBA reader.
    const Way way = wayOf(l);
    if (way == Way::Strips) {
        f.format = rowFormat(f);
    } else {
        // libtiff's RGBA reader gives eight bits of colour.
        f.format = f.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    }
    return f;
}

// One stored row of the strip way into the row the page gives.
void convertRow(const TiffLayout &l, const Facts &f, const Palette &palette, const uchar *in, uchar *out,
                std::vector<uchar> &indices)
{
    const int width = f.width;
    const bool inverted = l.photometric == PHOTOMETRIC_MINISWHITE;
    if (f.colour == Colour::Bilevel) {
        const int bytes = (width + 7) / 8;
        // Rows go out with 1 as white, which is how black-is-zero data is stored already; the
        // other kind has every bit turned.
        if (!inverted) {
            std::memcpy(out, in, size_t(bytes));
            return;
        }
        for (int i = 0; i < bytes; ++i)
            out[i] = uchar(~in[i]);
        return;
    }
    // Samples of up to eight bits are first spread to one byte each in indices, a buffer the
    // caller keeps from row to row.
    if (f.colour == Colour::Palette || (grey(l) && l.bits < 8)) {
        const int bits = l.bits;
        const int most = (1 << bits) - 1;
        indices.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // The first pixel lies in the highest bits. With 2 bits a sample, pixel 5 starts at
            // bit 10: byte 1, shifted right by 4, then masked with 3.
            indices[size_t(x)] = uchar(in[bit / 8] >> (8 - bits - bit % 8) & most);
        }
        if (f.colour == Colour::Palette) {
            applyPalette(indices.data(), width, palette, f.format, out);
        } else {
            for (int x = 0; x < width; ++x) {
                // 255 divides evenly by 1, 3 and 15, so the steps are exact: a 4-bit 7 gives 119,
                // or 136 when white is zero.
                const int v = indices[size_t(x)] * 255 / most;
                out[x] = uchar(inverted ? 255 - v : v);
            }
        }
        return;
    }
    const bool wide = l.bits == 16;
    // cmykToRgb takes eight bits a sample, so 16-bit rows are scaled down first, with indices as
    // scratch room. The false says that the inks are not stored inverted, unlike the JPEG pages.
    if (f.colour == Colour::Cmyk) {
        if (!wide) {
            cmykToRgb(in, width, false, out);
            return;
        }
        const auto *s = reinterpret_cast<const uint16_t *>(in);
        indices.resize(size_t(width) * 4);
        for (int i = 0; i < width * 4; ++i)
            indices[size_t(i)] = uchar((unsigned(s[i]) * 255 + 32767) / 65535);
        cmykToRgb(indices.data(), width, false, out);
        return;
    }
    const int samples = l.samples;
    if (grey(l)) {
        if (samples == 1) {
            if (wide) {
                const auto *s = reinterpret_cast<const uint16_t *>(in);
                auto *d = reinterpret_cast<uint16_t *>(out);
                for (int x = 0; x < width; ++x)
                    d[x] = inverted ? uint16_t(65535 - s[x]) : s[x];
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = inverted ? uchar(255 - in[x]) : in[x];
            }
            return;
        }
        // Grey with alpha: grey, grey, grey, alpha.
        if (wide) {
            const auto *s = reinterpret_cast<const uint16_t *>(in);
            auto *d = reinterpret_cast<uint16_t *>(out);
            for (int x = 0; x < width; ++x) {
                // Only the grey is turned for a white-is-zero page; the alpha sample keeps its
                // meaning.
                const uint16_t v = inverted ? uint16_t(65535 - s[samples * x]) : s[samples * x];
                d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = v;
                d[4 * x + 3] = s[samples * x + 1];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const uchar v = inverted ? uchar(255 - in[samples * x]) : in[samples * x];
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
                out[4 * x + 3] = in[samples * x + 1];
            }
        }
        return;
    }
    // RGB (or YCbCr decoded to RGB), with alpha when it has a fourth sample.
    const int kept = f.alpha ? 4 : 3;
    // 16-bit colour goes out as four samples a pixel whether or not there is alpha; without it the
    // fourth is filled as opaque.
    if (wide) {
        const auto *s = reinterpret_cast<const uint16_t *>(in);
        auto *d = reinterpret_cast<uint16_t *>(out);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < kept; ++c)
                d[4 * x + c] = s[samples * x + c];
            if (kept == 3)
                d[4 * x + 3] = 0xFFFF;
        }
    } else if (samples == kept) {
        std::memcpy(out, in, size_t(width) * size_t(kept));
    } else {
        // Reached when the page has more samples than are kept: of five, the first four are copied
        // and the fifth is skipped over.
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < kept; ++c)
                out[kept * x + c] = in[samples * x + c];
        }
    }
}

} // namespace

// TIFFClose may still use the client data, so it runs here in the body, before the members holding
// that data are destroyed.
TiffFile::~TiffFile()
{
    if (m_tiff)
        TIFFClose(tiffOf(m_tiff));
}

// Raises the count that open, list, jumpTo, decode and stored test, since libtiff can report an
// error and still return a usable-looking result. The text is kept for the log line of the caller
// that gives up the page.
void TiffFile::noteError(const char *module, const char *message)
{
    ++m_errors;
    m_lastReport = QStringLiteral("%1: %2").arg(QString::fromUtf8(module ? module : ""), QString::fromUtf8(message));
    qWarning() << "libtiff error" << m_lastReport;
}

// Counted at any time but logged only during decoding. The decoding paths set the count to 0
// first, so warnings from reading the directory do not fail the page.
void TiffFile::noteWarning(const char *module, const char *message)
{
    ++m_warnings;
    m_lastReport = QStringLiteral("%1: %2").arg(QString::fromUtf8(module ? module : ""), QString::fromUtf8(message));
    if (m_decoding)
        qWarning() << "libtiff warning while decoding" << m_lastReport;
}

// The handle is kept even when an error was reported, so that the destructor closes it.
bool TiffFile::opened(void *tiff, QString &reason)
{
    m_tiff = tiff;
    if (!m_tiff || m_errors > 0) {
        reason = damaged();
        return false;
    }
    return true;
}

// The TiffFile reads through its own position from the start of the file. The descriptor must stay
// open as long as pages are read, since libtiff comes back to it for each directory and strip.
bool TiffFile::open(int fd, QString &reason)
{
    m_disk.fd = fd;
    m_disk.position = 0;
    TIFFOpenOptions *options = openOptions(this);
    // "m": never mapped, so that pages are read only as they are decoded.
    TIFF *tiff = TIFFClientOpenExt("page", "rm", &m_disk, diskRead, memoryWrite, diskSeek, memoryClose, diskSize,
                                   memoryMap, memoryUnmap, options);
    // libtiff has taken over the handlers and the limit by now, so the options can go whether or
    // not the open succeeded.
    TIFFOpenOptionsFree(options);
    return opened(tiff, reason);
}

// The same open over bytes in memory: the functions for reading, seeking and size differ, and the
// checks after it are shared.
bool TiffFile::open(const QByteArray &bytes, QString &reason)
{
    m_memory.bytes = bytes;
    m_memory.position = 0;
    TIFFOpenOptions *options = openOptions(this);
    TIFF *tiff = TIFFClientOpenExt("picture", "rm", &m_memory, memoryRead, memoryWrite, memorySeek, memoryClose,
                                   memorySize, memoryMap, memoryUnmap, options);
    TIFFOpenOptionsFree(options);
    return opened(tiff, reason);
}

// Opening has already read the first directory, hence the loop that takes facts before it moves
// on. It starts from whichever directory is current, so it belongs before any jumpTo. With a limit
// of 100 and 150 pages it returns true with 101 entries, and the caller has to compare the count
// with its limit.
bool TiffFile::list(std::vector<Facts> &pages, int limit, QString &reason)
{
    TIFF *tif = tiffOf(m_tiff);
    pages.clear();
    do {
        pages.push_back(factsOf(tif));
        // One more than the limit is enough to tell that there are too many.
        if (int(pages.size()) > limit)
            return true;
    } while (TIFFReadDirectory(tif));
    // A directory that could not be read ends the list early: the file is damaged, not shorter. So
    // does a chain of directories that leads back to one already read (libtiff stops there with a
    // warning alone): the pages after it are lost, not absent.
    if (m_errors > 0 || !TIFFLastDirectory(tif)) {
        reason = damaged();
        return false;
    }
    return true;
}

// Makes the page's directory current, by the offset that factsOf noted. The error count starts
// again here, so damage in one page does not fail the next; what the jump itself reports still
// counts.
bool TiffFile::jumpTo(const Facts &facts, QString &reason)
{
    TIFF *tif = tiffOf(m_tiff);
    m_errors = 0;
    m_decoding = false;
    if (!TIFFSetSubDirectory(tif, facts.tiffDirectory) || m_errors > 0) {
        reason = damaged();
        return false;
    }
    return true;
}

// Puts tiles together into bands of whole rows, so that putBand sees the same layout as it does
// from strips. stored is the length of a page row in bytes; rows at the right and bottom edges are
// cut to the page. jumpTo must have run, as the error count is not reset here.
bool TiffFile::decodeTiles(const TiffLayout &l, qint64 stored, const BandSink &putBand, QString &reason)
{
    TIFF *tif = tiffOf(m_tiff);
    uint32_t across = 0;
    uint32_t down = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &across);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &down);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    // A width in multiples of 8 makes each tile begin on a whole byte at any depth, which the byte
    // copies below rely on. The row length must be the one worked out from the tags, or the copies
    // would go by a wrong step.
    if (!across || !down || across % 8 || tileBytes <= 0 || tileRow != tmsize_t((qint64(across) * l.samples * l.bits + 7) / 8)
        || tileBytes > tmsize_t(largestAllocation) || qint64(stored) * down > qint64(largestAllocation)) {
        qWarning() << "TIFF page's tiles do not fit its size";
        reason = damaged();
        return false;
    }
    // Done after the tile's own size is known: the tile buffer stays full size, while the band
    // needs no more rows than the page has.
    down = qMin(down, l.height);
    const auto tile = unfilled<uchar>(static_cast<size_t>(tileBytes));
    // Every byte of a band's rows is copied from its tiles before the band is handed on.
    const auto band = unfilled<uchar>(size_t(stored) * down);
    m_warnings = 0;
    m_decoding = true;
    const auto faulted = [this] { return m_errors > 0 || m_warnings > 0; };
    bool ok = true;
    for (uint32_t first = 0; ok && first < l.height; first += down) {
        const int rows = int(qMin(down, l.height - first));
        for (uint32_t x = 0; ok && x < l.width; x += across) {
            const qint64 at = qint64(x) * l.samples * l.bits / 8;
            // The last tile usually reaches past the page. A one-bit page 1000 wide has rows of
            // 125 bytes; with tiles 256 wide, the one at x = 768 starts at byte 96 and gives 29 of
            // its 32 bytes.
            const qint64 bytes = qMin<qint64>(tileRow, stored - at);
            // Edge tiles are stored padded to full size, so the full count is expected from them
            // too.
            ok = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, first, 0, 0), tile.get(), tileBytes) == tileBytes
                 && !faulted();
            for (int r = 0; ok && r < rows; ++r)
                std::memcpy(band.get() + size_t(stored) * size_t(r) + size_t(at), tile.get() + size_t(tileRow) * size_t(r),
                            size_t(bytes));
        }
        if (!ok)
            qWarning() << "TIFF page damaged in the tiles of row" << first << m_lastReport;
        ok = ok && putBand(band.get(), int(first), rows);
    }
    m_decoding = false;
    if (!ok)
        reason = damaged();
    return ok;
}

// Goes to the page, picks the way anew from its tags, then decodes band by band into target: start
// once, then line and done for each row in order. facts must come from list on this same file,
// since its offset finds the page and its format decides how many bytes are written to a row.
bool TiffFile::decode(const Facts &facts, RowTarget &target, QString &reason)
{
    if (!m_tiff || !jumpTo(facts, reason))
        return false;
    TIFF *tif = tiffOf(m_tiff);
    const TiffLayout l = layoutOf(tif);
    const Way way = wayOf(l);
    if (way == Way::None) {
        reason = QStringLiteral("不是可读取的图像");
        return false;
    }
    if (l.compression == COMPRESSION_JPEG && !jpegBacked(tif, l)) {
        qWarning() << "TIFF page's JPEG data cannot hold its size";
        reason = damaged();
        return false;
    }
    // The page's rows are taken once its first band has decoded: a page whose data is not there
    // fails before its whole size is asked for.
    bool started = false;
    // Asks target for its rows at the first call and does nothing afterwards, so it can be called
    // for each band.
    const auto start = [&] {
        if (started)
            return true;
        started = true;
        return target.start(int(l.width), int(l.height), facts.format);
    };
    const int height = int(l.height);
    // Marks the time in which warnings count, and ends it on every way out of the function. Errors
    // are not reset, so any since jumpTo still fail the page.
    struct Decoding
    {
        TiffFile &file;
        explicit Decoding(TiffFile &file) : file(file) { file.m_warnings = 0, file.m_decoding = true; }
        ~Decoding() { file.m_decoding = false; }
        bool faulted() const { return file.m_errors > 0 || file.m_warnings > 0; }
    };

    if (way == Way::Strips) {
        // Has the JPEG codec turn YCbCr into RGB with full-size colour. It must come before the
        // scanline and tile sizes are asked for, because libtiff works them out anew for this
        // mode.
        if (l.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        const Palette palette = paletteOf(tif, l.bits);
        std::vector<uchar> indices;
        // Bytes of a row, with the last one filled up: 1001 pixels of one bit take 126.
        const tmsize_t stored = tmsize_t((qint64(l.width) * l.samples * l.bits + 7) / 8);
        // Rows of the band decoded last, as stored, into rows of the page.
        const auto putBand = [&](const uchar *band, int first, int rows) {
            if (!start())
                return false;
            for (int r = 0; r < rows; ++r) {
                const int y = first + r;
                convertRow(l, facts, palette, band + size_t(stored) * size_t(r), target.line(y), indices);
                if (!target.done(y))
                    return false;
            }
            return true;
        };
        if (l.tiled)
            return decodeTiles(l, stored, putBand, reason);
        uint32_t perStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
        perStrip = qBound<uint32_t>(1, perStrip, l.height);
        const tmsize_t scanline = TIFFScanlineSize(tif);
        // Rounded up: 3508 rows in strips of 64 make 55, the last with 52 rows.
        const uint32_t strips = (l.height + perStrip - 1) / perStrip;
        // The row length libtiff decodes to must equal the one convertRow reads by. Too few strips
        // would leave rows without data; more than needed are ignored.
        if (scanline <= 0 || scanline != stored || TIFFNumberOfStrips(tif) < strips
            || qint64(scanline) * perStrip > qint64(largestAllocation)) {
            qWarning() << "TIFF page's strips do not fit its size";
            reason = damaged();
            return false;
        }
        const auto strip = unfilled<uchar>(size_t(scanline) * perStrip);
        const Decoding decoding(*this);
        for (uint32_t s = 0; s < strips; ++s) {
            const int first = int(s * perStrip);
            const int rows = qMin(int(perStrip), height - first);
            const tmsize_t want = scanline * rows;
            // Both tests are needed: a codec can return the full count after filling in rows it
            // could not decode, with no more than a report.
            if (TIFFReadEncodedStrip(tif, s, strip.get(), want) != want || decoding.faulted()) {
                qWarning() << "TIFF page damaged in strip" << s << m_lastReport;
                reason = damaged();
                return false;
            }
            if (!putBand(strip.get(), first, rows)) {
                reason = damaged();
                return false;
            }
        }
        return true;
    }

    char message[1024] = {};
    TIFFRGBAImage image;
    // The 1 asks the reader to stop at the first error instead of going on with a partly filled
    // raster.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message) || m_errors > 0) {
        qWarning() << "TIFF page not decodable" << message;
        reason = QStringLiteral("不是可读取的图像");
        return false;
    }
    // Gives back what the RGBA reader took on each return below. It is made only after the reader
    // has begun, as there is nothing to end before that.
    struct Ending
    {
        TIFFRGBAImage &image;
        ~Ending() { TIFFRGBAImageEnd(&image); }
    } ending{image};
    // Rows as they are stored, whatever the orientation says: it is the caller's to apply.
    image.req_orientation = image.orientation;
    // Bands as high as a strip or a tile start on its borders, so no strip is decoded twice.
    uint32_t chunk = 0;
    if (l.tiled)
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &chunk);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &chunk);
    chunk = qBound<uint32_t>(1, chunk, l.height);
    // Four bytes a pixel, multiplied in 64 bits before the raster is asked for.
    if (qint64(chunk) * l.width * 4 > qint64(largestAllocation)) {
        reason = damaged();
        return false;
    }
    const auto raster = unfilled<uint32_t>(size_t(chunk) * l.width);
    const bool alpha = facts.format == QImage::Format_RGBA8888;
    const Decoding decoding(*this);
    for (int first = 0; first < height; first += int(chunk)) {
        const int rows = qMin(int(chunk), height - first);
        // The band's first row within the page; the raster itself is filled from its own start
        // each time.
        image.row_offset = first;
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.get(), l.width, uint32_t(rows)) || decoding.faulted()) {
            qWarning() << "TIFF page damaged at row" << first << m_lastReport;
            reason = damaged();
            return false;
        }
        if (!start()) {
            reason = damaged();
            return false;
        }
        for (int r = 0; r < rows; ++r) {
            const int y = first + r;
            const uint32_t *in = raster.get() + size_t(r) * l.width;
            uchar *out = target.line(y);
            for (uint32_t x = 0; x < l.width; ++x) {
                const uint32_t p = in[x];
                // Three or four bytes a pixel, matching facts.format. libtiff packs a pixel into
                // one 32-bit number, and its macros take the parts out whatever the machine's byte
                // order.
                uchar *o = out + (alpha ? 4 : 3) * x;
                o[0] = uchar(TIFFGetR(p));
                o[1] = uchar(TIFFGetG(p));
                o[2] = uchar(TIFFGetB(p));
                if (alpha)
                    o[3] = uchar(TIFFGetA(p));
            }
            if (!target.done(y)) {
                reason = damaged();
                return false;
            }
        }
    }
    return true;
}

// Hands out the strips still compressed, with the tags needed to decode them elsewhere. A false
// can mean two things: a page of a kind not handed out this way leaves reason as it was, while
// damage sets it.
bool TiffFile::stored(const Facts &facts, PageFile::StoredTiffPage &page, QString &reason)
{
    if (!m_tiff || !jumpTo(facts, reason))
        return false;
    TIFF *tif = tiffOf(m_tiff);
    const TiffLayout l = layoutOf(tif);
    uint16_t extra = 0;
    uint16_t *extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    const bool plain = !l.tiled && (l.planar == PLANARCONFIG_CONTIG || l.samples == 1) && extra == 0
                       && (l.sampleFormat == SAMPLEFORMAT_UINT || l.sampleFormat == SAMPLEFORMAT_VOID);
    const bool kind = (grey(l) && l.samples == 1 && (l.bits == 1 || l.bits == 8))
                      || (l.samples == 3 && l.bits == 8
                          && (l.photometric == PHOTOMETRIC_RGB
                              || (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG)));
    const bool compression = l.compression == COMPRESSION_NONE || l.compression == COMPRESSION_LZW
                             || l.compression == COMPRESSION_ADOBE_DEFLATE || l.compression == COMPRESSION_DEFLATE
                             || l.compression == COMPRESSION_PACKBITS || l.compression == COMPRESSION_JPEG
                             || l.compression == COMPRESSION_CCITTFAX3 || l.compression == COMPRESSION_CCITTFAX4;
    if (!plain || !kind || !compression)
        return false;
    // Starts from the defaults, so nothing from an earlier page stays in fields that are set below
    // only for some codecs.
    page = PageFile::StoredTiffPage();
    page.width = l.width;
    page.height = l.height;
    page.compression = l.compression;
    page.bitsPerSample = l.bits;
    page.samplesPerPixel = l.samples;
    page.photometric = l.photometric;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &page.rowsPerStrip);
    page.rowsPerStrip = qBound<uint32_t>(1, page.rowsPerStrip, l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &page.fillOrder);
    // The predictor belongs to these codecs. Without it, a reader would take stored differences
    // for samples.
    if (l.compression == COMPRESSION_LZW || l.compression == COMPRESSION_ADOBE_DEFLATE
        || l.compression == COMPRESSION_DEFLATE)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &page.predictor);
    if (l.compression == COMPRESSION_CCITTFAX3)
        TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP3OPTIONS, &page.group3Options);
    if (l.compression == COMPRESSION_CCITTFAX4)
        TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &page.group4Options);
    if (l.photometric == PHOTOMETRIC_YCBCR) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &page.yCbCrSubsampling[0], &page.yCbCrSubsampling[1]);
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRPOSITIONING, &page.yCbCrPositioning);
    }
    // Six numbers, a black and a white for each of three components, copied because the array
    // belongs to libtiff's directory.
    float *reference = nullptr;
    if (TIFFGetField(tif, TIFFTAG_REFERENCEBLACKWHITE, &reference) && reference)
        page.referenceBlackWhite = QVector<float>(reference, reference + 6);
    // Strips coded in JPEG may leave their quantisation and Huffman tables to this one tag and
    // cannot be decoded without them. Tables are copied up to 1 MiB.
    uint32_t tableBytes = 0;
    void *tables = nullptr;
    if (l.compression == COMPRESSION_JPEG && TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tableBytes, &tables) && tables
        && tableBytes <= (1u << 20))
        page.jpegTables = QByteArray(static_cast<const char *>(tables), int(tableBytes));
    const uint32_t strips = (l.height + page.rowsPerStrip - 1) / page.rowsPerStrip;
    // Stricter than decode, which lets extra strips pass: here the list must match the height
    // exactly, since it is handed on as the whole page.
    if (TIFFNumberOfStrips(tif) != strips) {
        reason = damaged();
        return false;
    }
    // The strips as stored, each no larger than the file and all of them together neither.
    const toff_t size = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    // Asked through libtiff, so it works for disk and memory alike. When the size cannot be had,
    // the allocation limit takes its place.
    const qint64 fileBytes = size > 0 ? qint64(size) : qint64(largestAllocation);
    qint64 total = 0;
    page.strips.reserve(strips);
    for (uint32_t s = 0; s < strips; ++s) {
        const tmsize_t bytes = TIFFRawStripSize(tif, s);
        total += bytes;
        // The running total stops strips that all point at the same data: in a file of 6 MB, a
        // second strip of 5 MB brings it to 10 and the page is refused before that strip is read.
        // The limit on one strip also keeps its size within an int.
        if (bytes <= 0 || bytes > tmsize_t(largestAllocation) || total > fileBytes) {
            reason = damaged();
            return false;
        }
        QByteArray strip(int(bytes), Qt::Uninitialized);
        // Raw bytes, so no codec runs; a short read or a reported error is the sign of damage.
        if (TIFFReadRawStrip(tif, s, strip.data(), bytes) != bytes || m_errors > 0) {
            reason = damaged();
            return false;
        }
        page.strips.push_back(std::move(strip));
    }
    return true;
}

} // namespace PageFormats
