/*
 * Drives a real, shown CodeEditor with simulated keys and cursor moves, then checks what it
 * exposes: gutter width, completer state and extra selections. Qt Test runs init and cleanup
 * around every test function and data row, so each starts from a fresh editor wired to a small
 * fixed completion tree. Functions ending in _data supply the rows that the function of the same
 * name fetches by column name.
 */
#include "codeeditor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QtTest>

using namespace Tabulon;

namespace {

// Dotted paths over a tree, as the report's structure completer offers them.
class DottedCompleter : public QCompleter
{
public:
    explicit DottedCompleter(QObject *parent) : QCompleter(parent)
    {
        // The counts expected by the tests come from this tree: an empty prefix offers 4 entries,
        // R offers 2, "obj." offers 3 and "obj.nam" offers 2. Adding a name here can change them.
        auto *model = new QStandardItemModel(this);
        for (const char *name : {"ReportPage1", "ReportPage1_TextItem1", "total", "obj"})
            model->appendRow(new QStandardItem(QString::fromLatin1(name)));
        // Row 3 is obj, the last name appended above; reordering the list would hang the children
        // elsewhere.
        QStandardItem *obj = model->item(3);
        for (const char *child : {"name", "value", "nameOf"})
            obj->appendRow(new QStandardItem(QString::fromLatin1(child)));
        setModel(model);
    }
    // QCompleter matches one part per tree level, so "obj.nam" becomes obj and nam. A trailing
    // full stop gives an empty last part, which matches every child of obj.
    QStringList splitPath(const QString &path) const override { return path.split(QLatin1Char('.')); }
    // The reverse of splitPath: climbs from the entry to the root and puts each parent in front,
    // so name under obj yields "obj.name".
    QString pathFromIndex(const QModelIndex &index) const override
    {
        QStringList parts;
        for (QModelIndex i = index; i.isValid(); i = i.parent())
            parts.prepend(i.data().toString());
        return parts.join(QLatin1Char('.'));
    }
};

// Start positions of the selections with the bracket background. Sorted, so that the rows can list
// the lower position first whichever bracket the editor marks first.
QList<int> markedPositions(const CodeEditor &editor)
{
    QList<int> marked;
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections())
        if (selection.format.background().color() == QColor(QStringLiteral("#619934")))
            marked << selection.cursor.selectionStart();
    std::sort(marked.begin(), marked.end());
    return marked;
}

// The current-line highlight spans the full width and bracket marks do not, so this property tells
// the two kinds apart.
int currentLineSelections(const CodeEditor &editor)
{
    int count = 0;
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections())
        count += selection.format.property(QTextFormat::FullWidthSelection).toBool() ? 1 : 0;
    return count;
}

// Where the text starts right of the editor's frame: the gutter's room.
int leftMargin(const CodeEditor &editor)
{
    return editor.viewport()->geometry().left() - editor.contentsRect().left();
}

} // namespace

class TestCodeEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gutterGrowsWithTheLineCount();
    void completionOpensAndCloses_data();
    void completionOpensAndCloses();
    void fullStopStaysInThePrefix();
    void keysGoToAnOpenPopup();
    void bracketMatching_data();
    void bracketMatching();
    void readOnlyShowsNoCurrentLine();

private:
    CodeEditor *editor = nullptr;
    // A child of editor, so deleting the editor deletes it too; init points both at new objects
    // before the next test.
    DottedCompleter *completer = nullptr;
};

void TestCodeEditor::init()
{
    editor = new CodeEditor;
    completer = new DottedCompleter(editor);
    editor->setCompleter(completer);
    editor->resize(500, 300);
    // Popup visibility and viewport geometry are checked later, so the window must really be on
    // screen. If the wait below fails, Qt Test skips the test function.
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
}

void TestCodeEditor::cleanup()
{
    delete editor;
    editor = nullptr;
}

void TestCodeEditor::gutterGrowsWithTheLineCount()
{
    const int nine = editor->fontMetrics().boundingRect(QLatin1Char('9')).width();
    editor->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    QCOMPARE(editor->blockCount(), 9);
    // The width is that of the line number's digits plus two more: 1 + 2 nines for 9 lines, 2 + 2
    // for 10.
    QCOMPARE(editor->lineNumberAreaWidth(), 3 * nine);
    QCOMPARE(leftMargin(*editor), 3 * nine);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(editor->blockCount(), 10);
    QCOMPARE(editor->lineNumberAreaWidth(), 4 * nine);
    QCOMPARE(leftMargin(*editor), 4 * nine);
    editor->clear();
    // Clearing leaves one empty block, so the gutter has to shrink again as well.
    QCOMPARE(editor->lineNumberAreaWidth(), 3 * nine);
}

void TestCodeEditor::completionOpensAndCloses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shortcut");
    // Whether the popup is wanted; the test also asks for a match, so "zzz" is open here yet
    // expects a hidden popup.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("three characters") << "Rep" << false << true << "Rep";
    QTest::newRow("any case") << "rep" << false << true << "rep";
    // Below three characters the completer is left alone, hence an empty prefix and not "Re".
    QTest::newRow("two characters") << "Re" << false << false << "";
    // The semicolon closes the popup but leaves the last prefix in the completer.
    QTest::newRow("end of word") << "Rep;" << false << false << "Rep";
    QTest::newRow("word after end of word") << "x=Rep" << false << true << "Rep";
    QTest::newRow("space ends no word") << "x Rep" << false << true << "x Rep";
    QTest::newRow("no match") << "zzz" << false << true << "zzz";
    QTest::newRow("exact match") << "total" << false << false << "total";
    QTest::newRow("match in other case") << "Total" << false << true << "Total";
    QTest::newRow("shortcut, empty prefix") << "" << true << true << "";
    QTest::newRow("shortcut, short prefix") << "R" << true << true << "R";
    QTest::newRow("shortcut after end of word") << "f(" << true << true << "";
}

