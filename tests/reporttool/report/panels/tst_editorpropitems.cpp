// The inspector rows whose button opens a window on real report objects of a page: a text item's
// content in the item's own editor, a chart's series and axes in the chart's editors, and an SVG
// item's picture loaded through the prompter's file dialog.
#include "chartaxiseditor.h"
#include "chartitem.h"
#include "chartitemeditor.h"
#include "editorpropitems.h"
#include "imagepropitems.h"
#include "inspectorfixtures.h"
#include "objectinspectorwidget.h"
#include "pagedesignintf.h"
#include "scripteditor.h"
#include "svgitem.h"
#include "testprompter.h"
#include "textitem.h"
#include "textitemeditor.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <typeinfo>

using namespace Tabulon;

namespace {

// The SVG tests compare an item's image property with these exact bytes, trailing newline
// included, so a load that trims or rewrites the file's text fails.
const QByteArray svgBytes(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
    "<rect width=\"40\" height=\"20\" fill=\"#336699\"/></svg>\n");

// What the operator does in the modal window the next button opens: the handler gets the
// window once it runs and closes it.
void whenModalShown(std::function<void(QWidget *)> handle)
{
    // A click that opens a modal window returns only after that window closes, so the handler has
    // to be queued before the click. The zero timer then fires inside the window's own event loop.
    QTimer::singleShot(0, [handle] {
        QWidget *modal = QApplication::activeModalWidget();
        // This is null when no modal window is up, so handlers check it before use. A QVERIFY that
        // fails in a handler leaves only the handler, which is why tests also set a flag there and
        // check it after the click.
        handle(modal);
        // A handler that pressed OK or Cancel has already hidden the window. One that only looked
        // leaves it open, and it must be closed here or the click would never return.
        if (modal && modal->isVisible())
            modal->close();
    });
}

// Creates and fills a row's editor in the order a delegate does, without a view. The result is
// null when the row makes an editor of another class.
template <class Editor>
Editor *openEditor(ObjectPropItem *item, QWidget *parent)
{
    QWidget *editor = item->createEditor(parent);
    item->setEditorData(editor, item->modelIndex());
    return qobject_cast<Editor *>(editor);
}

} // namespace

// Qt Test runs initTestCase first, then each test slot. A slot with a _data partner runs once per
// row of that table, and builds a new scene and model each time.
class EditorPropItemsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contentIsEditedInTheTextItemsOwnEditor_data();
    void contentIsEditedInTheTextItemsOwnEditor();
    void chartRowsOpenTheChartsEditors_data();
    void chartRowsOpenTheChartsEditors();
    void aClickOnAChartRowOpensItsButton();
    void svgPictureLoadsThroughTheFileDialog();
    void svgLoadReachesEverySelectedSvgItem();

private:
    // Returns the path of the written file, or an empty string on failure, which callers check
    // before using it.
    QString writeSvg(const QString &name);

    // Holds the SVG fixtures and the settings folder, and removes them from disk when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

void EditorPropItemsTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, none of which could then rely on the
    // directory.
    QVERIFY(m_dir.isValid());
    // The text item's editor keeps its window state in the native settings store.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    QApplication::setApplicationName(QStringLiteral("editorpropitemstest"));
}

QString EditorPropItemsTest::writeSvg(const QString &name)
{
    QFile file(m_dir.filePath(name));
    // A short write counts as a failure too, because write() returns the number of bytes taken, or
    // -1 on error.
    if (!file.open(QIODevice::WriteOnly) || file.write(svgBytes) != svgBytes.size())
        return QString();
    // The QFile is closed as it goes out of scope, so the bytes are on disk before a test loads
    // them.
    return file.fileName();
}

void EditorPropItemsTest::contentIsEditedInTheTextItemsOwnEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("content");
    // How many undo steps the commit may add to the scene's history.
    QTest::addColumn<int>("steps");
    QTest::newRow("ok with a change") << " world" << true << "hello world" << 1;
    // The handler sets "hello" + "" and presses OK. The value equals the old one, so no undo step
    // is expected.
    QTest::newRow("ok without change") << "" << true << "hello" << 0;
    QTest::newRow("cancel") << " world" << false << "hello" << 0;
}

