#include "ofdpictures.h"

#include "durablefiles.h"
#include "magickfiles.h"
#include "orderedwork.h"
#include "pagereads.h"
#include "pngpages.h"

#include <QDebug>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QThreadPool>

#include <opencv2/core.hpp>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace OfdPictures {

QString formatOf(const QByteArray &head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("JPEG");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("PNG");
    if (head.startsWith("BM"))
        return QStringLiteral("BMP");
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("TIFF");
    return QString();
}

QString formatOfFile(const QString &path)
{
    // Never waits on a named pipe put under a page's name since the page was read.
    const int fd = vorn::openFileToCopy(path);
    if (fd < 0)
        return QString();
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    return formatOf(file.read(16));
}

QString suffixOf(const QString &format)
{
    if (format == QLatin1String("JPEG"))
        return QStringLiteral("jpg");
    if (format == QLatin1String("TIFF"))
        return QStringLiteral("tif");
    return format.toLower();
}

namespace {

// The writer asks after a file's pages one by one (a multi-page TIFF's, hundreds of times): the
// last file opened on the thread is kept while it is the same file, and so is its open for
// decoding, which finds each page's directory again without listing the file's pages anew (a fresh
// open of a TIFF walks every directory before the one asked for: a volume would take time by the
// square of its pages). A page that failed leaves its reader refusing every later page, so the file
// is opened again after one.
std::shared_ptr<PageFile> kept(const QString &path)
{
    struct Kept
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        QString reasonAtOpening;
        std::shared_ptr<PageFile> file;
    };
    static thread_local Kept kept;
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (!kept.file || kept.path != path || kept.size != size || kept.modified != modified
        || kept.file->reason() != kept.reasonAtOpening) {
        kept.file = std::make_shared<PageFile>(path);
        kept.path = path;
        kept.size = size;
        kept.modified = modified;
        kept.reasonAtOpening = kept.file->reason();
    }
    return kept.file;
}

} // namespace

PageFile open(const QString &path)
{
    return PageFile(*kept(path));
}

int pageCount(const QString &path)
{
    return qMax(1, open(path).pageCount());
}

namespace {

bool turnedSideways(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

} // namespace

QSize pixelSize(const QString &path, int index)
{
    const PageFile file = open(path);
    if (!file.isOpen() || index < 0 || index >= file.pageCount())
        return QSize();
    const QSize stored = file.size(index);
    // A page turned by its orientation is stored turned as it is shown.
    return turned(file) && turnedSideways(file.facts(index).orientation) ? stored.transposed() : stored;
}

bool turned(const PageFile &file)
{
    return file.isOpen() && file.facts(0).orientation > 1;
}

bool turned(const QString &path)
{
    return turned(open(path));
}

bool storedRecoded(const QString &path, int pageCount)
{
    const QString format = formatOfFile(path);
    return pageCount > 1 || (format != QLatin1String("JPEG") && format != QLatin1String("PNG")) || turned(path);
}

QString recodedFormat(const QString &path)
{
    return formatOfFile(path) == QLatin1String("JPEG") ? QStringLiteral("JPEG") : QStringLiteral("PNG");
}

Resolution resolutionOf(double x, double y)
{
    return MagickFiles::pageResolution(x, y);
}

namespace {

// The page decoded by the page reader, turned as shown when its orientation turns it.
bool decodePage(PageFile &file, int index, QImage &page)
{
    if (!file.isOpen() || index < 0 || index >= file.pageCount() || !file.read(index, page))
        return false;
    if (turned(file))
        page = PageFile::upright(page, file.facts(index).orientation);
    return true;
}

} // namespace

bool readPage(const QString &path, int index, Page *page, cv::Mat *bgr, QString *why)
{
    const std::shared_ptr<PageFile> held = kept(path);
    PageFile &file = *held;
    QImage pixels;
    if (!decodePage(file, index, pixels)) {
        if (why)
            *why = file.reason();
        return false;
    }
    page->pixels = pixels.size();
    page->xDpi = file.facts(index).xDpi;
    page->yDpi = file.facts(index).yDpi;
    if (turned(file) && turnedSideways(file.facts(index).orientation))
        std::swap(page->xDpi, page->yDpi);
    if (bgr) {
        *bgr = PageReads::toMat(pixels, PageReads::MatForm::Bgr);
        if (bgr->empty())
            return false;
    }
    return true;
}

Page storedPage(const QString &path, int index)
{
    const PageFile file = open(path);
    Page page;
    if (!file.isOpen() || index < 0 || index >= file.pageCount())
        return page;
    page.pixels = pixelSize(path, index);
    page.xDpi = file.facts(index).xDpi;
    page.yDpi = file.facts(index).yDpi;
    if (turned(file) && turnedSideways(file.facts(index).orientation))
        std::swap(page.xDpi, page.yDpi);
    return page;
}

bool checkPage(const QString &path, int index, QString *why)
{
    const std::shared_ptr<PageFile> held = kept(path);
    PageFile &file = *held;
    if (file.isOpen() && index >= 0 && index < file.pageCount() && file.check(index))
        return true;
    if (why)
        *why = file.reason();
    return false;
}

int firstUnreadable(const QVector<PageOfFile> &pages, QString *why)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (!checkPage(pages.at(i).path, pages.at(i).index, why))
            return i;
    }
    return -1;
}

