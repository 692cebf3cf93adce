// The page design scene: its page item, one name counter compared without case, lookups, object
// and band creation with grid snapping, the history's rules, what is recorded (item edits, renames
// and alignment changes) and what is not (band edits, anything while loading), and the commands.
#include "../items/designfixtures.h"
#include "databands.h"
#include "designercommands.h"
#include "groupbands.h"
#include "pagebands.h"
#include "pagedesignintf.h"

#include <QSignalSpy>
#include <QtTest>

using Fixtures::TestItem;
using Tabulon::BandDesignIntf;
using Tabulon::BaseDesignIntf;
using Tabulon::PageDesignIntf;

namespace {

// A command that counts its runs and can be told to fail.
class CountingCommand : public Tabulon::AbstractPageCommand
{
public:
    // The result is fixed at construction, so a test picks a command that works or one that fails
    // when it pushes it.
    explicit CountingCommand(bool succeeds = true) : m_succeeds(succeeds) {}
    bool execute() override
    {
        // Counted before the result is returned, so a failing run counts as well.
        ++executed;
        return m_succeeds;
    }
    void revert() override { ++reverted; }
    int executed = 0;
    int reverted = 0;

private:
    bool m_succeeds;
};

// Initialising this constant registers the creator before main runs, so every test can make a
// TestItem by its key. The first text of the pair is the title, which lookups by name use in place
// of the key.
const bool testItemRegistered = Tabulon::DesignElementsFactory::instance().registerCreator(
    "TestItem", {"Test Item", "Item"},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new TestItem(owner, parent);
    });

} // namespace

class PageDesignIntfTest : public QObject
{
    Q_OBJECT

private slots:
    void newSceneHoldsItsPage();
    void oneNameCounterComparedWithoutCase();
    void lookupsIgnoreCase();
    void unknownKeysMakeNothing();
    void createItemAtSnapsToTheGrid();
    void bandsByTypeAndName();
    void attachingRegistersAndAnnounces();
    void historyRules();
    void itemEditsAreRecordedBandEditsAreNot();
    void renamesAreRecorded();
    void alignmentUndoRestoresThePosition();
    void bandMoveCommand();
    void preparedPagesStack();
    void propertyOfSelection();
};

// The numbers hang together. Margins of 5 put the page rectangle at 50, and a width of 2000
// between two such margins makes the page 2100 wide. The scene adds 50 on each side: 2100 + 100 =
// 2200.
void PageDesignIntfTest::newSceneHoldsItsPage()
{
    PageDesignIntf scene;
    Tabulon::PageItemDesignIntf *page = scene.pageItem();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("ReportPage1"));
    QCOMPARE(page->scene(), &scene);
    QCOMPARE(page->topMargin(), 5);
    QCOMPARE(page->rightMargin(), 5);
    QCOMPARE(page->pageRect(), QRectF(50, 50, 2000, 2870));
    // The height is the page's bounding rectangle's, which reaches past its edges.
    QCOMPARE(scene.sceneRect(), QRectF(-50, -50, 2200, page->boundingRect().height() + 100));
    QCOMPARE(scene.backgroundBrush().color(), QColor(Qt::white));
    QCOMPARE(scene.property("pageItem").value<QObject *>(), page);
    // qt_metacast takes a class name as text and returns null if the object has no such type, so
    // these checks cover lookups by string.
    QVERIFY(scene.qt_metacast("ObjectLoadingStateIntf"));
    QVERIFY(scene.qt_metacast("Tabulon::PageDesignIntf"));
    QCOMPARE(scene.horizontalGridStep(), 1);
    QCOMPARE(scene.itemMode(), int(Tabulon::DesignMode));

    // The page's own geometry refits the scene.
    QSignalSpy refitted(&scene, &PageDesignIntf::geometryChanged);
    page->setPageOrientation(Tabulon::PageItemDesignIntf::Landscape);
    // At least one signal is asked for, not an exact number, since a change of orientation may
    // touch several geometry values.
    QVERIFY(refitted.count() >= 1);
    // On its side the page is 2970 wide, and 2970 + 100 gives 3070.
    QCOMPARE(scene.sceneRect(), QRectF(-50, -50, 3070, page->boundingRect().height() + 100));

    // A page of no report has no data; listeners connected by signature can queue the selection list.
    QVERIFY(!scene.datasourceManager());
    QVERIFY(QMetaType::type("QList<QObject*>*") != QMetaType::UnknownType);
}

