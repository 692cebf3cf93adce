#include "storedpages.h"

#include "banddesignintf.h"
#include "chartitem.h"
#include "imageitem.h"
#include "itemdesignintf.h"
#include "layoutdesignintf.h"
#include "preparedpages.h"
#include "reporthelpers.h"
#include "usertempdirs.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <future>
#include <memory>

#include <sched.h>

namespace Tabulon {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tabulon::StoredPages", text);
}

// Every item below an object, each before its own children: the order is the document's, so the
// same walk over a page read back meets the same items at the same places.
void forEachItem(BaseDesignIntf *object, const std::function<void(BaseDesignIntf *)> &visit)
{
    for (BaseDesignIntf *child : object->childDesignItems()) {
        visit(child);
        forEachItem(child, visit);
    }
}

// An item whose state for the second pass the document does not hold: bands, layouts and texts
// come back as they were (texts are given their waiting content again), other items only when
// they have nothing left for that pass.
bool comesBackWhole(BaseDesignIntf *item)
{
    // The painter of the host is not part of the document.
    if (auto *image = qobject_cast<ImageItem *>(item)) {
        if (image->useExternalPainter())
            return false;
    }
    // A chart's series are read from its data source as it is placed and are not part of the
    // document either: read back, it would draw no labels and no values.
    if (qobject_cast<ChartItem *>(item))
        return false;
    // A page read back stacks a tear-off band anew, lays out columns anew and knows no band's
    // scale: such pages stay as they were placed.
    if (auto *band = qobject_cast<BandDesignIntf *>(item))
        return band->bandType() != BandDesignIntf::TearOffBand && band->columnsCount() <= 1
               && qFuzzyCompare(band->scale(), 1.0);
    if (qobject_cast<ContentItemDesignIntf *>(item) || dynamic_cast<AbstractLayout *>(item))
        return true;
    return !item->isNeedUpdateSize(SecondPass);
}

// The page's own bookmarks, then those of its bands in band order.
QVector<StoredPages::Bookmark> bookmarksOf(PageItemDesignIntf *page)
{
    QVector<StoredPages::Bookmark> bookmarks;
    auto collect = [&bookmarks](BookmarkContainerDesignIntf *container) {
        for (const QString &key : container->bookmarkKeys())
            bookmarks.append({key, container->bookmark(key)});
    };
    collect(page);
    for (BaseDesignIntf *child : page->childDesignItems()) {
        if (auto *band = qobject_cast<BandDesignIntf *>(child))
            collect(band);
    }
    return bookmarks;
}

bool pageHelpersHelp();
QThreadPool *pageHelpers();

} // namespace

// Compressed pages one after another, in a temporary file of the user's own or, where none can be
// had, in memory. Pages are only ever added; a page put back after the second pass is added anew.
class PageSpool
{
public:
    PageSpool(const PageSpool &) = delete;
    PageSpool &operator=(const PageSpool &) = delete;
    // The helpers may still be letting go of pages read from it.
    ~PageSpool()
    {
        if (pageHelpersHelp())
            pageHelpers()->waitForDone();
    }

    PageSpool()
    {
        const QString folder = vorn::userTempDir(QStringLiteral("tabulon_pages"));
        if (folder.isEmpty())
            return;
        m_file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("pages.XXXXXX")));
        if (!m_file->open())
            m_file.reset();
    }

    // Where the compressed page went: its offset and length.
    QPair<qint64, int> add(const QByteArray &packed)
    {
        if (!m_file) {
            m_memory.append(packed);
            return {m_memory.size() - 1, packed.size()};
        }
        const qint64 offset = m_end;
        if (!m_file->seek(offset) || m_file->write(packed) != packed.size())
            throw ReportError(tr("The rendered pages cannot be written to \"%1\": %2")
                                  .arg(m_file->fileName(), m_file->errorString()));
        m_end += packed.size();
        return {offset, packed.size()};
    }

    // The compressed page; empty when it cannot be read.
    QByteArray readPacked(qint64 offset, int length)
    {
        QByteArray packed;
        if (!m_file) {
            packed = m_memory.value(int(offset));
        } else if (m_file->seek(offset)) {
            packed = m_file->read(length);
        }
        return packed.size() == length ? packed : QByteArray();
    }

    QString name() const { return m_file ? m_file->fileName() : QStringLiteral("memory"); }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_end = 0;
    QVector<QByteArray> m_memory;
};

