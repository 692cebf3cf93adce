// The data browser over a real report engine and its manager: SQLite files made in the test's
// folder opened for real, the trees it fills, the drags it gives and their drops on a page, and
// the connection, data-source and variable editors run from its buttons, with every box answered
// through the test prompter.
#include "../designer/designerfixtures.h"
#include "../sceneinput.h"
#include "connectiondialog.h"
#include "databrowser.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "panelfixtures.h"
#include "treefixtures.h"
#include "reportdesignwidget.h"
#include "sqleditdialog.h"
#include "testprompter.h"
#include "textitem.h"
#include "variabledialog.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDropEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace Tabulon;
using DesignerFixtures::TestReport;
using PanelFixtures::child;
using PanelFixtures::sqliteConnection;
using SceneInput::dropText;
using TreeFixtures::dragText;
using TreeFixtures::row;
using vorn::TestPrompter;

namespace {

// Lists the direct children only. The null test sits in the loop condition, so a row that was not
// found gives an empty list and a readable mismatch in QCOMPARE instead of a crash; an empty
// result alone does not tell a missing row from a childless one.
QStringList texts(const QTreeWidgetItem *parent, int column = 0)
{
    QStringList shown;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        shown << parent->child(i)->text(column);
    return shown;
}

// The invisible root is the parent Qt gives to top-level items, so the same walk serves for the
// top of the tree.
QStringList topTexts(const QTreeWidget *tree)
{
    return texts(tree->invisibleRootItem());
}

// Climbs from the item to its top-level ancestor and puts each text in front, so the field "id" of
// "orders" on "b" reads "b/orders/id", the form in which row() is given its paths. A null item, as
// when the tree has no current row, gives an empty string.
QString pathOf(const QTreeWidgetItem *item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(QLatin1Char('/'));
}

// QIcon has no comparison of its own, so both icons are drawn at 16 pixels and their images
// compared. A missing row counts as not having the icon.
bool hasIcon(const QTreeWidgetItem *item, const char *name)
{
    const QIcon expected(QStringLiteral(":/databrowser/images/") + QLatin1String(name));
    return item && item->icon(0).pixmap(16).toImage() == expected.pixmap(16).toImage();
}

// The texts of the boxes shown with that title.
QStringList boxes(const TestPrompter &prompter, const QString &title)
{
    QStringList shown;
    for (const vorn::PromptRecord &record : prompter.prompts()) {
        // Titles must match exactly, which keeps "Error" and "Attention" boxes apart. Records add
        // up over a test, so later checks read last() or expect a running count.
        if (record.title == title)
            shown << record.text;
    }
    return shown;
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so reports, windows and
// connections start afresh. The SQLite file is written once in initTestCase() and shared; the
// tests run nothing but SELECT on it, so one cannot change the rows another counts.
class TestDataBrowser : public QObject
{
    Q_OBJECT

private:
    // Holds the database, the configuration folder and the saved template. Members are destroyed
    // in reverse order, so being declared first keeps the folder there until the objects below are
    // gone.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TestReport> m_report;
    std::unique_ptr<QMainWindow> m_window;
    // This and m_browser belong to the window through Qt parentage. They point at nothing valid
    // between cleanup() and the next init(), so use them inside a test only.
    ReportDesignWidget *m_designWidget = nullptr;
    DataBrowser *m_browser = nullptr;

    QString shopDatabase() const { return m_dir.filePath(QStringLiteral("shop.db")); }
    // Nothing here creates this file: the connection "broken" points at it, and
    // connectingAndDisconnecting() expects the open to fail with a message holding this path.
    QString missingDatabase() const { return m_dir.filePath(QStringLiteral("missing.db")); }
    // Asked of the report at each call and not kept, since init() makes a new report, and with it
    // a new manager, for the next test.
    DataSourceManager *manager() const { return m_report->dataManager(); }
    QTreeWidget *dataTree() const { return child<QTreeWidget>(m_browser, "dataTree"); }
    QTreeWidget *variablesTree() const { return child<QTreeWidget>(m_browser, "variablesTree"); }
    // Finds the button by its object name, so the names passed in must be spelled as the form
    // spells them, "deleteConection" included.
    QToolButton *button(const char *name) const { return child<QToolButton>(m_browser, name); }
    // Makes the row current as a click would, which is what the buttons act on. The check returns
    // from this helper and not from the test that called it: after a failed lookup the test is
    // marked failed but runs on with the earlier row still current.
    void select(QTreeWidget *tree, const QString &path)
    {
        QTreeWidgetItem *item = row(tree, path);
        QVERIFY2(item, qPrintable(path));
        tree->setCurrentItem(item);
    }
    QStringList dataWindowTitles() const
    {
        QStringList titles;
        for (QDockWidget *dock : m_window->findChildren<QDockWidget *>()) {
            // The browser sits in a dock of the same window too; the title prefix leaves it out
            // and keeps the windows that show rows.
            if (dock->windowTitle().startsWith(QLatin1String("Table: ")))
                titles << dock->windowTitle();
        }
        // Sorted so that the checks do not depend on the order in which the windows were opened or
        // tabbed.
        titles.sort();
        return titles;
    }
    QDockWidget *dataWindow(const QString &name) const
    {
        for (QDockWidget *dock : m_window->findChildren<QDockWidget *>()) {
            if (dock->windowTitle() == QLatin1String("Table: ") + name)
                return dock;
        }
        return nullptr;
    }
    template<typename Dialog>
    Dialog *openedDialog() const
    {
        // The newest child comes last. A closed dialog that still waits for its posted deletion is
        // found as well, which is one reason the tests deliver those deletions before they open
        // the next one.
        const QList<Dialog *> dialogs = m_browser->findChildren<Dialog *>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    // The variable dialog runs its own loop: it is filled and answered from inside it.
    void whileVariableDialogRuns(const std::function<void(TBVariableDialog *)> &answer, const char *button)
    {
        // Becomes true only when the timer finds a dialog, so a button that opens nothing fails
        // the check at the end instead of passing unnoticed.
        bool ran = false;
        // The click further down does not return until the dialog's loop ends, so the answer has
        // to be queued first: the zero timer fires as soon as that loop handles events.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = openedDialog<TBVariableDialog>();
            if (!dialog)
                return;
            ran = true;
            answer(dialog);
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
            // If Ok is refused the dialog stays open and its loop would run on; rejecting it lets
            // the click return, and the test then fails on its own checks instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        // The parameter has the same name as the member function and hides it, hence the explicit
        // this.
        this->button(button)->click();
        QVERIFY(ran);
    }

private slots:
    // Qt Test finds its work by slot names: initTestCase() runs once, init() and cleanup() around
    // each run, and a slot ending in _data supplies the rows for the one it is named after. A
    // helper placed in this section would be run as a test.
    void initTestCase();
    void init();
    void cleanup();
    void dataTreeFilesSourcesUnderTheirConnections();
    void refreshKeepsTheSelection_data();
    void refreshKeepsTheSelection();
    void buttonsFollowTheCurrentRow();
    void variablesTreeHasThreeFolders();
    void dragsGiveTextsThatDropAsTextItems();
    void connectionsAddedChangedAndDeleted();
    void renamingAnOpenConnectionLeavesOneRegistration_data();
    void renamingAnOpenConnectionLeavesOneRegistration();
    void connectingAndDisconnecting();
    void datasourcesAddedEditedAndDeleted();
    void dataWindowsShowTheRows();
    void variablesAddedEditedDeletedAndGrabbed();
};

void TestDataBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // On Linux QSettings takes its folder from this variable. It is set before init() makes the
    // first settings object, so the test writes into its own folder and not into the user's
    // configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    {
        // The handle and the query live in their own block because Qt warns, and leaves the query
        // unusable, when a connection is removed while either still exists.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        database.setDatabaseName(shopDatabase());
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE customers(id INTEGER, name TEXT, city TEXT)")));
        // The counts and cells checked later come from here: three customers, with "Chen" in the
        // second row, and one order below. Both tables have an "id" column, which gives the tree
        // several fields of the same name.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO customers VALUES (1, 'Anna', 'Turin'), (2, 'Chen', 'Xian'),"
                                          " (3, 'Li', 'Wuhan')")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE orders(id INTEGER, amount REAL)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO orders VALUES (10, 2.5)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// Connections "ab" and "b" (open) and "broken" (a file that is not there); queries on each, one
// on a connection the report lacks, one that fails; a CSV text; a title variable and an outside one.
void TestDataBrowser::init()
{
    // The report gets its sources before the browser is attached to it, so the trees show them
    // from the start and tests can select rows straight away.
    m_settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("databrowsertest"));
    m_report = std::make_unique<TestReport>();
    m_report->appendPage(QStringLiteral("page1"));
    DataSourceManager *dm = manager();
    dm->addConnection(sqliteConnection(QStringLiteral("ab"), shopDatabase()));
    dm->addConnection(sqliteConnection(QStringLiteral("b"), shopDatabase()));
    // Added but not opened. Qt's registry therefore does not list it, which the rename test relies
    // on when it compares the complete list of registered names.
    dm->addConnection(sqliteConnection(QStringLiteral("broken"), missingDatabase()));
    QVERIFY(dm->openConnection(QStringLiteral("ab")));
    QVERIFY(dm->openConnection(QStringLiteral("b")));
    dm->addQuery(QStringLiteral("customers"), QStringLiteral("SELECT * FROM customers"), QStringLiteral("ab"));
    dm->addQuery(QStringLiteral("orders"), QStringLiteral("SELECT * FROM orders"), QStringLiteral("b"));
    dm->addQuery(QStringLiteral("bad"), QStringLiteral("SELECT * FROM nothing_here"), QStringLiteral("b"));
    dm->addQuery(QStringLiteral("lost"), QStringLiteral("SELECT 1"), QStringLiteral("nowhere"));
    // The last two arguments are the separator and the use of the first line as header, so this
    // text gives the fields "id" and "name" and one row.
    dm->addCSV(QStringLiteral("people"), QStringLiteral("id;name\n1;Anna"), QStringLiteral(";"), true);
    dm->addVariable(QStringLiteral("title"), QStringLiteral("Sales"), UserVariable, FirstPass);
    // A value set this way, unlike the variable added above it, is filed under "External
    // variables" and has to be grabbed before the report can edit it.
    dm->setReportVariable(QStringLiteral("outside"), QStringLiteral("42"));

    m_window = std::make_unique<QMainWindow>();
    m_designWidget = new ReportDesignWidget(m_report.get(), m_settings.get(), m_window.get(), m_window.get());
    m_window->setCentralWidget(m_designWidget);
    m_browser = new DataBrowser(m_window.get());
    // The same settings object has to reach the dialogs: datasourcesAddedEditedAndDeleted()
    // compares the SQL dialog's pointer with this one.
    m_browser->setSettings(m_settings.get());
    m_browser->setMainWindow(m_window.get());
    m_browser->setDesignWidget(m_designWidget);
    auto *dock = new QDockWidget(QStringLiteral("Data Browser"), m_window.get());
    dock->setObjectName(QStringLiteral("dataDoc"));
    dock->setWidget(m_browser);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    m_window->resize(1200, 900);
}

void TestDataBrowser::cleanup()
{
    // The order matters. The data windows close while the browser is still there to do it; then
    // the window takes the browser and the design widget with it, and only after that go the
    // report and the settings those widgets were given as plain pointers.
    m_browser->closeDataWindows();
    m_window.reset();
    m_report.reset();
    m_settings.reset();
    // Two tests register this connection with Qt, whose registry outlives the report. It is
    // removed here because cleanup() runs after a failed test too; left behind, it would upset the
    // rename test's list of names. For a name that is not registered the call does nothing.
    QSqlDatabase::removeDatabase(QStringLiteral("host"));
}

void TestDataBrowser::dataTreeFilesSourcesUnderTheirConnections()
{
    {
        // Registered with Qt alone, as a host program would do it, and not through the manager. It
        // is not opened here, yet its icon is expected to show it as connected.
        QSqlDatabase host = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("host"));
        host.setDatabaseName(shopDatabase());
    }
    // Qt sends no signal when a connection is registered, so the refill has to be asked for before
    // "host" can appear.
    m_browser->fillDataSourcesTree();
    QTreeWidget *tree = dataTree();
    // Connections sorted, then the sources no connection of the tree runs (the engine's own
    // table of contents among them).
    QCOMPARE(topTexts(tree), QStringList({"ab", "b", "broken", "host", "lost", "people", "tableofcontents"}));
    // "orders" runs on "b": it is not filed under "ab", whose name contains "b".
    QCOMPARE(texts(row(tree, "ab")), QStringList({"customers"}));
    // Children are sorted by name and not kept in the order of adding: "orders" was added before
    // "bad". The fields follow the same rule, so the columns id, name, city show as city, id,
    // name.
    QCOMPARE(texts(row(tree, "b")), QStringList({"bad", "orders"}));
    QVERIFY(row(tree, "b")->isExpanded());
    QCOMPARE(texts(row(tree, "ab/customers")), QStringList({"city", "id", "name"}));
    QCOMPARE(texts(row(tree, "people")), QStringList({"id", "name"}));
    QCOMPARE(row(tree, "ab")->type(), int(DataBrowserTree::Connection));
    QCOMPARE(row(tree, "ab/customers")->type(), int(DataBrowserTree::Datasource));
    QCOMPARE(row(tree, "ab/customers/id")->type(), int(DataBrowserTree::Field));

