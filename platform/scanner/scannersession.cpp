#include "scannersession.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

namespace vorn {

namespace {

void *exitAtOnce(void *)
{
    pthread_exit(nullptr);
}

// Backends read pages on threads of their own and end them by asynchronous cancellation. glibc
// loads its unwinder the first time any thread exits or is cancelled, holding the loader lock: a
// reader cancelled at that moment leaves the lock taken for good and the next library load (an
// image plugin, the next backend) hangs the program. Having one thread exit first loads it now.
void loadThreadExitSupport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, exitAtOnce, nullptr) == 0)
            pthread_join(thread, nullptr);
    });
}

} // namespace

// Backends end their page readers by cancellation and ask for it to be asynchronous. A reader
// cancelled that way at an arbitrary instruction may be inside the allocator (the test backend
// cancels its reader as the page's last bytes reach us, while the reader frees its buffer) or the
// loader, and leaves their lock taken for good: the scan then hangs in the backend's join, or the
// next allocation on that arena does. Every thread of this process is therefore cancelled at
// cancellation points only; a reader waiting on its pipe, where backends cancel it mid-page, still
// ends at once. Exported from the program (see CMakeLists.txt), so backends loaded at run time
// call this one.
extern "C" int pthread_setcanceltype(int type, int *oldtype)
{
    using SetCancelType = int (*)(int, int *);
    static const auto next = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (!next)
        return ENOSYS;
    if (type != PTHREAD_CANCEL_ASYNCHRONOUS && type != PTHREAD_CANCEL_DEFERRED)
        return next(type, oldtype);
    return next(PTHREAD_CANCEL_DEFERRED, oldtype);
}

namespace {

// Paper sizes in millimetres by request code; 0 means the whole scan area.
bool paperSizeMm(int code, double *width, double *height)
{
    static const QHash<int, QPair<double, double>> sizes = {
        {1, {210, 297}}, {5, {148, 210}}, {11, {297, 420}}, {21, {420, 594}},
        {20, {594, 841}}, {2, {182, 257}}, {6, {250, 353}}, {12, {353, 500}}};
    const auto it = sizes.constFind(code);
    if (it == sizes.constEnd())
        return false;
    *width = it->first;
    *height = it->second;
    return true;
}

QString deviceLabel(const SANE_Device *dev)
{
    QString label = QStringLiteral("%1 %2 (%3)")
                        .arg(QString::fromUtf8(dev->vendor), QString::fromUtf8(dev->model),
                             QString::fromUtf8(dev->name))
                        .simplified();
    // The labels are joined with "|" where the workstation reads them.
    label.replace(QLatin1Char('|'), QLatin1Char('/'));
    return label;
}

} // namespace

struct ScannerSession::Private
{
    bool initialized = false;
    SANE_Handle handle = nullptr;
    SANE_Status status = SANE_STATUS_GOOD;
    bool feeder = false;
    QHash<QString, QByteArray> deviceByLabel;
    std::function<void(int)> activity;

