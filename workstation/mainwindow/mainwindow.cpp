// The main window's construction, destruction, frameless behaviour, closing and settings menus.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "backgroundtask.h"
#include "databasetables.h"
#include "graphicsview.h"
#include "imageconvertdlg.h"
#include "imagetoolbar.h"
#include "imagecompresssetdlg.h"
#include "imageviewdlg.h"
#include "jsonutil.h"
#include "localclient.h"
#include "ocrcfgdlg.h"
#include "ocrengine.h"
#include "ofdview.h"
#include "processlist.h"
#include "projectqcmodel.h"
#include "qxtglobalshortcut.h"
#include "settingshelper.h"
#include "shortcutkeykeyssettingsdlg.h"
#include "staticdata.h"
#include "uihelper.h"
#include "usertempdirs.h"
#include "utils.h"
#include "waitingdlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString productTitle = QStringLiteral("Lumdex影像扫描加工系统");
const QString productVersion = QStringLiteral("1.3.5");
const QString logoPath = QStringLiteral(":/images/logo_vorn_kp.ico");
// Only a start value: registerOcrHotKey replaces it with the stored key whenever the settings hold
// one.
const QString defaultOcrHotKey = QStringLiteral("F1");

// This style and the vertical one go on the scroll bars of three panel scroll areas only. Where a
// widget's own sheet conflicts with the application sheet, the widget's own rules win.
const QString horizontalScrollBarStyle = QStringLiteral(
    "QScrollBar:horizontal {border: none;background: #F5F5F5;height: 10px;margin: 0px 20px 0px 20px;}"
    "QScrollBar::handle:horizontal {background: #CFCFCF;min-width: 20px;}"
    "QScrollBar::add-line:horizontal {border: none;background: none;}"
    "QScrollBar::sub-line:horizontal {border: none;background: none;}");
const QString verticalScrollBarStyle = QStringLiteral(
    "QScrollBar:vertical {border: none;background-color: #F5F5F5;width: 3px;margin: 0px 0px 0px 0px;}"
    "QScrollBar::handle:vertical {background-color: #CFCFCF;width: 3px;min-height: 20px;}"
    "QScrollBar::add-line:vertical {height: 0px;subcontrol-position: bottom;subcontrol-origin: margin;}"
    "QScrollBar::sub-line:vertical {height: 0px;subcontrol-position: top;subcontrol-origin: margin;}");

// The sheet is set on the application object, so it also reaches dialogs opened later. If the
// resource cannot be opened, the current look stays and nothing is reported.
void applyApplicationStyleSheet()
{
    QFile css(QStringLiteral(":/qss/normalstyle.css"));
    if (css.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
}

// The parent owns the button; placing it in a layout and connecting its click are left to the
// caller.
QToolButton *pageStepButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setFixedSize(32, 32);
    return button;
}

// An empty label that takes up spare width. One at each end of a row keeps the widgets between
// them centred.
QLabel *expandingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return label;
}

} // namespace

