// The report structure panel over a real design widget and real report objects on its page: the
// tree's shape and order, the selection both ways, renames, parent changes, deletions, pastes and
// the tabs that have no page.
#include "../designer/designerfixtures.h"
#include "inspectorfixtures.h"
#include "itemdesignintf.h"
#include "objectbrowser.h"
#include "objectinspectorwidget.h"
#include "propertyeditors.h"
#include "reportdesignwidget.h"
#include "reportdesignwindow.h"
#include "scriptenginecontext.h"
#include "treefixtures.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Tabulon;
using DesignerFixtures::TestReport;
using TreeFixtures::childTexts;
using TreeFixtures::findNode;
using TreeFixtures::indexOf;

namespace {

// Sorted, because the order of selectedItems() is not one to rely on; expected lists in the tests
// must be in alphabetical order too.
QStringList selectedTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (const QTreeWidgetItem *node : tree->selectedItems())
        texts << node->text(0);
    texts.sort();
    return texts;
}

// Scene items that are not design objects are skipped by the cast, so a selected helper item would
// not show up in the names.
QStringList selectedNames(const QGraphicsScene *scene)
{
    QStringList names;
    for (QGraphicsItem *item : scene->selectedItems()) {
        if (auto *object = dynamic_cast<BaseDesignIntf *>(item))
            names << object->objectName();
    }
    names.sort();
    return names;
}

} // namespace

// Each test gets a report with one page and one dialog, shown in a design widget with the browser
// attached. The page starts without bands, so the tests see the tree follow changes made after the
// browser was connected.
class ObjectBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeShowsThePageItsBandsInIndexOrderAndTheirItems();
    void subDetailBandsStandBesideTheirHeaderAndFooterUnderTheMaster_data();
    void subDetailBandsStandBesideTheirHeaderAndFooterUnderTheMaster();
    void sceneSelectionSelectsNodesWithoutEcho();
    void treeSelectionSelectsFlashesAndCentresWithoutEcho();
    void renameInTheInspectorShowsAtOnce();
    void parentChangeMovesTheNodeAndSelectsIt();
    void deletionsUpdateTheTree();
    void pasteOfTenItemsRebuildsOnce();
    void tabsWithoutAPageShowAnEmptyTree_data();
    void tabsWithoutAPageShowAnEmptyTree();
    void doubleClickOpensTheObjectsEditor();

private:
    QTreeWidget *tree() const { return browser->findChild<QTreeWidget *>(); }
    // Searches from the page's node by text and gives null if the tree is empty or has no match.
    // Tests look nodes up again after each change, since a rebuild destroys the old ones and a
    // kept pointer would dangle.
    QTreeWidgetItem *node(const QString &text) const
    {
        return tree()->topLevelItemCount() ? findNode(tree()->topLevelItem(0), text) : nullptr;
    }
    QTreeWidgetItem *pageItemNode() const { return node(page()->pageItem()->objectName()); }
    PageDesignIntf *page() const { return report->pageAt(0); }
    // A band of the type added while parent is the one selected object, as the band menu does.
    BaseDesignIntf *addBand(BandDesignIntf::BandsType type, BaseDesignIntf *parent = nullptr)
    {
        // A selection left by an earlier call would otherwise count as the parent of the new band.
        page()->clearSelection();
        if (parent)
            parent->setSelected(true);
        return page()->addBand(type);
    }
    // Names are numbered in order of creation over the whole page, so the expected names in the
    // tests depend on the order of these calls. The position is in the band's coordinates.
    BaseDesignIntf *addItem(const QString &key, BaseDesignIntf *band, QPointF pos)
    {
        BaseDesignIntf *item = page()->createItemByKey(key, band, band);
        item->setPos(pos);
        return item;
    }

    QTemporaryDir dir;
    // Declared in the order of creation, so that destruction by the compiler runs in the same
    // order as cleanup(): browser, widget, report, settings.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TestReport> report;
    std::unique_ptr<ReportDesignWidget> designWidget;
    std::unique_ptr<ObjectBrowser> browser;
};

void ObjectBrowserTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // Set before init() opens the first native QSettings, which keeps the test's settings out of
    // the user's config directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    // Lets pointers to pages travel as arguments of queued signals and be recorded by a signal
    // spy.
    qRegisterMetaType<PageDesignIntf *>("PageDesignIntf*");
}

void ObjectBrowserTest::init()
{
    settings = std::make_unique<QSettings>(QStringLiteral("Tabulon"), QStringLiteral("objectbrowsertest"));
    report = std::make_unique<TestReport>();
    report->appendPage(QStringLiteral("page1"));
    // Gives the report its dialog tab. It is added before the design widget is built, and the test
    // of tabs without a page counts on it at index 2.
    report->scriptContext()->addDialog(QStringLiteral("Dialog1"), QByteArray("<ui/>"));
    designWidget = std::make_unique<ReportDesignWidget>(report.get(), settings.get(), nullptr);
    designWidget->resize(800, 600);
    designWidget->show();
    // The centring test maps the middle of the viewport to the scene, which needs a view that has
    // its real size.
    QVERIFY(QTest::qWaitForWindowExposed(designWidget.get()));
    browser = std::make_unique<ObjectBrowser>();
    browser->setDesignWidget(designWidget.get());
}

void ObjectBrowserTest::cleanup()
{
    // Goes from user to used: the browser refers to the design widget, and that to the report and
    // settings.
    browser.reset();
    designWidget.reset();
    report.reset();
    settings.reset();
}

