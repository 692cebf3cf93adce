/*
 * The window around the preview widget: menus, tool bars, page box, scale box and printing
 * progress. Commands go down to the widget or the engine, and their signals come back to update
 * the controls; where a control would answer its own update, a flag here or in the widget breaks
 * the circle. exec runs the window modally on its own event loop, which closeEvent ends. Geometry
 * and tool bar state are read when the window is built or given other settings, and written when
 * it closes or its tool bar is toggled.
 */
#include "previewreportwindow.h"

#include "ui_previewreportwindow.h"

#include "basedesignintf.h"
#include "fonteditorwidget.h"
#include "librarysettings.h"
#include "pagedesignintf.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "tabulonconstants.h"
#include "tabulondialogs.h"
#include "textalignmenteditorwidget.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>

namespace Tabulon {

namespace {

// Both restoreSetting and writeSetting use this group; under another name, stored window positions
// would no longer be found.
const char settingsGroup[] = "PreviewWindow";

} // namespace

// The order of the steps matters. The format bars need the widget's scene, the scale box gets its
// first value before its signal is connected, and the stored state is restored once all tool bars
// exist.
PreviewReportWindow::PreviewReportWindow(ReportEngine *report, QWidget *parent, QSettings *settings,
                                         Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_ui(std::make_unique<Ui::PreviewReportWindow>()),
      m_report(report), m_settings(settings)
{
    m_ui->setupUi(this);
    // Kept apart from m_ui because setEditModeButtonVisible can delete this tool bar; later uses
    // test this pointer first.
    m_editModeTools = m_ui->editModeTools;
    connectActions();
    buildProgressArea();

    setWindowTitle(QStringLiteral("%1 Preview").arg(QLatin1String(libraryName)));
    setWindowIcon(QIcon(QStringLiteral(":/report/images/kalvit.ico")));
    buildPageNavigator();
    m_ui->editModeTools->hide();
    m_ui->actionShowMessages->setVisible(false);

    m_previewWidget = new PreviewReportWidget(report, this);
    setCentralWidget(m_previewWidget);
    layout()->setContentsMargins(1, 1, 1, 1);

    connect(m_previewWidget, &PreviewReportWidget::pageChanged, this,
            &PreviewReportWindow::slotPageChanged);
    connect(m_previewWidget->scene(), &QGraphicsScene::selectionChanged, this,
            &PreviewReportWindow::slotSelectionChanged);
    connect(m_previewWidget, &PreviewReportWidget::onSave, this, &PreviewReportWindow::onSave);
    ReportEnginePrivate *engine = report->d_ptr();
    connect(engine, &ReportEnginePrivate::printingStarted, this,
            &PreviewReportWindow::slotPrintingStarted);
    connect(engine, &ReportEnginePrivate::pagePrintingFinished, this,
            &PreviewReportWindow::slotPagePrintingFinished);
    connect(engine, &ReportEnginePrivate::printingFinished, this,
            &PreviewReportWindow::slotPrintingFinished);

    buildFormatBars();
    buildScaleBox();

    connect(m_ui->actionShowMessages, &QAction::triggered, this, &PreviewReportWindow::slotShowErrors);
    connect(m_previewWidget, &PreviewReportWidget::scalePercentChanged, this,
            &PreviewReportWindow::slotScalePercentChanged);
    connect(m_scaleBox, &QComboBox::currentTextChanged, this,
            &PreviewReportWindow::scaleComboboxChanged);
    connect(m_previewWidget, &PreviewReportWidget::pageChanged, this,
            &PreviewReportWindow::slotCurrentPageChanged);
    connect(m_previewWidget, &PreviewReportWidget::itemInserted, this,
            &PreviewReportWindow::slotItemInserted);

    // restoreState matches tool bars by object name, so they must have been built and named by
    // now. It may hide the main tool bar, which is why the icon is updated afterwards.
    restoreSetting();
    updateToolbarIcon();
}

PreviewReportWindow::~PreviewReportWindow()
{
    // The preview widget and its scene go after this part of the window: they must not reach the
    // window's slots any more (the widget's view moves back to the top when its scene goes, which
    // announces a page change from whatever page was shown).
    m_previewWidget->scene()->disconnect(this);
    m_previewWidget->disconnect(this);
    // Settings handed in by the caller stay the caller's; only those that settings() opened are
    // deleted.
    if (m_ownsSettings)
        delete m_settings;
}

// A slot listed here must not also carry an on_<action>_triggered name, or it would be connected
// twice and run twice for each click.
void PreviewReportWindow::connectActions()
{
    // The other actions reach their slots by name (on_<action>_<signal>).
    const QList<QPair<QAction *, void (PreviewReportWindow::*)()>> plain = {
        {m_ui->actionPrint, &PreviewReportWindow::slotPrint},
        {m_ui->actionPriorPage, &PreviewReportWindow::slotPriorPage},
        {m_ui->actionNextPage, &PreviewReportWindow::slotNextPage},
        {m_ui->actionZoomIn, &PreviewReportWindow::slotZoomIn},
        {m_ui->actionZoomOut, &PreviewReportWindow::slotZoomOut},
        {m_ui->actionFirst_Page, &PreviewReportWindow::slotFirstPage},
        {m_ui->actionLast_Page, &PreviewReportWindow::slotLastPage},
        {m_ui->actionPrint_To_PDF, &PreviewReportWindow::slotPrintToPDF},
        {m_ui->actionInsertTextItem, &PreviewReportWindow::slotInsertNewTextItem},
        {m_ui->actionSelection_Mode, &PreviewReportWindow::slotActivateItemSelectionMode},
        {m_ui->actionDelete_Item, &PreviewReportWindow::slotDeleteSelectedItems},
    };
    for (const auto &entry : plain)
        connect(entry.first, &QAction::triggered, this, entry.second);
    connect(m_ui->actionClosePreview, &QAction::triggered, this, &QWidget::close);
}

void PreviewReportWindow::buildProgressArea()
{
    m_progressArea = new QWidget(this);
    auto *layout = new QHBoxLayout(m_progressArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(tr("Printing"), m_progressArea));
    m_progressBar = new QProgressBar(m_progressArea);
    m_progressBar->setMaximumWidth(100);
    // Limits the bar to one line of text, so that the status bar does not grow when printing
    // starts.
    m_progressBar->setMaximumHeight(QFontMetrics(m_ui->statusbar->font()).height());
    layout->addWidget(m_progressBar);
    auto *cancel = new QToolButton(m_progressArea);
    cancel->setIcon(QIcon(QStringLiteral(":/report/images/closebox")));
    cancel->setAutoRaise(true);
    connect(cancel, &QToolButton::clicked, this, &PreviewReportWindow::slotCancelPrinting);
    layout->addWidget(cancel);
    m_ui->statusbar->addPermanentWidget(m_progressArea, 0);
    // Shown only between slotPrintingStarted and slotPrintingFinished; closeEvent relies on this
    // to tell whether printing is running.
    m_progressArea->hide();
}

void PreviewReportWindow::buildPageNavigator()
{
    m_pageNavigator = new QSpinBox(this);
    // A wide provisional range; showPageCount narrows it to the real number of pages.
    m_pageNavigator->setMaximum(10000000);
    m_pageNavigator->setPrefix(tr("Page: "));
    m_pageNavigator->setMinimumWidth(120);
    m_ui->toolBar->insertWidget(m_ui->actionNextPage, m_pageNavigator);
    connect(m_pageNavigator, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &PreviewReportWindow::slotPageNavigatorChanged);
}

void PreviewReportWindow::buildFormatBars()
{
    PageDesignIntf *page = m_previewWidget->scene();
    m_fontEditor = new FontEditorWidgetForPage(page, tr("Font"), this);
    // saveState and restoreState identify tool bars by these names, so changing one loses that
    // bar's stored position.
    m_fontEditor->setObjectName(QStringLiteral("fontTools"));
    m_fontEditor->setIconSize(m_ui->toolBar->iconSize());
    m_textAlignmentEditor = new TextAlignmentEditorWidgetForPage(page, tr("Text align"), this);
    m_textAlignmentEditor->setObjectName(QStringLiteral("textAlignmentTools"));
    m_textAlignmentEditor->setIconSize(m_ui->toolBar->iconSize());
    addToolBar(Qt::TopToolBarArea, m_fontEditor);
    addToolBar(Qt::TopToolBarArea, m_textAlignmentEditor);
}

void PreviewReportWindow::buildScaleBox()
{
    m_scaleBox = new QComboBox(this);
    m_scaleBox->setEditable(true);
    m_ui->toolBar->insertWidget(m_ui->actionZoomOut, m_scaleBox);
    for (int percent = 10; percent <= 300; percent += 10)
        m_scaleBox->addItem(QStringLiteral("%1%").arg(percent));
    // Entry 4 is 50 %, the scale the preview widget starts with. The box is not connected yet, so
    // this does not set a zoom.
    m_scaleBox->setCurrentIndex(4);
}

QToolBar *PreviewReportWindow::editModeTools() const
{
    return m_editModeTools;
}

// ---- what the engine configures ----

void PreviewReportWindow::setPreviewPageBackgroundColor(const QColor &color)
{
    m_previewWidget->setPreviewPageBackgroundColor(color);
}

// Opens the library's own settings on first use if none were given. The window keeps ownership, so
// callers must not delete the result.
QSettings *PreviewReportWindow::settings()
{
    if (!m_settings) {
        m_settings = openLibrarySettings().release();
        m_ownsSettings = true;
    }
    return m_settings;
}

void PreviewReportWindow::setSettings(QSettings *settings)
{
    if (m_ownsSettings)
        delete m_settings;
    // A null pointer is allowed: restoreSetting then goes through settings(), which opens the
    // library's settings and marks them as owned again.
    m_settings = settings;
    m_ownsSettings = false;
    restoreSetting();
}

void PreviewReportWindow::setPages(PreviewReportWidget::Pages pages)
{
    m_previewWidget->setPages(pages);
    showPageCount(pages.size());
}

void PreviewReportWindow::setPages(const StoredPages &pages)
{
    m_previewWidget->setPages(pages);
    showPageCount(pages.size());
}

void PreviewReportWindow::showPageCount(int count)
{
    // Matches the widget, which keeps its former pages when it is given an empty set.
    if (count == 0)
        return;
    m_pageNavigator->setSuffix(tr(" of %1").arg(count));
    m_pageNavigator->setMinimum(1);
    // Narrowing the range can change the value by itself: a box at 7 drops to 3 when only three
    // pages come in, and is then set to 1. Such changes reach the widget like typed ones, so the
    // widget must have its new pages first.
    m_pageNavigator->setMaximum(count);
    m_pageNavigator->setValue(1);
}

void PreviewReportWindow::setErrorMessages(const QStringList &messages)
{
    // Only offers the command; the messages stay hidden until the user switches them on.
    m_ui->actionShowMessages->setVisible(true);
    m_previewWidget->setErrorMessages(messages);
}

void PreviewReportWindow::setMenuVisible(bool value)
{
    m_ui->menubar->setVisible(value);
}

void PreviewReportWindow::setStatusBarVisible(bool value)
{
    m_ui->statusbar->setVisible(value);
}

void PreviewReportWindow::setToolBarVisible(bool value)
{
    m_ui->toolBar->setVisible(value);
    updateToolbarIcon();
}

void PreviewReportWindow::setEditModeButtonVisible(bool value)
{
    m_ui->actionEdit_Mode->setVisible(value);
    // Hiding the button removes the edit tool bar for good. Making the button visible again later
    // does not bring the bar back.
    if (!value && m_editModeTools)
        delete m_editModeTools.data();
}

void PreviewReportWindow::setPrintButtonVisible(bool value)
{
    m_ui->actionPrint->setVisible(value);
}

void PreviewReportWindow::setSaveToFileButtonVisible(bool value)
{
    m_ui->actionSaveToFile->setVisible(value);
}

void PreviewReportWindow::setPrintToPdfButtonVisible(bool value)
{
    m_ui->actionPrint_To_PDF->setVisible(value);
}

void PreviewReportWindow::setPrintMenuEnabled(bool value)
{
    m_ui->menuReport->setEnabled(value);
}

void PreviewReportWindow::setPreviewScaleType(ScaleType scaleType, int percent)
{
    // The window keeps its own copy because setting pages overwrites the widget's scale type.
    // showEvent applies this copy once the window is shown.
    m_previewScaleType = scaleType;
    m_previewScalePercent = percent;
    m_previewWidget->setScaleType(scaleType, percent);
}

void PreviewReportWindow::reloadPreview()
{
    m_previewWidget->refreshPages();
}

// ---- the modal run ----

int PreviewReportWindow::exec()
{
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    // Closing must not delete the window while its own loop still runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Modality has to be set before show() to take effect.
    setAttribute(Qt::WA_ShowModal, true);
    show();
    const int result = m_eventLoop.exec();
    // Takes over the deletion that was switched off above. After it no member may be touched,
    // hence the result held in a local; a window with this attribute must have been created with
    // new.
    if (deleteOnClose)
        delete this;
    return result;
}

void PreviewReportWindow::closeEvent(QCloseEvent *event)
{
    // The progress bar is on screen only while printing runs, so it serves as the sign for it.
    if (m_progressBar->isVisible()) {
        Dialogs::critical(this, tr("Attention"), tr("The printing is in process"));
        event->ignore();
    } else {
        event->accept();
    }
    // A refused close still ends the run: the loop returns once the printing has.
    writeSetting();
    // Without a running exec this has no effect, so a window opened with show() closes the same
    // way.
    m_eventLoop.exit(0);
}

void PreviewReportWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The restored state may have brought the format bars back, so their visibility is set again
    // from the edit mode button.
    showFormatBars(m_ui->actionEdit_Mode->isChecked());
    if (m_editModeTools)
        m_editModeTools->hide();
    // A fit is worked out from the size of the view, which is not settled while the window is
    // being built.
    m_previewWidget->applyScaleType(m_previewScaleType, m_previewScalePercent);
}

// ---- settings ----

void PreviewReportWindow::restoreSetting()
{
    QSettings *store = settings();
    store->beginGroup(QLatin1String(settingsGroup));
    const QVariant geometry = store->value(QStringLiteral("Geometry"));
    // With no stored geometry, or one Qt refuses, the window takes 80 % of the primary screen with
    // a margin of 10 % on each side: on 1920 x 1080 that is 1536 x 864 at 192, 108.
    if (!geometry.isValid() || !restoreGeometry(geometry.toByteArray())) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        resize(int(screen.width() * 0.8), int(screen.height() * 0.8));
        move(int(screen.width() * 0.1), int(screen.height() * 0.1));
    }
    const QVariant state = store->value(QStringLiteral("State"));
    if (state.isValid())
        restoreState(state.toByteArray(), 0);
    // The settings may belong to the caller, so the group must be closed again, or the caller's
    // later keys would land inside it.
    store->endGroup();
}