// Builds the window in dependency order: the form first, then settings, then the containers and
// the panels that fill them, then the layouts that need the finished widgets. Moving a step up can
// hand a later one a null pointer, since most widget members start as nullptr.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , localClient(new LocalClient)
    , projectQcModel(new ProjectQcModel)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose);
    // Adds to the existing flags rather than replacing them. With the system title bar gone,
    // moving and maximising are done by the mouse handlers further down.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    const QPixmap logo(logoPath);
    ui->lb_logo->setPixmap(logo);
    qApp->setWindowIcon(QIcon(logoPath));
    ui->widget_scan_count->hide();

    ensureDatabaseTables();
    applyApplicationStyleSheet();

    // The V is added here, so the version constant holds only digits and dots.
    const QString title = productTitle + QStringLiteral("V") + productVersion;
    setWindowTitle(title);
    ui->lb_title->setText(title);
    ui->lb_title->setStyleSheet(QStringLiteral("color: rgb(18, 60, 128);"));

    // The prompt comes after the button has been held for 5000 ms; an earlier release stops the
    // timer and nothing is asked.
    connect(ui->btn_title, &QPushButton::pressed, this, [this] { titleTimer.start(5000); });
    connect(ui->btn_title, &QPushButton::released, &titleTimer, &QTimer::stop);
    connect(&titleTimer, &QTimer::timeout, this, &MainWindow::showTitleDialog);
    ui->btn_title->setText(SettingsHelper::getSettingsValue(SettingsKey::customerTitle).toString());

    ui->checkBox_constantScan->hide();
    prepareTempFolder();
    startOcrEngine();
    registerOcrHotKey();
    // Bound before loadSettings, so that this first load is mirrored into the image library as
    // well.
    bindImageSettings();
    SettingsHelper::loadSettings();
    applyImageBackgroundColor();

    JsonUtil::init();
    shortcutRecords = imageProcessShortcuts;

    // The three containers must exist before initImageToolbar, and before the layout of the image
    // page puts them in their order.
    buildImageToolContainers();
    buildPageNavigationBar();

    ofdView = new OfdView(ui->page_ofd);
    ui->page_ofd->layout()->addWidget(ofdView);
    ui->stackedWidget->setCurrentWidget(ui->page_ofd);

    initSettingsMenus();
    initImageToolbar();
    initFileView();
    initActions();

    // A scan request leaves the window as a signal, and each way it can end comes back through a
    // slot of its own.
    connect(this, &MainWindow::sigStartScanByClient, localClient.get(), &LocalClient::startScan);
    connect(localClient.get(), &LocalClient::sigScanFinished, this, &MainWindow::onScanFinished);
    connect(localClient.get(), &LocalClient::sigNoAnswer, this, &MainWindow::onScanNotAnswered);
    connect(localClient.get(), &LocalClient::sigServerSilent, this, &MainWindow::onScanServerSilent);
    connect(localClient.get(), &LocalClient::sigPortTaken, this, &MainWindow::onScanPortTaken);
    connect(localClient.get(), &LocalClient::sigKeyRefused, this, &MainWindow::onScanKeyRefused);

    initScanner();
    initEntryButtons();

    buildImageView();
    initScene();

    imageViewDlg = new ImageViewDlg(this);
    // Ticks are mirrored both ways between the file table and the thumbnail view. These
    // connections must follow the init steps above: fileTableModel starts as null, and a connect
    // from a null sender makes no connection.
    connect(fileTableModel, &FileTableModel::sigFileCheckStateChanged, imageViewDlg,
            &ImageViewDlg::setFileChecked);
    connect(imageViewDlg, &ImageViewDlg::sigFileCheckStateChanged, fileTableModel,
            QOverload<QString, bool>::of(&FileTableModel::setChecked));
    connect(imageViewDlg, &ImageViewDlg::sigFileCheckStateChanged, this,
            &MainWindow::updateCheckedFilesControls);
    connect(fileTableModel, &FileTableModel::currentDirPathChanged, this, [this](QString dirPath, int filesort) {
        // The thumbnails follow a folder change only while their view is switched on. The checked
        // paths go along with the folder, so both lists can show the same ticks.
        if (ui->btn_file_view->isChecked())
            imageViewDlg->refreshView(dirPath, filesort, fileTableModel->getCheckedFilePaths());
    });
    ui->page_thumb->layout()->addWidget(imageViewDlg);

    // The order of the calls is the order from top to bottom. Adding the widgets also makes
    // page_image their parent, and so the owner of the containers and the view, which were created
    // without one.
    auto *imageLayout = new QVBoxLayout(ui->page_image);
    imageLayout->setSpacing(0);
    imageLayout->addWidget(imageToolFrame);
    imageLayout->addWidget(imageToolBar);
    imageLayout->addWidget(regionToolPanel);
    imageLayout->addWidget(graphicsView);
    imageLayout->addWidget(pageNavBar);

    // The menus sit at the top of the left pane; a desktop's global menu must not take them.
    ui->menuBar->setNativeMenuBar(false);
    // The cast is unchecked: the left pane must keep a vertical box layout in the form, or this
    // line has undefined behaviour. Index 0 puts the menus above everything else in the pane.
    static_cast<QVBoxLayout *>(ui->widget_left->layout())->insertWidget(0, ui->menuBar);
    ui->centralwidget->layout()->setContentsMargins(0, 0, 0, 0);
    ui->centralwidget->layout()->setSpacing(0);

    // Built after the init steps because it is handed the list of registered controls.
    auto *guide = new ShortcutkeykeysSettingsDlg(shortcutActions);
    ui->verticalLayout_4->addWidget(guide);
    // A key changed in the guide for a folder step moves to the window shortcut that does the work.
    connect(guide, &ShortcutkeykeysSettingsDlg::shortcutChanged, this,
            [this](QObject *control, const QKeySequence &key) {
                if (imageToolbar && control == imageToolbar->previousFolderButton && previousFolderShortcut)
                    previousFolderShortcut->setKey(key);
                if (imageToolbar && control == imageToolbar->nextFolderButton && nextFolderShortcut)
                    nextFolderShortcut->setKey(key);
            });
    // The guide waits in its dock until the operator asks for it through "视图 › 快捷键视图".
    ui->dockWidget->hide();
    // Keeps the menu tick in step with the hidden dock. setChecked emits toggled but not
    // triggered, so a handler on triggered does not run here.
    ui->action_view_shortcut->setChecked(false);
    buildStatusLabels();

    // removeTab takes a page off the tab widget without deleting it, so the pointers to its
    // editors stay valid. Each index is looked up afresh because a removal shifts the tabs behind
    // it.
    ui->widget_right->removeTab(ui->widget_right->indexOf(ui->tab_fj));
    ui->widget_right->removeTab(ui->widget_right->indexOf(ui->tab_entry));
    ui->widget_right->removeTab(ui->widget_right->indexOf(ui->tab_record));
    ui->widget_right->setCurrentWidget(ui->tab_sanner);
    ui->action_dict->setVisible(false);
    ui->action_archive_temp->setVisible(false);
    ui->btn_folder_new_auto->hide();

    loadOcrConfig();

    for (QScrollArea *area : {ui->scrollArea_aj, ui->scrollArea_jn, ui->scrollArea_ywyj}) {
        area->horizontalScrollBar()->setStyleSheet(horizontalScrollBarStyle);
        area->verticalScrollBar()->setStyleSheet(verticalScrollBarStyle);
    }
    updateControlStates();
    // Comes last, so that an offer made here finds the window fully built.
    offerUnfinishedBatchUndo();
}

