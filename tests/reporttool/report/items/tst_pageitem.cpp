// The page item: paper size, orientation and margins, the band list and its lookups, band
// indexes for new bands, shifting and moving them, the placement of bands and columns, the
// tear-off band, the sheet and grid as painted, and the page's context menu.
#include "databands.h"
#include "designfixtures.h"
#include "groupbands.h"
#include "pagebands.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using Tabulon::BandDesignIntf;
using Tabulon::BaseDesignIntf;
using Tabulon::PageItemDesignIntf;

namespace {

// The index and height are set before the band is registered, so the page knows both when it first
// places it. The page is parent of the band and deletes it.
template <class Band>
Band *addBand(PageItemDesignIntf *page, int index, qreal height = 100)
{
    auto *band = new Band(page, page);
    band->setBandIndex(index);
    band->setHeight(height);
    page->registerBand(band);
    return band;
}

// The result follows the order of the list and is not sorted. A test can therefore name bands in
// the order it expects and compare with ascending numbers.
QList<int> indexes(const QList<BandDesignIntf *> &bands)
{
    QList<int> result;
    for (BandDesignIntf *band : bands)
        result << band->bandIndex();
    return result;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs the rounding of the painter
// and of the expected value.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The colour expected where a translucent one lies on white paper. A channel of 55 at half opacity
// gives 255 - 200 * 0.5 = 155; the alpha of the colour is not used.
QColor blended(const QColor &colour, qreal opacity)
{
    return QColor(int(255 + (colour.red() - 255) * opacity), int(255 + (colour.green() - 255) * opacity),
                  int(255 + (colour.blue() - 255) * opacity));
}

} // namespace

// Page sizes are in tenths of a millimetre and margins in whole millimetres, so a margin of 5
// moves the contents by 50 units. Most pages here stand alone; the tests that need a scene build
// one and take its page item.
class PageItemTest : public QObject
{
    Q_OBJECT

private slots:
    void a4PortraitAndLandscape();
    void marginsMakeThePageRect();
    void outsideResizeMakesTheSizeCustom();
    void settersNotifyOnlyChanges();
    void gridStepBelongsToTheScene();
    void lookups();
    void indexForANewBand();
    void shiftingIndexes();
    void movingABandWithItsChildren();
    void placementFollowsIndexThenType();
    void columnsShareTheRunningPositions();
    void tearOffBandInPreview();
    void sheetAndGridAsPainted();
    void pageMenu();
};

void PageItemTest::a4PortraitAndLandscape()
{
    PageItemDesignIntf page;
    QCOMPARE(page.size(), QSizeF(2100, 2970));
    QCOMPARE(page.pageRect(), page.rect());
    QCOMPARE(page.pageSize(), PageItemDesignIntf::A4);
    QCOMPARE(page.storageTypeName(), QStringLiteral("PageItem"));
    QVERIFY(page.isPositionFixed());
    QCOMPARE(page.resizeFlags(), BaseDesignIntf::Fixed);
    QSignalSpy changed(&page, &BaseDesignIntf::propertyChanged);
    // The new orientation swaps width and height. That resize comes from the page itself, so it
    // must not turn the paper into a custom size.
    page.setPageOrientation(PageItemDesignIntf::Landscape);
    QCOMPARE(page.size(), QSizeF(2970, 2100));
    QCOMPARE(page.pageSize(), PageItemDesignIntf::A4);
    QStringList names;
    for (const QList<QVariant> &signal : changed)
        names << signal.at(0).toString();
    QVERIFY(names.contains("pageOrientation"));
    QVERIFY(!names.contains("pageSize") || page.pageSize() == PageItemDesignIntf::A4);

    // The renderer's page takes the given size and no paper lookup.
    PageItemDesignIntf rendered(PageItemDesignIntf::Letter, QRectF(30, 40, 1000, 500));
    QCOMPARE(rendered.size(), QSizeF(1000, 500));
    QCOMPARE(rendered.pageSize(), PageItemDesignIntf::Letter);
    // The renderer's rectangle supplies the size but not the position: the offset of 30 and 40 is
    // dropped.
    QCOMPARE(rendered.pos(), QPointF(0, 0));
    QVERIFY(PageItemDesignIntf::createShared(nullptr)->size() == QSizeF(2100, 2970));
}

void PageItemTest::marginsMakeThePageRect()
{
    PageItemDesignIntf page;
    auto *single = addBand<Tabulon::DataBand>(&page, 4);
    auto *twin = addBand<Tabulon::DataBand>(&page, 5);
    // Two columns halve the width between the margins: 2100 - 200 = 1900, and 1900 / 2 = 950.
    twin->setColumnsCount(2);
    // The four setters have the same signature, which lets one loop call them through member
    // pointers.
    for (auto setter : {&PageItemDesignIntf::setTopMargin, &PageItemDesignIntf::setBottomMargin,
                        &PageItemDesignIntf::setLeftMargin, &PageItemDesignIntf::setRightMargin})
        (page.*setter)(10);
    QCOMPARE(page.pageRect(), QRectF(100, 100, 2100 - 200, 2970 - 200));
    QCOMPARE(single->width(), 1900.0);
    QCOMPARE(twin->width(), 950.0);
    QCOMPARE(page.pageSize(), PageItemDesignIntf::A4);
    // The bands move with the margins without a call to placeBands.
    QCOMPARE(single->pos(), QPointF(100, 100));
}

void PageItemTest::outsideResizeMakesTheSizeCustom()
{
    PageItemDesignIntf page;
    // Written by property name, as a change that does not come from the page's own size or
    // orientation setters.
    page.setProperty("geometry", QRect(0, 0, 1500, 2970));
    QCOMPARE(page.pageSize(), PageItemDesignIntf::Custom);
    // Custom stands for no paper format, so choosing it keeps the present size instead of looking
    // one up.
    page.setPageSize(PageItemDesignIntf::Custom);
    QCOMPARE(page.size(), QSizeF(1500, 2970));
    page.setPageSize(PageItemDesignIntf::A4);
    QCOMPARE(page.size(), QSizeF(2100, 2970));
    page.setPageOrientation(PageItemDesignIntf::Landscape);
    page.setPageSize(PageItemDesignIntf::A3);
    // The format is looked up again while the page is landscape, so the A4 sides must come back
    // swapped.
    page.setPageSize(PageItemDesignIntf::A4);
    QCOMPARE(page.size(), QSizeF(2970, 2100));
    // While loading the size does not turn custom.
    page.beginLoading();
    page.setWidth(1000);
    page.finishLoading();
    QCOMPARE(page.pageSize(), PageItemDesignIntf::A4);
}

void PageItemTest::settersNotifyOnlyChanges()
{
    PageItemDesignIntf page;
    QSignalSpy changed(&page, &BaseDesignIntf::propertyChanged);
    // These setters are given the values that a new page already has, so none of them may report a
    // change.
    page.setTopMargin(0);
    page.setFullPage(false);
    page.setTOC(false);
    page.setMixWithPriorPage(false);
    page.setPageOrientation(PageItemDesignIntf::Portrait);
    QCOMPARE(changed.count(), 0);
    page.setTOC(true);
    QCOMPARE(changed.count(), 1);
    // The signal carries the stored property's name, then the old value and the new one. The name
    // differs from that of the setter, so listeners must compare with the property.
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("pageIsTOC"));
    QCOMPARE(changed.last().at(1).toBool(), false);
    QCOMPARE(changed.last().at(2).toBool(), true);
    page.setResetPageNumber(true);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("resetPageNumber"));
    page.setSetPageSizeToPrinter(true);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("setPageSizeToPrinter"));
    // The unit is set by name because templates read it that way; setProperty returns true when a
    // declared property accepted the value.
    QVERIFY(page.setProperty("units", QVariant::fromValue(BaseDesignIntf::Inches)));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("units"));
    QCOMPARE(page.unitType(), BaseDesignIntf::Inches);
    page.setLeftMargin(7);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("leftMargin"));
    QCOMPARE(changed.last().at(1).toInt(), 0);
    QCOMPARE(changed.last().at(2).toInt(), 7);

    // The stored properties in the order templates read them.
    const QMetaObject &meta = PageItemDesignIntf::staticMetaObject;
    QStringList names;
    // Starting at propertyOffset leaves out inherited properties. The meta-object lists the rest
    // in the order of declaration, so moving, renaming or adding one fails this test.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << meta.property(i).name();
    QCOMPARE(names, (QStringList{"topMargin", "bottomMargin", "rightMargin", "leftMargin",
                                 "pageOrientation", "pageSize", "gridStep", "fullPage",
                                 "oldPrintMode", "resetPageNumber", "isExtendedInDesignMode",
                                 "extendedHeight", "pageIsTOC", "setPageSizeToPrinter",
                                 "endlessHeight", "printable", "printerName", "units",
                                 "printBehavior", "dropPrinterMargins", "notPrintIfEmpty",
                                 "mixWithPriorPage"}));
}

