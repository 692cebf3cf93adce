#pragma once
// Rendered pages written as a PDF file by this library itself, for the kinds of item a printed list
// is made of: bands and texts with their backgrounds and border lines, pictures and barcodes. Qt's
// PDF engine writes its whole painter state out again around every item and lays every text out a
// second time; here a page's content is written straight from the items, each text from the glyphs
// its layout already shaped. Fonts are embedded as subsets made by HarfBuzz, every glyph with the
// text it stands for, so a reader of the file takes back the text that was set. Each distinct
// picture is held once, a JPEG file as its own bytes. A page holding anything else (a chart,
// rotated or HTML text, a rotated barcode, transparency) is refused: the caller writes the whole
// document through Qt's printer instead.

#include "plaintextlayout.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QSet>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QFontEngine;

namespace Tabulon {

class BarcodeItem;
class BaseDesignIntf;
class ImageItem;
class PageItemDesignIntf;
class PrintedTexts;
class TextItem;

class PdfWriter
{
public:
    // Where the bytes go: false when they could not all be written.
    using Output = std::function<bool(const QByteArray &bytes)>;
    // Whether the file is compressed and written on a helper thread where the process may run on
    // more than one core.
    enum class Helper { IfCoresAllow, None };
    // compressionLevel as zlib's (1 fastest). The output is called on the helper thread when there
    // is one, until finish() or the writer's end.
    explicit PdfWriter(Output output, int compressionLevel = 3, Helper helper = Helper::IfCoresAllow);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Whether every page of a report written here comes out as the printer draws it: false for a
    // page this writer does not draw, before anything of it is written.
    static bool draws(PageItemDesignIntf *page);
    // Writes the page: false when it is not drawn here (nothing of it written) or the device
    // fails. The page is laid onto its sheet as the printer lays it: sheet is the sheet's size in
    // points, scene the scene's placement on it.
    bool writePage(PageItemDesignIntf *page, const QSizeF &sheet, const QTransform &scene);
    // The same, but the bands given are only referred to where they are painted: each is written
    // by writeLater once the second pass has sized it, before finish.
    bool writePage(PageItemDesignIntf *page, const QSizeF &sheet, const QTransform &scene,
                   const QList<BaseDesignIntf *> &later);
    // A band left for later by writePage, as it is now: false when it is not drawn here any more.
    bool writeLater(BaseDesignIntf *band);
    // Writes the fonts, the page tree and the cross-reference table: false when the device fails.
    bool finish();
    QString lastError() const;
    int pageCount() const { return m_pages.size(); }

private:
    struct Font;
    class Content;
    class Sink;
    // What a walk over a page paints: not the items skipped (painted elsewhere), and the bands
    // written later only as a reference to where they go.
    struct Walk
    {
        QList<BaseDesignIntf *> later;
        QSet<const BaseDesignIntf *> skipped;
    };
    // A band written later: the form of its frame and items, painted in its turn, and the form of
    // its texts that the page paints at its end.
    struct Later
    {
        int frame = 0;
        int textsForm = 0;
        QList<TextItem *> texts;
    };
    enum Part { Background = 1, Glyphs = 2, Borders = 4 };

    int reserveObject();
    bool failed() const;
    void writeStream(int id, const QByteArray &data, const QByteArray &dictionary, bool compress = true);
    Font *fontFor(const QRawFont &raw);
    Font *fontOfFace(QFontEngine *engine);
    bool writeFont(Font &font);
    bool writeContent(PageItemDesignIntf *page, const QSizeF &sheet, const QTransform &scene,
                      const QList<BaseDesignIntf *> &later);
    void writeForm(int id, const QByteArray &content);
    bool paintItem(Content &content, BaseDesignIntf *item, const QPointF &offset, const Walk &walk);
    bool paintText(Content &content, BaseDesignIntf *item, const QPointF &at, int parts);
    // The glyphs of a run set at, each standing for the character of the text that its face sets
    // with it: false when the face cannot be embedded.
    bool paintGlyphs(Content &content, const QGlyphRun &run, const QPointF &at, const QChar *text, int length);
    bool paintPicture(Content &content, ImageItem *item, const QPointF &at);
    bool paintBarcode(Content &content, BarcodeItem *item, const QPointF &at);
    // The image object of the picture, written the first time it is met: 0 when it is not drawn.
    int pictureObject(const QImage &picture);
    void paintBackground(Content &content, BaseDesignIntf *item, const QPointF &at);
    void paintBorders(Content &content, BaseDesignIntf *item, const QPointF &at);

    std::unique_ptr<Sink> m_sink;
    // Failed here, not in the file's writing.
    bool m_failed = false;
    QString m_error;
    int m_objects = 0;
    int m_pagesId;
    int m_resourcesId;
    QVector<int> m_pages;
    std::vector<std::unique_ptr<Font>> m_fonts;
    QHash<QByteArray, Font *> m_fontsByFile;
    // The faces last asked for, the latest first: the runs of a page come in a few faces, one
    // after another. Each raw font keeps its engine alive, so no other engine can take its address.
    struct RecentFace
    {
        QRawFont raw;
        Font *font;
    };
    static constexpr std::size_t mostRecentFaces = 4;
    std::vector<RecentFace> m_recentFaces;
    QHash<const BaseDesignIntf *, Later> m_later;
    QVector<int> m_forms;
    // The pictures written, by their image's cache key and by their content.
    QHash<qint64, int> m_picturesByKey;
    QHash<QByteArray, int> m_picturesByContent;
    QVector<int> m_pictures;
    // What a page's content stream takes, with some to spare: the next one starts with the room.
    int m_contentRoom = 4096;
    // Chooses the texts painted together, as a PDF print run does; its layouts serve every text.
    std::unique_ptr<PrintedTexts> m_taken;
};

} // namespace Tabulon
