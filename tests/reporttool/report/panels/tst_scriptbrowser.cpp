/*
 * Drives the script browser on top of a design widget and a report that starts with one dialog,
 * "Existing". Form files are written to a temporary directory, offered through a test prompter and
 * added by clicking the browser's tool button; the result is then read from three places: the
 * recorded error prompts, the report's script context and the browser's tree. Other tests change
 * the script context or the design widget directly and expect the trees to follow. The script
 * engine manager is shared by the whole process, so its two extra functions are registered once,
 * while the report, design widget and browser are rebuilt for each test.
 */
#include "../designer/designerfixtures.h"
#include "reportdesignwidget.h"
#include "scriptbrowser.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "testprompter.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Tabulon;
using DesignerFixtures::TestReport;

namespace {

// Builds a minimal Qt form: the class of the top widget is %1, the form name %2 appears both as
// class and as widget name, and %3 takes the children. The three-argument arg() substitutes in a
// single pass, so a percent sign inside the children would not be replaced.
QByteArray uiFile(const QString &topClass, const QString &name, const QString &children = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
                          " <class>%2</class>\n <widget class=\"%1\" name=\"%2\">\n%3 </widget>\n"
                          " <resources/>\n <connections/>\n</ui>\n")
        .arg(topClass, name, children)
        .toUtf8();
}

// Two named controls and a label without a name. The label is there to be left out of the
// browser's list.
const QString dialogChildren = QStringLiteral(
    "  <widget class=\"QLineEdit\" name=\"leName\"/>\n"
    "  <widget class=\"QPushButton\" name=\"pbOk\"/>\n"
    "  <widget class=\"QLabel\"/>\n");

QStringList topTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// Column 0 holds the class or type and column 1 the name in the dialogs tree. A null row yields an
// empty list, so a missing row shows up as a failed comparison and not as a crash.
QStringList childTexts(const QTreeWidgetItem *row, int column)
{
    QStringList texts;
    for (int i = 0; row && i < row->childCount(); ++i)
        texts << row->child(i)->text(column);
    return texts;
}

// Prompts with another title are passed over, so the result holds just the error messages, in the
// order they came up.
QStringList errorTexts(const vorn::TestPrompter &prompter)
{
    QStringList texts;
    for (const vorn::PromptRecord &record : prompter.prompts())
        if (record.title == QLatin1String("Error"))
            texts << record.text;
    return texts;
}

} // namespace

class TestScriptBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void functionsUnderTheirCategories();
    void addingDialogFiles_data();
    void addingDialogFiles();
    void dialogRowsListNamedControlsAndProperties();
    void runAndDeleteActOnDialogRowsOnly();
    void clearedAndLoaded();

private:
    // Returns the full path of the file written into the temporary directory; a second call with
    // the same name replaces its content.
    QString write(const QString &name, const QByteArray &bytes);
    // The trees are looked up by object name at each use, since the browser they belong to is
    // replaced for every test.
    QTreeWidget *dialogsTree() const { return browser->findChild<QTreeWidget *>(QStringLiteral("twDialogs")); }
    QTreeWidget *functionsTree() const { return browser->findChild<QTreeWidget *>(QStringLiteral("twFunctions")); }
    void click(const char *button) { browser->findChild<QToolButton *>(QLatin1String(button))->click(); }

    // Lives as long as the test object, so the form files and the redirected settings directory
    // stay valid across the tests.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    // The design widget holds raw pointers to the report and the settings, and the browser one to
    // the design widget. Whatever is declared later here depends on what comes before it.
    std::unique_ptr<TestReport> report;
    std::unique_ptr<ReportDesignWidget> designWidget;
    std::unique_ptr<ScriptBrowser> browser;
};

void TestScriptBrowser::initTestCase()
{
    QVERIFY(dir.isValid());
    // Has to happen before init() creates the first QSettings, so that on systems following XDG
    // the settings land in the temporary directory and not in the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    ScriptEngineManager &manager = ScriptEngineManager::instance();
    // The later name is registered first, so an unsorted tree would list zetaHelper before
    // alphaHelper. The empty category is what puts both under "NO CATEGORY".
    QVERIFY(manager.addScriptFunction(QStringLiteral("zetaHelper"), QStringLiteral("function zetaHelper(){}"),
                                      QString(), QStringLiteral("z")));
    QVERIFY(manager.addScriptFunction(QStringLiteral("alphaHelper"), QStringLiteral("function alphaHelper(){}"),
                                      QString(), QStringLiteral("a")));
}

