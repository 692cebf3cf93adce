// An operator's day in the design window, over real files: a new report gets an SQLite
// connection and a query through the data browser, a field dragged onto a data band, an edit in
// the inspector on the item chosen in the report structure, undo and redo, a save, a close; the
// file reopened in a new window comes back whole and renders its rows into a PDF read back by
// pdftotext. A changed report asks before it closes, the dialog and translation tabs come and go,
// and the window goes down with every panel busy. Qt's critical messages and its warnings about
// objects deleted at the wrong moment fail the test.
#include "connectiondialog.h"
#include "credentialstore.h"
#include "databrowser.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "objectbrowser.h"
#include "fontpropitems.h"
#include "objectinspectorwidget.h"
#include "objectpropitem.h"
#include "pagedesignintf.h"
#include "previewreportwindow.h"
#include "propertyeditors.h"
#include "qobjectpropertymodel.h"
#include "reportdesignwidget.h"
#include "reportdesignwindow.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "scripteditor.h"
#include "scriptenginecontext.h"
#include "sqleditdialog.h"
#include "testprompter.h"
#include "textitem.h"

#include "../panels/treefixtures.h"
#include "../sceneinput.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace Tabulon;
using TreeFixtures::childTexts;
using TreeFixtures::dragText;
using TreeFixtures::findNode;
using TreeFixtures::row;
using vorn::TestPrompter;

