/*
 * Lays out plain text as one QTextLayout per paragraph, stacked downwards, and keeps the shaped
 * result for drawing and measuring. A caller first asks handles() about the text, then builds the
 * layout and checks valid() before trusting its size. Glyph runs and the ink box are filled in
 * lazily through mutable members of a const object, so one layout must not be used from two
 * threads at once. The nested Cache hands out shared layouts keyed by text, font, option and
 * width, and invalid ones are kept there too.
 */
#include "plaintextlayout.h"

#include <QCoreApplication>
#include <algorithm>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <QtMath>

namespace Tabulon {

namespace {

bool isLaidOutAlike(QChar c)
{
    // A line feed is itself a control character, so it has to be accepted before the category test
    // below, which refuses the others, tabs included. The constructor splits paragraphs at it.
    if (c == QLatin1Char('\n'))
        return true;
    if (c.category() == QChar::Other_Control || c.isSurrogate())
        return false;
    switch (c.unicode()) {
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0xfdd0: // a document's frame marks
    case 0xfdd1:
    case 0xfffc: // object replacement
        return false;
    default:
        break;
    }
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return false;
    default:
        return true;
    }
}

// The outline boxes of the glyphs met so far, by font: the same few glyphs come back on every
// line of a list. Kept on the GUI thread only, and dropped with the application, before its
// fonts go.
using GlyphBoxes = QHash<quint32, QRectF>;
// Null while no application exists; glyphBox then works each outline out afresh.
QHash<QRawFont, GlyphBoxes> *glyphBoxCache()
{
    static QHash<QRawFont, GlyphBoxes> *cache = nullptr;
    if (!cache && QCoreApplication::instance()) {
        cache = new QHash<QRawFont, GlyphBoxes>;
        qAddPostRoutine([] {
            delete cache;
            cache = nullptr;
        });
    }
    return cache;
}

QRectF glyphBox(const QRawFont &font, quint32 glyph, GlyphBoxes *boxes)
{
    if (!boxes)
        return font.pathForGlyph(glyph).boundingRect();
    auto found = boxes->constFind(glyph);
    if (found == boxes->constEnd())
        found = boxes->insert(glyph, font.pathForGlyph(glyph).boundingRect());
    return *found;
}

} // namespace

bool PlainTextLayout::handles(const QString &text, Qt::LayoutDirection direction)
{
    if (direction == Qt::RightToLeft)
        return false;
    return std::all_of(text.cbegin(), text.cend(), isLaidOutAlike);
}

PlainTextLayout::PlainTextLayout(const QString &text, const QFont &font, QTextOption option, qreal width)
{
    // Written as a negation so that a NaN width is refused as well. The layout then has no blocks
    // and stays invalid.
    if (!(width > 0))
        return;
    option.setTextDirection(Qt::LeftToRight);
    qreal top = 0;
    bool fits = true;
    // Empty parts are kept: "a\n\nb" makes three blocks, and an empty text makes one. An empty
    // paragraph still gets one line, so the lineAt() after the loop has a line to read.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // Line positions start again at 0 in each paragraph; the paragraph's own offset goes into
        // the layout's position. With ascent 11.2, descent 2.9 and leading 0.4, the next line
        // starts 15 lower, not 14.5.
        qreal y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            // A document steps its lines by their whole rounded-up height, leading included
            // even when negative; the last line still takes its full height.
            y += qCeil(line.ascent() + line.descent() + line.leading());
            // A single line that is too wide, such as a long word the wrap mode may not break,
            // makes the whole layout invalid, though the remaining paragraphs are still laid out.
            fits = fits && line.naturalTextWidth() <= width;
        }
        layout->endLayout();
        layout->setPosition(QPointF(0, top));
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        top += last.y() + last.height();
        m_blocks.push_back(std::move(layout));
    }
    m_size = QSizeF(width, top);
    m_valid = fits;
}

PlainTextLayout::~PlainTextLayout() = default;

QRectF PlainTextLayout::inkBounds() const
{
    if (!m_ink)
        m_ink = glyphOutlines();
    return *m_ink;
}