void PageDesignIntfTest::oneNameCounterComparedWithoutCase()
{
    PageDesignIntf scene;
    QCOMPARE(scene.createItemByKey("Data")->objectName(), QStringLiteral("DataBand1"));
    QCOMPARE(scene.createItemByKey("Data")->objectName(), QStringLiteral("DataBand2"));
    // The number is shared by all classes and moves on only when a name is taken. The second
    // DataBand pushed it to 2, and PageHeader2 was free, so no PageHeader1 is made.
    QCOMPARE(scene.createItemByKey("PageHeader")->objectName(), QStringLiteral("PageHeader2"));
    // A name taken in other letter case is taken.
    BaseDesignIntf *item = scene.createItemByKey("TestItem");
    QCOMPARE(item->objectName(), QStringLiteral("TestItem2"));
    // Only the letter case changes. A comparison that minded case would find TestItem2 free and
    // give it out a second time.
    item->setObjectName("testitem2");
    QCOMPARE(scene.createItemByKey("TestItem")->objectName(), QStringLiteral("TestItem3"));
}

void PageDesignIntfTest::lookupsIgnoreCase()
{
    PageDesignIntf scene;
    BaseDesignIntf *item = scene.createItemByKey("TestItem");
    QCOMPARE(item->objectName(), QStringLiteral("TestItem1"));
    // One letter away from the real name, so the match has to cover the whole name apart from
    // case.
    QCOMPARE(scene.findItemByName("textitem1"), nullptr);
    QCOMPARE(scene.findItemByName("testitem1"), item);
    QCOMPARE(scene.findItemByName("TESTITEM1"), item);
    QCOMPARE(scene.findItemByName("reportpage1"), scene.pageItem());
    QCOMPARE(scene.findItemByName("nothing"), nullptr);
}

void PageDesignIntfTest::unknownKeysMakeNothing()
{
    PageDesignIntf scene;
    // Counts all graphics items, so that anything left behind by a failed creation would show in
    // the last check.
    const int before = scene.items().size();
    QCOMPARE(scene.createItemByKey("NoSuchItem"), nullptr);
    QCOMPARE(scene.createItemAt("NoSuchItem", QPointF(100, 100), QSizeF(200, 50)), nullptr);
    BaseDesignIntf *band = scene.createItemByKey("Data");
    // The point lies inside the band, which takes the path where the new item would belong to a
    // band and not to the page.
    QCOMPARE(scene.createItemAt("NoSuchItem", band->mapToScene(QPointF(20, 20)), QSizeF(200, 50)),
             nullptr);
    QCOMPARE(scene.items().size(), before + 3); // the band, its marker and its label
}

void PageDesignIntfTest::createItemAtSnapsToTheGrid()
{
    PageDesignIntf scene;
    // The two steps differ so that a mix-up of the axes would show in the results.
    scene.setHorizontalGridStep(20);
    scene.setVerticalGridStep(10);
    QSignalSpy added(&scene, &PageDesignIntf::itemAdded);
    BaseDesignIntf *onPage = scene.createItemAt("TestItem", QPointF(133.7, 457.2), QSizeF(207, 55));
    QVERIFY(onPage);
    QCOMPARE(onPage->parentItem(), scene.pageItem());
    // Positions snap down, not to the nearest line: 133.7 lies between 120 and 140, closer to 140,
    // and becomes 120. Sizes do the same, with 207 becoming 200 and 55 becoming 50.
    QCOMPARE(onPage->pos(), QPointF(120, 450));
    QCOMPARE(onPage->size(), QSizeF(200, 50));
    QCOMPARE(static_cast<Tabulon::ItemDesignIntf *>(onPage)->itemLocation(),
             Tabulon::ItemDesignIntf::Page);
    QCOMPARE(added.count(), 1);

    auto *band = qobject_cast<BandDesignIntf *>(scene.createItemByKey("Data"));
    QCOMPARE(band->pos(), QPointF(50, 50));
    QCOMPARE(scene.bandUnderPoint(QPointF(300, 90)), band);
    QCOMPARE(scene.bandUnderPoint(QPointF(300, 900)), nullptr);
    BaseDesignIntf *inBand = scene.createItemAt("TestItem", QPointF(300, 90), QSizeF(95, 33));
    QCOMPARE(inBand->parentItem(), band);
    // The point is mapped into the band before it is snapped: 300 - 50 = 250, which goes down to
    // 240. Snapping first would have left 300 and ended at 250, off the band's own grid.
    QCOMPARE(inBand->pos(), QPointF(240, 40));
    QCOMPARE(inBand->size(), QSizeF(80, 30));
    QCOMPARE(static_cast<Tabulon::ItemDesignIntf *>(inBand)->itemLocation(),
             Tabulon::ItemDesignIntf::Band);
}

