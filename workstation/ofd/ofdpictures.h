#pragma once

#include "magickfiles.h"
#include "orderedwork.h"
#include "pagefile.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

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
// so the pages have a pool of their own whose threads never wait.
QThreadPool &workers();

// The pictures of a package made on workers() ahead of the one written, within a budget of memory
// (cost: what making one holds), handed over in list order. Pages differ in cost (a colour page
// takes twenty times a bilevel one): the window ahead is long enough that the workers find work
// while a slow page is still being made at its front. The writer waits for each without making a
// queued one itself: it would make a whole page while the pages made meanwhile wait to be written
// and no new ones are begun, so the workers would idle behind it.
template <typename Result>
class OrderedPictures
{
public:
    OrderedPictures(int count, std::function<Result(int)> make, MemoryBudget::Cost cost)
        : m_budget(recodingBudget, std::move(cost)),
          m_work(count, std::move(make), 4 * workers().maxThreadCount(), &workers(), m_budget.admitter(),
                 Waiting::ForWorkers)
    {
    }
    OrderedPictures(const OrderedPictures &) = delete;
    OrderedPictures &operator=(const OrderedPictures &) = delete;

    // The next picture in list order; the one handed over before is let go of by now.
    Result next()
    {
        if (m_next++ > 0)
            m_budget.release();
        return m_work.next();
    }
    // Waits for the pictures in work; no more are begun.
    void finish() { m_work.finish(); }

private:
    MemoryBudget m_budget;
    int m_next = 0;
    // Last: its jobs begin as it is made and use the budget above.
    OrderedWork<Result> m_work;
};

} // namespace OfdPictures
