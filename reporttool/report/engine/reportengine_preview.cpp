// The engine's preview window: made, configured from the engine and the hints, and run modally
// until the operator closes it.
#include "reportengineprivate.h"

#include "previewreportwindow.h"

#include <QApplication>

namespace Tabulon {

namespace {

// The bars the hints ask for, unless the operator's own setting keeps what was restored.
void applyBarHints(PreviewReportWindow *window, PreviewHints hints)
{
    if (hints.testFlag(PreviewBarsUserSetting))
        return;
    window->setMenuVisible(!hints.testFlag(HidePreviewMenuBar));
    window->setStatusBarVisible(!hints.testFlag(HidePreviewStatusBar));
    window->setToolBarVisible(!hints.testFlag(HidePreviewToolBar));
}

} // namespace

bool ReportEnginePrivate::showPreviewWindow(const StoredPages &pages, PreviewHints hints)
{
    // The window works through the facade; an engine made without one (as tests make it) has
    // nothing to show the pages in.
    if (pages.isEmpty() || !q)
        return false;
    // The window deletes itself when its run ends.
    auto *window = new PreviewReportWindow(q, QApplication::activeWindow(), settings());
    window->setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);

    window->setPreviewPageBackgroundColor(m_previewPageBackgroundColor);
    window->setWindowTitle(m_previewWindowTitle);
    window->setSettings(settings());
    window->setPages(pages);
    window->setLayoutDirection(m_previewLayoutDirection);
    window->setStyleSheet(m_previewStyleSheet);
    if (!m_datasources->errorsList().isEmpty())
        window->setErrorMessages(m_datasources->errorsList());
    applyBarHints(window, hints);
    window->setEditModeButtonVisible(m_resultEditable);
    window->setPrintButtonVisible(m_previewPrintVisible);
    window->setSaveToFileButtonVisible(m_previewSaveToFileVisible);
    window->setPrintToPdfButtonVisible(m_previewPrintToPdfVisible);
    window->setPrintMenuEnabled(m_previewPrintVisible || m_previewPrintToPdfVisible);

    m_previewWindow = window;
    window->setPreviewScaleType(ScaleType(m_previewScaleType), m_previewScalePercent);
    connect(window, &QObject::destroyed, this, &ReportEnginePrivate::slotPreviewWindowDestroyed);
    connect(window, &PreviewReportWindow::onSave, this, &ReportEnginePrivate::onSavePreview);
    window->exec();
    return true;
}

} // namespace Tabulon