MainWindow::~MainWindow()
{
    if (scanServerProcess) {
        // kill does not wait for the process to end. The wait blocks for at most 30 seconds, so
        // that the QProcess is not dropped while its program still runs.
        scanServerProcess->kill();
        scanServerProcess->waitForFinished(30000);
        scanServerProcess->deleteLater();
        scanServerProcess = nullptr;
    }
    // Frees only the structure of pointers; the widgets are children of the window and go with its
    // base class. From here on ui is null, so nothing that runs later in the destruction may use
    // it.
    ui.reset();
    // reportToolProcess is left alone on purpose: a running report tool outlives the workstation.
}

// Missing tables do not stop the start: a failure is logged and the window opens all the same.
void MainWindow::ensureDatabaseTables()
{
    if (!createMissingDatabaseTables())
        qWarning() << "database tables incomplete";
}

// The "vorn" work folder lives in the user's private temp root, never in the shared /tmp, so no
// other user can point it at the operator's files before it is emptied.
void MainWindow::prepareTempFolder()
{
    const QString root = vorn::userTempRoot();
    qDebug() << "临时目录为：" << root;
    // With an empty root the path below would become "/vorn" at the top of the file system, and an
    // existing folder there would be emptied.
    if (root.isEmpty())
        return;
    const QString folder = root + QStringLiteral("/vorn");
    // A folder left by an earlier run is emptied and kept; otherwise userTempDir is asked for it.
    if (QFileInfo::exists(folder))
        Utils::clearDir(folder);
    else
        vorn::userTempDir(QStringLiteral("vorn"));
}