    QVERIFY(hasIcon(row(tree, "ab"), "database_connected"));
    QVERIFY(hasIcon(row(tree, "host"), "database_connected"));
    QVERIFY(hasIcon(row(tree, "broken"), "database_disconnected"));
    QVERIFY(hasIcon(row(tree, "ab/customers"), "table_good"));
    QVERIFY(hasIcon(row(tree, "people"), "table_good"));
    // Two different failures share this icon: "bad" names a table that does not exist, while
    // "lost" names a connection the report lacks.
    QVERIFY(hasIcon(row(tree, "b/bad"), "table_error"));
    QVERIFY(hasIcon(row(tree, "lost"), "table_error"));
    QVERIFY(hasIcon(row(tree, "ab/customers/id"), "field"));
    // Shows that the two table icons give different images, without which the comparisons above
    // could not tell a good source from a failed one.
    QVERIFY(!hasIcon(row(tree, "b/bad"), "table_good"));
}

void TestDataBrowser::refreshKeepsTheSelection_data()
{
    QTest::addColumn<QString>("path");
    // "ab" comes first in the tree and contains "b", so restoring the row by a partial match would
    // land on the wrong connection.
    QTest::newRow("connection b, not ab") << "b";
    QTest::newRow("query") << "b/orders";
    // The text "id" also occurs under "ab/customers" and "people". Finding the row again by its
    // text alone would stop at "ab/customers/id", so the path has to count, and the checks compare
    // complete paths.
    QTest::newRow("field of its own source") << "b/orders/id";
    QTest::newRow("top-level source") << "people";
}