void ObjectBrowserTest::treeShowsThePageItsBandsInIndexOrderAndTheirItems()
{
    // Added in an order unlike the page's: each later band takes a lower index.
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    addBand(BandDesignIntf::ReportFooter);
    addBand(BandDesignIntf::PageHeader);
    addBand(BandDesignIntf::ReportHeader);
    addBand(BandDesignIntf::TearOffBand);
    addItem(QStringLiteral("TextItem"), data, QPointF(10, 10));
    addItem(QStringLiteral("ShapeItem"), data, QPointF(400, 10));

    QCOMPARE(tree()->headerItem()->text(0), QStringLiteral("Objects"));
    QCOMPARE(tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(tree()->topLevelItemCount(), 1);
    QTreeWidgetItem *top = tree()->topLevelItem(0);
    QCOMPARE(top->text(0), page()->objectName());
    // The page's own node has no icon, unlike the page item's node below it.
    QVERIFY(top->icon(0).isNull());
    QCOMPARE(childTexts(top), QStringList{page()->pageItem()->objectName()});

    // The expected order is taken from the band indexes and compared twice: with a fixed list, so
    // that the indexes themselves are checked, and then with the tree.
    QStringList byIndex;
    QList<BandDesignIntf *> bands = page()->pageItem()->bands();
    std::sort(bands.begin(), bands.end(),
              [](BandDesignIntf *a, BandDesignIntf *b) { return a->bandIndex() < b->bandIndex(); });
    for (BandDesignIntf *band : bands)
        byIndex << band->objectName();
    QCOMPARE(byIndex, QStringList({"PageHeader1", "ReportHeader1", "DataBand1", "ReportFooter1", "TearOffBand1"}));
    QCOMPARE(childTexts(pageItemNode()), byIndex);
    QCOMPARE(childTexts(node("DataBand1")), QStringList({"TextItem1", "ShapeItem1"}));

    QVERIFY(!pageItemNode()->icon(0).isNull());
    QVERIFY(!node("DataBand1")->icon(0).isNull());
    QVERIFY(!node("TextItem1")->icon(0).isNull());
    // This band type is expected to have no icon; the other nodes checked here have one.
    QVERIFY(node("TearOffBand1")->icon(0).isNull());
    QVERIFY(node("TextItem1")->isExpanded() || node("TextItem1")->childCount() == 0);
    QVERIFY(pageItemNode()->isExpanded() && node("DataBand1")->isExpanded());
}

void ObjectBrowserTest::subDetailBandsStandBesideTheirHeaderAndFooterUnderTheMaster_data()
{
    QTest::addColumn<bool>("masterInFront");
    QTest::newRow("master first in child order") << false;
    // A template may carry a z order that puts the master after its sub-detail bands.
    QTest::newRow("master last in child order") << true;
}

// The header and footer are added with the sub-detail band selected, yet their nodes must stand
// next to it under the master. The result has to be the same whichever way the page item's
// children are ordered.
void ObjectBrowserTest::subDetailBandsStandBesideTheirHeaderAndFooterUnderTheMaster()
{
    QFETCH(bool, masterInFront);
    BaseDesignIntf *master = addBand(BandDesignIntf::Data);
    addItem(QStringLiteral("TextItem"), master, QPointF(10, 10));
    BaseDesignIntf *subDetail = addBand(BandDesignIntf::SubDetailBand, master);
    addItem(QStringLiteral("TextItem"), subDetail, QPointF(10, 10));
    const QString header = addBand(BandDesignIntf::SubDetailHeader, subDetail)->objectName();
    const QString footer = addBand(BandDesignIntf::SubDetailFooter, subDetail)->objectName();
    if (masterInFront) {
        // Raising the z value moves the master to the end of the child list, which the next line
        // confirms. A tree built in plain child order would then meet the sub-detail bands before
        // their master.
        master->setZValueProperty(5);
        QCOMPARE(page()->pageItem()->childDesignItems().last(), master);
        // Leaving the page tab empties the tree and coming back builds it again, now from the
        // changed child order.
        designWidget->tabs()->setCurrentIndex(1);
        designWidget->tabs()->setCurrentIndex(0);
    }

    QCOMPARE(childTexts(pageItemNode()), QStringList{"DataBand1"});
    // The master's own item comes first, followed by header, sub-detail band and footer.
    QCOMPARE(childTexts(node("DataBand1")), QStringList({"TextItem1", header, "SubDetailBand1", footer}));
    QCOMPARE(childTexts(node("SubDetailBand1")), QStringList{"TextItem2"});
    QCOMPARE(childTexts(node(header)), QStringList());
}

void ObjectBrowserTest::sceneSelectionSelectsNodesWithoutEcho()
{
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    BaseDesignIntf *first = addItem(QStringLiteral("TextItem"), data, QPointF(10, 10));
    BaseDesignIntf *second = addItem(QStringLiteral("TextItem"), data, QPointF(400, 10));
    // Creating the objects may have left a selection; it is cleared before the spy starts so that
    // the count begins from a known state.
    page()->clearSelection();
    QSignalSpy sceneChanges(page(), &QGraphicsScene::selectionChanged);

    first->setSelected(true);
    QCOMPARE(selectedTexts(tree()), QStringList{"TextItem1"});
    second->setSelected(true);
    QCOMPARE(selectedTexts(tree()), QStringList({"TextItem1", "TextItem2"}));
    // Only the two selections made here reached the scene: nothing came back from the tree.
    QCOMPARE(sceneChanges.count(), 2);
    QCOMPARE(selectedNames(page()), QStringList({"TextItem1", "TextItem2"}));

    // Checks that the tree also drops nodes: the two items must be gone from its selection when
    // the band is chosen.
    page()->clearSelection();
    data->setSelected(true);
    QCOMPARE(selectedTexts(tree()), QStringList{"DataBand1"});
}

void ObjectBrowserTest::treeSelectionSelectsFlashesAndCentresWithoutEcho()
{
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    // Makes room for the second item at y 1500 and makes the scene larger than the 800 by 600
    // widget, so that the view has something to scroll.
    data->setHeight(2000);
    BaseDesignIntf *first = addItem(QStringLiteral("TextItem"), data, QPointF(10, 10));
    BaseDesignIntf *second = addItem(QStringLiteral("TextItem"), data, QPointF(1200, 1500));
    const QColor background = first->backgroundColor();
    // If the items were red to begin with, the check for the flash would prove nothing.
    QVERIFY(background != QColor(Qt::red));
    page()->clearSelection();
    QSignalSpy treeChanges(tree(), &QTreeWidget::itemSelectionChanged);

    // Both nodes are gathered into one selection and applied in a single call, so exactly one
    // change signal is expected. A second one would mean that the scene had echoed the selection
    // back.
    QItemSelection both;
    for (const QString &name : {QStringLiteral("TextItem1"), QStringLiteral("TextItem2")}) {
        const QModelIndex index = indexOf(tree(), node(name));
        both.select(index, index);
    }
    tree()->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect);

    QCOMPARE(selectedNames(page()), QStringList({"TextItem1", "TextItem2"}));
    QCOMPARE(treeChanges.count(), 1);
    QCOMPARE(selectedTexts(tree()), QStringList({"TextItem1", "TextItem2"}));
    // Each object flashes from red; the view was centred on each in turn, the last one wins.
    QCOMPARE(first->backgroundColor(), QColor(Qt::red));
    QCOMPARE(second->backgroundColor(), QColor(Qt::red));
    QGraphicsView *view = designWidget->activeView();
    const QPointF centre = view->mapToScene(view->viewport()->rect().center());
    // The item's position is relative to its band and has to be mapped through the band to compare
    // with the view's centre.
    const QPointF corner = data->mapToScene(second->pos());
    // Allows a few units of difference, as scroll bars move in whole pixels.
    QVERIFY2(QLineF(centre, corner).length() < 5,
             qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));

    // The page scene's own node stands for no design object: choosing it selects nothing.
    tree()->selectionModel()->select(indexOf(tree(), tree()->topLevelItem(0)),
                                     QItemSelectionModel::ClearAndSelect);
    QCOMPARE(selectedNames(page()), QStringList());
}

