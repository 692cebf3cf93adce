// The image toolbar: building it, registering its controls and what each control does.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "filetablemodel.h"
#include "graphicsview.h"
#include "imagecoloursetdlg.h"
#include "imagemergedialog.h"
#include "imagesplitdlg.h"
#include "imagetoolbar.h"
#include "pagemarginsetdlg.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "uihelper.h"
#include "utils.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QDebug>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace {

// The region tools and the codes they arm.
const int ocrRegionCode = 80;
// These codes are repeated as literals in registerImageToolbarControls(), so a changed value has
// to be changed in both places.
const int clearInsideCode = 26;
const int clearOutsideCode = 27;
const int cropCode = 53;
const int redSealCode = 36;
const int blueSealCode = 37;
const int copyRegionCode = 60;
const int fourPointCode = 17;
const int lineDeskewCode = 12;

// Selection modes of the image view.
const int selectNone = 0;
// Passed on to GraphicsView::setRoiEnabled() by setViewSelection(); selectNone also clears the
// armed tool's name.
const int selectRectangle = 1;
const int selectLine = 3;

// The two values registerShortcutAction() stores as actionType.
const QString toolButtonKind = QStringLiteral("QToolButton");
const QString actionKind = QStringLiteral("QAction");

// Compares the text kept under data key 0. QGraphicsScene::items() lists the topmost item first,
// so of several items with the same role the uppermost is returned; null when there is none.
QGraphicsItem *sceneItemWithRole(QGraphicsScene *scene, const QString &role)
{
    for (QGraphicsItem *item : scene->items()) {
        if (item->data(0).toString() == role)
            return item;
    }
    return nullptr;
}

} // namespace

// The standard colour dialog, starting from white, without parent or title; invalid when cancelled.
QColor chooseColour()
{
    return UiHelper::getColour(Qt::white);
}

// Expects shortcutRecords and saveMode to be filled already, since both are read here. The toolbar
// object comes first because registration and the three connect methods all reach their controls
// through imageToolbar.
void MainWindow::initImageToolbar()
{
    imageToolbar = new ImageToolbar(imageToolFrame, imageToolBar, regionToolPanel, this);
    ImageToolbar *const t = imageToolbar;

    t->saveButton->setVisible(saveMode != 1);
    const QVariant withCrop = SettingsHelper::getSettingsValue(SettingsKey::slotWithCrop);
    // The first run stores the default. withCrop still holds the invalid value read before, and
    // toBool() turns that into false, so the member and the stored setting agree.
    if (!withCrop.isValid())
        SettingsHelper::setSettingsValue(SettingsKey::slotWithCrop, false);
    cropAfterDeskew = withCrop.toBool();
    // setChecked() does not emit triggered, so restoring the mark never writes the setting back.
    t->cropAfterDeskewAction->setChecked(cropAfterDeskew);

    registerImageToolbarControls();

    // The folder steps act through window shortcuts; their hidden buttons only stand in the guide.
    previousFolderShortcut = new QShortcut(QKeySequence(shortcutRecords.value(QStringLiteral("上一目录"))), this);
    // Fires while this window is active, whichever child has the focus.
    previousFolderShortcut->setContext(Qt::WindowShortcut);
    connect(previousFolderShortcut, &QShortcut::activated, this, &MainWindow::gotoPreviousFolder);
    nextFolderShortcut = new QShortcut(QKeySequence(shortcutRecords.value(QStringLiteral("下一目录"))), this);
    nextFolderShortcut->setContext(Qt::WindowShortcut);
    connect(nextFolderShortcut, &QShortcut::activated, this, &MainWindow::gotoNextFolder);

    connectViewCommands();
    connectRegionTools();
    connectImageCommands();
    // Only four-point correction shows this panel, so it starts hidden.
    regionToolPanel->hide();
}