void TestDataBrowser::refreshKeepsTheSelection()
{
    QFETCH(QString, path);
    select(dataTree(), path);
    m_browser->fillDataSourcesTree();
    QCOMPARE(pathOf(dataTree()->currentItem()), path);
    // The current row and the selection are separate things in a Qt view; this makes sure the
    // refill does not leave a second row selected.
    QCOMPARE(dataTree()->selectedItems().size(), 1);
    // A change of the manager refills the tree just the same.
    manager()->addCSV(QStringLiteral("more"), QStringLiteral("x\n1"), QStringLiteral(";"), true);
    QVERIFY(row(dataTree(), "more"));
    QCOMPARE(pathOf(dataTree()->currentItem()), path);
}

void TestDataBrowser::buttonsFollowTheCurrentRow()
{
    {
        QSqlDatabase host = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("host"));
        host.setDatabaseName(shopDatabase());
    }
    m_browser->fillDataSourcesTree();
    // The order here is the order of the digits in states(): change, delete and connect for a
    // connection, then view, edit and delete for a source, then the error button. "1110000" thus
    // means an openly editable connection with no source buttons.
    const char *names[] = {"changeConnection", "deleteConection", "pbConnect", "viewDataSource",
                           "editDataSource", "deleteDataSource", "errorMessage"};
    const auto states = [&] {
        QString shown;
        for (const char *name : names)
            shown += button(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return shown;
    };
    select(dataTree(), "ab");
    QCOMPARE(states(), QStringLiteral("1110000"));
    // One the host program registered is not the report's to change.
    select(dataTree(), "host");
    QCOMPARE(states(), QStringLiteral("0000000"));
    select(dataTree(), "ab/customers");
    QCOMPARE(states(), QStringLiteral("0001110"));
    select(dataTree(), "b/bad");
    // A failed query has no rows to view, so the fourth digit is off and the last one, for its
    // error message, is on. It can still be edited and deleted, which is how it gets repaired.
    QCOMPARE(states(), QStringLiteral("0000111"));
    select(dataTree(), "people/name");
    // A field stands for its source: the digits are the same as for "ab/customers" above.
    QCOMPARE(states(), QStringLiteral("0001110"));
}

