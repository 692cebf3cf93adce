#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class QPdfDocument;

namespace vorn {

// Reads the pages of one PDF file: page count, page pictures at a chosen scale and page
// texts. One reader holds one open document; open() on another file replaces it.
//
// Use one reader from one thread at a time; create it on the thread that uses it. It needs
// no QGuiApplication (a QCoreApplication, or none, is enough), so batch jobs may create
// readers on worker threads.
class PdfPageReader
{
public:
    // PDF pages are measured in points: a scale of dpi / pointsPerInch renders at that dpi.
    static constexpr double pointsPerInch = 72.0;

    PdfPageReader();
    // Opens path at once; isValid() tells whether it worked.
    explicit PdfPageReader(const QString &path, const QString &password = QString());
    ~PdfPageReader();
    PdfPageReader(const PdfPageReader &) = delete;
    PdfPageReader &operator=(const PdfPageReader &) = delete;

    // Opens a PDF file, closing the one open before. False for a missing, damaged or
    // password-protected file (with a wrong password); the reader is then invalid.
    bool open(const QString &path, const QString &password = QString());
    void close();

    bool isValid() const;
    QString filePath() const { return m_path; }
    // Number of pages; 0 when no document is open.
    int pageCount() const;
    // True when page (0-based) exists and has a size.
    bool isPageValid(int page) const;
    // Page size in points; invalid for a page that is not valid.
    QSizeF pageSize(int page) const;

    // The whole page rendered at scale x 72 pixels per inch, drawn on white (PDF pages
    // paint nothing where they are blank), as Format_RGB32 with that resolution recorded
    // in the image. Null for an invalid page, a scale that is not positive, a page that would
    // have more pixels than an archive page has (vorn::maxPagePixels: a file of a few hundred
    // bytes can claim a page of 200 inches), or a failed render.
    QImage pageImage(int page, double scale);
    // The page's plain text; empty for a page without a text layer or an invalid page.
    QString pageText(int page);

    // Page count of a PDF file, or -1 when it cannot be opened (empty password).
    static int countPages(const QString &path);

private:
    std::unique_ptr<QPdfDocument> m_document;
    QString m_path;
};

} // namespace vorn