// The order is the order of the shortcut guide.
void MainWindow::registerImageToolbarControls()
{
    ImageToolbar *const t = imageToolbar;
    // Name and code are both needed to identify an entry: 92 appears three times, 90 twice and
    // "签注页码" twice. The codes here are only stamped on the controls as properties; what a click
    // runs is set separately in the connect methods, so a new control needs an entry here and a
    // connection there.
    const struct
    {
        // The common base, so that buttons and actions fit in one table.
        QObject *control;
        const char *name;
        int code;
    } controls[] = {
        {t->ocrButton, "OCR", 80},
        {t->saveButton, "保存", 90},
        {t->undoButton, "撤销", 90},
        {t->redoButton, "回退", 91},
        {t->firstPageButton, "跳转到首页", 92},
        {t->lastPageButton, "跳转到最后页", 92},
        {t->previousPageButton, "上一页", 92},
        {t->nextPageButton, "下一页", 93},
        {t->previousFolderButton, "上一目录", 0},
        {t->nextFolderButton, "下一目录", 0},
        {t->originalSizeButton, "原始尺寸", 0},
        {t->fitScreenButton, "自适应屏幕", 0},
        {t->fitWidthButton, "自适应宽度", 0},
        {t->fitHeightButton, "自适应高度", 0},
        {t->clearInsideButton, "去除框内", 26},
        {t->clearOutsideButton, "去除框外", 27},
        {t->regionClearButton, "区域清除", 203},
        {t->rotateLeftAction, "向左旋转", 1},
        {t->rotateRightAction, "向右旋转", 2},
        {t->rotate180Action, "旋转180°", 3},
        {t->autoDeskewAction, "自动纠斜", 11},
        {t->lineDeskewAction, "拉线纠斜", 12},
        {t->deskewLeftAction, "左纠斜1°", 13},
        {t->deskewRightAction, "右纠斜1°", 14},
        {t->flipHorizontalAction, "水平翻转", 6},
        {t->flipVerticalAction, "垂直翻转", 7},
        {t->autoCorrectAction, "自动校正", 16},
        {t->clearBackgroundAction, "去背景色", 21},
        {t->blackBorderAction, "去黑边", 56},
        {t->contentLighterAction, "内容变浅", 101},
        {t->contentDeeperAction, "内容加深", 100},
        {t->redSealAction, "红章加深", 36},
        {t->blueSealAction, "蓝章加深", 37},
        {t->colourAdjustButton, "图像调整", 46},
        {t->binaryButton, "黑白", 51},
        {t->backgroundColourButton, "底色修改", 22},
        {t->pageNumberAction, "签注页码", 42},
        {t->batchPageNumberAction, "签注页码", 43},
        {t->watermarkButton, "添加水印", 70},
        {t->cropAction, "图像裁剪", 53},
        {t->dpiAction, "DPI调整", 54},
        {t->pageSizeAction, "幅面调整", 55},
        {t->copyRegionAction, "框选复制", 60},
        {t->pasteAction, "粘贴", 61},
        {t->mergeAction, "拼接", 66},
        {t->splitAction, "分割", 67},
    };
    for (const auto &entry : controls) {
        // The cast yields null for anything that is not a QAction, and such an entry is recorded
        // as a tool button.
        const QString kind = qobject_cast<QAction *>(entry.control) ? actionKind : toolButtonKind;
        registerShortcutAction(entry.control, QString::fromUtf8(entry.name), kind, entry.code);
    }
}