namespace {

// Messages of Qt's own that tell of a fault: criticals, and warnings about objects or widgets
// deleted or used while they were going.
QStringList g_faults;
QtMessageHandler g_previousHandler = nullptr;

void faultCatcher(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool fault = type == QtCriticalMsg || type == QtFatalMsg
                       || (type == QtWarningMsg
                           && (message.contains(QLatin1String("deleted while"))
                               || message.contains(QLatin1String("destroyed while"))
                               || message.contains(QLatin1String("QObject::"))
                               || message.contains(QLatin1String("QWidget::"))
                               || message.contains(QLatin1String("QPainter::"))
                               || message.contains(QLatin1String("still in use"))));
    if (fault)
        g_faults << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The node of the named object in the "Report structure" tree.
QTreeWidgetItem *structureNode(QTreeWidget *structure, const QString &name)
{
    return findNode(structure->topLevelItem(0), name);
}

// The value cell of a property row of the inspector's view, grouped by class or not.
QModelIndex valueCell(const QAbstractItemModel *model, const QString &name, const QModelIndex &parent = {})
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex nameCell = model->index(r, 0, parent);
        const ObjectPropItem *item = static_cast<ObjectPropItem *>(
            qobject_cast<const QSortFilterProxyModel *>(model)
                ? qobject_cast<const QSortFilterProxyModel *>(model)->mapToSource(nameCell).internalPointer()
                : nameCell.internalPointer());
        if (item && item->name() == name)
            return model->index(r, 1, parent);
        const QModelIndex below = valueCell(model, name, nameCell);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

QString pdfText(const QString &fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QAction *windowAction(QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

template<typename Dialog>
Dialog *openedDialog(QWidget *owner)
{
    const QList<Dialog *> dialogs = owner->findChildren<Dialog *>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

const char question[] = "Report has been modified! Do you want save the report?";

} // namespace

class DesignerWorkflowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    vorn::MemoryCredentialStore m_store;

    QString database() const { return m_dir.filePath(QStringLiteral("archive.db")); }
    QString reportFile() const { return m_dir.filePath(QStringLiteral("boxes.tbxml")); }

    // A real engine behind the window, so that the preview has its facade to show pages through.
    std::unique_ptr<ReportEngine> makeEngine()
    {
        auto engine = std::make_unique<ReportEngine>();
        engine->d_ptr()->setCredentialStore(&m_store);
        return engine;
    }
    std::unique_ptr<ReportDesignWindow> openWindow(ReportEngine &engine)
    {
        // As the engine's design command does before it opens its window.
        engine.d_ptr()->dataManager()->setDesignTime(true);
        auto window = std::make_unique<ReportDesignWindow>(engine.d_ptr(), nullptr, m_settings.get());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window;
    }
    // Renders through the window's action; the preview runs its own loop once the render is done
    // and is printed to the PDF and closed from inside it. The text pdftotext reads, once a run.
    QStringList printThroughThePreview(ReportDesignWindow &window, TestPrompter &prompter, const QString &pdf,
                                       int runs = 1)
    {
        QStringList printed;
        QTimer waiter;
        waiter.setInterval(20);
        connect(&waiter, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *preview = qobject_cast<PreviewReportWindow *>(widget);
                if (!preview || !preview->isVisible())
                    continue;
                waiter.stop();
                QFile::remove(pdf);
                prompter.answerPath(pdf);
                preview->slotPrintToPDF();
                printed << pdfText(pdf);
                preview->close();
            }
        });
        for (int run = 0; run < runs; ++run) {
            waiter.start();
            windowAction(&window, QStringLiteral("Render Report"))->trigger();
            waiter.stop();
        }
        return printed;
    }
    // The content of the shelf text as the file holds it, read by an engine of its own.
    QString savedShelfText(const QString &file)
    {
        auto engine = makeEngine();
        if (!engine->loadFromFile(file))
            return QStringLiteral("(not loaded)");
        auto *text = dynamic_cast<TextItem *>(engine->d_ptr()->pageAt(0)->findItemByName(QStringLiteral("shelfText")));
        return text ? text->content() : QStringLiteral("(no shelf text)");
    }
    // The window over the file the engine loaded; none when the file does not load.
    std::unique_ptr<ReportDesignWindow> openFile(ReportEngine &engine, const QString &file)
    {
        return engine.loadFromFile(file) ? openWindow(engine) : nullptr;
    }
    static void closeWithoutSaving(ReportDesignWindow &window, TestPrompter &prompter)
    {
        prompter.answerQuestion(QMessageBox::No);
        QVERIFY(window.close());
        QCOMPARE(prompter.unanswered(), 0);
    }
    static QTreeWidget *dataTree(ReportDesignWindow &window)
    {
        return window.dataBrowser()->findChild<QTreeWidget *>(QStringLiteral("dataTree"));
    }
    static QTreeWidget *structureTree(ReportDesignWindow &window)
    {
        return window.findChild<ObjectBrowser *>()->findChild<QTreeWidget *>();
    }
    static QToolButton *browserButton(ReportDesignWindow &window, const char *name)
    {
        return window.dataBrowser()->findChild<QToolButton *>(QLatin1String(name));
    }
    static BandDesignIntf *onlyBand(PageDesignIntf *page, BandDesignIntf::BandsType type)
    {
        QList<BandDesignIntf *> found;
        for (BandDesignIntf *band : page->pageItem()->bands()) {
            if (band->bandType() == type)
                found << band;
        }
        return found.size() == 1 ? found.first() : nullptr;
    }
    static TextItem *onlyText(PageDesignIntf *page)
    {
        QList<TextItem *> texts;
        for (QGraphicsItem *item : page->items()) {
            if (auto *text = dynamic_cast<TextItem *>(item))
                texts << text;
        }
        return texts.size() == 1 ? texts.first() : nullptr;
    }
    // Typed into the row's editor in the inspector's view and committed, as the operator does.
    static void editInInspector(ReportDesignWindow &window, const QString &property, const QString &text)
    {
        ObjectInspectorTreeView *view = window.inspector()->view();
        const QModelIndex cell = valueCell(view->model(), property);
        QVERIFY2(cell.isValid(), qPrintable(property));
        view->scrollTo(cell);
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto *editor = qobject_cast<ButtonLineEditor *>(view->indexWidget(cell));
        QVERIFY2(editor, qPrintable(property));
        editor->setText(text);
        window.inspector()->commitCurrentEdit();
        emit view->propertyDelegate()->closeEditor(editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void designingANewReportFromTheDataBrowser();
    void theReopenedReportIsWholeAndRendersItsRows();
    void aVariableDroppedBesideTheFieldIsPrinted();
    void theStructureTreeFollowsDeletionAndUndo();
    void cutUndoAndPasteKeepTheTreeTrue();
    void aFontChosenInTheInspectorIsOneStep();
    void aChangedReportAsksBeforeClosing();
    void dialogAndTranslationTabsComeAndGo();
    void closingWithEveryPanelBusy();
    void aValueStillBeingTypedIsNeitherLostNorUnsaved();
    void theBandChosenInTheStructureTakesTheBandAddedNext_data();
    void theBandChosenInTheStructureTakesTheBandAddedNext();
    void aClickBesideThePageLeavesNoBandShownChosen();
};

void DesignerWorkflowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    g_previousHandler = qInstallMessageHandler(faultCatcher);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
    db.setDatabaseName(database());
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE boxes(shelf TEXT, pages INTEGER)")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO boxes VALUES ('卷宗A-017', 120), ('Shelf-B-204', 88),"
                                      " ('Shelf-C-311', 7)")));
    query.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

void DesignerWorkflowTest::init()
{
    g_faults.clear();
    m_settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("workflowtest"));
}

void DesignerWorkflowTest::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_settings.reset();
    QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
}

