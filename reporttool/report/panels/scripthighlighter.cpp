/*
 * Walks a script line through a lexer state table and colours the run of characters collected
 * since the current token began. highlightBlock() picks the starting state from the previous
 * block, lets a temporary Line do the walk, then attaches the line's brackets as block user data.
 * In Line, run() looks up the next state and hands changes to enter(), which starts a token or
 * passes a finished one to leave(); colour() repaints comments and strings as they grow, and
 * finish() deals with a token that the end of the line cuts off. A block comment is the one state
 * handed on to the next line.
 */
#include "scripthighlighter.h"

#include "reporthelpers.h"

#include <QPalette>
#include <QTextDocument>

namespace Tabulon {

namespace {

// These values are the column numbers of the transition table, so reordering them or adding one
// means changing every row too.
enum CharClass {
    Space = 0,
    Letter,
    Digit,
    Hash,
    Slash,
    Asterisk,
    Bracket,
    DoubleQuote,
    Apostrophe,
    Backtick,
    Other,
    Backslash
};

// Must match the number of LexerState values, whose order is the row order of the table.
constexpr int stateCount = 12;
constexpr int classCount = 12;

// Next lexer state by current state (rows) and class of the next character (columns).
constexpr int transitions[stateCount][classCount] = {
    {11, 1, 10, 11, 3, 11, 11, 7, 8, 9, 11, 11},  // Start
    {11, 1, 2, 11, 3, 11, 11, 7, 8, 9, 11, 11},   // MaybeKeyword
    {11, 2, 2, 11, 3, 11, 11, 7, 8, 9, 11, 11},   // Code
    {11, 2, 10, 2, 4, 5, 2, 7, 8, 9, 11, 2},      // MaybeComment
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},         // LineComment
    {5, 5, 5, 5, 5, 6, 5, 5, 5, 5, 5, 5},         // BlockComment
    {5, 5, 5, 5, 11, 6, 5, 5, 5, 5, 5, 5},        // MaybeBlockCommentEnd
    {7, 7, 7, 7, 7, 7, 7, 11, 7, 7, 7, 7},        // DoubleQuoted
    {8, 8, 8, 8, 8, 8, 8, 8, 11, 8, 8, 8},        // SingleQuoted
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 11, 9, 9},        // BacktickQuoted
    {11, 2, 10, 11, 3, 11, 11, 7, 8, 9, 11, 2},   // MaybeNumber
    {11, 1, 10, 11, 3, 11, 11, 7, 8, 9, 11, 11},  // Separator
};

const char *const keywordList[] = {
    "do", "if", "in", "for", "int", "new", "try", "var", "byte", "case", "char", "else", "enum",
    "goto", "long", "null", "this", "true", "void", "with", "break", "catch", "class", "const",
    "false", "final", "float", "short", "super", "throw", "while", "delete", "double", "export",
    "import", "native", "public", "return", "static", "switch", "throws", "typeof", "boolean",
    "default", "extends", "finally", "package", "private", "abstract", "continue", "debugger",
    "function", "volatile", "interface", "protected", "transient", "implements", "instanceof",
    "synchronized", "let"};

CharClass classOf(QChar c)
{
    // toLatin1() gives 0 for a character outside Latin-1, which then reaches the tests below; a
    // Cyrillic letter still counts as Letter there. A tab ends up as Other, whose column equals
    // that of Space in every row.
    switch (c.toLatin1()) {
    case ' ': return Space;
    case '#': return Hash;
    case '/': return Slash;
    case '*': return Asterisk;
    case '(': case ')': case '[': case ']': case '{': case '}': return Bracket;
    case '"': return DoubleQuote;
    case '\'': return Apostrophe;
    case '`': return Backtick;
    case '\\': return Backslash;
    default: break;
    }
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return Digit;
    return c.isLetter() ? Letter : Other;
}

bool isQuoted(int state)
{
    return state == ScriptHighlighter::DoubleQuoted || state == ScriptHighlighter::SingleQuoted
           || state == ScriptHighlighter::BacktickQuoted;
}

QTextCharFormat foreground(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    return format;
}

// Searches for one bracket character after another, so marks arrive out of line order and insert()
// has to sort them. Brackets inside strings and comments are recorded as well.
void recordBrackets(const QString &text, TextBlockData *data)
{
    static const char pairs[] = "(){}[]";
    for (const char *bracket = pairs; *bracket; ++bracket) {
        for (int at = text.indexOf(QLatin1Char(*bracket)); at >= 0;
             at = text.indexOf(QLatin1Char(*bracket), at + 1))
            data->insert({*bracket, at});
    }
}

} // namespace

// For "([)]" the marks arrive with offsets 0, 2, 1, 3; the third goes in front of the mark at 2.
void TextBlockData::insert(const ParenthesisMark &mark)
{
    auto place = m_parentheses.begin();
    while (place != m_parentheses.end() && place->position < mark.position)
        ++place;
    m_parentheses.insert(place, mark);
}

// The lexer's walk over one line: the buffer is the run of characters ending at the current one.
class ScriptHighlighter::Line
{
public:
    Line(ScriptHighlighter *owner, const QString &text, int state)
        : h(owner), text(text), state(state)
    {
    }