int coresAllowed()
{
    static const int count = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
    }();
    return count;
}

namespace {

// Pages are written, read and let go on helper threads only where the process may run on more
// than one core: on one, a helper cannot shorten the render, it only adds the switching between
// threads, and the rendering thread does that work itself.
bool pageHelpersHelp()
{
    return coresAllowed() > 1;
}

// The cores this process may run on, less the one rendering: as many helpers write and read
// pages.
int pageHelperCount()
{
    return qBound(1, coresAllowed() - 1, 8);
}

// Never deleted: its threads, and the writer's per-type caches with them, last as long as the
// program.
QThreadPool *pageHelpers()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(pageHelperCount());
        made->setExpiryTimeout(-1);
        // No helper may be at work when the application's fonts go.
        qAddPostRoutine([] { pageHelpers()->waitForDone(); });
        return made;
    }();
    return pool;
}

// Runs the job on a page helper where there are helpers, else here and now.
void onPageHelper(std::function<void()> job)
{
    if (pageHelpersHelp())
        pageHelpers()->start(std::move(job));
    else
        job();
}

} // namespace

// A finished page written and compressed on a helper thread. The page stays whole and untouched
// meanwhile; it is let go on the thread that settles the write, once its bytes are in the spool.
class PageWrite
{
public:
    PageWrite(const PageItemDesignIntf::Ptr &page, const QSharedPointer<PageSpool> &spool)
        : m_page(page), m_spool(spool)
    {
        std::promise<QByteArray> promise;
        m_packed = promise.get_future();
        PageItemDesignIntf *written = page.data();
        auto write = [written, promise = std::make_shared<std::promise<QByteArray>>(std::move(promise))] {
            QByteArray packed;
            try {
                XMLWriter writer;
                writer.setLeaveOutDefaults(true);
                // A text that XML cannot carry gives nothing: the page stays live.
                const QByteArray document = writer.saveObjectToCompactByteArray(written);
                if (!document.isEmpty())
                    packed = qCompress(document, 1);
            } catch (...) {
                packed.clear();
            }
            promise->set_value(packed);
        };
        onPageHelper(std::move(write));
    }
    ~PageWrite()
    {
        // The helper must be done with the page before it goes.
        if (m_packed.valid())
            m_packed.wait();
    }