// A failed engine start is not fatal. The operator sees a red toast, and the rest of the window is
// built as usual.
void MainWindow::startOcrEngine()
{
    if (!initOcrEngine()) {
        qWarning() << "paddleOcr 初始化失败";
        UiHelper::showToast(QStringLiteral("OCR模块启动失败"), QStringLiteral("#FF0000"), QStringLiteral("#FFFFFF"));
    } else {
        qInfo() << "paddleOcr 初始化成功";
    }
}

// The two settings are read independently, and each replaces its default only when a value is
// stored. A stored key text counts even when it is empty, so the default key applies only when
// nothing was ever stored.
void MainWindow::registerOcrHotKey()
{
    QString keyText = defaultOcrHotKey;
    const QVariant enabled = SettingsHelper::getSettingsValue(SettingsKey::ocrEnabled);
    if (enabled.isValid())
        ocrShortcutEnabled = enabled.toBool();
    const QVariant hotKey = SettingsHelper::getSettingsValue(SettingsKey::ocrHotkey);
    if (hotKey.isValid())
        keyText = hotKey.toString();

    ocrShortcut = new QxtGlobalShortcut(this);
    // Connected whether or not the start-up key could be had: a later change of key must capture.
    connect(ocrShortcut, &QxtGlobalShortcut::activated, this, [this] {
        // The first test keeps a second press from opening another capture over the one on screen.
        // The second is read at each press, so a later change of the switch counts without
        // connecting again.
        if (!screenCaptureOpen && ocrShortcutEnabled)
            startScreenCapture();
    });
    ocrShortcut->setShortcut(QKeySequence(keyText, QKeySequence::NativeText));
    ocrShortcut->setEnabled(ocrShortcutEnabled);
    // The caption reads the key back from the shortcut object instead of repeating the stored
    // text. The ampersand makes the key's first character the menu's mnemonic, so with F1 it is F.
    if (ocrShortcutEnabled)
        ui->menu_ocr->setTitle(QStringLiteral("OCR截屏工具 &") + ocrShortcut->shortcut().toString(QKeySequence::PortableText));
    else
        ui->menu_ocr->setTitle(QStringLiteral("OCR截屏工具（已禁用）"));
    ui->action_ocr->setChecked(ocrShortcutEnabled);
}

// Leaves imageBackgroundColor as it was in two cases: no setting is stored, or its text does not
// give a valid colour.
void MainWindow::applyImageBackgroundColor()
{
    const QVariant value = SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor);
    if (!value.isValid())
        return;
    qInfo() << "init bgcolor" << value;
    const QColor color = SettingsHelper::colorFromSettingsText(value.toString());
    if (!color.isValid())
        return;
    qInfo() << "init bgcolor" << color;
    imageBackgroundColor = color;
}

void MainWindow::buildImageToolContainers()
{
    imageToolFrame = new QFrame;
    // A layout constructed with a widget installs itself on that widget and is owned by it, so no
    // pointer is kept. The same holds for the region panel below.
    new QHBoxLayout(imageToolFrame);
    imageToolBar = new QToolBar;
    regionToolPanel = new QFrame;
    regionToolPanel->setFixedHeight(50);
    regionToolPanel->setStyleSheet(QStringLiteral("background-color:#c0c0c0;"));
    new QHBoxLayout(regionToolPanel);
}

// currentPageIndex counts from 0 and the spin box from 1. The step buttons do not call showPage
// themselves: they move the index and set the box, whose valueChanged signal then shows the page.
void MainWindow::buildPageNavigationBar()
{
    pageNavBar = new QFrame;
    pageNavBar->setFixedHeight(50);
    auto *layout = new QHBoxLayout(pageNavBar);
    QToolButton *previous = pageStepButton(QStringLiteral("<"), QStringLiteral("上一页"), pageNavBar);
    QToolButton *next = pageStepButton(QStringLiteral(">"), QStringLiteral("下一页"), pageNavBar);
    pageSpinBox = new QSpinBox(pageNavBar);
    pageCountLabel = new QLabel(pageNavBar);
    layout->addWidget(expandingLabel(pageNavBar));
    layout->addWidget(previous);
    layout->addWidget(pageSpinBox);
    layout->addWidget(pageCountLabel);
    layout->addWidget(next);
    layout->addWidget(expandingLabel(pageNavBar));

    connect(pageSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &MainWindow::showPage);
    connect(previous, &QToolButton::clicked, this, [this] {
        // With five pages and index 2, a step back gives index 1, sets the box to 2 and so runs
        // showPage(2). At index 0 nothing happens.
        if (currentPageIndex > 0) {
            --currentPageIndex;
            pageSpinBox->setValue(currentPageIndex + 1);
        }
    });
    connect(next, &QToolButton::clicked, this, [this] {
        // With five pages the last index is 4, and 4 < 4 stops the step. With no pages the test is
        // 0 < -1, which fails too. setValue clamps to the range of the box, so that range has to
        // cover pageCount.
        if (currentPageIndex < pageCount - 1) {
            ++currentPageIndex;
            pageSpinBox->setValue(currentPageIndex + 1);
        }
    });
    pageNavBar->hide();
}

