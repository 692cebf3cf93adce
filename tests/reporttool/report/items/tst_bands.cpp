// The band base and the thirteen band types: defaults and registrations, columns, the render
// size update, emptiness, cutting at a page break, titles, parent links and index ranges.
#include "databands.h"
#include "datasourcemanager.h"
#include "designfixtures.h"
#include "groupbands.h"
#include "pagebands.h"
#include "pagedesignintf.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using Fixtures::TestItem;
using Tabulon::BandDesignIntf;
using Tabulon::BaseDesignIntf;

namespace {

// An item that can always be cut; its bottom part grows by a set amount.
class SplitItem : public TestItem
{
    Q_OBJECT
public:
    using TestItem::TestItem;
    // Clones are made through this method. The growth is a plain member and not a property, so it
    // has to be copied by hand or a cut part would lose it.
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override
    {
        auto *item = new SplitItem(owner, parent);
        item->bottomGrowth = bottomGrowth;
        return item;
    }
    bool isSplittable() const override { return true; }
    // Accepts every cut position, so the tests exercise how the band treats its items, not the
    // item's own conditions.
    bool canSplitAt(int) override { return true; }
    BaseDesignIntf *cloneTopPart(int height, QObject *owner, QGraphicsItem *parent) override
    {
        BaseDesignIntf *part = cloneItem(itemMode(), owner, parent);
        part->setHeight(height);
        return part;
    }
    // The height argument is the slice that stays above the cut. For an item 70 high with a slice
    // of 20 and a growth of 10, the bottom part is 70 - 20 + 10 = 60.
    BaseDesignIntf *cloneBottomPart(int height, QObject *owner, QGraphicsItem *parent) override
    {
        BaseDesignIntf *part = cloneItem(itemMode(), owner, parent);
        part->setHeight(this->height() - height + bottomGrowth);
        return part;
    }
    int bottomGrowth = 0;
};

// A data source of one column.
// Rows of one column "city" given to a manager as an outside model; setRow puts the cursor on a
// row the way the renderer walks it (first, then next).
class Rows
{
public:
    explicit Rows(const QList<QVariant> &values)
    {
        // The header label serves as the field name, so groups and expressions find the column as
        // "city".
        m_model.setHorizontalHeaderLabels({QStringLiteral("city")});
        for (const QVariant &value : values) {
            auto *item = new QStandardItem;
            // The variant is stored as given, so a null string and an invalid value remain
            // different rows; the null tests depend on that difference.
            item->setData(value, Qt::DisplayRole);
            m_model.appendRow(item);
        }
    }
    // Has to be called before setRow(), which uses the cursor fetched here. The model remains a
    // member of this object, so the object must live as long as the manager reads from the source.
    void attach(Tabulon::DataSourceManager &manager, const QString &name)
    {
        manager.addModel(name, &m_model, false);
        m_cursor = manager.dataSource(name);
        m_cursor->first();
    }
    // Rows count from 0: setRow(2) goes to the first row and then steps twice. Starting over each
    // time makes the call independent of where the cursor was.
    void setRow(int row)
    {
        m_cursor->first();
        for (int step = 0; step < row; ++step)
            m_cursor->next();
    }

private:
    QStandardItemModel m_model;
    Tabulon::IDataSource *m_cursor = nullptr;
};

// The band gets neither owner nor parent, so the returned pointer is its only owner. An unknown
// key or a key of another kind gives null.
std::unique_ptr<BandDesignIntf> makeBand(const QString &key)
{
    BaseDesignIntf *object = Tabulon::DesignElementsFactory::instance().createObject(key, nullptr,
                                                                                      nullptr);
    return std::unique_ptr<BandDesignIntf>(qobject_cast<BandDesignIntf *>(object));
}

// The parent is both QObject owner and graphics parent, so the item lives and dies with it and the
// caller must not delete it. The geometry is in the parent's coordinates.
template <class Item = TestItem>
Item *addItem(BaseDesignIntf *parent, const QRectF &geometry)
{
    auto *item = new Item(parent, parent);
    item->setPos(geometry.topLeft());
    item->setSize(geometry.size());
    return item;
}

// Listed in the order of the band type numbers, 0 for the page header up to 12 for the page
// footer, the same order as the rows of the type table.
const QStringList bandKeys = {"PageHeader", "ReportHeader", "DataHeader", "GroupHeader", "Data",
                              "SubDetailHeader", "SubDetail", "SubDetailFooter", "GroupFooter",
                              "DataFooter", "ReportFooter", "TearOffBand", "PageFooter"};

} // namespace