    bool isDone() const
    {
        return !m_packed.valid() || m_packed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Waits for the bytes and puts them in the spool; idempotent.
    void finish()
    {
        if (m_finished)
            return;
        if (m_packed.valid())
            m_bytes = m_packed.get();
        if (!m_bytes.isEmpty()) {
            m_place = m_spool->add(m_bytes);
            m_bytes.clear();
            m_page.reset();
        }
        m_finished = true;
    }

    bool written() const { return !m_page; }
    PageItemDesignIntf::Ptr page() const { return m_page; }
    QSharedPointer<PageSpool> spool() const { return m_spool; }
    QPair<qint64, int> place() const { return m_place; }

private:
    PageItemDesignIntf::Ptr m_page;
    QSharedPointer<PageSpool> m_spool;
    std::future<QByteArray> m_packed;
    QByteArray m_bytes;
    QPair<qint64, int> m_place;
    bool m_finished = false;
};

namespace {

// A page read back is let go on a helper thread: deleting its few hundred objects costs about as
// much as drawing them. It leaves its thread here and is taken up by the helper. A page still
// shown in a scene, or owned, goes here.
void letGoOnHelper(PageItemDesignIntf *page)
{
    // A page that was ever shown may have left band labels and markers in its scene.
    if (!pageHelpersHelp() || !QCoreApplication::instance() || page->thread() != QThread::currentThread()
        || page->hasBeenInAScene() || page->parent()) {
        delete page;
        return;
    }
    page->moveToThread(nullptr);
    onPageHelper([page] {
        page->moveToThread(QThread::currentThread());
        delete page;
    });
}

// A compact page made live again: read from its compressed document. Throws
// Tabulon::ReportError when it cannot be.
PageItemDesignIntf::Ptr pageFromPacked(const QByteArray &packed, const QString &spoolName)
{
    QByteArray document = packed.isEmpty() ? QByteArray() : qUncompress(packed);
    if (document.isEmpty())
        throw ReportError(QCoreApplication::translate("Tabulon::PageSpool",
                                                      "The rendered pages cannot be read back from \"%1\"")
                              .arg(spoolName));
    StreamXMLReader reader(&document);
    const PageItemDesignIntf::Ptr page(new PageItemDesignIntf(nullptr), letGoOnHelper);
    if (!reader.first() || !PreparedPages::readPageInto(reader, page.data()))
        throw ReportError(QCoreApplication::translate("Tabulon::StoredPages", "A rendered page cannot be read back: %1")
                              .arg(reader.lastError()));
    return page;
}

} // namespace

// A compact page made live on a helper thread and handed to the thread that asked for it.
class PageRead
{
public:
    PageRead(int index, const QByteArray &packed, const QString &spoolName) : m_index(index)
    {
        std::promise<PageItemDesignIntf::Ptr> promise;
        m_page = promise.get_future();
        QThread *owner = QThread::currentThread();
        onPageHelper([packed, spoolName, owner,
                              promise = std::make_shared<std::promise<PageItemDesignIntf::Ptr>>(std::move(promise))] {
            try {
                const PageItemDesignIntf::Ptr page = pageFromPacked(packed, spoolName);
                page->moveToThread(owner);
                promise->set_value(page);
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    }
    ~PageRead()
    {
        // The page goes on the thread it was made for.
        if (m_page.valid())
            m_page.wait();
    }
    int index() const { return m_index; }
    // Waits for the page; throws what reading it threw.
    PageItemDesignIntf::Ptr take() { return m_page.get(); }

private:
    int m_index;
    std::future<PageItemDesignIntf::Ptr> m_page;
};

StoredPages::StoredPages() = default;
StoredPages::~StoredPages() = default;

StoredPages::StoredPages(const StoredPages &other)
    : m_slots(other.m_slots), m_writing(other.m_writing), m_numbering(other.m_numbering), m_spool(other.m_spool),
      m_printer(other.m_printer)
{
}

StoredPages &StoredPages::operator=(const StoredPages &other)
{
    if (this != &other) {
        m_slots = other.m_slots;
        m_numbering = other.m_numbering;
        m_spool = other.m_spool;
        m_writing = other.m_writing;
        m_printer = other.m_printer;
        m_reading.clear();
    }
    return *this;
}

StoredPages StoredPages::fromList(const ReportPages &pages)
{
    StoredPages stored;
    for (const PageItemDesignIntf::Ptr &page : pages)
        stored.append(page);
    return stored;
}

ReportPages StoredPages::toList() const
{
    ReportPages pages;
    pages.reserve(size());
    for (int i = 0; i < size(); ++i)
        pages.append(page(i));
    return pages;
}

void StoredPages::append(const PageItemDesignIntf::Ptr &page)
{
    Slot slot;
    slot.live = page;
    m_slots.append(slot);
}

void StoredPages::append(const StoredPages &pages)
{
    m_slots += pages.m_slots;
}

void StoredPages::insert(int position, const StoredPages &pages)
{
    for (int i = 0; i < pages.size(); ++i)
        m_slots.insert(position + i, pages.m_slots.at(i));
}

StoredPages StoredPages::interleavedWith(const StoredPages &pages) const
{
    StoredPages mixed;
    for (int i = 0; i < qMax(size(), pages.size()); ++i) {
        if (i < size())
            mixed.m_slots.append(m_slots.at(i));
        if (i < pages.size())
            mixed.m_slots.append(pages.m_slots.at(i));
    }
    return mixed;
}

const StoredPages::Slot &StoredPages::settled(int index) const
{
    const Slot &current = m_slots.at(index);
    if (!current.write)
        return current;
    Slot &slot = m_slots[index];
    const std::shared_ptr<PageWrite> write = slot.write;
    write->finish();
    if (write->written()) {
        slot.spool = write->spool();
        slot.offset = write->place().first;
        slot.length = write->place().second;
    } else {
        slot.live = write->page();
        slot.refused = true;
    }
    slot.write.reset();
    return slot;
}

void StoredPages::settleWrites(bool onlyDone)
{
    const int most = 2 * pageHelperCount();
    while (!m_writing.isEmpty()) {
        const std::shared_ptr<PageWrite> &oldest = m_writing.first();
        if (onlyDone && !oldest->isDone() && m_writing.size() <= most)
            break;
        oldest->finish();
        m_writing.removeFirst();
    }
}

PageItemDesignIntf *StoredPages::livePage(int index) const
{
    const Slot &slot = m_slots.at(index);
    if (slot.write && slot.write->isDone())
        return settled(index).live.data();
    return slot.live.data();
}

bool StoredPages::isCompact(int index) const
{
    return !settled(index).live;
}

void StoredPages::readAhead(int index) const
{
    // Without helpers a page is read when it is asked for.
    if (!pageHelpersHelp())
        return;
    const int ahead = pageHelperCount();
    for (auto it = m_reading.begin(); it != m_reading.end();) {
        if (it.value()->index() <= index || it.value()->index() > index + ahead)
            it = m_reading.erase(it);
        else
            ++it;
    }
    for (int i = index + 1; i < qMin(size(), index + 1 + ahead); ++i) {
        const Slot &slot = m_slots.at(i);
        if (slot.write || slot.live || !slot.spool)
            continue;
        const QPair<const PageSpool *, qint64> key(slot.spool.data(), slot.offset);
        if (!m_reading.contains(key))
            m_reading.insert(key, std::make_shared<PageRead>(i, slot.spool->readPacked(slot.offset, slot.length),
                                                             slot.spool->name()));
    }
}

PageItemDesignIntf::Ptr StoredPages::page(int index) const
{
    const Slot &slot = settled(index);
    if (slot.live)
        return slot.live;
    const QPair<const PageSpool *, qint64> key(slot.spool.data(), slot.offset);
    const std::shared_ptr<PageRead> read = m_reading.take(key);
    readAhead(index);
    const PageItemDesignIntf::Ptr page =
        read ? read->take() : pageFromPacked(slot.spool->readPacked(slot.offset, slot.length), slot.spool->name());
    page->setSourceName(slot.sourceName);
    if (slot.numbered)
        finishSecondPass(slot, page.data());
    return page;
}

// The page printed but for the bands the second pass sizes, which alone stay on it.
bool StoredPages::printInstead(Slot &slot, int index)
{
    PageItemDesignIntf *page = slot.live.data();
    QList<BandDesignIntf *> later;
    QList<BaseDesignIntf *> printed;
    for (BaseDesignIntf *child : page->childDesignItems()) {
        auto *band = qobject_cast<BandDesignIntf *>(child);
        if (band && band->isNeedUpdateSize(SecondPass))
            later.append(band);
        else
            printed.append(child);
    }
    if (!m_printer->printPage(index, page, later))
        return false;
    // Let go without the page placing its bands anew at each.
    for (BaseDesignIntf *child : qAsConst(printed)) {
        QObject::disconnect(child, nullptr, page, nullptr);
        if (auto *band = qobject_cast<BandDesignIntf *>(child))
            page->removeBand(band);
        delete child;
    }
    slot.printed = true;
    return true;
}

bool StoredPages::print(int index)
{
    Slot &slot = m_slots[index];
    if (slot.printed)
        return true;
    if (!m_printer || !slot.live || slot.write || slot.refused)
        return false;
    if (printInstead(slot, index))
        return true;
    // Pages must reach the printer in their order: none goes to it after one it refused.
    m_printer = nullptr;
    m_printerRefused = true;
    return false;
}

bool StoredPages::compact(int index)
{
    settleWrites(true);
    Slot &slot = m_slots[index];
    if (slot.write || slot.printed)
        return true;
    if (slot.refused)
        return false;
    if (!slot.live)
        return true;
    PageItemDesignIntf *page = slot.live.data();
    QVector<WaitingText> waiting;
    bool whole = true;
    int ordinal = 0;
    forEachItem(page, [&](BaseDesignIntf *item) {
        if (!whole)
            return;
        if (!comesBackWhole(item)) {
            whole = false;
            return;
        }
        if (auto *text = qobject_cast<ContentItemDesignIntf *>(item)) {
            if (text->waitsForSecondPass())
                waiting.append({ordinal, text->objectName(), text->secondPassSource(), text->secondPassFields()});
        }
        ++ordinal;
    });
    if (!whole)
        return false;
    const QVector<Bookmark> bookmarks = bookmarksOf(page);
    bool secondPass = !waiting.isEmpty();
    for (BaseDesignIntf *child : page->childDesignItems()) {
        auto *band = qobject_cast<BandDesignIntf *>(child);
        if (!secondPass && band && band->isNeedUpdateSize(SecondPass))
            secondPass = true;
    }
    if (!m_spool)
        m_spool = QSharedPointer<PageSpool>::create();
    slot.write = std::make_shared<PageWrite>(slot.live, m_spool);
    m_writing.append(slot.write);
    slot.bookmarks = bookmarks;
    slot.waiting = waiting;
    slot.secondPass = secondPass;
    slot.sourceName = page->sourceName();
    slot.size = QSizeF(page->width(), page->height());
    slot.live.reset();
    return true;
}

bool StoredPages::waitsForSecondPass(int index) const
{
    const Slot &slot = settled(index);
    return !slot.live && slot.secondPass;
}

void StoredPages::numberWhenLive(int index, int number, int count)
{
    Slot &slot = m_slots[index];
    slot.numbered = true;
    slot.number = number;
    slot.count = count;
}

void StoredPages::setNumbering(const Numbering &numbering)
{
    m_numbering = numbering;
}

// The texts that waited for the second pass get their content back, then the pass runs.
void StoredPages::finishSecondPass(const Slot &slot, PageItemDesignIntf *page) const
{
    if (!m_numbering)
        throw ReportError(tr("A rendered page cannot be numbered any more"));
    const QVector<WaitingText> &waiting = slot.waiting;
    int next = 0;
    int ordinal = 0;
    forEachItem(page, [&](BaseDesignIntf *item) {
        if (next < waiting.size() && waiting.at(next).ordinal == ordinal) {
            auto *text = qobject_cast<ContentItemDesignIntf *>(item);
            if (!text || text->objectName() != waiting.at(next).name)
                throw ReportError(tr("A rendered page came back other than it was stored"));
            text->setSecondPassSource(waiting.at(next).content, waiting.at(next).fields);
            ++next;
        }
        ++ordinal;
    });
    if (next < waiting.size())
        throw ReportError(tr("A rendered page came back other than it was stored"));
    m_numbering(page, slot.number, slot.count);
}

QSizeF StoredPages::pageSize(int index) const
{
    const Slot &slot = m_slots.at(index);
    return slot.live ? QSizeF(slot.live->width(), slot.live->height()) : slot.size;
}

void StoredPages::replace(int index, const PageItemDesignIntf::Ptr &page)
{
    Slot slot;
    slot.live = page;
    m_slots[index] = slot;
}

QVector<StoredPages::Bookmark> StoredPages::bookmarks(int index) const
{
    // A page being written has its bookmarks noted already.
    const Slot &slot = m_slots.at(index);
    if (slot.write || !slot.live)
        return slot.bookmarks;
    return bookmarksOf(slot.live.data());
}

int StoredPages::pageWithBookmark(const QString &key) const
{
    for (int i = 0; i < size(); ++i) {
        const QVector<Bookmark> marks = bookmarks(i);
        for (const Bookmark &mark : marks) {
            if (mark.key == key && mark.value.isValid())
                return i + 1;
        }
    }
    return -1;
}

} // namespace Tabulon