void TestDataBrowser::variablesTreeHasThreeFolders()
{
    QTreeWidget *tree = variablesTree();
    // The folders keep this fixed order, which is not alphabetical, unlike the rows inside them.
    QCOMPARE(topTexts(tree), QStringList({"Report variables", "System variables", "External variables"}));
    // A row shows the name, two blanks and the value in brackets, and that whole label is the path
    // used to select it: a changed value changes the path. The second column holds the bare name,
    // which is the steadier thing to compare.
    QCOMPARE(texts(row(tree, "Report variables")), QStringList({"title  [Sales]"}));
    QCOMPARE(texts(row(tree, "Report variables"), 1), QStringList({"title"}));
    // The engine supplies the system variables, so two known ones are looked for instead of the
    // complete list.
    QVERIFY(texts(row(tree, "System variables")).contains(QStringLiteral("#PAGE")));
    QVERIFY(texts(row(tree, "System variables")).contains(QStringLiteral("#PAGE_COUNT")));
    QCOMPARE(texts(row(tree, "External variables")), QStringList({"outside  [42]"}));
    for (const char *folder : {"Report variables", "System variables", "External variables"}) {
        QCOMPARE(row(tree, folder)->type(), int(DataBrowserTree::VariableFolder));
        QVERIFY(row(tree, folder)->isExpanded());
    }
    QCOMPARE(row(tree, "External variables/outside  [42]")->type(), int(DataBrowserTree::ExternalVariable));
    // To the tree a system variable is a plain Variable, yet the states below show that it can be
    // neither edited, deleted nor grabbed.
    QCOMPARE(row(tree, "System variables/#PAGE")->type(), int(DataBrowserTree::Variable));

    const auto states = [&] {
        return QStringLiteral("%1%2%3")
            .arg(int(button("editVariable")->isEnabled()))
            .arg(int(button("deleteVariable")->isEnabled()))
            .arg(int(button("varToReport")->isEnabled()));
    };
    select(tree, "Report variables/title  [Sales]");
    QCOMPARE(states(), QStringLiteral("110"));
    select(tree, "External variables/outside  [42]");
    QCOMPARE(states(), QStringLiteral("001"));
    select(tree, "System variables/#PAGE");
    QCOMPARE(states(), QStringLiteral("000"));
    select(tree, "Report variables");
    QCOMPARE(states(), QStringLiteral("000"));
}

void TestDataBrowser::dragsGiveTextsThatDropAsTextItems()
{
    QTreeWidget *data = dataTree();
    QTreeWidget *variables = variablesTree();
    // The prefix before the colon tells the kind of drag, and the rest is the expression for the
    // page, made from the source and the field name.
    QCOMPARE(dragText(data, row(data, "ab/customers/name")), QStringLiteral("field:$D{customers.name}"));
    QCOMPARE(dragText(data, row(data, "people/id")), QStringLiteral("field:$D{people.id}"));
    // The drag carries the label as shown, value included. The drop further down must cut "title
    // [Sales]" back to the name, giving "$V{title}".
    QCOMPARE(dragText(variables, row(variables, "Report variables/title  [Sales]")),
             QStringLiteral("variable:$V{title  [Sales]}"));
    QCOMPARE(dragText(variables, row(variables, "System variables/#PAGE")), QStringLiteral("variable:$V{#PAGE}"));
    QCOMPARE(dragText(variables, row(variables, "External variables/outside  [42]")),
             QStringLiteral("variable:$V{outside  [42]}"));
    // Connections and sources have no expression of their own, so dragging them gives no text; the
    // same holds for a variable folder.
    for (const char *path : {"ab", "ab/customers", "people"})
        QCOMPARE(dragText(data, row(data, path)), QString());
    QCOMPARE(dragText(variables, row(variables, "Report variables")), QString());

    m_window->show();
    // The drops are aimed through the view's viewport, whose size and mapping are settled once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QGraphicsView *view = m_designWidget->activeView();
    QVERIFY(view);
    PageDesignIntf *page = m_designWidget->activePage();
    const QPointF where = view->mapToScene(view->viewport()->rect().center());
    dropText(view, where, dragText(data, row(data, "ab/customers/name")));
    // Dropped 80 scene units below the first, so that the two drops do not aim at the same point.
    dropText(view, where + QPointF(0, 80), dragText(variables, row(variables, "Report variables/title  [Sales]")));
    QStringList contents;
    for (QGraphicsItem *item : page->items()) {
        // A page can hold items that are not text; the cast passes over them, and the sort below
        // takes the stacking order out of the comparison.
        if (auto *text = dynamic_cast<TextItem *>(item))
            contents << text->content();
    }
    contents.sort();
    QCOMPARE(contents, QStringList({"$D{customers.name}", "$V{title}"}));
}

