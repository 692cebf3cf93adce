/*
 * Runs script text through a ScriptHighlighter attached to a QTextDocument and compares what it
 * leaves on the text blocks with expected strings. Three channels are read back: the format ranges
 * of each block's layout, the block's user state, and its user data with the bracket marks. Each
 * test attaches the highlighter first and sets the text afterwards, so the results come from its
 * reaction to edits. Colours are compared as letters that fit the light palette; the palette test
 * compares colour names instead.
 */
#include "scripthighlighter.h"

#include <QApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

using namespace Tabulon;

namespace {

// The light palette's colours, by the letter the tests write for them.
QChar letterOf(const QTextCharFormat &format)
{
    // QColor::name() returns "#rrggbb" in lower case, so the literals below have to be lower case
    // to match. A colour that is not listed falls through to '.', the same letter as unformatted
    // text.
    const QString name = format.foreground().color().name();
    if (name == QLatin1String("#45c5d5"))
        return QLatin1Char('k');
    if (name == QLatin1String("#ff6aad"))
        return QLatin1Char('n');
    if (name == QLatin1String("#b27f40"))
        return QLatin1Char('s');
    // The comment colour counts only together with italics. Without them the result is '?', a
    // letter no expected string contains, so a lost italic fails the test.
    if (name == QLatin1String("#a8aaab"))
        return format.fontItalic() ? QLatin1Char('c') : QLatin1Char('?');
    return QLatin1Char('.');
}

// One letter per character of the line: k keyword, n number, s string, c comment, . plain.
QString coloursOf(const QTextBlock &block)
{
    // QTextBlock::length() includes the block separator, hence the minus one: an empty line has
    // length 1 and gives an empty string.
    QString letters(block.length() - 1, QLatin1Char('.'));
    // A syntax highlighter puts its formats on the block's layout, not into the document's own
    // character formats, so they have to be read from there. Positions without a range keep their
    // '.'.
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        for (int i = range.start; i < range.start + range.length && i < letters.size(); ++i)
            letters[i] = letterOf(range.format);
    return letters;
}

// Writes each mark as its character followed by its position in the line, so "f(a[1]" becomes "(1
// [3 ]5". A block without user data gives "none", which keeps it apart from a block whose data
// holds no marks and gives an empty string.
QString bracketsOf(const QTextBlock &block)
{
    const auto *data = static_cast<TextBlockData *>(block.userData());
    if (!data)
        return QStringLiteral("none");
    QStringList marks;
    for (const ParenthesisMark &mark : data->parentheses())
        marks << QStringLiteral("%1%2").arg(QLatin1Char(mark.character)).arg(mark.position);
    return marks.join(QLatin1Char(' '));
}

// A document tells of its edits only once it is laid out, as in an editor; the highlighter defers
// its first pass to the event loop and then follows every edit.
void attachHighlighter(QTextDocument &document)
{
    document.documentLayout();
    new ScriptHighlighter(&document);
    QCoreApplication::processEvents();
}

} // namespace

class TestScriptHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void colouring_data();
    void colouring();
    void blockStates_data();
    void blockStates();
    void bracketRecords();
    void commentOpenedLaterRecoloursTheRest();
    void paletteChoice_data();
    void paletteChoice();
    void longScriptIsHighlightedToTheEnd();
};