void PageItemTest::gridStepBelongsToTheScene()
{
    PageItemDesignIntf loose;
    QCOMPARE(loose.gridStep(), 1);
    // The step lives in the scene, so without a scene there is nowhere to keep it: the call has no
    // effect and the value stays 1.
    loose.setGridStep(20);
    QCOMPARE(loose.gridStep(), 1);
    Tabulon::PageDesignIntf scene;
    scene.pageItem()->setGridStep(20);
    QCOMPARE(scene.horizontalGridStep(), 20);
    QCOMPARE(scene.verticalGridStep(), 20);
    QCOMPARE(scene.pageItem()->gridStep(), 20);
}

void PageItemTest::lookups()
{
    PageItemDesignIntf page;
    auto *header = addBand<Tabulon::PageHeader>(&page, 0);
    header->setObjectName("PageHeader1");
    auto *data = addBand<Tabulon::DataBand>(&page, 1);
    data->setObjectName("Orders");
    auto *second = addBand<Tabulon::DataBand>(&page, 2);
    QVERIFY(page.hasBand(data));
    QVERIFY(page.hasBandOfType(BandDesignIntf::PageHeader));
    QVERIFY(!page.hasBandOfType(BandDesignIntf::PageFooter));
    QCOMPARE(page.bandByType(BandDesignIntf::Data), data);
    QCOMPARE(page.bandByIndex(2), second);
    QCOMPARE(page.bandByIndex(7), nullptr);
    // This lookup ignores case, while the lookup by title below respects it.
    QCOMPARE(page.bandByName("orders"), data);
    QVERIFY(page.hasBandWithTitle("Orders"));
    QVERIFY(!page.hasBandWithTitle("orders"));
    QCOMPARE(page.dataBandCount(), 2);
    // The index counts data bands alone, from 0, so 1 is the band that comes third on the page.
    QCOMPARE(page.dataBandAt(1), second);
    QCOMPARE(page.dataBandAt(2), nullptr);
    // Registering a band again does not list it twice.
    page.registerBand(data);
    QCOMPARE(page.bands().size(), 3);
    // Removing takes the band off the list but does not delete it. Deleting a band, as below,
    // takes it off the list without a call to removeBand.
    page.removeBand(data);
    QVERIFY(!page.hasBand(data));
    delete second;
    QCOMPARE(page.bands(), QList<BandDesignIntf *>{header});
}