void EditorPropItemsTest::contentIsEditedInTheTextItemsOwnEditor()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, content);
    QFETCH(int, steps);
    PageDesignIntf scene;
    auto *text = qobject_cast<TextItem *>(scene.createItemAt("TextItem", QPointF(100, 100), QSizeF(200, 50)));
    text->setContent(QStringLiteral("hello"));
    BaseDesignPropertyModel model;
    model.setObject(text);
    touchIndexes(model);
    ObjectPropItem *item = row(model, QStringLiteral("content"));
    QVERIFY(item);
    // typeid demands the exact class, where a cast would also accept a subclass. The null check
    // has to come first, as typeid on a null pointer's target throws.
    QCOMPARE(typeid(*item), typeid(ContentPropItem));
    // Read after the item is created and filled, so that the difference later counts the edit
    // alone.
    const int history = scene.historySize();

    QWidget parent;
    auto *editor = openEditor<ContentEditor>(item, &parent);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("hello"));
    QSignalSpy finished(editor, &ContentEditor::editingFinished);
    QString title;
    bool heldTheItemsEditor = false;
    // Capturing locals by reference works because the handler runs during the click below, while
    // they are still in scope.
    whenModalShown([&](QWidget *modal) {
        QVERIFY(modal);
        title = modal->windowTitle();
        auto *itemEditor = modal->findChild<TextItemEditor *>();
        heldTheItemsEditor = itemEditor != nullptr;
        if (!itemEditor)
            return;
        QCOMPARE(itemEditor->codeEditor()->toPlainText(), QStringLiteral("hello"));
        itemEditor->codeEditor()->setPlainText(QStringLiteral("hello") + typed);
        itemEditor->findChild<QPushButton *>(ok ? QStringLiteral("pbOk") : QStringLiteral("pbCancel"))->click();
    });
    editor->findChild<QToolButton *>()->click();
    QVERIFY(heldTheItemsEditor);
    QCOMPARE(title, text->objectName() + QStringLiteral(".content"));
    // Cancel must signal the end of editing as well, so the count is one for every row of the
    // table.
    QCOMPARE(finished.count(), 1);
    // The row and the cell already show what the item's editor wrote.
    QCOMPARE(item->value().toString(), content);
    QCOMPARE(editor->text(), content);
    // Commits as a delegate would. For "ok with a change" the item goes from "hello" to "hello
    // world" and the history grows by one; the other two rows leave both as they were.
    item->setModelData(editor, &model, item->modelIndex());
    QCOMPARE(text->content(), content);
    QCOMPARE(scene.historySize(), history + steps);
    // Undo is tried only when the edit left a step; otherwise it would act on something other than
    // this edit.
    if (steps) {
        scene.undo();
        QCOMPARE(text->content(), QStringLiteral("hello"));
    }
}

void EditorPropItemsTest::chartRowsOpenTheChartsEditors_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("axis");
    // Read only when axis is true; the series row carries false as a filler.
    QTest::addColumn<bool>("isXAxis");
    QTest::newRow("series") << "series" << "Series" << false << false;
    QTest::newRow("X axis") << "xAxisSettings" << "Axis" << true << true;
    QTest::newRow("Y axis") << "yAxisSettings" << "Axis" << true << false;
}

