#pragma once

#include "magickfiles.h"
#include "orderedwork.h"
#include "pagefile.h"

#include <QByteArray>
#include <QSize>
#include <QThreadPool>
#include <QString>
#include <QVector>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>


namespace cv {
class Mat;
}

// The pictures a source file gives the pages of an OFD package, in formats every reader shows
// (readers hand pictures to a browser or an image library, which show JPEG and PNG but not TIFF).
// A JPEG or PNG file of one page is stored as it is and labelled by what its content is; every
// other page (each page of a TIFF, one page or many, and a BMP) is stored on its own as a lossless
// PNG, encoded by libpng at the bits the page has: a bilevel page as one-bit grey. A file whose
// orientation tag turns it (a JPEG's EXIF, a TIFF's own) is stored turned as it is shown, a JPEG as
// a JPEG of its own quality, others as PNG: readers differ on whether they follow the orientation,
// and its page, boxes and text must lie as it is shown, at the resolutions of its upright axes.
// Pages are recoded on the pool of workers() side by side.
namespace OfdPictures {

// The package's name for the format of a picture file by its first bytes; empty for a format
// OFD does not name.
QString formatOf(const QByteArray &head);
QString formatOfFile(const QString &path);
// The file suffix a package gives a picture of that format.
QString suffixOf(const QString &format);

// The file opened by the page reader (the last one opened on the thread is kept while the file is
// unchanged: its pages are asked after one by one).
PageFile open(const QString &path);
// How many pages the file holds (1 for a file of one page or one that cannot be read).
int pageCount(const QString &path);
// The pixel size of a page as stored in the package (turned as shown); invalid when unknown.
QSize pixelSize(const QString &path, int index);
// Whether the file's orientation tag turns it.
bool turned(const QString &path);
bool turned(const PageFile &file);
// Whether a page of the file is stored re-encoded rather than as the file is, and in which format.
bool storedRecoded(const QString &path, int pageCount);
QString recodedFormat(const QString &path);

// Resolution in dots per inch, across and down, as the PDF conversion lays pages out.
using Resolution = MagickFiles::PageResolution;
Resolution resolutionOf(double x, double y);

// One page of a file, decoded and turned as its orientation says: its pixel size and resolution
// (0 where the file gives none) and, when bgr is given, its pixels. False for a page that cannot
// be decoded whole.
struct Page
{
    QSize pixels;
    double xDpi = 0;
    double yDpi = 0;
};
// The size and resolution of page index as the package stores it (turned as shown), from the
// file's headers alone; an invalid size when the file or page cannot be opened.
Page storedPage(const QString &path, int index);
// why (when given) is the page reader's reason for a page that could not be read.
bool readPage(const QString &path, int index, Page *page, cv::Mat *bgr = nullptr, QString *why = nullptr);
// Whether the page decodes whole (its pixels not kept), with the same why.
bool checkPage(const QString &path, int index, QString *why = nullptr);
// A page of a file (index in the file) and where it stands in a document (0 for the first page).
struct PageOfFile
{
    QString path;
    int index = 0;
    int number = 0;
};
// The first of the pages, in list order, that does not decode whole: its place in the list, with
// why (when given) the page reader's reason; -1 when every page decodes.
int firstUnreadable(const QVector<PageOfFile> &pages, QString *why = nullptr);
// The page, turned as shown, as a file's bytes in recodedFormat at its resolution; empty, with why
// (when given) the page reader's reason, when it cannot be decoded whole.
QByteArray recodedPage(const QString &path, int index, QString *why = nullptr);
// The most memory recoding page index of the file holds at once: its decoded pixels and the file
// made of them.
qint64 recodingBytes(const QString &path, int index);

// What the pages being recoded for one package may hold at once.
constexpr qint64 recodingBudget = qint64(256) << 20;

// The threads that decode and recode pages for packages: the page workers the PDF writers use too
// (pageWorkers), as many as the workstation's pool has when a package is begun. Package writers
// run on that pool themselves and wait for their pages, so the pages have a pool of their own,
// whose threads never wait.
QThreadPool &workers();

// The making of a package's pictures on a pool, a window of them ahead of the one the writer
// waits for, admitted by memory as every page writer's are (MemoryBudget): a picture being made
// holds its cost (its decoded pixels and the file made of them), a made one what it keeps until the
// writer has let go of it, and one not begun nothing. A free worker begins the picture the writer
// waits for when it is not begun yet (whatever is held), else the costliest in the window that the
// budget admits: pages differ in time (a colour page takes twenty times a bilevel one), and slow
// pages begun early leave the quick ones to fill the workers at the end instead of one slow page
// keeping the package waiting while the other workers idle. Memory stays within the budget and the
// one picture waited for. Workers never wait: one finds no picture it may begin, it ends, and
// workers are started again as the writer moves on or memory is given back.
class PictureQueue
{
public:
    // make makes picture index, keeps it, and says what it keeps.
    using Make = std::function<qint64(int index)>;
    using Cost = std::function<qint64(int index)>;

    PictureQueue(int count, Make make, Cost cost, QThreadPool *pool, int window, qint64 budget = recodingBudget);
    ~PictureQueue();
    PictureQueue(const PictureQueue &) = delete;
    PictureQueue &operator=(const PictureQueue &) = delete;

    // The writer waits for picture index next: it has let go of the one before. Rethrows what its
    // making threw.
    void waitFor(int index);
    // No picture is begun any more; returns once those in work are made.
    void stop();
    // What the pictures in work and made hold now.
    qint64 held() const;

private:
    enum class State : char { Later, InWindow, Begun, Made };
    int pickLocked();
    void wakeLocked();
    void run();

    const int m_count;
    const Make m_make;
    const Cost m_cost;
    QThreadPool *const m_pool;
    const int m_window;
    MemoryBudget m_memory;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::vector<qint64> m_costs;
    std::vector<std::exception_ptr> m_thrown;
    int m_asked = 0;
    int m_inWindow = 0;
    int m_runners = 0;
    bool m_stopped = false;
};

// The pictures of a package made on workers() (PictureQueue, window of four a worker, within the
// recoding budget; cost: what making one holds) and handed over in list order. A Result's bytes are
// what a made picture keeps. The writer waits for each without making one itself: it would make a
// whole page while the pages made meanwhile wait to be written.
template <typename Result>
class OrderedPictures
{
public:
    OrderedPictures(int count, std::function<Result(int)> make, std::function<qint64(int)> cost)
        : m_results(size_t(std::max(0, count))),
          m_queue(count,
                  [this, make](int index) {
                      Result &result = m_results[size_t(index)];
                      result = make(index);
                      result.bytes.squeeze();
                      return qint64(result.bytes.capacity());
                  },
                  std::move(cost), &workers(), 4 * workers().maxThreadCount())
    {
    }
    ~OrderedPictures() { m_queue.stop(); }
    OrderedPictures(const OrderedPictures &) = delete;
    OrderedPictures &operator=(const OrderedPictures &) = delete;

    // The next picture in list order; the one handed over before is let go of by now.
    Result next()
    {
        const int index = m_next++;
        m_queue.waitFor(index);
        Result result = std::move(m_results[size_t(index)]);
        m_results[size_t(index)] = Result();
        return result;
    }
    // Waits for the pictures in work; no more are begun.
    void finish() { m_queue.stop(); }

private:
    // Each written by the one worker that makes it, read once it is made.
    std::vector<Result> m_results;
    int m_next = 0;
    // Last: its workers begin as it is made.
    PictureQueue m_queue;
};

} // namespace OfdPictures