    int optionIndex(const char *name) const
    {
        if (!handle)
            return -1;
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor *opt = sane_get_option_descriptor(handle, i);
            if (!opt)
                return -1;
            if (opt->name && qstrcmp(opt->name, name) == 0)
                return (opt->cap & SANE_CAP_INACTIVE) || !SANE_OPTION_IS_SETTABLE(opt->cap) ? -1 : i;
        }
    }

    const SANE_Option_Descriptor *descriptor(int index) const
    {
        return index < 0 ? nullptr : sane_get_option_descriptor(handle, index);
    }

    QStringList stringChoices(const char *name) const
    {
        QStringList out;
        const SANE_Option_Descriptor *opt = descriptor(optionIndex(name));
        if (!opt || opt->type != SANE_TYPE_STRING
            || opt->constraint_type != SANE_CONSTRAINT_STRING_LIST)
            return out;
        for (const SANE_String_Const *s = opt->constraint.string_list; *s; ++s)
            out << QString::fromUtf8(*s);
        return out;
    }

    bool setString(const char *name, const QString &value)
    {
        const int index = optionIndex(name);
        const SANE_Option_Descriptor *opt = descriptor(index);
        if (!opt || opt->type != SANE_TYPE_STRING)
            return false;
        QByteArray buffer = value.toUtf8();
        buffer.resize(std::max<int>(opt->size, buffer.size() + 1));
        status = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        return status == SANE_STATUS_GOOD;
    }

    bool setBool(const char *name, bool on)
    {
        const int index = optionIndex(name);
        const SANE_Option_Descriptor *opt = descriptor(index);
        if (!opt || opt->type != SANE_TYPE_BOOL)
            return false;
        SANE_Bool value = on ? SANE_TRUE : SANE_FALSE;
        status = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &value, nullptr);
        return status == SANE_STATUS_GOOD;
    }

    // The option's range as plain numbers; false when it has none.
    bool numericRange(const SANE_Option_Descriptor *opt, double *lo, double *hi) const
    {
        const bool fixed = opt->type == SANE_TYPE_FIXED;
        auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
        if (opt->constraint_type == SANE_CONSTRAINT_RANGE) {
            *lo = toDouble(opt->constraint.range->min);
            *hi = toDouble(opt->constraint.range->max);
            return true;
        }
        if (opt->constraint_type == SANE_CONSTRAINT_WORD_LIST && opt->constraint.word_list[0] > 0) {
            const SANE_Word *list = opt->constraint.word_list;
            *lo = *hi = toDouble(list[1]);
            for (SANE_Word i = 1; i <= list[0]; ++i) {
                *lo = std::min(*lo, toDouble(list[i]));
                *hi = std::max(*hi, toDouble(list[i]));
            }
            return true;
        }
        return false;
    }

    // Snaps a value to what the option accepts: into its range, or to the nearest listed value.
    double snapped(const SANE_Option_Descriptor *opt, double value) const
    {
        const bool fixed = opt->type == SANE_TYPE_FIXED;
        auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
        if (opt->constraint_type == SANE_CONSTRAINT_RANGE) {
            const double lo = toDouble(opt->constraint.range->min);
            const double hi = toDouble(opt->constraint.range->max);
            return std::clamp(value, lo, hi);
        }
        if (opt->constraint_type == SANE_CONSTRAINT_WORD_LIST && opt->constraint.word_list[0] > 0) {
            const SANE_Word *list = opt->constraint.word_list;
            double best = toDouble(list[1]);
            for (SANE_Word i = 1; i <= list[0]; ++i) {
                if (std::abs(toDouble(list[i]) - value) < std::abs(best - value))
                    best = toDouble(list[i]);
            }
            return best;
        }
        return value;
    }

    bool setNumber(const char *name, double value)
    {
        const int index = optionIndex(name);
        const SANE_Option_Descriptor *opt = descriptor(index);
        if (!opt || (opt->type != SANE_TYPE_INT && opt->type != SANE_TYPE_FIXED)
            || opt->size != int(sizeof(SANE_Word)))
            return false;
        const double v = snapped(opt, value);
        SANE_Word word = opt->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
        status = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &word, nullptr);
        return status == SANE_STATUS_GOOD;
    }

    bool readNumber(const char *name, double *value) const
    {
        const int index = optionIndex(name);
        const SANE_Option_Descriptor *opt = descriptor(index);
        if (!opt || (opt->type != SANE_TYPE_INT && opt->type != SANE_TYPE_FIXED)
            || opt->size != int(sizeof(SANE_Word)))
            return false;
        SANE_Word word = 0;
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &word, nullptr)
            != SANE_STATUS_GOOD)
            return false;
        *value = opt->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
        return true;
    }

    // Spreads -1000..1000 over the option's own range.
    bool setLevel(const char *name, double level)
    {
        const SANE_Option_Descriptor *opt = descriptor(optionIndex(name));
        double lo = 0;
        double hi = 0;
        if (!opt || !numericRange(opt, &lo, &hi))
            return false;
        const double t = (std::clamp(level, -1000.0, 1000.0) + 1000.0) / 2000.0;
        return setNumber(name, lo + t * (hi - lo));
    }

    QString choiceMatching(const char *name, const QRegularExpression &pattern,
                           const QRegularExpression &excluded = QRegularExpression()) const
    {
        for (const QString &choice : stringChoices(name)) {
            if (choice.contains(pattern)
                && (excluded.pattern().isEmpty() || !choice.contains(excluded)))
                return choice;
        }
        return QString();
    }
};