void TestDataBrowser::connectionsAddedChangedAndDeleted()
{
    TestPrompter prompter;
    const auto fill = [](ConnectionDialog *dialog, const QString &name, const QString &file) {
        child<QLineEdit>(dialog, "leConnectionName")->setText(name);
        auto *drivers = child<QComboBox>(dialog, "cbbDrivers");
        // If the SQLite driver were missing, findText() would give -1 and the box would be left
        // without a choice.
        drivers->setCurrentIndex(drivers->findText(QStringLiteral("QSQLITE")));
        child<QLineEdit>(dialog, "leDataBase")->setText(file);
    };

    // Added: a taken name in another letter case is refused by the manager, the dialog stays.
    button("addConnection")->click();
    // The click returns while this dialog is still open, unlike the variable dialog. The QPointer
    // turns null once the dialog is destroyed, and that is how the test sees that it closed.
    QPointer<ConnectionDialog> dialog = openedDialog<ConnectionDialog>();
    QVERIFY(dialog && dialog->isVisible());
    fill(dialog, QStringLiteral("AB"), shopDatabase());
    child<QPushButton>(dialog, "pbOk")->click();
    QCOMPARE(boxes(prompter, "Error"), QStringList({"Connection with name \"AB\" already exists!"}));
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(manager()->connectionNames().size(), 3);
    fill(dialog, QStringLiteral("shop"), shopDatabase());
    // With this set the connection is opened as part of being added, which the connected icon
    // below depends on.
    child<QCheckBox>(dialog, "cbAutoConnect")->setChecked(true);
    child<QPushButton>(dialog, "pbOk")->click();
    // Closing the dialog only posts its deletion, and no event loop runs here to carry it out.
    // Asking for this event type delivers it; a plain processEvents() at this level would leave
    // the dialog alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QVERIFY(manager()->connectionByName(QStringLiteral("shop")));
    QCOMPARE(pathOf(dataTree()->currentItem()), QStringLiteral("shop"));
    QVERIFY(hasIcon(row(dataTree(), "shop"), "database_connected"));

    // Changed: a rename onto another connection is refused; another name is taken up.
    select(dataTree(), "broken");
    button("changeConnection")->click();
    dialog = openedDialog<ConnectionDialog>();
    QVERIFY(dialog);
    QCOMPARE(child<QLineEdit>(dialog, "leConnectionName")->text(), QStringLiteral("broken"));
    child<QLineEdit>(dialog, "leConnectionName")->setText(QStringLiteral("b"));
    child<QPushButton>(dialog, "pbOk")->click();
    // This refusal is worded differently from the one for an added connection, without quotes and
    // with a trailing blank, and is matched as it stands. last() passes over the earlier box,
    // which is still on record.
    QCOMPARE(boxes(prompter, "Error").last(), QStringLiteral("Connection with name b already exists! "));
    QVERIFY(dialog && dialog->isVisible());
    fill(dialog, QStringLiteral("mended"), shopDatabase());
    child<QCheckBox>(dialog, "cbAutoConnect")->setChecked(true);
    child<QPushButton>(dialog, "pbOk")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    // Connections come first, so the first four names are enough; the sources that stand at the
    // top follow them.
    QCOMPARE(topTexts(dataTree()).mid(0, 4), QStringList({"ab", "b", "mended", "shop"}));
    QCOMPARE(pathOf(dataTree()->currentItem()), QStringLiteral("mended"));
    QVERIFY(hasIcon(row(dataTree(), "mended"), "database_connected"));
    QVERIFY(!row(dataTree(), "broken"));

    // Deleted after "Attention": No (the default) keeps it, Ok removes it.
    prompter.clear();
    // The answer is queued before the click because the box opens and is answered inside it.
    prompter.answerQuestion(QMessageBox::No);
    button("deleteConection")->click();
    QCOMPARE(boxes(prompter, "Attention"), QStringList({"Do you really want to delete \"mended\" connection?"}));
    QVERIFY(manager()->connectionByName(QStringLiteral("mended")));
    prompter.answerQuestion(QMessageBox::Ok);
    button("deleteConection")->click();
    QVERIFY(!manager()->connectionByName(QStringLiteral("mended")));
    QVERIFY(!row(dataTree(), "mended"));
    // Deleting must also take the connection out of Qt's registry, or the next refill would list
    // it as one of the host's.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("mended")));
    QCOMPARE(prompter.unanswered(), 0);
}

void TestDataBrowser::renamingAnOpenConnectionLeavesOneRegistration_data()
{
    QTest::addColumn<bool>("autoconnect");
    QTest::addColumn<bool>("fromTemplate");
    QTest::newRow("added, auto connect") << true << false;
    // Here "ab" is open because init() opened it and not through its own setting. The rename must
    // carry that state over: the test expects "shop" to be connected although auto connect is off.
    QTest::newRow("added, opened by hand") << false << false;
    QTest::newRow("read from the template") << true << true;
}

