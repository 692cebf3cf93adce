// The text item's plain layout against the text document it stands in for: over a table of texts,
// faces, sizes, widths, alignments and wrap modes, a valid layout has the document's size and
// paints the document's very pixels; what it refuses, and the ink box that decides whether a
// painted text item needs its clip. The painted item keeps its text inside its rectangle. The
// cache of layouts hands a text only the layout of its very text, font, option and width.
#include "fontsubstitutions.h"
#include "itempainting.h"
#include "plaintextlayout.h"
#include "textitem.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// Two ways of laying out the same text are rendered on equal white canvases and compared pixel by
// pixel. Document builds and paints the reference through QTextDocument, the free function
// painted() does the same for a PlainTextLayout, and inkBox() reduces a rendered image to the
// rectangle of its non-white pixels. option() supplies the text option that both sides share, so a
// difference comes from the layout and not from the settings. Later tests check the cache against
// freshly built layouts, and the last one renders a whole TextItem and measures where its ink
// ends.
Q_DECLARE_METATYPE(QTextOption)

using Tabulon::PlainTextLayout;

namespace {

// The widest box compared is 650 and is painted from x 7, so it ends at 657, inside the 700
// columns. Lines that run past the bottom are cut in both images alike.
const QSize canvas(700, 700);

// A new QImage holds undefined pixels, so the fill is needed before images can be compared. The
// white must stay the colour inkBox() takes for empty.
QImage blank()
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The document as the text item builds it for plain text.
struct Document
{
    // The margin is set to 0 because a QTextDocument starts with a margin of its own, which would
    // shift the text and enlarge the size. The text width gives wrapping and alignment the same
    // box as the width passed to PlainTextLayout.
    Document(const QString &text, const QFont &font, const QTextOption &option, qreal width)
    {
        document.setPlainText(text);
        document.setDefaultTextOption(option);
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setTextWidth(width);
    }
    // The document's layout draws at its own zero point, so the painter is moved to origin first.
    // Its text colour comes from the palette in the paint context, not from the painter's pen, so
    // black is set there to match the pen used for a PlainTextLayout.
    QImage painted()
    {
        QImage image = blank();
        QPainter painter(&image);
        painter.translate(origin);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        return image;
    }
    QTextDocument document;
    // The comparison passes this same point to the other painted(), since both images must have
    // the text at one position to be equal.
    const QPointF origin = QPointF(7, 5);
};

QImage painted(const PlainTextLayout &layout, const QPointF &origin)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setPen(Qt::black);
    layout.draw(&painter, origin);
    return image;
}

// A box that is still null takes on the first inked pixel, and an image without ink gives back an
// empty rectangle. Anything but exact white counts, so the faintest antialiased edge is inside the
// box. The result's bottom() is the last inked row, not the row after it.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

QTextOption option(Qt::Alignment alignment, QTextOption::WrapMode wrap)
{
    // Starting from a document's own default option leaves the flags and tab settings as a
    // document has them; just the alignment and the wrap mode differ from it.
    QTextOption option = QTextDocument().defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(wrap);
    return option;
}

} // namespace

class PlainTextLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the fonts the tests create come
    // after the substitutions.
    void initTestCase() { installFontSubstitutions(); }

    void matchesTheDocument_data()
    {
        QTest::addColumn<QString>("text");
        // The breaks are placed to produce empty paragraphs: one after the text in "trailing
        // break", two before it in "after two breaks". The last text has no place to break between
        // words, so a narrow box must either split it anywhere or be refused.
        const QStringList texts = {
            QString(),
            QStringLiteral("A001-00001"),
            QStringLiteral("关于第1号档案的整理报告"),
            QStringLiteral("A long line of words that wraps more than once in the narrower boxes"),
            QStringLiteral("one\ntwo"),
            QStringLiteral("trailing break\n"),
            QStringLiteral("\n\nafter two breaks"),
            QStringLiteral("  spaced  out  "),
            QStringLiteral("中文English混排，标点。再写一段看看换行的效果如何"),
            QStringLiteral("Wj|gy ÅÉ ÿ"),
            QStringLiteral("unbreakable_word_longer_than_the_box_is_wide"),
        };
        for (const QString &text : texts)
            QTest::newRow(qPrintable(text.isEmpty() ? QStringLiteral("empty") : text.left(24))) << text;
    }
    // Each text goes through 3 families, 2 sizes, 3 widths, 4 alignments and 3 wrap modes, 216
    // combinations in all. A combination is compared only if the layout calls itself valid; then
    // both the size and the whole image must agree.
    void matchesTheDocument()
    {
        QFETCH(QString, text);
        const QStringList families = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("Arial")};
        const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight,
                                            Qt::AlignHCenter, Qt::AlignJustify};
        const QTextOption::WrapMode wraps[] = {QTextOption::WrapAtWordBoundaryOrAnywhere,
                                               QTextOption::WordWrap, QTextOption::NoWrap};
        // Skipped combinations make no check of their own, so without this count a text refused
        // everywhere would pass with nothing compared.
        int compared = 0;
        for (const QString &family : families) {
            for (int pixels : {12, 35}) {
                QFont font(family);
                font.setPixelSize(pixels);
                // The fractional width lets right-aligned and centred lines start between two
                // pixels, where a different rounding would change the antialiased edges.
                for (qreal width : {60.0, 191.5, 650.0}) {
                    for (Qt::Alignment alignment : alignments) {
                        for (QTextOption::WrapMode wrap : wraps) {
                            const QTextOption textOption = option(alignment, wrap);
                            const PlainTextLayout layout(text, font, textOption, width);
                            // An invalid layout makes no promise about matching the document, so
                            // it is passed over and not counted as a failure.
                            if (!layout.valid())
                                continue;
                            Document document(text, font, textOption, width);
                            // The data row names only the text, so this string is what tells which
                            // combination of the loops failed.
                            const QString what = QStringLiteral("%1 %2px width %3 alignment %4 wrap %5")
                                                     .arg(family).arg(pixels).arg(width)
                                                     .arg(int(alignment)).arg(int(wrap));
                            QVERIFY2(layout.size() == document.document.size(), qPrintable(what));
                            QVERIFY2(painted(layout, document.origin) == document.painted(), qPrintable(what));
                            ++compared;
                        }
                    }
                }
            }
        }
        // Every text fits somewhere: the comparison is never empty.
        QVERIFY(compared > 0);
    }

    // A line feed is accepted, while a carriage return, a tab and the Unicode separators are
    // refused. The Hebrew row begins with Latin letters, so looking at the first letter alone
    // would not be enough. The Arabic row is refused even when left to right is asked for, and the
    // Latin one is refused when right to left is asked for.
    void refusesWhatTheDocumentTreatsApart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("handled");
        QTest::newRow("latin") << QStringLiteral("Archive 12") << int(Qt::LayoutDirectionAuto) << true;
        QTest::newRow("chinese, two lines") << QStringLiteral("档案\n目录") << int(Qt::LeftToRight) << true;
        QTest::newRow("right to left asked") << QStringLiteral("Archive") << int(Qt::RightToLeft) << false;
        QTest::newRow("hebrew") << QStringLiteral("ab שלום") << int(Qt::LayoutDirectionAuto) << false;
        QTest::newRow("arabic") << QStringLiteral("سلام") << int(Qt::LeftToRight) << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << int(Qt::LayoutDirectionAuto) << false;
        QTest::newRow("carriage return") << QStringLiteral("a\r\nb") << int(Qt::LayoutDirectionAuto) << false;
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << int(Qt::LayoutDirectionAuto) << false;
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << int(Qt::LayoutDirectionAuto) << false;
        QTest::newRow("object") << QStringLiteral("a\ufffcb") << int(Qt::LayoutDirectionAuto) << false;
        // QString stores this character as two surrogate code units, so a check that goes unit by
        // unit meets a surrogate here and not a letter.
        QTest::newRow("outside the basic plane") << QStringLiteral("𠀀") << int(Qt::LayoutDirectionAuto) << false;
    }
    // handles() is asked on the class, with the text and direction alone; no font, width or layout
    // is needed for the answer.
    void refusesWhatTheDocumentTreatsApart()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(bool, handled);
        QCOMPARE(PlainTextLayout::handles(text, Qt::LayoutDirection(direction)), handled);
    }

    void invalidWhereADocumentWouldWiden()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(35);
        const QString word = QStringLiteral("unbreakable_word");
        // At 35 pixels the word is wider than the box of 80, and neither of these wrap modes may
        // split it. The layout has to call itself invalid, since its line would stick out of the
        // box.
        QVERIFY(!PlainTextLayout(word, font, option(Qt::AlignLeft, QTextOption::WordWrap), 80).valid());
        QVERIFY(!PlainTextLayout(word, font, option(Qt::AlignLeft, QTextOption::NoWrap), 80).valid());
        // The same word in the same box is valid once it may be broken at any character, so it is
        // the wrap mode that decides and not the word.
        QVERIFY(PlainTextLayout(word, font, option(Qt::AlignLeft, QTextOption::WrapAtWordBoundaryOrAnywhere), 80)
                    .valid());
        // A width of 0 is refused even in the mode that can break anywhere.
        QVERIFY(!PlainTextLayout(word, font, option(Qt::AlignLeft, QTextOption::WrapAtWordBoundaryOrAnywhere), 0)
                     .valid());
    }

    // The rows pick glyphs that leave their line's usual area: accents above capitals, descenders
    // below, and slanted f and j that lean over their neighbours. The test sets the italic style
    // itself, for each row.
    void inkBoxHoldsThePaintedGlyphs_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::newRow("latin accents") << QStringLiteral("DejaVu Sans") << QStringLiteral("Åg|j ÿ\nÉq");
        QTest::newRow("chinese") << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("关于第1号档案，整理。");
        QTest::newRow("italic overhang") << QStringLiteral("DejaVu Serif") << QStringLiteral("ffff fjord");
    }
    void inkBoxHoldsThePaintedGlyphs()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFont font(family);
        font.setPixelSize(40);
        font.setItalic(true);
        // The box of 600 is painted from x 30 and ends at 630, inside the canvas, so the image
        // does not cut ink that the box should be measured against.
        const PlainTextLayout layout(text, font, option(Qt::AlignHCenter, QTextOption::WordWrap), 600);
        QVERIFY(layout.valid());
        const QPointF origin(30, 40);
        // The leading :: is needed, because the variable being declared already hides the function
        // of the same name in its own initialiser.
        const QRect painted = inkBox(::painted(layout, origin));
        const QRectF ink = layout.inkBounds().translated(origin);
        QVERIFY(!painted.isEmpty());
        // A hinted glyph stands up to a pixel off its outline; its antialiased edge fills the
        // pixel the outline ends in.
        QVERIFY2(ink.adjusted(-1, -1, 1, 1).toAlignedRect().contains(painted),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4, painted %5,%6 %7x%8")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                .arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())));
        // Tight: the box is not the lines' box.
        QVERIFY(ink.height() < layout.size().height());
        // Spaces and a break make lines that have height but leave no mark, so here the ink box
        // must be empty although the layout is not.
        QVERIFY(PlainTextLayout(QStringLiteral("   \n "), font, option(Qt::AlignLeft, QTextOption::WordWrap), 600)
                    .inkBounds()
                    .isEmpty());
    }

    // The runs kept for a line are the line's own, in every paragraph and line, before the ink
    // box is worked out from them and after.
    void glyphRunsAreTheLinesOwn()
    {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(30);
        // The doubled break gives an empty middle paragraph, which makes three blocks, and the
        // last paragraph is long enough to wrap at 260. The check on lineCount() makes sure that a
        // line other than a paragraph's first is compared.
        const PlainTextLayout layout(QStringLiteral("第1号 Archive 档案整理\n\nÅg 目录 A001-000042 wraps here"), font,
                                     option(Qt::AlignLeft, QTextOption::WrapAtWordBoundaryOrAnywhere), 260);
        QVERIFY(layout.valid());
        const std::vector<const QTextLayout *> blocks = layout.blocks();
        QCOMPARE(int(blocks.size()), 3);
        QVERIFY(blocks.back()->lineCount() > 1);
        // The first pass reads the runs before inkBounds() has been called on this layout; the
        // call that ends the pass lets the second compare them again afterwards.
        for (int pass = 0; pass < 2; ++pass) {
            for (int b = 0; b < int(blocks.size()); ++b) {
                for (int n = 0; n < blocks[b]->lineCount(); ++n) {
                    const QList<QGlyphRun> kept = layout.glyphRuns(b, n);
                    const QList<QGlyphRun> own = blocks[b]->lineAt(n).glyphRuns();
                    // A failing QCOMPARE leaves the test function, so the loop below can index
                    // both lists with the same r.
                    QCOMPARE(kept.size(), own.size());
                    for (int r = 0; r < own.size(); ++r) {
                        QCOMPARE(kept.at(r).glyphIndexes(), own.at(r).glyphIndexes());
                        QCOMPARE(kept.at(r).positions(), own.at(r).positions());
                        QCOMPARE(kept.at(r).rawFont(), own.at(r).rawFont());
                    }
                }
            }
            QVERIFY(!layout.inkBounds().isEmpty());
        }
    }

    // Each row changes one thing the layout depends on: the cache must lay it out anew, as
    // the uncached layout does, and hand the first layout back for the first key only.
    void cacheHandsOutOnlyTheLayoutOfItsKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        // A QTextOption can be a table column because it is declared as a metatype at the top.
        QTest::addColumn<QTextOption>("textOption");
        QTest::addColumn<qreal>("width");
        // Text, font, option and width 300 repeat the first request made in the test function.
        // Change one place without the other and the "same key" row no longer asks for the same
        // layout.
        const QString text = QStringLiteral("档号 A001-00001 Wide");
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        const QTextOption wrapping = option(Qt::AlignLeft, QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The change is applied to a copy, so a row differs from the base font in one property and
        // the rows after it still start from the unchanged font.
        auto changed = [&font](auto change) {
            QFont other = font;
            change(other);
            return other;
        };
        QTest::newRow("same key") << text << font << wrapping << qreal(300);
        QTest::newRow("text") << QStringLiteral("档号 A001-00002 Wide") << font << wrapping << qreal(300);
        QTest::newRow("trailing space") << text + QLatin1Char(' ') << font << wrapping << qreal(300);
        QTest::newRow("width") << text << font << wrapping << qreal(150);
        QTest::newRow("pixel size") << text << changed([](QFont &f) { f.setPixelSize(31); }) << wrapping << qreal(300);
        QTest::newRow("family") << text << changed([](QFont &f) { f.setFamily(QStringLiteral("DejaVu Serif")); })
                                << wrapping << qreal(300);
        QTest::newRow("bold") << text << changed([](QFont &f) { f.setBold(true); }) << wrapping << qreal(300);
        QTest::newRow("italic") << text << changed([](QFont &f) { f.setItalic(true); }) << wrapping << qreal(300);
        QTest::newRow("letter spacing")
            << text << changed([](QFont &f) { f.setLetterSpacing(QFont::AbsoluteSpacing, 4); }) << wrapping
            << qreal(300);
        QTest::newRow("alignment") << text << font << option(Qt::AlignRight, QTextOption::WrapAtWordBoundaryOrAnywhere)
                                   << qreal(300);
        QTest::newRow("wrap mode") << text << font << option(Qt::AlignLeft, QTextOption::NoWrap) << qreal(300);
    }
    void cacheHandsOutOnlyTheLayoutOfItsKey()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(QTextOption, textOption);
        QFETCH(qreal, width);
        QFont firstFont(QStringLiteral("DejaVu Sans"));
        firstFont.setPixelSize(30);
        const QString firstText = QStringLiteral("档号 A001-00001 Wide");
        const QTextOption firstOption = option(Qt::AlignLeft, QTextOption::WrapAtWordBoundaryOrAnywhere);
        PlainTextLayout::Cache cache;
        const auto first = cache.layout(firstText, firstFont, firstOption, 300);
        const auto asked = cache.layout(text, font, textOption, width);
        // The tag is a C string, so it is wrapped in a QByteArray to compare the characters and
        // not the addresses.
        const bool sameKey = QByteArray(QTest::currentDataTag()) == "same key";
        // This compares which layout was handed out, not what it contains: the same one for the
        // same key, another one for the rest.
        QCOMPARE(asked == first, sameKey);
        QCOMPARE(cache.layout(text, font, textOption, width), asked);
        // The repeated request just above must not have added an entry, so the cache holds 1
        // layout for the equal key and 2 otherwise.
        QCOMPARE(cache.size(), sameKey ? 1 : 2);

        // A layout built without the cache is the measure here. A key that ignored one of the
        // changed settings would hand out a layout differing from this one.
        const PlainTextLayout fresh(text, font, textOption, width);
        QCOMPARE(asked->valid(), fresh.valid());
        QCOMPARE(asked->size(), fresh.size());
        QCOMPARE(asked->inkBounds(), fresh.inkBounds());
        QCOMPARE(::painted(*asked, QPointF(10, 20)), ::painted(fresh, QPointF(10, 20)));
    }

    // The cache keeps at most its capacity, the layouts used last; one handed out stays whole
    // while it is held.
    void cacheKeepsToItsCapacity()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(20);
        const QTextOption wrapping = option(Qt::AlignLeft, QTextOption::WordWrap);
        PlainTextLayout::Cache cache(4);
        // This layout is kept in a variable and not asked for again inside the loop, so ten newer
        // texts compete with it for the four places.
        const auto held = cache.layout(QStringLiteral("held"), font, wrapping, 200);
        const QRectF heldInk = held->inkBounds();
        for (int i = 0; i < 10; ++i) {
            cache.layout(QStringLiteral("text %1").arg(i), font, wrapping, 200);
            QVERIFY(cache.size() <= 4);
        }
        const auto last = cache.layout(QStringLiteral("text 9"), font, wrapping, 200);
        QCOMPARE(cache.layout(QStringLiteral("text 9"), font, wrapping, 200), last);
        // These checks read the held layout after the loop has filled the cache well past its four
        // places. Its ink box must equal the one noted earlier, and its size that of a new layout
        // of the same text.
        QCOMPARE(held->inkBounds(), heldInk);
        QCOMPARE(held->size(), PlainTextLayout(QStringLiteral("held"), font, wrapping, 200).size());
    }

    // A text item shorter than its line: the glyphs that reach below are cut at the item's edge,
    // those that fit are painted whole, on the canvas around the item too.
    void paintedItemKeepsItsTextInside()
    {
        Tabulon::TextItem item;
        item.setItemMode(Tabulon::PreviewMode);
        item.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        // inkBox() counts every non-white pixel, so the background is kept transparent and the
        // measured box is that of the text.
        item.setBackgroundMode(Tabulon::BaseDesignIntf::TransparentMode);
        item.setSize(QSizeF(500, 40));
        item.setContent(QStringLiteral("Ågjpqy"));
        // The canvas is 200 high and the item 40, so glyphs that ran out of the item would still
        // land on the canvas and be found. The last row inside the item is 39.
        const QRect cut = inkBox(Fixtures::renderItemOnCanvas(&item, QSize(600, 200)));
        QVERIFY(!cut.isEmpty());
        QVERIFY(cut.bottom() < 40);

        item.setSize(QSizeF(500, 150));
        const QRect whole = inkBox(Fixtures::renderItemOnCanvas(&item, QSize(600, 200)));
        // With room to spare the same text reaches below row 40, which proves that the first
        // rendering really had something to cut. The equal top shows that the smaller height
        // neither moved the text nor took anything from above.
        QVERIFY(whole.bottom() > 40);
        QCOMPARE(whole.top(), cut.top());
    }
};

// Fonts and painting need an application object with GUI support, which this macro creates before
// running the tests. The moc output is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(PlainTextLayoutTest)
#include "tst_plaintextlayout.moc"
