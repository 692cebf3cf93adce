/*
 * Exercises the script editor once it is bound to a report or a page: the entries its completer
 * offers, completion while typing, references inserted from the side trees, the function
 * description, the tab width and when the side tabs show. A shared fixture builds a small report
 * with a data source and a variable; a test hands it to setReport() or setPage() and then reads
 * the completer's model or the tree views, since binding is what fills them. The script engine
 * belongs to the whole process, so a test that adds globals to it has to remove them again.
 */
#include "../designer/designerfixtures.h"
#include "codeeditor.h"
#include "datasourcemanager.h"
#include "datasourcemodel.h"
#include "scripteditor.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"

#include <QAbstractItemView>
#include <QJSEngine>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

using namespace Tabulon;
using DesignerFixtures::TestReport;

namespace {

QStringList topLevelTexts(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// Looks for the entry among the top-level rows only, as the match is not recursive. An unknown
// entry gives an empty list, the same as an entry without children.
QStringList childTexts(const QAbstractItemModel *model, const QString &entry)
{
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, entry, 1, Qt::MatchExactly);
    QStringList texts;
    if (!hits.isEmpty())
        for (int row = 0; row < model->rowCount(hits.first()); ++row)
            texts << model->index(row, 0, hits.first()).data().toString();
    return texts;
}

// One row and two columns; the header labels "name" and "city" serve as the field names. The model
// belongs to the given parent.
QStandardItemModel *customers(QObject *parent)
{
    auto *model = new QStandardItemModel(1, 2, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("city")});
    model->setItem(0, 0, new QStandardItem(QStringLiteral("Li")));
    model->setItem(0, 1, new QStandardItem(QStringLiteral("Hangzhou")));
    return model;
}

// A report of one page: a data band on "customers" holding a text item, and a second text item
// on the page itself.
struct ReportFixture
{
    // The page and its items get generated names, which the completer shows as
    // "ReportPage1_DataBand1", "ReportPage1_TextItem1" and "ReportPage1_TextItem2". The band is
    // tied to "customers" by name before that model is registered.
    ReportFixture()
    {
        PageDesignIntf *page = report.appendPage(QStringLiteral("Page1"));
        band = static_cast<BandDesignIntf *>(page->addBand(BandDesignIntf::Data));
        band->setDataSourceName(QStringLiteral("customers"));
        page->createItemByKey(QStringLiteral("TextItem"), band, band);
        page->createItemByKey(QStringLiteral("TextItem"), page->pageItem(), page->pageItem());
        report.dataManager()->addModel(QStringLiteral("customers"), customers(&owner), false);
        report.dataManager()->addVariable(QStringLiteral("total"), 42);
    }

    // Declared before the report and so destroyed after it: the customers model, a child of this
    // object, outlives the data manager that uses it.
    QObject owner;
    TestReport report;
    // Points at the band on the report's page and is valid only as long as the report.
    BandDesignIntf *band = nullptr;
};

// Searches all levels, unlike childTexts(). value(0) on an empty result gives an invalid index,
// which callers have to test.
QModelIndex findIn(const QAbstractItemModel *model, const QString &text)
{
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, text, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return hits.value(0);
}

// The first function of the functions tree, under its category.
QModelIndex firstFunction(const QAbstractItemModel *model)
{
    // Categories without functions are skipped. An invalid index comes back when no category has
    // any.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex category = model->index(row, 0);
        if (model->rowCount(category) > 0)
            return model->index(0, 0, category);
    }
    return QModelIndex();
}

// A script global with one plain invokable method beside a slot and a signal.
class ReportHelper : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The one method expected in the completion list, as "sum(int first,int second)". The slot and
    // the signal below must stay out of it.
    Q_INVOKABLE int sum(int first, int second) { return first + second; }
public slots:
    void refresh() {}
signals:
    void refreshed();
};

} // namespace

// Each test builds its own editor and, where it needs one, its own report fixture, so there is no
// init() or cleanup() and the shared state is limited to the script engine.
class TestScriptEditor : public QObject
{
    Q_OBJECT

private slots:
    void completerEntriesInOrder();
    void classListsAreSharedAndSorted();
    void globalObjectNamedLikeAnEntryIsNotRepeated();
    void completionOfADottedPath();
    void doubleClicksInsertReferences_data();
    void doubleClicksInsertReferences();
    void functionDescription();
    void tabWidth();
    void withoutDataManagerOnlyTheCodeEditorShows();
    void pageBandExpandsItsDataSource();
};

