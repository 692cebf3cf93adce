// Bands on a page scene: the marker strip selects, resizes and drags its band (a data band dragged
// past another becomes one undoable band move), the name label, the design-time title box, and
// the band context menus of every type.
#include "../sceneinput.h"
#include "databands.h"
#include "designfixtures.h"
#include "groupbands.h"
#include "pagebands.h"
#include "pagedesignintf.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using Tabulon::BandDesignIntf;
using Tabulon::BaseDesignIntf;

namespace {

// The view is created in the constructor body, when the page member already exists. Members are
// destroyed in reverse order, so the view goes before the page it shows. Keep that declaration
// order.
struct Scene
{
    Scene() { view = SceneInput::showView(&page, QRectF(0, 0, 900, 700)); }
    // Creates the band through the page, as the designer would by key. A key that yields something
    // other than a band gives null here, and the tests use the result unchecked, so pass band keys
    // only.
    BandDesignIntf *addBand(const QString &key)
    {
        return qobject_cast<BandDesignIntf *>(page.createItemByKey(key));
    }
    Tabulon::PageDesignIntf page;
    std::unique_ptr<QGraphicsView> view;
};

// A point on a band's marker, dy below the band's top.
QPointF onMarker(BandDesignIntf *band, qreal dy)
{
    // The x of 15 is the middle of the marker, which is 30 wide. The point is mapped at the time
    // of the call, so take it again after the band has moved or changed its height.
    return band->marker()->mapToScene(QPointF(15, dy));
}

// Separators are dropped so that the menu tests compare only the wording and order of the entries,
// not their grouping.
QStringList texts(QMenu *menu)
{
    QStringList result;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            result << action->text();
    }
    return result;
}

