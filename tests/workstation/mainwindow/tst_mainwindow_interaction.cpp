// What the main window's controls do once it is built: the image toolbar and its region tools,
// zoom and navigation, the batch action table, registered keys, the title and the shortcut guide.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "actiontablemodel.h"
#include "buttondelegate.h"
#include "filetablemodel.h"
#include "graphicsview.h"
#include "imagetoolbar.h"
#include "jsonutil.h"
#include "mainwindowfixture.h"
#include "../app/modaltestsupport.h"
#include "settingshelper.h"
#include "shortcutkeykeyssettingsdlg.h"
#include "staticdata.h"
#include "uihelper.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The view draws a selection exactly when it shows a drawing cursor: the cross, or the cursor of
// its own that a tool staying armed shows.
bool selecting(const GraphicsView *view)
{
    // A QCursor built from a picture reports Qt::BitmapCursor whatever the picture is, so this
    // tells that some tool's own cursor is up, not which one.
    const Qt::CursorShape shape = view->cursor().shape();
    return shape == Qt::CrossCursor || shape == Qt::BitmapCursor;
}

// Reads the key from the file on disk, so a check with it shows what a new window would find
// there. The two marker strings keep a failed read and an absent action apart from an empty key,
// which is a valid record.
QString storedShortcut(const QString &action)
{
    QFile file(JsonUtil::shortcutFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    // Broken JSON or a missing level does not stop here: each step then yields an empty object or
    // array, the loop has nothing to visit and the result is "<missing>".
    const QJsonArray group = QJsonDocument::fromJson(file.readAll()).object().value("shortcut").toObject()
                                 .value("ImageProcess").toArray();
    // The first entry with the action's name wins.
    for (const QJsonValue &entry : group) {
        if (entry.toObject().value("action").toString() == action)
            return entry.toObject().value("key").toString();
    }
    return QStringLiteral("<missing>");
}

} // namespace

// Each test works on a window of its own, built by init and destroyed by cleanup, but m_program
// and m_files live as long as the test object. Files and records left by one test can therefore
// reach the next, so several tests put their settings back. Qt Test runs the slots in the order
// they are declared here, and that order matters: the row expecting no key for 黑白 comes before the
// test that stores Alt+K for it.
class MainWindowInteractionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void toolbarControlsAreRegisteredInGuideOrder();
    void recordedKeysReachTheirControls_data();
    void recordedKeysReachTheirControls();
    void regionToolsKeepOneCheckMark();
    void placingToolsLeaveTheCheckableTools();
    void fourPointCorrectionPlacesTheCorners();
    void zoomPresetsAndWheelSteps();
    void fitZoomNeedsAPicture();
    void fileNavigationStaysInsideTheList();
    void previousFolderSkipsTheParent();
    void dockFollowsItsVisibility();
    void canvasColourIsStoredUnlessCancelled();
    void marginToggleNeedsAPicture();
    void alignmentAndCropAfterDeskewAreKept();
    void batchTableListsTheActions();
    void batchTableClicksToggleAndPreview();
    void checkedFilesControlsFollowTheChecks();
    void customTitleIsAskedOncePerHold();
    void saveButtonFollowsTheSaveMode();
    void folderShortcutsTakeTheirRecordedKeys();
    void rekeyedControlWorksAtOnceAndAfterRestart();
    void rekeyedFolderStepWorksAtOnce();
    void openingWithoutTheDesktopSaysSo();

private:
    void loadFiles(int count);

    ProgramFolder m_program;
    QTemporaryDir m_files;
    // Declared before the window, so it is destroyed after it if cleanup has not already released
    // both.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;
    // Borrowed from m_window. It dangles once a test resets the window, so code after a rebuild
    // has to go through m_window->imageToolbar until init sets it again.
    ImageToolbar *m_tools = nullptr;
};

void MainWindowInteractionTest::initTestCase()
{
    QVERIFY(m_files.isValid());
}

void MainWindowInteractionTest::init()
{
    // The prompter has to exist before the window, so that anything asked or announced during
    // construction goes to it and not to a real dialog that would block the run.
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
    m_window = std::make_unique<MainWindow>();
    m_tools = m_window->imageToolbar;
    // A failed check in init makes Qt Test skip the test function, so no test goes on with a null
    // toolbar.
    QVERIFY(m_tools);
    // The scene items the image display makes, so the toolbar has something to show and move.
    QGraphicsScene *scene = m_window->scene;
    // Made here just when the window has none yet. The scene takes ownership of what addRect and
    // addText create, so no test deletes these items.
    if (!m_window->marginRect)
        m_window->marginRect = scene->addRect(QRectF(10, 10, 100, 100));
    if (!m_window->pageNoTextItem)
        m_window->pageNoTextItem = scene->addText(QStringLiteral("1"));
    // Both start hidden, so when a later test finds one visible, it was the control under test
    // that showed it.
    m_window->marginRect->hide();
    m_window->pageNoTextItem->hide();
    // The image display enables the toolbar while a single-page picture is shown.
    m_window->imageToolBar->setEnabled(true);
    // Drops whatever was recorded while the window was being built, so that tests can count
    // prompts and toasts from zero.
    m_prompter->clear();
}

