#pragma once

#include "magickfiles.h"
#include "orderedwork.h"
#include "pagefile.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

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

// The threads that decode and recode pages for packages: as many as the workstation's pool has
// when a package is begun. Package writers run on that pool themselves and wait for their pages,
// so the pages have a pool of their own, whose threads wait only for the memory of their own
// package (PictureMemory).
QThreadPool &workers();

// What the pictures of one package hold, kept within a budget: a picture being made holds its
// cost (its decoded pixels and the file made of them), a made one only its bytes until the writer
// has let go of it, and one not begun holds nothing. A picture is begun on its worker when its cost
// fits beside what is held, when nothing else is held, or when it is the one the writer waits for:
// so the list always moves, and memory stays within the budget and one picture. Any thread.
class PictureMemory
{
public:
    explicit PictureMemory(int count, qint64 budget = recodingBudget);
    PictureMemory(const PictureMemory &) = delete;
    PictureMemory &operator=(const PictureMemory &) = delete;

    // Before picture index is made: waits until it may begin, then holds its cost. False once
    // stopped: the picture is then not made.
    bool begin(int index, qint64 cost);
    // Picture index is made: from now on it holds its bytes.
    void made(int index, qint64 bytes);
    // The writer asks for picture index; it has let go of the one before.
    void asked(int index);
    // No picture waits any longer, and none is begun.
    void stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const qint64 m_budget;
    std::vector<qint64> m_holds;
    qint64 m_held = 0;
    int m_asked = 0;
    bool m_stopped = false;
};

// The pictures of a package made on workers() ahead of the one written, within the recoding budget
// (cost: what making one holds; a Result's bytes are what it holds once made), handed over in list
// order. Pages differ in cost and time (a colour page takes twenty times a bilevel one): the window
// ahead is long enough that the workers find work while a slow page is still being made at its
// front, and the budget counts what pictures really hold, so that pictures made while the front one
// is still in work do not keep the next ones from being begun. The writer waits for each without
// making a queued one itself: it would make a whole page while the pages made meanwhile wait to be
// written and no new ones are begun, so the workers would idle behind it.
template <typename Result>
class OrderedPictures
{
public:
    OrderedPictures(int count, std::function<Result(int)> make, std::function<qint64(int)> cost)
        : m_memory(std::make_shared<PictureMemory>(count)),
          m_work(count, job(m_memory, std::move(make), std::move(cost)), 4 * workers().maxThreadCount(), &workers(),
                 typename OrderedWork<Result>::Admit(), Waiting::ForWorkers)
    {
    }
    ~OrderedPictures() { m_memory->stop(); }
    OrderedPictures(const OrderedPictures &) = delete;
    OrderedPictures &operator=(const OrderedPictures &) = delete;

    // The next picture in list order; the one handed over before is let go of by now.
    Result next()
    {
        m_memory->asked(m_next++);
        return m_work.next();
    }
    // Waits for the pictures in work; no more are begun.
    void finish()
    {
        m_memory->stop();
        m_work.finish();
    }

private:
    static std::function<Result(int)> job(std::shared_ptr<PictureMemory> memory, std::function<Result(int)> make,
                                          std::function<qint64(int)> cost)
    {
        return [memory, make, cost](int index) {
            Result result;
            if (!memory->begin(index, cost(index)))
                return result;
            // A picture whose making throws holds nothing from then on.
            struct Made
            {
                PictureMemory &memory;
                int index;
                qint64 bytes;
                ~Made() { memory.made(index, bytes); }
            } made{*memory, index, 0};
            result = make(index);
            made.bytes = result.bytes.size();
            return result;
        };
    }

    std::shared_ptr<PictureMemory> m_memory;
    int m_next = 0;
    // Last: its jobs begin as it is made.
    OrderedWork<Result> m_work;
};

} // namespace OfdPictures
