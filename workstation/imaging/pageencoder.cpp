/*
 * Encodes page images into a BMP, JPEG, TIFF or PDF file, one page at a time. A PageFileWriter
 * takes pages through addPage, addEncodedPage or addPagesOf and closes the file in finish, which
 * its destructor calls when nobody else did. BMP and JPEG files are written as soon as their page
 * is added, while a TIFF stays open and a PDF stays in memory until finish. Private holds the open
 * handles, the page count and a failure flag that makes finish return false. A PDF can also be
 * rebuilt from the JPEG pictures journalPage left in a folder.
 */
#include "pageencoder.h"
#include "durablefiles.h"
#include "jpegpages.h"
#include "tiffpages.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <hpdf.h>

#include <cmath>

namespace vorn {

namespace {

TiffPageLayout tiffLayout(const PageEncoding &encoding, int pageIndex)
{
    TiffPageLayout layout;
    layout.compression = encoding.compression;
    layout.jpegQuality = encoding.jpegQuality;
    layout.multiPage = encoding.multiPage;
    layout.pageIndex = pageIndex;
    return layout;
}

// Entry i of the table is grey level i, so each pixel byte already is its own palette index and
// the rows are copied unchanged. The resolution is carried over by hand because out is a new
// image.
QImage greyPalette(const QImage &grey)
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    QImage out(grey.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    out.setDotsPerMeterX(grey.dotsPerMeterX());
    out.setDotsPerMeterY(grey.dotsPerMeterY());
    for (int y = 0; y < grey.height(); ++y)
        memcpy(out.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    return out;
}

bool writeBmp(const QString &path, QImage page, QString *error)
{
    QImageWriter writer(path, "bmp");
    // The BMP writer stores eight-bit pages through their palette.
    if (page.format() == QImage::Format_Grayscale8)
        page = greyPalette(page);
    if (writer.write(page))
        return true;
    *error = writer.errorString();
    return false;
}

} // namespace

struct PageFileWriter::Private
{
    QString path;
    PageEncoding encoding;
    int pages = 0;
    // Once set, addPage, addPagesOf and addEncodedPage refuse further pages and finish returns
    // false; finishAt alone clears it.
    bool failed = false;
    QString error;
    TIFF *tiff = nullptr;
    HPDF_Doc pdf = nullptr;
    // Last error libharu reported through onPdfError; finishPdf resets it after a failed save.
    HPDF_STATUS pdfError = HPDF_OK;
    bool finished = false;
    QString journal;

    // user is the Private given to HPDF_New. Errors are only noted here; addPdfPicture and
    // finishPdf look at pdfError after their calls.
    static void onPdfError(HPDF_STATUS error, HPDF_STATUS detail, void *user)
    {
        Q_UNUSED(detail)
        static_cast<Private *>(user)->pdfError = error;
    }

    // The multi-page TIFF, opened at its first page.
    TIFF *openedTiff()
    {
        // Mode "w" creates or empties the file, so nothing at path is touched before the first
        // page arrives.
        if (!tiff)
            tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
        return tiff;
    }

    // The whole file in one step: a short write (a full disk) fails the page.
    bool writeJpegFile(const QByteArray &jpeg, QString *error)
    {
        return writeFileContent(path, jpeg, error);
    }

    // Each page is one JPEG picture filling a page of its own size at its resolution.
    bool addPdfPage(const QImage &page)
    {
        QByteArray jpeg;
        if (!encodeJpegPage(page, encoding.jpegQuality, &jpeg))
            return false;
        // A PDF point is 1/72 inch: 2480 pixels at 300 dots per inch give 2480 * 72 / 300 = 595.2
        // points.
        const double width = page.width() * 72.0 / dotsPerInch(page.dotsPerMeterX());
        const double height = page.height() * 72.0 / dotsPerInch(page.dotsPerMeterY());
        if (!addPdfPicture(jpeg, width, height))
            return false;
        journalPage(jpeg, width, height);
        return true;
    }