    // Traced for "if (": 'i' enters MaybeKeyword with length 1, 'f' makes it 2, and the space
    // makes it 3 and enters Separator, where leave() looks up the two characters before the space
    // and colours them.
    void run()
    {
        bool escapeNext = false;
        for (i = 0; i < text.size(); ++i) {
            const bool escaped = escapeNext;
            // A backslash that is itself escaped does not escape what follows: in "a\\" the
            // closing quote still ends the string, while in "a\"b" the middle quote is skipped.
            escapeNext = !escaped && text.at(i) == QLatin1Char('\\');
            int next = transitions[state][classOf(text.at(i))];
            if (escaped && isQuoted(state))
                next = state;
            ++length;
            if (next != state)
                enter(next);
            else if (state == BlockComment)
                h->setCurrentBlockState(BlockComment);
            if (colours)
                colour();
            colours = true;
        }
        finish();
    }

private:
    // The run ends at offset i, so with i = 5 and a count of 2 it starts at offset 4.
    void format(int count, const QTextCharFormat &f) { h->setFormat(i - count + 1, count, f); }
    // Leaves out the current character, which ended the token but does not belong to it.
    void formatLessLast(const QTextCharFormat &f) { h->setFormat(i - length + 1, length - 1, f); }

    void enter(int next)
    {
        const int old = state;
        state = next;
        switch (next) {
        // The character just read is the first of a new token, so whatever the buffer held before
        // is dropped.
        case MaybeKeyword: case DoubleQuoted: case SingleQuoted: case BacktickQuoted: case MaybeNumber:
            length = 1;
            break;
        case MaybeComment:
            // In "4/2" the slash ends the number without passing through Separator, so the 4 has
            // to be coloured here.
            if (old == MaybeNumber)
                formatLessLast(h->numberFormat);
            length = 1;
            colours = false;
            break;
        case BlockComment:
            h->setCurrentBlockState(BlockComment);
            // An asterisk inside the comment was not followed by a slash, so the characters held
            // back since then are coloured now and the count restarts.
            if (old == MaybeBlockCommentEnd) {
                format(length, h->commentFormat);
                length = 0;
            }
            break;
        case Separator:
            leave(old);
            break;
        default:
            break;
        }
    }

    // A token ended at the separator just read.
    void leave(int old)
    {
        if (old == MaybeKeyword) {
            // The whole word has to match. A word with a digit, such as "var1", has moved on to
            // Code and is not looked up.
            if (h->keywords.contains(text.mid(i - length + 1, length - 1)))
                formatLessLast(h->keywordFormat);
        } else if (old == MaybeBlockCommentEnd) {
            format(length, h->commentFormat);
            // The comment closed on this line, so the next line must not start inside it; a later
            // comment opened on the same line sets the state again.
            h->setCurrentBlockState(-1);
        } else if (isQuoted(old)) {
            // The closing quote is part of the string, so the full length is coloured, unlike
            // keywords and numbers.
            format(length, h->stringFormat);
        } else if (old == MaybeNumber) {
            formatLessLast(h->numberFormat);
        } else {
            return;
        }
        length = 0;
    }

    void colour()
    {
        if (length == 0)
            return;
        if (state == LineComment || state == BlockComment)
            format(length, h->commentFormat);
        else if (isQuoted(state))
            format(length, h->stringFormat);
    }

    void finish()
    {
        // The loop leaves i one past the end, while format() counts back from the last character.
        // For "x = 12" i becomes 5 and the number is coloured from offset 4.
        i = text.size() - 1;
        if (length == 0)
            return;
        if (state == MaybeKeyword && h->keywords.contains(text.right(length)))
            format(length, h->keywordFormat);
        else if (state == MaybeNumber)
            format(length, h->numberFormat);
    }

    ScriptHighlighter *h;
    // Refers to the caller's string, so a Line must not outlive the highlightBlock() call that
    // makes it.
    const QString &text;
    int state;
    int i = 0;
    // Characters in the current run, including the one at i; 0 means that the last token has
    // already been coloured.
    int length = 0;
    bool colours = true;
};

ScriptHighlighter::ScriptHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    for (const char *word : keywordList)
        keywords.insert(QLatin1String(word));
    const bool dark = isDarkColor(QPalette().color(QPalette::Window));
    numberFormat = foreground(QColor(dark ? "#45c6d1" : "#ff6aad"));
    stringFormat = foreground(dark ? QColor(Qt::darkGreen) : QColor("#b27f40"));
    keywordFormat = foreground(QColor(dark ? "#cd5125" : "#45c5d5"));
    commentFormat = foreground(QColor(dark ? "#80807e" : "#a8aaab"));
    commentFormat.setFontItalic(true);
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    // Cleared first, so that a line counts as ending in a block comment just when the walk sets
    // that state again.
    setCurrentBlockState(-1);
    const int previous = previousBlockState();
    if (text.isEmpty()) {
        if (previous == BlockComment)
            setCurrentBlockState(BlockComment);
        // A line emptied by an edit must not keep the brackets it had.
        setCurrentBlockUserData(nullptr);
        return;
    }
    // -1 means that no comment is carried over, also for the first line. An unclosed quote sets no
    // block state, so the line after it begins at Start.
    Line(this, text, previous != -1 ? previous : Start).run();
    auto *data = new TextBlockData;
    recordBrackets(text, data);
    // The block takes ownership of the data and deletes what it held before.
    setCurrentBlockUserData(data);
}

} // namespace Tabulon