ScannerSession::ScannerSession() : d(new Private) {}

ScannerSession::~ScannerSession()
{
    shutdown();
}

bool ScannerSession::initialize()
{
    if (d->initialized)
        return true;
    SANE_Int version = 0;
    loadThreadExitSupport();
    d->status = sane_init(&version, nullptr);
    d->initialized = d->status == SANE_STATUS_GOOD;
    return d->initialized;
}

void ScannerSession::shutdown()
{
    closeSource();
    if (d->initialized)
        sane_exit();
    d->initialized = false;
    d->deviceByLabel.clear();
}

bool ScannerSession::listSources(QStringList *labels)
{
    labels->clear();
    d->deviceByLabel.clear();
    if (!d->initialized)
        return false;
    const SANE_Device **devices = nullptr;
    // Local devices only: network backends can hold the start-up for a long time.
    d->status = sane_get_devices(&devices, SANE_TRUE);
    if (d->status != SANE_STATUS_GOOD)
        return false;
    for (int i = 0; devices && devices[i]; ++i) {
        const QString label = deviceLabel(devices[i]);
        if (d->deviceByLabel.contains(label))
            continue;
        d->deviceByLabel.insert(label, QByteArray(devices[i]->name));
        labels->append(label);
    }
    return true;
}

bool ScannerSession::openSource(const QString &label)
{
    closeSource();
    const auto it = d->deviceByLabel.constFind(label);
    if (!d->initialized || it == d->deviceByLabel.constEnd()) {
        d->status = SANE_STATUS_INVAL;
        return false;
    }
    d->status = sane_open(it->constData(), &d->handle);
    if (d->status != SANE_STATUS_GOOD)
        d->handle = nullptr;
    d->feeder = false;
    return d->handle != nullptr;
}

bool ScannerSession::isOpen() const
{
    return d->handle != nullptr;
}

void ScannerSession::closeSource()
{
    if (!d->handle)
        return;
    sane_cancel(d->handle);
    sane_close(d->handle);
    d->handle = nullptr;
}

int ScannerSession::lastStatus() const
{
    return int(d->status);
}