// "ab" is open and runs "customers": renamed in the connection dialog, Qt knows it under the new
// name only, the tree shows no host connection "ab", and the query still reads its rows.
void TestDataBrowser::renamingAnOpenConnectionLeavesOneRegistration()
{
    QFETCH(bool, autoconnect);
    QFETCH(bool, fromTemplate);
    TestPrompter prompter;
    if (fromTemplate) {
        const QString file = m_dir.filePath(QStringLiteral("renamed.tbxml"));
        // Loading opens connections that are marked for it, so both are marked before saving; the
        // list of registered names below expects "b" as well as the renamed one.
        for (const char *name : {"ab", "b"})
            manager()->connectionByName(QString::fromLatin1(name))->setAutoconnect(true);
        QVERIFY(m_report->saveToFile(file));
        QVERIFY(m_report->loadFromFile(file));
        m_browser->fillDataSourcesTree();
        QVERIFY(manager()->isConnected(QStringLiteral("ab")));
    }
    // Checks the starting point: if "ab" were not registered and running its query here, the
    // checks after the rename would prove nothing.
    QVERIFY(QSqlDatabase::connectionNames().contains(QStringLiteral("ab")));
    QCOMPARE(texts(row(dataTree(), "ab")), QStringList({"customers"}));

    select(dataTree(), "ab");
    button("changeConnection")->click();
    QPointer<ConnectionDialog> dialog = openedDialog<ConnectionDialog>();
    QVERIFY(dialog);
    child<QLineEdit>(dialog, "leConnectionName")->setText(QStringLiteral("shop"));
    child<QCheckBox>(dialog, "cbAutoConnect")->setChecked(autoconnect);
    child<QPushButton>(dialog, "pbOk")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QCOMPARE(boxes(prompter, "Error"), QStringList());

    QStringList registered = QSqlDatabase::connectionNames();
    registered.sort();
    // The whole list is compared, so a leftover "ab" fails here. "broken" is missing from it
    // because it was not opened. Sorting comes first since Qt promises no order for the names.
    QCOMPARE(registered, QStringList({"b", "shop"}));
    QVERIFY(manager()->isConnected(QStringLiteral("shop")));
    // The query stores its connection by name, so the rename has to reach it too; otherwise it
    // would end up at the top of the tree like "lost".
    QCOMPARE(manager()->connectionName(QStringLiteral("customers")), QStringLiteral("shop"));
    QCOMPARE(topTexts(dataTree()).mid(0, 3), QStringList({"b", "broken", "shop"}));
    QVERIFY(!row(dataTree(), "ab"));
    QCOMPARE(pathOf(dataTree()->currentItem()), QStringLiteral("shop"));
    QVERIFY(hasIcon(row(dataTree(), "shop"), "database_connected"));
    QCOMPARE(texts(row(dataTree(), "shop/customers")), QStringList({"city", "id", "name"}));
    QVERIFY(hasIcon(row(dataTree(), "shop/customers"), "table_good"));
    IDataSource *customers = manager()->dataSource(QStringLiteral("customers"));
    QVERIFY(customers);
    QCOMPARE(customers->model()->rowCount(), 3);

    // The rows come through "shop": closed, the query has none; opened again, it has them back.
    select(dataTree(), "shop");
    button("pbConnect")->click();
    // One button both closes and opens, depending on the state of the current row. Closing also
    // takes the name out of Qt's registry.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("shop")));
    QVERIFY(hasIcon(row(dataTree(), "shop/customers"), "table_error"));
    button("pbConnect")->click();
    QVERIFY(hasIcon(row(dataTree(), "shop/customers"), "table_good"));
    QCOMPARE(prompter.unanswered(), 0);
}

void TestDataBrowser::connectingAndDisconnecting()
{
    TestPrompter prompter;
    // A file that is not there: "Attention" with the manager's reason, still disconnected.
    select(dataTree(), "broken");
    button("pbConnect")->click();
    QCOMPARE(boxes(prompter, "Attention").size(), 1);
    QVERIFY(boxes(prompter, "Attention").first().contains(missingDatabase()));
    QVERIFY(hasIcon(row(dataTree(), "broken"), "database_disconnected"));

    // An open connection is closed, and opened again: its queries follow.
    select(dataTree(), "b");
    button("pbConnect")->click();
    QVERIFY(!manager()->isConnected(QStringLiteral("b")));
    QVERIFY(hasIcon(row(dataTree(), "b"), "database_disconnected"));
    QVERIFY(hasIcon(row(dataTree(), "b/orders"), "table_error"));
    // The next click acts on the current row, so the refill after closing has to leave "b"
    // selected.
    QCOMPARE(pathOf(dataTree()->currentItem()), QStringLiteral("b"));
    button("pbConnect")->click();
    QVERIFY(manager()->isConnected(QStringLiteral("b")));
    QVERIFY(hasIcon(row(dataTree(), "b"), "database_connected"));
    QVERIFY(hasIcon(row(dataTree(), "b/orders"), "table_good"));
    // Still the one box from "broken": closing and reopening "b" raised none.
    QCOMPARE(boxes(prompter, "Attention").size(), 1);

    QVERIFY(!m_browser->containsDefaultConnection());
    // Names are compared whole and without regard to case: "AB" finds "ab", "a" finds nothing. The
    // second argument is a connection to leave out, so that one being edited does not clash with
    // its own name.
    QVERIFY(m_browser->containsConnection(QStringLiteral("AB"), nullptr));
    QVERIFY(!m_browser->containsConnection(QStringLiteral("ab"), manager()->connectionByName(QStringLiteral("ab"))));
    QVERIFY(!m_browser->containsConnection(QStringLiteral("a"), nullptr));
    // qobject_cast finds an interface only if the class lists it in Q_INTERFACES; plain
    // inheritance would give null here.
    QCOMPARE(qobject_cast<IConnectionController *>(m_browser), static_cast<IConnectionController *>(m_browser));
}