void PageDesignIntfTest::bandsByTypeAndName()
{
    PageDesignIntf scene;
    // The position in this list is the band type's number, so changing the order of the enum
    // breaks the test.
    const QStringList classes = {"PageHeader", "ReportHeader", "DataHeaderBand", "GroupBandHeader",
                                 "DataBand", "SubDetailHeaderBand", "SubDetailBand",
                                 "SubDetailFooterBand", "GroupBandFooter", "DataFooterBand",
                                 "ReportFooter", "TearOffBand", "PageFooter"};
    for (int type = 0; type < classes.size(); ++type) {
        // Made without owner or parent, so the smart pointer is the one that deletes the band.
        std::unique_ptr<BandDesignIntf> band(scene.createBandOfType(type, nullptr, nullptr));
        QCOMPARE(QString(band->metaObject()->className()), "Tabulon::" + classes.at(type));
        QCOMPARE(int(band->bandType()), type);
    }
    // The list ends at 12, so 13 and -1 are the nearest values outside the range on either side.
    QCOMPARE(scene.createBandOfType(13, nullptr, nullptr), nullptr);
    QCOMPARE(scene.createBandOfType(-1, nullptr, nullptr), nullptr);
    std::unique_ptr<BandDesignIntf> byName(scene.createBandByName("Page Header", nullptr, nullptr));
    QVERIFY(qobject_cast<Tabulon::PageHeader *>(byName.get()));
    // This title is registered, but its creator makes an item that is not a band, and the result
    // is null just as for an unknown title.
    QCOMPARE(scene.createBandByName("Test Item", nullptr, nullptr), nullptr);
    QCOMPARE(scene.createBandByName("No Band", nullptr, nullptr), nullptr);
}

void PageDesignIntfTest::attachingRegistersAndAnnounces()
{
    PageDesignIntf scene;
    QSignalSpy bands(&scene, &PageDesignIntf::bandAdded);
    QSignalSpy items(&scene, &PageDesignIntf::itemAdded);
    // Giving the band the page as its parent is not enough; attachItem registers it, places it at
    // the margins and stretches it to the page width of 2000.
    BandDesignIntf *band = scene.createBandOfType(BandDesignIntf::ReportHeader, scene.pageItem(),
                                                  scene.pageItem());
    scene.attachItem(band);
    QVERIFY(scene.pageItem()->hasBand(band));
    QCOMPARE(band->pos(), QPointF(50, 50));
    QCOMPARE(band->width(), 2000.0);
    QCOMPARE(bands.count(), 1);
    QCOMPARE(items.count(), 0);
    // Attaching twice must not list the band twice in the page.
    scene.attachItem(band);
    QCOMPARE(scene.pageItem()->bands().size(), 1);

    // The mode reaches a band that is already attached, while the item made below takes it over
    // when it is attached.
    scene.setItemMode(Tabulon::PreviewMode);
    QCOMPARE(band->itemMode(), Tabulon::PreviewMode);
    auto *item = new TestItem(scene.pageItem(), scene.pageItem());
    scene.attachItem(item);
    QCOMPARE(item->itemMode(), Tabulon::PreviewMode);
    QCOMPARE(items.count(), 1);
}

void PageDesignIntfTest::historyRules()
{
    PageDesignIntf scene;
    QSignalSpy changed(&scene, &PageDesignIntf::commandHistoryChanged);
    // On an empty history both calls do nothing and send no signal.
    scene.undo();
    scene.redo();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!scene.canUndo());
    QVERIFY(!scene.hasChanges());

    // The shared pointers kept here let the test read the counters even after the scene has
    // dropped a command from its history.
    QList<QSharedPointer<CountingCommand>> commands;
    for (int i = 0; i < 3; ++i) {
        commands << QSharedPointer<CountingCommand>::create();
        // The second argument tells the scene to run the command as it is pushed. Only the first
        // one is run; the others are stored as work already done.
        QVERIFY(scene.pushCommand(commands.last(), i == 0));
    }
    QCOMPARE(commands.first()->executed, 1);
    QCOMPARE(commands.last()->executed, 0);
    QCOMPARE(changed.count(), 3);
    scene.redo(); // at the end: nothing
    QCOMPARE(commands.last()->executed, 0);
    // Undo goes backwards from the newest, so commands 2 and 1 are reverted and command 0 stays in
    // effect.
    scene.undo();
    scene.undo();
    QCOMPARE(commands.at(2)->reverted, 1);
    QCOMPARE(commands.at(1)->reverted, 1);
    QVERIFY(scene.canRedo());
    // Still the three signals of the three pushes: undo and redo do not announce a history change.
    QCOMPARE(changed.count(), 3);
    // A push drops the redo tail.
    QVERIFY(scene.pushCommand(QSharedPointer<CountingCommand>::create(), false));
    // One command was still in effect, two were dropped and one was added, which leaves 2.
    QCOMPARE(scene.historySize(), 2);
    QVERIFY(!scene.canRedo());

    // A failing command run on push is dropped.
    QVERIFY(!scene.pushCommand(QSharedPointer<CountingCommand>::create(false), true));
    QCOMPARE(scene.historySize(), 2);
    // Nothing is pushed while the page loads.
    scene.beginLoading();
    QVERIFY(scene.isLoading());
    QVERIFY(!scene.pushCommand(QSharedPointer<CountingCommand>::create(), false));
    scene.finishLoading();
    QCOMPARE(scene.historySize(), 2);

    // After a save, an undo and a redo still leave changes.
    scene.setToSaved();
    QVERIFY(!scene.hasChanges());
    // Undo and redo lead back to the saved content, yet hasChanges() is true, so it does not
    // compare the position in the history with the saved one.
    scene.undo();
    scene.redo();
    QVERIFY(scene.hasChanges());
}