void DesignerWorkflowTest::designingANewReportFromTheDataBrowser()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openWindow(*engine);
    DataSourceManager *manager = engine->d_ptr()->dataManager();

    // The connection, typed into its dialog.
    browserButton(*window, "addConnection")->click();
    QPointer<ConnectionDialog> connection = openedDialog<ConnectionDialog>(window->dataBrowser());
    QVERIFY(connection && connection->isVisible());
    connection->findChild<QLineEdit *>("leConnectionName")->setText(QStringLiteral("archive"));
    auto *drivers = connection->findChild<QComboBox *>("cbbDrivers");
    drivers->setCurrentIndex(drivers->findText(QStringLiteral("QSQLITE")));
    connection->findChild<QLineEdit *>("leDataBase")->setText(database());
    connection->findChild<QCheckBox *>("cbAutoConnect")->setChecked(true);
    connection->findChild<QPushButton *>("pbOk")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!connection);
    QVERIFY(manager->isConnected(QStringLiteral("archive")));

    // The query on it.
    dataTree(*window)->setCurrentItem(row(dataTree(*window), "archive"));
    browserButton(*window, "addDataSource")->click();
    QPointer<SQLEditDialog> sql = openedDialog<SQLEditDialog>(window->dataBrowser());
    QVERIFY(sql && sql->isVisible());
    QCOMPARE(sql->findChild<QComboBox *>("cbbConnection")->currentText(), QStringLiteral("archive"));
    sql->findChild<QLineEdit *>("leDatasourceName")->setText(QStringLiteral("boxes"));
    sql->findChild<QTextEdit *>("sqlText")->setPlainText(QStringLiteral("SELECT shelf, pages FROM boxes ORDER BY pages"));
    sql->findChild<QPushButton *>("pushButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!sql);
    QTreeWidgetItem *shelfRow = row(dataTree(*window), "archive/boxes/shelf");
    QVERIFY(shelfRow);

    // A data band, and the field dropped on it.
    window->bandAction(BandDesignIntf::Data)->trigger();
    PageDesignIntf *page = window->designWidget()->activePage();
    auto *band = qobject_cast<BandDesignIntf *>(page->findItemByName(QStringLiteral("DataBand1")));
    QVERIFY(band);
    QGraphicsView *view = window->designWidget()->activeView();
    view->centerOn(band);
    SceneInput::dropText(view, band->mapToScene(QPointF(200, 20)), dragText(dataTree(*window), shelfRow));
    TextItem *text = onlyText(page);
    QVERIFY(text);
    QCOMPARE(text->parentItem(), band);
    QCOMPARE(text->content(), QStringLiteral("$D{boxes.shelf}"));
    QCOMPARE(band->datasourceName(), QStringLiteral("boxes"));
    QVERIFY(window->designWidget()->needsSaving());
    // The inspector on the band shows the data source the drop gave it, at once.
    QCOMPARE(window->inspector()->object(), band);
    QCOMPARE(valueCell(window->inspector()->filterModel(), QStringLiteral("datasource")).data().toString(),
             QStringLiteral("boxes"));

    // Chosen in the report structure: selected on the page and shown in the inspector.
    QTreeWidget *structure = structureTree(*window);
    QTreeWidgetItem *textNode = structureNode(structure, text->objectName());
    QVERIFY(textNode);
    QCOMPARE(textNode->parent()->text(0), QStringLiteral("DataBand1"));
    structure->setCurrentItem(textNode);
    QCOMPARE(page->selectedItems(), QList<QGraphicsItem *>{text});
    QCOMPARE(window->inspector()->object(), text);

    // A rename in the inspector: one step, seen in the tree at once.
    const int steps = page->historySize();
    editInInspector(*window, QStringLiteral("objectName"), QStringLiteral("shelfText"));
    QCOMPARE(text->objectName(), QStringLiteral("shelfText"));
    QCOMPARE(page->historySize(), steps + 1);
    QCOMPARE(childTexts(structureNode(structure, QStringLiteral("DataBand1"))),
             QStringList{"shelfText"});

    // The content: one more step, on the page.
    editInInspector(*window, QStringLiteral("content"), QStringLiteral("Shelf $D{boxes.shelf}"));
    QCOMPARE(text->content(), QStringLiteral("Shelf $D{boxes.shelf}"));
    QCOMPARE(page->historySize(), steps + 2);
    QAction *undo = windowAction(window.get(), QStringLiteral("Undo"));
    QAction *redo = windowAction(window.get(), QStringLiteral("Redo"));
    QVERIFY(undo->isEnabled());

    undo->trigger();
    QCOMPARE(text->content(), QStringLiteral("$D{boxes.shelf}"));
    undo->trigger();
    QCOMPARE(text->objectName(), QStringLiteral("TextItem1"));
    QCOMPARE(childTexts(structureNode(structure, QStringLiteral("DataBand1"))),
             QStringList{"TextItem1"});
    QVERIFY(redo->isEnabled());
    redo->trigger();
    redo->trigger();
    QCOMPARE(text->objectName(), QStringLiteral("shelfText"));
    QCOMPARE(text->content(), QStringLiteral("Shelf $D{boxes.shelf}"));
    QCOMPARE(childTexts(structureNode(structure, QStringLiteral("DataBand1"))),
             QStringList{"shelfText"});
    QVERIFY(!redo->isEnabled());

    // Saved under a name asked for; closing then asks nothing.
    QFile::remove(reportFile());
    prompter.answerPath(reportFile());
    windowAction(window.get(), QStringLiteral("Save Report"))->trigger();
    QVERIFY(QFile::exists(reportFile()));
    QVERIFY(!window->designWidget()->needsSaving());
    // A save names the report without its suffix.
    QCOMPARE(window->windowTitle(), QStringLiteral("boxes - 报表设计工具"));
    const int asked = prompter.prompts().size();
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QCOMPARE(prompter.prompts().size(), asked);
    QCOMPARE(prompter.unanswered(), 0);
}

