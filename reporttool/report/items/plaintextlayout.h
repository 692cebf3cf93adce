#pragma once
// Plain text laid out line by line where a text document of the same default font, text option
// and width puts it (no document margin, plain blocks, every line within the width), without
// building the document: a printed list paints thousands of short texts, and the document costs
// more than the text. The glyphs are shaped once and kept for drawing and for the ink box.

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextOption>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace Tabulon {

class PlainTextLayout
{
public:
    // Whether text of this direction is laid out here exactly as by a document. Refused: control
    // characters and separators the document reads as structure, objects, surrogates and
    // right-to-left text, whose direction the document works out paragraph by paragraph.
    static bool handles(const QString &text, Qt::LayoutDirection direction);

    // Lays the text out; valid() is false when a line is wider than the width (a document widens
    // itself then) or the width is not positive.
    PlainTextLayout(const QString &text, const QFont &font, QTextOption option, qreal width);
    ~PlainTextLayout();
    PlainTextLayout(const PlainTextLayout &) = delete;
    PlainTextLayout &operator=(const PlainTextLayout &) = delete;

    bool valid() const { return m_valid; }
    // What QTextDocument::size() gives for the same text.
    QSizeF size() const { return m_size; }
    // The union of the glyphs' outlines, in layout coordinates; empty when nothing is inked.
    // Worked out on first use and kept.
    QRectF inkBounds() const;
    // The laid-out paragraphs, each at its position within the layout.
    std::vector<const QTextLayout *> blocks() const;
    // The glyph runs of a line of a paragraph, as QTextLine::glyphRuns gives them; worked out on
    // first use and kept, for the ink box and for a writer of the glyphs alike.
    const QList<QGlyphRun> &glyphRuns(int block, int line) const;
    // In the painter's pen, the layout's top left at origin.
    void draw(QPainter *painter, const QPointF &origin) const;

    class Cache;

private:
    QRectF glyphOutlines() const;

    std::vector<std::unique_ptr<QTextLayout>> m_blocks;
    mutable std::vector<std::vector<std::optional<QList<QGlyphRun>>>> m_glyphRuns;
    QSizeF m_size;
    bool m_valid = false;
    mutable std::optional<QRectF> m_ink;
};

// Layouts by what they lay out, for painting the same texts again and again (a printed list
// repeats its headers on every page and many of its values on every row): a text is handed the
// layout of exactly its text, font, option and width. It keeps the layouts used last, at most
// capacity of them. Glyphs are shaped with the fonts of the thread that uses them: one thread.
class PlainTextLayout::Cache
{
public:
    explicit Cache(int capacity = 1024);
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    std::shared_ptr<const PlainTextLayout> layout(const QString &text, const QFont &font,
                                                  const QTextOption &option, qreal width);
    int size() const { return m_layouts.size(); }

    struct Key
    {
        QString text;
        QFont font;
        QTextOption option;
        qreal width;
        bool operator==(const Key &other) const;
    };

private:
    // One instance of each font laid out with, at most a few: a layout made with it finds the
    // font's engines already looked up, and keys holding it compare it at once.
    const QFont &knownFont(const QFont &font);

    QCache<Key, std::shared_ptr<const PlainTextLayout>> m_layouts;
    std::vector<QFont> m_fonts;
};

uint qHash(const PlainTextLayout::Cache::Key &key, uint seed = 0);

} // namespace Tabulon