void PreviewReportWindow::writeSetting()
{
    QSettings *store = settings();
    store->beginGroup(QLatin1String(settingsGroup));
    store->setValue(QStringLiteral("Geometry"), saveGeometry());
    store->setValue(QStringLiteral("State"), saveState(0));
    store->endGroup();
}

void PreviewReportWindow::updateToolbarIcon()
{
    // isHidden rather than isVisible: before the window is shown isVisible is false for every
    // child, and the constructor already calls this.
    m_ui->actionShow_Toolbar->setIcon(QIcon(m_ui->toolBar->isHidden()
                                                ? QStringLiteral(":/report/images/not_checked.png")
                                                : QStringLiteral(":/report/images/checked.png")));
}

void PreviewReportWindow::on_actionShow_Toolbar_triggered()
{
    m_ui->toolBar->setVisible(m_ui->toolBar->isHidden());
    updateToolbarIcon();
    writeSetting();
}

// ---- page, zoom and file commands ----

void PreviewReportWindow::slotPrint()
{
    m_previewWidget->print();
}

void PreviewReportWindow::slotPrintToPDF()
{
    m_previewWidget->printToPDF();
}

void PreviewReportWindow::on_actionSaveToFile_triggered()
{
    m_previewWidget->saveToFile();
}

void PreviewReportWindow::slotZoomIn()
{
    m_previewWidget->zoomIn();
}