void DesignerWorkflowTest::theReopenedReportIsWholeAndRendersItsRows()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openWindow(*engine);
    prompter.answerPath(reportFile());
    windowAction(window.get(), QStringLiteral("Load Report"))->trigger();
    QCOMPARE(window->windowTitle(), QStringLiteral("boxes.tbxml - 报表设计工具"));
    QVERIFY(!window->designWidget()->needsSaving());

    DataSourceManager *manager = engine->d_ptr()->dataManager();
    ConnectionDesc *connection = manager->connectionByName(QStringLiteral("archive"));
    QVERIFY(connection);
    QCOMPARE(connection->driver(), QStringLiteral("QSQLITE"));
    QCOMPARE(connection->databaseName(), database());
    QVERIFY(connection->autoconnect());
    QCOMPARE(manager->queryText(QStringLiteral("boxes")), QStringLiteral("SELECT shelf, pages FROM boxes ORDER BY pages"));
    QVERIFY(row(dataTree(*window), "archive/boxes/shelf"));
    QVERIFY(row(dataTree(*window), "archive/boxes/pages"));

    PageDesignIntf *page = window->designWidget()->activePage();
    auto *band = qobject_cast<BandDesignIntf *>(page->findItemByName(QStringLiteral("DataBand1")));
    QVERIFY(band);
    QCOMPARE(band->datasourceName(), QStringLiteral("boxes"));
    auto *text = dynamic_cast<TextItem *>(page->findItemByName(QStringLiteral("shelfText")));
    QVERIFY(text);
    QCOMPARE(text->parentItem(), band);
    QCOMPARE(text->content(), QStringLiteral("Shelf $D{boxes.shelf}"));
    QCOMPARE(childTexts(structureNode(structureTree(*window), QStringLiteral("DataBand1"))),
             QStringList{"shelfText"});

    // Rendered from the window and printed to PDF from the preview.
    const QString pdf = m_dir.filePath(QStringLiteral("boxes.pdf"));
    const QStringList runs = printThroughThePreview(*window, prompter, pdf);
    QCOMPARE(runs.size(), 1);
    // The dropped text is narrow: its lines wrap, so the words are compared without the breaks.
    const QString printed = QString(runs.first()).remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(printed.contains(QStringLiteral("Shelf卷宗A-017")), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("ShelfShelf-B-204")));
    QVERIFY(printed.contains(QStringLiteral("ShelfShelf-C-311")));
    // In the query's order.
    QVERIFY(printed.indexOf(QStringLiteral("C-311")) < printed.indexOf(QStringLiteral("B-204")));
    QVERIFY(printed.indexOf(QStringLiteral("B-204")) < printed.indexOf(QStringLiteral("A-017")));
    // The render changed nothing to save, and the designer goes on at design time.
    QVERIFY(!window->designWidget()->needsSaving());
    QVERIFY(window->isVisible());
    QVERIFY(window->close());
    QCOMPARE(prompter.unanswered(), 0);
}