void MainWindowInteractionTest::cleanup()
{
    // The window goes first, while the prompter is still there for anything it might show on the
    // way out.
    m_window.reset();
    m_prompter.reset();
}

// Writes small white pages into the shared folder and fills the table model from it, without
// showing a page. The names are padded to three digits, 1 giving 001.jpg, so name order and number
// order agree. The files outlive the test: a later call with the same count overwrites them, and
// the row count check holds only while the folder contains no other pages.
void MainWindowInteractionTest::loadFiles(int count)
{
    for (int i = 1; i <= count; ++i) {
        QImage page(20, 20, QImage::Format_RGB32);
        page.fill(Qt::white);
        QVERIFY(page.save(m_files.filePath(QStringLiteral("%1.jpg").arg(i, 3, 10, QLatin1Char('0')))));
    }
    m_window->fileTableModel->loadDirFiles(m_files.path(), 0);
    QCOMPARE(m_window->fileTableModel->rowCount(), count);
}

void MainWindowInteractionTest::toolbarControlsAreRegisteredInGuideOrder()
{
    // The order is part of the contract: the shortcut guide's rows are found by a control's index
    // in shortcutActions. 签注页码 appears twice in a row, and the command codes checked below tell
    // the two actions apart, 42 for pageNumberAction and 43 for batchPageNumberAction.
    const QStringList expected = {
        "OCR", "保存", "撤销", "回退", "跳转到首页", "跳转到最后页", "上一页", "下一页", "上一目录", "下一目录",
        "原始尺寸", "自适应屏幕", "自适应宽度", "自适应高度", "去除框内", "去除框外", "区域清除", "向左旋转",
        "向右旋转", "旋转180°", "自动纠斜", "拉线纠斜", "左纠斜1°", "右纠斜1°", "水平翻转", "垂直翻转",
        "自动校正", "去背景色", "去黑边", "内容变浅", "内容加深", "红章加深", "蓝章加深", "图像调整", "黑白",
        "底色修改", "签注页码", "签注页码", "添加水印", "图像裁剪", "DPI调整", "幅面调整", "框选复制", "粘贴",
        "拼接", "分割"};
    QStringList names;
    // Compares the leading entries only, so controls registered after these do not break the test.
    for (QObject *control : m_window->shortcutActions.mid(0, expected.size()))
        names << control->property("actionName").toString();
    QCOMPARE(names, expected);

    QCOMPARE(m_tools->cropAction->property("actionType").toString(), QStringLiteral("QAction"));
    QCOMPARE(m_tools->cropAction->property("actionCmd").toInt(), 53);
    QCOMPARE(m_tools->ocrButton->property("actionType").toString(), QStringLiteral("QToolButton"));
    QCOMPARE(m_tools->pageNumberAction->property("actionCmd").toInt(), 42);
    QCOMPARE(m_tools->batchPageNumberAction->property("actionCmd").toInt(), 43);
    // Save mode 1 (the default) saves by itself: no save button.
    QVERIFY(m_tools->saveButton->isHidden());
}

// An empty key stands for a control without a shortcut, since an empty QKeySequence prints as an
// empty string. The 黑白 row holds only as long as no earlier test has stored a key for it.
void MainWindowInteractionTest::recordedKeysReachTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("向左旋转") << "向左旋转" << "Q";
    QTest::newRow("下一页") << "下一页" << "Space";
    QTest::newRow("撤销") << "撤销" << "Ctrl+Z";
    QTest::newRow("图像裁剪") << "图像裁剪" << "D";
    QTest::newRow("去除框外") << "去除框外" << "F";
    QTest::newRow("上一页 has none") << "上一页" << "";
    QTest::newRow("黑白 unrecorded") << "黑白" << "";
}

void MainWindowInteractionTest::recordedKeysReachTheirControls()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QObject *found = nullptr;
    // Runs to the end of the list, so with a repeated name the last control would count. The names
    // used in the data rows each occur once in the expected list above.
    for (QObject *control : m_window->shortcutActions) {
        if (control->property("actionName").toString() == name)
            found = control;
    }
    QVERIFY(found);
    QKeySequence keys;
    // The list mixes actions and buttons, which share no base class with a shortcut, so the cast
    // decides which way to ask.
    if (auto *action = qobject_cast<QAction *>(found))
        keys = action->shortcut();
    else
        keys = qobject_cast<QAbstractButton *>(found)->shortcut();
    // PortableText gives the same spelling on every platform and in every language, so the rows
    // can hold plain text such as Ctrl+Z.
    QCOMPARE(keys.toString(QKeySequence::PortableText), key);
}