class BandsTest : public QObject
{
    Q_OBJECT

private slots:
    void registrations();
    void typesAnswerAsTabulated_data();
    void typesAnswerAsTabulated();
    void columnsShareTheWidth();
    void autoHeightFollowsTheItems();
    void emptiness();
    void cuttingAtAPageBreak();
    void titles();
    void parentAndChildBands();
    void indexRanges();
    void rulesAnnounceTheirNames();
    void groupHeaderOverRows();
    void groupHeaderNullsAndConditions();
    void groupHeaderErrorsOnce();
};

void BandsTest::registrations()
{
    auto &factory = Tabulon::DesignElementsFactory::instance();
    // The layouts share the group tag "band" with the thirteen band types.
    const QStringList layouts = {QStringLiteral("HLayout"), QStringLiteral("VLayout")};
    int bands = 0;
    for (auto it = factory.attribsMap().begin(); it != factory.attribsMap().end(); ++it)
        bands += it.value().tag == QLatin1String("band") && !layouts.contains(it.key()) ? 1 : 0;
    // Counting by tag catches a band type that was added to the factory but not to the list below,
    // which the loop over the keys alone would miss.
    QCOMPARE(bands, 13);
    for (const QString &key : bandKeys) {
        QVERIFY2(factory.isRegistered(key), qPrintable(key));
        QCOMPARE(factory.attribsMap().value(key).tag, QStringLiteral("band"));
    }
    QCOMPARE(factory.attribsMap().value("TearOffBand").alias, QStringLiteral("Tear-off Band"));
    QCOMPARE(factory.attribsMap().value("PageHeader").alias, QStringLiteral("Page Header"));
    // A second registration keeps the first creator.
    QVERIFY(factory.registerCreator("Data", {"Other", "band"},
                                    [](QObject *, BaseDesignIntf *) -> BaseDesignIntf * {
                                        return new TestItem;
                                    }));
    std::unique_ptr<BandDesignIntf> band = makeBand("Data");
    QVERIFY(qobject_cast<Tabulon::DataBand *>(band.get()));
    QCOMPARE(factory.attribsMap().value("Data").alias, QStringLiteral("Data"));

    // A creator with a parent design object gives the band that parent and its width.
    TestItem parent;
    parent.setWidth(1234);
    std::unique_ptr<BaseDesignIntf> child(factory.createObject("PageHeader", nullptr, &parent));
    QCOMPARE(child->parentItem(), &parent);
    QCOMPARE(child->width(), 1234.0);
    // The child has two possible owners, this pointer and its graphics parent, which deletes the
    // children it still has. Deleting it while the parent is alive detaches it, so it is freed
    // once.
    child.reset();
}

void BandsTest::typesAnswerAsTabulated_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QColor>("colour");
    // Five yes or no digits and then the nesting level. "010001" for a sub-detail header means a
    // header, not unique, no footer, no group header, no data band, at nesting level 1.
    QTest::addColumn<QString>("answers"); // unique, header, footer, group header, data, nesting
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("splittableProperty");
    const QColor page(246, 120, 12), report(152, 69, 167);
    // The row name is the band type number, and the test reads it back from the tag. Rows must
    // therefore keep their numbers when the table changes.
    QTest::newRow("0") << "PageHeader" << "Tabulon::PageHeader" << page << "110000" << true << false;
    QTest::newRow("1") << "ReportHeader" << "Tabulon::ReportHeader" << report << "110000" << true << true;
    QTest::newRow("2") << "DataHeader" << "Tabulon::DataHeaderBand" << QColor(Qt::darkGreen) << "010000" << true << false;
    QTest::newRow("3") << "GroupHeader" << "Tabulon::GroupBandHeader" << QColor(Qt::darkBlue) << "010100" << false << true;
    QTest::newRow("4") << "Data" << "Tabulon::DataBand" << QColor(Qt::darkGreen) << "000010" << false << true;
    QTest::newRow("5") << "SubDetailHeader" << "Tabulon::SubDetailHeaderBand" << QColor(Qt::red) << "010001" << true << false;
    QTest::newRow("6") << "SubDetail" << "Tabulon::SubDetailBand" << QColor(Qt::red) << "000001" << false << true;
    QTest::newRow("7") << "SubDetailFooter" << "Tabulon::SubDetailFooterBand" << QColor(Qt::red) << "001001" << true << true;
    QTest::newRow("8") << "GroupFooter" << "Tabulon::GroupBandFooter" << QColor(Qt::darkBlue) << "001000" << false << false;
    QTest::newRow("9") << "DataFooter" << "Tabulon::DataFooterBand" << QColor(Qt::darkGreen) << "001000" << true << true;
    QTest::newRow("10") << "ReportFooter" << "Tabulon::ReportFooter" << report << "101000" << true << true;
    QTest::newRow("11") << "TearOffBand" << "Tabulon::TearOffBand" << QColor(200, 200, 200) << "101000" << true << false;
    QTest::newRow("12") << "PageFooter" << "Tabulon::PageFooter" << page << "101000" << true << false;
}

