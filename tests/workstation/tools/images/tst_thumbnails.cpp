// The thumbnail page: the flow layout, the cells and their grid with its rubber band, the viewer's
// paging, sorting, zoom, check exchange with the file list and blank-page marking, and the scan
// preview window, on JPEG pages generated in the test's folder.
#include "thumbnailpages.h"
#include "../../imaging/testtools.h"

#include "filetablemodel.h"
#include "flowlayout.h"
#include "imageunitview.h"
#include "imageviewdlg.h"
#include "rubberbandwidget.h"
#include "scanpreview.h"
#include "uihelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace ThumbnailPages;

namespace {

// Delivers the event straight to the given widget before returning, without looking for a child
// under the position. held is the state after the event, so a release has to pass Qt::NoButton.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press at from, a move and a release at to, on the grid itself.
void drag(QWidget *grid, QPoint from, QPoint to)
{
    sendMouse(grid, QEvent::MouseButtonPress, from);
    sendMouse(grid, QEvent::MouseMove, to);
    sendMouse(grid, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// delta is in eighths of a degree as Qt counts them: 120 is one notch of an ordinary wheel, and a
// negative value turns it back.
void sendWheel(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPoint centre = widget->rect().center();
    QWheelEvent event(QPointF(centre), QPointF(widget->mapToGlobal(centre)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Settled means that no cell is still waiting, not that every load succeeded: a failed load counts
// as settled too, and so does a grid without cells. Tests that need the pictures check
// hasPicture() as well.
bool loadsSettled(const RubberBandWidget *grid)
{
    for (const ImageUnitView *cell : grid->cells())
        if (cell->isLoading())
            return false;
    return true;
}

// File names in the order of the cells, which is how the tests see the sort order and the files of
// a page.
QStringList cellNames(const RubberBandWidget *grid)
{
    QStringList names;
    for (const ImageUnitView *cell : grid->cells())
        names << QFileInfo(cell->filePath()).fileName();
    return names;
}

// Goes through the application's top-level widgets because a preview opened by a double click has
// no parent and is handed to nobody. The result is a list of its own, so a caller may delete the
// windows while walking it.
QList<ScanPreView *> previewWindows()
{
    QList<ScanPreView *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<ScanPreView *>(widget))
            windows << preview;
    return windows;
}

// A widget whose size hint is its fixed size, as the layout sees a thumbnail cell.
QWidget *box(QWidget *parent, QSize size)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(size);
    return widget;
}

} // namespace

// Tests share one temporary folder but write to subfolders with names of their own, so no listing
// sees another test's pages. The prompter is new for each test, while the global thread pool is
// shared, which is why cleanup() waits for it.
class TestThumbnails : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced before each test, so recorded prompts, toasts and queued answers do not carry over.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;

    QString folder(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        QVERIFY(m_dir.isValid());
    }

    void init() { m_prompter = std::make_unique<UiHelper::TestPrompter>(); }

    // Runs after failed tests too, when a window opened by a double click may still be there.
    // Waiting for the pool last keeps a decode begun by one test from running into the next, or
    // past the removal of the folder.
    void cleanup()
    {
        for (ScanPreView *preview : previewWindows())
            delete preview;
        m_prompter.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Each row gives the layout's settings and item sizes, then the top-left corner expected for
    // each item and the height for that width. A margin counts on both sides: width 300 with
    // margin 30 leaves 240 for a row.
    void flowLayoutPlacesItems_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QSize>>("items");
        QTest::addColumn<QList<QPoint>>("expected");
        QTest::addColumn<int>("height");

        // Nothing to place still costs the margins above and below: 30 + 30 = 60.
        QTest::newRow("empty: the margins") << 30 << 20 << 300 << QList<QSize>{} << QList<QPoint>{} << 60;
        // The second item starts at 30 + 100 + 20 = 150 and ends at 250, inside the right edge of
        // 270. A third would start at 270 and end at 370, so it begins a new row.
        QTest::newRow("two in a row, the third wraps")
            << 30 << 20 << 300 << QList<QSize>{{100, 50}, {100, 50}, {100, 50}}
            << QList<QPoint>{{30, 30}, {150, 30}, {30, 30 + 50 + 20}} << 30 + 50 + 20 + 50 + 30;
        // The second row starts below the 80 high item, at 30 + 80 + 20 = 130, although its
        // neighbour is only 40 high. The total is 130 + 40 + 30 = 200.
        QTest::newRow("a row's height is its highest item")
            << 30 << 20 << 300 << QList<QSize>{{100, 80}, {100, 40}, {100, 40}}
            << QList<QPoint>{{30, 30}, {150, 30}, {30, 130}} << 200;
        // An item wider than the 240 available is not moved down from an empty row, which would
        // leave a blank row above it and gain nothing.
        QTest::newRow("a wide item stays on its own row")
            << 30 << 20 << 300 << QList<QSize>{{500, 50}, {100, 50}}
            << QList<QPoint>{{30, 30}, {30, 100}} << 180;
        // The wide item leaves the first row for y = 100 and fills the second alone, so the last
        // one goes to 100 + 60 + 20 = 180. The height is 180 + 50 + 30 = 260.
        QTest::newRow("a wide item after a row wraps once")
            << 30 << 20 << 300 << QList<QSize>{{100, 50}, {500, 60}, {100, 50}}
            << QList<QPoint>{{30, 30}, {30, 100}, {30, 180}} << 260;
        // The gaps come from the running style, so the expected positions are computed from it
        // rather than written as fixed numbers.
        const int gapX = QApplication::style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                              Qt::Horizontal);
        const int gapY = QApplication::style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                              Qt::Vertical);
        // Two items take 200 + gapX of the 205 + gapX available, which leaves 5 pixels, so the
        // third one wraps.
        QTest::newRow("spacing -1 without parent: the items' style")
            << 0 << -1 << 205 + gapX << QList<QSize>{{100, 50}, {100, 50}, {100, 50}}
            << QList<QPoint>{{0, 0}, {100 + gapX, 0}, {0, 50 + gapY}} << 100 + gapY;
    }

