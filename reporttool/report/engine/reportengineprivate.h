#pragma once
// One report: its pages, data sources, script context, translations, printer and report-wide
// settings. It is the root object of the template file, loads and saves it (the credentials of
// connections that keep none in the template go to a side file and the credential store), renders
// its pages and prints or exports rendered pages. GUI thread only.

#include "collectioncontainer.h"
#include "datasourcemanager.h"
#include "librarysettings.h"
#include "pageitemdesignintf.h"
#include "preparedpages.h"
#include "propertymarkers.h"
#include "reportengine.h"
#include "reportengineprivateinterface.h"
#include "reporthelpers.h"
#include "reportsettings.h"
#include "storedpages.h"
#include "reporttranslation.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSharedPointer>

#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QPrinter;
class QProgressDialog;
class QSettings;
class QWidget;
class ReplacingFile;

namespace vorn {
class CredentialStore;
class Progress;
}

namespace Tabulon {

class PageDesignIntf;
class ReportRender;
class ScriptEngineContext;

class ReportEnginePrivate : public QObject,
                            public ICollectionContainer,
                            public ITranslationContainer,
                            public IExternalPainter,
                            public ReportEnginePrivateInterface
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::ICollectionContainer)
    Q_PROPERTY(ACollectionProperty pages READ fakeCollectionReader)
    Q_PROPERTY(QObject *datasourcesManager READ datasourcesManagerObject)
    Q_PROPERTY(QObject *scriptContext READ scriptContextObject)
    Q_PROPERTY(bool suppressFieldAndVarError READ suppressFieldAndVarError WRITE setSuppressFieldAndVarError)
    Q_PROPERTY(int baseItemPadding READ baseItemPadding WRITE setBaseItemPadding)
    Q_PROPERTY(ATranslationProperty translation READ fakeTranslationReader)