    bool addPdfPicture(const QByteArray &jpeg, double width, double height)
    {
        if (!pdf) {
            pdf = HPDF_New(&Private::onPdfError, this);
            if (!pdf)
                return false;
        }
        const HPDF_Image image = HPDF_LoadJpegImageFromMem(
            pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()), HPDF_UINT(jpeg.size()));
        const HPDF_Page pdfPage = HPDF_AddPage(pdf);
        if (!image || !pdfPage)
            return false;
        HPDF_Page_SetWidth(pdfPage, HPDF_REAL(width));
        HPDF_Page_SetHeight(pdfPage, HPDF_REAL(height));
        HPDF_Page_DrawImage(pdfPage, image, 0, 0, HPDF_REAL(width), HPDF_REAL(height));
        return pdfError == HPDF_OK;
    }

    // A page of the journal is named by its number and its size in hundredths of a point; it takes
    // its name only once all of it is written.
    void journalPage(const QByteArray &jpeg, double width, double height)
    {
        if (journal.isEmpty())
            return;
        // addPage has not counted this page yet, hence pages + 1. A first page of 595.2 by 841.92
        // points becomes 000001-59520x84192.jpg; the six padded digits let writePdfFromJournal
        // take name order as page order.
        const QString name = QStringLiteral("%1-%2x%3.jpg")
                                 .arg(pages + 1, 6, 10, QLatin1Char('0'))
                                 .arg(qRound64(width * 100))
                                 .arg(qRound64(height * 100));
        // The leading dot keeps an unfinished picture out of writePdfFromJournal, whose listing
        // does not ask for hidden files.
        const QString part = journal + QStringLiteral("/.") + name;
        QFile file(part);
        const bool ok = (QDir(journal).exists() || QDir().mkpath(journal))
            && file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.flush();
        file.close();
        if (!ok || !QFile::rename(part, journal + QLatin1Char('/') + name)) {
            QFile::remove(part);
            journal.clear();
        }
    }

    // A document that could not be saved stays, so that it can be saved elsewhere (finishAt).
    bool finishPdf()
    {
        if (!pdf)
            return true;
        const bool ok = pdfError == HPDF_OK
            && HPDF_SaveToFile(pdf, QFile::encodeName(path).constData()) == HPDF_OK;
        if (ok) {
            HPDF_Free(pdf);
            pdf = nullptr;
        } else {
            // libharu keeps an error until it is reset and would refuse later calls, so it is
            // cleared here for a save by finishAt.
            HPDF_ResetError(pdf);
            pdfError = HPDF_OK;
        }
        return ok;
    }