// pendingRegionOp holds the command code of the armed tool, or 0 when none is armed. The test
// walks through the tools and checks that arming one removes the check mark of the one before,
// across buttons and actions alike.
void MainWindowInteractionTest::regionToolsKeepOneCheckMark()
{
    GraphicsView *view = m_window->graphicsView;
    m_tools->ocrButton->click();
    QCOMPARE(m_window->pendingRegionOp, 80);
    m_tools->clearInsideButton->click();
    QVERIFY(!m_tools->ocrButton->isChecked());
    QVERIFY(m_tools->clearInsideButton->isChecked());
    QCOMPARE(m_window->pendingRegionOp, 26);
    QVERIFY(selecting(view));

    // A second click on the armed tool disarms it: the mark goes, the code returns to 0 and the
    // drawing cursor is dropped.
    m_tools->clearInsideButton->click();
    QVERIFY(!m_tools->clearInsideButton->isChecked());
    QCOMPARE(m_window->pendingRegionOp, 0);
    QVERIFY(!selecting(view));

    // Crop is a QAction while its neighbours are buttons, so a button group alone could not keep
    // them exclusive. Both directions are checked: crop is armed by itself, then loses its mark to
    // clearOutsideButton.
    m_tools->cropAction->trigger();
    QVERIFY(m_tools->cropAction->isChecked());
    QCOMPARE(m_window->pendingRegionOp, 53);
    m_tools->clearOutsideButton->click();
    QVERIFY(!m_tools->cropAction->isChecked());
    QCOMPARE(m_window->pendingRegionOp, 27);

    // The seal tools arm a selection as well, with codes 36 and 37, and none of the four checkable
    // tools may keep its mark meanwhile.
    m_tools->redSealAction->trigger();
    QCOMPARE(m_window->pendingRegionOp, 36);
    QVERIFY(selecting(view));
    for (bool checked : {m_tools->ocrButton->isChecked(), m_tools->clearInsideButton->isChecked(),
                         m_tools->clearOutsideButton->isChecked(), m_tools->cropAction->isChecked()})
        QVERIFY(!checked);
    m_tools->blueSealAction->trigger();
    QCOMPARE(m_window->pendingRegionOp, 37);
}

// Region copy and line deskew start drawing without touching the check marks, so a checked button
// and pendingRegionOp can name different tools: here OCR stays checked while the code is 60.
void MainWindowInteractionTest::placingToolsLeaveTheCheckableTools()
{
    m_tools->ocrButton->click();
    m_tools->copyRegionAction->trigger();
    QCOMPARE(m_window->pendingRegionOp, 60);
    QVERIFY(selecting(m_window->graphicsView));
    QVERIFY(m_tools->ocrButton->isChecked());

    // The button is still checked, so this click unchecks it, and that ends the drawing even
    // though region copy was the pending tool.
    m_tools->ocrButton->click();
    QVERIFY(!selecting(m_window->graphicsView));
    m_tools->lineDeskewAction->trigger();
    QVERIFY(selecting(m_window->graphicsView));
}

// The test puts its own page and corner items into the scene, tagged through their data: key 0
// holds "bg" or "dot", key 1 the number of the corner. The correction has nothing else to find
// them by, so tags and numbering must match what it looks for.
void MainWindowInteractionTest::fourPointCorrectionPlacesTheCorners()
{
    QGraphicsScene *scene = m_window->scene;
    auto *page = scene->addPixmap(QPixmap(300, 200));
    page->setData(0, QStringLiteral("bg"));
    QList<QGraphicsRectItem *> corners;
    for (int i = 0; i < 4; ++i) {
        // The square is centred on the item's own origin, so pos() is the corner point itself and
        // not the square's top left.
        QGraphicsRectItem *corner = scene->addRect(QRectF(-40, -40, 80, 80));
        corner->setData(0, QStringLiteral("dot"));
        corner->setData(1, i);
        corner->hide();
        corners << corner;
    }
    m_tools->ocrButton->click();
    // setChecked does not emit clicked, so OCR keeps its mark. That gives two checked tools at
    // once, a state clicks alone do not produce, and shows that the correction clears one mark and
    // leaves the other.
    m_tools->clearInsideButton->setChecked(true);

    m_tools->fourPointAction->trigger();

    QVERIFY(m_tools->ocrButton->isChecked());
    QVERIFY(!m_tools->clearInsideButton->isChecked());
    QCOMPARE(m_window->pendingRegionOp, 17);
    QVERIFY(!selecting(m_window->graphicsView));
    // While the corners are being placed the toolbar is locked and the region panel takes over.
    // isHidden reads the panel's own state, so the check works even when the window itself is not
    // on screen.
    QVERIFY(!m_window->imageToolBar->isEnabled());
    QVERIFY(!m_window->regionToolPanel->isHidden());
    for (QGraphicsRectItem *corner : qAsConst(corners))
        QVERIFY(corner->isVisible());
    // Clockwise from the top left, in the order of the corner numbers. The page is 300 by 200 at
    // the scene's origin, so corner 2 belongs at (300, 200).
    const QList<QPointF> expected = {{0, 0}, {300, 0}, {300, 200}, {0, 200}};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(corners.at(i)->pos(), expected.at(i));
}