public:
    explicit ReportEnginePrivate(QObject *parent = nullptr);
    ~ReportEnginePrivate() override;

    void setFacade(ReportEngine *facade) { q = facade; }
    ReportEngine *facade() const { return q; }

    ACollectionProperty fakeCollectionReader() const { return ACollectionProperty(); }
    ATranslationProperty fakeTranslationReader() const { return ATranslationProperty(); }
    QObject *datasourcesManagerObject() const;
    QObject *scriptContextObject() const;

    // ---- ReportEnginePrivateInterface ----
    PageDesignIntf *appendPage(const QString &pageName = QString()) override;
    bool deletePage(PageDesignIntf *page) override;
    void reorderPages(const QList<PageDesignIntf *> &reorderedPages) override;
    int pageCount() override { return m_pages.size(); }
    PageDesignIntf *pageAt(int index) override;
    void clearReport() override;
    ScriptEngineContext *scriptContext() override { return m_scriptContext; }
    ScriptEngineManager *scriptManager() override;
    DataSourceManager *dataManager() override { return m_datasources; }
    QString reportFileName() override { return m_fileName; }
    void setReportFileName(const QString &fileName) override { m_fileName = fileName; }
    bool hasUnsavedChanges() override;
    bool requestSave() override;
    bool requestSaveAs() override;
    void announceSaveFinished() override;
    bool saveToFile(const QString &fileName = QString()) override;
    bool isSaved() override;
    QString reportName() override { return m_reportName; }
    // The name a report loaded from a working copy goes by: its titles and proposed export names.
    void setReportName(const QString &name) { m_reportName = name; }
    bool loadFromFile(const QString &fileName, bool autoLoadPreviewOnChange = false) override;
    bool requestLoad() override;
    void announceLoadFinished() override;
    void clearSelection() override;
    bool printReport(QPrinter *printer = nullptr) override;
    void previewReport(PreviewHints hints = ShowAllPreviewBars) override;
    void setCurrentReportsDir(const QString &dirName) override;
    QString currentReportsDir() override { return m_reportsDir; }
    bool setDefaultExportDir(const QString &dirName) override;
    QString defaultExportDir() override { return m_defaultExportDir; }
    bool suppressFieldAndVarError() const override { return m_reportSettings.suppressFieldAndVarError; }
    void setSuppressFieldAndVarError(bool suppress) override;
    void setPreviewStyleSheet(const QString &styleSheet) override { m_previewStyleSheet = styleSheet; }
    QString previewStyleSheet() const override { return m_previewStyleSheet; }
    QList<QLocale::Language> designerLanguages() override;
    QLocale::Language currentDesignerLanguage() override;
    void setCurrentDesignerLanguage(QLocale::Language language) override;
    void setShowProgressDialog(bool value) override { m_showProgressDialog = value; }
    bool showsProgressDialog() override { return m_showProgressDialog; }
    bool isBusy() override { return m_busy; }
    int baseItemPadding() const override { return m_reportSettings.baseItemPadding; }
    void setBaseItemPadding(int padding) override;

    // ---- ICollectionContainer: the pages ----
    QObject *createCollectionItem(const QString &collectionName, const QString &typeName) override;
    int collectionItemCount(const QString &collectionName) override;
    QObject *collectionItemAt(const QString &collectionName, int index) override;
    void collectionLoadFinished(const QString &collectionName) override;

    // ---- ITranslationContainer ----
    Translations *translations() override { return &m_translations; }
    void updateTranslations() override;
    bool addTranslationLanguage(QLocale::Language language) override;
    bool removeTranslationLanguage(QLocale::Language language) override;
    QList<QLocale::Language> availableLanguages() override;
    void markTranslationsChanged() override { m_translationsChanged = true; }
    bool setReportLanguage(QLocale::Language language);
    QLocale::Language reportLanguage() const { return m_reportLanguage; }
    void applyTranslation(QLocale::Language language);

    // ---- IExternalPainter ----
    void paintExternally(const QString &objectName, QPainter *painter,
                         const QStyleOptionGraphicsItem *options) override;

    // ---- rendering (reportengine_render.cpp) ----
    ReportPages renderToPages();
    // The same run with the finished pages after the first ones of each page item kept in compact
    // form (see StoredPages): for reports of any length that are printed or exported page after
    // page. The pages printer takes as they are finished are not kept (StoredPages::setPrinter).
    StoredPages renderToStoredPages(PagePrinter *printer = nullptr);
    // The preview window over the pages, which it keeps compact where it does not show them.
    bool showPreviewWindow(const StoredPages &pages, PreviewHints hints);
    QWidget *designerWindowInstance();
    void showError(const QString &message);
    void addWatermark(const WatermarkSetting &watermark) { m_watermarks.push_back(watermark); }
    void clearWatermarks() { m_watermarks.clear(); }
    const QList<PageItemDesignIntf *> &renderingPages() const { return m_renderingPages; }

    // ---- printing (reportengine_print.cpp) ----
    bool printPages(ReportPages pages, QPrinter *printer = nullptr);
    // Each page made live only while it is printed.
    bool printPages(const StoredPages &pages, QPrinter *printer = nullptr);
    // The report rendered onto the printer through Qt's printer: each page printed as soon as it
    // is finished, unless it has bands that wait for the page count; from that page on the pages
    // are kept compact and printed after the run. False with the last error set when it fails.
    bool renderOntoPrinter(QPrinter *printer);
    void emitPrintedToPDF(const QString &fileName) { emit printedToPDF(fileName); }
    // The pages written as a PDF file by the library's own writer, raising the print signals as a
    // print run does. Whether every page is of the kinds that writer draws: when one is not,
    // nothing is written and the caller prints through a PDF printer instead. False with the last
    // error set when the device fails.
    enum class OwnPdf { Written, NotDrawn, Failed };
    OwnPdf writeOwnPdf(const StoredPages &pages, const std::function<bool(const QByteArray &)> &output);
    // A render straight into a PDF file of that writer: each page is written as soon as it is
    // finished and let go, only its bands that wait for the page numbers kept until the end.
    // NotDrawn, with nothing of use written, when the report has a page that writer does not draw
    // or pages that move once finished (contents, mixed pages). rendered, when given, says after
    // the render and before the file is ended why it must not be (a text: the run fails with it).
    // Throws Tabulon::ReportError when the render does.
    // printer, when given, is the print run's: the pages take its sheets, only those of its print
    // range go into the file, and the print signals are raised as each page is complete.
    // When the writer refused the first page already, unprinted (if given) gets the whole report
    // in its compact form, checked by rendered, to be printed without rendering it again.
    OwnPdf renderToOwnPdf(const std::function<bool(const QByteArray &)> &output,
                          const std::function<QString()> &rendered = {}, QPrinter *printer = nullptr,
                          StoredPages *unprinted = nullptr);
    // A printer's page size, orientation and margins for one page, as the print run sets them.
    static void setUpPrinterForPage(QPrinter *printer, PageItemDesignIntf *page);
    // Made when first asked for: making it loads the system's printing and asks it for the
    // default printer, which a render to a file never needs.
    QPrinter *printer() const;
    // A page wider than the sheet cut into sheet-sized tiles, row by row from the top.
    static QList<QRectF> printTiles(const QSizeF &pageSize, const QSizeF &paper);
    bool isPrinterSelected() const { return m_printerSelected; }

    // ---- the rest ----
    QSettings *settings();
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &message) { m_lastError = message; }
    ReportSettings *reportSettings() { return &m_reportSettings; }
    PageDesignIntf *createPreviewPage();
    IPreparedPages *preparedPages() { return &m_preparedPagesManager; }
    ReportPages &preparedPageList() { return m_preparedPages; }
    // Where the passwords of the credentials side file are kept (not owned); the desktop's
    // store unless another is set.
    void setCredentialStore(vorn::CredentialStore *store) { m_credentialStore = store; }
    vorn::CredentialStore *credentialStore() const { return m_credentialStore; }
    // The credentials side file of a template: its folder, its name up to the first dot, ".db".
    static QString credentialsFileName(const QString &templateFileName);
    // Takes a template's credentials side file along when the template file is renamed (Move),
    // copied (Copy) or deleted (Remove, toTemplate unused): the side file and, for Move and Copy,
    // its passwords in store under the new side file. A side file that is not one (a database of
    // the same name) is never touched. False, with error, when the side file could not follow.
    enum class SideFileCommand { Move, Copy, Remove };
    static bool carryCredentialsFile(const QString &fromTemplate, const QString &toTemplate, SideFileCommand command,
                                     vorn::CredentialStore *store, QString *error = nullptr);

    QWidget *previewWindow() const { return m_previewWindow; }
    QString previewWindowTitle() const { return m_previewWindowTitle; }
    void setPreviewWindowTitle(const QString &title) { m_previewWindowTitle = title; }
    bool resultIsEditable() const { return m_resultEditable; }
    void setResultEditable(bool value) { m_resultEditable = value; }
    QColor previewPageBackgroundColor() const { return m_previewPageBackgroundColor; }
    void setPreviewPageBackgroundColor(const QColor &color) { m_previewPageBackgroundColor = color; }
    Qt::LayoutDirection previewLayoutDirection() const { return m_previewLayoutDirection; }
    void setPreviewLayoutDirection(Qt::LayoutDirection direction) { m_previewLayoutDirection = direction; }
    int previewScaleType() const { return m_previewScaleType; }
    int previewScalePercent() const { return m_previewScalePercent; }
    void setPreviewScaleType(int scaleType, int percent = 0);
    bool previewSaveToFileVisible() const { return m_previewSaveToFileVisible; }
    bool previewPrintToPdfVisible() const { return m_previewPrintToPdfVisible; }
    bool previewPrintVisible() const { return m_previewPrintVisible; }
    void setPreviewActionsVisible(bool saveToFile, bool printToPdf, bool print);

    Q_INVOKABLE QStringList aviableReportTranslations();
    Q_INVOKABLE void setReportTranslation(const QString &languageName);

