#pragma once

#include <QPlainTextEdit>
#include <QWidget>

class QCompleter;

namespace Tabulon {

class CodeEditor;

// The line-number gutter at the left of a code editor.
class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(CodeEditor *editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeEditor *codeEditor;
};

// The plain-text editor report scripts are written in: script colouring, line numbers, the
// current line and the bracket left of the cursor marked, and completion from an outside completer
// (typed prefixes of three characters, or any prefix on Ctrl+Space).
class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CodeEditor(QWidget *parent = nullptr);
    // Not owned; null forgets the completer.
    void setCompleter(QCompleter *c);
    QCompleter *currentCompleter() const { return completer; }
    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent *event);
    // The word before the cursor that completion matches: back to the last end-of-word character.
    QString textUnderCursor() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private slots:
    void insertCompletion(const QString &completion);
    void updateLineNumberAreaWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(const QRect &rect, int dy);
    void matchParentheses();

private:
    QList<QTextEdit::ExtraSelection> currentLineSelections() const;
    // Searches the bracket records from record start of the block on, forward or backward across
    // lines, for the partner of character at depth 0 and marks it; lastRecord starts a block at
    // its last record.
    static constexpr int lastRecord = -2;
    bool findPartner(QTextBlock block, char character, int start, bool forward);
    void markBracket(int position);

    QCompleter *completer = nullptr;
    LineNumberArea *lineNumberArea;
};

} // namespace Tabulon