void ObjectBrowserTest::renameInTheInspectorShowsAtOnce()
{
    // The window below brings its own browser and design widget, so those of the fixture are
    // dropped first, the browser before the widget it refers to.
    browser.reset();
    designWidget.reset();
    ReportDesignWindow window(report.get(), nullptr, settings.get());
    ObjectBrowser *windowBrowser = window.findChild<ObjectBrowser *>();
    QVERIFY(windowBrowser);
    PageDesignIntf *scene = window.designWidget()->activePage();
    BaseDesignIntf *data = scene->addBand(BandDesignIntf::Data);
    BaseDesignIntf *text = scene->createItemByKey(QStringLiteral("TextItem"), data, data);
    scene->clearSelection();
    text->setSelected(true);
    // The inspector must have followed the selection; otherwise the rows edited below would belong
    // to another object.
    QCOMPARE(window.inspector()->object(), text);

    QObjectPropertyModel *model = window.inspector()->propertyModel();
    // The rows the view would show.
    touchIndexes(*model);
    // Not grouped by class: the rows hang straight under the root.
    ObjectPropItem *nameRow = model->rootItem()->findChild(QStringLiteral("objectName"));
    QVERIFY(nameRow);
    // Typed into the row's editor and committed, as the view does.
    QWidget host;
    QWidget *editor = nameRow->createEditor(&host);
    nameRow->setEditorData(editor, nameRow->modelIndex());
    QVERIFY(qobject_cast<ButtonLineEditor *>(editor));
    qobject_cast<ButtonLineEditor *>(editor)->setText(QStringLiteral("Title"));
    // Writes the editor's text through the model to the object. The tree is read right after this
    // without running the event loop, so the rename has to arrive by a direct call.
    nameRow->setModelData(editor, model, nameRow->modelIndex());
    auto *browserTree = windowBrowser->findChild<QTreeWidget *>();
    QTreeWidgetItem *bandNode = findNode(browserTree->topLevelItem(0), QStringLiteral("DataBand1"));
    QCOMPARE(childTexts(bandNode), QStringList{"Title"});
    QCOMPARE(text->objectName(), QStringLiteral("Title"));
}

