#include "storedpages.h"

#include "banddesignintf.h"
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

#include <functional>
#include <memory>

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

} // namespace

// Compressed pages one after another, in a temporary file of the user's own or, where none can be
// had, in memory. Pages are only ever added; a page put back after the second pass is added anew.
class PageSpool
{
public:
    PageSpool()
    {
        const QString folder = vorn::userTempDir(QStringLiteral("tabulon_pages"));
        if (folder.isEmpty())
            return;
        m_file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("pages.XXXXXX")));
        if (!m_file->open())
            m_file.reset();
    }

    // Where the page went: its offset and length.
    QPair<qint64, int> add(const QByteArray &document)
    {
        const QByteArray packed = qCompress(document, 1);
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

    QByteArray read(qint64 offset, int length)
    {
        QByteArray packed;
        if (!m_file) {
            packed = m_memory.value(int(offset));
        } else if (m_file->seek(offset)) {
            packed = m_file->read(length);
        }
        const QByteArray document = packed.size() == length ? qUncompress(packed) : QByteArray();
        if (document.isEmpty())
            throw ReportError(tr("The rendered pages cannot be read back from \"%1\"")
                                  .arg(m_file ? m_file->fileName() : QStringLiteral("memory")));
        return document;
    }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_end = 0;
    QVector<QByteArray> m_memory;
};

StoredPages::StoredPages() = default;
StoredPages::~StoredPages() = default;
StoredPages::StoredPages(const StoredPages &other) = default;
StoredPages &StoredPages::operator=(const StoredPages &other) = default;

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

PageItemDesignIntf *StoredPages::livePage(int index) const
{
    return m_slots.at(index).live.data();
}

bool StoredPages::isCompact(int index) const
{
    return !m_slots.at(index).live;
}

PageItemDesignIntf::Ptr StoredPages::page(int index) const
{
    const Slot &slot = m_slots.at(index);
    if (slot.live)
        return slot.live;
    QByteArray document = slot.spool->read(slot.offset, slot.length);
    StreamXMLReader reader(&document);
    PageItemDesignIntf::Ptr page = reader.first() ? PreparedPages::readPage(reader) : PageItemDesignIntf::Ptr();
    if (!page)
        throw ReportError(tr("A rendered page cannot be read back: %1").arg(reader.lastError()));
    page->setSourceName(slot.sourceName);
    if (slot.numbered)
        finishSecondPass(slot, page.data());
    return page;
}

bool StoredPages::compact(int index)
{
    Slot &slot = m_slots[index];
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
                waiting.append({ordinal, text->objectName(), text->secondPassSource()});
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
    XMLWriter writer;
    writer.setLeaveOutDefaults(true);
    // A text that XML cannot carry keeps its page live.
    const QByteArray document = writer.saveObjectToCompactByteArray(page);
    if (document.isEmpty())
        return false;
    if (!m_spool)
        m_spool = QSharedPointer<PageSpool>::create();
    const QPair<qint64, int> place = m_spool->add(document);
    slot.spool = m_spool;
    slot.offset = place.first;
    slot.length = place.second;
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
    const Slot &slot = m_slots.at(index);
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
            text->setSecondPassSource(waiting.at(next).content);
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
    const Slot &slot = m_slots.at(index);
    if (!slot.live)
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