void PageItemTest::indexForANewBand()
{
    PageItemDesignIntf page;
    // Starts as true so that the first check shows that the call really writes it.
    bool shift = true;
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::Data, nullptr, &shift), 1);
    QVERIFY(!shift);
    // The shift is requested even though the page is still empty, so true does not mean that a
    // band already holds the index.
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::PageHeader, nullptr, &shift), 0);
    QVERIFY(shift);

    // A page header, a data band with a header and a footer, and a report footer.
    addBand<Tabulon::PageHeader>(&page, 0);
    auto *data = addBand<Tabulon::DataBand>(&page, 2);
    auto *header = addBand<Tabulon::DataHeaderBand>(&page, 1);
    // The parent band ties header and footer to their data band. The index for a further child is
    // found from this group.
    header->setParentBand(data);
    auto *footer = addBand<Tabulon::DataFooterBand>(&page, 3);
    footer->setParentBand(data);
    addBand<Tabulon::ReportFooter>(&page, 4);

    // A new data band goes behind the last index, 4, so nothing has to make room.
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::Data, nullptr, &shift), 5);
    QVERIFY(!shift);
    // A report header belongs right after the page header at 0, and the bands from 1 on have to
    // move.
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::ReportHeader, nullptr, &shift), 1);
    QVERIFY(shift);
    // A second header would take the data band's place.
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::DataHeader, data, &shift), 2);
    QVERIFY(shift);
    // A second footer follows the existing one at 3. The sub-detail header and the group header go
    // to the data band's own index 2, and the sub-detail band directly behind it to 3.
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::DataFooter, data, &shift), 4);
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::SubDetailHeader, data, &shift), 2);
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::SubDetailBand, data, &shift), 3);
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::GroupHeader, data, &shift), 2);
    QCOMPARE(page.bandIndexForNewBand(BandDesignIntf::PageFooter, nullptr, &shift), 5);
}

