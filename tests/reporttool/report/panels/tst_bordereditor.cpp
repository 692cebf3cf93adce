// The "Edit border" dialog and its preview, driven by real clicks: which side a click near an edge
// toggles, the presets, an item's borders shown, the style rows, the width typed, the colour
// through the prompter, and the item menu's "Edit borders..." applying an accepted result.
#include "../designer/designerfixtures.h"
#include "bordereditor.h"
#include "borderframeeditor.h"
#include "designeritemtoolbars.h"
#include "pagedesignintf.h"
#include "reportdesignwidget.h"
#include "reportdesignwindow.h"
#include "panelfixtures.h"
#include "testprompter.h"
#include "textitem.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

using PanelFixtures::child;
using Tabulon::BaseDesignIntf;
using Tabulon::BorderEditor;
using Tabulon::BorderFrameEditor;

namespace {

using Side = BaseDesignIntf::BorderSide;
// Presses the dialog's buttons, clicks its preview and then compares the places that hold the same
// state: the lines the preview draws, the side buttons that are down, and the values the dialog
// returns. The helpers read the preview through its graphics scene, where pen colour separates the
// fixed corner marks from the side lines. The last two tests run the dialog modally from an item's
// menu and from the design window's border bar, with the answer queued before the call that
// blocks.
const Side allSides[] = {BaseDesignIntf::TopLine, BaseDesignIntf::BottomLine, BaseDesignIntf::LeftLine,
                         BaseDesignIntf::RightLine};

// Gives the object name of the button that belongs to a side. RightLine has no case of its own and
// falls to the default, so a side added to allSides needs its own case here, or the right button
// would be read for it.
const char *buttonName(Side side)
{
    switch (side) {
    case BaseDesignIntf::TopLine:
        return "topLine";
    case BaseDesignIntf::BottomLine:
        return "bottomLine";
    case BaseDesignIntf::LeftLine:
        return "leftLine";
    default:
        return "rightLine";
    }
}

// The sides the preview draws and the sides whose buttons are down, as flags; the two must agree.
int drawnSides(BorderEditor *dialog)
{
    auto *frame = child<BorderFrameEditor>(dialog, "borderFrame");
    int drawn = 0;
    int pressed = 0;
    for (Side side : allSides) {
        if (frame->hasLine(side))
            drawn |= side;
        if (child<QToolButton>(dialog, buttonName(side))->isChecked())
            pressed |= side;
    }
    // Sets of sides are never negative, so -1 fails against any expected set. With the left line
    // drawn but its button up, drawn is LeftLine and pressed is 0, and the result is -1 instead of
    // either half.
    return drawn == pressed ? drawn : -1;
}

// A left click at a point of the preview, in its own coordinates, delivered to the view's viewport
// as the operator's click is.
void clickPreview(BorderFrameEditor *frame, const QPoint &at)
{
    // Tests give points in the frame's coordinates, while the event needs the viewport's.
    // mapFrom() takes off the offset between the two, and works only because the frame is an
    // ancestor of the viewport.
    QWidget *viewport = frame->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(frame, at));
}

QGraphicsScene *previewScene(BorderFrameEditor *frame)
{
    return frame->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->scene();
}

// The lines of the preview: the gray corner marks, or the side lines (in the tests' other colours).
QList<QGraphicsLineItem *> previewLines(BorderFrameEditor *frame, bool marks)
{
    QList<QGraphicsLineItem *> lines;
    // One comparison serves both calls: with marks true it keeps the gray lines, with marks false
    // it keeps the others. A side line drawn in gray would be counted as a mark, so tests must not
    // choose that colour for borders. Items that are not lines fail the cast and are skipped.
    for (QGraphicsItem *item : previewScene(frame)->items())
        if (auto *line = dynamic_cast<QGraphicsLineItem *>(item); line && (line->pen().color() == Qt::gray) == marks)
            lines << line;
    return lines;
}