void TestScriptEditor::completerEntriesInOrder()
{
    ReportFixture fixture;
    ScriptEditor editor;
    editor.setReport(&fixture.report);
    // The qualified call picks the accessor of QCompleter itself, whatever the completer's own
    // class declares under that name.
    const QStringList texts = topLevelTexts(editor.completer()->QCompleter::model());
    // Items come before the page that holds them. These four entries take positions 0 to 3, which
    // is why the data source is expected at exactly 4.
    QCOMPARE(texts.mid(0, 4), (QStringList{"ReportPage1_DataBand1", "ReportPage1_TextItem1", "ReportPage1_TextItem2",
                                           "ReportPage1"}));
    const int sources = texts.indexOf(QStringLiteral("customers"));
    QVERIFY(sources == 4);
    QCOMPARE(childTexts(editor.completer()->QCompleter::model(), QStringLiteral("customers")),
             fixture.report.dataManager()->fieldNames(QStringLiteral("customers")));
    QVERIFY(fixture.report.dataManager()->fieldNames(QStringLiteral("customers")).contains(QStringLiteral("name")));
    // Variables follow without their "#", then the script globals.
    QVERIFY(texts.indexOf(QStringLiteral("PAGE")) > sources);
    QVERIFY(texts.indexOf(QStringLiteral("total")) > sources);
    for (const QString &text : texts)
        QVERIFY2(!text.contains(QLatin1Char('#')), qPrintable(text));
    // Whichever of the two variables stands later marks the end of that group. What follows counts
    // as script globals, among them at least one function, recognised by its trailing "()".
    const int lastVariable = qMax(texts.indexOf(QStringLiteral("PAGE")), texts.indexOf(QStringLiteral("total")));
    const QStringList globals = texts.mid(lastVariable + 1);
    QVERIFY(!globals.isEmpty());
    QVERIFY(std::any_of(globals.begin(), globals.end(),
                        [](const QString &text) { return text.endsWith(QLatin1String("()")); }));
    // A set drops repeats, so equal sizes mean that no entry occurs twice.
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());

    // Filling again rebuilds the model instead of adding to it.
    editor.fillCompleter();
    QCOMPARE(topLevelTexts(editor.completer()->QCompleter::model()), texts);
}

void TestScriptEditor::classListsAreSharedAndSorted()
{
    ReportFixture fixture;
    ScriptEditor editor;
    editor.setReport(&fixture.report);
    const QAbstractItemModel *model = editor.completer()->QCompleter::model();
    const QStringList first = childTexts(model, QStringLiteral("ReportPage1_TextItem1"));
    // Both items are of the same class and must offer identical lists.
    QCOMPARE(childTexts(model, QStringLiteral("ReportPage1_TextItem2")), first);
    QVERIFY(first.contains(QStringLiteral("objectName")));
    QVERIFY(first.contains(QStringLiteral("geometryChanged")));
    // Signals come first, each group sorted case-sensitively.
    const QMetaObject *meta = fixture.band->childDesignItems().value(0)->metaObject();
    QStringList signalTexts, propertyTexts;
    // Sorts the entries into two groups by asking the meta-object: a name that is no property goes
    // to the signals. The order inside each group is kept, so joining signals and properties again
    // gives the original list only if the signals came first.
    for (const QString &text : first)
        (meta->indexOfProperty(qPrintable(text)) < 0 ? signalTexts : propertyTexts) << text;
    QVERIFY(signalTexts.contains(QStringLiteral("geometryChanged")));
    QVERIFY(propertyTexts.contains(QStringLiteral("objectName")));
    QCOMPARE(signalTexts + propertyTexts, first);
    QStringList sorted = propertyTexts;
    // QString's "less than" compares code units, so capitals sort before small letters.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(propertyTexts, sorted);
    sorted = signalTexts;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(signalTexts, sorted);
}

