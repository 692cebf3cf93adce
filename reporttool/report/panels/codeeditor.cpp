/*
 * Implements the script editor's gutter painting, completion and bracket matching on top of
 * QPlainTextEdit. A key press first goes to the base editor, then the text left of the cursor
 * becomes the completion prefix, and a chosen completion comes back through insertCompletion.
 * Bracket matching reads records stored as user data on the text blocks, so no line is parsed
 * here. The current-line band and the bracket marks share the widget's single list of extra
 * selections: highlightCurrentLine and matchParentheses replace that list, markBracket adds to it.
 */
#include "codeeditor.h"

#include "scripthighlighter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace Tabulon {

namespace {

// The dot and the underscore are not in this list, so a qualified name such as orders.price is
// completed as one word.
const QString endOfWord = QStringLiteral("~!@#$%^&*()+{}|:\"<>?,/;'[]\\-=");

bool isOpening(char c) { return c == '(' || c == '[' || c == '{'; }

// Works in both directions, so findPartner can use it whether it searches forward from an opening
// bracket or backward from a closing one. Other characters give 0.
char partnerOf(char c)
{
    switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    default: return 0;
    }
}

// A block without user data yields an empty list, which lets findPartner walk across such lines
// instead of stopping at them.
QVector<ParenthesisMark> bracketsOf(const QTextBlock &block)
{
    // The cast is unchecked: whatever is set as user data on this document's blocks has to be a
    // TextBlockData.
    const auto *data = static_cast<TextBlockData *>(block.userData());
    return data ? data->parentheses() : QVector<ParenthesisMark>();
}

bool isCompletionShortcut(const QKeyEvent *e)
{
    // Control is tested as one bit of the modifiers, so Ctrl+Shift+Space counts as the shortcut
    // too.
    return (e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_Space;
}

} // namespace

LineNumberArea::LineNumberArea(CodeEditor *editor) : QWidget(editor), codeEditor(editor) {}

QSize LineNumberArea::sizeHint() const { return QSize(codeEditor->lineNumberAreaWidth(), 0); }

// The painting is done by the editor because the block geometry it needs comes from protected
// members of QPlainTextEdit.
void LineNumberArea::paintEvent(QPaintEvent *event) { codeEditor->paintLineNumbers(event); }

CodeEditor::CodeEditor(QWidget *parent) : QPlainTextEdit(parent), lineNumberArea(new LineNumberArea(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightCurrentLine);
    // A new document announces no change of its block count, so the first margin is set by hand.
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    highlightCurrentLine();
    new ScriptHighlighter(document());
    // Connected after highlightCurrentLine on purpose: slots run in the order of connection, and
    // highlightCurrentLine replaces the whole selection list, so run last it would wipe the
    // bracket marks.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::matchParentheses);
}