    void flowLayoutPlacesItems()
    {
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(int, width);
        QFETCH(QList<QSize>, items);
        QFETCH(QList<QPoint>, expected);
        QFETCH(int, height);

        QWidget owner;
        // Not installed on the owner, so it has no parent widget to take a spacing from. Being
        // declared after the owner, it is destroyed first, while the widgets its items point to
        // still exist.
        FlowLayout layout(margin, spacing, spacing);
        QList<QWidget *> widgets;
        for (const QSize &size : items) {
            widgets << box(&owner, size);
            layout.addWidget(widgets.last());
        }
        QCOMPARE(layout.count(), items.size());
        QVERIFY(layout.hasHeightForWidth());
        QCOMPARE(layout.expandingDirections(), Qt::Orientations());
        // The height is asked for before anything is placed, so it has to come from the sizes
        // alone; the same height then serves as the geometry.
        QCOMPARE(layout.heightForWidth(width), height);
        layout.setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < widgets.size(); ++i) {
            QCOMPARE(widgets[i]->pos(), expected[i]);
            // Items keep the size they ask for: they are neither stretched to fill a row nor
            // squeezed, even the 500 wide one in a 300 wide layout.
            QCOMPARE(widgets[i]->size(), items[i]);
        }
    }

    void flowLayoutIndexesAndOwnership()
    {
        QWidget owner;
        // On the heap because the test deletes it midway, while one item is already out of its
        // hands.
        auto *layout = new FlowLayout(30, 20, 20);
        QPointer<QWidget> kept = box(&owner, {10, 10});
        QPointer<QWidget> taken = box(&owner, {10, 10});
        layout->addWidget(kept);
        layout->addWidget(taken);
        // One index below the range and one just past it. Qt's layout code walks items until it
        // gets a null pointer, so an index out of range has to give null and change nothing.
        for (int index : {-1, 2}) {
            QVERIFY(!layout->itemAt(index));
            QVERIFY(!layout->takeAt(index));
            QCOMPARE(layout->count(), 2);
        }
        // From here the item belongs to the caller, which deletes it further down.
        QLayoutItem *item = layout->takeAt(1);
        QCOMPARE(item->widget(), taken.data());
        QCOMPARE(layout->count(), 1);
        // The one 10 x 10 item left plus a margin of 30 on each side.
        QCOMPARE(layout->minimumSize(), QSize(70, 70));
        // The layout deletes the item it still holds, not the one taken out; widgets stay theirs.
        delete layout;
        QCOMPARE(item->widget(), taken.data());
        delete item;
        QVERIFY(kept && taken);
    }

    // Sizes are those of scale 1.0 multiplied and cut to whole pixels, not rounded: at 0.7 the
    // image height is 297 * 0.7 = 207.9, giving 207, and the cell width 295 * 0.7 = 206.5, giving
    // 206.
    void cellSizesFollowTheScale_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<QSize>("image");
        QTest::newRow("0.6, a new cell") << 0.6f << QSize(177, 222) << QSize(126, 178);
        QTest::newRow("0.7, the viewer's default") << 0.7f << QSize(206, 259) << QSize(147, 207);
        QTest::newRow("1.0") << 1.0f << QSize(295, 370) << QSize(210, 297);
        QTest::newRow("2.0, the largest") << 2.0f << QSize(590, 740) << QSize(420, 594);
        QTest::newRow("0") << 0.0f << QSize(0, 0) << QSize(0, 0);
    }

    void cellSizesFollowTheScale()
    {
        QFETCH(float, scale);
        QFETCH(QSize, cell);
        QFETCH(QSize, image);
        const QString path = save(folder("sizes"), "page.jpg", pageOf(Text, {2480, 3508}));
        ImageUnitView unit(path);
        // Before loadImage() the cell already has its 0.6 size, so a layout has something to place
        // while no picture is there.
        QCOMPARE(unit.size(), QSize(177, 222));
        QCOMPARE(unit.imageLabel()->size(), QSize(126, 178));
        QCOMPARE(unit.fileNameLabel()->text(), QString("page.jpg"));
        unit.loadImage(scale);
        QCOMPARE(unit.size(), cell);
        QCOMPARE(unit.imageLabel()->size(), image);
        // The sizes are set by the time loadImage() returns, while the picture arrives later from
        // a decode in the background, so only this check waits. It holds for scale 0 as well,
        // where the label has no area.
        QTRY_VERIFY(unit.hasPicture());
        // The cell keeps the page at its largest image size, not at the 2480 x 3508 of the file.
        QCOMPARE(unit.imageLabel()->pixmap(Qt::ReturnByValue).size(), ImageUnitView::pictureBox());
    }

    // The scale is 1 plus the offset, and a viewer starts at offset -0.3, which gives 0.7. Each
    // button moves the offset by 0.1, so the tests count clicks from -0.3 to either limit.
    void zoomStepsStopAtTheLimits()
    {
        numberedPages(folder("zoom"), 2);
        {
            // With no page shown a step changes only the offset.
            ImageViewDlg unshown;
            unshown.on_btn_big_clicked();
            // One step up from -0.3. The comparison has a tolerance because 0.1 has no exact float
            // value.
            QVERIFY(qAbs(unshown.zoomOffset() + 0.2f) < 1e-6f);
            QVERIFY(!unshown.grid());
        }
        ImageViewDlg viewer;
        viewer.refreshView(folder("zoom"), 0, {});
        QCOMPARE(viewer.grid()->cells().first()->size(), QSize(206, 259));

        // Thirteen steps lead from -0.3 to 1.0, which is scale 2.0 and a cell of 590 x 740. The
        // click after the loop must change nothing.
        for (int i = 0; i < 13; ++i)
            viewer.biggerButton()->click();
        QCOMPARE(viewer.zoomOffset(), 1.0f);
        QCOMPARE(viewer.grid()->cells().first()->size(), QSize(590, 740));
        viewer.biggerButton()->click();
        QCOMPARE(viewer.grid()->cells().first()->size(), QSize(590, 740));

        ImageViewDlg shrinking;
        shrinking.refreshView(folder("zoom"), 0, {});
        for (int i = 0; i < 7; ++i)
            shrinking.smallerButton()->click();
        // Seven steps down from -0.3 should give exactly -1.0, but float rounding lands a little
        // below. The scale is then just under zero, and the size has to come out as 0 x 0, not
        // negative.
        QVERIFY(shrinking.zoomOffset() < -1.0f);
        ImageUnitView *cell = shrinking.grid()->cells().first();
        QCOMPARE(cell->size(), QSize(0, 0));
        shrinking.smallerButton()->click();
        // The eighth click is refused: another step would have taken the offset to about -1.1.
        QVERIFY(shrinking.zoomOffset() < -1.0f && shrinking.zoomOffset() > -1.01f);
        shrinking.biggerButton()->click();
        // One step up gives a scale slightly under 0.1, because the rounding from the way down
        // remains. That is why 370 gives 36 and not 37, and the image width of 210 gives 20 and
        // not 21.
        QCOMPARE(cell->size(), QSize(29, 36));
        QCOMPARE(cell->imageLabel()->size(), QSize(20, 29));
        // The zoom carries over to the next folder.
        shrinking.refreshView(folder("zoom"), 0, {});
        QCOMPARE(shrinking.grid()->cells().first()->size(), QSize(29, 36));
    }

    // The last page takes whatever is left, and the buttons are enabled only where there is a page
    // to go to. 50 files are the edge case: exactly one full page, with no empty second one.
    void pagingShowsFiftyAPage()
    {
        numberedPages(folder("fifty"), 50);
        numberedPages(folder("fiftyone"), 51);
        numberedPages(folder("many"), 120);
        numberedPages(folder("thirty"), 30);
        ImageViewDlg viewer;
        viewer.refreshView(folder("fifty"), 0, {});
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("1/1"));
        QCOMPARE(viewer.grid()->cells().size(), 50);
        QVERIFY(!viewer.previousPageButton()->isEnabled() && !viewer.nextPageButton()->isEnabled());

        viewer.refreshView(folder("fiftyone"), 0, {});
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("1/2"));
        QVERIFY(!viewer.previousPageButton()->isEnabled() && viewer.nextPageButton()->isEnabled());
        viewer.nextPageButton()->click();
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("2/2"));
        // The 51st file sits alone on page 2, which shows that the split neither repeats nor drops
        // a file at the border.
        QCOMPARE(cellNames(viewer.grid()), QStringList{"0051.jpg"});
        QVERIFY(viewer.previousPageButton()->isEnabled() && !viewer.nextPageButton()->isEnabled());

        viewer.refreshView(folder("many"), 0, {});
        viewer.nextPageButton()->click();
        viewer.nextPageButton()->click();
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("3/3"));
        QCOMPARE(viewer.grid()->cells().size(), 20);
        // The viewer stood on page 3 of 3. A new folder starts at its first page again; keeping
        // the old index would point past the only page here.
        viewer.refreshView(folder("thirty"), 0, {});
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("1/1"));
        QCOMPARE(viewer.grid()->cells().size(), 30);

        // A folder that does not exist is an empty page.
        viewer.refreshView(folder("missing"), 0, {});
        // No files still count as one page, so the label does not read 1/0.
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("1/1"));
        QVERIFY(viewer.grid()->cells().isEmpty());
        QVERIFY(!viewer.previousPageButton()->isEnabled() && !viewer.nextPageButton()->isEnabled());
        // Each page's load went through the prompter's progress record.
        QCOMPARE(m_prompter->prompts().last().kind, UiHelper::PromptKind::Progress);
        QCOMPARE(m_prompter->prompts().last().text, QString("图像加载中..."));
        QCOMPARE(m_prompter->unanswered(), 0);
    }

    void sortingByNameAndBySize()
    {
        const QString dir = folder("sorted");
        // Sizes grow with the noise drawn: a.jpg the largest, 2.jpg the smallest.
        save(dir, "2.jpg", pageOf(White, {40, 40}));
        save(dir, "10.jpg", pageOf(LightNoise, {80, 80}));
        save(dir, "A.jpg", pageOf(LightNoise, {120, 120}));
        save(dir, "a.jpg", pageOf(LightNoise, {200, 200}));
        QFile text(dir + "/notes.txt");
        // Opened only to put a file that is not a picture into the folder; the listings below must
        // leave it out.
        QVERIFY(text.open(QIODevice::WriteOnly));
        ImageViewDlg viewer;
        viewer.refreshView(dir, 0, {});
        // Names are compared character by character: "10" precedes "2" because '1' is less than
        // '2', and capitals precede small letters. A and a stay two separate files.
        QCOMPARE(cellNames(viewer.grid()), (QStringList{"10.jpg", "2.jpg", "A.jpg", "a.jpg"}));
        viewer.sortBox()->setCurrentIndex(1);
        // Smallest file first. Changing the box lists the folder again at once, without a call to
        // refreshView().
        QCOMPARE(cellNames(viewer.grid()), (QStringList{"2.jpg", "10.jpg", "A.jpg", "a.jpg"}));
        QCOMPARE(viewer.page(), 0);
        viewer.sortBox()->setCurrentIndex(0);
        QCOMPARE(cellNames(viewer.grid()), (QStringList{"10.jpg", "2.jpg", "A.jpg", "a.jpg"}));
        // A refresh with sort 0 lists by name whatever the box shows.
        viewer.sortBox()->setCurrentIndex(1);
        viewer.refreshView(dir, 0, {});
        QCOMPARE(cellNames(viewer.grid()), (QStringList{"10.jpg", "2.jpg", "A.jpg", "a.jpg"}));
    }

    void checksPassBothWaysWithTheFileList()
    {
        const QStringList paths = numberedPages(folder("checks"), 60);
        FileTableModel files;
        ImageViewDlg viewer;
        // As the main window wires them.
        connect(&files, &FileTableModel::sigFileCheckStateChanged, &viewer, &ImageViewDlg::setFileChecked);
        // setChecked is overloaded, so the overload taking path and state has to be picked
        // explicitly.
        connect(&viewer, &ImageViewDlg::sigFileCheckStateChanged, &files,
                QOverload<QString, bool>::of(&FileTableModel::setChecked));
        files.loadDirFiles(folder("checks"), 0);
        QSignalSpy fromViewer(&viewer, &ImageViewDlg::sigFileCheckStateChanged);

        files.setChecked(paths[2], true);
        // Checks made before the folder was shown reach the viewer only through this argument;
        // later ones arrive through the signals.
        viewer.refreshView(folder("checks"), 0, files.getCheckedFilePaths());
        QVERIFY(viewer.grid()->cells()[2]->isChecked());

        // A click on a cell's picture checks the file in the list.
        QTest::mouseClick(viewer.grid()->cells()[4]->imageLabel(), Qt::LeftButton);
        QCOMPARE(files.getCheckedFilePaths(), (QStringList{paths[2], paths[4]}));
        QCOMPARE(fromViewer.last(), (QList<QVariant>{paths[4], true}));
        // The list's check reaches the cell; unchecking in the list clears it.
        files.setChecked(paths[7], true);
        QVERIFY(viewer.grid()->cells()[7]->isChecked());
        files.setChecked(paths[2], false);
        QVERIFY(!viewer.grid()->cells()[2]->isChecked());

        // A file on the second page is only remembered, and checked when its page is shown.
        fromViewer.clear();
        files.setChecked(paths[55], true);
        QCOMPARE(viewer.checkedFiles(), (QStringList{paths[4], paths[7], paths[55]}));
        viewer.nextPageButton()->click();
        // Index 55 of the list is cell 55 - 50 = 5 of the second page.
        QVERIFY(viewer.grid()->cells()[5]->isChecked());
        // Applying a remembered check to a new cell is announced like any other change, so the
        // list hears of a file it already has checked.
        QVERIFY(fromViewer.contains(QList<QVariant>{paths[55], true}));
        // Unchecked on the second page, it is unchecked in the list too.
        QTest::mouseClick(viewer.grid()->cells()[5]->imageLabel(), Qt::LeftButton);
        QCOMPARE(files.getCheckedFilePaths(), (QStringList{paths[4], paths[7]}));
        viewer.previousPageButton()->click();
        // Cells are made anew for each page shown, so these checks come from the viewer's
        // remembered list and not from the earlier cells. For the same reason the cells are
        // fetched again after every page change.
        QVERIFY(viewer.grid()->cells()[4]->isChecked() && viewer.grid()->cells()[7]->isChecked());
        QCOMPARE(viewer.checkedFiles(), (QStringList{paths[4], paths[7]}));
    }

    void rubberBandChecksWhatItTouches()
    {
        const QStringList paths = numberedPages(folder("band"), 6);
        RubberBandWidget grid(0.6f);
        grid.setImageFiles(paths);
        grid.resize(700, 600);
        grid.show();
        // Positions are valid only once the window has been shown and its layout has run, and the
        // drags below depend on them.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy changes(&grid, &RubberBandWidget::sigFileCheckedStateChanged);
        // Cells of 177 x 222 from (30, 30), 20 apart: three in a row in 700 pixels.
        QCOMPARE(grid.cells()[1]->pos(), QPoint(227, 30));
        QCOMPARE(grid.cells()[3]->pos(), QPoint(30, 272));

        // 99 x 99 is a click: no menu, no band left.
        drag(&grid, {10, 10}, {109, 109});
        QVERIFY(!grid.contextMenu()->isVisible());
        QVERIFY(!grid.rubberBand());

        // 100 x 0 opens the menu; "勾选" checks the cells the band touches, partly covered ones too.
        drag(&grid, {200, 100}, {300, 100});
        // The release has already returned while the menu is open, so the menu is shown without
        // blocking; a menu run with exec() would hold the test inside drag().
        QVERIFY(grid.contextMenu()->isVisible());
        QVERIFY(grid.rubberBand());
        QCOMPARE(grid.contextMenu()->actions().size(), 2);
        // Checked beforehand, so that of the two cells the band touches only the first one
        // changes. The band runs from x 200 to 300, across the end of cell 0 at 206 and the start
        // of cell 1 at 227.
        grid.cells()[1]->setChecked(true);
        changes.clear();
        // Hands the chosen action over directly; the next selection triggers the action itself, so
        // both ways of finishing are covered.
        grid.finishSelection(grid.contextMenu()->actions()[0]);
        grid.contextMenu()->hide();
        QVERIFY(!grid.rubberBand());
        QVERIFY(grid.cells()[0]->isChecked() && grid.cells()[1]->isChecked());
        QVERIFY(!grid.cells()[2]->isChecked() && !grid.cells()[3]->isChecked());
        // The already checked cell said nothing.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0], (QList<QVariant>{paths[0], true}));

        // "取消勾选" over the first row and into the second.
        drag(&grid, {20, 20}, {690, 300});
        QVERIFY(grid.contextMenu()->isVisible());
        changes.clear();
        grid.contextMenu()->actions()[1]->trigger();
        grid.contextMenu()->hide();
        QVERIFY(!grid.cells()[0]->isChecked() && !grid.cells()[1]->isChecked());
        // The band reaches y = 300 and so touches all six cells, but only the two that were
        // checked change and emit.
        QCOMPARE(changes.size(), 2);

        // A dismissed menu changes nothing and leaves no band.
        drag(&grid, {20, 20}, {690, 590});
        QVERIFY(grid.contextMenu()->isVisible());
        grid.contextMenu()->hide();
        // Waits, because the band need not be gone when hide() returns: a closing menu may still
        // be about to report a chosen action.
        QTRY_VERIFY(!grid.rubberBand());
        QCOMPARE(changes.size(), 2);
        for (const ImageUnitView *cell : grid.cells())
            QVERIFY(!cell->isChecked());

        // A path not on the grid does nothing; setChecked(true) twice emits once.
        grid.setFileChecked(folder("band") + "/9999.jpg", true);
        grid.setFileChecked(paths[5], true);
        grid.setFileChecked(paths[5], true);
        // The two earlier signals plus one: neither the unknown path nor the second identical call
        // adds any.
        QCOMPARE(changes.size(), 3);
        // A press on a checked cell's picture unchecks it.
        QTest::mouseClick(grid.cells()[5]->imageLabel(), Qt::LeftButton);
        QCOMPARE(changes.last(), (QList<QVariant>{paths[5], false}));
        QCOMPARE(grid.cells()[5]->styleSheet(), QString("QFrame{background-color: rgb(156, 156, 156); border:none;}"));
    }

    void blankPagesAreChecked()
    {
        const QString dir = folder("blank");
        // Page 1 holds one blank page, page 2 the others; typed pages and a damaged file stay.
        QStringList paths;
        // File number i is paths[i - 1], so the blank ones are paths[2], paths[50] and paths[51].
        // Pale noise and a dark border round an otherwise empty page have to count as blank, not
        // just pure white.
        for (int i = 1; i <= 52; ++i) {
            const Kind kind = i == 3 ? White : i == 51 ? LightNoise : i == 52 ? DarkBorder : Text;
            // Padding to four digits makes the order by name equal the order by number, so
            // positions in paths and in the grid agree.
            paths << save(dir, QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')), pageOf(kind, {620, 877}, i));
        }
        QFile damaged(dir + "/0005.jpg");
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("\xff\xd8\xff\xe0 not a picture");
        damaged.close();

        ImageViewDlg viewer;
        viewer.refreshView(dir, 0, {});
        QSignalSpy changes(&viewer, &ImageViewDlg::sigFileCheckStateChanged);
        // Queues the answer for the coming progress dialog: false lets it run through, and true
        // further down cancels it at once.
        m_prompter->answerProgress(false);
        viewer.blankPageButton()->click();
        QCOMPARE(viewer.checkedFiles(), (QStringList{paths[2], paths[50], paths[51]}));
        // Every blank file is told at once, the other page's too, each once.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes[0], (QList<QVariant>{paths[2], true}));
        QCOMPARE(changes[1], (QList<QVariant>{paths[50], true}));
        QCOMPARE(changes[2], (QList<QVariant>{paths[51], true}));
        QVERIFY(viewer.grid()->cells()[2]->isChecked());
        QCOMPARE(m_prompter->prompts().last().text, QString("检测到 3 个空白页，已自动勾选"));
        QCOMPARE(m_prompter->prompts().last().title, QString("提示"));
        QVERIFY(m_prompter->toasts().isEmpty());
        // The other page's cells are checked when it is shown.
        viewer.nextPageButton()->click();
        QVERIFY(viewer.grid()->cells()[0]->isChecked() && viewer.grid()->cells()[1]->isChecked());

        // A cancel keeps what was found before it.
        m_prompter->clear();
        viewer.refreshView(dir, 0, {});
        // 40 lies between the blank file 3 and the next one, 51, so the cancelled run has found
        // exactly one.
        m_prompter->answerProgressCancelAt(40);
        viewer.blankPageButton()->click();
        QCOMPARE(viewer.checkedFiles(), QStringList{paths[2]});
        QCOMPARE(m_prompter->prompts().last().text, QString("检测到 1 个空白页，已自动勾选"));
        // Cancelled at the first file: nothing found, the toast.
        viewer.refreshView(dir, 0, {});
        m_prompter->answerProgress(true);
        viewer.blankPageButton()->click();
        // The refresh with an empty list dropped the check of the run before, so anything found
        // here would be new.
        QVERIFY(viewer.checkedFiles().isEmpty());
        QCOMPARE(m_prompter->toasts().last().message, QString("未检测到空白页"));

        // A folder without blank pages: the blue toast, nothing checked.
        const QString typed = folder("typed");
        for (int i = 0; i < 3; ++i)
            save(typed, QStringLiteral("%1.jpg").arg(i), pageOf(Text, {620, 877}, i));
        m_prompter->clear();
        viewer.refreshView(typed, 0, {});
        m_prompter->answerProgress(false);
        // The spy still holds the signals of the earlier runs; emptied, it shows whether this run
        // emits any.
        changes.clear();
        viewer.blankPageButton()->click();
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts()[0].message, QString("未检测到空白页"));
        QCOMPARE(m_prompter->toasts()[0].textColor, QString("#0000FF"));
        QCOMPARE(m_prompter->toasts()[0].backgroundColor, QString("#FFFFFF"));
        QVERIFY(viewer.checkedFiles().isEmpty());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m_prompter->unanswered(), 0);
    }

    void undecodableFileKeepsTheFormText()
    {
        const QString dir = folder("damaged");
        const QString good = save(dir, "good.jpg", pageOf(Text));
        const QString bad = dir + "/bad.jpg";
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4000 bytes of one letter: a file with content that no picture decoder accepts, unlike an
        // empty one.
        file.write(QByteArray(4000, 'x'));
        file.close();
        RubberBandWidget grid(0.7f);
        // The grid keeps the order it is given, so the damaged file is cell 0 and the good one
        // cell 1.
        grid.setImageFiles({bad, good});
        // Waits for the failed load as well. Checking for a missing picture earlier would also
        // pass while the decode was merely unfinished.
        QTRY_VERIFY(loadsSettled(&grid));
        QTRY_VERIFY(grid.cells()[1]->hasPicture());
        ImageUnitView *cell = grid.cells()[0];
        QVERIFY(!cell->hasPicture());
        QCOMPARE(cell->imageLabel()->text(), QString("TextLabel"));
        QSignalSpy changes(&grid, &RubberBandWidget::sigFileCheckedStateChanged);
        QTest::mouseClick(cell->imageLabel(), Qt::LeftButton);
        // Checking does not depend on a picture: a damaged page can still be marked and reported
        // to the list.
        QVERIFY(cell->isChecked() && cell->checkBox()->isChecked());
        QCOMPARE(changes.last(), (QList<QVariant>{bad, true}));
        // A later zoom tries again, and fails the same way.
        grid.setScale(1.0f);
        QTRY_VERIFY(loadsSettled(&grid));
        QCOMPARE(cell->imageLabel()->text(), QString("TextLabel"));
        QCOMPARE(cell->size(), QSize(295, 370));
    }

    void scanPreviewPagesThrough()
    {
        const QString dir = folder("preview");
        const QStringList pages = {save(dir, "1.jpg", pageOf(Text, {400, 600}, 1)),
                                   save(dir, "2.jpg", pageOf(Text, {600, 400}, 2)),
                                   save(dir, "3.jpg", pageOf(Text, {400, 600}, 3))};
        ScanPreView preview(pages);
        preview.resize(900, 760);
        preview.show();
        // The fitted scale depends on the room in the scroll area, which has its real size only
        // once the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(preview.topFrame()->isVisible());
        QCOMPARE(preview.windowTitle(), QString("扫描预览"));
        QCOMPARE(preview.pageNumberLabel()->text(), QString("1"));
        QCOMPARE(preview.pageCountLabel()->text(), QString("/3"));
        QVERIFY(!preview.previousButton()->isEnabled() && preview.nextButton()->isEnabled());
        QVERIFY(preview.fitMode());
        const float fitted = preview.scale();
        QVERIFY(fitted > 0.3f && fitted < 2.0f);
        // Fitted: the page fills the room on one side, its proportions kept.
        const QSize room = preview.findChild<QScrollArea *>("scrollArea")->viewport()->size();
        const QSize shown = preview.pictureLabel()->pixmap(Qt::ReturnByValue).size();
        QVERIFY(shown.width() <= room.width() && shown.height() <= room.height());
        // The picture is a whole number of pixels while 600 * scale rarely is, hence the tolerance
        // of one pixel on each side.
        QVERIFY(qAbs(shown.height() - int(600 * fitted)) <= 1 && qAbs(shown.width() - int(400 * fitted)) <= 1);

        // Ctrl + wheel steps by 0.05; Ctrl + Shift and a bare wheel do not zoom.
        sendWheel(&preview, 120, Qt::ShiftModifier | Qt::ControlModifier);
        sendWheel(&preview, 120, Qt::NoModifier);
        QVERIFY(preview.fitMode());
        QCOMPARE(preview.scale(), fitted);
        sendWheel(&preview, 120, Qt::ControlModifier);
        QVERIFY(!preview.fitMode());
        // The step is added in double and then narrowed to float, the same arithmetic the expected
        // value uses.
        QCOMPARE(preview.scale(), float(double(fitted) + 0.05));
        QVERIFY(qAbs(preview.pictureLabel()->pixmap(Qt::ReturnByValue).height() - int(600 * preview.scale())) <= 1);
        sendWheel(&preview, -120, Qt::ControlModifier);
        QVERIFY(qAbs(preview.scale() - fitted) < 1e-5f);
        // 60 steps add up to 3.0, enough to reach the limit from any fitted scale allowed above.
        for (int i = 0; i < 60; ++i)
            sendWheel(&preview, 120, Qt::ControlModifier);
        const float top = preview.scale();
        // The limit is not hit exactly, since steps start from an arbitrary fitted scale. From
        // 1.12, for example, 27 steps give 2.47 and the 28th gives 2.52, after which no further
        // step is taken.
        QVERIFY(top > 2.5f && top < 2.551f);
        sendWheel(&preview, 120, Qt::ControlModifier);
        QCOMPARE(preview.scale(), top);
        // Resizing while zoomed keeps the zoom.
        preview.resize(800, 700);
        QCOMPARE(preview.scale(), top);

        // Paging fits the page again.
        preview.nextButton()->click();
        // The new page is shown whole again even though the one before was zoomed to the limit.
        QVERIFY(preview.fitMode());
        QVERIFY(preview.scale() < 2.0f);
        QCOMPARE(preview.pageNumberLabel()->text(), QString("2"));
        QVERIFY(preview.previousButton()->isEnabled() && preview.nextButton()->isEnabled());
        preview.nextButton()->click();
        QCOMPARE(preview.pageNumberLabel()->text(), QString("3"));
        QVERIFY(preview.previousButton()->isEnabled() && !preview.nextButton()->isEnabled());
        preview.nextButton()->click();
        // The last click went to a disabled button, which ignores click(), so the index stays on
        // the last page.
        QCOMPARE(preview.currentIndex(), 2);

        ScanPreView one(pages.first());
        one.show();
        QVERIFY(QTest::qWaitForWindowExposed(&one));
        // With a single file the frame above the picture is hidden, and both buttons have nowhere
        // to go.
        QVERIFY(!one.topFrame()->isVisible());
        QVERIFY(!one.previousButton()->isEnabled() && !one.nextButton()->isEnabled());

        ScanPreView none(QStringList{});
        none.show();
        QCOMPARE(none.pageNumberLabel()->text(), QString("TextLabel"));
        // An empty list gives index -1 and leaves the form's own label text in place; building and
        // showing the window must not reach for a first page.
        QCOMPARE(none.currentIndex(), -1);
    }

    // A folder of many pages paged through holds the pictures of one page of cells, each at most
    // the cell's largest box, and every cell of every page shows its picture.
    void thumbnailsOfManyPagesHoldOnePageOfPictures()
    {
        const QStringList pages = numberedPages(folder("five-hundred"), 500);
        ImageViewDlg viewer;
        viewer.refreshView(folder("five-hundred"), 0, {});
        // The most one cell's picture may take: the largest box at 4 bytes a pixel.
        const qint64 box = qint64(ImageUnitView::pictureBox().width()) * ImageUnitView::pictureBox().height() * 4;
        for (int page = 0; page < 10; ++page) {
            if (page > 0)
                viewer.nextPageButton()->click();
            QTRY_VERIFY(loadsSettled(viewer.grid()));
            // A page change only schedules the old grid for deletion. Without carrying that out
            // first, findChildren() could still return the cells of the previous page.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QList<ImageUnitView *> cells = viewer.findChildren<ImageUnitView *>();
            QCOMPARE(cells.size(), ImageViewDlg::pageSize);
            qint64 bytes = 0;
            for (const ImageUnitView *cell : cells) {
                QVERIFY2(cell->hasPicture(), qPrintable(cell->filePath()));
                // Children come in the order they were created, so cell 7 on the fourth page (page
                // = 3) has to show pages[157]. The cast is there because indexOf() takes the
                // list's non-const pointer type.
                QCOMPARE(cell->filePath(), pages.at(page * ImageViewDlg::pageSize + cells.indexOf(const_cast<ImageUnitView *>(cell))));
                const QPixmap picture = cell->imageLabel()->pixmap(Qt::ReturnByValue);
                bytes += qint64(picture.width()) * picture.height() * picture.depth() / 8;
            }
            QVERIFY(bytes <= ImageViewDlg::pageSize * box);
        }
        QCOMPARE(viewer.pageInfoLabel()->text(), QString("10/10"));
    }

    // The preview decodes a page when it shows it and keeps the pages seen last within its budget:
    // paging through many scans does not hold them all, and each page still shows, also going back.
    void scanPreviewKeepsFewPagesDecoded()
    {
        const int count = 24;
        const QStringList pages = numberedPages(folder("preview-many"), count, QSize(1240, 1754));
        // The colour that numberedPages is expected to paint on page i, by which the test tells
        // one page from another. The hue moves on by 37 degrees each time: page 0 has 37, and page
        // 9 has 370 % 360 = 10. No hue recurs within 24 pages.
        const auto colourOf = [](int i) { return QColor::fromHsv(((i + 1) * 37) % 360, 160, 220); };
        // Measured after the files are written, so the growth checked at the end belongs to the
        // preview and not to generating the pages.
        const double before = TestTools::residentMb();
        ScanPreView preview(pages);
        const qint64 budget = qint64(20) << 20;
        // At 4 bytes a pixel a page of 1240 x 1754 takes about 8.3 MiB, so 20 MiB has room for two
        // decoded pages but not three. The budget is set before the window shows anything.
        preview.setKeptBytes(budget);
        preview.resize(900, 760);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Compares the pixel in the middle of the shown picture. The margin of 12 per channel
        // allows for the small colour shifts of JPEG and scaling; a missing picture counts as
        // wrong.
        const auto shownIs = [&](int i) {
            const QImage shown = preview.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
            if (shown.isNull())
                return false;
            const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            const QColor want = colourOf(i);
            return qAbs(c.red() - want.red()) < 12 && qAbs(c.green() - want.green()) < 12
                   && qAbs(c.blue() - want.blue()) < 12;
        };
        QVERIFY(shownIs(0));
        for (int i = 1; i < count; ++i) {
            preview.nextButton()->click();
            QCOMPARE(preview.currentIndex(), i);
            QVERIFY2(shownIs(i), qPrintable(QString::number(i)));
            QVERIFY(preview.keptBytes() <= budget);
        }
        // On the way back most pages have long been dropped and must be decoded again, within the
        // same budget.
        for (int i = count - 2; i >= 0; --i) {
            preview.previousButton()->click();
            QVERIFY2(shownIs(i), qPrintable(QString::number(i)));
            QVERIFY(preview.keptBytes() <= budget);
        }
        // Keeping nothing would satisfy the upper bound too, so this makes sure that the store is
        // used.
        QVERIFY(preview.keptBytes() > 0);
        // Every page decoded would take some 200 MB.
        const double grown = TestTools::residentMb() - before;
        // The limit is half of what all 24 pages would take, which leaves room for the window
        // itself and for memory not yet returned.
        QVERIFY2(grown < 100, qPrintable(QString::number(grown)));
    }

    // The preview opens maximised: Escape closes it, and so does its own 关闭 button, in both forms.
    void scanPreviewClosesWithEscapeOrItsButton()
    {
        const QString dir = folder("preview-close");
        const QString page = save(dir, "1.jpg", pageOf(Text, {400, 600}, 1));
        for (bool byKey : {true, false}) {
            ScanPreView many(QStringList{page, page});
            ScanPreView one(page);
            // One window from each constructor. Both live on the stack, so closing may only hide
            // them; deletion on close is set just for the window a double click opens.
            for (ScanPreView *preview : {&many, &one}) {
                preview->show();
                preview->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(preview));
                auto *close = preview->findChild<QPushButton *>(QStringLiteral("btn_close"));
                QVERIFY(close && close->isVisible());
                if (byKey)
                    QTest::keyClick(preview, Qt::Key_Escape);
                else
                    close->click();
                QVERIFY(!preview->isVisible());
            }
        }
    }

    void previewPageThatDidNotLoadShowsNothing()
    {
        const QString dir = folder("preview-damaged");
        const QString good = save(dir, "1.jpg", pageOf(Text, {400, 600}, 1));
        QFile bad(dir + "/2.jpg");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a page");
        bad.close();
        ScanPreView preview(QStringList{good, bad.fileName()});
        preview.resize(900, 760);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The scale fitted to the good first page, kept for comparison: a page that does not load
        // has no size to fit and must leave it alone.
        const float fitted = preview.scale();
        preview.nextButton()->click();
        QCOMPARE(preview.pageCountLabel()->text(), QString("/2"));
        QCOMPARE(preview.scale(), fitted);
        // The label has to be emptied, or the first page would go on showing under the number of
        // the second.
        QVERIFY(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        sendWheel(&preview, 120, Qt::ControlModifier);
        // A zoom step still counts without a picture, and the resize that follows must not undo it
        // or bring a picture up.
        QCOMPARE(preview.scale(), float(double(fitted) + 0.05));
        QVERIFY(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        preview.resize(700, 600);
        QCOMPARE(preview.scale(), float(double(fitted) + 0.05));
    }

    void doubleClickOpensTheOneFilePreview()
    {
        const QString path = save(folder("double"), "p.jpg", pageOf(Text, {400, 600}));
        RubberBandWidget grid(0.7f);
        grid.setImageFiles({path});
        ImageUnitView *cell = grid.cells().first();
        QSignalSpy changes(cell, &ImageUnitView::sigCheckedStateChanged);
        QWidget *label = cell->imageLabel();
        // The order in which Qt delivers a double click: press, release, double-click, release.
        // The first press checks the cell, and the double-click event must not toggle it back, so
        // one change is expected.
        sendMouse(label, QEvent::MouseButtonPress, {5, 5});
        sendMouse(label, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
        sendMouse(label, QEvent::MouseButtonDblClick, {5, 5});
        sendMouse(label, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
        QCOMPARE(changes.size(), 1);
        QVERIFY(cell->isChecked());
        const QList<ScanPreView *> windows = previewWindows();
        QCOMPARE(windows.size(), 1);
        ScanPreView *preview = windows.first();
        QVERIFY(!preview->parent());
        QVERIFY(preview->windowState() & Qt::WindowMaximized);
        // The window has no parent to delete it, so it has to free itself when it is closed.
        QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!preview->topFrame()->isVisible());
        QCOMPARE(preview->pageCount(), 1);
        // Turns null when the window is destroyed. That happens through the event loop after
        // close(), so the last check waits for it.
        QPointer<ScanPreView> closing(preview);
        preview->close();
        QTRY_VERIFY(!closing);
    }
};

// Creates the QApplication that widgets, pixmaps and the style queries above depend on.
QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
