/*
 * Exercises the image and text item editors over items created on a page of a fresh report,
 * checking what reaches the item, the page's undo history and the settings. A typical test creates
 * an item, reads the history size, opens an editor, presses its buttons by object name and
 * compares the item and history afterwards. File dialogs are answered by a TestPrompter that has
 * to exist before the click that asks. Editor settings go to an ini file removed before each test,
 * except in the one test that passes no settings and uses the native store under a temporary
 * config directory.
 */
#include "../designer/designerfixtures.h"
#include "banddesignintf.h"
#include "editableimageitem.h"
#include "imageitemeditor.h"
#include "scripteditor.h"
#include "codeeditor.h"
#include "testprompter.h"
#include "textitem.h"
#include "textitemeditor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace Tabulon;
using DesignerFixtures::TestReport;

namespace {

// The width and height of 40 by 20 are what the preview size is compared with when this picture is
// loaded.
const QByteArray svgBytes(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
    "<rect width=\"40\" height=\"20\" fill=\"#336699\"/></svg>\n");

// Gives empty bytes when the file can't be opened, the same value as for a picture that is not
// there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A label that was never given a pixmap yields QSize(), which is -1 by -1, while a null pixmap
// yields 0 by 0. Both count as isEmpty(), but a comparison with QSize(0, 0) passes just for the
// second.
QSize previewSize(const ImageItemEditor &editor)
{
    const QPixmap *pixmap = editor.findChild<QLabel *>(QStringLiteral("imageViewer"))->pixmap();
    return pixmap ? pixmap->size() : QSize();
}

// Looks the button up as QAbstractButton so that tool buttons and push buttons both match by
// object name. The click is synchronous: connected slots, including those that ask for a file,
// have run when this returns.
void click(QWidget &editor, const char *button)
{
    editor.findChild<QAbstractButton *>(QLatin1String(button))->click();
}

QLineEdit *resourcePath(ImageItemEditor &editor)
{
    return editor.findChild<QLineEdit *>(QStringLiteral("resourcePath"));
}

// Goes through the real OK button, so the connection from the button box to the editor is tested
// along with the writing.
void accept(ImageItemEditor &editor)
{
    editor.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// Holds the report and settings that init() builds anew for each test and cleanup() drops. The
// editors are locals of the tests, so they are gone before the report and settings they were
// given.
class TestItemEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void imageOkWithoutChangeRecordsNothing_data();
    void imageOkWithoutChangeRecordsNothing();
    void newResourcePathRecordsOneStep_data();
    void newResourcePathRecordsOneStep();
    void cancelledResourceDialogKeepsThePath();
    void clearedPictureShowsTheResource();
    void loadingPictures_data();
    void loadingPictures();
    void cancelWritesNothing();
    void textOkWritesOnlyAChange_data();
    void textOkWritesOnlyAChange();
    void ctrlReturnIsOk();
    void textEditorSettingsComeBack();
    void scriptEditorSettingsApply();
    void withoutSettingsTheNativeStoreIsUsed();
    void bandOfTheItemIsGivenToTheCodeEditor();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QString writePng(const QString &name, const QSize &size);
    BaseDesignIntf *createItem(const QString &key, bool inBand = false);
    // A cross cast from the design item to the image interface, which needs the run-time type. It
    // gives null for an item without that interface, so callers pass just the image and SVG items.
    IEditableImageItem *editable(BaseDesignIntf *item) { return dynamic_cast<IEditableImageItem *>(item); }

    QTemporaryDir dir;
    // Page and band below are plain pointers obtained from this report. They are valid from init()
    // to cleanup() and must not be used outside a test.
    std::unique_ptr<TestReport> report;
    PageDesignIntf *page = nullptr;
    BandDesignIntf *band = nullptr;
    std::unique_ptr<QSettings> settings;
};

void TestItemEditors::initTestCase()
{
    QVERIFY(dir.isValid());
    // Has to be set before the first native QSettings is created, since Qt works out its config
    // directory once. Otherwise the native store test would write into the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    // The native store test opens its QSettings by this same name; the two strings must stay
    // equal.
    QApplication::setApplicationName(QStringLiteral("itemeditorstest"));
}

void TestItemEditors::init()
{
    report = std::make_unique<TestReport>();
    page = report->appendPage(QStringLiteral("Page1"));
    band = static_cast<BandDesignIntf *>(page->addBand(BandDesignIntf::Data));
    // Removed before the store is opened, so a test never starts with the fonts or geometry saved
    // by the one before it.
    QFile::remove(dir.filePath(QStringLiteral("editor.ini")));
    settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("editor.ini")), QSettings::IniFormat);
}