void MainWindowInteractionTest::zoomPresetsAndWheelSteps()
{
    GraphicsView *view = m_window->graphicsView;
    m_tools->originalSizeButton->click();
    QCOMPARE(m_window->imageZoom, 1.0);
    // The signal is emitted directly, which needs no real wheel event. One turn adds 0.05 whatever
    // its size, so 1.0 becomes 1.05.
    emit view->wheelModified(120);
    QCOMPARE(m_window->imageZoom, 1.05);

    // At 2.5 a step is still taken and at 2.55 it is refused, so 2.55 is the largest zoom the
    // wheel reaches from here.
    m_window->imageZoom = 2.5;
    emit view->wheelModified(120);
    QCOMPARE(m_window->imageZoom, 2.55);
    emit view->wheelModified(120);
    QCOMPARE(m_window->imageZoom, 2.55);

    m_window->imageZoom = 0.1;
    emit view->wheelModified(0); // no turn counts as backwards
    // Going down, 0.1 becomes 0.05 and the next step is refused, which keeps the zoom above zero.
    // The tolerance absorbs the rounding of decimal steps in binary.
    QVERIFY(qAbs(m_window->imageZoom - 0.05) < 1e-12);
    emit view->wheelModified(-120);
    QVERIFY(qAbs(m_window->imageZoom - 0.05) < 1e-12);
}

void MainWindowInteractionTest::fitZoomNeedsAPicture()
{
    // The sizes are chosen so that both fits give 0.5 with 60 pixels left over each way: 2000 *
    // 0.5 is 1000 of 1060 in width, and 1600 * 0.5 is 800 of 860 in height.
    m_window->graphicsView->viewport()->resize(1060, 860);
    // A value neither fit would produce here, so finding it unchanged shows that the click did
    // nothing while currentImage was null.
    m_window->imageZoom = 0.7;
    m_tools->fitWidthButton->click();
    QCOMPARE(m_window->imageZoom, 0.7);

    m_window->currentImage = QImage(2000, 1600, QImage::Format_RGB32);
    m_tools->fitWidthButton->click();
    QCOMPARE(m_window->imageZoom, 0.5);
    m_tools->fitHeightButton->click();
    QCOMPARE(m_window->imageZoom, 0.5);
}

void MainWindowInteractionTest::fileNavigationStaysInsideTheList()
{
    QTableView *list = m_window->ui->tb_file;
    m_tools->firstPageButton->click(); // empty list
    QVERIFY(!list->currentIndex().isValid());
    // No page on screen: the page steps wait for one, and so do undo and redo.
    for (QToolButton *step : {m_tools->firstPageButton, m_tools->previousPageButton, m_tools->nextPageButton,
                              m_tools->lastPageButton, m_tools->undoButton, m_tools->redoButton})
        QVERIFY2(!step->isEnabled(), qPrintable(step->toolTip()));

    loadFiles(3);
    // loadFiles only filled the table. It is showing a page that enables the step buttons, and a
    // disabled button would ignore the clicks below.
    m_window->loadFolder(m_files.path()); // shows the first page
    QVERIFY(!m_window->currentImage.isNull());
    for (QToolButton *step : {m_tools->firstPageButton, m_tools->previousPageButton, m_tools->nextPageButton,
                              m_tools->lastPageButton})
        QVERIFY2(step->isEnabled(), qPrintable(step->toolTip()));
    QVERIFY(!m_tools->undoButton->isEnabled()); // nothing edited yet
    m_tools->firstPageButton->click();
    QCOMPARE(list->currentIndex().row(), 0);
    // The steps select column 1, not the check column 0.
    QCOMPARE(list->currentIndex().column(), 1);
    // On the first row the step back stays where it is, neither wrapping to the last page nor
    // clearing the selection.
    m_tools->previousPageButton->click();
    QCOMPARE(list->currentIndex().row(), 0);
    m_tools->lastPageButton->click();
    QCOMPARE(list->currentIndex().row(), 2);
    m_tools->previousPageButton->click();
    QCOMPARE(list->currentIndex().row(), 1);
}

// Traced from 卷2-件2: the first step goes to its sibling 卷2-件1, the second to 卷1, passing over the
// parent 卷2, and the third stays on 卷1 because nothing lies before it.
void MainWindowInteractionTest::previousFolderSkipsTheParent()
{
    QStandardItemModel tree;
    for (const QString &name : {QStringLiteral("卷1"), QStringLiteral("卷2")}) {
        auto *folder = new QStandardItem(name);
        folder->appendRow(new QStandardItem(name + QStringLiteral("-件1")));
        folder->appendRow(new QStandardItem(name + QStringLiteral("-件2")));
        tree.appendRow(folder);
    }
    QTreeView *view = m_window->ui->tv_folder;
    view->setModel(&tree);
    const QModelIndex second = tree.index(1, 0);

    view->setCurrentIndex(tree.index(1, 0, second));
    m_window->gotoPreviousFolder();
    QCOMPARE(view->currentIndex(), tree.index(0, 0, second));
    m_window->gotoPreviousFolder(); // the first child: the folder above its parent, not the parent
    QCOMPARE(view->currentIndex(), tree.index(0, 0));
    m_window->gotoPreviousFolder(); // the first top-level folder
    QCOMPARE(view->currentIndex(), tree.index(0, 0));
    // The view does not own its model and this one is local, so it is taken off before it goes out
    // of scope.
    view->setModel(nullptr);
}