void BandsTest::typesAnswerAsTabulated()
{
    QFETCH(QString, key);
    QFETCH(QString, className);
    QFETCH(QColor, colour);
    QFETCH(QString, answers);
    QFETCH(bool, fixed);
    QFETCH(bool, splittableProperty);
    std::unique_ptr<BandDesignIntf> band = makeBand(key);
    QVERIFY(band);
    // The tag gives the expected type, which is also the default band index, so new bands sort by
    // type: a page header gets 0 and a data band 4.
    const int type = QString(QTest::currentDataTag()).toInt();
    QCOMPARE(QString(band->metaObject()->className()), className);
    QCOMPARE(band->storageTypeName(), key);
    QCOMPARE(int(band->bandType()), type);
    QCOMPARE(band->bandIndex(), type);
    QCOMPARE(band->height(), 100.0);
    // The page footer is the one type that does not start with auto height.
    QCOMPARE(band->autoHeight(), key != "PageFooter");
    QVERIFY(band->keepTopSpace());
    QVERIFY(!band->keepBottomSpace());
    QCOMPARE(band->columnsCount(), 1);
    QCOMPARE(band->columnIndex(), 0);
    QCOMPARE(band->backgroundMode(), BaseDesignIntf::TransparentMode);
    QCOMPARE(band->resizeFlags(), BaseDesignIntf::ResizeBottom);
    QCOMPARE(band->moveFlags(), BaseDesignIntf::TopBotom);
    QCOMPARE(band->isPositionFixed(), fixed);
    QCOMPARE(band->bandColor(), colour);
    QCOMPARE(band->marker()->color(), colour);
    QVERIFY(band->isBand());
    QVERIFY(band->canContainChildren());
    // The digits are joined in the order of the table's answers column; changing one side means
    // changing the other.
    const QString got = QString("%1%2%3%4%5%6")
                            .arg(int(band->isUnique()))
                            .arg(int(band->isHeader()))
                            .arg(int(band->isFooter()))
                            .arg(int(band->isGroupHeader()))
                            .arg(int(band->isData()))
                            .arg(band->bandNestingLevel());
    QCOMPARE(got, answers);
    // Only some types declare this property, so it is looked up in the meta-object instead of
    // being read as a value.
    QCOMPARE(band->metaObject()->indexOfProperty("splittable") != -1, splittableProperty);
    // The base properties in the order templates store them.
    const QStringList expected = {"autoHeight", "bandIndex", "keepBottomSpace", "keepTopSpace",
                                  "parentBand", "backgroundColor", "backgroundBrushStyle",
                                  "printIfEmpty", "fillPage", "backgroundMode",
                                  "backgroundOpacity", "shiftItems"};
    const QMetaObject &base = BandDesignIntf::staticMetaObject;
    QStringList names;
    // Starting at the offset skips the properties inherited from the base classes, so the
    // comparison covers just those that the band class declares, in declaration order.
    for (int i = base.propertyOffset(); i < base.propertyCount(); ++i)
        names << base.property(i).name();
    QCOMPARE(names, expected);
    // The index is stored but marked as not designable, which keeps it out of property editing.
    QVERIFY(!base.property(base.indexOfProperty("bandIndex")).isDesignable());
    // A clone is a band of the same type.
    std::unique_ptr<BaseDesignIntf> clone(band->cloneItem(Tabulon::PreviewMode));
    QCOMPARE(QString(clone->metaObject()->className()), className);
    QVERIFY(!static_cast<BandDesignIntf *>(clone.get())->marker()->isVisible());
}