void TestItemEditors::cleanup()
{
    // Destroying the store writes pending values out, so the ini file can reappear here; the next
    // init() removes it.
    settings.reset();
    report.reset();
}

// Writes a fixture into the temporary directory, replacing one of the same name, and returns its
// full path. A failed write gives a warning and still returns the path, so the failure shows up in
// the caller's comparisons.
QString TestItemEditors::write(const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("fixture not written");
    return file.fileName();
}

// Draws a plain picture of the given size. Tests use different sizes to tell from the preview
// which picture is on show.
QString TestItemEditors::writePng(const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG"))
        qWarning("fixture not written");
    return path;
}

// Creates the item on the band or directly on the page item. Tests that count undo steps read
// historySize() after this call, so whatever creation records is not counted.
BaseDesignIntf *TestItemEditors::createItem(const QString &key, bool inBand)
{
    BaseDesignIntf *parent = inBand ? static_cast<BaseDesignIntf *>(band) : page->pageItem();
    return page->createItemByKey(key, parent, parent);
}

void TestItemEditors::imageOkWithoutChangeRecordsNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("image") << "ImageItem";
    QTest::newRow("svg") << "SVGItem";
}

// The resource path leads nowhere, so a preview that isn't empty must come from the item's own
// bytes. OK must then leave both the history and the path as they were.
void TestItemEditors::imageOkWithoutChangeRecordsNothing()
{
    QFETCH(QString, key);
    BaseDesignIntf *item = createItem(key);
    const QString picture = key == QLatin1String("SVGItem") ? write(QStringLiteral("p.svg"), svgBytes)
                                                           : writePng(QStringLiteral("p.png"), QSize(30, 20));
    editable(item)->setImageAsByteArray(readFile(picture));
    editable(item)->setResourcePath(QStringLiteral("/nowhere/p"));
    // Read after the setup calls, so that the comparison below covers the editor alone.
    const int history = page->historySize();
    ImageItemEditor editor(editable(item));
    QVERIFY(!previewSize(editor).isEmpty());
    accept(editor);
    QCOMPARE(page->historySize(), history);
    QCOMPARE(editable(item)->resourcePath(), QStringLiteral("/nowhere/p"));
}

// Runs over the same two item kinds by filling the table with the other test's columns and rows.
void TestItemEditors::newResourcePathRecordsOneStep_data() { imageOkWithoutChangeRecordsNothing_data(); }

void TestItemEditors::newResourcePathRecordsOneStep()
{
    QFETCH(QString, key);
    BaseDesignIntf *item = createItem(key);
    // No file is written under this name: the path has to be taken over as text even though there
    // is nothing to show.
    const QString path = dir.filePath(QStringLiteral("missing.png"));
    const int history = page->historySize();
    ImageItemEditor editor(editable(item));
    vorn::TestPrompter prompter;
    // The answer is queued before the click, because the question is asked and answered while
    // click() runs.
    prompter.answerPath(path);
    click(editor, "toolButton");
    QCOMPARE(resourcePath(editor)->text(), path);
    // value(0) gives a default entry if nothing was asked, so a missing prompt fails the
    // comparison instead of reading past the end.
    QCOMPARE(prompter.prompts().value(0).title, QStringLiteral("Select image file"));
    accept(editor);
    QCOMPARE(page->historySize(), history + 1);
    QCOMPARE(editable(item)->resourcePath(), path);
}