void MainWindowInteractionTest::dockFollowsItsVisibility()
{
    QAction *toggle = m_window->ui->action_view_shortcut;
    QDockWidget *dock = m_window->ui->dockWidget;
    // Sets a known start, whatever state the window gave the dock.
    dock->hide();
    toggle->trigger();
    QVERIFY(!dock->isHidden());
    QVERIFY(toggle->isChecked());
    toggle->trigger();
    QVERIFY(dock->isHidden());
    QVERIFY(!toggle->isChecked());
    // The check mark does not decide: a hidden dock is shown whatever the action said before.
    toggle->setChecked(true);
    // Triggering a checkable action flips its mark first, here to unchecked. The handler therefore
    // has to go by the dock, show it and set the mark again.
    toggle->trigger();
    QVERIFY(!dock->isHidden());
    QVERIFY(toggle->isChecked());
}

void MainWindowInteractionTest::canvasColourIsStoredUnlessCancelled()
{
    m_prompter->answerColour(QColor(QStringLiteral("#123456")));
    m_tools->canvasColourButton->click();
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::boardColor).toString(), QStringLiteral("#123456"));
    QCOMPARE(m_window->graphicsView->backgroundBrush().color(), QColor(QStringLiteral("#123456")));

    // An invalid QColor is what a cancelled colour dialog returns. It must leave the stored colour
    // alone.
    m_prompter->answerColour(QColor());
    m_tools->canvasColourButton->click();
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::boardColor).toString(), QStringLiteral("#123456"));

    // The two colours are stored in different forms: the canvas colour as #rrggbb, the image
    // background as decimal red, green and blue separated by commas. The imageBackgroundColor
    // variable has to follow the setting at once.
    m_prompter->answerColour(QColor(10, 20, 30));
    m_tools->backgroundSettingsAction->trigger();
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor).toString(), QStringLiteral("10,20,30"));
    QCOMPARE(imageBackgroundColor, QColor(10, 20, 30));

    // Each toolbar colour was a colour dialog starting from white, and each found its answer.
    QCOMPARE(m_prompter->prompts().size(), 3);
    for (const UiHelper::PromptRecord &prompt : m_prompter->prompts()) {
        QCOMPARE(prompt.kind, UiHelper::PromptKind::Colour);
        QCOMPARE(prompt.text, QStringLiteral("#ffffff"));
        QVERIFY(prompt.answered);
    }
    QCOMPARE(m_prompter->unanswered(), 0);
}

void MainWindowInteractionTest::marginToggleNeedsAPicture()
{
    m_tools->marginButton->click();
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("未打开图片"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    QVERIFY(!m_window->marginRect->isVisible());

    // Makes sure the button is unchecked whatever the refused click left behind, so that the next
    // click checks it and asks for the margins.
    m_tools->marginButton->setChecked(false);
    m_window->currentImage = QImage(200, 300, QImage::Format_RGB32);
    m_tools->marginButton->click();
    QVERIFY(m_window->marginRect->isVisible());
    m_tools->marginButton->click();
    QVERIFY(!m_window->marginRect->isVisible());
}

void MainWindowInteractionTest::alignmentAndCropAfterDeskewAreKept()
{
    // A first start writes the missing key as false.
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::slotWithCrop).toBool(), false);
    // toBool gives false for a missing key as well, so only isValid shows that the key was really
    // written.
    QVERIFY(SettingsHelper::getSettingsValue(SettingsKey::slotWithCrop).isValid());
    QVERIFY(!m_tools->cropAfterDeskewAction->isChecked());
    m_tools->cropAfterDeskewAction->trigger();
    QVERIFY(cropAfterDeskew);
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::slotWithCrop).toBool(), true);
    m_tools->cropAfterDeskewAction->trigger();
    QVERIFY(!cropAfterDeskew);

    // clearOutAlign takes the position of the chosen action in the group, so the third action
    // gives 2.
    m_tools->alignGroup->actions().at(2)->trigger();
    QCOMPARE(m_window->clearOutAlign, 2);
    QVERIFY(!m_tools->alignGroup->actions().at(0)->isChecked());
}

