/*
 * Wraps a PreviewReportWidget in a QMainWindow and declares the controls, slots and saved state
 * that surround it. Pages enter through one of the two setPages overloads, the setters adjust what
 * is shown, and exec belongs with the event loop held as a member. User actions, page changes and
 * printing progress come back through the slots. The getters hand out the live widgets themselves,
 * so whatever a caller changes on them changes this window.
 */
#pragma once

#include "previewreportwidget.h"

#include <QEventLoop>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QSettings>

#include <memory>

class QComboBox;
class QProgressBar;
class QSpinBox;

namespace Ui {
class PreviewReportWindow;
}

namespace Tabulon {

class FontEditorWidgetForPage;
class IPreparedPages;
class PageDesignIntf;
class ReportEngine;
class TextAlignmentEditorWidgetForPage;

// The modal window in which a rendered report is looked at before it is printed or exported:
// the preview widget with the actions, menus and bars around it, the page and scale boxes, the
// printing progress, the edit-mode bars, and its geometry and bar state kept in "PreviewWindow".
class PreviewReportWindow : public QMainWindow
{
    Q_OBJECT

public:
    PreviewReportWindow(ReportEngine *report, QWidget *parent = nullptr, QSettings *settings = nullptr,
                        Qt::WindowFlags flags = {});
    // Has to be defined where Ui::PreviewReportWindow is a complete type, because destroying m_ui
    // deletes it. Defaulted here, it would fail to compile for code that sees just the forward
    // declaration.
    ~PreviewReportWindow() override;

    void setPreviewPageBackgroundColor(const QColor &color);
    void setSettings(QSettings *settings);
    QSettings *settings();
    void setPages(PreviewReportWidget::Pages pages);
    // The window's own pages, kept compact where they are not shown.
    void setPages(const StoredPages &pages);
    void setErrorMessages(const QStringList &messages);
    void setMenuVisible(bool value);
    void setStatusBarVisible(bool value);
    void setToolBarVisible(bool value);
    void setEditModeButtonVisible(bool value);
    void setPrintButtonVisible(bool value);
    void setSaveToFileButtonVisible(bool value);
    void setPrintToPdfButtonVisible(bool value);
    void setPrintMenuEnabled(bool value);
    void setPreviewScaleType(ScaleType scaleType, int percent = 0);
    int exec();
    // Q_INVOKABLE lets it be called by name through the meta-object system although it is not a
    // slot, so a rename can break a caller without a compile error.
    Q_INVOKABLE void reloadPreview();
    void restoreSetting();
    void writeSetting();
    void updateToolbarIcon();

    PreviewReportWidget *previewWidget() const { return m_previewWidget; }
    QSpinBox *pageNavigator() const { return m_pageNavigator; }
    QComboBox *scaleBox() const { return m_scaleBox; }
    QWidget *progressArea() const { return m_progressArea; }
    QProgressBar *progressBar() const { return m_progressBar; }
    FontEditorWidgetForPage *fontEditor() const { return m_fontEditor; }
    TextAlignmentEditorWidgetForPage *textAlignmentEditor() const { return m_textAlignmentEditor; }
    // Null once setEditModeButtonVisible(false) dropped it.
    QToolBar *editModeTools() const;

signals:
    // The handler answers through the reference, so it has to be connected directly: a queued call
    // could not write back into the caller's variable.
    void onSave(bool &saved, Tabulon::IPreparedPages *pages);

public slots:
    void slotPrint();
    void slotPriorPage();
    void slotNextPage();
    void slotZoomIn();
    void slotZoomOut();
    void slotPageNavigatorChanged(int value);
    void slotShowErrors();
    // The on_object_signal form of this name is what Qt's connectSlotsByName looks for, so
    // renaming the slot or the action separately would break such a connection at run time, not at
    // compile time.
    void on_actionSaveToFile_triggered();
    void slotSelectionChanged();
    void on_actionEdit_Mode_triggered(bool checked);
    void slotFirstPage();
    void slotLastPage();
    void slotPrintToPDF();
    void slotPageChanged(int pageIndex);
    void slotInsertNewTextItem();
    void slotActivateItemSelectionMode();
    void slotDeleteSelectedItems();

private slots:
    void on_actionFit_page_width_triggered();
    void on_actionFit_page_triggered();
    void on_actionOne_to_one_triggered();
    void scaleComboboxChanged(QString text);
    void slotScalePercentChanged(int percent);
    void on_actionShowMessages_toggled(bool value);
    void on_actionShow_Toolbar_triggered();
    void slotCurrentPageChanged(int page);
    void slotItemInserted(Tabulon::PageDesignIntf *report, QPointF pos, QString ItemType);
    void slotPrintingStarted(int pageCount);
    void slotPagePrintingFinished(int pageIndex);
    void slotPrintingFinished();
    void slotCancelPrinting(bool);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectActions();
    void buildProgressArea();
    void buildPageNavigator();
    void buildFormatBars();
    void buildScaleBox();
    void selectionMode();
    void showFormatBars(bool visible);
    void showPageCount(int count);

    // Members are destroyed before the QMainWindow base deletes the child widgets, so code
    // triggered by that later deletion must not reach for m_ui.
    std::unique_ptr<Ui::PreviewReportWindow> m_ui;
    // Has no initializer, unlike the other raw pointers here, so the constructor must set it.
    ReportEngine *m_report;
    QSpinBox *m_pageNavigator = nullptr;
    // A member and not a local of exec, so that other methods can reach a running loop to end it.
    QEventLoop m_eventLoop;
    QSettings *m_settings = nullptr;
    // The raw pointer above carries no ownership, so this flag has to change together with it
    // whenever other settings take its place.
    bool m_ownsSettings = false;
    FontEditorWidgetForPage *m_fontEditor = nullptr;
    TextAlignmentEditorWidgetForPage *m_textAlignmentEditor = nullptr;
    PreviewReportWidget *m_previewWidget = nullptr;
    QComboBox *m_scaleBox = nullptr;
    ScaleType m_previewScaleType = FitWidth;
    int m_previewScalePercent = 0;
    bool m_scaleChanging = false;
    QProgressBar *m_progressBar = nullptr;
    QWidget *m_progressArea = nullptr;
    // A QPointer turns null by itself when the bar is deleted, where a raw pointer would be left
    // dangling.
    QPointer<QToolBar> m_editModeTools;
};

} // namespace Tabulon