// No answer is queued, which stands for the user cancelling. The old path must survive in the
// field, and a following OK must not count as a change.
void TestItemEditors::cancelledResourceDialogKeepsThePath()
{
    BaseDesignIntf *item = createItem(QStringLiteral("ImageItem"));
    editable(item)->setResourcePath(QStringLiteral("/kept/path.png"));
    const int history = page->historySize();
    ImageItemEditor editor(editable(item));
    vorn::TestPrompter prompter;
    click(editor, "toolButton");
    // Proves that the question was really asked; without it an unconnected button would pass the
    // checks below.
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(resourcePath(editor)->text(), QStringLiteral("/kept/path.png"));
    accept(editor);
    QCOMPARE(editable(item)->resourcePath(), QStringLiteral("/kept/path.png"));
    QCOMPARE(page->historySize(), history);
}

// An item's own picture takes precedence over its resource. The sizes tell them apart: 10 by 10 is
// the item's picture, 64 by 48 the resource file.
void TestItemEditors::clearedPictureShowsTheResource()
{
    BaseDesignIntf *item = createItem(QStringLiteral("ImageItem"));
    editable(item)->setImageAsByteArray(readFile(writePng(QStringLiteral("own.png"), QSize(10, 10))));
    const QString resource = writePng(QStringLiteral("resource.png"), QSize(64, 48));
    ImageItemEditor editor(editable(item));
    QCOMPARE(previewSize(editor), QSize(10, 10));
    click(editor, "tbClearImage");
    QVERIFY(editor.imageBytes().isEmpty());
    vorn::TestPrompter prompter;
    prompter.answerPath(resource);
    click(editor, "toolButton");
    QCOMPARE(previewSize(editor), QSize(64, 48));
    accept(editor);
    // The cleared picture is written as empty bytes; the resource is stored as a path and its
    // content is not copied into the item.
    QVERIFY(editable(item)->imageAsByteArray().isEmpty());
    QCOMPARE(editable(item)->resourcePath(), resource);

    // Clearing the path too leaves nothing to show.
    ImageItemEditor again(editable(item));
    // A second editor starts from what the first one wrote, so this checks that the resource is
    // also shown on opening and not just after choosing a path.
    QCOMPARE(previewSize(again), QSize(64, 48));
    click(again, "tbResourcePath");
    QVERIFY(resourcePath(again)->text().isEmpty());
    QVERIFY(previewSize(again).isEmpty());
}

void TestItemEditors::loadingPictures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<QString>("filter");
    const QString images =
        "Images (*.gif *.icns *.ico *.jpeg *.tga *.tiff *.wbmp *.webp *.png *.jpg *.bmp);;All(*.*)";
    QImage png(5, 7, QImage::Format_ARGB32);
    png.fill(Qt::red);
    // Encoded in memory, so the very same bytes can be written to the file and later compared with
    // what the editor holds.
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    QTest::newRow("png") << "ImageItem" << "a.png" << pngBytes << QSize(5, 7) << images;
    QTest::newRow("svg") << "SVGItem" << "a.svg" << svgBytes << QSize(40, 20) << "SVG (*.svg)";
    // The explicit length of 11 counts the byte 0x89 and the ten characters after it. The editor
    // keeps these bytes although they can't be decoded, and the preview is then a null pixmap of 0
    // by 0.
    QTest::newRow("not a picture") << "ImageItem" << "bad.png" << QByteArray("\x89PNG broken", 11) << QSize(0, 0)
                                   << images;
    // An empty file name becomes an empty answer, as from a cancelled dialog.
    QTest::newRow("cancelled") << "ImageItem" << "" << QByteArray() << QSize(0, 0) << images;
    QTest::newRow("unreadable") << "SVGItem" << "/nowhere/a.svg" << QByteArray() << QSize(0, 0) << "SVG (*.svg)";
}

void TestItemEditors::loadingPictures()
{
    QFETCH(QString, key);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, preview);
    QFETCH(QString, filter);
    BaseDesignIntf *item = createItem(key);
    ImageItemEditor editor(editable(item));
    vorn::TestPrompter prompter;
    // Relative names are written as fixtures first. An empty name or one starting with a slash is
    // handed over as it is, which is how the cancelled and unreadable rows avoid creating a file.
    prompter.answerPath(file.isEmpty() || file.startsWith(QLatin1Char('/')) ? file : write(file, bytes));
    click(editor, "tbLoadImage");
    // The prompter records the filters as a list; joining them with ";;" gives back the form used
    // in the table.
    QCOMPARE(prompter.prompts().value(0).options.join(QStringLiteral(";;")), filter);
    QCOMPARE(editor.imageBytes(), bytes);
    QCOMPARE(previewSize(editor), preview);
}