void EditorPropItemsTest::chartRowsOpenTheChartsEditors()
{
    QFETCH(QString, property);
    QFETCH(QString, shown);
    QFETCH(bool, axis);
    QFETCH(bool, isXAxis);
    PageDesignIntf scene;
    auto *chart = qobject_cast<ChartItem *>(scene.createItemAt("ChartItem", QPointF(100, 100), QSizeF(400, 300)));
    QVERIFY(chart);
    BaseDesignPropertyModel model;
    model.setObject(chart);
    touchIndexes(model);
    ObjectPropItem *item = row(model, property);
    QVERIFY(item);
    if (axis) {
        auto *axisItem = dynamic_cast<AxisPropItem *>(item);
        QVERIFY(axisItem);
        // Both axis rows share one class, so this flag is what tells X from Y. The editor is
        // checked for the same flag below, since it has to be passed on from the row.
        QCOMPARE(axisItem->isXAxis(), isXAxis);
    } else {
        QCOMPARE(typeid(*item), typeid(SeriesPropItem));
    }
    QCOMPARE(model.data(item->modelIndex()).toString(), shown);
    // The series collection has no writer, yet its button must open.
    QVERIFY(model.flags(item->modelIndex()) & Qt::ItemIsEditable);

    const int history = scene.historySize();
    QWidget parent;
    QWidget *editor = item->createEditor(&parent);
    QVERIFY(editor);
    if (axis) {
        QVERIFY(qobject_cast<AxisPropEditor *>(editor));
        QCOMPARE(qobject_cast<AxisPropEditor *>(editor)->isXAxis(), isXAxis);
    } else {
        QVERIFY(qobject_cast<SeriesPropEditor *>(editor));
    }
    // The editor is held as a plain QWidget because its class depends on the table row, so the
    // signal is named by string and looked up at run time.
    QSignalSpy finished(editor, SIGNAL(editingFinished()));
    bool heldTheChartsEditor = false;
    whenModalShown([&](QWidget *modal) {
        QVERIFY(modal);
        for (QWidget *child : modal->findChildren<QWidget *>()) {
            // Once a matching child is found the flag stays true, whatever children follow. The
            // handler leaves the window open for whenModalShown to close.
            heldTheChartsEditor = heldTheChartsEditor
                || (axis ? dynamic_cast<ChartAxisEditor *>(child) != nullptr
                         : dynamic_cast<ChartItemEditor *>(child) != nullptr);
        }
    });
    editor->findChild<QPushButton *>()->click();
    QVERIFY(heldTheChartsEditor);
    QCOMPARE(finished.count(), 1);
    // The row writes nothing: whatever changes, the chart's editors change themselves.
    item->setModelData(editor, &model, item->modelIndex());
    QCOMPARE(scene.historySize(), history);
    QCOMPARE(model.data(item->modelIndex()).toString(), shown);
}

