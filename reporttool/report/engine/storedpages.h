#pragma once
// Prepared pages of a report of any length in bounded memory. A finished page is written in the
// prepared-pages form (the template document of its page item, compressed) to a spool file in the
// user's own temporary folder, or kept compressed in memory where no such folder can be had; only
// a few facts about it stay: where it lies, its bookmarks, and the texts the second pass still has
// to expand. A page is made live again only to be numbered, shown, printed or exported, and is
// deleted when its last holder lets it go. Pages that cannot come back whole from that form stay
// live.

#include "pageitemdesignintf.h"
#include "scriptenginecontext.h"

#include <QHash>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace Tabulon {

class BandDesignIntf;
class PageSpool;

// The cores this process may run on.
int coresAllowed();
class PageWrite;
class PageRead;

// Takes finished pages straight to their output instead of their compact form: a render to a file
// need not keep what it has written. The bands the second pass still sizes are left out of the
// page and printed once it has run.
class PagePrinter
{
public:
    virtual ~PagePrinter() = default;
    // Prints the page but for the bands given, which are printed later by printLater; false when it
    // cannot (nothing of the page is printed then, and the page is kept as any other).
    virtual bool printPage(int index, PageItemDesignIntf *page, const QList<BandDesignIntf *> &later) = 0;
};

class StoredPages
{
public:
    struct Bookmark
    {
        QString key;
        QVariant value;
    };

    StoredPages();
    ~StoredPages();
    StoredPages(const StoredPages &other);
    StoredPages &operator=(const StoredPages &other);

    // Every page live, as a list of shared pages is.
    static StoredPages fromList(const ReportPages &pages);
    // Every page live (compact ones read back): for callers that hold all pages anyway.
    ReportPages toList() const;

    int size() const { return m_slots.size(); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    void clear()
    {
        m_slots.clear();
        m_writing.clear();
        m_reading.clear();
    }
    void append(const PageItemDesignIntf::Ptr &page);
    void append(const StoredPages &pages);
    void insert(int position, const StoredPages &pages);
    // The pages of both in turns, first a page of this one (mixed page items).
    StoredPages interleavedWith(const StoredPages &pages) const;

    // The page at a position, read back from its compact form when it has one. Throws
    // Tabulon::ReportError when the spool cannot be read.
    PageItemDesignIntf::Ptr page(int index) const;
    // The page when it is live, else null. A page still being written counts as compact here.
    PageItemDesignIntf *livePage(int index) const;
    // Waits for a page being written: false when it stays live after all.
    bool isCompact(int index) const;
    // Puts a live page into its compact form; false (the page stays live) when it would not come
    // back whole. The page is written on a helper thread while the caller goes on: nothing may
    // touch it any more, and a page holding a text XML cannot carry is found out only then (it
    // stays live, and isCompact says so). Throws Tabulon::ReportError when the spool cannot be
    // written.
    bool compact(int index);
    // A compact page that the second pass has to visit: its texts still wait for their values.
    bool waitsForSecondPass(int index) const;
    // The second pass over a page: given its number and the number of pages of its range, it sets
    // the page's texts that wait for them and sizes its bands again.
    using Numbering = std::function<void(PageItemDesignIntf *page, int number, int count)>;
    void setNumbering(const Numbering &numbering);
    // The second pass over a compact page, which would only write it anew, runs each time it is
    // made live instead: with this number and count, through the numbering set.
    void numberWhenLive(int index, int number, int count);

    // From now on a finished page can go to the printer instead of into its compact form: what
    // stays of it is only its bands that wait for the second pass. Not owned; null stops it.
    void setPrinter(PagePrinter *printer)
    {
        m_printer = printer;
        m_printerRefused = false;
    }
    // Hands a live page to the printer: true when it went there (now or before). False when there
    // is no printer or the printer refused the page: the page stays as it is, live, and the printer
    // takes none after it.
    bool print(int index);
    // Whether the printer refused a page: it takes none after it.
    bool printerRefused() const { return m_printerRefused; }
    // Whether the page went to the printer.
    bool isPrinted(int index) const { return m_slots.at(index).printed; }

    // The page's width and height, also of a compact page.
    QSizeF pageSize(int index) const;
    // A live page in place of the one at a position: a page changed where it is shown.
    void replace(int index, const PageItemDesignIntf::Ptr &page);

    // The page's own bookmarks, then those of its bands in band order.
    QVector<Bookmark> bookmarks(int index) const;
    // The 1-based position of the first page carrying the bookmark (on itself or a band), else -1.
    int pageWithBookmark(const QString &key) const;

private:
    // A text that waits for the second pass: its place in a walk over the page, its name there as
    // a check, the content the pass expands and the fields of its row that the content reads.
    struct WaitingText
    {
        int ordinal;
        QString name;
        QString content;
        QHash<QString, QVariant> fields;
    };
    struct Slot
    {
        PageItemDesignIntf::Ptr live;
        QSharedPointer<PageSpool> spool;
        qint64 offset = 0;
        int length = 0;
        QVector<Bookmark> bookmarks;
        QVector<WaitingText> waiting;
        bool secondPass = false;
        // The page item it was made from, which the document does not hold.
        QString sourceName;
        QSizeF size;
        bool numbered = false;
        int number = 0;
        int count = 0;
        // Being written on a helper thread; settled into the fields above on this one.
        std::shared_ptr<PageWrite> write;
        // Found not to come back whole: it stays live.
        bool refused = false;
        // Went to the printer; live holds what is left of it.
        bool printed = false;
    };
    bool printInstead(Slot &slot, int index);
    void finishSecondPass(const Slot &slot, PageItemDesignIntf *page) const;
    // The slot with its write, if any, finished: waits for it.
    const Slot &settled(int index) const;
    // Settles the writes already done, and the oldest while too many are under way.
    void settleWrites(bool onlyDone);
    // Starts making the compact pages after a position live on helper threads, for a reader
    // going page after page, and lets go of those read ahead that lie elsewhere.
    void readAhead(int index) const;

    mutable QVector<Slot> m_slots;
    QVector<std::shared_ptr<PageWrite>> m_writing;
    // Pages being read ahead, by their place in the spool; a copy starts without them.
    mutable QHash<QPair<const PageSpool *, qint64>, std::shared_ptr<PageRead>> m_reading;
    Numbering m_numbering;
    QSharedPointer<PageSpool> m_spool;
    PagePrinter *m_printer = nullptr;
    bool m_printerRefused = false;
};

} // namespace Tabulon