void TestDataBrowser::datasourcesAddedEditedAndDeleted()
{
    TestPrompter prompter;
    // Added on the current connection.
    select(dataTree(), "ab");
    button("addDataSource")->click();
    QPointer<SQLEditDialog> dialog = openedDialog<SQLEditDialog>();
    QVERIFY(dialog && dialog->isVisible());
    // The dialog starts on the connection of the current row, so the new query lands under "ab"
    // without the box being touched.
    QCOMPARE(child<QComboBox>(dialog, "cbbConnection")->currentText(), QStringLiteral("ab"));
    QCOMPARE(dialog->settings(), m_settings.get());
    child<QLineEdit>(dialog, "leDatasourceName")->setText(QStringLiteral("towns"));
    child<QTextEdit>(dialog, "sqlText")->setPlainText(QStringLiteral("SELECT city FROM customers"));
    child<QPushButton>(dialog, "pushButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QVERIFY(manager()->isQuery(QStringLiteral("towns")));
    QCOMPARE(texts(row(dataTree(), "ab")), QStringList({"customers", "towns"}));
    QCOMPARE(texts(row(dataTree(), "ab/towns")), QStringList({"city"}));
    QCOMPARE(pathOf(dataTree()->currentItem()), QStringLiteral("ab/towns"));

    // Edited from one of its fields: the query and its fields follow.
    select(dataTree(), "ab/towns/city");
    button("editDataSource")->click();
    dialog = openedDialog<SQLEditDialog>();
    QVERIFY(dialog);
    QCOMPARE(child<QLineEdit>(dialog, "leDatasourceName")->text(), QStringLiteral("towns"));
    // The name stays the same, which must not count as a clash with the source itself.
    child<QTextEdit>(dialog, "sqlText")->setPlainText(QStringLiteral("SELECT id, city FROM customers"));
    child<QPushButton>(dialog, "pushButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(texts(row(dataTree(), "ab/towns")), QStringList({"city", "id"}));
    QCOMPARE(manager()->queryText(QStringLiteral("towns")), QStringLiteral("SELECT id, city FROM customers"));

    // A rename onto another source is refused and the old definition stays.
    select(dataTree(), "ab/towns");
    button("editDataSource")->click();
    dialog = openedDialog<SQLEditDialog>();
    // Differs from the existing "orders" in case alone, and is still refused.
    child<QLineEdit>(dialog, "leDatasourceName")->setText(QStringLiteral("Orders"));
    child<QPushButton>(dialog, "pushButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(boxes(prompter, "Error"), QStringList({"Datasource with name \"Orders\" already exists!"}));
    QCOMPARE(manager()->queryText(QStringLiteral("towns")), QStringLiteral("SELECT id, city FROM customers"));
    // The other side of the clash is checked as well: a refused rename must not have written over
    // the source that owns the name.
    QCOMPARE(manager()->queryText(QStringLiteral("orders")), QStringLiteral("SELECT * FROM orders"));

    // Edited into a CSV text: another kind of source, now at the top.
    select(dataTree(), "ab/towns");
    button("editDataSource")->click();
    dialog = openedDialog<SQLEditDialog>();
    // The page in front is switched before the text goes in, and the source comes out as CSV under
    // its old name. No separator is set, so the split of "town;river" into two fields rests on the
    // dialog starting with a semicolon.
    child<QTabWidget>(dialog, "tabWidget")->setCurrentWidget(child<QWidget>(dialog, "csvTab"));
    child<QPlainTextEdit>(dialog, "csvText")->setPlainText(QStringLiteral("town;river\nTurin;Po"));
    child<QCheckBox>(dialog, "cbUseFirstRowAsHeader")->setChecked(true);
    child<QPushButton>(dialog, "pushButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(manager()->isCSV(QStringLiteral("towns")));
    QVERIFY(!manager()->isQuery(QStringLiteral("towns")));
    QCOMPARE(texts(row(dataTree(), "ab")), QStringList({"customers"}));
    QCOMPARE(texts(row(dataTree(), "towns")), QStringList({"river", "town"}));
    QCOMPARE(pathOf(dataTree()->currentItem()), QStringLiteral("towns"));

    // The failing query's reason.
    select(dataTree(), "b/bad");
    button("errorMessage")->click();
    // The first of the two is the refused rename to "Orders" above; the second is the one this
    // click raised.
    QCOMPARE(boxes(prompter, "Error").size(), 2);
    QVERIFY(boxes(prompter, "Error").last().contains(QStringLiteral("nothing_here")));

    // Deleted after "Attention": No (the default) keeps it, Ok removes it.
    prompter.clear();
    select(dataTree(), "towns");
    prompter.answerQuestion(QMessageBox::No);
    button("deleteDataSource")->click();
    QCOMPARE(boxes(prompter, "Attention"), QStringList({"Do you really want to delete \"towns\" datasource?"}));
    QVERIFY(manager()->containsDatasource(QStringLiteral("towns")));
    prompter.answerQuestion(QMessageBox::Ok);
    button("deleteDataSource")->click();
    QVERIFY(!manager()->containsDatasource(QStringLiteral("towns")));
    QVERIFY(!row(dataTree(), "towns"));
    QCOMPARE(prompter.unanswered(), 0);
}

void TestDataBrowser::dataWindowsShowTheRows()
{
    TestPrompter prompter;
    // A dock counts as visible only while the window around it is shown, so the checks on
    // isVisible() need this.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A field is selected on purpose: viewing it opens the window of its source.
    select(dataTree(), "ab/customers/city");
    button("viewDataSource")->click();
    QPointer<QDockWidget> customers = dataWindow(QStringLiteral("customers"));
    QVERIFY(customers && customers->isVisible());
    QCOMPARE(m_window->dockWidgetArea(customers), Qt::BottomDockWidgetArea);
    auto *view = qobject_cast<QTableView *>(customers->widget());
    QVERIFY(view && view->model());
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->model()->columnCount(), 3);
    // The second row and second column. The model keeps the column order of the query, id, name,
    // city, so column 1 is the name; the sorted order of the tree does not apply here.
    QCOMPARE(view->model()->index(1, 1).data().toString(), QStringLiteral("Chen"));
    // Asked again: the same window.
    button("viewDataSource")->click();
    QCOMPARE(dataWindowTitles(), QStringList({"Table: customers"}));

    // Another one is tabbed with the first by name.
    select(dataTree(), "people");
    button("viewDataSource")->click();
    select(dataTree(), "b/orders");
    button("viewDataSource")->click();
    QCOMPARE(dataWindowTitles(), QStringList({"Table: customers", "Table: orders", "Table: people"}));
    const QList<QDockWidget *> tabbed = m_window->tabifiedDockWidgets(customers);
    QVERIFY(tabbed.contains(dataWindow(QStringLiteral("people"))));
    QVERIFY(tabbed.contains(dataWindow(QStringLiteral("orders"))));
    QCOMPARE(qobject_cast<QTableView *>(dataWindow(QStringLiteral("orders"))->widget())->model()->rowCount(), 1);

    // Closed by the operator: the next view opens a fresh one.
    QPointer<QDockWidget> people = dataWindow(QStringLiteral("people"));
    people->close();
    // The closed window is only marked for deletion. Until that is delivered, dataWindow() would
    // still find the old one and the check for a fresh window would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!people);
    select(dataTree(), "people");
    button("viewDataSource")->click();
    QVERIFY(dataWindow(QStringLiteral("people")));

    // Editing a source closes its window.
    select(dataTree(), "ab/customers");
    button("editDataSource")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window is gone while the edit dialog is still open, so opening the editor closes it, not
    // accepting the change. The dialog is then rejected to leave "customers" as it was.
    QVERIFY(!customers);
    openedDialog<SQLEditDialog>()->reject();

    // The report cleared: every window goes; closing them all leaves none.
    emit m_designWidget->cleared();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dataWindowTitles(), QStringList());
    select(dataTree(), "people");
    button("viewDataSource")->click();
    select(dataTree(), "b/orders");
    button("viewDataSource")->click();
    QPointer<QDockWidget> orders = dataWindow(QStringLiteral("orders"));
    // No posted deletions are delivered after this call: closeDataWindows() must have destroyed
    // the windows by the time it returns, unlike the cleared() path above.
    m_browser->closeDataWindows();
    QVERIFY(!orders);
    QCOMPARE(dataWindowTitles(), QStringList());
    QCOMPARE(prompter.prompts().size(), 0);
}

