#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

// One picture on a page: the file on disk and where it lies on the page (mm). A file of several
// pages gives the one of index page; -1 is the file as it is.
struct OfdWriterImage
{
    QString filePath;
    QRectF boundary;
    int page = -1;
};

// One run of text on a page. Lengths are millimetres. A boundary whose width or height is not
// positive is filled in from the measured text when the package is written.
struct OfdWriterText
{
    QString text;
    QRectF boundary;
    QString fontFamily = QStringLiteral("SimSun");
    QString fontFile;
    double size = 4.0;
    bool fill = true; // false: invisible text, as the OCR layer over a scanned page
    QColor color = Qt::black;
    bool fitToText = true;
};

struct OfdWriterPage
{
    QRectF area;
    QList<OfdWriterText> texts;
    QList<OfdWriterImage> images;
};

// Writes pages of images and text runs as one OFD package (one document, Doc_0). The parts are
// produced as one-line UTF-8 text from fixed templates; pictures and fonts are stored byte for
// byte, each distinct file once, except the pages that are stored recoded (ofdpictures.h), which
// are recoded side by side as they are written. Invisible text is also fully
// transparent, for readers that draw it all the same. A plain value: fill it, then write; writing
// leaves it unchanged.
class OfdWriter
{
public:
    OfdWriter();

    void setTitle(const QString &title);
    void setAuthor(const QString &author);
    void setCreator(const QString &creator); // an empty creator is ignored
    void setPageArea(const QRectF &area);    // a null rectangle is ignored

    // Appends a page of that physical box (pageArea when the box is null); returns its index.
    int addPage(const QRectF &area);
    // Ignored for an index that names no page.
    void addImage(int page, const OfdWriterImage &image);
    void addText(int page, const OfdWriterText &text);

    // Writes the package to outputPath, replacing a file there only once it is complete; what
    // killed writes left in that folder is removed first. On failure the first failure's message
    // goes to error (when given) and outputPath is as it was.
    bool write(const QString &outputPath, QString *error) const;
    // The same; a page whose picture is made by decoding it (ofdpictures.h) is judged so, and when
    // one does not decode, unreadablePage gets its number (1 for the first page), else 0.
    bool write(const QString &outputPath, QString *error, int *unreadablePage) const;

    QString docId() const { return m_docId; }
    const QList<OfdWriterPage> &pages() const { return m_pages; }

    // XML text content: the markup characters escaped, characters XML 1.0 cannot carry dropped.
    static QString escapeXml(const QString &text);
    // Text with the characters XML 1.0 cannot carry (controls other than tab, line feed and
    // carriage return; unpaired surrogates; U+FFFE, U+FFFF) left out.
    static QString xmlCharactersOnly(const QString &text);
    static QString packagedFileName(const QString &prefix, int number, const QString &sourcePath);

private:
    struct OfdWriterFont
    {
        int id = 0;
        QString family;
        QString fontFile;
        QString packagedName;
        QString effectiveFamily;
    };
    struct OfdWriterMedia
    {
        int id = 0;
        QString sourcePath;
        int recodedPage = -1; // the page stored recoded; -1 stores the file as it is
        int firstPage = 0;    // the first page showing it, by which a picture that cannot be made is named
        QString packagedName;
        QString format;
        QSize pixelSize;
    };
    // What one write builds: the resource entries, the prepared pages and every ID handed out.
    struct Package;

    bool collectFonts(Package &package) const;
    bool collectMedia(Package &package, QString *error) const;
    bool prepareTexts(Package &package, QString *error) const;
    void assignIds(Package &package) const;
    bool writeParts(const Package &package, const QString &outputPath, QString *error, int *unreadablePage) const;
    QString buildOfdXml() const;
    QString buildDocumentXml(const Package &package) const;
    QString buildPublicResXml(const Package &package) const;
    QString buildDocumentResXml(const Package &package) const;
    QString buildPageContentXml(const Package &package, int pageIndex) const;

    QString m_docId;
    QString m_title;
    QString m_author;
    QString m_creator;
    QRectF m_pageArea;
    QList<OfdWriterPage> m_pages;
};