// names and codes run in parallel, one pair per row. Column 1 shows the name, and column 2 carries
// the command code under CommandRole, which also decides whether the row offers settings.
void MainWindowInteractionTest::batchTableListsTheActions()
{
    QTableView *table = m_window->ui->tb_action;
    auto *model = qobject_cast<ActionTableModel *>(table->model());
    QVERIFY(model);
    const QStringList names = {"自动纠斜", "去黑边", "区域清除", "向左旋转", "向右旋转", "旋转180°",
                               "水平翻转", "垂直翻转", "内容变浅", "内容加深", "红章加深", "图像调整",
                               "底色修改", "签注页码", "幅面调整", "DPI调整", "添加水印"};
    const QList<int> codes = {11, 56, 203, 1, 2, 3, 6, 7, 101, 100, 36, 46, 22, 43, 55, 54, 70};
    QCOMPARE(model->rowCount(), names.size());
    QStringList withSettings;
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(model->index(row, 1).data().toString(), names.at(row));
        const int code = model->index(row, 2).data(ActionTableModel::CommandRole).toInt();
        QCOMPARE(code, codes.at(row));
        if (ButtonDelegate::hasSettings(code))
            withSettings << names.at(row);
    }
    QCOMPARE(withSettings, (QStringList{"区域清除", "图像调整", "底色修改", "签注页码", "幅面调整", "DPI调整", "添加水印"}));
    QVERIFY(qobject_cast<ButtonDelegate *>(table->itemDelegateForColumn(2)));
    // Row 13 is 签注页码. It must come from the batch action, code 43, and not from the single-page
    // action of the same name.
    QCOMPARE(m_window->batchActions.at(13).source, m_tools->batchPageNumberAction);

    QVERIFY(table->horizontalHeader()->isHidden());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->columnWidth(0), 40);
    QCOMPARE(table->columnWidth(1), 150);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(table->dragEnabled());
    QCOMPARE(table->dragDropMode(), QAbstractItemView::InternalMove);
    QVERIFY(m_window->ui->btn_batch_process_cancel->isHidden());

    // Dragging the first row onto the fourth moves it there.
    QScopedPointer<QMimeData> drag(model->mimeData({model->index(0, 1)}));
    QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsDragEnabled);
    // Row and column -1 with a valid parent is how Qt reports a drop onto an item, not between
    // two. Row 0 ends up at row 3 and the rows between move up by one, so 去黑边 becomes the first.
    QVERIFY(model->dropMimeData(drag.data(), Qt::MoveAction, -1, -1, model->index(3, 1)));
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("自动纠斜"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("去黑边"));
}

void MainWindowInteractionTest::batchTableClicksToggleAndPreview()
{
    QTableView *table = m_window->ui->tb_action;
    QAbstractItemModel *model = table->model();
    QGraphicsRectItem *margin = m_window->marginRect;
    QGraphicsTextItem *pageNo = m_window->pageNoTextItem;

    // An invalid index must be ignored, neither toggling a row nor changing the preview.
    emit table->clicked(QModelIndex()); // "void index"
    emit table->clicked(model->index(0, 0));
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    emit table->clicked(model->index(0, 0));
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Clicks in column 1 preview what the row would place on the page, while column 0 toggles its
    // check.
    emit table->clicked(model->index(13, 1)); // batch page numbers
    QVERIFY(pageNo->isVisible());
    QVERIFY(!margin->isVisible());
    // Region clear shows the margins but leaves the page number from the previous click visible.
    // It takes a row with no preview, such as row 3, to hide both.
    emit table->clicked(model->index(2, 1)); // region clear
    QVERIFY(margin->isVisible());
    QVERIFY(pageNo->isVisible());
    emit table->clicked(model->index(3, 1)); // any other
    QVERIFY(!margin->isVisible());
    QVERIFY(!pageNo->isVisible());

    // While the top bar asks for the margins they stay.
    m_tools->marginButton->setChecked(true);
    margin->show();
    // Row 4 has no preview of its own and would hide the margins just as row 3 did. The checked
    // margin button is what keeps them.
    emit table->clicked(model->index(4, 1));
    QVERIFY(margin->isVisible());
}