void PageItemTest::shiftingIndexes()
{
    PageItemDesignIntf page;
    for (int index : {0, 1, 2, 4, 6})
        addBand<Tabulon::DataBand>(&page, index);
    // The bands move up just as far as a free index requires. No band holds 5 here, so 6 can stay;
    // on the full page below, 5 becomes 6 and 6 becomes 7.
    page.shiftBandIndexes(5);
    QCOMPARE(indexes(page.bands()), (QList<int>{0, 1, 2, 4, 6}));
    PageItemDesignIntf full;
    for (int index = 0; index <= 6; ++index)
        addBand<Tabulon::DataBand>(&full, index);
    full.shiftBandIndexes(5);
    QCOMPARE(indexes(full.bands()), (QList<int>{0, 1, 2, 3, 4, 6, 7}));
}

void PageItemTest::movingABandWithItsChildren()
{
    PageItemDesignIntf page;
    auto *header = addBand<Tabulon::DataHeaderBand>(&page, 0);
    auto *data = addBand<Tabulon::DataBand>(&page, 1);
    auto *footer = addBand<Tabulon::DataFooterBand>(&page, 2);
    header->setParentBand(data);
    footer->setParentBand(data);
    auto *other = addBand<Tabulon::DataBand>(&page, 3);
    // A target index without a band leaves the order alone.
    page.moveBandIndex(1, 9); // no band has 9
    QCOMPARE(indexes({header, data, footer, other}), (QList<int>{0, 1, 2, 3}));
    // The data band takes its header and footer along, and the group lands behind the other band.
    // Each band is 100 high and there are no margins, so y is 100 times the new index.
    page.moveBandIndex(1, 3);
    QCOMPARE(indexes({other, header, data, footer}), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(other->pos().y(), 0.0);
    QCOMPARE(header->pos().y(), 100.0);
    QCOMPARE(footer->pos().y(), 300.0);
    // The data band now has index 2. Moving it to 0 puts its header first and restores the
    // starting order.
    page.moveBandIndex(2, 0);
    QCOMPARE(indexes({header, data, footer, other}), (QList<int>{0, 1, 2, 3}));
}

void PageItemTest::placementFollowsIndexThenType()
{
    PageItemDesignIntf page;
    page.setTopMargin(5);
    page.setLeftMargin(5);
    auto *footer = addBand<Tabulon::DataFooterBand>(&page, 3, 40);
    // Both bands have index 3 and the footer was registered first. The type breaks the tie, so the
    // data band still comes above its footer.
    auto *data = addBand<Tabulon::DataBand>(&page, 3, 60);
    auto *title = addBand<Tabulon::ReportHeader>(&page, 1, 80);
    page.placeBands();
    QCOMPARE(title->pos(), QPointF(50, 50));
    // The margin gives 50 and the title adds 80, so the data band starts at 130; its own 60 put
    // the footer at 190.
    QCOMPARE(data->pos(), QPointF(50, 130));
    QCOMPARE(footer->pos(), QPointF(50, 190));
    // Nothing moves while the page loads.
    page.beginLoading();
    title->setHeight(200);
    page.placeBands();
    QCOMPARE(data->pos(), QPointF(50, 130));
    // The end of loading places the bands by itself, and the new title height counts: 50 + 200 =
    // 250.
    page.finishLoading();
    QCOMPARE(data->pos(), QPointF(50, 250));
}

void PageItemTest::columnsShareTheRunningPositions()
{
    PageItemDesignIntf page;
    page.setItemMode(Tabulon::PreviewMode);
    auto *top = addBand<Tabulon::PageHeader>(&page, 0, 100);
    auto *left = addBand<Tabulon::DataBand>(&page, 1, 50);
    auto *right = addBand<Tabulon::DataBand>(&page, 2, 50);
    auto *below = addBand<Tabulon::DataBand>(&page, 3, 50);
    for (BandDesignIntf *band : {left, right, below})
        band->setColumnsCount(2);
    right->setColumnIndex(1);
    below->setColumnIndex(1);
    // The x position is set by hand to half the page width, 1050. In preview mode placing the
    // bands keeps it and computes y alone.
    right->setPos(1050, 0);
    below->setPos(1050, 0);
    page.placeBands();
    QCOMPARE(top->pos(), QPointF(0, 0));
    // The full-width band moves the start of both columns to 100. After that each column advances
    // separately: the left band does not push the right one down, but the second band on the right
    // follows at 100 + 50.
    QCOMPARE(left->pos(), QPointF(0, 100));
    QCOMPARE(right->pos(), QPointF(1050, 100));
    QCOMPARE(below->pos(), QPointF(1050, 150));
}

void PageItemTest::tearOffBandInPreview()
{
    PageItemDesignIntf page;
    page.setBottomMargin(5);
    page.setItemMode(Tabulon::PreviewMode);
    auto *footer = addBand<Tabulon::PageFooter>(&page, 12, 150);
    auto *data = addBand<Tabulon::DataBand>(&page, 1, 100);
    auto *tearOff = addBand<Tabulon::TearOffBand>(&page, 11, 100);
    // The page has to know its footer to leave room for it above the bottom margin.
    page.setPageFooter(footer);
    footer->setPos(0, 1234);
    page.placeBands();
    QCOMPARE(data->pos(), QPointF(0, 0));
    QCOMPARE(footer->pos(), QPointF(0, 1234)); // the renderer places it
    // The page rectangle ends at 2970 - 50 = 2920. The 255 is the footer's 150, the tear-off
    // band's own 100 and a distance of 5, which gives y 2665.
    QCOMPARE(tearOff->pos().y(), page.pageRect().bottom() - 255);
    // In design mode it is stacked like any band.
    page.setItemMode(Tabulon::DesignMode);
    QCOMPARE(tearOff->pos().y(), 100.0);
}

void PageItemTest::sheetAndGridAsPainted()
{
    PageItemDesignIntf page;
    for (auto setter : {&PageItemDesignIntf::setTopMargin, &PageItemDesignIntf::setBottomMargin,
                        &PageItemDesignIntf::setLeftMargin, &PageItemDesignIntf::setRightMargin})
        (page.*setter)(5);
    // The painter is not scaled, so one pixel is one page unit and the image shows the upper left
    // corner of the sheet. The margins cover the first 50 pixels on each side.
    QImage image(400, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    page.paint(&painter, &option, nullptr);
    painter.end();
    const QColor border = blended(page.pageBorderColor(), 0.8);
    // One sample lies in the left margin and one in the top margin. The message prints the colour
    // that was found, as the condition alone would not show it.
    QVERIFY2(near(image.pixelColor(20, 300), border), qPrintable(image.pixelColor(20, 300).name()));
    QVERIFY(near(image.pixelColor(300, 25), border));
    // Inside the margins: white paper, major lines every centimetre, minor ones between.
    QCOMPARE(image.pixelColor(125, 525), QColor(Qt::white));
    // Vertical lines are sampled at y 525 and horizontal ones at x 125, away from lines of the
    // other direction, so that no crossing spoils the colour.
    QVERIFY(near(image.pixelColor(100, 525), page.gridColor()));
    QVERIFY(near(image.pixelColor(200, 525), page.gridColor()));
    QVERIFY(near(image.pixelColor(125, 500), page.gridColor()));
    QVERIFY2(near(image.pixelColor(150, 525), blended(page.gridColor(), 0.5)),
             qPrintable(image.pixelColor(150, 525).name()));
    QVERIFY(near(image.pixelColor(125, 550), blended(page.gridColor(), 0.5)));

    // Inches: the major lines fall every inch from the sheet corner.
    page.setUnitType(BaseDesignIntf::Inches);
    // The old picture is cleared first, or centimetre lines from the last painting would still
    // show at x 200, where white is now expected.
    image.fill(Qt::white);
    painter.begin(&image);
    page.paint(&painter, &option, nullptr);
    painter.end();
    QVERIFY(near(image.pixelColor(254, 525), page.gridColor()));
    QCOMPARE(image.pixelColor(200, 530), QColor(Qt::white));

    // A prepared page is plain white paper.
    PageItemDesignIntf preview;
    preview.setItemMode(Tabulon::PreviewMode);
    // Filled with black so that white pixels can come from the page alone. The samples lie where
    // design mode would paint the margin and a minor grid line.
    image.fill(Qt::black);
    painter.begin(&image);
    preview.paint(&painter, &option, nullptr);
    painter.end();
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::white));
    QCOMPARE(image.pixelColor(150, 525), QColor(Qt::white));
}