bool ScannerSession::enableFeeder(bool on)
{
    static const QRegularExpression feederPattern(
        QStringLiteral("adf|feeder|automatic document"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression flatbedPattern(QStringLiteral("flatbed"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression duplexPattern(QStringLiteral("duplex"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString choice = on ? d->choiceMatching(SANE_NAME_SCAN_SOURCE, feederPattern, duplexPattern)
                              : d->choiceMatching(SANE_NAME_SCAN_SOURCE, flatbedPattern);
    if (choice.isEmpty() || !d->setString(SANE_NAME_SCAN_SOURCE, choice))
        return false;
    d->feeder = on;
    return true;
}

bool ScannerSession::enableDuplex(bool on)
{
    static const QRegularExpression duplexPattern(QStringLiteral("duplex"),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (d->setBool("duplex", on))
        return true;
    if (!on) {
        // One side is what a flatbed and a plain feeder source already give.
        return !d->feeder || enableFeeder(true);
    }
    const QString choice = d->choiceMatching(SANE_NAME_SCAN_SOURCE, duplexPattern);
    if (choice.isEmpty() || !d->setString(SANE_NAME_SCAN_SOURCE, choice))
        return false;
    d->feeder = true;
    return true;
}

bool ScannerSession::setResolution(int dpi)
{
    return d->setNumber(SANE_NAME_SCAN_RESOLUTION, dpi);
}

bool ScannerSession::resolutionRange(int *lo, int *hi) const
{
    const SANE_Option_Descriptor *opt = d->descriptor(d->optionIndex(SANE_NAME_SCAN_RESOLUTION));
    double from = 0;
    double to = 0;
    if (!opt || !d->numericRange(opt, &from, &to))
        return false;
    *lo = int(std::floor(from));
    *hi = int(std::ceil(to));
    return true;
}

bool ScannerSession::setPaperSize(int code)
{
    double width = 0;
    double height = 0;
    const bool fixedSize = paperSizeMm(code, &width, &height);
    if (!fixedSize && code != 0)
        return false;
    const SANE_Option_Descriptor *brx = d->descriptor(d->optionIndex(SANE_NAME_SCAN_BR_X));
    const SANE_Option_Descriptor *bry = d->descriptor(d->optionIndex(SANE_NAME_SCAN_BR_Y));
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    if (!brx || !bry || !d->numericRange(brx, &xlo, &xhi) || !d->numericRange(bry, &ylo, &yhi))
        return false;
    bool ok = d->setNumber(SANE_NAME_SCAN_TL_X, xlo) && d->setNumber(SANE_NAME_SCAN_TL_Y, ylo);
    ok = d->setNumber(SANE_NAME_SCAN_BR_X, fixedSize ? xlo + width : xhi) && ok;
    ok = d->setNumber(SANE_NAME_SCAN_BR_Y, fixedSize ? ylo + height : yhi) && ok;
    return ok;
}

bool ScannerSession::setBrightness(double value)
{
    return d->setLevel(SANE_NAME_BRIGHTNESS, value);
}

bool ScannerSession::setContrast(double value)
{
    return d->setLevel(SANE_NAME_CONTRAST, value);
}

bool ScannerSession::setDoubleFeedDetection(bool on)
{
    // No standard option exists; these are the names backends use.
    for (const char *name : {"double-feed", "df-detect", "doublefeed", "double-feed-detection"}) {
        if (d->setBool(name, on))
            return true;
    }
    return false;
}

bool ScannerSession::setPixelType(ScanPixelType type)
{
    static const QRegularExpression colour(QStringLiteral("colou?r"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grey(QStringLiteral("gr[ae]y"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lineart(QStringLiteral("lineart|line art|binary|black"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (type == ScanPixelType::BlackWhite) {
        const QString mode = d->choiceMatching(SANE_NAME_SCAN_MODE, lineart);
        if (!mode.isEmpty())
            return d->setString(SANE_NAME_SCAN_MODE, mode);
        // Backends without a line-art mode scan grey at one bit per sample.
        const QString greyMode = d->choiceMatching(SANE_NAME_SCAN_MODE, grey);
        return !greyMode.isEmpty() && d->setString(SANE_NAME_SCAN_MODE, greyMode)
            && d->setNumber(SANE_NAME_BIT_DEPTH, 1);
    }
    const QString mode = d->choiceMatching(SANE_NAME_SCAN_MODE, type == ScanPixelType::Colour ? colour : grey);
    if (mode.isEmpty() || !d->setString(SANE_NAME_SCAN_MODE, mode))
        return false;
    d->setNumber(SANE_NAME_BIT_DEPTH, 8);
    return true;
}

namespace {

// Turns one frame of raw scan lines into an image with 1 = black for one-bit pages.
QImage frameToImage(const SANE_Parameters &p, const QByteArray &data)
{
    const int bpl = p.bytes_per_line;
    const int lines = bpl > 0 ? data.size() / bpl : 0;
    const int width = p.pixels_per_line;
    if (lines <= 0 || width <= 0)
        return QImage();
    const bool rgb = p.format == SANE_FRAME_RGB;
    QImage image;
    if (p.depth == 1 && !rgb) {
        image = QImage(width, lines, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const int rowBytes = (width + 7) / 8;
        for (int y = 0; y < lines; ++y)
            memcpy(image.scanLine(y), data.constData() + y * bpl, size_t(std::min(rowBytes, bpl)));
        return image;
    }
    if (p.depth != 8 && p.depth != 16)
        return QImage();
    const int channels = rgb ? 3 : 1;
    image = QImage(width, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    for (int y = 0; y < lines; ++y) {
        uchar *out = image.scanLine(y);
        const uchar *in = reinterpret_cast<const uchar *>(data.constData()) + y * bpl;
        if (p.depth == 8) {
            memcpy(out, in, size_t(width * channels));
        } else {
            const auto *in16 = reinterpret_cast<const quint16 *>(in);
            for (int i = 0; i < width * channels; ++i)
                out[i] = uchar(in16[i] >> 8);
        }
    }
    return image;
}

// Buffers the size of a page, handed out again once the page that used one is gone, so that a
// feeder run neither maps, faults in and zeroes a fresh buffer nor copies every sheet a second
// time. It keeps a few; it lives as long as the last page that holds one of its buffers.
class PageBufferPool
{
public:
    ~PageBufferPool()
    {
        for (const auto &buffer : m_free)
            std::free(buffer.first);
    }

    uchar *take(size_t size)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->second == size) {
                    uchar *buffer = it->first;
                    m_free.erase(it);
                    return buffer;
                }
            }
        }
        return static_cast<uchar *>(std::malloc(size));
    }

    void give(uchar *buffer, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free.size() < MaxKept) {
            m_free.emplace_back(buffer, size);
            return;
        }
        std::free(buffer);
    }

private:
    static constexpr size_t MaxKept = 6;
    std::mutex m_mutex;
    std::vector<std::pair<uchar *, size_t>> m_free;
};

struct PooledBuffer
{
    std::shared_ptr<PageBufferPool> pool;
    uchar *data;
    size_t size;
};

void returnPooledBuffer(void *info)
{
    auto *buffer = static_cast<PooledBuffer *>(info);
    buffer->pool->give(buffer->data, buffer->size);
    delete buffer;
}

// Reads a frame of 8-bit grey or colour lines of known count straight into a page of the pool's
// buffers. A null image when the frame ends in an error or before its first line.
QImage readFrameInPlace(SANE_Handle handle, const SANE_Parameters &p, const std::shared_ptr<PageBufferPool> &pool,
                        SANE_Status *status, const std::function<void()> &alive)
{
    const size_t size = size_t(p.lines) * size_t(p.bytes_per_line);
    uchar *data = pool->take(size);
    if (!data) {
        *status = SANE_STATUS_NO_MEM;
        return QImage();
    }
    size_t filled = 0;
    SANE_Byte spill[4096];
    for (;;) {
        SANE_Int len = 0;
        const bool room = filled < size;
        const SANE_Int want = room ? SANE_Int(std::min<size_t>(size - filled, size_t(1) << 20)) : SANE_Int(sizeof spill);
        *status = sane_read(handle, room ? data + filled : spill, want, &len);
        alive();
        if (*status != SANE_STATUS_GOOD)
            break;
        if (room)
            filled += size_t(len);
    }
    const int lines = int(filled / size_t(p.bytes_per_line));
    if (*status != SANE_STATUS_EOF || lines <= 0) {
        pool->give(data, size);
        return QImage();
    }
    const QImage::Format format = p.format == SANE_FRAME_RGB ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    return QImage(data, p.pixels_per_line, lines, p.bytes_per_line, format, returnPooledBuffer,
                  new PooledBuffer{pool, data, size});
}

// Reads a frame of 8-bit lines of known count into the line sink, a few lines at a time, as the
// source delivers them; what comes after the announced lines is read and dropped. Returns whether
// the sink got any line (the status says how the frame ended).
bool readFrameLines(SANE_Handle handle, const SANE_Parameters &p, ScanLineSink *sink, SANE_Status *status,
                    const std::function<void()> &alive)
{
    const size_t bpl = size_t(p.bytes_per_line);
    // About 64 KiB a read, as much as a pipe from a backend's reader holds, and whole lines.
    const size_t size = (std::max<size_t>(1, (64 * 1024) / bpl) + 1) * bpl;
    std::vector<SANE_Byte> buffer(size);
    size_t filled = 0;
    int lines = 0;
    for (;;) {
        SANE_Int len = 0;
        *status = sane_read(handle, buffer.data() + filled, SANE_Int(size - filled), &len);
        alive();
        if (*status != SANE_STATUS_GOOD)
            break;
        filled += size_t(len);
        const int complete = int(filled / bpl);
        if (complete == 0)
            continue;
        const int take = std::min(complete, p.lines - lines);
        if (take > 0) {
            sink->addLines(buffer.data(), take, int(bpl));
            lines += take;
        }
        const size_t used = size_t(complete) * bpl;
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
    }
    return lines > 0;
}

} // namespace

void ScannerSession::setActivityHook(std::function<void(int)> hook)
{
    d->activity = std::move(hook);
}

int ScannerSession::acquire(const std::function<bool(const QImage &)> &pageSink, ScanLineSink *lineSink)
{
    if (!d->handle)
        return -1;
    double dpi = 0;
    d->readNumber(SANE_NAME_SCAN_RESOLUTION, &dpi);
    int pages = 0;
    const auto pool = std::make_shared<PageBufferPool>();
    const std::function<void()> alive = [&]() {
        if (d->activity)
            d->activity(pages);
    };
    for (;;) {
        d->status = sane_start(d->handle);
        alive();
        if (d->status != SANE_STATUS_GOOD)
            break;
        SANE_Parameters params {};
        d->status = sane_get_parameters(d->handle, &params);
        if (d->status != SANE_STATUS_GOOD || !params.last_frame
            || (params.format != SANE_FRAME_GRAY && params.format != SANE_FRAME_RGB))
            break;
        const int channels = params.format == SANE_FRAME_RGB ? 3 : 1;
        const bool eightBitLines = params.lines > 0 && params.depth == 8 && params.pixels_per_line > 0
            && params.bytes_per_line >= params.pixels_per_line * channels;
        const int dotsPerMeter = dpi > 0 ? int(std::lround(dpi / 0.0254)) : 0;
        if (eightBitLines && lineSink
            && lineSink->beginSheet(params.pixels_per_line, params.lines, channels, dotsPerMeter)) {
            const bool gotLines = readFrameLines(d->handle, params, lineSink, &d->status, alive);
            const bool complete = d->status == SANE_STATUS_EOF && gotLines;
            const bool goOn = lineSink->endSheet(complete);
            if (d->status != SANE_STATUS_EOF || !gotLines)
                break;
            d->status = SANE_STATUS_GOOD;
            ++pages;
            if (!goOn || !d->feeder)
                break;
            continue;
        }
        QImage page;
        if (eightBitLines) {
            page = readFrameInPlace(d->handle, params, pool, &d->status, alive);
        } else {
            QByteArray data;
            if (params.lines > 0)
                data.reserve(params.lines * params.bytes_per_line);
            QVector<SANE_Byte> buffer(64 * 1024);
            for (;;) {
                SANE_Int len = 0;
                d->status = sane_read(d->handle, buffer.data(), buffer.size(), &len);
                alive();
                if (d->status != SANE_STATUS_GOOD)
                    break;
                data.append(reinterpret_cast<const char *>(buffer.constData()), len);
            }
            if (d->status == SANE_STATUS_EOF)
                page = frameToImage(params, data);
        }
        if (d->status != SANE_STATUS_EOF)
            break;
        d->status = SANE_STATUS_GOOD;
        if (page.isNull())
            break;
        if (dotsPerMeter > 0) {
            page.setDotsPerMeterX(dotsPerMeter);
            page.setDotsPerMeterY(dotsPerMeter);
        }
        ++pages;
        if (!pageSink(page) || !d->feeder)
            break;
    }
    sane_cancel(d->handle);
    return pages > 0 ? pages : -1;
}

} // namespace vorn