void EditorPropItemsTest::aClickOnAChartRowOpensItsButton()
{
    PageDesignIntf scene;
    BaseDesignIntf *chart = scene.createItemAt("ChartItem", QPointF(100, 100), QSizeF(400, 300));
    ObjectInspectorWidget inspector;
    // Without grouping the property rows sit at the top level, where the search below looks: it
    // passes no parent index.
    inspector.setGroupByClass(false);
    inspector.resize(400, 900);
    inspector.show();
    // The click needs real geometry, which the view has only once its window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));
    inspector.setObject(chart);
    ObjectInspectorTreeView *view = inspector.view();
    for (const char *property : {"series", "xAxisSettings"}) {
        QModelIndex cell;
        for (int r = 0; r < view->model()->rowCount() && !cell.isValid(); ++r)
            if (view->model()->index(r, 0).data().toString() == QLatin1String(property))
                cell = view->model()->index(r, 1);
        QVERIFY2(cell.isValid(), property);
        // The click is aimed at viewport coordinates, so the cell must first be scrolled into the
        // visible part.
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        // indexWidget gives the editor the click opened in that cell, or null if none opened,
        // which fails the cast.
        QVERIFY2(qobject_cast<ChartButtonEditor *>(view->indexWidget(cell)), property);
        // Emitting the delegate's signal makes the view drop its editor. The view deletes it
        // later, so the deferred deletion is forced next and the second property starts with no
        // editor left over.
        emit view->propertyDelegate()->closeEditor(view->indexWidget(cell));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void EditorPropItemsTest::svgPictureLoadsThroughTheFileDialog()
{
    const QString fixture = writeSvg(QStringLiteral("stamp.svg"));
    QVERIFY(!fixture.isEmpty());
    PageDesignIntf scene;
    BaseDesignIntf *svg = scene.createItemAt("SVGItem", QPointF(100, 100), QSizeF(200, 200));
    QVERIFY(svg);
    BaseDesignPropertyModel model;
    model.setObject(svg);
    touchIndexes(model);
    ObjectPropItem *image = row(model, QStringLiteral("image"));
    QVERIFY(image);
    QCOMPARE(typeid(*image), typeid(SvgPropItem));
    QVERIFY(!image->isReadOnly());
    QCOMPARE(image->displayValue(), QString());
    QVERIFY(image->valueIcon().isNull());
    const int history = scene.historySize();

    vorn::TestPrompter prompter;
    // The answer must be in place before the button slot asks for a path.
    prompter.answerPath(fixture);
    QWidget parent;
    auto *editor = openEditor<SvgEditor>(image, &parent);
    QVERIFY(editor);
    QSignalSpy finished(editor, &SvgEditor::editingFinished);
    editor->slotButtonClicked();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().at(0).kind, vorn::PromptKind::OpenFileName);
    QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("Select image file"));
    QVERIFY(prompter.prompts().at(0).options.contains(QStringLiteral("SVG (*.svg)")));
    image->setModelData(editor, &model, image->modelIndex());
    // The picture reaches the item through setModelData; the load itself only fills the editor.
    QCOMPARE(svg->property("image").toByteArray(), svgBytes);
    QCOMPARE(scene.historySize(), history + 1);
    QCOMPARE(image->displayValue(), QStringLiteral("image"));
    QVERIFY(!image->valueIcon().isNull());

    // A cancelled dialog and a file that does not open keep the bytes, and still commit.
    prompter.answerPath(m_dir.filePath(QStringLiteral("missing.svg")));
    for (int attempt = 0; attempt < 2; ++attempt) {
        editor = openEditor<SvgEditor>(image, &parent);
        // Each attempt has a new editor, so it needs its own spy, and the count starts from zero.
        QSignalSpy again(editor, &SvgEditor::editingFinished);
        editor->slotButtonClicked();
        QCOMPARE(again.count(), 1);
        image->setModelData(editor, &model, image->modelIndex());
        QCOMPARE(svg->property("image").toByteArray(), svgBytes);
    }
    // Still the single step of the first load: committing identical bytes twice added nothing.
    QCOMPARE(scene.historySize(), history + 1);

    editor = openEditor<SvgEditor>(image, &parent);
    editor->slotClearButtonClicked();
    image->setModelData(editor, &model, image->modelIndex());
    QVERIFY(svg->property("image").toByteArray().isEmpty());
    QCOMPARE(image->displayValue(), QString());
    // Clearing was a step of its own, so one undo brings the loaded bytes back.
    scene.undo();
    QCOMPARE(svg->property("image").toByteArray(), svgBytes);
}

void EditorPropItemsTest::svgLoadReachesEverySelectedSvgItem()
{
    const QString fixture = writeSvg(QStringLiteral("both.svg"));
    QVERIFY(!fixture.isEmpty());
    vorn::TestPrompter prompter;
    prompter.answerPath(fixture);
    PageDesignIntf scene;
    BaseDesignIntf *first = scene.createItemAt("SVGItem", QPointF(100, 100), QSizeF(200, 200));
    BaseDesignIntf *second = scene.createItemAt("SVGItem", QPointF(100, 400), QSizeF(200, 200));
    BaseDesignIntf *text = scene.createItemAt("TextItem", QPointF(400, 100), QSizeF(200, 50));
    BaseDesignPropertyModel model;
    model.setObject(first);
    // Two SVG items and a text item, which has no image property, so the commit must reach some of
    // the selection and pass over the rest.
    QList<QObject *> selection{first, second, text};
    model.setObjects(&selection);
    touchIndexes(model);
    ObjectPropItem *image = row(model, QStringLiteral("image"));
    QWidget parent;
    auto *editor = openEditor<SvgEditor>(image, &parent);
    editor->slotButtonClicked();
    image->setModelData(editor, &model, image->modelIndex());
    QCOMPARE(first->property("image").toByteArray(), svgBytes);
    QCOMPARE(second->property("image").toByteArray(), svgBytes);
    // Setting an undeclared property on a QObject would create a dynamic one, so an invalid value
    // shows that nothing was written to the text item.
    QVERIFY(!text->property("image").isValid());
}

QTEST_MAIN(EditorPropItemsTest)
#include "tst_editorpropitems.moc"