void PageItemTest::pageMenu()
{
    Tabulon::PageDesignIntf scene;
    PageItemDesignIntf *page = scene.pageItem();
    // The menu is built for a selected page, as after a click on it.
    page->setSelected(true);
    QMenu menu;
    page->buildContextMenu(&menu);
    QStringList visible;
    for (QAction *action : menu.actions()) {
        if (action->isVisible() && !action->isSeparator())
            visible << action->text();
    }
    QCOMPARE(visible, (QStringList{"Paste", "Edit", "Page is TOC", "Reset page number", "Full page",
                                   "Set page size to printer", "Mix with prior page"}));
    QAction *toc = nullptr;
    QAction *lock = nullptr;
    // Goes through hidden actions too: the lock action is in the menu although it is not in the
    // list of visible texts above. Both lookups depend on the exact text.
    for (QAction *action : menu.actions()) {
        if (action->text() == "Page is TOC")
            toc = action;
        if (action->text() == "Lock item geometry")
            lock = action;
    }
    QVERIFY(toc->isCheckable() && !toc->isChecked());
    // Sets the state that a click would leave behind. performContextMenuAction takes the new value
    // from the action, so checking comes first.
    toc->setChecked(true);
    page->performContextMenuAction(toc);
    QVERIFY(page->isTOC());
    lock->setChecked(true);
    // Even when the lock action is passed in checked, the page's geometry stays unlocked.
    page->performContextMenuAction(lock);
    QVERIFY(!page->isGeometryLocked());
}

QTEST_MAIN(PageItemTest)
#include "tst_pageitem.moc"
