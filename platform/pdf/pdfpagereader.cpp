/*
 * Opens a PDF through QtPdf and turns its pages into opaque pictures or plain text. A document
 * becomes the reader's own only once it has loaded completely, so holding one is what makes the
 * reader valid. Page requests pass through isPageValid first and give an empty result when it
 * refuses. Pictures are then sized, checked against the pixel limit, rendered and flattened, in
 * that order.
 */
#include "pdfpagereader.h"

#include "pagepixels.h"

#include <QDebug>

#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include <cmath>

namespace vorn {

namespace {

constexpr double metresPerInch = 0.0254;

// QtPdf leaves unpainted parts of a page transparent; archive pages are saved as JPEG and
// TIFF, where transparency would turn black, so every picture is flattened onto white.
QImage flattenOnWhite(const QImage &rendered)
{
    QImage page(rendered.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return page;
}

} // namespace

PdfPageReader::PdfPageReader() = default;

PdfPageReader::PdfPageReader(const QString &path, const QString &password)
{
    open(path, password);
}

PdfPageReader::~PdfPageReader() = default;

bool PdfPageReader::open(const QString &path, const QString &password)
{
    // Closed before the load, so a failed open leaves the reader invalid and not still showing the
    // previous file.
    close();
    auto document = std::make_unique<QPdfDocument>();
    document->setPassword(password);
    if (document->load(path) != QPdfDocument::NoError
        || document->status() != QPdfDocument::Ready)
        return false;
    m_document = std::move(document);
    m_path = path;
    return true;
}

void PdfPageReader::close()
{
    m_document.reset();
    m_path.clear();
}

bool PdfPageReader::isValid() const
{
    return m_document != nullptr;
}

int PdfPageReader::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

bool PdfPageReader::isPageValid(int page) const
{
    // With no document pageCount() is 0, so the range test fails before m_document is
    // dereferenced.
    return page >= 0 && page < pageCount() && !m_document->pageSize(page).isEmpty();
}

QSizeF PdfPageReader::pageSize(int page) const
{
    return isPageValid(page) ? m_document->pageSize(page) : QSizeF();
}

QImage PdfPageReader::pageImage(int page, double scale)
{
    // Written as a negation so that a NaN scale is refused too.
    if (!isPageValid(page) || !(scale > 0.0))
        return QImage();
    const QSizeF points = m_document->pageSize(page);
    const double across = points.width() * scale;
    const double down = points.height() * scale;
    // Tested in double, before qRound could overflow an int: 14400 points at scale 300/72 is 60000
    // pixels a side, 3.6 billion in all. A side under half a pixel rounds to 0 and is dropped
    // below without a warning.
    if (across >= 0.5 && down >= 0.5 && !(across * down <= double(maxPagePixels))) {
        qWarning() << "PDF page beyond the page limit not rendered:" << m_path << page + 1 << across << down;
        return QImage();
    }
    const QSize pixels(qRound(across), qRound(down));
    if (pixels.isEmpty())
        return QImage();
    const QImage rendered = m_document->render(page, pixels);
    if (rendered.isNull())
        return QImage();
    QImage image = flattenOnWhite(rendered);
    // At scale 300/72 this is 300 / 0.0254, rounded to 11811 dots per metre.
    const int dotsPerMetre = qRound(scale * pointsPerInch / metresPerInch);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QString PdfPageReader::pageText(int page)
{
    if (!isPageValid(page))
        return QString();
    return m_document->getAllText(page).text();
}

int PdfPageReader::countPages(const QString &path)
{
    PdfPageReader reader(path);
    return reader.isValid() ? reader.pageCount() : -1;
}

} // namespace vorn