// On the reopened report: choosing things in the structure tree changes nothing to save; an item
// deleted with the inspector on it leaves the inspector and the tree, and comes back with Undo.
void DesignerWorkflowTest::theStructureTreeFollowsDeletionAndUndo()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openFile(*engine, reportFile());
    QVERIFY(window);
    PageDesignIntf *page = window->designWidget()->activePage();
    QTreeWidget *structure = structureTree(*window);
    QTreeWidgetItem *bandNode = structureNode(structure, QStringLiteral("DataBand1"));
    QVERIFY(bandNode);
    structure->setCurrentItem(bandNode);
    QCOMPARE(window->inspector()->object(), page->findItemByName(QStringLiteral("DataBand1")));
    structure->setCurrentItem(structureNode(structure, QStringLiteral("shelfText")));
    QVERIFY(!window->designWidget()->needsSaving());
    QCOMPARE(page->historySize(), 0);

    QPointer<BaseDesignIntf> text = page->findItemByName(QStringLiteral("shelfText"));
    QCOMPARE(window->inspector()->object(), text.data());
    windowAction(window.get(), QStringLiteral("Delete item"))->trigger();
    QVERIFY(!page->findItemByName(QStringLiteral("shelfText")));
    QVERIFY(window->inspector()->object() != text.data() || !text);
    QCOMPARE(childTexts(structureNode(structure, QStringLiteral("DataBand1"))), QStringList());
    QVERIFY(window->designWidget()->needsSaving());

    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    auto *back = dynamic_cast<TextItem *>(page->findItemByName(QStringLiteral("shelfText")));
    QVERIFY(back);
    QCOMPARE(back->content(), QStringLiteral("Shelf $D{boxes.shelf}"));
    QTreeWidgetItem *backNode = structureNode(structure, QStringLiteral("shelfText"));
    QVERIFY(backNode);
    QCOMPARE(backNode->parent()->text(0), QStringLiteral("DataBand1"));
    // The item that came back is edited as any other.
    structure->setCurrentItem(backNode);
    QCOMPARE(window->inspector()->object(), back);
    editInInspector(*window, QStringLiteral("content"), QStringLiteral("Box $D{boxes.pages}"));
    QCOMPARE(back->content(), QStringLiteral("Box $D{boxes.pages}"));
    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    QCOMPARE(back->content(), QStringLiteral("Shelf $D{boxes.shelf}"));

    // Written in the item's own editor opened from the cell's "..." button: one step as well.
    ObjectInspectorTreeView *view = window->inspector()->view();
    const QModelIndex cell = valueCell(view->model(), QStringLiteral("content"));
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *cellEditor = qobject_cast<ButtonLineEditor *>(view->indexWidget(cell));
    QVERIFY(cellEditor);
    const int steps = page->historySize();
    bool edited = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        auto *code = dialog ? dialog->findChild<ScriptEditor *>(QStringLiteral("codeEditor")) : nullptr;
        if (!code)
            return;
        code->setPlainText(QStringLiteral("Pages $D{boxes.pages}"));
        edited = true;
        dialog->findChild<QPushButton *>(QStringLiteral("pbOk"))->click();
    });
    cellEditor->editButtonClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(edited);
    QCOMPARE(back->content(), QStringLiteral("Pages $D{boxes.pages}"));
    // It replaced the undone inline edit: the history ends with it, and one Undo takes it back.
    QCOMPARE(page->historySize(), steps);
    QVERIFY(!windowAction(window.get(), QStringLiteral("Redo"))->isEnabled());
    QVERIFY(!view->indexWidget(cell));
    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    QCOMPARE(back->content(), QStringLiteral("Shelf $D{boxes.shelf}"));
    windowAction(window.get(), QStringLiteral("Redo"))->trigger();
    QCOMPARE(back->content(), QStringLiteral("Pages $D{boxes.pages}"));

    closeWithoutSaving(*window, prompter);
}

void DesignerWorkflowTest::aChangedReportAsksBeforeClosing()
{
    QFile saved(reportFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openFile(*engine, reportFile());
    QVERIFY(window);
    PageDesignIntf *page = window->designWidget()->activePage();
    page->clearSelection();
    page->findItemByName(QStringLiteral("shelfText"))->setSelected(true);
    editInInspector(*window, QStringLiteral("content"), QStringLiteral("changed"));
    QVERIFY(window->designWidget()->needsSaving());

    prompter.answerQuestion(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().text, QLatin1String(question));
    QCOMPARE(dynamic_cast<TextItem *>(page->findItemByName(QStringLiteral("shelfText")))->content(),
             QStringLiteral("changed"));

    // Yes writes the change into the file the report came from.
    prompter.answerQuestion(QMessageBox::Yes);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QCOMPARE(prompter.prompts().size(), 2);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() != before);
    QCOMPARE(savedShelfText(reportFile()), QStringLiteral("changed"));
    QCOMPARE(prompter.unanswered(), 0);
}

void DesignerWorkflowTest::dialogAndTranslationTabsComeAndGo()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    QVERIFY(engine->loadFromFile(reportFile()));
    QVERIFY(engine->d_ptr()->addTranslationLanguage(QLocale::German));
    auto window = openWindow(*engine);
    QTabWidget *tabs = window->designWidget()->tabs();
    const int pageTabs = tabs->count();

    windowAction(window.get(), QStringLiteral("Add new dialog"))->trigger();
    QCOMPARE(tabs->count(), pageTabs + 1);
    QCOMPARE(window->editorKind(), 1);
    QCOMPARE(tabs->currentIndex(), tabs->count() - 1);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        if (window->designWidget()->activeTabType() == ReportDesignWidget::Translations)
            break;
    }
    QCOMPARE(window->designWidget()->activeTabType(), int(ReportDesignWidget::Translations));
    auto *strings = tabs->currentWidget()->findChild<QTableWidget *>("tbStrings");
    QVERIFY(strings);
    QVERIFY(strings->rowCount() >= 1);
    strings->selectRow(0);
    tabs->setCurrentIndex(0);
    QCOMPARE(window->editorKind(), 0);
    QVERIFY(window->designWidget()->activePage());

    // Back on the dialog and away again, then the dialog deleted.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String("Dialog"))
            tabs->setCurrentIndex(i);
    }
    QCOMPARE(window->editorKind(), 1);
    windowAction(window.get(), QStringLiteral("Delete dialog"))->trigger();
    QCOMPARE(tabs->count(), pageTabs);
    QVERIFY(engine->d_ptr()->scriptContext()->dialogDescribers().isEmpty());

    closeWithoutSaving(*window, prompter);
}