// Builds from the bottom up: settings and report, then the design widget on both, then the
// browser. "Existing" is added before there is a browser, and the dialogs tree is filled
// explicitly at the end.
void TestScriptBrowser::init()
{
    settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("scriptbrowsertest"));
    report = std::make_unique<TestReport>();
    report->appendPage(QStringLiteral("Page1"));
    report->scriptContext()->addDialog(QStringLiteral("Existing"), uiFile(QStringLiteral("QDialog"),
                                                                          QStringLiteral("Existing")));
    designWidget = std::make_unique<ReportDesignWidget>(report.get(), settings.get(), nullptr);
    browser = std::make_unique<ScriptBrowser>();
    browser->setDesignWidget(designWidget.get());
    browser->fillDialogsTree();
}

// Takes things down in the reverse order of init(), so no object outlives one it points to.
void TestScriptBrowser::cleanup()
{
    browser.reset();
    designWidget.reset();
    report.reset();
    settings.reset();
}

// A failed write is only reported as a warning and the path is returned all the same. The local
// QFile is closed on return, so the bytes are flushed before the caller uses the path.
QString TestScriptBrowser::write(const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("fixture not written");
    return file.fileName();
}

void TestScriptBrowser::functionsUnderTheirCategories()
{
    const QStringList categories = topTexts(functionsTree());
    // With a single category the order check below would hold trivially.
    QVERIFY(categories.size() > 1);
    QStringList sorted = categories;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(categories, sorted);
    QCOMPARE(categories.count(QStringLiteral("NO CATEGORY")), 1);
    const QTreeWidgetItem *none = functionsTree()->topLevelItem(categories.indexOf(QStringLiteral("NO CATEGORY")));
    const QStringList names = childTexts(none, 0);
    // indexOf() gives -1 for a missing name, which would pass the "less than" check below, so
    // presence is tested first.
    QVERIFY(names.indexOf(QStringLiteral("alphaHelper")) >= 0);
    QVERIFY(names.indexOf(QStringLiteral("alphaHelper")) < names.indexOf(QStringLiteral("zetaHelper")));
    for (int i = 0; i < functionsTree()->topLevelItemCount(); ++i) {
        QStringList inCategory = childTexts(functionsTree()->topLevelItem(i), 0);
        QStringList ordered = inCategory;
        std::sort(ordered.begin(), ordered.end());
        QCOMPARE(inCategory, ordered);
    }
}

// Each row gives the file's bytes, whether the file choice is cancelled, the expected error text,
// empty for none, and the dialog names afterwards. Error texts are compared whole, so they have to
// match the browser's messages to the letter.
void TestScriptBrowser::addingDialogFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("dialogs");
    const QStringList existing{"Existing"};
    QTest::newRow("dialog") << uiFile("QDialog", "Added", dialogChildren) << false << QString()
                            << QStringList{"Existing", "Added"};
    QTest::newRow("main window") << uiFile("QMainWindow", "Main") << false
                                 << "ui file must cointain QDialog instead QWidget or QMainWindow" << existing;
    QTest::newRow("widget") << uiFile("QWidget", "Plain") << false
                            << "ui file must cointain QDialog instead QWidget or QMainWindow" << existing;
    // The children make these bytes differ from the stored "Existing" form, so replacing it
    // instead of refusing the file would be noticed.
    QTest::newRow("same name") << uiFile("QDialog", "Existing", dialogChildren) << false
                               << "Dialog with name: Existing already exists" << existing;
    QTest::newRow("plain text") << QByteArray("just some words\n") << false << "wrong file format" << existing;
    QTest::newRow("cancelled") << uiFile("QDialog", "Added") << true << QString() << existing;
    // Past the bounds of XML from outside, refused before Qt's form reader sees it (it recursed
    // once per level, and took the square of an element's attributes).
    QString deep;
    for (int i = 0; i < 100000; ++i)
        deep += QStringLiteral("<widget class=\"QWidget\">");
    // Every level is closed again, so the document is well formed and its depth is the reason for
    // the refusal.
    for (int i = 0; i < 100000; ++i)
        deep += QStringLiteral("</widget>");
    QTest::newRow("100,000 levels") << uiFile("QDialog", "Deep", deep) << false << "XML嵌套过深（超过 1024 层）"
                                    << existing;
    QString attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += QStringLiteral(" a%1=\"1\"").arg(i);
    QTest::newRow("200,000 attributes of one element")
        << uiFile("QDialog", "Many", QStringLiteral("<widget class=\"QLabel\"") + attributes + QStringLiteral("/>"))
        << false << "XML元素的属性过多（一个元素超过 256 个）" << existing;
}