    ~Private()
    {
        if (tiff)
            TIFFClose(tiff);
        if (pdf)
            HPDF_Free(pdf);
    }
};

PageFileWriter::PageFileWriter(const QString &path, const PageEncoding &encoding) : d(new Private)
{
    d->path = path;
    d->encoding = encoding;
}

PageFileWriter::~PageFileWriter()
{
    if (!d->finished)
        finish();
}

bool PageFileWriter::addPage(const QImage &page)
{
    // A null image, or a second page for a single-page file, fails the whole file and not just
    // this call.
    if (d->failed || page.isNull() || (d->pages > 0 && !d->encoding.multiPage)) {
        d->failed = true;
        return false;
    }
    const QImage normal = normalisedPage(page);
    bool ok = false;
    switch (d->encoding.format) {
    case PageFileFormat::Bmp:
        ok = writeBmp(d->path, normal, &d->error);
        break;
    case PageFileFormat::Jpeg: {
        QByteArray jpeg;
        ok = encodeJpegPage(normal, d->encoding.jpegQuality, &jpeg) && d->writeJpegFile(jpeg, &d->error);
        break;
    }
    case PageFileFormat::Tiff:
        ok = d->openedTiff() && writeTiffPage(d->tiff, normal, tiffLayout(d->encoding, d->pages));
        break;
    case PageFileFormat::Pdf:
        ok = d->addPdfPage(normal);
        break;
    }
    if (!ok) {
        d->failed = true;
        if (d->error.isEmpty())
            d->error = QStringLiteral("cannot write page %1 of %2").arg(d->pages + 1).arg(d->path);
        return false;
    }
    ++d->pages;
    return true;
}

int PageFileWriter::addPagesOf(const QString &path)
{
    if (d->failed || d->encoding.format != PageFileFormat::Tiff || !d->encoding.multiPage)
        return -1;
    bool reported = false;
    TIFF *in = openTiffQuietly(path, "rm", &reported);
    // A file that does not open adds no pages and is no failure of this writer.
    if (!in)
        return 0;
    int added = 0;
    bool failed = false;
    do {
        if (!tiffDirectoryDecodes(in, &reported))
            break;
        // d->pages continues the numbering of the pages added before. The directory is written
        // after each copy, so that the next copy starts a new one.
        if (!d->openedTiff() || !copyTiffDirectory(in, d->tiff, d->pages, 0) || TIFFWriteDirectory(d->tiff) != 1) {
            failed = true;
            break;
        }
        ++d->pages;
        ++added;
    } while (TIFFReadDirectory(in));
    TIFFClose(in);
    if (failed) {
        d->failed = true;
        d->error = QStringLiteral("cannot write page %1 of %2").arg(d->pages + 1).arg(d->path);
        return -1;
    }
    return added;
}

bool PageFileWriter::finishAt(const QString &path)
{
    // finishPdf frees the document once it is saved, so after a successful save nothing is left to
    // write and this returns false.
    if (d->encoding.format != PageFileFormat::Pdf || !d->pdf || d->pages == 0)
        return false;
    d->path = path;
    d->failed = false;
    return finish();
}

bool PageFileWriter::finish()
{
    // Set first, so that the destructor does not finish a second time.
    d->finished = true;
    if (d->tiff) {
        // The last page's directory is written here: a full disk shows only now.
        if (!TIFFFlush(d->tiff))
            d->failed = true;
        TIFFClose(d->tiff);
        d->tiff = nullptr;
    }
    if (!d->finishPdf())
        d->failed = true;
    return !d->failed && d->pages > 0;
}

QString PageFileWriter::errorString() const
{
    return d->error;
}

void PageFileWriter::setPageJournal(const QString &folder)
{
    d->journal = folder;
}

bool writePdfFromJournal(const QString &folder, const QString &path)
{
    PageEncoding encoding;
    encoding.format = PageFileFormat::Pdf;
    encoding.multiPage = true;
    PageFileWriter writer(path, encoding);
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // "000001-59528x84189.jpg": number, then width and height in hundredths of a point.
        const QStringList size = name.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0)
                                     .split(QLatin1Char('x'));
        QFile file(folder + QLatin1Char('/') + name);
        bool wide = false, high = false;
        const double width = size.size() == 2 ? size.at(0).toLongLong(&wide) / 100.0 : 0;
        const double height = size.size() == 2 ? size.at(1).toLongLong(&high) / 100.0 : 0;
        // A name that does not give two positive sizes, or a file that does not open, is skipped.
        // 59528x84189 gives 595.28 by 841.89 points.
        if (!wide || !high || width <= 0 || height <= 0 || !file.open(QIODevice::ReadOnly))
            continue;
        if (!writer.d->addPdfPicture(file.readAll(), width, height))
            return false;
        // addPdfPicture does not count pages, and finish needs at least one to succeed.
        ++writer.d->pages;
    }
    return writer.finish();
}

// The bytes go to the file as they are, without being decoded. Another format, a second page or
// empty bytes fails the writer.
bool PageFileWriter::addEncodedPage(const QByteArray &jpeg)
{
    if (d->failed || d->encoding.format != PageFileFormat::Jpeg || d->pages > 0 || jpeg.isEmpty()) {
        d->failed = true;
        return false;
    }
    if (!d->writeJpegFile(jpeg, &d->error)) {
        d->failed = true;
        return false;
    }
    ++d->pages;
    return true;
}

bool writePageFile(const QString &path, const QImage &page, const PageEncoding &encoding)
{
    PageFileWriter writer(path, encoding);
    return writer.addPage(page) && writer.finish();
}

} // namespace vorn