void ObjectBrowserTest::parentChangeMovesTheNodeAndSelectsIt()
{
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    // The cast is needed because the location is a property of ItemDesignIntf; a text item is
    // known to be one.
    auto *text = static_cast<ItemDesignIntf *>(addItem(QStringLiteral("TextItem"), data, QPointF(10, 10)));
    addItem(QStringLiteral("TextItem"), data, QPointF(400, 10));
    page()->clearSelection();
    // Counts model resets, which stand for a full rebuild. The count must still be 0 after both
    // moves, so the node is moved within the existing tree.
    QSignalSpy resets(tree()->model(), &QAbstractItemModel::modelReset);

    text->setItemLocation(ItemDesignIntf::Page);
    QCOMPARE(text->parentItem(), page()->pageItem());
    QVERIFY(childTexts(pageItemNode()).contains(QStringLiteral("TextItem1")));
    QCOMPARE(childTexts(node("DataBand1")), QStringList{"TextItem2"});
    // The selection was cleared before the move, so it is the parent change that selects the item.
    QCOMPARE(selectedTexts(tree()), QStringList{"TextItem1"});
    QVERIFY(text->isSelected());

    text->setItemLocation(ItemDesignIntf::Band);
    // Coming back puts the node last: the order was TextItem1, TextItem2 and is now TextItem2,
    // TextItem1.
    QCOMPARE(childTexts(node("DataBand1")), QStringList({"TextItem2", "TextItem1"}));
    QVERIFY(!childTexts(pageItemNode()).contains(QStringLiteral("TextItem1")));
    QCOMPARE(resets.count(), 0);
}

void ObjectBrowserTest::deletionsUpdateTheTree()
{
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    BaseDesignIntf *header = addBand(BandDesignIntf::ReportHeader);
    // Created first, so it takes the name TextItem1; the three items in the data band are
    // TextItem2, TextItem3 and TextItem4.
    addItem(QStringLiteral("TextItem"), header, QPointF(10, 10));
    BaseDesignIntf *first = addItem(QStringLiteral("TextItem"), data, QPointF(10, 10));
    BaseDesignIntf *second = addItem(QStringLiteral("TextItem"), data, QPointF(400, 10));
    BaseDesignIntf *third = addItem(QStringLiteral("TextItem"), data, QPointF(800, 10));
    QSignalSpy resets(tree()->model(), &QAbstractItemModel::modelReset);

    // A plain item goes from its band's node in place.
    page()->clearSelection();
    third->setSelected(true);
    page()->deleteSelected();
    QCOMPARE(childTexts(node("DataBand1")), QStringList({"TextItem2", "TextItem3"}));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(selectedNames(page()), QStringList());

    // A layout is taken out by a rebuild; the items it held stay in the band.
    page()->clearSelection();
    first->setSelected(true);
    second->setSelected(true);
    page()->addHLayout();
    // The layout has become the parent of the items put into it, so its generated name is read
    // from there instead of being assumed.
    const QString layoutName = dynamic_cast<BaseDesignIntf *>(first->parentItem())->objectName();
    QCOMPARE(childTexts(node("DataBand1")), QStringList{layoutName});
    QCOMPARE(childTexts(node(layoutName)), QStringList({"TextItem2", "TextItem3"}));
    // Forgets resets caused by creating the layout, so that the count below belongs to the
    // deletion.
    resets.clear();
    page()->clearSelection();
    first->parentItem()->setSelected(true);
    page()->deleteSelected();
    QVERIFY(!node(layoutName));
    // At least one rebuild is asked for, not exactly one, so the deletion may cause several.
    QVERIFY(resets.count() >= 1);
    QVERIFY(!page()->findItemByName(layoutName));

    // A band goes with a rebuild that leaves it out, items and all.
    page()->clearSelection();
    header->setSelected(true);
    page()->deleteSelected();
    // The band's item has to vanish with it; TextItem1 was the one in the header.
    QVERIFY(!node("ReportHeader1"));
    QVERIFY(!node("TextItem1"));
    QCOMPARE(childTexts(pageItemNode()), QStringList{"DataBand1"});
}