QRectF PlainTextLayout::glyphOutlines() const
{
    // The shared cache has no lock, so other threads get null here and do without it.
    QHash<QRawFont, GlyphBoxes> *cache =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()
            ? glyphBoxCache()
            : nullptr;
    QRectF ink;
    for (const std::unique_ptr<QTextLayout> &layout : m_blocks) {
        // Glyph positions are relative to their paragraph's layout, so its position is added below
        // to bring the boxes into the coordinates of the whole text.
        const QPointF position = layout->position();
        // Line by line: the layout's own list only merges the lines' runs of one font first.
        const int block = int(&layout - m_blocks.data());
        for (int line = 0; line < layout->lineCount(); ++line) {
            for (const QGlyphRun &run : glyphRuns(block, line)) {
                const QRawFont font = run.rawFont();
                // This pointer into the outer hash stays good through the loop below, which
                // inserts into the inner hash alone.
                GlyphBoxes *boxes = cache ? &(*cache)[font] : nullptr;
                const QVector<quint32> glyphs = run.glyphIndexes();
                const QVector<QPointF> positions = run.positions();
                for (int i = 0; i < glyphs.size(); ++i) {
                    const QRectF box = glyphBox(font, glyphs.at(i), boxes);
                    // Glyphs without an outline, such as spaces, must not stretch the ink box.
                    if (!box.isEmpty())
                        ink |= box.translated(position + positions.at(i));
                }
            }
        }
    }
    return ink;
}

std::vector<const QTextLayout *> PlainTextLayout::blocks() const
{
    std::vector<const QTextLayout *> blocks;
    for (const std::unique_ptr<QTextLayout> &layout : m_blocks)
        blocks.push_back(layout.get());
    return blocks;
}

const QList<QGlyphRun> &PlainTextLayout::glyphRuns(int block, int line) const
{
    // Sized once for all blocks and lines and not resized afterwards, so references handed out
    // earlier stay valid as more lines are filled in. The optional tells a line not yet asked for
    // from one without glyphs.
    if (m_glyphRuns.empty()) {
        m_glyphRuns.resize(m_blocks.size());
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            m_glyphRuns[i].resize(std::size_t(m_blocks[i]->lineCount()));
    }
    std::optional<QList<QGlyphRun>> &runs = m_glyphRuns.at(std::size_t(block)).at(std::size_t(line));
    if (!runs)
        runs = m_blocks[std::size_t(block)]->lineAt(line).glyphRuns();
    return *runs;
}

void PlainTextLayout::draw(QPainter *painter, const QPointF &origin) const
{
    for (const std::unique_ptr<QTextLayout> &layout : m_blocks)
        layout->draw(painter, origin);
}

namespace {

bool sameOption(const QTextOption &a, const QTextOption &b)
{
    return a.alignment() == b.alignment() && a.wrapMode() == b.wrapMode() && a.flags() == b.flags()
           && a.textDirection() == b.textDirection() && a.useDesignMetrics() == b.useDesignMetrics()
           && a.tabStopDistance() == b.tabStopDistance() && a.tabs() == b.tabs();
}

} // namespace

bool PlainTextLayout::Cache::Key::operator==(const Key &other) const
{
    return width == other.width && text == other.text && font == other.font
           && sameOption(option, other.option);
}

// Mixes just part of the key: equal keys still hash alike, and operator== separates the rest.
// Fonts sized in points all report a pixel size of -1, so they differ here by text, width and
// alignment alone.
uint qHash(const PlainTextLayout::Cache::Key &key, uint seed)
{
    return ::qHash(key.text, seed) ^ ::qHash(key.width) ^ uint(key.font.pixelSize())
           ^ (uint(key.option.alignment()) << 8);
}

PlainTextLayout::Cache::Cache(int capacity) : m_layouts(capacity) {}

// The result may refer to the argument itself once 16 fonts are kept, or to a vector element that
// a later push_back can move. Use it before the next call and do not store it.
const QFont &PlainTextLayout::Cache::knownFont(const QFont &font)
{
    constexpr std::size_t mostFonts = 16;
    for (const QFont &known : m_fonts) {
        if (known == font)
            return known;
    }
    if (m_fonts.size() >= mostFonts)
        return font;
    m_fonts.push_back(font);
    return m_fonts.back();
}

std::shared_ptr<const PlainTextLayout> PlainTextLayout::Cache::layout(const QString &text, const QFont &font,
                                                                      const QTextOption &option, qreal width)
{
    // Equal fonts share their layouts already: the one kept stands for all of them.
    const QFont &shared = knownFont(font);
    Key key{text, shared, option, width};
    if (const std::shared_ptr<const PlainTextLayout> *found = m_layouts.object(key))
        return *found;
    auto made = std::make_shared<const PlainTextLayout>(text, shared, option, width);
    // Each entry has QCache's default cost of 1, so the capacity counts layouts. The cache owns
    // the small shared_ptr on the heap; a layout pushed out lives on while a caller still holds
    // it.
    m_layouts.insert(std::move(key), new std::shared_ptr<const PlainTextLayout>(made));
    return made;
}

} // namespace Tabulon