void TestItemEditors::cancelWritesNothing()
{
    BaseDesignIntf *item = createItem(QStringLiteral("SVGItem"));
    const int history = page->historySize();
    ImageItemEditor editor(editable(item));
    vorn::TestPrompter prompter;
    // Answers are used in the order they are queued: the picture for the load button, then the
    // path for the resource button.
    prompter.answerPath(write(QStringLiteral("c.svg"), svgBytes));
    prompter.answerPath(QStringLiteral("/some/path.svg"));
    click(editor, "tbLoadImage");
    click(editor, "toolButton");
    editor.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    // Both changes were made in the editor, so an unchanged history and two empty values show that
    // they are held there until OK.
    QCOMPARE(page->historySize(), history);
    QVERIFY(editable(item)->imageAsByteArray().isEmpty());
    QVERIFY(editable(item)->resourcePath().isEmpty());
}

void TestItemEditors::textOkWritesOnlyAChange_data()
{
    // In the rows below, steps is the number of undo steps expected, and also tells whether the
    // typed text should be in the item.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("steps");
    QTest::newRow("ok without change") << "" << true << 0;
    QTest::newRow("ok with change") << " world" << true << 1;
    QTest::newRow("cancel with change") << " world" << false << 0;
}

void TestItemEditors::textOkWritesOnlyAChange()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(int, steps);
    auto *item = static_cast<TextItem *>(createItem(QStringLiteral("TextItem")));
    item->setContent(QStringLiteral("hello"));
    const int history = page->historySize();
    TextItemEditor editor(item, page, settings.get());
    // The first codeEditor() is the script editor widget with its splitter and data tree; the
    // second, used below, is the text field inside it.
    QCOMPARE(editor.codeEditor()->toPlainText(), QStringLiteral("hello"));
    // Moved to the end so that typing appends: "hello" and " world" give "hello world".
    editor.codeEditor()->codeEditor()->moveCursor(QTextCursor::End);
    editor.codeEditor()->codeEditor()->insertPlainText(typed);
    click(editor, ok ? "pbOk" : "pbCancel");
    QCOMPARE(page->historySize(), history + steps);
    QCOMPARE(item->content(), steps ? QStringLiteral("hello") + typed : QStringLiteral("hello"));
}

void TestItemEditors::ctrlReturnIsOk()
{
    auto *item = static_cast<TextItem *>(createItem(QStringLiteral("TextItem")));
    TextItemEditor editor(item, page, settings.get());
    editor.show();
    editor.activateWindow();
    // Shortcuts and keyboard focus work only in the active window, so the key press has to wait
    // for this.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.codeEditor()->codeEditor()->setFocus();
    QTest::keyClicks(editor.codeEditor()->codeEditor(), QStringLiteral("$V{x}"));
    // A button's shortcut presses it at once and releases it (the click) from the event loop.
    QSignalSpy clicked(editor.findChild<QPushButton *>(QStringLiteral("pbOk")), &QPushButton::clicked);
    QTest::keyClick(editor.codeEditor()->codeEditor(), Qt::Key_Return, Qt::ControlModifier);
    // The count is checked first because wait() waits for a further signal and would time out if
    // the click had already come.
    QVERIFY(clicked.count() == 1 || clicked.wait());
    QCOMPARE(item->content(), QStringLiteral("$V{x}"));
    // The key press must act as a shortcut alone, without also putting a line break into the text.
    QCOMPARE(editor.codeEditor()->toPlainText(), QStringLiteral("$V{x}"));
    QVERIFY(!editor.isVisible());
}