void BandsTest::columnsShareTheWidth()
{
    Tabulon::DataBand band;
    band.setWidth(2000);
    QSignalSpy changed(&band, &BaseDesignIntf::propertyChanged);
    // The band takes the width of one column: 2000 / 2 = 1000.
    band.setColumnsCount(2);
    QCOMPARE(band.width(), 1000.0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toString(), QStringLiteral("columnsCount"));
    // A count of 0 is ignored, and so is the count already set. Otherwise the width would be
    // divided again; neither call may announce a change.
    band.setColumnsCount(0);
    band.setColumnsCount(2);
    QCOMPARE(band.width(), 1000.0);
    QCOMPARE(changed.count(), 1);

    Tabulon::DataBand loading;
    loading.setWidth(2000);
    loading.beginLoading();
    // During loading the count is taken over but the width is left alone, also after loading has
    // finished.
    loading.setColumnsCount(2);
    loading.finishLoading();
    QCOMPARE(loading.width(), 2000.0);
    QCOMPARE(loading.columnsCount(), 2);
}

void BandsTest::autoHeightFollowsTheItems()
{
    Tabulon::DataBand empty;
    // With auto height and no items, the band shrinks from its default height of 100 to nothing; a
    // border still keeps 3.
    empty.updateItemSize(nullptr);
    QCOMPARE(empty.height(), 0.0);
    Tabulon::DataBand bordered;
    bordered.setBorderLinesFlags(BaseDesignIntf::AllLines);
    bordered.updateItemSize(nullptr);
    QCOMPARE(bordered.height(), 3.0);

    struct Case
    {
        int shift;
        bool hidden;
        qreal expectedTop;
    };
    for (const Case &c : {Case{0, false, 0}, Case{10, false, -10}, Case{0, true, -150}}) {
        Tabulon::DataBand band;
        band.setHeight(300);
        // Without top space the items move up by the top of the highest one plus the shift. With
        // tops at 50 and 120, no shift gives 0 and 70, and a shift of 10 gives -10 and 60.
        band.setKeepTopSpace(false);
        band.setShiftItems(c.shift);
        TestItem *high = addItem(&band, QRectF(0, 50, 100, 40));
        TestItem *low = addItem(&band, QRectF(0, 120, 100, 40));
        high->setVisible(!c.hidden);
        low->setVisible(!c.hidden);
        const qreal bandHeight = c.hidden ? 300 : 0;
        Q_UNUSED(bandHeight)
        band.updateItemSize(nullptr);
        // Hidden items do not count when the highest top is looked for. The distance is then the
        // band's own height, 300, which puts the two items at -250 and -180.
        const qreal moved = c.hidden ? 300 : 50 + c.shift;
        QCOMPARE(high->pos().y(), 50 - moved);
        QCOMPARE(low->pos().y(), 120 - moved);
    }

    // Bottom space kept; a maximum height cuts the band and its tall items.
    Tabulon::DataBand kept;
    kept.setKeepBottomSpace(true);
    kept.setBottomSpace(30.7);
    addItem(&kept, QRectF(0, 0, 100, 50));
    kept.updateItemSize(nullptr);
    // The item of height 50 counts as 49, and the bottom space of 30.7 loses its fraction, which
    // makes 79.
    QCOMPARE(kept.height(), 49.0 + 30);
    Tabulon::DataBand tall;
    TestItem *big = addItem(&tall, QRectF(0, 0, 100, 500));
    TestItem *small = addItem(&tall, QRectF(0, 0, 100, 200));
    // The limit of 300 applies to the band and to items taller than it: 500 is cut to 300, while
    // 200 stays.
    tall.updateItemSize(nullptr, Tabulon::FirstPass, 300);
    QCOMPARE(tall.height(), 300.0);
    QCOMPARE(big->height(), 300.0);
    QCOMPARE(small->height(), 200.0);
}

void BandsTest::emptiness()
{
    class EmptyItem : public TestItem
    {
    public:
        using TestItem::TestItem;
        bool isEmpty() const override { return true; }
    };
    Tabulon::DataBand band;
    QVERIFY(band.isEmpty());
    addItem<EmptyItem>(&band, QRectF(0, 0, 10, 10));
    // Items that report themselves empty do not fill the band; it takes one item with content to
    // change the answer.
    QVERIFY(band.isEmpty());
    band.setVisible(false);
    QVERIFY(band.isEmpty());
    band.setVisible(true);
    addItem(&band, QRectF(0, 20, 10, 10));
    QVERIFY(!band.isEmpty());
    band.setVisible(false);
    // A hidden band counts as empty even though it now holds an item with content.
    QVERIFY(band.isEmpty());
}