signals:
    void pagesLoadFinished();
    void datasourceCollectionLoadFinished(const QString &collectionName);
    void cleared();
    void renderStarted();
    void renderFinished();
    void renderPageFinished(int renderedPageCount);
    void onSave(bool &saved);
    void onSaveAs(bool &saved);
    void onSavePreview(bool &saved, Tabulon::IPreparedPages *pages);
    void onLoad(bool &loaded);
    void saveFinished();
    void loadFinished();
    void printedToPDF(QString fileName);
    void getAvailableDesignerLanguages(QList<QLocale::Language> *languages);
    void currentDefaultDesignerLanguageChanged(QLocale::Language language);
    QLocale::Language getCurrentDefaultDesignerLanguage();
    void externalPaint(const QString &objectName, QPainter *painter,
                       const QStyleOptionGraphicsItem *options);
    void printingStarted(int pageCount);
    void printingFinished();
    void pagePrintingFinished(int index);

public slots:
    bool slotLoadFromFile(const QString &fileName);
    void cancelRender() override;
    void cancelPrinting() { m_cancelPrinting = true; }

protected slots:
    void slotDataSourceCollectionLoaded(const QString &collectionName);

private slots:
    void slotPreviewWindowDestroyed(QObject *window);
    void slotDesignerWindowDestroyed(QObject *window);
    void slotRenderStarted();
    void slotPageRenderFinished(int renderedPageCount);
    void slotRenderFinished();