void TestItemEditors::textEditorSettingsComeBack()
{
    auto *item = static_cast<TextItem *>(createItem(QStringLiteral("TextItem")));
    // Kept outside the block so that the second editor can be compared with it after the first one
    // is gone.
    QByteArray state;
    {
        TextItemEditor editor(item, page, settings.get());
        editor.show();
        editor.resize(600, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *splitter = editor.codeEditor()->findChild<QSplitter *>(QStringLiteral("splitter"));
        splitter->setSizes({400, 150});
        // Taken after the splitter was moved, so it holds a layout set by this test and not the
        // default one.
        state = editor.codeEditor()->saveState();
        editor.close();
        // Read from the same settings object the editor was given, so the check doesn't depend on
        // the file having been written yet.
        QCOMPARE(settings->value(QStringLiteral("TextItemEditor/CodeEditorState")).toByteArray(), state);
    }
    QVERIFY(settings->contains(QStringLiteral("TextItemEditor/Geometry")));
    TextItemEditor again(item, page, settings.get());
    QCOMPARE(again.size(), QSize(600, 420));
    QCOMPARE(again.codeEditor()->saveState(), state);
}

// Without settings a tab is four widths of the digit 0. With settings it is the configured number
// times the width of a W in the configured font: a W 14 pixels wide and a value of 8 give 112
// pixels.
void TestItemEditors::scriptEditorSettingsApply()
{
    auto *item = static_cast<TextItem *>(createItem(QStringLiteral("TextItem")));
    {
        TextItemEditor editor(item, page, settings.get());
        const CodeEditor *code = editor.codeEditor()->codeEditor();
        QCOMPARE(code->tabStopDistance(),
                 4.0 * QFontMetrics(code->font()).boundingRect(QLatin1Char('0')).width());
    }
    const QString family = QFont().family();
    settings->setValue(QStringLiteral("ScriptEditor/DefaultFontName"), family);
    settings->setValue(QStringLiteral("ScriptEditor/DefaultFontSize"), 17);
    settings->setValue(QStringLiteral("ScriptEditor/TabIndention"), 8);
    // A new editor is needed, as the values were stored after the first one had been built and
    // destroyed.
    TextItemEditor editor(item, page, settings.get());
    const CodeEditor *code = editor.codeEditor()->codeEditor();
    QCOMPARE(code->font().family(), family);
    QCOMPARE(code->font().pointSize(), 17);
    QCOMPARE(code->tabStopDistance(), 8.0 * QFontMetrics(code->font()).boundingRect(QLatin1Char('W')).width());
}

void TestItemEditors::withoutSettingsTheNativeStoreIsUsed()
{
    auto *item = static_cast<TextItem *>(createItem(QStringLiteral("TextItem")));
    {
        // The editor is neither shown nor closed, yet both keys are expected afterwards: building
        // and destroying it is enough to store them.
        TextItemEditor editor(item, page, nullptr);
    }
    QSettings native(QStringLiteral("Tabulon"), QStringLiteral("itemeditorstest"));
    // Guards the test itself: the store must lie in the temporary directory, or the keys found
    // could be left over from an earlier run.
    QVERIFY(native.fileName().startsWith(dir.filePath(QStringLiteral("config"))));
    QVERIFY(native.contains(QStringLiteral("TextItemEditor/Geometry")));
    QVERIFY(native.contains(QStringLiteral("TextItemEditor/CodeEditorState")));
}

void TestItemEditors::bandOfTheItemIsGivenToTheCodeEditor()
{
    QObject owner;
    auto *model = new QStandardItemModel(1, 1, &owner);
    model->setHorizontalHeaderLabels({QStringLiteral("name")});
    report->dataManager()->addModel(QStringLiteral("orders"), model, false);
    band->setDataSourceName(QStringLiteral("orders"));
    // Both rounds use the same data source and differ just in the item's parent. The source's node
    // must be expanded for an item in the band and collapsed for one on the page.
    for (bool inBand : {true, false}) {
        auto *item = static_cast<TextItem *>(createItem(QStringLiteral("TextItem"), inBand));
        TextItemEditor editor(item, page, settings.get());
        auto *tree = editor.codeEditor()->findChild<QTreeView *>(QStringLiteral("twData"));
        // Searches at all depths, so the test doesn't depend on how deep the tree puts its data
        // sources; the first hit is enough.
        const QModelIndexList hits = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                          QStringLiteral("orders"), 1,
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!hits.isEmpty());
        QCOMPARE(tree->isExpanded(hits.first()), inBand);
    }
}

QTEST_MAIN(TestItemEditors)
#include "tst_itemeditors.moc"