void BandsTest::cuttingAtAPageBreak()
{
    // Not splittable: never, whatever the items.
    Tabulon::DataBand plain;
    // The band's own splittable rule is asked first. Once it is set, a band without items can be
    // cut, since nothing stands in the way.
    QVERIFY(!plain.canSplitAt(50));
    plain.setSplittable(true);
    QVERIFY(plain.canSplitAt(50));

    {
        // A splittable item crossing the cut: its top part above, its grown bottom part below,
        // and the items under it pushed down by the growth.
        Tabulon::DataBand band;
        band.setHeight(300);
        // The item reaches from 80 to 150, so the cut at 100 leaves 20 of it above. The item at
        // 150 starts below the cut and must not appear in the top part.
        auto *text = addItem<SplitItem>(&band, QRectF(0, 80, 100, 70));
        text->setObjectName("Text1");
        text->bottomGrowth = 10;
        TestItem *under = addItem(&band, QRectF(0, 150, 100, 20));
        std::unique_ptr<BaseDesignIntf> top(band.cloneTopPart(100));
        QCOMPARE(top->height(), 100.0);
        QCOMPARE(top->childDesignItems().size(), 1);
        QCOMPARE(top->childDesignItems().first()->height(), 20.0);
        QCOMPARE(top->childDesignItems().first()->pos().y(), 80.0);
        // Taking the bottom part also changes the band it is taken from: the growth of 10 pushes
        // the lower item from 150 to 160 in the source.
        std::unique_ptr<BaseDesignIntf> bottom(band.cloneBottomPart(100));
        QCOMPARE(bottom->height(), 300.0);
        QCOMPARE(under->pos().y(), 160.0);
        QList<qreal> ys;
        QList<qreal> heights;
        for (BaseDesignIntf *item : bottom->childDesignItems()) {
            ys << item->pos().y();
            heights << item->height();
        }
        // Positions below the cut start at 1, not 0. The cut item begins there with a height of 70
        // - 20 + 10 = 60, and the lower one lands at 160 - 100 + 1 = 61.
        QCOMPARE(ys, (QList<qreal>{1, 61}));
        QCOMPARE(heights, (QList<qreal>{60, 20}));
    }
    {
        // An unsplittable item whose slice is the smaller part: an empty stand-in above, the
        // item itself moved below the cut.
        Tabulon::DataBand band;
        // The slice above the cut is 100 - 30 = 70, while the band still has 200 - 100 = 100 below
        // it.
        band.setHeight(200);
        TestItem *item = addItem(&band, QRectF(0, 30, 100, 100));
        std::unique_ptr<BaseDesignIntf> top(band.cloneTopPart(100));
        QCOMPARE(top->childDesignItems().size(), 1);
        QVERIFY(dynamic_cast<Tabulon::Spacer *>(top->childDesignItems().first()));
        QCOMPARE(top->childDesignItems().first()->height(), 70.0);
        // Taking the top part has already moved the source item to just below the cut, 100 + 1. A
        // bottom part taken afterwards depends on this, so the top part comes first.
        QCOMPARE(item->pos().y(), 101.0);
    }
    {
        // The slice is the larger part: a full copy above without its bottom line, and below
        // without its top line.
        Tabulon::DataBand band;
        // Item and cut are placed as before, but the band now ends at 130, so the slice of 70 is
        // larger than the 30 left below.
        band.setHeight(130);
        TestItem *item = addItem(&band, QRectF(0, 30, 100, 100));
        item->setBorderLinesFlags(BaseDesignIntf::AllLines);
        std::unique_ptr<BaseDesignIntf> top(band.cloneTopPart(100));
        BaseDesignIntf *upper = top->childDesignItems().value(0);
        QVERIFY(upper && !dynamic_cast<Tabulon::Spacer *>(upper));
        // The upper copy keeps the full height of 100 instead of the slice's 70, so it reaches
        // past the cut.
        QCOMPARE(upper->height(), 100.0);
        QCOMPARE(upper->borderLines(), BaseDesignIntf::BorderLines(BaseDesignIntf::TopLine
                                                                   | BaseDesignIntf::LeftLine
                                                                   | BaseDesignIntf::RightLine));
        std::unique_ptr<BaseDesignIntf> bottom(band.cloneBottomPart(100));
        // value(0) gives null for an empty list, so a missing copy fails the check below instead
        // of crashing.
        BaseDesignIntf *lower = bottom->childDesignItems().value(0);
        QVERIFY(lower);
        QCOMPARE(lower->pos().y(), 1.0);
        // The line is missing on both copies only at the cut itself, so together they still show
        // the outer frame.
        QVERIFY(!(lower->borderLines() & BaseDesignIntf::TopLine));
        QVERIFY(lower->borderLines() & BaseDesignIntf::BottomLine);
    }
}