void MainWindow::buildImageView()
{
    // A view does not own its scene: the window does, or the scene and its page stay behind it.
    scene = new QGraphicsScene(this);
    graphicsView = new GraphicsView;
    QString boardColor = SettingsHelper::getSettingsValue(SettingsKey::boardColor).toString();
    // The default is also written back, so the setting holds a colour from the first start on.
    if (boardColor.isEmpty()) {
        boardColor = SettingsKey::boardColorDefault;
        SettingsHelper::setSettingsValue(SettingsKey::boardColor, boardColor);
    }
    graphicsView->setBackgroundBrush(QBrush(QColor(boardColor), Qt::SolidPattern));
    graphicsView->setScene(scene);

    connect(graphicsView, &GraphicsView::wheelModified, this, [this](int delta) {
        // The limit is tested before the step, so the wheel can pass it by one step: from 2.5 it
        // still goes to 2.55, and from 0.1 down to about 0.05, where it stops. The zoom therefore
        // never reaches zero this way.
        if (delta > 0) {
            if (imageZoom <= 2.5)
                imageZoom += 0.05;
        } else if (imageZoom >= 0.1) {
            imageZoom -= 0.05;
        }
        // The argument keeps the zoom just chosen; otherwise the redraw could fit the page to the
        // view again.
        updateImageView(true);
    });
    connect(graphicsView, &GraphicsView::roiFinished, this, &MainWindow::on_roiFinished);
}

void MainWindow::buildStatusLabels()
{
    QStatusBar *bar = ui->statusbar;
    imagePathLabel = new QLabel(bar);
    imagePathLabel->setAlignment(Qt::AlignCenter);
    imageDpiLabel = new QLabel(bar);
    imageColorLabel = new QLabel(bar);
    imageSizeLabel = new QLabel(bar);
    imageZoomLabel = new QLabel(bar);
    // The fixed width keeps these columns in place as their texts change. The path label is left
    // out because file paths vary too much in length.
    for (QLabel *label : {imageDpiLabel, imageColorLabel, imageSizeLabel, imageZoomLabel})
        label->setFixedWidth(150);
    bar->addWidget(imageSizeLabel);
    bar->addWidget(imageColorLabel);
    bar->addWidget(imageDpiLabel);
    bar->addWidget(imageZoomLabel);
    bar->addWidget(imagePathLabel);
    armedToolLabel = new QLabel(bar);
    armedToolLabel->setObjectName(QStringLiteral("armedToolLabel"));
    armedToolLabel->setStyleSheet(QStringLiteral("color: #0000FF; font-weight: bold;"));
    armedToolLabel->hide();
    // A permanent widget sits at the right end and is not covered by temporary status messages,
    // which hide the labels added with addWidget.
    bar->addPermanentWidget(armedToolLabel);
    bar->show();
}

// The press-and-hold on the customer title asks once per hold: the timer stops before the
// modal prompt, which would otherwise swallow the button's release and ask again every 5 s.
void MainWindow::showTitleDialog()
{
    titleTimer.stop();
    const QString text = UiHelper::getLineText(QStringLiteral("自定义标题"));
    ui->btn_title->setText(text);
    // Stored under the key the constructor reads, so the title is back at the next start.
    SettingsHelper::setSettingsValue(SettingsKey::customerTitle, text);
}