void TestScriptEditor::globalObjectNamedLikeAnEntryIsNotRepeated()
{
    ReportFixture fixture;
    QObject owner;
    QJSEngine *engine = ScriptEngineManager::instance().jsEngine();
    // One helper takes the name of the data source and the other a name of its own. Both have a
    // C++ parent, so the script engine does not take ownership and they go away with the local
    // owner.
    engine->globalObject().setProperty(QStringLiteral("customers"), engine->newQObject(new ReportHelper(&owner)));
    engine->globalObject().setProperty(QStringLiteral("reportHelper"), engine->newQObject(new ReportHelper(&owner)));
    ScriptEditor editor;
    editor.setReport(&fixture.report);
    // The completer was filled by setReport(), so the globals can go now. Left in place they would
    // show up in later tests, as the engine is shared, and would refer to destroyed objects.
    engine->globalObject().deleteProperty(QStringLiteral("customers"));
    engine->globalObject().deleteProperty(QStringLiteral("reportHelper"));
    const QAbstractItemModel *model = editor.completer()->QCompleter::model();
    const QStringList texts = topLevelTexts(model);
    QCOMPARE(texts.count(QStringLiteral("customers")), 1);
    // The entry that stays is the data source with its fields, not the script global with its
    // method.
    QCOMPARE(childTexts(model, QStringLiteral("customers")),
             fixture.report.dataManager()->fieldNames(QStringLiteral("customers")));
    QCOMPARE(texts.count(QStringLiteral("reportHelper")), 1);
    // Only plain invokable methods are offered, with their parameters.
    QCOMPARE(childTexts(model, QStringLiteral("reportHelper")), QStringList{"sum(int first,int second)"});
}

void TestScriptEditor::completionOfADottedPath()
{
    ReportFixture fixture;
    ScriptEditor editor;
    editor.setReport(&fixture.report);
    editor.show();
    // The completion popup needs a window that is really on screen, so typing waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // The path is cut at the dot into one part for each level of the model: the item first, then
    // the start of its member's name.
    QCOMPARE(editor.completer()->splitPath(QStringLiteral("ReportPage1_TextItem1.geo")),
             (QStringList{"ReportPage1_TextItem1", "geo"}));
    QTest::keyClicks(editor.codeEditor(), QStringLiteral("ReportPage1_TextItem1.geo"));
    QVERIFY(editor.completer()->popup()->isVisible());
    QVERIFY(editor.completer()->completionCount() >= 1);
    // The signal comes before the property of the same stem.
    QCOMPARE(editor.completer()->currentCompletion(), QStringLiteral("ReportPage1_TextItem1.geometryChanged"));
    // The first entry is already current when the popup opens, so one step down goes from
    // "geometryChanged" to "geometry". Return then completes the typed "geo" to the full name
    // instead of adding the name after it.
    QTest::keyClick(editor.completer()->popup(), Qt::Key_Down);
    QTest::keyClick(editor.completer()->popup(), Qt::Key_Return);
    QCOMPARE(editor.toPlainText(), QStringLiteral("ReportPage1_TextItem1.geometry"));
}

void TestScriptEditor::doubleClicksInsertReferences_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("field") << "twData" << "name" << "x = $D{customers.name};";
    QTest::newRow("variable") << "twData" << "total" << "x = $V{total};";
    // A data source alone is no value, so a double click on it must leave the text as it was.
    QTest::newRow("data source") << "twData" << "customers" << "x = ;";
    // Which function comes first depends on what is registered, so the node is left empty and %1
    // is filled in with the name found at run time.
    QTest::newRow("function") << "twScriptEngine" << "" << "x = %1();";
}

void TestScriptEditor::doubleClicksInsertReferences()
{
    QFETCH(QString, tree);
    QFETCH(QString, node);
    QFETCH(QString, inserted);
    ReportFixture fixture;
    ScriptEditor editor;
    editor.setReport(&fixture.report);
    editor.setPlainText(QStringLiteral("x = ;"));
    QTextCursor cursor = editor.codeEditor()->textCursor();
    // In "x = ;" position 4 lies between the last space and the semicolon, so the reference must
    // be inserted there and not at the end.
    cursor.setPosition(4);
    editor.codeEditor()->setTextCursor(cursor);
    auto *view = editor.findChild<QTreeView *>(tree);
    QVERIFY(view && view->model());
    QModelIndex index = node.isEmpty() ? firstFunction(view->model()) : findIn(view->model(), node);
    QVERIFY(index.isValid());
    if (node.isEmpty())
        inserted = inserted.arg(index.data().toString());
    // The signal is emitted directly, so the row need not be visible or scrolled into view.
    emit view->doubleClicked(index);
    QCOMPARE(editor.toPlainText(), inserted);
}

