// The font and text alignment bars of a page scene: they show the one item they follow without
// writing anything back, and send the operator's changes to the page's whole selection as
// undoable entries.
#include "fonteditorwidget.h"
#include "pagedesignintf.h"
#include "textalignmenteditorwidget.h"
#include "textitem.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Tabulon::FontEditorWidgetForPage;
using Tabulon::PageDesignIntf;
using Tabulon::TextAlignmentEditorWidgetForPage;
using Tabulon::TextItem;

namespace {

// Every bar test builds its own Page, so selection and history don't carry over from one test to
// another. The default member initialisers run before the constructor body, so the scene is ready
// and the null pointers are not written over the new items.
struct Page
{
    Page()
    {
        first = text(QRectF(100, 100, 300, 60));
        second = text(QRectF(100, 300, 300, 60));
    }
    TextItem *text(const QRectF &geometry)
    {
        // The item goes through the scene's factory key, with the page item as both owner and
        // parent, so the fixture itself has nothing to delete.
        auto *item = qobject_cast<TextItem *>(
            scene.createItemByKey("TextItem", scene.pageItem(), scene.pageItem()));
        item->setPos(geometry.topLeft());
        item->setSize(geometry.size());
        return item;
    }
    // Clears the old selection first, because the bars write to whatever the scene has selected
    // and a leftover item would be changed too.
    void select(const QList<TextItem *> &items)
    {
        scene.clearSelection();
        for (TextItem *item : items)
            item->setSelected(true);
    }

    PageDesignIntf scene;
    TextItem *first = nullptr;
    TextItem *second = nullptr;
};

// The weight is on the Qt 5 scale, where 50 is normal and 75 is bold. The style is set apart from
// the constructor, whose italic flag could not ask for StyleOblique.
QFont font(const QString &family, int size, int weight, QFont::Style style, bool underline)
{
    QFont result(family, size, weight);
    result.setStyle(style);
    result.setUnderline(underline);
    return result;
}

// Counts the property changes the bar hears from the item it follows.
class CountingFontBar : public FontEditorWidgetForPage
{
public:
    explicit CountingFontBar(PageDesignIntf *page) : FontEditorWidgetForPage(page, QStringLiteral("Font")) {}
    QStringList changes;

protected:
    // Replaces the base reaction instead of extending it, so a change is only noted here by its
    // property name. The order of the list is the order in which changes arrive.
    void onItemPropertyChanged(QString property, QVariant, QVariant) override { changes << property; }
};

} // namespace

class ItemEditorWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void barsStartDisabledAndNeedTheirProperty();
    // Qt Test pairs this with fontIsShown by name and runs that test once for each row.
    void fontIsShown_data();
    void fontIsShown();
    void showingWritesNothingBack();
    void fontChangesGoToTheSelection();
    void alignmentIsShownAndChangedPerAxis();
    void followingTheSameItemTwiceChangesNothing();
    void aDestroyedItemDisablesTheBars();
};

void ItemEditorWidgetsTest::barsStartDisabledAndNeedTheirProperty()
{
    Page page;
    FontEditorWidgetForPage fonts(&page.scene, QStringLiteral("Font"));
    TextAlignmentEditorWidgetForPage alignment(&page.scene, QStringLiteral("Text align"));
    QVERIFY(!fonts.isEnabled());
    QVERIFY(!alignment.isEnabled());
    QCOMPARE(fonts.iconSize(), QSize(24, 24));
    QCOMPARE(fonts.allowedAreas(), Qt::TopToolBarArea);
    QVERIFY(!fonts.isFloatable());
    // Eighteen sizes, so index 17 is the last entry of the list.
    QCOMPARE(fonts.fontSizeBox()->count(), 18);
    QCOMPARE(fonts.fontSizeBox()->itemText(17), QStringLiteral("72"));
    // A bare QObject has neither a font nor an alignment property. Following something is
    // therefore not enough to enable a bar; the object must carry the property that the bar edits.
    QObject plain;
    fonts.setItem(&plain);
    alignment.setItem(&plain);
    QVERIFY(!fonts.isEnabled());
    QVERIFY(!alignment.isEnabled());
    fonts.setItem(page.first);
    alignment.setItem(page.first);
    QVERIFY(fonts.isEnabled());
    QVERIFY(alignment.isEnabled());
    // Back to an object without the properties: disabled again.
    fonts.setItem(&plain);
    QVERIFY(!fonts.isEnabled());
}