QByteArray recodedPage(const QString &path, int index, QString *why)
{
    const std::shared_ptr<PageFile> held = kept(path);
    PageFile &file = *held;
    QImage pixels;
    if (!decodePage(file, index, pixels)) {
        if (why)
            *why = file.reason();
        return QByteArray();
    }
    if (recodedFormat(path) == QLatin1String("PNG")) {
        // libpng itself: ImageMagick's PNG coder holds a lock of the whole process while it works.
        QByteArray png;
        if (PngPages::encodePage(pixels, png))
            return png;
        if (why)
            *why = QStringLiteral("无法转换为PNG");
        return QByteArray();
    }
    try {
        Magick::Image image = PageReads::toMagick(pixels, file, index, false);
        if (image.isValid()) {
            // At the file's own quality and chroma sampling.
            image.magick("JPEG");
            Magick::Blob blob;
            image.write(&blob);
            return QByteArray(static_cast<const char *>(blob.data()), int(blob.length()));
        }
    } catch (const Magick::Exception &e) {
        qWarning() << "Caught exception: " << path << index << e.what();
    }
    if (why)
        *why = QStringLiteral("无法转换为JPEG");
    return QByteArray();
}

qint64 recodingBytes(const QString &path, int index)
{
    const PageFile file = open(path);
    if (!file.isOpen() || index < 0 || index >= file.pageCount())
        return 0;
    const PageFile::Facts &facts = file.facts(index);
    const qint64 pixels = qint64(facts.width) * facts.height;
    const int wide = facts.bitsPerSample > 8 ? 2 : 1;
    qint64 decoded = 0;
    switch (facts.colour) {
    case PageFile::Colour::Bilevel: decoded = pixels / 8 + facts.height; break;
    case PageFile::Colour::Grey: decoded = pixels * wide * (facts.alpha ? 2 : 1); break;
    default: decoded = pixels * wide * (facts.alpha ? 4 : 3); break;
    }
    // A JPEG turned as it is shown is turned in a copy, and ImageMagick holds it at 16 bits a sample
    // in four channels.
    if (turned(file))
        decoded = decoded * 2 + pixels * 8;
    return 2 * decoded;
}

PictureQueue::PictureQueue(int count, Make make, Cost cost, QThreadPool *pool, int window, qint64 budget)
    : m_count(std::max(0, count)), m_make(std::move(make)), m_cost(std::move(cost)), m_pool(pool),
      m_window(std::max(1, window)), m_memory(budget), m_state(size_t(m_count), State::Later),
      m_costs(size_t(m_count), 0), m_thrown(size_t(m_count))
{
    // The costs are asked on the writer's thread, as pictures enter the window.
    const int first = std::min(m_count, m_window);
    for (int i = 0; i < first; ++i)
        m_costs[size_t(i)] = std::max<qint64>(0, m_cost(i));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < first; ++i)
        m_state[size_t(i)] = State::InWindow;
    m_inWindow = first;
    wakeLocked();
}

PictureQueue::~PictureQueue()
{
    stop();
}

void PictureQueue::waitFor(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // The pictures entering the window, their costs asked here (the window moves on this thread
    // only).
    const int from = m_inWindow;
    const int end = std::max(from, std::min(m_count, index + m_window));
    std::vector<qint64> costs;
    for (int i = from; i < end; ++i)
        costs.push_back(std::max<qint64>(0, m_cost(i)));
    std::unique_lock<std::mutex> lock(m_mutex);
    if (index > 0)
        m_memory.release(index - 1);
    m_asked = index;
    for (int i = from; i < end; ++i) {
        m_costs[size_t(i)] = costs[size_t(i - from)];
        m_state[size_t(i)] = State::InWindow;
    }
    m_inWindow = end;
    wakeLocked();
    m_changed.wait(lock, [&] {
        return m_state[size_t(index)] == State::Made || (m_stopped && m_state[size_t(index)] != State::Begun);
    });
    if (m_thrown[size_t(index)])
        std::rethrow_exception(m_thrown[size_t(index)]);
}

void PictureQueue::stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_runners == 0; });
}

qint64 PictureQueue::held() const
{
    return m_memory.held();
}

// The picture a free worker begins, admitted by the budget; -1 for none.
int PictureQueue::pickLocked()
{
    if (m_stopped)
        return -1;
    if (m_asked < m_inWindow && m_state[size_t(m_asked)] == State::InWindow) {
        m_memory.admit(m_asked, m_costs[size_t(m_asked)], true);
        return m_asked;
    }
    const bool alone = m_memory.held() == 0;
    int best = -1;
    for (int i = m_asked; i < m_inWindow; ++i) {
        if (m_state[size_t(i)] != State::InWindow)
            continue;
        const qint64 cost = m_costs[size_t(i)];
        if ((best < 0 || cost > m_costs[size_t(best)]) && m_memory.fits(cost, alone))
            best = i;
    }
    if (best >= 0 && !m_memory.admit(best, m_costs[size_t(best)], alone))
        best = -1;
    return best;
}

void PictureQueue::wakeLocked()
{
    if (m_stopped)
        return;
    int waiting = 0;
    for (int i = m_asked; i < m_inWindow; ++i)
        waiting += m_state[size_t(i)] == State::InWindow;
    const int wanted = std::min(std::max(1, m_pool->maxThreadCount()), waiting);
    while (m_runners < wanted) {
        ++m_runners;
        m_pool->start([this] { run(); });
    }
}

void PictureQueue::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const int index = pickLocked();
        if (index < 0)
            break;
        m_state[size_t(index)] = State::Begun;
        lock.unlock();
        qint64 kept = 0;
        std::exception_ptr thrown;
        try {
            kept = std::max<qint64>(0, m_make(index));
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        m_memory.made(index, kept);
        m_thrown[size_t(index)] = thrown;
        m_state[size_t(index)] = State::Made;
        m_changed.notify_all();
        // What it gave back may let more pictures begin than this worker makes.
        wakeLocked();
    }
    --m_runners;
    // Under the lock: the queue may be gone as soon as it is let go of.
    m_changed.notify_all();
}

QThreadPool &workers()
{
    return pageWorkers();
}

} // namespace OfdPictures