void MainWindow::connectViewCommands()
{
    ImageToolbar *const t = imageToolbar;
    connect(t->saveButton, &QToolButton::clicked, this, &MainWindow::saveCurrentImage);
    connect(t->undoButton, &QToolButton::clicked, this, &MainWindow::undoImageOperation);
    connect(t->redoButton, &QToolButton::clicked, this, &MainWindow::redoImageOperation);
    connect(t->firstPageButton, &QToolButton::clicked, this, [this] { selectFileRow(0); });
    connect(t->lastPageButton, &QToolButton::clicked, this, [this] {
        // With an empty list this asks for row -1, which selectFileRow() ignores.
        selectFileRow(fileTableModel->rowCount() - 1);
    });
    connect(t->previousPageButton, &QToolButton::clicked, this, [this] {
        // Without a current file the row is -1, so the test below rejects that case as well as the
        // first row.
        const int row = ui->tb_file->currentIndex().row();
        if (row > 0)
            selectFileRow(row - 1);
    });
    connect(t->nextPageButton, &QToolButton::clicked, this, &MainWindow::gotoNextFile);

    connect(t->originalSizeButton, &QToolButton::clicked, this, [this] {
        // The commands that choose imageZoom themselves pass true to updateImageView(); fit to
        // screen sets no zoom and passes false.
        imageZoom = 1.0;
        updateImageView(true);
    });
    connect(t->fitScreenButton, &QToolButton::clicked, this, [this] { updateImageView(false); });
    connect(t->fitWidthButton, &QToolButton::clicked, this, [this] {
        // A null image has width 0, which would make the division below meaningless.
        if (currentImage.isNull())
            return;
        // Leaves 60 pixels of the viewport free: a viewport 1260 wide and an image 2400 wide give
        // (1260 - 60) / 2400 = 0.5.
        imageZoom = float(graphicsView->viewport()->width() - 60) / float(currentImage.width());
        updateImageView(true);
    });
    connect(t->fitHeightButton, &QToolButton::clicked, this, [this] {
        if (currentImage.isNull())
            return;
        // The same rule on the height: a viewport 860 high and an image 1600 high give (860 - 60)
        // / 1600 = 0.5.
        imageZoom = float(graphicsView->viewport()->height() - 60) / float(currentImage.height());
        updateImageView(true);
    });
    connect(t->canvasColourButton, &QToolButton::clicked, this, [this] {
        const QColor colour = chooseColour();
        if (!colour.isValid())
            return;
        // Stored as #rrggbb text, unlike the comma-separated form setBackgroundColor() uses.
        SettingsHelper::setSettingsValue(SettingsKey::boardColor, colour.name());
        graphicsView->setBackgroundBrush(QBrush(colour, Qt::SolidPattern));
    });
    connect(t->marginButton, &QToolButton::clicked, this, [this](bool checked) {
        if (currentImage.isNull()) {
            Utils::showToast(QStringLiteral("未打开图片"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
            return;
        }
        if (marginRect)
            marginRect->setVisible(checked);
    });
    connect(t->marginPreviewAction, &QAction::triggered, this, &MainWindow::previewPageMargins);
    connect(ui->action_view_shortcut, &QAction::triggered, this, &MainWindow::toggleShortcutGuide);
}

void MainWindow::connectRegionTools()
{
    ImageToolbar *const t = imageToolbar;
    // Builds a handler for a checkable control: checking it arms the code, unchecking disarms. The
    // inner lambda copies code, because it outlives this call. The handlers hang on clicked and
    // triggered, which setChecked() does not emit, so updateCheckedButton() cannot set them off
    // again.
    const auto toggleTool = [this](int code) {
        return [this, code](bool checked) {
            if (checked)
                armRegionTool(code);
            else
                disarmRegionTool();
        };
    };
    connect(t->ocrButton, &QToolButton::clicked, this, toggleTool(ocrRegionCode));
    connect(t->clearInsideButton, &QToolButton::clicked, this, toggleTool(clearInsideCode));
    connect(t->clearOutsideButton, &QToolButton::clicked, this, toggleTool(clearOutsideCode));
    // One connection serves the whole group; the chosen action carries its value in the "align"
    // property.
    connect(t->alignGroup, &QActionGroup::triggered, this, [this](QAction *chosen) {
        clearOutAlign = chosen->property("align").toInt();
        qDebug() << "clearOutArea align changed:" << clearOutAlign;
    });
    // toggleTool is a local of this method, so it is captured by value; a reference would dangle
    // once the method returns.
    connect(t->cropAction, &QAction::triggered, this, [this, toggleTool](bool checked) {
        qDebug() << "acCropChecked" << checked;
        toggleTool(cropCode)(checked);
    });
    // The seal tools arm on every trigger and have no uncheck path. Their codes match none of the
    // four check controls, so arming one clears those marks.
    connect(t->redSealAction, &QAction::triggered, this, [this] { armRegionTool(redSealCode); });
    connect(t->blueSealAction, &QAction::triggered, this, [this] { armRegionTool(blueSealCode); });
    connect(t->lineDeskewAction, &QAction::triggered, this, [this] {
        processImgOperation(lineDeskewCode, false, QVariant());
        // Goes straight to setViewSelection(), because armRegionTool() would select a rectangle
        // instead of a line.
        setViewSelection(selectLine);
    });
    connect(t->copyRegionAction, &QAction::triggered, this, [this] {
        // Set before the selection because setViewSelection() reads it. Code 60 belongs to none of
        // the controls it looks for, so the cursor is a plain cross and no tool name is shown.
        pendingRegionOp = copyRegionCode;
        setViewSelection(selectRectangle);
    });
    connect(t->pasteAction, &QAction::triggered, this, &MainWindow::pasteRoiImage);
    connect(t->fourPointAction, &QAction::triggered, this, &MainWindow::startFourPointCorrection);
    connect(t->cancelRegionButton, &QPushButton::clicked, this, &MainWindow::cancelRoiTool);
    connect(t->confirmRegionButton, &QPushButton::clicked, this, &MainWindow::confirmRoi);
}

void MainWindow::connectImageCommands()
{
    ImageToolbar *const t = imageToolbar;
    // Builds a handler that runs one operation code with no extra argument; the code is copied
    // into the lambda, which outlives this method. Operations that need a value, such as 46 and
    // 22, have their own handlers below.
    const auto operation = [this](int code) {
        return [this, code] { processImgOperation(code, true, QVariant()); };
    };
    connect(t->regionClearButton, &QToolButton::clicked, this, operation(203));
    connect(t->regionMarginsAction, &QAction::triggered, this, &MainWindow::setPageMargins);
    connect(t->rotateLeftAction, &QAction::triggered, this, operation(1));
    connect(t->rotateRightAction, &QAction::triggered, this, operation(2));
    connect(t->rotate180Action, &QAction::triggered, this, operation(3));
    connect(t->autoDeskewAction, &QAction::triggered, this, operation(11));
    connect(t->deskewLeftAction, &QAction::triggered, this, operation(13));
    connect(t->deskewRightAction, &QAction::triggered, this, operation(14));
    // Captures nothing, so cropAfterDeskew is shared state and not a field of one window. Storing
    // it here lets initImageToolbar() restore it at the next start.
    connect(t->cropAfterDeskewAction, &QAction::triggered, this, [](bool checked) {
        cropAfterDeskew = checked;
        SettingsHelper::setSettingsValue(SettingsKey::slotWithCrop, checked);
    });
    connect(t->flipHorizontalAction, &QAction::triggered, this, operation(6));
    connect(t->flipVerticalAction, &QAction::triggered, this, operation(7));
    connect(t->autoCorrectAction, &QAction::triggered, this, operation(16));
    connect(t->backgroundSettingsAction, &QAction::triggered, this, &MainWindow::setBackgroundColor);
    connect(t->clearBackgroundAction, &QAction::triggered, this, operation(21));
    connect(t->blackBorderAction, &QAction::triggered, this, operation(56));
    connect(t->contentLighterAction, &QAction::triggered, this, operation(101));
    connect(t->contentDeeperAction, &QAction::triggered, this, operation(100));
    // Runs the same operation as contentDeeperAction.
    connect(t->textDeepenButton, &QToolButton::clicked, this, operation(100));
    connect(t->colourSettingsAction, &QAction::triggered, this, [this] {
        ImageColourSetDlg dialog;
        dialog.setImage(currentMat);
        dialog.exec();
    });
    connect(t->colourAdjustButton, &QToolButton::clicked, this, [this] {
        // Read at the click, not at connection time, so the operation uses the values in force at
        // that moment. The list order is contrast, brightness, saturation.
        const stColourParam &colour = appSettings.colour;
        processImgOperation(46, true, QVariantList{colour.contrast, colour.brightness, colour.saturation});
    });
    connect(t->binaryButton, &QToolButton::clicked, this, operation(51));
    connect(t->backgroundColourButton, &QToolButton::clicked, this, [this] {
        const QColor colour = chooseColour();
        // A cancelled dialog gives an invalid colour and the page is left alone.
        if (colour.isValid())
            processImgOperation(22, true, colour);
    });
    connect(t->pageNumberAction, &QAction::triggered, this, &MainWindow::addPageNumber);
    connect(t->batchPageNumberAction, &QAction::triggered, this, &MainWindow::batchAddPageNumbers);
    connect(t->watermarkSettingsAction, &QAction::triggered, this, &MainWindow::editWatermarkParameters);
    connect(t->watermarkButton, &QToolButton::clicked, this, operation(70));
    connect(t->dpiAction, &QAction::triggered, this, &MainWindow::setImageDpi);
    connect(t->pageSizeAction, &QAction::triggered, this, &MainWindow::setPageSize);
    // Both work on the files: the shown page's edits are settled first.
    connect(t->mergeAction, &QAction::triggered, this, [this] {
        // A false result abandons the command before the dialog is created. The same guard stands
        // before splitting.
        if (!savePendingEdits(true))
            return;
        ImageMergeDialog dialog(currentFolderPath);
        // Only an accepted dialog triggers the reload; after a cancel the list and the shown page
        // stay as they are.
        if (dialog.exec() == QDialog::Accepted)
            reloadFolderAndReshow();
    });
    connect(t->splitAction, &QAction::triggered, this, [this] {
        if (!savePendingEdits(true))
            return;
        ImageSplitDlg dialog(currentFilePath);
        if (dialog.exec() == QDialog::Accepted)
            reloadFolderAndReshow();
    });
}

// Sets all four marks from one comparison each, so a code that matches none, such as 0 or 36,
// clears them all. setChecked() emits neither clicked nor triggered, so no tool is armed or
// disarmed from here.
void MainWindow::updateCheckedButton(int code)
{
    qDebug() << "MainWindow::updateCheckedButton" << code;
    imageToolbar->ocrButton->setChecked(code == ocrRegionCode);
    imageToolbar->clearInsideButton->setChecked(code == clearInsideCode);
    imageToolbar->clearOutsideButton->setChecked(code == clearOutsideCode);
    imageToolbar->cropAction->setChecked(code == cropCode);
}

// At most one of the four region check controls stays checked: the one whose code was armed.
void MainWindow::armRegionTool(int code)
{
    // Code and check marks must be in place before setViewSelection(), which reads both to pick
    // cursor and label. For 53 the crop action is checked first, and only then is its icon found
    // for the cursor.
    pendingRegionOp = code;
    updateCheckedButton(code);
    setViewSelection(selectRectangle);
}

// Leaves the check marks alone: after a click the control has already unchecked itself, and
// disarmPageTools() clears them separately.
void MainWindow::disarmRegionTool()
{
    pendingRegionOp = 0;
    setViewSelection(selectNone);
}

// Switches the view's selection mode and makes cursor and label tell which tool is armed. A tool
// is named only when its code is pending and its control is checked; otherwise name stays empty,
// which means a cross cursor and a hidden label. With selectNone the search is skipped, so the
// label goes away even if a control is still checked.
void MainWindow::setViewSelection(int mode)
{
    if (!graphicsView)
        return;
    QIcon picture;
    QString name;
    if (imageToolbar && mode != selectNone) {
        const ImageToolbar *t = imageToolbar;
        if (pendingRegionOp == ocrRegionCode && t->ocrButton->isChecked()) {
            picture = t->ocrButton->icon();
            // The OCR button is named by its tooltip, the other three by their text.
            name = t->ocrButton->toolTip();
        } else if (pendingRegionOp == clearInsideCode && t->clearInsideButton->isChecked()) {
            picture = t->clearInsideButton->icon();
            name = t->clearInsideButton->text();
        } else if (pendingRegionOp == clearOutsideCode && t->clearOutsideButton->isChecked()) {
            picture = t->clearOutsideButton->icon();
            name = t->clearOutsideButton->text();
        } else if (pendingRegionOp == cropCode && t->cropAction->isChecked()) {
            picture = t->cropAction->icon();
            name = t->cropAction->text();
        }
    }
    // An empty name, not an empty icon, decides for the cross cursor.
    graphicsView->setRoiEnabled(mode, name.isEmpty() ? QCursor(Qt::CrossCursor) : GraphicsView::toolCursor(picture));
    if (!armedToolLabel)
        return;
    armedToolLabel->setText(name.isEmpty() ? QString() : QStringLiteral("已选工具：") + name.trimmed());
    armedToolLabel->setVisible(!name.isEmpty());
}

// Region OCR only reads the page, so it may stay armed from page to page.
void MainWindow::disarmPageTools()
{
    // Does nothing until both toolbar and view exist, as updateCheckedButton() uses imageToolbar
    // without a test.
    if (!imageToolbar || !graphicsView)
        return;
    // Both conditions count: a pending OCR code whose button is no longer checked is disarmed like
    // the rest.
    if (pendingRegionOp == ocrRegionCode && imageToolbar->ocrButton->isChecked())
        return;
    disarmRegionTool();
    updateCheckedButton(0);
}

// Making a row current in the file list shows its file through the list's own row handling.
void MainWindow::selectFileRow(int row)
{
    // The callers rely on this check: "first page" passes 0 and "last page" passes -1 when the
    // list is empty.
    if (row < 0 || row >= fileTableModel->rowCount())
        return;
    // Choosing the row and column already current emits no change, so the page is not loaded
    // again; code that wants a reload calls on_tb_file_row_changed() directly.
    ui->tb_file->selectionModel()->setCurrentIndex(fileTableModel->index(row, 1),
                                                   QItemSelectionModel::SelectCurrent);
}

// The folder above in the tree, or from a first child the sibling above its parent: the parent
// itself is never chosen.
void MainWindow::gotoPreviousFolder()
{
    qDebug() << "上一目录";
    const QModelIndex current = ui->tv_folder->currentIndex();
    const int row = current.row();
    // No current folder gives row -1.
    if (row < 0)
        return;
    QModelIndex target;
    if (row > 0) {
        // Column 0 is used whichever column is current.
        target = current.sibling(row - 1, 0);
    } else {
        const QModelIndex parent = current.parent();
        // The first child of a parent in row 2 leads to row 1 on the parent's level. If the parent
        // is itself in row 0, sibling(-1, 0) is invalid and the selection stays; a first folder at
        // the top level has no valid parent and stays too.
        if (parent.isValid())
            target = parent.sibling(parent.row() - 1, 0);
    }
    if (target.isValid())
        ui->tv_folder->setCurrentIndex(target);
}

// Swaps the toolbar for the region panel and puts the four dots on the page's corners. The work
// ends through confirmRoi() or cancelRoiTool(), which the panel's buttons are connected to.
void MainWindow::startFourPointCorrection()
{
    imageToolbar->clearInsideButton->setChecked(false);
    imageToolbar->cropAction->setChecked(false);
    imageToolbar->clearOutsideButton->setChecked(false);
    pendingRegionOp = fourPointCode;
    // The dots take the place of a drawn region, so rectangle and line selection are switched off.
    setViewSelection(selectNone);
    // Keeps other toolbar commands from starting meanwhile. This method does not enable the
    // toolbar again.
    imageToolBar->setEnabled(false);
    regionToolPanel->show();

    QSizeF size;
    if (QGraphicsItem *page = sceneItemWithRole(scene, QStringLiteral("bg")))
        size = page->boundingRect().size();
    // Clockwise from the top left, indexed by the number a dot keeps under data key 1. On a page
    // of 800 by 600, dot 0 goes to (0, 0), dot 1 to (800, 0), dot 2 to (800, 600) and dot 3 to (0,
    // 600).
    const QPointF corners[] = {{0, 0}, {size.width(), 0}, {size.width(), size.height()}, {0, size.height()}};
    for (QGraphicsItem *item : scene->items()) {
        // An item without this value reads as 0, so the role test below is what keeps other items
        // from being moved to the first corner. The range test guards the array access.
        const int corner = item->data(1).toInt();
        if (item->data(0).toString() == QStringLiteral("dot") && corner >= 0 && corner < 4)
            item->setPos(corners[corner]);
    }
    // Shown last, so the dots appear already in place.
    graphicsView->setDotVisible(true);
}

// Shows the margin rectangle for as long as the modal dialog is open, passing each change on to
// onMarginChanged(). Afterwards the rectangle stays only if the margin button is checked.
void MainWindow::previewPageMargins()
{
    if (marginRect)
        marginRect->show();
    PageMarginSetDlg dialog;
    connect(&dialog, &PageMarginSetDlg::sigMarginChanged, this, &MainWindow::onMarginChanged);
    if (dialog.exec() == QDialog::Accepted) {
        const QModelIndex current = ui->tb_file->currentIndex();
        // Called directly with the same index twice, because making the current row current again
        // would emit nothing. This shows the page anew after accepting.
        on_tb_file_row_changed(current, current);
    }
    if (marginRect && !marginPreviewWanted())
        marginRect->hide();
}

// Runs the folder's and then the file's row handler by hand, since neither current index has to
// change for the files on disk to be different.
void MainWindow::reloadFolderAndReshow()
{
    // Taken before the folder handler runs, which may refill the list and lose the current row.
    const int row = ui->tb_file->currentIndex().row();
    const QModelIndex folder = ui->tv_folder->currentIndex();
    on_tv_folder_row_changed(folder, folder);
    // Looked up afresh after the reload. If the list has shrunk, say from six files to four while
    // row 5 was shown, the index is invalid and no page is shown again; the same holds for row -1.
    const QModelIndex file = fileTableModel->index(row, 1);
    if (file.isValid())
        on_tb_file_row_changed(file, file);
}

// The dock's visibility decides, not the check mark the trigger has just flipped.
void MainWindow::toggleShortcutGuide()
{
    // isHidden() is about the dock itself: it stays false when the dock is merely out of sight
    // because its window is.
    const bool show = ui->dockWidget->isHidden();
    ui->action_view_shortcut->setChecked(show);
    ui->dockWidget->setVisible(show);
}

void MainWindow::setBackgroundColor()
{
    const QColor colour = chooseColour();
    if (!colour.isValid())
        return;
    // Stored as decimal parts, so white becomes "255,255,255". The member set below makes the
    // colour count at once, without reading the setting again.
    SettingsHelper::setSettingsValue(SettingsKey::imageBackgroundColor,
                                     QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
    imageBackgroundColor = colour;
}