void ObjectBrowserTest::pasteOfTenItemsRebuildsOnce()
{
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    data->setHeight(400);
    page()->clearSelection();
    // The items stand 150 units apart, at x 10, 160 and so on up to 1360, and are selected one by
    // one for the copy.
    for (int i = 0; i < 10; ++i)
        addItem(QStringLiteral("TextItem"), data, QPointF(10 + 150 * i, 10))->setSelected(true);
    page()->copy();
    page()->clearSelection();
    // The band is the one selected object when pasting, and the pasted items are expected in it.
    data->setSelected(true);
    QSignalSpy resets(tree()->model(), &QAbstractItemModel::modelReset);

    page()->paste();
    // One reset for all ten items; a rebuild for each would give ten and make large pastes slow.
    QCOMPARE(resets.count(), 1);
    // The ten originals and their ten copies.
    QCOMPARE(node("DataBand1")->childCount(), 20);
    // The pasted objects are selected in the scene and, without echo, in the tree.
    QCOMPARE(page()->selectedItems().size(), 10);
    QCOMPARE(tree()->selectedItems().size(), 10);
}

// The page itself is at index 0, so the rows cover the other three of the four tabs.
void ObjectBrowserTest::tabsWithoutAPageShowAnEmptyTree_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("script") << 1;
    QTest::newRow("dialog") << 2;
    QTest::newRow("translations") << 3;
}

void ObjectBrowserTest::tabsWithoutAPageShowAnEmptyTree()
{
    QFETCH(int, tab);
    addBand(BandDesignIntf::Data);
    QCOMPARE(designWidget->tabs()->count(), 4);
    designWidget->tabs()->setCurrentIndex(tab);
    // Without an active page there is nothing to show, and the nodes of the page left behind must
    // not remain.
    QVERIFY(!designWidget->activePage());
    QCOMPARE(tree()->topLevelItemCount(), 0);
    // Going back must fill the tree again, including the band added before the tab was changed.
    designWidget->tabs()->setCurrentIndex(0);
    QCOMPARE(childTexts(pageItemNode()), QStringList{"DataBand1"});
}

void ObjectBrowserTest::doubleClickOpensTheObjectsEditor()
{
    BaseDesignIntf *data = addBand(BandDesignIntf::Data);
    addItem(QStringLiteral("TextItem"), data, QPointF(10, 10));
    addItem(QStringLiteral("ShapeItem"), data, QPointF(400, 10));
    QStringList opened;
    // Closes a modal dialog from inside its own event loop. The zero timer can't fire until events
    // are processed, which happens once the dialog runs; it then notes the title and rejects the
    // dialog.
    auto closeWhenShown = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened << modal->windowTitle();
                static_cast<QDialog *>(modal)->reject();
            }
        });
    };
    // No closing timer is set for these two nodes, so the emit has to return by itself without a
    // modal dialog waiting for input.
    for (const QString &name : {page()->objectName(), QStringLiteral("ShapeItem1")})
        emit tree()->itemDoubleClicked(node(name), 0);
    QCOMPARE(opened, QStringList());

    // Has to be set up before the signal, since the emit doesn't return until the dialog is
    // closed.
    closeWhenShown();
    emit tree()->itemDoubleClicked(node(QStringLiteral("TextItem1")), 0);
    // One entry means the timer found a modal widget, so the text item's node did open an editor.
    QCOMPARE(opened.size(), 1);
}

QTEST_MAIN(ObjectBrowserTest)
#include "tst_objectbrowser.moc"