void ItemEditorWidgetsTest::fontIsShown_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    // The rows at 57 and 63 sit on both sides of Qt 5's limit: QFont::bold() is true only above
    // Medium, which is 57. The bold button has to agree with that and not wait for exactly 75.
    QTest::newRow("weight 57") << font("DejaVu Serif", 14, 57, QFont::StyleNormal, false) << false
                               << false << false;
    QTest::newRow("weight 63") << font("DejaVu Serif", 14, 63, QFont::StyleNormal, false) << true
                               << false << false;
    // QFont::italic() is true for any style other than StyleNormal, so an oblique font must show
    // the italic button checked.
    QTest::newRow("oblique") << font("DejaVu Sans", 9, 50, QFont::StyleOblique, false) << false
                             << true << false;
    QTest::newRow("italic underlined") << font("DejaVu Sans", 20, 75, QFont::StyleItalic, true)
                                       << true << true << true;
}

void ItemEditorWidgetsTest::fontIsShown()
{
    // The fetched variable hides the helper function font() for the rest of this test.
    QFETCH(QFont, font);
    Page page;
    // The font is set before the bar exists, so only setItem can bring it into the controls.
    page.first->setFont(font);
    FontEditorWidgetForPage bar(&page.scene, QStringLiteral("Font"));
    bar.setItem(page.first);
    QCOMPARE(bar.fontFamilyBox()->currentFont().family(), font.family());
    QCOMPARE(bar.fontSizeBox()->currentText(), QString::number(font.pointSize()));
    QTEST(bar.boldAction()->isChecked(), "bold");
    QTEST(bar.italicAction()->isChecked(), "italic");
    QTEST(bar.underlineAction()->isChecked(), "underline");
}

