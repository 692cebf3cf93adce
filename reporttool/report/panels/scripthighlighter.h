#pragma once

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextBlockUserData>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

namespace Tabulon {

// One bracket of a script line: the bracket character and its offset in the line.
struct ParenthesisMark
{
    char character;
    int position;
};

// The brackets of one highlighted line, in position order, for the code editor's bracket matching.
class TextBlockData : public QTextBlockUserData
{
public:
    QVector<ParenthesisMark> parentheses() const { return m_parentheses; }
    // Keeps the records ordered by position.
    void insert(const ParenthesisMark &mark);

private:
    QVector<ParenthesisMark> m_parentheses;
};

// Colours report scripts line by line with a table-driven lexer: numbers, strings, keywords and
// comments (a block comment carries over to the next lines through the block state), and records
// the brackets of every line. The colours follow whether the application palette is dark when the
// highlighter is made.
class ScriptHighlighter : public QSyntaxHighlighter
{
public:
    enum LexerState {
        Start = 0,
        MaybeKeyword,
        Code,
        MaybeComment,
        LineComment,
        BlockComment,
        MaybeBlockCommentEnd,
        DoubleQuoted,
        SingleQuoted,
        BacktickQuoted,
        MaybeNumber,
        Separator
    };

    explicit ScriptHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    class Line;

    QTextCharFormat numberFormat;
    QTextCharFormat stringFormat;
    QTextCharFormat keywordFormat;
    QTextCharFormat commentFormat;
    QSet<QString> keywords;
};

} // namespace Tabulon