void PageDesignIntfTest::itemEditsAreRecordedBandEditsAreNot()
{
    PageDesignIntf scene;
    BaseDesignIntf *item = scene.createItemByKey("TestItem");
    auto *band = qobject_cast<BandDesignIntf *>(scene.createItemByKey("Data"));
    QSignalSpy edited(&scene, &PageDesignIntf::itemPropertyChanged);
    // Both setters act on a band, and the history must still be empty after them.
    band->setKeepBottomSpace(true);
    band->setPrintIfEmpty(true);
    QCOMPARE(scene.historySize(), 0);
    item->setBorderColor(Qt::red);
    QCOMPARE(scene.historySize(), 1);
    QCOMPARE(edited.count(), 1);
    // The signal carries the object's name first and the property's name second.
    QCOMPARE(edited.first().at(0).toString(), item->objectName());
    QCOMPARE(edited.first().at(1).toString(), QStringLiteral("borderColor"));
    scene.undo();
    QCOMPARE(item->borderColor(), QColor(Qt::black));
    // The undo's own write is signalled, not recorded.
    QCOMPARE(scene.historySize(), 1);
    QCOMPARE(edited.count(), 2);
    scene.redo();
    QCOMPARE(item->borderColor(), QColor(Qt::red));

    // While loading nothing is recorded or signalled.
    scene.beginLoading();
    item->setBorderColor(Qt::blue);
    scene.finishLoading();
    QCOMPARE(scene.historySize(), 1);
    // The three signals are the edit, its undo and its redo; the write during loading added none.
    QCOMPARE(edited.count(), 3);
}

void PageDesignIntfTest::renamesAreRecorded()
{
    PageDesignIntf scene;
    BaseDesignIntf *item = scene.createItemByKey("TestItem");
    QSignalSpy renamed(&scene, &PageDesignIntf::itemPropertyObjectNameChanged);
    // Equal old and new names are no rename and leave the history empty.
    item->emitObjectNamePropertyChanged("TestItem1", "TestItem1");
    QCOMPARE(scene.historySize(), 0);
    // Setting the name does not record it; the emit call below reports it. A change of letter case
    // alone counts as a rename.
    item->setObjectName("testitem1");
    item->emitObjectNamePropertyChanged("TestItem1", "testitem1");
    QCOMPARE(scene.historySize(), 1);
    QCOMPARE(renamed.count(), 1);
    item->setObjectName("Price");
    item->emitObjectNamePropertyChanged("testitem1", "Price");
    item->setBorderColor(Qt::red);
    QCOMPARE(scene.historySize(), 3);
    // Each undo finds the object by the name it has then.
    scene.undo();
    QCOMPARE(item->borderColor(), QColor(Qt::black));
    scene.undo();
    QCOMPARE(item->objectName(), QStringLiteral("testitem1"));
    scene.undo();
    QCOMPARE(item->objectName(), QStringLiteral("TestItem1"));
    // The two signals come from the two reported renames; the undos did not add to them.
    QCOMPARE(renamed.count(), 2);
    // Two redos bring back both renames but not the colour, which was the third entry.
    scene.redo();
    scene.redo();
    QCOMPARE(item->objectName(), QStringLiteral("Price"));

    // A rename of an object that is gone fails.
    auto missing = Tabulon::PropertyObjectNameChangedCommand::create(&scene, "Gone", "Back");
    QVERIFY(!scene.pushCommand(missing, true));
}