void PreviewReportWindow::slotZoomOut()
{
    m_previewWidget->zoomOut();
}

void PreviewReportWindow::on_actionFit_page_width_triggered()
{
    m_previewWidget->fitWidth();
}

void PreviewReportWindow::on_actionFit_page_triggered()
{
    m_previewWidget->fitPage();
}

void PreviewReportWindow::on_actionOne_to_one_triggered()
{
    m_previewWidget->setScalePercent(100);
}

void PreviewReportWindow::slotFirstPage()
{
    m_previewWidget->firstPage();
}

void PreviewReportWindow::slotPriorPage()
{
    m_previewWidget->priorPage();
}

void PreviewReportWindow::slotNextPage()
{
    m_previewWidget->nextPage();
}

void PreviewReportWindow::slotLastPage()
{
    m_previewWidget->lastPage();
}

void PreviewReportWindow::slotPageNavigatorChanged(int value)
{
    m_previewWidget->pageNavigatorChanged(value);
}

void PreviewReportWindow::slotPageChanged(int pageIndex)
{
    // This makes the box emit its own change, which comes back through slotPageNavigatorChanged.
    // The widget ignores it because its page change flag is still up while it emits pageChanged.
    m_pageNavigator->setValue(pageIndex);
}

void PreviewReportWindow::slotShowErrors()
{
    m_previewWidget->setErrorsViewVisible(m_ui->actionShowMessages->isChecked());
}

