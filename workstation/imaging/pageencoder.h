#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace vorn {

// Container formats a page file can have.
enum class PageFileFormat { Bmp, Jpeg, Tiff, Pdf };

// Compressions of a TIFF page. Fax compressions make the page black and white first.
enum class PageCompression { None, Lzw, Jpeg, Group3, Group4 };

// How the pages of one file are encoded.
struct PageEncoding
{
    PageFileFormat format = PageFileFormat::Jpeg;
    PageCompression compression = PageCompression::None;
    int jpegQuality = -1;  // 0..100; -1 leaves the encoder's default
    // All pages go into one file (TIFF and PDF only); otherwise each page is a file of its own.
    bool multiPage = false;
};

bool writePdfFromJournal(const QString &folder, const QString &path);

// Writes pages into one file, page by page, so long feeder runs need not stay in memory. Each
// page is written with its own resolution (QImage dots per metre, stored as dots per inch).
// Black-and-white pages are Mono images whose colour table says which index is black.
// A file that is not multi-page takes one page.
class PageFileWriter
{
public:
    PageFileWriter(const QString &path, const PageEncoding &encoding);
    ~PageFileWriter();
    PageFileWriter(const PageFileWriter &) = delete;
    PageFileWriter &operator=(const PageFileWriter &) = delete;

    bool addPage(const QImage &page);
    // Adds the pages a multi-page TIFF at path holds whole (up to the first that does not read back,
    // where a killed or failed writer stopped), each as it is stored: no page is encoded a second
    // time. The number of pages added, or -1 when one could not be written (then, as after a failed
    // addPage, the file fails). A TIFF writer only; -1 for other formats.
    int addPagesOf(const QString &path);
    // The page of a JPEG file, encoded already (see JpegPageEncoder). False for other formats.
    bool addEncodedPage(const QByteArray &jpeg);
    // Finishes the file; false when any page failed or no page was written.
    bool finish();
    // After a PDF could not be saved (a full disk), saves its pages at another path instead.
    // False for other formats, whose pages are no longer at hand.
    bool finishAt(const QString &path);
    QString errorString() const;

    // A PDF keeps its pages in memory until finish(). With a journal folder, each page's picture is
    // also written there as it is added (see writePdfFromJournal), so that a killed process leaves
    // its complete pages behind. A journal that cannot be written stops being written; the page
    // still counts. No effect on other formats.
    void setPageJournal(const QString &folder);

private:
    friend bool writePdfFromJournal(const QString &folder, const QString &path);
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes the pages a PDF's journal holds (see PageFileWriter::setPageJournal), in their order, as
// one PDF at path, each picture as it was. False when the journal holds no complete page or the
// file cannot be written.
bool writePdfFromJournal(const QString &folder, const QString &path);

// Writes one page as a file of its own.
bool writePageFile(const QString &path, const QImage &page, const PageEncoding &encoding);

} // namespace vorn