void BandsTest::titles()
{
    Tabulon::DataBand band;
    band.setObjectName("DataBand1");
    QCOMPARE(band.bandTitle(), QStringLiteral("DataBand1"));
    band.setObjectName("DataBand01");
    // The title is the object name unchanged: leading zeros and lower-case names stay as they are.
    QCOMPARE(band.bandTitle(), QStringLiteral("DataBand01"));
    band.setObjectName("orders");
    QCOMPARE(band.bandTitle(), QStringLiteral("orders"));
    Tabulon::DataHeaderBand header;
    header.setObjectName("DataHeaderBand2");
    // The band is renamed before the link is made, and the header's title shows the parent's new
    // name.
    band.setObjectName("Orders");
    header.setParentBand(&band);
    QCOMPARE(header.bandTitle(), QStringLiteral("DataHeaderBand2 connected to Orders"));
}

void BandsTest::parentAndChildBands()
{
    Tabulon::PageItemDesignIntf page;
    auto *data = new Tabulon::DataBand(&page, &page);
    data->setObjectName("DataBand1");
    auto *header = new Tabulon::DataHeaderBand(&page, &page);
    // The name is matched without regard to case, and parentBandName() then answers with the
    // parent's own spelling.
    header->setParentBandName("databand1");
    QCOMPARE(header->parentBand(), data);
    QCOMPARE(header->parentBandName(), QStringLiteral("DataBand1"));
    QCOMPARE(data->childBands(), QList<BandDesignIntf *>{header});
    QCOMPARE(data->bandHeader(), header);
    QCOMPARE(data->bandFooter(), nullptr);

    // While the page loads nothing is found; in preview the name waits for restoreParentLink.
    auto *footer = new Tabulon::DataFooterBand(&page, &page);
    page.beginLoading();
    // Bands may not all exist yet while a page loads, so the search gives up until loading has
    // finished.
    QCOMPARE(footer->findParentBand(), nullptr);
    page.finishLoading();
    footer->setItemMode(Tabulon::PreviewMode);
    // In preview this call only stores the name. The parent stays null until restoreParentLink()
    // looks it up, so that step must not be left out.
    footer->setParentBandName("DataBand1");
    QCOMPARE(footer->parentBand(), nullptr);
    footer->restoreParentLink();
    QCOMPARE(footer->parentBand(), data);
    QCOMPARE(data->bandFooter(), footer);
    QCOMPARE(data->childBandsByType(BandDesignIntf::DataFooter), QList<BandDesignIntf *>{footer});
    QVERIFY(data->hasChildBandOfType(BandDesignIntf::DataHeader));
    // The climb goes up to the topmost parent, or stops just below the band passed in: with data
    // as the limit, the footer is its own root.
    QCOMPARE(footer->rootBand(nullptr), data);
    QCOMPARE(footer->rootBand(data), footer);

    // Unlinking keeps the name the parent had; a deleted child leaves its parent's list.
    header->setParentBand(nullptr);
    QCOMPARE(header->parentBandName(), QStringLiteral("DataBand1"));
    delete footer;
    QCOMPARE(data->childBands(), QList<BandDesignIntf *>{header});
    // A name without a matching band is kept although no link results, so the reference is not
    // lost.
    header->setParentBandName("NoSuchBand");
    QCOMPARE(header->parentBandName(), QStringLiteral("NoSuchBand"));
    QCOMPARE(header->parentBand(), nullptr);
}