// Takes line() as each item holds it, in the item's own coordinates. The order of the two end
// points matters to later comparisons, since a QLineF differs from the same line reversed.
QList<QLineF> geometries(const QList<QGraphicsLineItem *> &lines)
{
    QList<QLineF> result;
    for (QGraphicsLineItem *line : lines)
        result << line->line();
    return result;
}

QList<QPen> linePens(BorderFrameEditor *frame)
{
    QList<QPen> pens;
    for (QGraphicsLineItem *line : previewLines(frame, false))
        pens << line->pen();
    return pens;
}

} // namespace

class BorderEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void previewHasTheFixedMarks()
    {
        BorderFrameEditor frame;
        QCOMPARE(frame.size(), QSize(150, 100));
        QCOMPARE(previewScene(&frame)->sceneRect(), QRectF(0, 0, 150, 100));
        QVERIFY(previewLines(&frame, false).isEmpty());
        const QList<QLineF> marks = geometries(previewLines(&frame, true));
        // Eight marks in all, of which the pairs at two opposite corners are spelled out below.
        // Each pair meets at its corner, (10, 10) or (140, 90), and starts 5 units outside it,
        // with the outer point first.
        QCOMPARE(marks.size(), 8);
        QVERIFY(marks.contains(QLineF(10, 5, 10, 10)));
        QVERIFY(marks.contains(QLineF(5, 10, 10, 10)));
        QVERIFY(marks.contains(QLineF(140, 95, 140, 90)));
        QVERIFY(marks.contains(QLineF(145, 90, 140, 90)));
    }

    // The marks enclose x 10 to 140 and y 10 to 90, and a click counts for each edge it is close
    // to. (15, 15) is 5 from both the left and the top edge and toggles both, while (5, 50) is
    // just as close to the left edge but lies outside it and toggles nothing. (50, 50) is 40 from
    // the nearest edges, too far for either.
    void aClickNearAnEdgeTogglesThatSide_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("sides");
        QTest::newRow("top edge") << QPoint(75, 12) << int(BaseDesignIntf::TopLine);
        QTest::newRow("left edge") << QPoint(15, 50) << int(BaseDesignIntf::LeftLine);
        QTest::newRow("bottom edge") << QPoint(75, 88) << int(BaseDesignIntf::BottomLine);
        QTest::newRow("right edge") << QPoint(140, 50) << int(BaseDesignIntf::RightLine);
        QTest::newRow("top-left corner") << QPoint(15, 15)
                                         << int(BaseDesignIntf::TopLine | BaseDesignIntf::LeftLine);
        QTest::newRow("bottom-right corner")
            << QPoint(140, 90) << int(BaseDesignIntf::BottomLine | BaseDesignIntf::RightLine);
        QTest::newRow("outside the marks") << QPoint(5, 50) << 0;
        QTest::newRow("middle") << QPoint(50, 50) << 0;
    }
    void aClickNearAnEdgeTogglesThatSide()
    {
        QFETCH(QPoint, at);
        QFETCH(int, sides);
        BorderEditor dialog;
        // The dialog has to be on screen before the click, so that its layout is settled and the
        // frame's point maps to the right place in the viewport.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *frame = child<BorderFrameEditor>(&dialog, "borderFrame");
        clickPreview(frame, at);
        QCOMPARE(drawnSides(&dialog), sides);
        QCOMPARE(int(dialog.borderLines()), sides);
        // The same point again takes off what the first click put on. In the rows that expect no
        // side, this shows that a second click adds nothing either.
        clickPreview(frame, at);
        QCOMPARE(drawnSides(&dialog), 0);
    }

    void sideLinesLieOnTheirEdges()
    {
        BorderEditor dialog;
        child<QToolButton>(&dialog, "allLines")->click();
        auto *frame = child<BorderFrameEditor>(&dialog, "borderFrame");
        const QList<QLineF> lines = geometries(previewLines(frame, false));
        QCOMPARE(lines.size(), 4);
        // The bottom side is expected at y 89, one less than the corner marks' 90, while the left
        // and right sides do run down to 90. The count of four together with these four matches
        // leaves no room for an extra line.
        for (const QLineF &expected : {QLineF(10, 10, 140, 10), QLineF(10, 89, 140, 89),
                                       QLineF(10, 10, 10, 90), QLineF(140, 10, 140, 90)})
            QVERIFY(lines.contains(expected));
    }

    void sideButtonsAndPresets()
    {
        BorderEditor dialog;
        child<QToolButton>(&dialog, "leftLine")->click();
        child<QToolButton>(&dialog, "bottomLine")->click();
        QCOMPARE(drawnSides(&dialog), int(BaseDesignIntf::LeftLine | BaseDesignIntf::BottomLine));
        // Pressed while left and bottom are already on, so the preset has to set all four sides.
        // If it flipped each of them, only top and right would be left.
        child<QToolButton>(&dialog, "allLines")->click();
        QCOMPARE(drawnSides(&dialog), int(BaseDesignIntf::AllLines));
        QCOMPARE(int(dialog.borderLines()), int(BaseDesignIntf::AllLines));
        // After a preset the sides can still be switched one by one: this takes the left side off
        // and must leave the other three.
        child<QToolButton>(&dialog, "leftLine")->click();
        QCOMPARE(drawnSides(&dialog), int(BaseDesignIntf::AllLines & ~BaseDesignIntf::LeftLine));
        child<QToolButton>(&dialog, "noLines")->click();
        QCOMPARE(drawnSides(&dialog), 0);
        QCOMPARE(int(dialog.borderLines()), 0);
    }

    void anItemsBordersAreShown()
    {
        Tabulon::TextItem item;
        item.setBorderLinesFlags(BaseDesignIntf::TopLine | BaseDesignIntf::RightLine);
        item.setBorderStyle(BaseDesignIntf::DashDot);
        item.setBorderLineSize(0.25);
        item.setBorderColor(Qt::red);
        BorderEditor dialog;
        dialog.showItemBorders(&item);
        QCOMPARE(drawnSides(&dialog), int(BaseDesignIntf::TopLine | BaseDesignIntf::RightLine));
        // The style list is checked by row number: row 4 is DashDot here, and other tests of this
        // class use row 3 for Dot and row 2 for Dashed. Inserting or reordering rows breaks all of
        // these.
        QCOMPARE(child<QListWidget>(&dialog, "listWidget")->currentRow(), 4);
        QCOMPARE(child<QComboBox>(&dialog, "comboBox")->currentText(), QStringLiteral("0.25"));
        QCOMPARE(child<QWidget>(&dialog, "colorIndicator")->styleSheet(),
                 QStringLiteral("background-color:#ff0000;"));
        auto *frame = child<BorderFrameEditor>(&dialog, "borderFrame");
        QCOMPARE(frame->pen().style(), Qt::DashDotLine);
        QCOMPARE(frame->pen().widthF(), 0.25);
        QCOMPARE(frame->pen().color(), QColor(Qt::red));
        // The pen is held by the frame and also by each drawn line, so both are compared. The
        // check of drawnSides() above has already shown that the frame has lines, so this is not
        // meant to pass over an empty list.
        for (const QPen &pen : linePens(frame))
            QCOMPARE(pen, frame->pen());
        QCOMPARE(dialog.borderStyle(), int(BaseDesignIntf::DashDot));
        QCOMPARE(dialog.borderWidth(), 0.25);
        QCOMPARE(dialog.borderColor(), QStringLiteral("#ff0000"));
        QCOMPARE(int(dialog.borderLines()), int(BaseDesignIntf::TopLine | BaseDesignIntf::RightLine));
    }

    // Doubled has no row: none is selected, and the style comes back as it was.
    void aDoubledStyleSelectsNoRow()
    {
        Tabulon::TextItem item;
        item.setBorderStyle(BaseDesignIntf::Doubled);
        BorderEditor dialog;
        dialog.showItemBorders(&item);
        auto *rows = child<QListWidget>(&dialog, "listWidget");
        QCOMPARE(rows->count(), 6);
        QCOMPARE(rows->currentRow(), -1);
        QVERIFY(rows->selectedItems().isEmpty());
        QCOMPARE(dialog.borderStyle(), int(BaseDesignIntf::Doubled));
        // Picking a row replaces the style that had no row, so Doubled is kept only as long as the
        // operator leaves the list alone.
        rows->setCurrentRow(3);
        QCOMPARE(dialog.borderStyle(), int(BaseDesignIntf::Dot));
        QCOMPARE(child<BorderFrameEditor>(&dialog, "borderFrame")->pen().style(), Qt::DotLine);
    }

    void theTypedWidthIsThePens_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("width");
        QTest::newRow("listed") << "1.5" << 1.5;
        QTest::newRow("any number") << "7.25" << 7.25;
        // Text that cannot be read as a number gives width 0, as an empty box does. It does not
        // keep the width that was there before.
        QTest::newRow("no number") << "thick" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void theTypedWidthIsThePens()
    {
        QFETCH(QString, typed);
        QFETCH(double, width);
        BorderEditor dialog;
        // The four sides are drawn first, so that the typed width has existing lines to reach.
        // Without them the loop at the end would have nothing to compare.
        child<QToolButton>(&dialog, "allLines")->click();
        child<QComboBox>(&dialog, "comboBox")->setEditText(typed);
        auto *frame = child<BorderFrameEditor>(&dialog, "borderFrame");
        QCOMPARE(frame->pen().widthF(), width);
        QCOMPARE(dialog.borderWidth(), width);
        for (const QPen &pen : linePens(frame))
            QCOMPARE(pen.widthF(), width);
    }

    void theColourComesFromTheColourDialog()
    {
        vorn::TestPrompter prompter;
        BorderEditor dialog;
        // Style sheets are compared as exact text, and the two forms differ: the indicator starts
        // with an rgb() value and spaces, while a chosen colour is written as "#0000ff" without a
        // space.
        QCOMPARE(child<QWidget>(&dialog, "colorIndicator")->styleSheet(),
                 QStringLiteral("background-color: rgb(0, 0, 0);"));
        prompter.answerColour(QColor(Qt::blue));
        child<QPushButton>(&dialog, "selectColor")->click();
        QCOMPARE(dialog.borderColor(), QStringLiteral("#0000ff"));
        QCOMPARE(child<BorderFrameEditor>(&dialog, "borderFrame")->pen().color(), QColor(Qt::blue));
        QCOMPARE(child<QWidget>(&dialog, "colorIndicator")->styleSheet(),
                 QStringLiteral("background-color:#0000ff;"));
        // A cancelled colour dialog keeps the colour.
        prompter.answerColour(QColor());
        child<QPushButton>(&dialog, "selectColor")->click();
        QCOMPARE(dialog.borderColor(), QStringLiteral("#0000ff"));
        // Two prompts show that the second click really asked for a colour, so the unchanged blue
        // comes from the cancelled answer and not from a question that was never put.
        QCOMPARE(prompter.prompts().size(), 2);
        QCOMPARE(prompter.prompts().first().kind, vorn::PromptKind::Colour);
    }

    // The item menu's entry opens the dialog modally and applies what was accepted.
    void editBordersEntryAppliesTheAcceptedResult()
    {
        Tabulon::PageDesignIntf scene;
        auto *item = new Tabulon::TextItem(scene.pageItem(), scene.pageItem());
        scene.attachItem(item);
        item->setBorderLinesFlags(BaseDesignIntf::AllLines);
        item->setSelected(true);
        QMenu menu;
        item->buildContextMenu(&menu);
        QAction *edit = PanelFixtures::menuEntry(&menu, QStringLiteral("Edit borders..."));
        // The entry is looked up by its exact text, dots included, and a null result must stop the
        // test here, before the action is performed.
        QVERIFY(edit);
        QString opened;
        PanelFixtures::onNextModal([&opened](QWidget *modal) {
            opened = modal->objectName();
            // The item starts with all four sides on. Clearing them first means that the press on
            // bottomLine switches that side on; pressed alone, it would switch the bottom side off
            // and leave the other three.
            child<QToolButton>(modal, "noLines")->click();
            child<QToolButton>(modal, "bottomLine")->click();
            child<QListWidget>(modal, "listWidget")->setCurrentRow(2);
            child<QComboBox>(modal, "comboBox")->setEditText(QStringLiteral("3"));
            child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        item->performContextMenuAction(edit);
        QCOMPARE(opened, QStringLiteral("Tabulon__BorderEditor"));
        QCOMPARE(int(item->borderLines()), int(BaseDesignIntf::BottomLine));
        QCOMPARE(item->borderStyle(), BaseDesignIntf::Dashed);
        QCOMPARE(item->borderLineSize(), 3.0);
    }

    // The design window's border bar opens the dialog on the selected item and hands an accepted
    // result to the whole selection.
    void theBorderBarEditsTheSelection()
    {
        DesignerFixtures::TestReport report;
        Tabulon::PageDesignIntf *page = report.appendPage(QStringLiteral("page1"));
        BaseDesignIntf *band = page->addBand(Tabulon::BandDesignIntf::Data);
        BaseDesignIntf *first = page->createItemByKey(QStringLiteral("TextItem"), band, band);
        BaseDesignIntf *second = page->createItemByKey(QStringLiteral("TextItem"), band, band);
        first->setBorderLinesFlags(BaseDesignIntf::LeftLine);
        QSettings settings(QStringLiteral("Tabulon"), QStringLiteral("bordertest"));
        Tabulon::ReportDesignWindow window(&report, nullptr, &settings);
        // The selection is made only once the window exists, and on the page the window itself
        // calls active, so that the border bar has a selection to follow.
        page = window.designWidget()->activePage();
        page->clearSelection();
        first->setSelected(true);
        second->setSelected(true);
        auto *bar = window.findChild<Tabulon::ItemsBordersEditorWidgetForDesigner *>("itemsBorderTools");
        QVERIFY(bar && bar->borderItem());
        // The two selected items differ, since only the first has a left line. The expected sides
        // are therefore read from the item the bar names as its own, without assuming which of the
        // two that is.
        const int itemSides = int(bar->borderItem()->borderLines());
        // Starts at a value no set of sides can have. If the dialog never opens, or if its preview
        // and buttons disagree, shown is -1 and the comparison below fails.
        int shown = -1;
        PanelFixtures::onNextModal([&shown](QWidget *modal) {
            shown = drawnSides(qobject_cast<BorderEditor *>(modal));
            child<QToolButton>(modal, "allLines")->click();
            child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        bar->editBorderAction()->trigger();
        QCOMPARE(shown, itemSides);
        QCOMPARE(int(first->borderLines()), int(BaseDesignIntf::AllLines));
        QCOMPARE(int(second->borderLines()), int(BaseDesignIntf::AllLines));
        // A cancelled dialog leaves the selection as it is.
        PanelFixtures::onNextModal([](QWidget *modal) {
            // A change is made before the rejection, so that there is something to throw away:
            // were the result applied after all, the first item would have no sides in place of
            // all four.
            child<QToolButton>(modal, "noLines")->click();
            static_cast<QDialog *>(modal)->reject();
        });
        bar->editBorderAction()->trigger();
        QCOMPARE(int(first->borderLines()), int(BaseDesignIntf::AllLines));
    }
};

// The macro redirects the settings folder before the application is created and builds the test
// object after it, so the QSettings opened by name in these tests do not land in the operator's
// own.
PANEL_TEST_MAIN_WITH_OWN_CONFIG(BorderEditorTest)

#include "tst_bordereditor.moc"