// Null means the menu has no such entry. bandMenus() relies on that to prove an entry absent; the
// other callers use the pointer directly, so a renamed entry would crash them instead of failing a
// check.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Calls paint() directly on a white image, without a scene or a view, so a pixel that is still
// white shows that the band drew nothing visible there. The image takes the band's size at the
// moment of the call.
QImage render(BandDesignIntf *band)
{
    QImage image(int(band->width()), int(band->height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    band->paint(&painter, &option, nullptr);
    return image;
}

// The order matters: bandMenus() compares this list with the end of a real menu, entry by entry.
const QStringList bandEntries = {"Auto height", "Splittable", "Keep top space",
                                 "Keep bottom space", "Print if empty"};

} // namespace

class BandMarkersTest : public QObject
{
    Q_OBJECT

private slots:
    void markerSitsLeftOfItsBand();
    void pressingTheMarkerSelects();
    void bottomOfTheMarkerResizes();
    void draggingADataBandPastAnotherIsOneUndoableMove();
    void fixedBandsStayWhereTheyAre();
    void labelShowsTheTitleWhileSelected();
    void titleBoxIsPaintedOnlyOnAnEmptyUnselectedBand();
    void bandMenus();
    void dataBandMenuSetsItsRules();
    void pageFooterMenuSetsTheSelection();
};

void BandMarkersTest::markerSitsLeftOfItsBand()
{
    Scene scene;
    BandDesignIntf *band = scene.addBand("Data");
    QVERIFY(band->marker()->scene() == &scene.page);
    QCOMPARE(band->marker()->parentItem(), scene.page.pageItem());
    // The marker shares the band's parent item, so both positions are in the same coordinates and
    // can be compared directly: same top, 30 to the left.
    QCOMPARE(band->marker()->pos(), band->pos() - QPointF(30, 0));
    QCOMPARE(band->marker()->boundingRect().height(), band->height());
    // The marker has to follow a height set from code as well, not only one dragged with the
    // mouse.
    band->setHeight(160);
    QCOMPARE(band->marker()->boundingRect().height(), 160.0);
    band->setItemMode(Tabulon::PreviewMode);
    QVERIFY(!band->marker()->isVisible());
    band->setItemMode(Tabulon::DesignMode);
    QVERIFY(band->marker()->isVisible());

    // The marker paints its colour with a light strip at the bottom.
    QImage image(30, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Option and widget are passed as null, so the marker's paint() must not read either of them.
    band->marker()->paint(&painter, nullptr, nullptr);
    painter.end();
    // Three samples tell the parts apart: x 2 at half height shows the band colour, y 158 of 160
    // falls in the light strip, and the point (15, 15) near the top is white.
    QCOMPARE(image.pixelColor(2, 80), QColor(Qt::darkGreen));
    QCOMPARE(image.pixelColor(2, 158), QColor(Qt::lightGray));
    QCOMPARE(image.pixelColor(15, 15), QColor(Qt::white));
}

void BandMarkersTest::pressingTheMarkerSelects()
{
    Scene scene;
    BandDesignIntf *first = scene.addBand("Data");
    BandDesignIntf *second = scene.addBand("ReportHeader");
    // The layout has to be settled before onMarker() turns marker points into scene points; a
    // later move of the bands would leave the clicks in the wrong place.
    scene.page.pageItem()->placeBands();
    SceneInput::press(scene.view.get(), onMarker(first, 20));
    SceneInput::release(scene.view.get(), onMarker(first, 20));
    QVERIFY(first->isSelected());
    // With Control held the press adds to the selection, so both bands end up selected.
    SceneInput::press(scene.view.get(), onMarker(second, 20), Qt::ControlModifier);
    SceneInput::release(scene.view.get(), onMarker(second, 20), Qt::ControlModifier);
    QVERIFY(first->isSelected());
    QVERIFY(second->isSelected());
    // A plain press on a band that is already selected still drops the others from the selection.
    SceneInput::press(scene.view.get(), onMarker(second, 20));
    SceneInput::release(scene.view.get(), onMarker(second, 20));
    QVERIFY(!first->isSelected());
    QVERIFY(second->isSelected());
}

void BandMarkersTest::bottomOfTheMarkerResizes()
{
    Scene scene;
    BandDesignIntf *band = scene.addBand("PageHeader");
    QSignalSpy released(band, &BaseDesignIntf::posChanged);
    // The band is 100 high, so 95 lies within the strip at the marker's bottom that resizes
    // instead of dragging.
    const QPointF bottom = onMarker(band, 95);
    // A move without a button only hovers; it is what gives the marker its resize cursor before
    // the press.
    SceneInput::move(scene.view.get(), bottom, Qt::NoButton);
    QCOMPARE(band->marker()->cursor().shape(), Qt::SizeVerCursor);
    SceneInput::press(scene.view.get(), bottom);
    SceneInput::move(scene.view.get(), bottom + QPointF(0, 20));
    SceneInput::move(scene.view.get(), bottom + QPointF(0, 40));
    SceneInput::release(scene.view.get(), bottom + QPointF(0, 40));
    // The height grows by the pointer's full travel, 100 + 40 = 140, and the two moves together
    // announce one posChanged, on release.
    QCOMPARE(band->height(), 140.0);
    QCOMPARE(released.count(), 1);
    // At 40 the pointer is well above the strip of a band now 140 high, so the cursor must be
    // unset again, not just changed to another shape.
    SceneInput::move(scene.view.get(), onMarker(band, 40), Qt::NoButton);
    QVERIFY(!band->marker()->hasCursor());
}

void BandMarkersTest::draggingADataBandPastAnotherIsOneUndoableMove()
{
    Scene scene;
    BandDesignIntf *first = scene.addBand("Data");
    BandDesignIntf *second = scene.addBand("Data");
    // Distinct indexes, 4 for the first band and 5 for the second, give the two data bands a
    // definite order that the move can swap.
    second->setBandIndex(5);
    Tabulon::PageItemDesignIntf *page = scene.page.pageItem();
    page->placeBands();
    // The page starts its bands at (50, 50), and each is 100 high, so the second one begins at 150
    // and has its middle at 200.
    QCOMPARE(first->pos(), QPointF(50, 50));
    QCOMPARE(second->pos(), QPointF(50, 150));
    QSignalSpy history(&scene.page, &Tabulon::PageDesignIntf::commandHistoryChanged);

    // Not far enough: the band goes back to its place and nothing is recorded.
    QPointF from = onMarker(first, 20);
    SceneInput::press(scene.view.get(), from);
    SceneInput::move(scene.view.get(), from + QPointF(0, 60));
    // The band's top reaches 50 + 120 = 170, still short of the second band's middle at 200.
    SceneInput::move(scene.view.get(), from + QPointF(0, 120));
    QCOMPARE(first->pos().y(), 170.0); // follows the pointer while held
    SceneInput::release(scene.view.get(), from + QPointF(0, 120));
    QCOMPARE(history.count(), 0);
    QCOMPARE(first->pos(), QPointF(50, 50));

    // Below the middle of the next data band: one band move.
    from = onMarker(first, 20);
    SceneInput::press(scene.view.get(), from);
    SceneInput::move(scene.view.get(), from + QPointF(0, 80));
    // Now the top reaches 50 + 160 = 210, past 200, so the release counts as a move.
    SceneInput::move(scene.view.get(), from + QPointF(0, 160));
    SceneInput::release(scene.view.get(), from + QPointF(0, 160));
    QCOMPARE(history.count(), 1);
    // Both bands change their index, yet the history holds a single entry, so one undo brings both
    // back.
    QCOMPARE(scene.page.historySize(), 1);
    QCOMPARE(second->bandIndex(), 4);
    QCOMPARE(first->bandIndex(), 5);
    QCOMPARE(second->pos(), QPointF(50, 50));
    QCOMPARE(first->pos(), QPointF(50, 150));

    // Undo and redo must restore the positions along with the indexes; the test does not call
    // placeBands() again.
    scene.page.undo();
    QCOMPARE(first->bandIndex(), 4);
    QCOMPARE(second->bandIndex(), 5);
    QCOMPARE(first->pos(), QPointF(50, 50));
    QCOMPARE(second->pos(), QPointF(50, 150));
    scene.page.redo();
    QCOMPARE(first->bandIndex(), 5);
    QCOMPARE(first->pos(), QPointF(50, 150));
}

void BandMarkersTest::fixedBandsStayWhereTheyAre()
{
    Scene scene;
    BandDesignIntf *header = scene.addBand("PageHeader");
    QSignalSpy released(header, &BaseDesignIntf::posChanged);
    const QPointF from = onMarker(header, 20);
    SceneInput::press(scene.view.get(), from);
    // The pointer is moved 100 down from the upper part of the marker, so this is a drag and not a
    // resize. A page header has a fixed position and must end where it started.
    SceneInput::move(scene.view.get(), from + QPointF(0, 100));
    SceneInput::release(scene.view.get(), from + QPointF(0, 100));
    QCOMPARE(header->pos(), QPointF(50, 50));
    QCOMPARE(released.count(), 1); // every release tells the page
}

void BandMarkersTest::labelShowsTheTitleWhileSelected()
{
    Scene scene;
    BandDesignIntf *band = scene.addBand("Data");
    Tabulon::BandNameLabel *label = band->nameLabel();
    QVERIFY(label->scene() == &scene.page);
    QVERIFY(!label->isVisible());
    // Selecting from code is enough to show the label; no mouse press is involved.
    band->setSelected(true);
    QVERIFY(label->isVisible());
    // The expected rectangle is measured with Arial 24, so it holds only while the label uses the
    // same font. The rectangle ends exactly at the band's top and leaves 10 on either side of the
    // title.
    const QFontMetrics metrics(QFont("Arial", 24));
    QCOMPARE(label->boundingRect(),
             QRectF(band->pos().x() + 10, band->pos().y() - (metrics.height() + 10),
                    metrics.horizontalAdvance(band->bandTitle()) + 20, metrics.height() + 10));
    // Hovering over the label hides it although the band stays selected.
    SceneInput::move(scene.view.get(), label->boundingRect().center(), Qt::NoButton);
    QVERIFY(!label->isVisible());
    band->setSelected(false);
    QVERIFY(!label->isVisible());
}

void BandMarkersTest::titleBoxIsPaintedOnlyOnAnEmptyUnselectedBand()
{
    Tabulon::DataBand band;
    band.setWidth(600);
    band.setObjectName("DataBand1");
    // The point (12, 12) lies inside the title box, so its colour tells whether the box was
    // painted. The same point is sampled in each case below.
    const QColor tinted = render(&band).pixelColor(12, 12);
    QVERIFY2(tinted != QColor(Qt::white), qPrintable(tinted.name()));
    QVERIFY(tinted.blue() > tinted.green() || tinted.green() < 255);

    band.setHeight(30); // lower than the box
    QCOMPARE(render(&band).pixelColor(12, 12), QColor(Qt::white));
    band.setHeight(100);
    auto *item = new Fixtures::TestItem(&band, &band);
    // The item sits far from (12, 12), so white there means that the title box is gone, not that
    // the item covers it.
    item->setPos(400, 60);
    item->setSize(QSizeF(10, 10));
    QCOMPARE(render(&band).pixelColor(12, 12), QColor(Qt::white));
}

void BandMarkersTest::bandMenus()
{
    Scene scene;
    BandDesignIntf *group = scene.addBand("GroupHeader");
    BandDesignIntf *header = scene.addBand("PageHeader");
    BandDesignIntf *footer = scene.addBand("PageFooter");
    BandDesignIntf *data = scene.addBand("Data");
    BandDesignIntf *dataHeader = scene.addBand("DataHeader");
    BandDesignIntf *dataFooter = scene.addBand("DataFooter");
    {
        QMenu menu;
        group->buildContextMenu(&menu);
        const QStringList all = texts(&menu);
        // Comparing everything from "Auto height" to the end also proves that a group header adds
        // no entries of its own after the shared ones.
        QCOMPARE(all.mid(all.indexOf("Auto height")), bandEntries);
        QVERIFY(entry(&menu, "Splittable")->isEnabled());
        QVERIFY(entry(&menu, "Auto height")->isChecked());
        QVERIFY(entry(&menu, "Keep top space")->isChecked());
        QVERIFY(!entry(&menu, "Print if empty")->isChecked());
        for (const char *off : {"Bring to top", "Send to back", "Cut", "Copy"})
            QVERIFY(!entry(&menu, off)->isEnabled());
        QVERIFY(entry(&menu, "Paste")->isEnabled());
    }
    {
        QMenu menu;
        header->buildContextMenu(&menu);
        // A page header has no splittable property, so the entry stays in its menu but is
        // disabled; for the group header above it is enabled.
        QVERIFY(!entry(&menu, "Splittable")->isEnabled());
    }
    {
        QMenu menu;
        footer->buildContextMenu(&menu);
        const QStringList all = texts(&menu);
        // A page footer offers its two print rules in place of the shared band entries, directly
        // after the borders entry.
        QCOMPARE(all.mid(all.indexOf("Edit borders...") + 1),
                 (QStringList{"Print on first page", "Print on last page"}));
        QVERIFY(!entry(&menu, "Auto height"));
        QVERIFY(entry(&menu, "Copy")->isEnabled());
    }
    {
        QMenu menu;
        data->buildContextMenu(&menu);
        const QStringList all = texts(&menu);
        // Data bands, data headers and data footers keep the shared entries and append their own,
        // so the comparison starts after the last shared one.
        QCOMPARE(all.mid(all.indexOf("Print if empty") + 1),
                 (QStringList{"Use alternate background color", "Keep footer together",
                              "Keep subdetail together", "Slice last row", "Start from new page",
                              "Start new page"}));
    }
    {
        QMenu menu;
        dataHeader->buildContextMenu(&menu);
        const QStringList all = texts(&menu);
        QCOMPARE(all.mid(all.indexOf("Print if empty") + 1),
                 (QStringList{"Reprint on each page", "Repeat on each row", "Print always"}));
    }
    {
        QMenu menu;
        dataFooter->buildContextMenu(&menu);
        const QStringList all = texts(&menu);
        QCOMPARE(all.mid(all.indexOf("Print if empty") + 1), QStringList{"Print always"});
    }
}

void BandMarkersTest::dataBandMenuSetsItsRules()
{
    Scene scene;
    BandDesignIntf *data = scene.addBand("Data");
    QMenu menu;
    data->buildContextMenu(&menu);
    for (const char *text : {"Splittable", "Print if empty", "Slice last row", "Start new page"}) {
        QAction *action = entry(&menu, text);
        // The check state is changed before the action is performed, as a click in the menu would
        // do, because the new state is the value the band has to take.
        action->setChecked(true);
        data->performContextMenuAction(action);
    }
    // Auto height is on by default, so this one is tested in the opposite direction.
    QAction *autoHeight = entry(&menu, "Auto height");
    autoHeight->setChecked(false);
    data->performContextMenuAction(autoHeight);
    QVERIFY(data->isSplittable());
    QVERIFY(data->printIfEmpty());
    QVERIFY(data->sliceLastRow());
    QVERIFY(data->startNewPage());
    QVERIFY(!data->autoHeight());
    // "Start from new page" and "Start new page" are separate rules with similar names; ticking
    // the second must leave the first alone.
    QVERIFY(!data->startFromNewPage());
    // Band edits are not recorded.
    QCOMPARE(scene.page.historySize(), 0);
}

void BandMarkersTest::pageFooterMenuSetsTheSelection()
{
    Scene scene;
    auto *first = qobject_cast<Tabulon::PageFooter *>(scene.addBand("PageFooter"));
    // This footer is built directly with the page item as owner and parent, and then has to be
    // attached to the page, a step the first one does not need because the page created it.
    auto *second = new Tabulon::PageFooter(scene.page.pageItem(), scene.page.pageItem());
    scene.page.attachItem(second);
    first->setSelected(true);
    second->setSelected(true);
    QMenu menu;
    first->buildContextMenu(&menu);
    QAction *last = entry(&menu, "Print on last page");
    QVERIFY(last->isChecked());
    last->setChecked(false);
    // The menu belongs to the first footer, but the change applies to both, since both are
    // selected. The rule for the first page is not touched.
    first->performContextMenuAction(last);
    QVERIFY(!first->printOnLastPage());
    QVERIFY(!second->printOnLastPage());
    QVERIFY(first->printOnFirstPage());
}

// The test class is declared in this source file, so its moc output has to be included at the end;
// without it the class has no meta-object and does not link.
QTEST_MAIN(BandMarkersTest)
#include "tst_bandmarkers.moc"