void TestScriptHighlighter::colouring_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // A braced list cannot stand to the right of operator<<, so the rows pass through this lambda,
    // whose parameter turns the list into a QStringList.
    auto row = [](const char *name, const QString &text, const QStringList &expected) {
        QTest::newRow(name) << text << expected;
    };
    // Traced by position: "var" fills 0 to 2, "10" stands at 8 and 9, and the comment runs from 12
    // to 18, which gives seven c's.
    row("keyword number comment", "var x = 10; // note", {"kkk.....nn..ccccccc"});
    row("keyword at line end", "x = return", {"....kkkkkk"});
    row("longer word is no keyword", "returned return1", {"................"});
    row("underscore separates keywords", "do_this", {"kk.kkkk"});
    row("keywords are case-sensitive", "Var VAR var", {"........kkk"});
    row("block comment across lines", "/* a\nb */ c", {"cccc", "cccc.."});
    row("comment keeps going", "/* 2*3\n4 */", {"cccccc", "cccc"});
    // The second of the two stars closes the comment together with the slash, so the first eight
    // characters are comment and " y" is plain again.
    row("comment ends at first close", "/* x **/ y", {"cccccccc.."});
    row("comment after word with digit", "x1//c", {"..ccc"});
    row("comment after division", "a/b//c", {"...ccc"});
    row("escaped apostrophe", "'it\\'s' x", {"sssssss.."});
    // Without the C++ escapes the text is "a\\" and then b. The second backslash is itself
    // escaped, so it does not protect the quote, and the string ends after five characters.
    row("two trailing backslashes", "\"a\\\\\" b", {"sssss.."});
    row("escaped quote inside literal", "\"a\\\"b\" c", {"ssssss.."});
    row("backtick literal", "`if` if", {"ssss.kk"});
    row("keyword inside string", "\"var\"", {"sssss"});
    // Digits that run into letters are not a number: "10px" and the space give five dots, and only
    // the free-standing 12 is coloured.
    row("number then letter", "10px 12", {".....nn"});
    row("number before division", "10/2", {"nn.n"});
    row("word after slash", "/return", {"......."});
    row("empty line inside comment", "/* a\n\nb */", {"cccc", "", "cccc"});
    row("line comment ends with line", "// if\nif", {"ccccc", "kk"});
    row("non-Latin-1 letters", QString::fromUtf8("变量 var"), {"...kkk"});
}

void TestScriptHighlighter::colouring()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QTextDocument document;
    attachHighlighter(document);
    document.setPlainText(text);
    QStringList lines;
    // Collecting all lines before comparing also checks the number of blocks, since QCOMPARE fails
    // on lists of different length.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines << coloursOf(block);
    QCOMPARE(lines, expected);
}

void TestScriptHighlighter::blockStates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("states");
    // State 5 marks a line that ends inside an open block comment. The value -1, which is also
    // what QTextBlock reports when no state was set, marks a line that ends outside one.
    QTest::newRow("closed on next line") << "/* a\nb */ c" << QList<int>{5, -1};
    QTest::newRow("still open") << "/* 2*3\n4 */" << QList<int>{5, -1};
    QTest::newRow("empty line inside") << "/* a\n\nb */\nx" << QList<int>{5, 5, -1, -1};
    QTest::newRow("closed on its line") << "/* x */\ny" << QList<int>{-1, -1};
    QTest::newRow("no comment") << "a\n\nb" << QList<int>{-1, -1, -1};
    // The first comment closes on its line but a second one opens, so the line still ends in state
    // 5, and "c" inherits it because nothing closes the comment.
    QTest::newRow("reopened after close") << "/* a */ /* b\nc" << QList<int>{5, 5};
}

void TestScriptHighlighter::blockStates()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, states);
    QTextDocument document;
    attachHighlighter(document);
    document.setPlainText(text);
    QList<int> actual;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        actual << block.userState();
    QCOMPARE(actual, states);
}

void TestScriptHighlighter::bracketRecords()
{
    QTextDocument document;
    attachHighlighter(document);
    // In the third line the bracket inside the string stands at 1 and the one inside the comment
    // at 7. The fourth line has text but no brackets, and so shows the difference between empty
    // data and no data.
    document.setPlainText(QStringLiteral("f(a[1], {b})\n\n\"(\" // ]\nx = 1;"));
    QCOMPARE(bracketsOf(document.findBlockByNumber(0)), QStringLiteral("(1 [3 ]5 {8 }10 )11"));
    QCOMPARE(bracketsOf(document.findBlockByNumber(1)), QStringLiteral("none"));
    // Brackets inside strings and comments are recorded too.
    QCOMPARE(bracketsOf(document.findBlockByNumber(2)), QStringLiteral("(1 ]7"));
    QCOMPARE(bracketsOf(document.findBlockByNumber(3)), QString());

    // A line emptied later keeps no brackets of its earlier text.
    QTextCursor cursor(document.findBlockByNumber(0));
    // The selection stops before the block separator, so the first line stays in the document as
    // an empty block and the numbers of the later blocks do not shift.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(bracketsOf(document.findBlockByNumber(0)), QStringLiteral("none"));
}