// The operator closes the window with a data window and the query's editor open, an item in the
// inspector with its editor open, a dialog tab made and the structure tree full.
void DesignerWorkflowTest::closingWithEveryPanelBusy()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    QVERIFY(engine->loadFromFile(reportFile()));
    QPointer<ReportDesignWindow> window = openWindow(*engine).release();
    window->setAttribute(Qt::WA_DeleteOnClose);

    // The query's editor left open (editing a source closes its data window: it comes first).
    dataTree(*window)->setCurrentItem(row(dataTree(*window), "archive/boxes"));
    browserButton(*window, "editDataSource")->click();
    QPointer<SQLEditDialog> sql = openedDialog<SQLEditDialog>(window->dataBrowser());
    QVERIFY(sql && sql->isVisible());
    browserButton(*window, "viewDataSource")->click();
    QPointer<QDockWidget> rows;
    for (QDockWidget *dock : window->findChildren<QDockWidget *>()) {
        if (dock->windowTitle() == QLatin1String("Table: boxes"))
            rows = dock;
    }
    QVERIFY(rows && rows->isVisible());

    PageDesignIntf *page = window->designWidget()->activePage();
    page->clearSelection();
    page->findItemByName(QStringLiteral("shelfText"))->setSelected(true);
    ObjectInspectorTreeView *view = window->inspector()->view();
    const QModelIndex cell = valueCell(view->model(), QStringLiteral("content"));
    view->edit(cell);
    QVERIFY(view->indexWidget(cell));
    windowAction(window, QStringLiteral("Add new dialog"))->trigger();
    window->designWidget()->tabs()->setCurrentIndex(0);

    prompter.answerQuestion(QMessageBox::No);
    QVERIFY(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QVERIFY(!rows);
    QVERIFY(!sql);
    QCOMPARE(prompter.unanswered(), 0);
}

// The operator types into the inspector's cell and, without leaving it, closes the window or
// saves: what was typed counts.
void DesignerWorkflowTest::aValueStillBeingTypedIsNeitherLostNorUnsaved()
{
    const QString file = m_dir.filePath(QStringLiteral("typed.tbxml"));
    QFile::remove(file);
    QVERIFY(QFile::copy(reportFile(), file));
    TestPrompter prompter;
    auto engine = makeEngine();
    QVERIFY(engine->loadFromFile(file));
    auto window = openWindow(*engine);
    QTreeWidget *structure = structureTree(*window);
    structure->setCurrentItem(structureNode(structure, QStringLiteral("shelfText")));
    auto *text = dynamic_cast<TextItem *>(window->designWidget()->activePage()->findItemByName(QStringLiteral("shelfText")));
    QVERIFY(text);
    ObjectInspectorTreeView *view = window->inspector()->view();
    const auto type = [&](const QString &typed) {
        const QModelIndex cell = valueCell(view->model(), QStringLiteral("content"));
        view->setCurrentIndex(cell);
        // The editor of the last try may still be open on the cell.
        if (!view->indexWidget(cell))
            view->edit(cell);
        auto *editor = qobject_cast<ButtonLineEditor *>(view->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(typed);
    };

    type(QStringLiteral("typed before closing"));
    prompter.answerQuestion(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().text, QLatin1String(question));
    QCOMPARE(text->content(), QStringLiteral("typed before closing"));

    type(QStringLiteral("typed before saving"));
    windowAction(window.get(), QStringLiteral("Save Report"))->trigger();
    QVERIFY(!window->designWidget()->needsSaving());
    QVERIFY(window->close());
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(savedShelfText(file), QStringLiteral("typed before saving"));
    QCOMPARE(prompter.unanswered(), 0);
}

// A report variable made in the data browser and dragged next to the field is printed on every
// row; a second render gives the same pages.
void DesignerWorkflowTest::aVariableDroppedBesideTheFieldIsPrinted()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openFile(*engine, reportFile());
    QVERIFY(window);
    bool answered = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->findChild<QLineEdit *>(QStringLiteral("leName")))
            return;
        dialog->findChild<QLineEdit *>(QStringLiteral("leName"))->setText(QStringLiteral("title"));
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("leValue"))->setPlainText(QStringLiteral("Archive 7"));
        answered = true;
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    browserButton(*window, "addVariable")->click();
    QVERIFY(answered);
    auto *variables = window->dataBrowser()->findChild<QTreeWidget *>(QStringLiteral("variablesTree"));
    QTreeWidgetItem *title = row(variables, "Report variables/title  [Archive 7]");
    QVERIFY(title);

    PageDesignIntf *page = window->designWidget()->activePage();
    BaseDesignIntf *band = page->findItemByName(QStringLiteral("DataBand1"));
    QGraphicsView *view = window->designWidget()->activeView();
    view->centerOn(band);
    SceneInput::dropText(view, band->mapToScene(QPointF(1000, 20)), dragText(variables, title));
    QStringList contents;
    for (QGraphicsItem *item : band->childItems()) {
        if (auto *text = dynamic_cast<TextItem *>(item))
            contents << text->content();
    }
    contents.sort();
    QCOMPARE(contents, QStringList({"$V{title}", "Shelf $D{boxes.shelf}"}));

    const QStringList printed =
        printThroughThePreview(*window, prompter, m_dir.filePath(QStringLiteral("variable.pdf")), 2);
    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed.first().count(QStringLiteral("Archive 7")), 3);
    QVERIFY(printed.first().contains(QStringLiteral("C-311")));
    QCOMPARE(printed.last(), printed.first());

    closeWithoutSaving(*window, prompter);
}

