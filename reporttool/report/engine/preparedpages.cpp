#include "preparedpages.h"

#include "xmlreader.h"
#include "xmlwriter.h"

namespace Tabulon {

PreparedPages::PreparedPages(ReportPages *pages) : m_pages(pages) {}

namespace {

// The pages are the document's top-level objects, one per page in list order: no engine object,
// no data sources, no scripts and no pass phrase.
std::unique_ptr<XMLWriter> writerOf(const ReportPages &pages)
{
    auto writer = std::make_unique<XMLWriter>();
    for (const auto &page : pages)
        writer->putItem(page.data());
    return writer;
}

} // namespace

bool PreparedPages::writeToFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    return writerOf(*m_pages)->saveToFile(fileName);
}

QString PreparedPages::writeToString()
{
    return writerOf(*m_pages)->saveToString();
}

QByteArray PreparedPages::writeToByteArray()
{
    return writerOf(*m_pages)->saveToByteArray();
}

bool PreparedPages::readFromFile(const QString &fileName)
{
    FileXMLReader reader(fileName);
    return readPages(reader);
}

bool PreparedPages::readFromString(const QString &content)
{
    StringXMLreader reader(content);
    return readPages(reader);
}

bool PreparedPages::readFromByteArray(QByteArray *data)
{
    ByteArrayXMLReader reader(data);
    return readPages(reader);
}

// Reading replaces the list even when it fails, and never leaves part of a document in it.
bool PreparedPages::readPages(ItemsReaderIntf &reader)
{
    clear();
    if (!reader.first())
        return false;
    ReportPages read;
    do {
        const PageItemDesignIntf::Ptr page = readPage(reader);
        if (!page)
            return false;
        read.append(page);
    } while (reader.next());
    *m_pages = read;
    return true;
}

PageItemDesignIntf::Ptr PreparedPages::readPage(ItemsReaderIntf &reader)
{
    PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
    return readPageInto(reader, page.data()) ? page : PageItemDesignIntf::Ptr();
}

bool PreparedPages::readPageInto(ItemsReaderIntf &reader, PageItemDesignIntf *page)
{
    // Read as the rendered page it was: in design mode the page would stack its bands anew
    // while it loads, moving the page footer up under the last band.
    page->setItemMode(PreviewMode);
    if (!reader.readItem(page))
        return false;
    page->setItemMode(PreviewMode);
    return true;
}

void PreparedPages::clear()
{
    m_pages->clear();
}

} // namespace Tabulon