void CodeEditor::setCompleter(QCompleter *c)
{
    if (!c) {
        completer = nullptr;
        return;
    }
    // Setting the same completer again would otherwise connect it twice, and one choice would be
    // inserted twice.
    c->disconnect(this);
    completer = c;
    completer->setWidget(this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // QCompleter::activated is overloaded for a text and for a model index; the text form is
    // picked because insertCompletion takes the completed string.
    connect(completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &CodeEditor::insertCompletion);
}

// Room for the digits of the highest line number plus two more digit widths as padding. With 250
// lines the loop sees 250, then 25, and stops at 2, so digits is 3 and the gutter is five nines
// wide.
int CodeEditor::lineNumberAreaWidth() const
{
    int digits = 1;
    for (int count = qMax(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return (digits + 2) * fontMetrics().boundingRect(QLatin1Char('9')).width();
}

// Walks the blocks down from the first visible one, adding up their heights, and draws a number
// for those that touch the area to repaint. Blocks above that area are stepped over, and the loop
// ends at the first block that starts below it.
void CodeEditor::paintLineNumbers(QPaintEvent *event)
{
    QPainter painter(lineNumberArea);
    painter.fillRect(event->rect(), palette().color(QPalette::Window).darker(150));
    painter.setPen(palette().color(QPalette::Text));
    QTextBlock block = firstVisibleBlock();
    // Block numbers start at 0, hence the number + 1 when it is drawn.
    int number = block.blockNumber();
    // The content offset turns document coordinates into viewport coordinates, which keeps the
    // numbers level with their lines while the text is scrolled.
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    const int width = lineNumberArea->width();
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignCenter,
                             QString::number(number + 1));
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        // Counted for hidden blocks as well, so the lines after them keep their true numbers.
        ++number;
    }
}

QString CodeEditor::textUnderCursor() const
{
    // This is a copy, so selecting back to the start of the line does not move the cursor the user
    // sees.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    const QString line = cursor.selectedText();
    // Steps back from the cursor until the character before from ends a word. For "sum(orders.pr"
    // it stops after the bracket and the result is "orders.pr".
    int from = line.size();
    while (from > 0 && !endOfWord.contains(line.at(from - 1)))
        --from;
    return line.mid(from).trimmed();
}

void CodeEditor::keyPressEvent(QKeyEvent *e)
{
    // With the popup open these keys belong to the completer, which picks, moves or closes with
    // them. Ignoring the event leaves them to it; passed to the base class, Return would break the
    // line instead of accepting the entry.
    if (completer && completer->popup()->isVisible()) {
        switch (e->key()) {
        case Qt::Key_Escape: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return:
        case Qt::Key_Enter: case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
            e->ignore();
            return;
        default:
            break;
        }
    }
    // The shortcut is kept from the base editor, so asking for completions types no blank into the
    // script.
    const bool shortcut = completer && isCompletionShortcut(e);
    if (!shortcut)
        QPlainTextEdit::keyPressEvent(e);
    const bool ctrlOrShift = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // Pressing Ctrl or Shift alone produces no text and must leave an open popup as it is.
    if (!completer || (ctrlOrShift && e->text().isEmpty()))
        return;

    const QString prefix = textUnderCursor();
    // The shortcut skips these conditions and so completes a prefix of any length, even an empty
    // one. Ordinary typing needs three characters, and a typed end-of-word character closes the
    // popup.
    if (!shortcut) {
        const bool otherModifier = e->modifiers() != Qt::NoModifier && !ctrlOrShift;
        if (otherModifier || e->text().isEmpty() || prefix.size() < 3
            || endOfWord.contains(e->text().right(1))) {
            completer->popup()->hide();
            return;
        }
    }
    // The prefix is set again just when it changed, since doing so moves the selection in the
    // popup back to the first row.
    if (prefix != completer->completionPrefix()) {
        completer->setCompletionPrefix(prefix);
        completer->popup()->setCurrentIndex(completer->completionModel()->index(0, 0));
    }
    // When the first match is already what stands in the text, letter case included, there is
    // nothing left to complete.
    const QModelIndex first = completer->completionModel()->index(0, 0);
    if (first.isValid() && first.data(Qt::DisplayRole).toString() == prefix) {
        completer->popup()->hide();
        return;
    }
    // The popup opens at the cursor and is made wide enough for its longest entry plus the scroll
    // bar.
    QRect rect = cursorRect();
    rect.setWidth(completer->popup()->sizeHintForColumn(0)
                  + completer->popup()->verticalScrollBar()->sizeHint().width());
    completer->complete(rect);
}

void CodeEditor::focusInEvent(QFocusEvent *e)
{
    // One completer can serve several editors; the one that gains the focus claims it, and
    // insertCompletion relies on that.
    if (completer)
        completer->setWidget(this);
    QPlainTextEdit::focusInEvent(e);
}

void CodeEditor::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect contents = contentsRect();
    // Lays the gutter over the strip that the viewport margin leaves free at the left, so both
    // have to use the same width.
    lineNumberArea->setGeometry(QRect(contents.left(), contents.top(), lineNumberAreaWidth(), contents.height()));
}

void CodeEditor::insertCompletion(const QString &completion)
{
    // A shared completer reports a choice to each editor connected to it; those that do not hold
    // it at the moment must not insert.
    if (completer->widget() != this)
        return;
    QTextCursor cursor = textCursor();
    // The typed prefix is removed and the whole completion inserted, because matching ignores
    // case: a typed "ord" becomes "Orders" and not "orders".
    for (int i = 0; i < completer->completionPrefix().size(); ++i)
        cursor.deletePreviousChar();
    cursor.insertText(completion);
    setTextCursor(cursor);
}