void PageDesignIntfTest::alignmentUndoRestoresThePosition()
{
    PageDesignIntf scene;
    BaseDesignIntf *item = scene.createItemAt("TestItem", QPointF(400, 400), QSizeF(200, 50));
    const QPointF designed = item->pos();
    // A baseline, so that the check below counts only what the alignment adds.
    const int recorded = scene.historySize();
    item->setItemAlign(BaseDesignIntf::LeftItemAlign);
    // Left alignment moves the item from 400 to 50, the left edge of the page rectangle.
    QCOMPARE(item->pos().x(), 50.0);
    // The alignment and the move it causes make one entry, so one undo has to restore both.
    QCOMPARE(scene.historySize(), recorded + 1);
    scene.undo();
    QCOMPARE(item->itemAlign(), BaseDesignIntf::DesignedItemAlign);
    QCOMPARE(item->pos(), designed);
    scene.redo();
    QCOMPARE(item->itemAlign(), BaseDesignIntf::LeftItemAlign);
}

void PageDesignIntfTest::bandMoveCommand()
{
    PageDesignIntf scene;
    auto *first = qobject_cast<BandDesignIntf *>(scene.createItemByKey("Data"));
    auto *second = qobject_cast<BandDesignIntf *>(scene.createItemByKey("Data"));
    // The first data band already has index 4, as the check after the undo confirms. The second is
    // set to 5 so that the two have distinct places to exchange.
    second->setBandIndex(5);
    // Three moves that are refused: onto the same index, from an index where no band stands, and
    // without a page. None of them may leave an entry.
    QVERIFY(!scene.pushCommand(Tabulon::BandMoveFromToCommand::create(&scene, 4, 4), true));
    QVERIFY(!scene.pushCommand(Tabulon::BandMoveFromToCommand::create(&scene, 7, 5), true));
    QVERIFY(!scene.pushCommand(Tabulon::BandMoveFromToCommand::create(nullptr, 4, 5), true));
    QCOMPARE(scene.historySize(), 0);
    QVERIFY(scene.pushCommand(Tabulon::BandMoveFromToCommand::create(&scene, 4, 5), true));
    // With two neighbours the move works as an exchange: 4 goes to 5 and 5 goes to 4.
    QCOMPARE(first->bandIndex(), 5);
    QCOMPARE(second->bandIndex(), 4);
    scene.undo();
    QCOMPARE(first->bandIndex(), 4);
    QCOMPARE(second->bandIndex(), 5);
}

void PageDesignIntfTest::preparedPagesStack()
{
    PageDesignIntf scene;
    scene.setItemMode(Tabulon::PreviewMode);
    QList<Tabulon::PageItemDesignIntf::Ptr> pages;
    for (int i = 0; i < 3; ++i)
        pages << Tabulon::PageItemDesignIntf::createShared(nullptr);
    scene.setPageItems(pages);
    QCOMPARE(pages.at(0)->pos(), QPointF(0, 0));
    // Pages are stacked downwards 2990 apart, which is the page height of 2970 and a gap of 20.
    QCOMPARE(pages.at(1)->pos(), QPointF(0, 2990));
    QCOMPARE(pages.at(2)->pos(), QPointF(0, 5980));
    QCOMPARE(scene.pageItem(), pages.first().data());
    // Three steps of 2990 make 8970, and a border of 100 on each side adds 200 to that height and
    // to the page width of 2100.
    QCOMPARE(scene.sceneRect(), QRectF(-100, -100, 2300, 8970 + 200));
    scene.setCurrentPage(pages.at(1).data());
    QCOMPARE(scene.pageItem(), pages.at(1).data());
}

void PageDesignIntfTest::propertyOfSelection()
{
    PageDesignIntf scene;
    BaseDesignIntf *item = scene.createItemByKey("TestItem");
    // Left unselected, to show that the write stays within the selection.
    BaseDesignIntf *other = scene.createItemByKey("TestItem");
    BaseDesignIntf *footer = scene.createItemByKey("PageFooter");
    item->setSelected(true);
    footer->setSelected(true);
    scene.setPropertyOfSelection("printOnLastPage", false);
    // Wrapped with fromValue so that the variant holds the flags type itself and not a plain
    // number.
    scene.setPropertyOfSelection("borders", QVariant::fromValue(
                                                BaseDesignIntf::BorderLines(BaseDesignIntf::AllLines)));
    QVERIFY(!footer->property("printOnLastPage").toBool());
    QCOMPARE(item->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::AllLines));
    QCOMPARE(other->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::NoLine));
    // The items' own notifications are what the history records.
    QCOMPARE(scene.historySize(), 1);
}

QTEST_MAIN(PageDesignIntfTest)
#include "tst_pagedesignintf.moc"