private:
    friend class ReportEngine;
    friend class RenderRun;

    void bindPage(PageDesignIntf *page);
    void deletePages();
    void deleteTranslations();
    void deleteRenderingPages();
    // A load, save or render is under way, or waits for the credential store.
    bool refuseWhileBusy();
    // The credentials side file (reportengine_credentials.cpp).
    QList<ConnectionDesc *> connectionsWithoutCredentials() const;
    bool storeCredentials(const QString &templateFileName);
    void restoreCredentials(const QString &templateFileName);
    StoredPages renderPages(bool keepPagesCompact, PagePrinter *printer = nullptr);
    StoredPages appendPages(const StoredPages &result, const StoredPages &newPages,
                            bool mixWithPriorPage) const;
    QList<BaseDesignIntf *> placeWatermarks(PageDesignIntf *page);
    void closeProgressDialog();
    // The pages of a render whose finished pages sheets takes as they come (renderToStoredPages).
    using RenderedPages = std::function<StoredPages(PagePrinter *sheets)>;
    // The one print run through Qt's printer (reportengine_print.cpp), onto a queue, into a file or
    // onto paper: of the pages given, or, without them, of the report rendered meanwhile by render,
    // each page printed as soon as it is finished where it can be (renderOntoPrinter). Whether
    // every page reached the printer. Throws Tabulon::ReportError when the render or the stored
    // pages do. nothingRendered, when given, is set when the render gave no page (nothing is
    // printed then).
    bool printPagesToPrinter(QPrinter *printer, const StoredPages *pages, const RenderedPages &render = {},
                             bool *nothingRendered = nullptr);
    // A render printed into the PDF file of a printer, each page written as soon as it is finished
    // (renderToOwnPdf): NotDrawn, with nothing printed, for a printer that does not print into a
    // file of its own or a report that writer does not draw.
    OwnPdf renderIntoPrintedFile(QPrinter *printer);
    // The same for a printer that is a queue of the print system: the pages go into a file of the
    // print run's own, handed whole to the queue (vorn::PrintQueue) and removed. NotDrawn, with
    // nothing printed, for any other printer, where the print system's command is missing, or for
    // a report that writer does not draw.
    OwnPdf renderIntoPrintQueue(QPrinter *printer);
    // A print run onto a queue of the print system: write puts the pages into the PDF file it is
    // given, inside a folder of the run's own, which is then handed to the queue with the printer's
    // copies, collation, sides, document name and the print dialog's job options, and removed
    // however the print ends. NotDrawn, with write not called, for a printer that is no queue or
    // where the print system's command or the run's file is missing.
    OwnPdf printThroughQueue(QPrinter *printer, const std::function<OwnPdf(ReplacingFile &file)> &write);
    static QString printedFileError(const QString &target, const QString &reason);
    bool choosePrinter(QPrinter **printer);

    ReportEngine *q = nullptr;
    QList<PageDesignIntf *> m_pages;
    QList<PageItemDesignIntf *> m_renderingPages;
    ReportPages m_preparedPages;
    PreparedPages m_preparedPagesManager{&m_preparedPages};
    ReportSettings m_reportSettings;
    DataSourceManager *m_datasources = nullptr;
    ScriptEngineContext *m_scriptContext = nullptr;
    QSharedPointer<ReportRender> m_reportRender;
    QString m_fileName;
    QString m_lastError;
    std::unique_ptr<QSettings> m_settings;
    mutable std::unique_ptr<QPrinter> m_printer;
    bool m_printerSelected = false;
    bool m_showProgressDialog = true;
    QString m_reportsDir;
    QString m_defaultExportDir;
    QString m_reportName;
    QPointer<QWidget> m_previewWindow;
    QString m_previewWindowTitle;
    QPointer<QWidget> m_designerWindow;
    bool m_busy = false;
    bool m_renderCanceled = false;
    // Set while a load or save waits for the credential store in a local event loop.
    bool m_fileJobRunning = false;
    bool m_resultEditable = true;
    QString m_passPhrase;
    QFileSystemWatcher *m_fileWatcher = nullptr;
    Translations m_translations;
    // Translations edited since the last load or save; the pages do not know of them.
    bool m_translationsChanged = false;
    QLocale::Language m_reportLanguage = QLocale::AnyLanguage;
    Qt::LayoutDirection m_previewLayoutDirection = Qt::LayoutDirectionAuto;
    QString m_previewStyleSheet;
    QLocale::Language m_currentDesignerLanguage = QLocale::AnyLanguage;
    int m_previewScaleType = 0;
    int m_previewScalePercent = 0;
    QColor m_previewPageBackgroundColor = Qt::gray;
    std::vector<WatermarkSetting> m_watermarks;
    std::unique_ptr<vorn::Progress> m_progressDialog;
    bool m_previewSaveToFileVisible = true;
    bool m_previewPrintToPdfVisible = true;
    bool m_previewPrintVisible = true;
    bool m_cancelPrinting = false;
    bool m_renderStartedConnected = false;
    vorn::CredentialStore *m_credentialStore = nullptr;
};

} // namespace Tabulon