void TestScriptBrowser::addingDialogFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cancel);
    QFETCH(QString, error);
    QFETCH(QStringList, dialogs);
    const QString file = write(QStringLiteral("form.ui"), bytes);
    const QByteArray existingBefore = report->scriptContext()->dialogDescribers().first()->description();
    vorn::TestPrompter prompter;
    // Queued before the click, because click() runs the whole add step before returning. An empty
    // list stands for a cancelled choice.
    prompter.answerPaths(cancel ? QStringList() : QStringList{file});
    click("tbAddDialog");
    QCOMPARE(errorTexts(prompter), error.isEmpty() ? QStringList() : QStringList{error});
    QStringList names;
    for (const DialogDescriber::Ptr &describer : report->scriptContext()->dialogDescribers())
        names << describer->name();
    QCOMPARE(names, dialogs);
    // Whatever the file was, the dialog that was there first must keep its content.
    QCOMPARE(report->scriptContext()->dialogDescribers().first()->description(), existingBefore);
    QCOMPARE(topTexts(dialogsTree()), dialogs);
    // Only the accepted row ends with two dialogs. The form is stored byte for byte as it was in
    // the file.
    if (dialogs.size() > 1)
        QCOMPARE(report->scriptContext()->dialogDescribers().last()->description(), bytes);
}

void TestScriptBrowser::dialogRowsListNamedControlsAndProperties()
{
    // The dialog is added to the script context and not through the browser, so the new row shows
    // that the tree follows the context by itself.
    report->scriptContext()->addDialog(QStringLiteral("Form"), uiFile("QDialog", "Form", dialogChildren));
    QCOMPARE(topTexts(dialogsTree()), (QStringList{"Existing", "Form"}));
    const QTreeWidgetItem *form = dialogsTree()->topLevelItem(1);
    QCOMPARE(childTexts(form, 1), (QStringList{"leName", "pbOk"}));
    QCOMPARE(childTexts(form, 0), (QStringList{"QLineEdit", "QPushButton"}));
    const QTreeWidgetItem *lineEdit = form->child(0);
    const QStringList properties = childTexts(lineEdit, 1);
    // QObject's own property comes first because a meta-object counts inherited properties from
    // the base class on.
    QCOMPARE(properties.first(), QStringLiteral("objectName"));
    QVERIFY(properties.contains(QStringLiteral("text")));
    QCOMPARE(lineEdit->child(properties.indexOf(QStringLiteral("text")))->text(0), QStringLiteral("QString"));
    QCOMPARE(dialogsTree()->topLevelItem(0)->childCount(), 0);
}

void TestScriptBrowser::runAndDeleteActOnDialogRowsOnly()
{
    report->scriptContext()->addDialog(QStringLiteral("Form"), uiFile("QDialog", "Form", dialogChildren));
    QTreeWidget *tree = dialogsTree();
    QStringList ran;
    // Each run opens the dialog modally; the operator closes it at once.
    auto closeWhenShown = [&ran] {
        QTimer::singleShot(0, [&ran] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ran << modal->objectName();
                static_cast<QDialog *>(modal)->reject();
            }
        });
    };
    // One row is a control and the other a property of that control. Neither names a dialog, so
    // both buttons must leave the report with its two dialogs.
    for (QTreeWidgetItem *row : {tree->topLevelItem(1)->child(0), tree->topLevelItem(1)->child(0)->child(0)}) {
        tree->setCurrentItem(row);
        click("tbRunDialog");
        click("tbDeleteDialog");
    }
    QCOMPARE(ran, QStringList());
    QCOMPARE(report->scriptContext()->dialogDescribers().size(), 2);

    tree->setCurrentItem(tree->topLevelItem(1));
    closeWhenShown();
    click("tbRunDialog");
    QCOMPARE(ran, QStringList{"Form"});
    // Selected anew, so the deletion does not depend on which row is current after the run.
    tree->setCurrentItem(tree->topLevelItem(1));
    click("tbDeleteDialog");
    QVERIFY(!report->scriptContext()->hasDialog(QStringLiteral("Form")));
    QCOMPARE(topTexts(tree), QStringList{"Existing"});
}

void TestScriptBrowser::clearedAndLoaded()
{
    const QString file = dir.filePath(QStringLiteral("report.tbxml"));
    DesignerFixtures::writeTemplate(file, 1, {"Loaded"});
    // Emitting the signal by hand empties both trees without touching the report itself. The load
    // that follows must fill them again, with "Loaded" as the only dialog and "Existing" gone.
    emit designWidget->cleared();
    QCOMPARE(dialogsTree()->topLevelItemCount(), 0);
    QCOMPARE(functionsTree()->topLevelItemCount(), 0);
    QVERIFY(designWidget->loadFromFile(file));
    QCOMPARE(topTexts(dialogsTree()), QStringList{"Loaded"});
    QVERIFY(functionsTree()->topLevelItemCount() > 0);
}

// The moc output is included below the class, since Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestScriptBrowser)
#include "tst_scriptbrowser.moc"