// Cut from the structure tree, taken back with Undo and pasted again: the tree shows the item
// where the page has it each time.
void DesignerWorkflowTest::cutUndoAndPasteKeepTheTreeTrue()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openFile(*engine, reportFile());
    QVERIFY(window);
    PageDesignIntf *page = window->designWidget()->activePage();
    QTreeWidget *structure = structureTree(*window);
    const auto bandChildren = [&] {
        return childTexts(structureNode(structure, QStringLiteral("DataBand1")));
    };
    const auto pageChildren = [&] { return childTexts(structure->topLevelItem(0)->child(0)); };
    const QStringList pageNodes = pageChildren();
    structure->setCurrentItem(structureNode(structure, QStringLiteral("shelfText")));

    windowAction(window.get(), QStringLiteral("Cut"))->trigger();
    QVERIFY(!page->findItemByName(QStringLiteral("shelfText")));
    QCOMPARE(bandChildren(), QStringList());
    QVERIFY(QGuiApplication::clipboard()->text().contains(QLatin1String("shelfText")));

    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    auto *back = dynamic_cast<TextItem *>(page->findItemByName(QStringLiteral("shelfText")));
    QVERIFY(back);
    QCOMPARE(back->parentItem(), page->findItemByName(QStringLiteral("DataBand1")));
    QCOMPARE(bandChildren(), QStringList{"shelfText"});
    QCOMPARE(pageChildren(), pageNodes);
    // The item that came back records its edits.
    structure->setCurrentItem(structureNode(structure, QStringLiteral("shelfText")));
    QCOMPARE(window->inspector()->object(), back);
    editInInspector(*window, QStringLiteral("content"), QStringLiteral("back again"));
    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    QCOMPARE(back->content(), QStringLiteral("Shelf $D{boxes.shelf}"));

    // Pasted onto the band: a second text beside it, under a name of its own.
    structure->setCurrentItem(structureNode(structure, QStringLiteral("DataBand1")));
    windowAction(window.get(), QStringLiteral("Paste"))->trigger();
    const QStringList pasted = bandChildren();
    QCOMPARE(pasted.size(), 2);
    QVERIFY(pasted.contains(QStringLiteral("shelfText")));
    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    QCOMPARE(bandChildren(), QStringList{"shelfText"});

    closeWithoutSaving(*window, prompter);
}

// A font chosen through the inspector's font dialog: one step, shown in its cell, taken back whole.
void DesignerWorkflowTest::aFontChosenInTheInspectorIsOneStep()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openFile(*engine, reportFile());
    QVERIFY(window);
    PageDesignIntf *page = window->designWidget()->activePage();
    QTreeWidget *structure = structureTree(*window);
    structure->setCurrentItem(structureNode(structure, QStringLiteral("shelfText")));
    auto *text = dynamic_cast<TextItem *>(page->findItemByName(QStringLiteral("shelfText")));
    QVERIFY(text);
    const QFont before = text->font();
    ObjectInspectorTreeView *view = window->inspector()->view();
    const QModelIndex cell = valueCell(view->model(), QStringLiteral("font"));
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<FontEditor *>(view->indexWidget(cell));
    QVERIFY(editor);
    QFont chosen(QStringLiteral("DejaVu Serif"), 17);
    chosen.setBold(true);
    prompter.answerFont(chosen);
    QVERIFY(!windowAction(window.get(), QStringLiteral("Undo"))->isEnabled());
    editor->slotButtonCliked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(text->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(text->font().pointSize(), 17);
    QVERIFY(text->font().bold());
    QCOMPARE(page->historySize(), 1);
    QCOMPARE(valueCell(view->model(), QStringLiteral("font")).data().toString(), QStringLiteral("\"DejaVu Serif\" 17 [b]"));
    windowAction(window.get(), QStringLiteral("Undo"))->trigger();
    QCOMPARE(text->font().toString(), before.toString());
    QVERIFY(!valueCell(view->model(), QStringLiteral("font")).data().toString().contains(QLatin1String("Serif")));

    closeWithoutSaving(*window, prompter);
}

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    DesignerWorkflowTest test;
    return QTest::qExec(&test, argc, argv);
}

// The band chosen in the report structure, shown there and in the inspector, is the band a header
// or a sub-detail added next belongs to: right away, after saves of every kind and after a render.
void DesignerWorkflowTest::theBandChosenInTheStructureTakesTheBandAddedNext_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("right away") << "";
    QTest::newRow("after a save") << "save";
    QTest::newRow("after a second save") << "save twice";
    QTest::newRow("after a save as") << "save as";
    QTest::newRow("after a render") << "render";
}