// The new block count is not needed, as lineNumberAreaWidth asks the document itself.
void CodeEditor::updateLineNumberAreaWidth(int) { setViewportMargins(lineNumberAreaWidth(), 0, 0, 0); }

QList<QTextEdit::ExtraSelection> CodeEditor::currentLineSelections() const
{
    QList<QTextEdit::ExtraSelection> selections;
    // A read-only editor gets no current-line band, but matchParentheses still adds its marks to
    // the empty list.
    if (isReadOnly())
        return selections;
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QPalette().color(QPalette::Window).darker(100));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    // A full-width selection on a cursor that selects nothing paints the whole line; with the
    // user's selection kept it could cover several.
    line.cursor.clearSelection();
    selections.append(line);
    return selections;
}

void CodeEditor::highlightCurrentLine() { setExtraSelections(currentLineSelections()); }

void CodeEditor::updateLineNumberArea(const QRect &rect, int dy)
{
    // A non-zero dy means the text was scrolled, so the gutter's pixels are moved along; otherwise
    // just the changed strip is painted again.
    if (dy)
        lineNumberArea->scroll(0, dy);
    else
        lineNumberArea->update(0, rect.y(), lineNumberAreaWidth(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

// Marks the bracket directly left of the cursor together with its partner. Neither is marked when
// no partner is found.
void CodeEditor::matchParentheses()
{
    // Starts again from the current line alone, which removes the marks made for the previous
    // cursor position.
    setExtraSelections(currentLineSelections());
    const QTextBlock block = textCursor().block();
    if (!block.userData())
        return;
    const QVector<ParenthesisMark> marks = bracketsOf(block);
    // The cursor's column in its line. In "f(a)" with the cursor at the end p is 4, so the record
    // at position 3, the closing bracket, is the one looked up.
    const int p = textCursor().position() - block.position();
    for (int i = 0; i < marks.size(); ++i) {
        if (marks.at(i).position != p - 1)
            continue;
        const char c = marks.at(i).character;
        // The search begins at the neighbouring record, so the bracket does not count itself.
        // Going backward from record 0 the start is -1, which matches no record and sends the
        // search to the previous line; that is why lastRecord is -2.
        const bool found = isOpening(c) ? findPartner(block, c, i + 1, true) : findPartner(block, c, i - 1, false);
        if (found)
            markBracket(block.position() + marks.at(i).position);
    }
}

bool CodeEditor::findPartner(QTextBlock block, char character, int start, bool forward)
{
    const char partner = partnerOf(character);
    const int step = forward ? 1 : -1;
    // Counts brackets of the same kind opened on the way. From the outer bracket of "((a))" the
    // inner one raises depth to 1, its partner lowers it to 0, and the next closing one is the
    // match. Brackets of other kinds are passed over.
    int depth = 0;
    for (; block.isValid(); block = forward ? block.next() : block.previous(), start = forward ? 0 : lastRecord) {
        const QVector<ParenthesisMark> marks = bracketsOf(block);
        // In a line without records lastRecord becomes -1, so the loop body is skipped and the
        // search goes on to the next line.
        for (int i = start == lastRecord ? marks.size() - 1 : start; i >= 0 && i < marks.size(); i += step) {
            if (marks.at(i).character == character) {
                ++depth;
            } else if (marks.at(i).character == partner) {
                if (depth == 0) {
                    markBracket(block.position() + marks.at(i).position);
                    return true;
                }
                --depth;
            }
        }
    }
    return false;
}

void CodeEditor::markBracket(int position)
{
    // Adds to the present list, so the current-line band and a mark made just before stay.
    QList<QTextEdit::ExtraSelection> selections = extraSelections();
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(QColor(QStringLiteral("#619934")));
    mark.format.setForeground(QColor(QStringLiteral("#ffffff")));
    // The editor's cursor is copied to get one tied to this document; it is then moved to select
    // the single character at position.
    mark.cursor = textCursor();
    mark.cursor.setPosition(position);
    mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    selections.append(mark);
    setExtraSelections(selections);
}

} // namespace Tabulon