void PreviewReportWindow::on_actionShowMessages_toggled(bool value)
{
    m_previewWidget->setErrorsViewVisible(value);
}

// ---- the scale box ----

void PreviewReportWindow::scaleComboboxChanged(QString text)
{
    // Stops the change that slotScalePercentChanged makes to the text from being taken as input.
    if (m_scaleChanging)
        return;
    // The text changes with each key, and the widget answers each zoom with scalePercentChanged.
    // The flag keeps that answer from rewriting the box in mid-typing: for "150" the zoom goes to
    // 10, the smallest allowed, then 15, then 150, while the text stays as typed.
    QScopedValueRollback<bool> changing(m_scaleChanging, true);
    // Typed text may lack the sign; text that is no number leaves the zoom as it is.
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    bool number = false;
    const int percent = text.toInt(&number);
    if (number)
        m_previewWidget->setScalePercent(percent);
}

void PreviewReportWindow::slotScalePercentChanged(int percent)
{
    if (m_scaleChanging)
        return;
    QScopedValueRollback<bool> changing(m_scaleChanging, true);
    const QString text = QStringLiteral("%1%").arg(percent);
    // A wheel zoom or a fit can give a value that is not in the list, such as 47 %. The selection
    // is then cleared, which also empties the text, so the text has to be set after it.
    if (m_scaleBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_scaleBox->setCurrentIndex(-1);
    m_scaleBox->setEditText(text);
}

// ---- edit mode ----

void PreviewReportWindow::showFormatBars(bool visible)
{
    m_fontEditor->setVisible(visible);
    m_textAlignmentEditor->setVisible(visible);
}

void PreviewReportWindow::on_actionEdit_Mode_triggered(bool checked)
{
    // The widget goes first, so that the pages on show are kept live before the editing tools
    // appear.
    m_previewWidget->setEditMode(checked);
    showFormatBars(checked);
    if (m_editModeTools)
        m_editModeTools->setVisible(checked);
}

void PreviewReportWindow::slotSelectionChanged()
{
    auto *scene = qobject_cast<QGraphicsScene *>(sender());
    if (!scene)
        return;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    // The format bars work on one item. With none or several selected they keep the item they had.
    if (selected.size() != 1)
        return;
    // Scene items need not be report items, so others are passed over.
    if (auto *item = dynamic_cast<BaseDesignIntf *>(selected.first())) {
        m_fontEditor->setItem(item);
        m_textAlignmentEditor->setItem(item);
    }
}

// Brings the scene and both buttons back to selecting. A page change and a finished insertion end
// here as well, so starting an insertion is good for one text item.
void PreviewReportWindow::selectionMode()
{
    m_previewWidget->activateItemSelectionMode();
    m_ui->actionSelection_Mode->setChecked(true);
    m_ui->actionInsertTextItem->setChecked(false);
}

void PreviewReportWindow::slotActivateItemSelectionMode()
{
    selectionMode();
}

void PreviewReportWindow::slotCurrentPageChanged(int)
{
    selectionMode();
}

void PreviewReportWindow::slotItemInserted(PageDesignIntf *, QPointF, QString)
{
    selectionMode();
}

void PreviewReportWindow::slotInsertNewTextItem()
{
    m_previewWidget->startInsertTextItem();
    m_ui->actionSelection_Mode->setChecked(false);
}

void PreviewReportWindow::slotDeleteSelectedItems()
{
    m_previewWidget->scene()->deleteSelected();
}

// ---- printing progress ----

void PreviewReportWindow::slotPrintingStarted(int pageCount)
{
    m_progressBar->setMinimum(1);
    m_progressBar->setMaximum(pageCount);
    // From here until slotPrintingFinished hides the area, closeEvent refuses to close the window.
    m_progressArea->show();
}

void PreviewReportWindow::slotPagePrintingFinished(int pageIndex)
{
    m_progressBar->setValue(pageIndex);
}

void PreviewReportWindow::slotPrintingFinished()
{
    m_progressArea->hide();
}

void PreviewReportWindow::slotCancelPrinting(bool)
{
    // Only asks the engine to stop. The progress area stays until the engine reports that printing
    // has finished.
    m_report->d_ptr()->cancelPrinting();
}

} // namespace Tabulon