void TestScriptEditor::functionDescription()
{
    ReportFixture fixture;
    ScriptEditor editor;
    editor.setReport(&fixture.report);
    auto *view = editor.findChild<QTreeView *>(QStringLiteral("twScriptEngine"));
    auto *label = editor.findChild<QLabel *>(QStringLiteral("lblDescription"));
    auto *model = qobject_cast<ScriptEngineModel *>(view->model());
    const QModelIndex function = firstFunction(model);
    view->setCurrentIndex(function);
    QCOMPARE(label->text(), model->nodeFromIndex(function)->description());
    // Rules out that the comparison above matched two empty texts.
    QVERIFY(!label->text().isEmpty());
    // A category has no description to show, so selecting it keeps the one of the function chosen
    // before.
    view->setCurrentIndex(function.parent());
    QCOMPARE(label->text(), model->nodeFromIndex(function)->description());
}

// A new editor uses four widths of the digit "0". Setting 4 at that point changes nothing; setting
// 2 moves to widths of the letter "W", and going back to 4 then gives four of those.
void TestScriptEditor::tabWidth()
{
    ScriptEditor editor;
    // The expected distances are measured with the code editor's own font, so the test holds for
    // any font the system picks.
    const QFontMetrics metrics(editor.codeEditor()->font());
    const qreal zero = metrics.boundingRect(QLatin1Char('0')).width();
    const qreal w = metrics.boundingRect(QLatin1Char('W')).width();
    QCOMPARE(editor.codeEditor()->tabStopDistance(), 4 * zero);
    editor.setTabIndention(4);
    QCOMPARE(editor.codeEditor()->tabStopDistance(), 4 * zero);
    editor.setTabIndention(2);
    QCOMPARE(editor.codeEditor()->tabStopDistance(), 2 * w);
    editor.setTabIndention(4);
    QCOMPARE(editor.codeEditor()->tabStopDistance(), 4 * w);
}

void TestScriptEditor::withoutDataManagerOnlyTheCodeEditorShows()
{
    PageDesignIntf page;
    QVERIFY(!page.datasourceManager());
    ScriptEditor editor;
    // isVisible() is false for a child of a hidden window. The editor is therefore shown first, so
    // that hidden tabs are the result of the missing data manager.
    editor.show();
    editor.setPage(&page);
    QVERIFY(!editor.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->isVisible());
    QVERIFY(editor.codeEditor()->isVisible());
    // A null report is accepted and leaves the tabs hidden as well.
    editor.setReport(nullptr);
    QVERIFY(!editor.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->isVisible());

    ReportFixture fixture;
    // The counterpart: with a report that has a data manager the same tabs do show, so the checks
    // above are not met by tabs that never appear.
    ScriptEditor bound;
    bound.show();
    bound.setReport(&fixture.report);
    QVERIFY(bound.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->isVisible());
}

void TestScriptEditor::pageBandExpandsItsDataSource()
{
    ReportFixture fixture;
    ScriptEditor editor;
    editor.setPage(fixture.report.pageAt(0));
    auto *view = editor.findChild<QTreeView *>(QStringLiteral("twData"));
    // The index is used again after both setPageBand() calls, so those may expand rows but must
    // not rebuild the tree's model.
    const QModelIndex source = findIn(view->model(), QStringLiteral("customers"));
    QVERIFY(source.isValid());
    QVERIFY(!view->isExpanded(source));
    // No band means nothing to expand, and the tree stays as it is.
    editor.setPageBand(nullptr);
    QVERIFY(!view->isExpanded(source));
    // The band names "customers" as its source. The row is opened together with its parent, as it
    // would stay out of sight under a closed one.
    editor.setPageBand(fixture.band);
    QVERIFY(view->isExpanded(source));
    QVERIFY(view->isExpanded(source.parent()));
    // A page's completion holds its data, not its items.
    const QStringList texts = topLevelTexts(editor.completer()->QCompleter::model());
    QCOMPARE(texts.first(), QStringLiteral("customers"));
    QVERIFY(!texts.contains(QStringLiteral("ReportPage1")));
}

// Two classes in this .cpp carry Q_OBJECT, the helper and the test, and the moc output included
// below covers both.
QTEST_MAIN(TestScriptEditor)
#include "tst_scripteditor.moc"