void BandsTest::indexRanges()
{
    Tabulon::PageItemDesignIntf page;
    auto *data = new Tabulon::DataBand(&page, &page);
    // The indexes set here are header 2, data 4, sub-detail header 5, sub-detail 6 and footer 9;
    // the expected values below can be read off this order.
    data->setBandIndex(4);
    auto *header = new Tabulon::DataHeaderBand(&page, &page);
    header->setBandIndex(2);
    header->setParentBand(data);
    auto *footer = new Tabulon::DataFooterBand(&page, &page);
    footer->setBandIndex(9);
    footer->setParentBand(data);
    auto *sub = new Tabulon::SubDetailBand(&page, &page);
    sub->setBandIndex(6);
    sub->setParentBand(data);
    auto *subHeader = new Tabulon::SubDetailHeaderBand(&page, &page);
    subHeader->setBandIndex(5);
    subHeader->setParentBand(sub);

    QCOMPARE(data->highestChildBandIndex(QSet<int>()), 9);
    // The set names the band types to leave out. Without the footer at 9, the sub-detail at 6 is
    // the highest.
    QCOMPARE(data->highestChildBandIndex(QSet<int>{BandDesignIntf::DataFooter}), 6);
    QCOMPARE(data->lowestChildBandIndex(QSet<int>()), 2);
    // With the header left out no child lies below the band, so the band's own index, 4, is the
    // answer.
    QCOMPARE(data->lowestChildBandIndex(QSet<int>{BandDesignIntf::DataHeader}), 4);
    QCOMPARE(sub->lowestChildBandIndex(QSet<int>()), 5);
    // The type forms: children above this band below the type; lower children above the type.
    QCOMPARE(data->highestChildBandIndex(BandDesignIntf::SubDetailFooter), 6);
    // The type limit is exclusive: asking with the footer's own type leaves the footer out and
    // gives 6, while the page footer type, which is higher, lets it in and gives 9.
    QCOMPARE(data->highestChildBandIndex(BandDesignIntf::DataFooter), 6);
    QCOMPARE(data->highestChildBandIndex(BandDesignIntf::PageFooter), 9);
    QCOMPARE(data->lowestChildBandIndex(BandDesignIntf::ReportHeader), 2);
    // The limit is exclusive in this direction too. The data header type leaves the header at 2
    // out, so the band's own index remains.
    QCOMPARE(data->lowestChildBandIndex(BandDesignIntf::DataHeader), 4);
}

void BandsTest::rulesAnnounceTheirNames()
{
    Tabulon::DataBand data;
    QSignalSpy changed(&data, &BaseDesignIntf::propertyChanged);
    data.setUseAlternateBackgroundColor(true);
    QCOMPARE(changed.count(), 1);
    // The signal carries the property name, then the old and the new value. The name has to match
    // the declared property exactly.
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("useAlternateBackgroundColor"));
    QCOMPARE(changed.last().at(1).toBool(), false);
    QCOMPARE(changed.last().at(2).toBool(), true);
    data.setUseAlternateBackgroundColor(true);
    // Setting the value it already has stays silent.
    QCOMPARE(changed.count(), 1);
    // setProperty() returns true only for a declared property with a setter, so this also checks
    // the declaration and not just the setter.
    QVERIFY(data.setProperty("splittable", true));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("splittable"));

    Tabulon::GroupBandHeader group;
    QSignalSpy groupChanged(&group, &BaseDesignIntf::propertyChanged);
    QVERIFY(group.setProperty("keepGroupTogether", true));
    QCOMPARE(groupChanged.count(), 1);
    QCOMPARE(groupChanged.last().at(0).toString(), QStringLiteral("keepGroupTogether"));
    QVERIFY(group.property("keepGroupTogether").toBool());

    Tabulon::PageHeader pageHeader;
    Tabulon::PageFooter pageFooter;
    Tabulon::ReportHeader reportHeader;
    QVERIFY(pageHeader.printOnFirstPage() && pageHeader.printOnLastPage());
    QVERIFY(pageFooter.printOnFirstPage() && pageFooter.printOnLastPage());
    QVERIFY(!reportHeader.printBeforePageHeader());
    // Without the property the alternate colour is the background colour.
    pageHeader.setBackgroundColor(Qt::green);
    pageHeader.setAlternateBackgroundColor(Qt::red);
    QCOMPARE(pageHeader.alternateBackgroundColor(), QColor(Qt::green));
    data.setAlternateBackgroundColor(Qt::red);
    QCOMPARE(data.alternateBackgroundColor(), QColor(Qt::red));
}