void TestCodeEditor::completionOpensAndCloses()
{
    QFETCH(QString, typed);
    QFETCH(bool, shortcut);
    QFETCH(bool, open);
    QFETCH(QString, prefix);
    QTest::keyClicks(editor, typed);
    if (shortcut)
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), typed);
    QCOMPARE(completer->popup()->isVisible(), open && completer->completionCount() > 0);
    QCOMPARE(completer->completionPrefix(), prefix);
    if (shortcut)
        QCOMPARE(completer->completionCount(), QRegularExpression(QStringLiteral("^R"))
                                                       .match(prefix).hasMatch() ? 2 : 4);
}

void TestCodeEditor::fullStopStaysInThePrefix()
{
    QTest::keyClicks(editor, QStringLiteral("obj."));
    QCOMPARE(completer->completionPrefix(), QStringLiteral("obj."));
    QVERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 3);
    QTest::keyClicks(editor, QStringLiteral("nam"));
    QCOMPARE(completer->completionCount(), 2);
    // Return takes the first match, and its whole path replaces "obj.nam" instead of being added
    // after the full stop.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(editor->toPlainText(), QStringLiteral("obj.name"));
}

void TestCodeEditor::keysGoToAnOpenPopup()
{
    QTest::keyClicks(editor, QStringLiteral("x = Rep"));
    QVERIFY(completer->popup()->isVisible());
    // Sent straight to the editor, past the popup, these keys must change neither the text nor the
    // cursor, which stays at 7, the end of "x = Rep".
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Down, Qt::Key_Tab}) {
        QTest::keyClick(editor, key);
        QCOMPARE(editor->toPlainText(), QStringLiteral("x = Rep"));
        QCOMPARE(editor->textCursor().position(), 7);
    }
    // The popup takes the key and the chosen entry replaces the typed prefix.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(editor->toPlainText(), QStringLiteral("x = ReportPage1"));
    QVERIFY(!completer->popup()->isVisible());
    // With the popup closed, Return is an ordinary line break again.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(editor->toPlainText(), QStringLiteral("x = ReportPage1\n"));
}

void TestCodeEditor::bracketMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QList<int>>("marked");
    // Brackets stand at 1, 3, 5, 8, 10 and 11. The one left of the cursor counts, so cursor 12
    // picks the round one at 11 and finds its partner at 1.
    const QString line = QStringLiteral("f(a[1], {b})");
    QTest::newRow("closing round") << line << 12 << QList<int>{1, 11};
    QTest::newRow("opening square") << line << 4 << QList<int>{3, 5};
    QTest::newRow("closing brace") << line << 11 << QList<int>{8, 10};
    QTest::newRow("no bracket") << line << 7 << QList<int>{};
    QTest::newRow("bracket right of cursor") << line << 1 << QList<int>{};
    QTest::newRow("same kind nests") << "((a) b)" << 1 << QList<int>{0, 6};
    // The search counts one kind of bracket: the square one at 2 is passed over and the round one
    // at 3 matches.
    QTest::newRow("other kinds do not nest") << "(a[)]" << 1 << QList<int>{0, 3};
    // Each line break takes one position, which puts the closing bracket at 10.
    QTest::newRow("forward across lines") << "g(\n\n  x,\n\n)" << 2 << QList<int>{1, 10};
    QTest::newRow("backward across lines") << "g(\n\n  x,\n\n)" << 11 << QList<int>{1, 10};
    QTest::newRow("first record backward") << "{\n}" << 3 << QList<int>{0, 2};
    QTest::newRow("unmatched") << "(a" << 1 << QList<int>{};
    QTest::newRow("inside strings too") << "\"(\" )" << 2 << QList<int>{1, 4};
}

void TestCodeEditor::bracketMatching()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QList<int>, marked);
    editor->setPlainText(text);
    // textCursor returns a copy, so the move takes effect through setTextCursor.
    QTextCursor moved = editor->textCursor();
    moved.setPosition(cursor);
    editor->setTextCursor(moved);
    QCOMPARE(markedPositions(*editor), marked);
    QCOMPARE(currentLineSelections(*editor), 1);
    for (const QTextEdit::ExtraSelection &selection : editor->extraSelections())
        if (!marked.isEmpty() && selection.format.foreground().color() == Qt::white)
            QCOMPARE(selection.cursor.selectedText().size(), 1);
}

void TestCodeEditor::readOnlyShowsNoCurrentLine()
{
    editor->setPlainText(QStringLiteral("(a)\nb"));
    QCOMPARE(currentLineSelections(*editor), 1);
    editor->setReadOnly(true);
    editor->moveCursor(QTextCursor::End);
    QCOMPARE(currentLineSelections(*editor), 0);
    // Cursor 1 is right of the opening bracket: brackets are still matched when read-only,
    // although the line highlight is gone.
    editor->moveCursor(QTextCursor::Start);
    editor->moveCursor(QTextCursor::NextCharacter);
    QCOMPARE(markedPositions(*editor), (QList<int>{0, 2}));
    QCOMPARE(currentLineSelections(*editor), 0);
}

QTEST_MAIN(TestCodeEditor)
#include "tst_codeeditor.moc"