void MainWindowInteractionTest::checkedFilesControlsFollowTheChecks()
{
    auto *menu = new QMenu(m_window->ui->btn_file_rename);
    menu->addAction(QStringLiteral("全部文件"));
    // The entry is enabled and disabled together with the delete and batch buttons, so it has to
    // sit in the rename button's menu before the checks change.
    QAction *checkedEntry = menu->addAction(QStringLiteral("勾选文件"));
    m_window->ui->btn_file_rename->setMenu(menu);
    // Nothing is checked at start: nothing to delete.
    QVERIFY(!m_window->ui->btn_file_del->isEnabled());
    QVERIFY(!m_window->ui->btn_batch_process_checked->isEnabled());
    loadFiles(3);

    m_window->checkAllFiles();
    QCOMPARE(m_window->fileTableModel->getCheckedFiles().size(), 3);
    QVERIFY(m_window->ui->btn_file_del->isEnabled());
    QVERIFY(m_window->ui->btn_batch_process_checked->isEnabled());
    QVERIFY(checkedEntry->isEnabled());

    m_window->uncheckAllFiles();
    QVERIFY(m_window->fileTableModel->getCheckedFiles().isEmpty());
    QVERIFY(!m_window->ui->btn_file_del->isEnabled());
    QVERIFY(!m_window->ui->btn_batch_process_checked->isEnabled());
    QVERIFY(!checkedEntry->isEnabled());

    // The check is set directly in the model here, so the controls are brought into line by an
    // explicit call.
    m_window->fileTableModel->toggleChecked(1);
    m_window->updateCheckedFilesControls();
    QVERIFY(m_window->ui->btn_file_del->isEnabled());
    QVERIFY(checkedEntry->isEnabled());

    // A folder loaded again has no checked row, and its controls say so.
    m_window->loadFolder(m_files.path());
    QVERIFY(m_window->fileTableModel->getCheckedFiles().isEmpty());
    QVERIFY(!m_window->ui->btn_file_del->isEnabled());
    QVERIFY(!m_window->ui->btn_batch_process_checked->isEnabled());
    QVERIFY(!checkedEntry->isEnabled());
    // Even pages of a list of one row: none, so still nothing to act on.
    for (int i = 2; i <= 3; ++i)
        QVERIFY(QFile::remove(m_files.filePath(QStringLiteral("%1.jpg").arg(i, 3, 10, QLatin1Char('0')))));
    m_window->loadFolder(m_files.path());
    m_window->checkEvenPages();
    QVERIFY(!m_window->ui->btn_file_del->isEnabled());
    // Pages count from 1, so the only row left, row 0, is page 1 and odd. The even choice found
    // nothing, this one checks it and enables deleting.
    m_window->checkOddPages();
    QVERIFY(m_window->ui->btn_file_del->isEnabled());
}

void MainWindowInteractionTest::customTitleIsAskedOncePerHold()
{
    QPushButton *title = m_window->ui->btn_title;
    // Pressing starts a 5000 ms timer and releasing stops it, so only a hold of the full time
    // leads to the prompt.
    emit title->pressed();
    QVERIFY(m_window->titleTimer.isActive());
    QCOMPARE(m_window->titleTimer.interval(), 5000);
    emit title->released(); // let go early: nothing asked
    QVERIFY(!m_window->titleTimer.isActive());
    QVERIFY(m_prompter->prompts().isEmpty());

    m_prompter->answerText(QStringLiteral("市档案馆"));
    emit title->pressed();
    // Restarts the window's own timer with a 1 ms interval, so the timeout takes its normal path
    // without the test waiting five seconds. QTRY_COMPARE then runs the event loop until the
    // prompt has been recorded.
    m_window->titleTimer.start(1); // the hold has lasted long enough
    QTRY_COMPARE(m_prompter->prompts().size(), 1);
    QCOMPARE(m_prompter->prompts().first().title, QStringLiteral("自定义标题"));
    QCOMPARE(title->text(), QStringLiteral("市档案馆"));
    QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::customerTitle).toString(), QStringLiteral("市档案馆"));
    // The prompt swallows the release; the timer must not ask again.
    QVERIFY(!m_window->titleTimer.isActive());

    emit title->pressed();
    // No answer is queued this time, which the prompter treats as a cancelled prompt.
    m_window->titleTimer.start(1); // cancelled: the title is cleared and stored empty
    QTRY_COMPARE(m_prompter->prompts().size(), 2);
    QCOMPARE(title->text(), QString());
    QVERIFY(SettingsHelper::getSettingsValue(SettingsKey::customerTitle).toString().isEmpty());
}

void MainWindowInteractionTest::saveButtonFollowsTheSaveMode()
{
    QVERIFY(m_tools->saveButton->isHidden());
    QAction *manual = nullptr;
    // The entry is found by its text among the menu's actions, so renaming it in the menu means
    // renaming it here.
    for (QAction *entry : m_window->ui->menu_set->findChildren<QAction *>()) {
        if (entry->text() == QStringLiteral("手动保存"))
            manual = entry;
    }
    QVERIFY(manual);
    manual->trigger();
    QVERIFY(!m_tools->saveButton->isHidden());
    // The stored mode would outlive this window, so it is set back for the windows built by later
    // tests.
    SettingsHelper::setSettingsValue(SettingsKey::saveMode, 1);
}