void BandsTest::groupHeaderOverRows()
{
    Tabulon::DataSourceManager manager;
    Rows rows({QString("Berlin"), QString("Berlin"), QString("Paris")});
    rows.attach(manager, "orders");
    Tabulon::DataBand data;
    // The group has no data source of its own; it uses the one its parent band names. That name
    // must match the one the rows are attached under.
    data.setDataSourceName("orders");
    Tabulon::GroupBandHeader group;
    group.setObjectName("GroupBandHeader1");
    group.setParentBand(&data);
    group.setGroupFieldName("city");
    QVERIFY(!group.isGroupOpen());
    // Before the group is opened there is no value to compare with, so no change is reported.
    QVERIFY(!group.groupValueChanged(&manager));

    group.openGroup(&manager);
    QVERIFY(group.isGroupOpen());
    // Opening the group starts its line counter at 1, in a variable named after the band in lower
    // case.
    QCOMPARE(manager.variable("line_groupbandheader1").toInt(), 1);
    QCOMPARE(group.groupValue().toString(), QStringLiteral("Berlin"));
    rows.setRow(1);
    QVERIFY(!group.groupValueChanged(&manager));
    rows.setRow(2);
    // The comparison is with the value taken when the group was opened, not with the row before:
    // Berlin against Paris.
    QVERIFY(group.groupValueChanged(&manager));
    group.closeGroup();
    QVERIFY(!group.isGroupOpen());
    QVERIFY(!group.groupValue().isValid());
    // The cursor is still on the third row, so reopening picks up Paris. Closing had cleared the
    // old value first.
    group.openGroup(&manager);
    QCOMPARE(group.groupValue().toString(), QStringLiteral("Paris"));
    QVERIFY(manager.errorsList().isEmpty());
    QCOMPARE(group.groupBandIndex(), group.bandIndex());
}

void BandsTest::groupHeaderNullsAndConditions()
{
    Tabulon::DataSourceManager manager;
    Tabulon::DataBand data;
    data.setDataSourceName("orders");
    Tabulon::GroupBandHeader group;
    group.setParentBand(&data);
    group.setGroupFieldName("city");

    // These variants are valid but null strings. Two of them count as equal, so rows without a
    // city stay in one group.
    Rows nulls({QVariant(QVariant::String), QVariant(QVariant::String)});
    nulls.attach(manager, "orders");
    group.openGroup(&manager);
    nulls.setRow(1);
    QVERIFY(!group.groupValueChanged(&manager));
    group.closeGroup();

    Rows turning({QString("Berlin"), QVariant(QVariant::String), QVariant()});
    // Attaching under the same name makes the manager use the new rows, so the group reads them
    // without being set up again.
    turning.attach(manager, "orders");
    group.openGroup(&manager);
    turning.setRow(1);
    // Going from a value to a null string is a change, unlike going from one null string to
    // another.
    QVERIFY(group.groupValueChanged(&manager));
    turning.setRow(2); // an invalid value never reports a change
    QVERIFY(!group.groupValueChanged(&manager));
    group.closeGroup();

    Rows cities({QString("Berlin"), QString("Berlin"), QString("Paris")});
    cities.attach(manager, "orders");
    // The field name is cleared first so that the condition decides; it is evaluated against the
    // current row, again giving Berlin, Berlin, Paris.
    group.setGroupFieldName(QString());
    group.setCondition("$D{orders.city}");
    group.openGroup(&manager);
    cities.setRow(1);
    QVERIFY(!group.groupValueChanged(&manager));
    cities.setRow(2);
    QVERIFY(group.groupValueChanged(&manager));
    QVERIFY(manager.errorsList().isEmpty());
}

void BandsTest::groupHeaderErrorsOnce()
{
    Tabulon::DataSourceManager manager;
    Tabulon::GroupBandHeader noField;
    // This group has neither a field, a condition nor a parent band. Opening it and asking twice
    // must leave a single message, so a report with many rows does not repeat it for each one.
    noField.openGroup(&manager);
    QVERIFY(!noField.groupValueChanged(&manager));
    QVERIFY(!noField.groupValueChanged(&manager));
    QCOMPARE(manager.errorsList(), QStringList{"Group field not found"});

    // Here the field is set but no parent band supplies a data source, so the message quotes a
    // blank name. The list still holds the first group's error, hence two entries.
    Tabulon::GroupBandHeader orphan;
    orphan.setGroupFieldName("city");
    orphan.openGroup(&manager);
    QVERIFY(!orphan.groupValueChanged(&manager));
    QVERIFY(!orphan.groupValueChanged(&manager));
    QCOMPARE(manager.errorsList(),
             (QStringList{"Group field not found", "Datasource \"\" not found!"}));
}

QTEST_MAIN(BandsTest)
#include "tst_bands.moc"