void TestScriptHighlighter::commentOpenedLaterRecoloursTheRest()
{
    QTextDocument document;
    attachHighlighter(document);
    document.setPlainText(QStringLiteral("a\nvar b\nc */ if"));
    QCOMPARE(coloursOf(document.findBlockByNumber(1)), QStringLiteral("kkk.."));
    // The edit touches the first line alone. The later lines change because its end state goes
    // from -1 to 5, and QSyntaxHighlighter carries on into the following blocks as long as the
    // state changes.
    QTextCursor(document.begin()).insertText(QStringLiteral("/*"));
    QCOMPARE(coloursOf(document.findBlockByNumber(1)), QStringLiteral("ccccc"));
    QCOMPARE(coloursOf(document.findBlockByNumber(2)), QStringLiteral("cccc.kk"));
}

void TestScriptHighlighter::paletteChoice_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QStringList>("colours");
    // keyword, number, string, comment
    QTest::newRow("dark") << QColor(0x303030)
                          << QStringList{"#cd5125", "#45c6d1", QColor(Qt::darkGreen).name(), "#80807e"};
    QTest::newRow("light") << QColor(0xefefef) << QStringList{"#45c5d5", "#ff6aad", "#b27f40", "#a8aaab"};
}

void TestScriptHighlighter::paletteChoice()
{
    QFETCH(QColor, window);
    QFETCH(QStringList, colours);
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, window);
    // The window colour has to be in place before the highlighter is attached. The saved palette
    // returns before any text is set, so the test also shows that the colours are settled by the
    // time attachHighlighter() returns.
    QApplication::setPalette(palette);
    QTextDocument document;
    attachHighlighter(document);
    QApplication::setPalette(saved);
    document.setPlainText(QStringLiteral("if 1 'a' //c"));
    const QVector<QTextLayout::FormatRange> ranges = document.begin().layout()->formats();
    auto colourAt = [&](int position) {
        for (const QTextLayout::FormatRange &range : ranges)
            if (position >= range.start && position < range.start + range.length)
                return range.format.foreground().color().name();
        return QString();
    };
    // In "if 1 'a' //c" the keyword starts at 0, the number at 3, the string at 5 and the comment
    // at 9; position 10 lies inside the comment. That start of 9 is also how the loop below picks
    // out the one range that must be italic.
    QCOMPARE((QStringList{colourAt(0), colourAt(3), colourAt(5), colourAt(10)}), colours);
    for (const QTextLayout::FormatRange &range : ranges)
        QCOMPARE(range.format.fontItalic(), range.start == 9);
}

void TestScriptHighlighter::longScriptIsHighlightedToTheEnd()
{
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << (i % 100 == 0 ? QStringLiteral("/* part %1").arg(i)
                  : i % 100 == 1 ? QStringLiteral("end */ var v%1 = f(%1);").arg(i)
                                 : QStringLiteral("var v%1 = f(%1); // step").arg(i));
    QTextDocument document;
    attachHighlighter(document);
    document.setPlainText(lines.join(QLatin1Char('\n')));
    QCOMPARE(document.blockCount(), 10000);
    int highlighted = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString letters = coloursOf(block);
        const bool expected = block.blockNumber() % 100 == 0 ? letters.startsWith(QLatin1String("cccc"))
                              : block.blockNumber() % 100 == 1 ? letters.startsWith(QLatin1String("cccccc.kkk"))
                                                               : letters.startsWith(QLatin1String("kkk"))
                                                                     && letters.endsWith(QLatin1String("ccccccc"));
        if (expected && block.userData())
            ++highlighted;
    }
    QCOMPARE(highlighted, 10000);
}

QTEST_MAIN(TestScriptHighlighter)
#include "tst_scripthighlighter.moc"