// ---------------------------------------------------------------- settings menus

void MainWindow::initSettingsMenus()
{
    // Save modes in the settings: 1 saves automatically, 2 saves on a page turn, 3 saves by hand.
    // The handler recognises an entry by its caption, so a changed caption must be changed in the
    // list and in the comparison alike.
    QMenu *saveMenu = ui->menu_set->addMenu(QStringLiteral("保存设置"));
    auto *saveGroup = new QActionGroup(saveMenu);
    saveGroup->setExclusive(true);
    const QStringList saveCaptions = {QStringLiteral("手动保存"), QStringLiteral("全自动保存"),
                                      QStringLiteral("翻页自动保存")};
    // Any value other than 3 or 1 ticks the page-turn entry, so exactly one entry is ticked
    // whatever is stored.
    const QString checkedSave = saveMode == 3 ? saveCaptions.at(0)
                                : saveMode == 1 ? saveCaptions.at(1)
                                                : saveCaptions.at(2);
    for (const QString &caption : saveCaptions) {
        QAction *action = saveMenu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(caption == checkedSave);
        saveGroup->addAction(action);
    }
    connect(saveGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        const QString caption = action->text();
        const int mode = caption == QStringLiteral("手动保存") ? 3 : caption == QStringLiteral("翻页自动保存") ? 2 : 1;
        SettingsHelper::setSettingsValue(SettingsKey::saveMode, mode);
        // The new mode is passed on directly, so the save button follows the choice without a read
        // of saveMode.
        showSaveMode(mode);
    });

    QMenu *showMenu = ui->menu_set->addMenu(QStringLiteral("图像显示设置"));
    auto *showGroup = new QActionGroup(showMenu);
    showGroup->setExclusive(true);
    const QString fitCaption = QStringLiteral("翻页后自适应屏幕");
    for (const QString &caption : {fitCaption, QStringLiteral("翻页后保持缩放比例")}) {
        QAction *action = showMenu->addAction(caption);
        action->setCheckable(true);
        // Compares two truth values so that one line serves both entries. With showMode 2 the fit
        // entry gets true == true and is ticked, the other true == false. With showMode 1 the fit
        // entry gets false == true, and the other false == false is ticked.
        action->setChecked((showMode == 2) == (caption == fitCaption));
        showGroup->addAction(action);
    }
    // The caption is captured by value because the local variable is gone by the time an entry is
    // clicked.
    connect(showGroup, &QActionGroup::triggered, this, [fitCaption](QAction *action) {
        qDebug() << "showActionGroup checked: " << action->text();
        SettingsHelper::setSettingsValue(SettingsKey::showMode, action->text() == fitCaption ? 2 : 1);
        qDebug() << "showMode is " << showMode;
    });

    QAction *compression = ui->menu_set->addAction(QStringLiteral("图像压缩设置"));
    connect(compression, &QAction::triggered, this, [] {
        ImageCompressSetDlg dialog;
        dialog.exec();
    });
    QAction *ocr = ui->menu_set->addAction(QStringLiteral("ocr设置"));
    connect(ocr, &QAction::triggered, this, [this] {
        OcrCfgDlg dialog;
        // A save made while the dialog is still open takes effect through this signal; the load
        // after exec covers a dialog closed by accepting it.
        connect(&dialog, &OcrCfgDlg::configSaved, this, &MainWindow::loadOcrConfig);
        if (dialog.exec())
            loadOcrConfig();
    });
}

// The image toolbar's save button is one of the registered controls, named "保存".
void MainWindow::showSaveMode(int mode)
{
    for (QObject *control : qAsConst(shortcutActions)) {
        if (control->property("actionName").toString() != QStringLiteral("保存"))
            continue;
        if (auto *widget = qobject_cast<QWidget *>(control))
            widget->setVisible(mode != 1);
        else if (auto *action = qobject_cast<QAction *>(control))
            action->setVisible(mode != 1);
    }
}

// ---------------------------------------------------------------- frameless window