void DesignerWorkflowTest::theBandChosenInTheStructureTakesTheBandAddedNext()
{
    QFETCH(QString, between);
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openWindow(*engine);
    PageDesignIntf *page = window->designWidget()->activePage();
    QVERIFY(page);
    window->bandAction(BandDesignIntf::Data)->trigger();
    window->bandAction(BandDesignIntf::Data)->trigger();
    auto *first = qobject_cast<BandDesignIntf *>(page->findItemByName(QStringLiteral("DataBand1")));
    auto *second = qobject_cast<BandDesignIntf *>(page->findItemByName(QStringLiteral("DataBand2")));
    QVERIFY(first && second && second->isSelected());

    // Chosen in the tree.
    QTreeWidget *structure = structureTree(*window);
    QTreeWidgetItem *node = structureNode(structure, QStringLiteral("DataBand1"));
    QVERIFY(node);
    structure->setCurrentItem(node);
    QCOMPARE(page->selectedItems(), QList<QGraphicsItem *>{first});
    QCOMPARE(window->inspector()->object(), first);

    if (between.startsWith(QLatin1String("save"))) {
        const QString file = m_dir.filePath(QStringLiteral("chosen.tbxml"));
        QFile::remove(file);
        prompter.answerPath(file);
        windowAction(window.get(), between == QLatin1String("save as") ? QStringLiteral("Save Report As")
                                                                        : QStringLiteral("Save Report"))
            ->trigger();
        QVERIFY(QFile::exists(file));
        // Saved again under the name it has now, asking nothing.
        if (between == QLatin1String("save twice"))
            windowAction(window.get(), QStringLiteral("Save Report"))->trigger();
        QCOMPARE(prompter.unanswered(), 0);
    } else if (between == QLatin1String("render")) {
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&closer] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *preview = qobject_cast<PreviewReportWindow *>(widget); preview && preview->isVisible()) {
                    closer.stop();
                    preview->close();
                }
            }
        });
        closer.start();
        windowAction(window.get(), QStringLiteral("Render Report"))->trigger();
        QVERIFY(!closer.isActive());
    }

    // What the operator sees chosen is the band the new ones go under.
    node = structureNode(structure, QStringLiteral("DataBand1"));
    QVERIFY(node && node->isSelected());
    QCOMPARE(window->inspector()->object(), first);
    window->bandAction(BandDesignIntf::DataHeader)->trigger();
    BandDesignIntf *header = onlyBand(page, BandDesignIntf::DataHeader);
    QVERIFY(header);
    QCOMPARE(header->parentBand(), first);
    // The new band is the one chosen now, and a sub-detail of the first band goes under it again
    // once the first band is chosen in the tree.
    node = structureNode(structure, QStringLiteral("DataBand1"));
    QVERIFY(node);
    structure->setCurrentItem(node);
    window->bandAction(BandDesignIntf::SubDetailBand)->trigger();
    BandDesignIntf *subDetail = onlyBand(page, BandDesignIntf::SubDetailBand);
    QVERIFY(subDetail);
    QCOMPARE(subDetail->parentBand(), first);
    prompter.answerQuestion(QMessageBox::No);
    window->close();
    QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
}

// A click beside the page chooses nothing: neither the tree nor the inspector goes on showing the
// band chosen before, and a header added then belongs to no band.
void DesignerWorkflowTest::aClickBesideThePageLeavesNoBandShownChosen()
{
    TestPrompter prompter;
    auto engine = makeEngine();
    auto window = openWindow(*engine);
    PageDesignIntf *page = window->designWidget()->activePage();
    window->bandAction(BandDesignIntf::Data)->trigger();
    auto *band = qobject_cast<BandDesignIntf *>(page->findItemByName(QStringLiteral("DataBand1")));
    QVERIFY(band);
    QTreeWidget *structure = structureTree(*window);
    structure->setCurrentItem(structureNode(structure, QStringLiteral("DataBand1")));
    QCOMPARE(window->inspector()->object(), band);

    QGraphicsView *view = window->designWidget()->activeView();
    QVERIFY(view);
    const QPointF beside = page->pageItem()->sceneBoundingRect().topLeft() - QPointF(15, 15);
    view->centerOn(beside);
    QVERIFY(page->items(beside).isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(beside));
    QVERIFY(page->selectedItems().isEmpty());
    QVERIFY(structure->selectedItems().isEmpty());
    QVERIFY(window->inspector()->object() != band);

    window->bandAction(BandDesignIntf::DataHeader)->trigger();
    BandDesignIntf *header = onlyBand(page, BandDesignIntf::DataHeader);
    QVERIFY(!header || !header->parentBand());
    prompter.answerQuestion(QMessageBox::No);
    window->close();
    QVERIFY2(g_faults.isEmpty(), qPrintable(g_faults.join(QLatin1Char('\n'))));
}

#include "tst_designerworkflow.moc"