void ItemEditorWidgetsTest::showingWritesNothingBack()
{
    // The two items differ in family, size, weight, style, underline and both alignment axes, so
    // each switch between them has to move the controls. Both are selected, so a control that
    // reported such a move as an edit would change them and add history entries.
    Page page;
    page.first->setFont(font("DejaVu Serif", 14, 75, QFont::StyleItalic, true));
    page.first->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    page.second->setFont(font("DejaVu Sans", 9, 50, QFont::StyleNormal, false));
    page.select({page.first, page.second});
    // Read after the setup, because setting fonts and alignments on items may itself be recorded.
    const int entries = page.scene.historySize();
    FontEditorWidgetForPage fonts(&page.scene, QStringLiteral("Font"));
    TextAlignmentEditorWidgetForPage alignment(&page.scene, QStringLiteral("Text align"));
    // Going first, second, first makes the controls change in both directions.
    for (TextItem *item : {page.first, page.second, page.first}) {
        fonts.setItem(item);
        alignment.setItem(item);
    }
    QCOMPARE(page.scene.historySize(), entries);
    QCOMPARE(page.second->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(page.second->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

void ItemEditorWidgetsTest::fontChangesGoToTheSelection()
{
    Page page;
    page.first->setFont(font("DejaVu Sans", 14, 75, QFont::StyleNormal, false));
    page.second->setFont(font("DejaVu Sans", 9, 50, QFont::StyleNormal, false));
    page.select({page.first, page.second});
    FontEditorWidgetForPage bar(&page.scene, QStringLiteral("Font"));
    bar.setItem(page.first);
    const int entries = page.scene.historySize();

    // A family alone: the box's font as it is, without the size and the toggles.
    bar.fontFamilyBox()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    // The expected size is read back from the box, since a QFont made from a family alone takes a
    // default size. The items' own 14 and 9 are both replaced by it.
    const QFont family = bar.fontFamilyBox()->currentFont();
    for (TextItem *item : {page.first, page.second}) {
        QCOMPARE(item->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(item->font().pointSize(), family.pointSize());
        QCOMPARE(item->font().bold(), false);
    }
    // Two items changed but one entry was added, so a single undo covers the whole selection.
    QCOMPARE(page.scene.historySize(), entries + 1);

    // A size: the family with that size, still without the toggles the bar shows.
    QVERIFY(bar.boldAction()->isChecked());
    // Changing the edit text is enough to send the size; no entry of the list has to be picked.
    bar.fontSizeBox()->setEditText(QStringLiteral("20"));
    for (TextItem *item : {page.first, page.second}) {
        QCOMPARE(item->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(item->font().pointSize(), 20);
        QCOMPARE(item->font().bold(), false);
    }

    // A toggle: family, size, weight, italic and underline together.
    bar.italicAction()->trigger();
    for (TextItem *item : {page.first, page.second}) {
        QCOMPARE(item->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(item->font().pointSize(), 20);
        // Bold returns here, because a toggle sends the state of all the buttons and the bold one
        // was still checked.
        QCOMPARE(item->font().weight(), 75);
        QVERIFY(item->font().italic());
        QVERIFY(!item->font().underline());
    }
    const int afterToggle = page.scene.historySize();
    // One entry each for the family, the size and the toggle.
    QCOMPARE(afterToggle, entries + 3);
    // Takes back the toggle alone for both items; the size of 20 belongs to the entry before it.
    page.scene.undo();
    QVERIFY(!page.first->font().italic());
    QCOMPARE(page.second->font().pointSize(), 20);
}

void ItemEditorWidgetsTest::alignmentIsShownAndChangedPerAxis()
{
    Page page;
    page.first->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    page.second->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    page.select({page.first, page.second});
    TextAlignmentEditorWidgetForPage bar(&page.scene, QStringLiteral("Text align"));
    bar.setItem(page.first);
    // This order gives the positions in every list of states below: four horizontal actions at 0
    // to 3, then three vertical ones at 4 to 6.
    const QList<QAction *> actions = {bar.alignLeftAction(), bar.alignHCenterAction(),
                                      bar.alignRightAction(), bar.alignJustifyAction(),
                                      bar.alignTopAction(), bar.alignVCenterAction(),
                                      bar.alignBottomAction()};
    auto checked = [&] {
        QList<bool> states;
        for (QAction *action : actions)
            states << action->isChecked();
        return states;
    };
    // Right is position 2 and bottom is position 6, as the first item has them; the second item's
    // justify and top don't show.
    QCOMPARE(checked(), QList<bool>({false, false, true, false, false, false, true}));
    // In the bar itself a separator stands at index 4, between the two groups, so the bar's own
    // indexes don't match the list above.
    QCOMPARE(bar.actions().at(4)->isSeparator(), true);

    const int entries = page.scene.historySize();
    struct Step
    {
        QAction *action;
        Qt::Alignment first;
        Qt::Alignment second;
        QList<bool> shown;
    };
    const QList<Step> steps = {
        // Each axis keeps what the other has, item by item.
        {bar.alignLeftAction(), Qt::AlignLeft | Qt::AlignBottom, Qt::AlignLeft | Qt::AlignTop,
         {true, false, false, false, false, false, true}},
        {bar.alignVCenterAction(), Qt::AlignLeft | Qt::AlignVCenter,
         Qt::AlignLeft | Qt::AlignVCenter, {true, false, false, false, false, true, false}},
        // The checked one clicked again stays checked and is sent again.
        {bar.alignLeftAction(), Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter,
         {true, false, false, false, false, true, false}},
        {bar.alignHCenterAction(), Qt::AlignHCenter | Qt::AlignVCenter,
         Qt::AlignHCenter | Qt::AlignVCenter, {false, true, false, false, false, true, false}},
    };
    for (const Step &step : steps) {
        step.action->trigger();
        QCOMPARE(page.first->alignment(), step.first);
        QCOMPARE(page.second->alignment(), step.second);
        QCOMPARE(checked(), step.shown);
    }
    // Each step adds one entry for both items, including the repeated left click that changes no
    // alignment: four steps, four entries.
    QCOMPARE(page.scene.historySize(), entries + steps.size());
    page.scene.undo();
    QCOMPARE(page.first->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

void ItemEditorWidgetsTest::followingTheSameItemTwiceChangesNothing()
{
    Page page;
    CountingFontBar bar(&page.scene);
    bar.setItem(page.first);
    // Disabling the bar by hand leaves a mark. Had the second setItem run in full, it would have
    // enabled the bar again.
    bar.setEnabled(false);
    bar.setItem(page.first);
    QVERIFY(!bar.isEnabled());
    page.first->setContent(QStringLiteral("once"));
    // A single entry also shows that the item was not connected twice.
    QCOMPARE(bar.changes, QStringList({QStringLiteral("content")}));
    // Another item: the first is heard no more.
    bar.setItem(page.second);
    page.first->setContent(QStringLiteral("twice"));
    page.second->setContent(QStringLiteral("second"));
    // Three entries here would mean that the first item was still heard after the switch.
    QCOMPARE(bar.changes, QStringList({QStringLiteral("content"), QStringLiteral("content")}));
}

void ItemEditorWidgetsTest::aDestroyedItemDisablesTheBars()
{
    Page page;
    FontEditorWidgetForPage fonts(&page.scene, QStringLiteral("Font"));
    TextAlignmentEditorWidgetForPage alignment(&page.scene, QStringLiteral("Text align"));
    fonts.setItem(page.second);
    alignment.setItem(page.second);
    QVERIFY(fonts.isEnabled() && alignment.isEnabled());
    // Deleted directly, with no setItem afterwards, so the bars must learn of it from the
    // destruction itself and let go of their pointer.
    delete page.second;
    QVERIFY(!fonts.isEnabled());
    QVERIFY(!alignment.isEnabled());
    QCOMPARE(fonts.item(), nullptr);
}

QTEST_MAIN(ItemEditorWidgetsTest)
#include "tst_itemeditorwidgets.moc"