void TestDataBrowser::variablesAddedEditedDeletedAndGrabbed()
{
    TestPrompter prompter;
    // The tree widget can be kept for the whole test, but its rows are looked up again after each
    // change, since their labels and places move.
    QTreeWidget *tree = variablesTree();
    whileVariableDialogRuns([](TBVariableDialog *dialog) {
        child<QLineEdit>(dialog, "leName")->setText(QStringLiteral("tle"));
        child<QPlainTextEdit>(dialog, "leValue")->setPlainText(QStringLiteral("North"));
    }, "addVariable");
    QCOMPARE(manager()->variable(QStringLiteral("tle")).toString(), QStringLiteral("North"));
    QCOMPARE(texts(row(tree, "Report variables")), QStringList({"title  [Sales]", "tle  [North]"}));
    // "title  [Sales]" comes first and holds "tle" as well: the row of the name itself is current.
    QCOMPARE(tree->currentItem()->text(1), QStringLiteral("tle"));

    // Changed: the dialog opens on the current variable.
    select(tree, "Report variables/title  [Sales]");
    QString shownName;
    whileVariableDialogRuns([&](TBVariableDialog *dialog) {
        // Copied out while the dialog is running, because the comparison comes after it has
        // closed.
        shownName = child<QLineEdit>(dialog, "leName")->text();
        child<QPlainTextEdit>(dialog, "leValue")->setPlainText(QStringLiteral("Costs"));
    }, "editVariable");
    QCOMPARE(shownName, QStringLiteral("title"));
    QCOMPARE(texts(row(tree, "Report variables")), QStringList({"title  [Costs]", "tle  [North]"}));
    QCOMPARE(tree->currentItem()->text(1), QStringLiteral("title"));

    // A double click edits a report variable only.
    QStringList opened;
    const auto doubleClick = [&](const QString &path) {
        // If a dialog opens, this fires inside its loop, notes the name and rejects it. If none
        // opens, it waits for processEvents() below, finds no dialog and adds nothing. Either way
        // it has run before the lambda returns, so it does not reach into the next double click.
        QTimer::singleShot(0, this, [&] {
            if (auto *dialog = openedDialog<TBVariableDialog>()) {
                opened << child<QLineEdit>(dialog, "leName")->text();
                dialog->reject();
            }
        });
        // The slot is called directly with the row, which spares showing the window and aiming a
        // mouse event at it.
        m_browser->on_variablesTree_itemDoubleClicked(row(tree, path), 0);
        QCoreApplication::processEvents();
    };
    doubleClick(QStringLiteral("External variables/outside  [42]"));
    doubleClick(QStringLiteral("System variables/#PAGE"));
    QCOMPARE(opened, QStringList());
    doubleClick(QStringLiteral("Report variables/tle  [North]"));
    QCOMPARE(opened, QStringList({"tle"}));

    // Deleted after "Attention": Cancel (the default) keeps it, Ok removes it.
    select(tree, "Report variables/tle  [North]");
    prompter.answerQuestion(QMessageBox::Cancel);
    button("deleteVariable")->click();
    QCOMPARE(boxes(prompter, "Attention"), QStringList({"Do you really want to delete variable \"tle\"?"}));
    QVERIFY(manager()->containsVariable(QStringLiteral("tle")));
    prompter.answerQuestion(QMessageBox::Ok);
    button("deleteVariable")->click();
    QVERIFY(!manager()->containsVariable(QStringLiteral("tle")));
    QCOMPARE(texts(row(tree, "Report variables")), QStringList({"title  [Costs]"}));

    // An outside variable grabbed into the report keeps its value.
    select(tree, "External variables/outside  [42]");
    button("varToReport")->click();
    // The external row that was current is gone after the grab, so the button has nothing left to
    // act on.
    QVERIFY(!button("varToReport")->isEnabled());
    QCOMPARE(texts(row(tree, "Report variables")), QStringList({"outside  [42]", "title  [Costs]"}));
    QCOMPARE(texts(row(tree, "External variables")), QStringList());
    // Grabbing changes the type of the variable, and that is what moves it to the report's folder,
    // where it sorts before "title".
    QCOMPARE(manager()->variableType(QStringLiteral("outside")), UserVariable);
    QCOMPARE(prompter.unanswered(), 0);
}

// Builds the QApplication that the widgets need and runs the slots. The class with Q_OBJECT is
// declared in this source and not in a header, so its moc output has to be included below, after
// the class.
QTEST_MAIN(TestDataBrowser)
#include "tst_databrowser.moc"