void MainWindowInteractionTest::folderShortcutsTakeTheirRecordedKeys()
{
    // Recorded before the window is rebuilt, since the folder shortcuts take their keys when it is
    // constructed.
    JsonUtil::setShortcutValue(QStringLiteral("ImageProcess"), QStringLiteral("上一目录"), QStringLiteral("Alt+Up"));
    // The old window is destroyed before the new one is made. Assigning directly would keep both
    // alive during construction. From here on m_tools no longer points to a live toolbar.
    m_window.reset();
    m_window = std::make_unique<MainWindow>();
    QShortcut *previous = nullptr;
    for (QShortcut *shortcut : m_window->findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(QStringLiteral("Alt+Up")))
            previous = shortcut;
    }
    QVERIFY(previous);
    QCOMPARE(previous->context(), Qt::WindowShortcut);

    QStandardItemModel tree;
    tree.appendRow(new QStandardItem(QStringLiteral("卷1")));
    tree.appendRow(new QStandardItem(QStringLiteral("卷2")));
    m_window->ui->tv_folder->setModel(&tree);
    m_window->ui->tv_folder->setCurrentIndex(tree.index(1, 0));
    // Emitting the signal runs the step without a key event, which would need an active window
    // with focus. The selection moves from 卷2 to 卷1.
    emit previous->activated();
    QCOMPARE(m_window->ui->tv_folder->currentIndex(), tree.index(0, 0));
    m_window->ui->tv_folder->setModel(nullptr);
    // Empties the record again, so later windows do not start with this key.
    JsonUtil::setShortcutValue(QStringLiteral("ImageProcess"), QStringLiteral("上一目录"), QString());
}

void MainWindowInteractionTest::rekeyedControlWorksAtOnceAndAfterRestart()
{
    auto *guide = m_window->findChild<ShortcutkeykeysSettingsDlg *>();
    QVERIFY(guide);
    // The guide lists the controls in the order of shortcutActions, so the index serves as its
    // row. The name check below confirms that the two still agree.
    const int row = m_window->shortcutActions.indexOf(m_tools->binaryButton);
    QVERIFY(row > 0);
    QCOMPARE(guide->tableView()->model()->index(row, 0).data().toString(), QStringLiteral("黑白"));

    // Has to be arranged before the click: the click opens the key dialog and does not return
    // until this callback has accepted it.
    onModal([](QWidget *dialog) {
        dialog->findChild<QKeySequenceEdit *>()->setKeySequence(QKeySequence(QStringLiteral("Alt+K")));
        qobject_cast<QDialog *>(dialog)->accept();
    });
    guide->keyButton(row)->click();

    // The new key must arrive in three places at once: on the control, in the guide's own button
    // and in the file. The last is what the rebuilt window below reads.
    QCOMPARE(m_tools->binaryButton->shortcut(), QKeySequence(QStringLiteral("Alt+K")));
    QCOMPARE(guide->keyButton(row)->text(), QStringLiteral("Alt+K"));
    QCOMPARE(storedShortcut(QStringLiteral("黑白")), QStringLiteral("Alt+K"));

    m_window.reset();
    m_window = std::make_unique<MainWindow>();
    QCOMPARE(m_window->imageToolbar->binaryButton->shortcut(), QKeySequence(QStringLiteral("Alt+K")));
}

void MainWindowInteractionTest::rekeyedFolderStepWorksAtOnce()
{
    auto *guide = m_window->findChild<ShortcutkeykeysSettingsDlg *>();
    QVERIFY(guide);
    const int row = m_window->shortcutActions.indexOf(m_tools->nextFolderButton);
    QVERIFY(row > 0);
    onModal([](QWidget *dialog) {
        dialog->findChild<QKeySequenceEdit *>()->setKeySequence(QKeySequence(QStringLiteral("Alt+N")));
        qobject_cast<QDialog *>(dialog)->accept();
    });
    guide->keyButton(row)->click();
    // The hidden button only stands in the guide: the window shortcut doing the step takes the key.
    QCOMPARE(m_window->nextFolderShortcut->key(), QKeySequence(QStringLiteral("Alt+N")));
    // Clears the stored key again, so that Alt+N does not carry over to later windows.
    JsonUtil::setShortcutValue(QStringLiteral("ImageProcess"), QStringLiteral("下一目录"), QString());
}

// 用户手册 without its manual beside the program, and 打开文件夹 where no file manager can be started,
// tell the operator instead of doing nothing.
void MainWindowInteractionTest::openingWithoutTheDesktopSaysSo()
{
    m_window->ui->action_help_doc->trigger();
    QCOMPARE(m_prompter->toasts().size(), 1);
    QVERIFY(m_prompter->toasts().last().message.startsWith(QStringLiteral("未找到用户手册")));
    QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#FF0000"));

    // With PATH pointing to an empty folder no program can be found by name, so opening the folder
    // has to fail. PATH is restored right after the click and before the checks, because a failed
    // check leaves the function at once.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir nothing;
    qputenv("PATH", nothing.path().toLocal8Bit());
    // Set directly, as the button needs only a folder to open and no loaded pages.
    m_window->currentFolderPath = m_files.path();
    m_window->ui->btn_folder_open->click();
    qputenv("PATH", path);
    QCOMPARE(m_prompter->toasts().size(), 2);
    QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("无法打开文件夹：系统中没有文件管理器"));
}

// Creates the QApplication that the widgets need before the test object is built. The .moc include
// below it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(MainWindowInteractionTest)
#include "tst_mainwindow_interaction.moc"