bool MainWindow::inTitleRow(const QPoint &windowPos) const
{
    return QRect(QPoint(0, 0), ui->widget_top->size()).contains(windowPos);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Subtracting the frame's corner turns the screen position into a window position. With the
    // window at (100, 50), a press at (300, 60) gives (200, 10), which starts a drag if the row
    // reaches that far.
    if (event->button() == Qt::LeftButton && inTitleRow(event->globalPos() - frameGeometry().topLeft())) {
        m_dragPosition = event->globalPos();
        m_dragging = true;
    }
    event->ignore();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && !isMaximized()) {
        // Moves the window by the distance since the last event and then stores the new position,
        // so each stretch counts once. From (300, 60) to (310, 65) the window shifts by 10 and 5.
        // A maximised window stays where it is.
        move(pos() + event->globalPos() - m_dragPosition);
        m_dragPosition = event->globalPos();
    }
    event->ignore();
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // No title row test here: a drag must end wherever the button is let go.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->ignore();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so that press
// starts no drag.
void MainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && inTitleRow(event->globalPos() - frameGeometry().topLeft())) {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    }
    event->ignore();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11)
        qDebug() << "F11";
}

// Hands each message to the base class unchanged. The long result type is the Qt 5 signature; Qt 6
// declares qintptr, and the override would no longer compile there.
bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    return QMainWindow::nativeEvent(eventType, message, result);
}

// Connected by its name when setupUi runs, like the other button slots here. Renaming the button
// or the slot breaks the link without a compile error.
void MainWindow::on_btn_hide_clicked()
{
    showMinimized();
}

void MainWindow::on_btn_max_clicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// Ends the scan server this workstation started (with its process group) and any orphan of our
// own scan server program of this user; nothing of other users or of other programs.
void MainWindow::on_btn_close_clicked()
{
    // The question and the edits come before anything is ended, so a refusal at either point
    // leaves the window and the scan server as they were. closeEvent would check the edits too,
    // but only after the server had gone.
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("确认要退出系统吗？")) != QMessageBox::Ok)
        return;
    if (!savePendingEdits())
        return;
    endScanServer();
    close();
    qApp->exit(0);
}

// A task manager, a shutdown or the end of the session: nobody may be there to answer a question,
// and what follows the signal may be a kill. So the scan server goes first, at once; a running job
// is asked to stop, and the window closes once none runs, a question or dialog on screen being
// answered with its cancel. An edit 翻页自动保存 writes is written; one 手动保存 would ask about stays
// unsaved.
void MainWindow::endOnSignal(int signalNumber)
{
    qWarning() << "ending on signal" << signalNumber;
    endScanServer();
    taskCancelled = true;
    taskIscanceled = true;
    // A repeated signal ends the scan server and sets the cancel flags again, but must not start a
    // second chain of closeOnceIdle calls.
    if (endingOnSignal)
        return;
    endingOnSignal = true;
    closeOnceIdle();
}

// Looks at the topmost modal window, deals with that one alone, and comes back through a timer
// until none is left. Only then are the edits settled and the window closed.
void MainWindow::closeOnceIdle()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (qobject_cast<WaitingDlg *>(modal)) {
        // A job's own wait closes only when the job has returned.
        QTimer::singleShot(100, this, &MainWindow::closeOnceIdle);
        return;
    }
    if (modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        // The dialog's exec can return only after control has gone back to the event loop, so the
        // next look is queued instead of made at once. It may then find another dialog that was
        // underneath.
        QTimer::singleShot(0, this, &MainWindow::closeOnceIdle);
        return;
    }
    // In mode 3 savePendingEdits would ask a question. Clearing the flag first keeps both the call
    // below and the one in closeEvent from asking it.
    if (editsPending && saveMode == 3) {
        qWarning() << "manual-save edits left unsaved at the end:" << currentFilePath;
        editsPending = false;
    }
    // The result is ignored on purpose of ending: a failed write does not hold up the close, and
    // exit leaves the event loop even if closeEvent refuses.
    savePendingEdits();
    close();
    qApp->exit(0);
}

// A close from the window system arrives here without passing on_btn_close_clicked, so the edits
// are checked here as well. Ignoring the event keeps the window open.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!savePendingEdits()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::on_btn_scanner_par_clicked()
{
}
