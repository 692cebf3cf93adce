/*
 * Keeps one report in memory: its pages, data sources, script context, translations and settings.
 * A load empties the engine, lets the XML reader fill it through the collection methods, then
 * restores credentials and opens connections; a save writes the engine back with stored
 * credentials blanked for the time of the write. Rendering shares this state, so loading and
 * saving are refused while a render or file job runs. Translations are applied to the page copies
 * made for a render. The facade at the end forwards calls to the private engine and relays its
 * signals to the application.
 */
#include "reportengineprivate.h"

#include "callbackdatasource.h"
#include "credentialstore.h"
#include "datasourcefunctions.h"
#include "pagedesignintf.h"
#include "passwordcipher.h"
#include "reportdesignwindow.h"
#include "reporthelpers.h"
#include "reportrender.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "tabulondialogs.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

namespace Tabulon {

ReportEnginePrivateInterface::~ReportEnginePrivateInterface() = default;

ReportEnginePrivate::ReportEnginePrivate(QObject *parent)
    : QObject(parent),
      m_previewWindowTitle(tr("Preview")),
      m_passPhrase(defaultPassPhrase()),
      m_fileWatcher(new QFileSystemWatcher(this)),
      m_credentialStore(&vorn::desktopCredentialStore())
{
    m_datasources = new DataSourceManager(this);
    m_datasources->setReportSettings(&m_reportSettings);
    m_scriptContext = new ScriptEngineContext(this);
    // Called for its side effect: it points the shared script manager at this engine, so both the
    // data source manager and the script context must exist by now.
    scriptManager();
    // The contents page reads its rows from this callback source, and the script context's table
    // of contents answers each request for data.
    CallbackDatasource *contents =
        m_datasources->createCallbackDatasource(QStringLiteral("tableofcontents"));
    connect(contents, &CallbackDatasource::getCallbackData, m_scriptContext->tableOfContents(),
            &TableOfContents::slotOneSlotDS);
    m_datasources->setObjectName(QStringLiteral("datasources"));
    connect(m_datasources, &DataSourceManager::loadCollectionFinished, this,
            &ReportEnginePrivate::slotDataSourceCollectionLoaded);
    // The watcher calls the load slot directly, so a reload after a file change neither alters the
    // watch list nor emits loadFinished.
    connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this,
            &ReportEnginePrivate::slotLoadFromFile);
    // These two connections drive the progress dialog: each rendered page updates its count, and
    // the end of the render closes it.
    connect(this, &ReportEnginePrivate::renderPageFinished, this,
            &ReportEnginePrivate::slotPageRenderFinished);
    connect(this, &ReportEnginePrivate::renderFinished, this,
            &ReportEnginePrivate::slotRenderFinished);
}

ReportEnginePrivate::~ReportEnginePrivate()
{
    // The windows are closed first, while the pages and data sources they may still use exist.
    if (m_designerWindow)
        m_designerWindow->close();
    if (m_previewWindow)
        m_previewWindow->close();
    deletePages();
    deleteTranslations();
    deleteRenderingPages();
    m_reportRender.reset();
    // The script manager is shared by all engines and may meanwhile point at another engine's
    // context, which must stay in place.
    if (ScriptEngineManager::instance().context() == m_scriptContext)
        ScriptEngineManager::instance().setContext(nullptr);
}

QPrinter *ReportEnginePrivate::printer() const
{
    // Created on first use and then kept. The engine owns it, so callers must not delete the
    // pointer they get.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

QObject *ReportEnginePrivate::datasourcesManagerObject() const
{
    return m_datasources;
}

QObject *ReportEnginePrivate::scriptContextObject() const
{
    return m_scriptContext;
}

// ---- pages ----

void ReportEnginePrivate::bindPage(PageDesignIntf *page)
{
    // Gives the page its way back to the engine and a pointer to the shared settings. It runs when
    // a page is created and again once a collection has loaded.
    page->setReportEngine(this);
    page->setReportOptions(&m_reportSettings);
}

// The page item is named after the page: "Page1" gets an item called "ReportPage1". The new page
// belongs to the engine from here on and is deleted by deletePages.
PageDesignIntf *ReportEnginePrivate::appendPage(const QString &pageName)
{
    auto *page = new PageDesignIntf();
    page->setObjectName(pageName);
    page->pageItem()->setObjectName(QStringLiteral("Report") + pageName);
    bindPage(page);
    m_pages.append(page);
    return page;
}

// A preview page shares the report settings but is neither bound to the engine nor put into
// m_pages, so deletePages does not reach it and whoever asked for it must see to its end.
PageDesignIntf *ReportEnginePrivate::createPreviewPage()
{
    auto *page = new PageDesignIntf();
    page->setObjectName(QStringLiteral("preview"));
    page->pageItem()->setObjectName(QStringLiteral("Reportpreview"));
    page->setReportOptions(&m_reportSettings);
    return page;
}

// Only takes the page out of the list; the object itself lives on and is the caller's to delete.
// Returns false for a page that was not in the list.
bool ReportEnginePrivate::deletePage(PageDesignIntf *page)
{
    return m_pages.removeOne(page);
}

// The new list replaces the old one unchecked, so it must hold the same pages: one left out is not
// deleted and no longer rendered or saved.
void ReportEnginePrivate::reorderPages(const QList<PageDesignIntf *> &reorderedPages)
{
    m_pages = reorderedPages;
}

PageDesignIntf *ReportEnginePrivate::pageAt(int index)
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

void ReportEnginePrivate::deletePages()
{
    // The member is emptied before the deletes, so code that runs while a page is destroyed finds
    // an empty list and no dangling pointers.
    const QList<PageDesignIntf *> pages = m_pages;
    m_pages.clear();
    qDeleteAll(pages);
}

void ReportEnginePrivate::deleteTranslations()
{
    qDeleteAll(m_translations);
    m_translations.clear();
}

void ReportEnginePrivate::deleteRenderingPages()
{
    // Same order as in deletePages. A render calls this before it makes its copies and after it is
    // done, and an empty list is fine.
    const QList<PageItemDesignIntf *> copies = m_renderingPages;
    m_renderingPages.clear();
    qDeleteAll(copies);
}

void ReportEnginePrivate::clearReport()
{
    deletePages();
    deleteTranslations();
    // Dropping the translations here is no edit by the user, so it must not count as an unsaved
    // change.
    m_translationsChanged = false;
    m_datasources->clear(1);
    // With no file name left, saveToFile needs an explicit name until a load or save sets one
    // again.
    m_fileName.clear();
    m_scriptContext->clear();
    // Assigned in place, because the data source manager and the pages hold the address of this
    // member; the object must never be replaced by another.
    m_reportSettings = ReportSettings();
    emit cleared();
}

void ReportEnginePrivate::clearSelection()
{
    for (PageDesignIntf *page : qAsConst(m_pages))
        page->clearSelection();
}

// Points the one shared manager at this engine. With several engines the last one to call this is
// the one it serves.
ScriptEngineManager *ReportEnginePrivate::scriptManager()
{
    ScriptEngineManager &manager = ScriptEngineManager::instance();
    manager.setContext(m_scriptContext);
    manager.setDataManager(m_datasources);
    return &manager;
}

// ---- ICollectionContainer ----

QObject *ReportEnginePrivate::createCollectionItem(const QString &, const QString &)
{
    // The pages are the one collection kept here, so the collection name is ignored, as in the two
    // methods below. The page starts without a name, its item being called just "Report".
    return appendPage(QString());
}

int ReportEnginePrivate::collectionItemCount(const QString &)
{
    return pageCount();
}

QObject *ReportEnginePrivate::collectionItemAt(const QString &, int index)
{
    return pageAt(index);
}

void ReportEnginePrivate::collectionLoadFinished(const QString &)
{
    for (PageDesignIntf *page : qAsConst(m_pages)) {
        bindPage(page);
        PageItemDesignIntf *item = page->pageItem();
        // Leaves a border of 50 units on each side: an item 800 wide gets a scene from -50 to 850,
        // that is 800 + 100 wide.
        page->setSceneRect(-50, -50, item->width() + 100, item->boundingRect().height() + 100);
    }
    emit pagesLoadFinished();
}

void ReportEnginePrivate::slotDataSourceCollectionLoaded(const QString &collectionName)
{
    emit datasourceCollectionLoadFinished(collectionName);
}

// ---- changes, hooks ----

bool ReportEnginePrivate::hasUnsavedChanges()
{
    // A change in one of the four places is enough: a page, the data sources, the scripts or the
    // translations.
    const bool pageChanged = std::any_of(m_pages.cbegin(), m_pages.cend(),
                                         [](PageDesignIntf *page) { return page->hasChanges(); });
    return pageChanged || m_datasources->hasChanges() || m_scriptContext->hasChanges()
           || m_translationsChanged;
}

// Asks the pages alone; data sources, scripts and translations count in hasUnsavedChanges. A
// report without pages is saved.
bool ReportEnginePrivate::isSaved()
{
    return std::none_of(m_pages.cbegin(), m_pages.cend(),
                        [](PageDesignIntf *page) { return page->hasChanges(); });
}

bool ReportEnginePrivate::requestSave()
{
    // The signal hands out a reference to this local, so a connected handler answers by setting it
    // before emit returns. With no handler the answer stays false; the two requests below work the
    // same way.
    bool saved = false;
    emit onSave(saved);
    return saved;
}

bool ReportEnginePrivate::requestSaveAs()
{
    bool saved = false;
    emit onSaveAs(saved);
    return saved;
}

bool ReportEnginePrivate::requestLoad()
{
    bool loaded = false;
    emit onLoad(loaded);
    return loaded;
}

void ReportEnginePrivate::announceSaveFinished()
{
    emit saveFinished();
}

void ReportEnginePrivate::announceLoadFinished()
{
    emit loadFinished();
}

// ---- loading and saving ----

bool ReportEnginePrivate::refuseWhileBusy()
{
    // True means refused, with the reason in m_lastError. A load in the middle of a render,
    // started from an event loop, would delete the translations and data sources that the render
    // is using.
    if (!m_busy && !m_fileJobRunning)
        return false;
    m_lastError = tr("The report is busy rendering, loading or saving; try again when it is done");
    return true;
}

bool ReportEnginePrivate::loadFromFile(const QString &fileName, bool autoLoadPreviewOnChange)
{
    if (refuseWhileBusy())
        return false;
    // At most one file is watched, so the former one goes first. The check avoids Qt's warning
    // about removing an empty list of paths.
    if (!m_fileWatcher->files().isEmpty())
        m_fileWatcher->removePaths(m_fileWatcher->files());
    if (autoLoadPreviewOnChange)
        m_fileWatcher->addPath(fileName);
    const bool result = slotLoadFromFile(fileName);
    // Emitted for a load that was asked for, after the slot has finished its work and the report
    // is complete.
    if (result)
        emit loadFinished();
    return result;
}

bool ReportEnginePrivate::slotLoadFromFile(const QString &fileName)
{
    // Checked again because the file watcher enters here without passing through loadFromFile.
    if (refuseWhileBusy())
        return false;
    // A missing file leaves the current report untouched when no preview is open. With a preview
    // open the user is told, the report is cleared and the window closed.
    if (!QFile::exists(fileName)) {
        if (!m_previewWindow)
            return false;
        Dialogs::information(nullptr, tr("Report File Change"),
                             tr("The report file \"%1\" has changed names or been deleted.\n\n"
                                "This preview is no longer valid.")
                                 .arg(fileName));
        clearReport();
        // Tested again, since the message or a handler of cleared can run code that destroys the
        // window in between.
        if (m_previewWindow)
            m_previewWindow->close();
        return false;
    }
    // The reader adds to whatever the engine holds, so the old report must go first. A read that
    // fails after this point does not bring it back.
    clearReport();
    FileXMLReader reader(fileName);
    // Must be set before reading starts, so that encrypted values can be read.
    reader.setPassPhrase(m_passPhrase);
    if (!reader.first() || !reader.readItem(this)) {
        m_lastError = reader.lastError();
        return false;
    }
    // Unknown classes do not fail the load: the rest of the report is kept and the user gets their
    // names.
    if (!reader.droppedClasses().isEmpty())
        Dialogs::warning(nullptr, tr("Unknown items left out"),
                         tr("The template holds items of classes that are not known here; they were left out: %1")
                             .arg(reader.droppedClasses().join(QStringLiteral(", "))));
    m_fileName = fileName;
    m_reportName = QFileInfo(fileName).fileName();
    // Credentials may be kept outside the template, so they have to be back in the connections
    // before the automatic ones are opened.
    restoreCredentials(fileName);
    m_datasources->openAutoConnections();
    // Reset last, because filling in the report, its credentials and its connections can itself
    // set these flags.
    m_datasources->setHasChanges(false);
    m_scriptContext->setHasChanges(false);
    m_translationsChanged = false;
    // Called by name, so the window's class need not be known here; its reloadPreview must stay a
    // slot or invokable method.
    if (m_previewWindow)
        QMetaObject::invokeMethod(m_previewWindow, "reloadPreview");
    return true;
}

bool ReportEnginePrivate::saveToFile(const QString &fileName)
{
    if (fileName.isEmpty() && m_fileName.isEmpty())
        return false;
    if (refuseWhileBusy())
        return false;
    // An empty argument saves under the present name. "invoice" becomes "invoice.tbxml", while
    // "invoice.xml" and "report.v2" already have a suffix and stay as they are.
    QString name = fileName.isEmpty() ? m_fileName : fileName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".tbxml");

    // The credentials leave the template for the side file and the store, and come back after.
    struct Kept
    {
        // The connection is not owned. It must outlive the write, as its values are put back
        // through this pointer.
        ConnectionDesc *connection;
        QString userName;
        QString password;
    };
    std::vector<Kept> kept;
    for (ConnectionDesc *connection : connectionsWithoutCredentials())
        kept.push_back({connection, connection->userName(), connection->password()});
    // Stored before anything is blanked, so a failure here leaves the connections as they were and
    // writes no template.
    if (!kept.empty() && !storeCredentials(name))
        return false;
    // The writer reads the live objects, so the values have to be absent from the connections
    // themselves while it runs.
    for (const Kept &entry : kept) {
        entry.connection->setUserName(QString());
        entry.connection->setPassword(QString());
    }

    XMLWriter writer;
    writer.setPassPhrase(m_passPhrase);
    writer.putItem(this);
    m_fileName = name;
    const bool result = writer.saveToFile(name);
    if (!result)
        m_lastError = writer.lastError();

    // Runs whether or not the write worked. There must be no return between the blanking and this
    // loop, or the open report would lose its logins.
    for (const Kept &entry : kept) {
        entry.connection->setUserName(entry.userName);
        entry.connection->setPassword(entry.password);
    }
    // A failed write leaves every change to be saved, so nothing is closed without asking.
    if (result) {
        for (PageDesignIntf *page : qAsConst(m_pages))
            page->setToSaved();
        m_datasources->setHasChanges(false);
        m_scriptContext->setHasChanges(false);
        m_translationsChanged = false;
    }
    m_reportName = QFileInfo(name).baseName();
    return result;
}

// ---- directories, settings, languages ----

void ReportEnginePrivate::setCurrentReportsDir(const QString &dirName)
{
    // An unknown directory is ignored and the former one stays; setDefaultExportDir does the same
    // but reports it with false.
    if (QDir(dirName).exists())
        m_reportsDir = dirName;
}

bool ReportEnginePrivate::setDefaultExportDir(const QString &dirName)
{
    if (!QDir(dirName).exists())
        return false;
    m_defaultExportDir = dirName;
    return true;
}

void ReportEnginePrivate::setSuppressFieldAndVarError(bool suppress)
{
    // Kept in the report settings, so the pages see it through their shared pointer, and
    // clearReport, hence each load, puts the default back. The same holds for the padding below.
    m_reportSettings.suppressFieldAndVarError = suppress;
}

void ReportEnginePrivate::setBaseItemPadding(int padding)
{
    m_reportSettings.baseItemPadding = padding;
}

QList<QLocale::Language> ReportEnginePrivate::designerLanguages()
{
    QList<QLocale::Language> languages;
    // Handlers fill the local list through the pointer before emit returns; with none connected
    // the result is empty.
    emit getAvailableDesignerLanguages(&languages);
    return languages;
}

QLocale::Language ReportEnginePrivate::currentDesignerLanguage()
{
    // With nobody connected the signal answers the value-initialised language, AnyLanguage.
    return emit getCurrentDefaultDesignerLanguage();
}

void ReportEnginePrivate::setCurrentDesignerLanguage(QLocale::Language language)
{
    m_currentDesignerLanguage = language;
    emit currentDefaultDesignerLanguageChanged(language);
}

QSettings *ReportEnginePrivate::settings()
{
    // Opened on first use and kept; the engine remains the owner of the returned object.
    if (!m_settings)
        m_settings = openLibrarySettings();
    return m_settings.get();
}

void ReportEnginePrivate::setPreviewScaleType(int scaleType, int percent)
{
    m_previewScaleType = scaleType;
    m_previewScalePercent = percent;
}

void ReportEnginePrivate::setPreviewActionsVisible(bool saveToFile, bool printToPdf, bool print)
{
    m_previewSaveToFileVisible = saveToFile;
    m_previewPrintToPdfVisible = printToPdf;
    m_previewPrintVisible = print;
}

void ReportEnginePrivate::paintExternally(const QString &objectName, QPainter *painter,
                                          const QStyleOptionGraphicsItem *options)
{
    // Items reach this through the painter proxy set at the start of a render. A handler has to
    // draw before it returns, as the painter is valid only during the paint call.
    emit externalPaint(objectName, painter, options);
}

// ---- translations ----

bool ReportEnginePrivate::addTranslationLanguage(QLocale::Language language)
{
    if (m_translations.contains(language)) {
        m_lastError = tr("Language %1 already exists").arg(QLocale::languageToString(language));
        return false;
    }
    // The first language added brings an AnyLanguage entry made from the same pages, so adding
    // German to an empty set leaves two entries.
    if (!m_translations.contains(QLocale::AnyLanguage))
        m_translations.insert(QLocale::AnyLanguage, new ReportTranslation(QLocale::AnyLanguage, m_pages));
    m_translations.insert(language, new ReportTranslation(language, m_pages));
    m_translationsChanged = true;
    return true;
}

bool ReportEnginePrivate::removeTranslationLanguage(QLocale::Language language)
{
    // For an unknown language take gives null: the delete does nothing, the changed flag is left
    // alone and the result is false.
    ReportTranslation *translation = m_translations.take(language);
    delete translation;
    if (translation)
        m_translationsChanged = true;
    return translation != nullptr;
}

QList<QLocale::Language> ReportEnginePrivate::availableLanguages()
{
    return m_translations.keys();
}

void ReportEnginePrivate::updateTranslations()
{
    // Mark and sweep over the present pages: all entries are unmarked, those of existing pages are
    // brought up to date, and what is still unmarked belongs to a page that is gone and is
    // removed. The order of the three steps matters.
    for (ReportTranslation *translation : qAsConst(m_translations)) {
        translation->markPagesUnchecked();
        for (PageDesignIntf *page : qAsConst(m_pages))
            translation->updatePageTranslation(page);
        translation->removeUncheckedPages();
    }
}

bool ReportEnginePrivate::setReportLanguage(QLocale::Language language)
{
    // Remembered even when there is no such translation. The render then finds nothing to apply
    // and keeps the designed texts; the result tells the caller which case it is.
    m_reportLanguage = language;
    return m_translations.contains(language);
}

void ReportEnginePrivate::setReportTranslation(const QString &languageName)
{
    for (QLocale::Language language : availableLanguages()) {
        // Compares with Qt's English language name, such as "German", the form that
        // aviableReportTranslations returns. A name that matches nothing leaves the language
        // unchanged.
        if (QLocale::languageToString(language) == languageName)
            setReportLanguage(language);
    }
}

QStringList ReportEnginePrivate::aviableReportTranslations()
{
    QStringList names;
    for (QLocale::Language language : availableLanguages())
        names.append(QLocale::languageToString(language));
    return names;
}

void ReportEnginePrivate::applyTranslation(QLocale::Language language)
{
    ReportTranslation *translation = m_translations.value(language);
    if (!translation)
        return;
    for (PageTranslation *pageTranslation : translation->pagesTranslation()) {
        // Works on the copies made for this render, so the designed pages keep their own texts. It
        // must therefore run after the copies exist and before they are rendered. Page names match
        // regardless of case.
        auto copy = std::find_if(m_renderingPages.cbegin(), m_renderingPages.cend(),
                                 [&](PageItemDesignIntf *page) {
                                     return page->objectName().compare(pageTranslation->pageName,
                                                                       Qt::CaseInsensitive) == 0;
                                 });
        // Pages and items that a translation knows but the render does not have are passed over.
        if (copy == m_renderingPages.cend())
            continue;
        for (ItemTranslation *itemTranslation : qAsConst(pageTranslation->items)) {
            BaseDesignIntf *item = (*copy)->childByName(itemTranslation->itemName);
            if (!item)
                continue;
            for (PropertyTranslation *property : qAsConst(itemTranslation->properties)) {
                // Only properties marked as checked replace the designed value; the others keep
                // what the copy brought along.
                if (property->checked)
                    item->setProperty(property->propertyName.toLatin1().constData(), property->value);
            }
        }
    }
}

// ---- windows ----

void ReportEnginePrivate::slotPreviewWindowDestroyed(QObject *window)
{
    // Compared first, so a late notice from an older window does not clear the pointer to a newer
    // one.
    if (window == m_previewWindow.data())
        m_previewWindow.clear();
}

void ReportEnginePrivate::slotDesignerWindowDestroyed(QObject *)
{
    // Ends the design time that openDesigner switched on.
    m_datasources->setDesignTime(false);
}

void ReportEnginePrivate::showError(const QString &message)
{
    Dialogs::critical(nullptr, tr("Error"), message);
}

// ---- the facade ----

ReportEngine::ReportEngine(QObject *parent) : QObject(parent), d(new ReportEnginePrivate())
{
    // The private engine was created without a parent, so the facade owns it and deletes it in its
    // destructor.
    d->setFacade(this);
    // Signals are connected straight to signals. The relay is direct, so what application handlers
    // write through a reference or pointer, as for onSave or the designer languages, reaches the
    // private engine before its emit returns.
    connect(d, &ReportEnginePrivate::cleared, this, &ReportEngine::cleared);
    connect(d, &ReportEnginePrivate::renderStarted, this, &ReportEngine::renderStarted);
    connect(d, &ReportEnginePrivate::renderFinished, this, &ReportEngine::renderFinished);
    connect(d, &ReportEnginePrivate::renderPageFinished, this, &ReportEngine::renderPageFinished);
    connect(d, &ReportEnginePrivate::printingStarted, this, &ReportEngine::printingStarted);
    connect(d, &ReportEnginePrivate::printingFinished, this, &ReportEngine::printingFinished);
    connect(d, &ReportEnginePrivate::pagePrintingFinished, this, &ReportEngine::pagePrintingFinished);
    connect(d, &ReportEnginePrivate::onSave, this, &ReportEngine::onSave);
    connect(d, &ReportEnginePrivate::onSaveAs, this, &ReportEngine::onSaveAs);
    connect(d, &ReportEnginePrivate::onLoad, this, &ReportEngine::onLoad);
    connect(d, &ReportEnginePrivate::onSavePreview, this, &ReportEngine::onSavePreview);
    connect(d, &ReportEnginePrivate::saveFinished, this, &ReportEngine::saveFinished);
    connect(d, &ReportEnginePrivate::loadFinished, this, &ReportEngine::loadFinished);
    connect(d, &ReportEnginePrivate::printedToPDF, this, &ReportEngine::printedToPDF);
    connect(d, &ReportEnginePrivate::getAvailableDesignerLanguages, this,
            &ReportEngine::getAvailableDesignerLanguages);
    connect(d, &ReportEnginePrivate::currentDefaultDesignerLanguageChanged, this,
            &ReportEngine::currentDefaultDesignerLanguageChanged);
    connect(d, &ReportEnginePrivate::getCurrentDefaultDesignerLanguage, this,
            &ReportEngine::getCurrentDefaultDesignerLanguage);
    connect(d, &ReportEnginePrivate::externalPaint, this, &ReportEngine::externalPaint);
}

ReportEngine::~ReportEngine()
{
    // Done while the facade is still whole, because closing the windows and deleting the pages can
    // still emit signals that are relayed through it.
    delete d;
}

bool ReportEngine::loadFromFile(const QString &fileName, bool autoLoadPreviewOnChange)
{
    return d->loadFromFile(fileName, autoLoadPreviewOnChange);
}

IDataSourceManager *ReportEngine::datasourcesManager()
{
    return d->dataManager();
}

void ReportEngine::openDesigner()
{
    // The designer may be unavailable; then this is only traced and design time stays as it was.
    QWidget *window = d->designerWindowInstance();
    if (!window) {
        qCDebug(libraryTrace) << tr("Designer not found!");
        return;
    }
    // Switched on before the window shows, so the designer opens with the data sources already in
    // design time; the destroyed signal connected next undoes it.
    d->dataManager()->setDesignTime(true);
    connect(window, &QObject::destroyed, d, &ReportEnginePrivate::slotDesignerWindowDestroyed);
    window->setWindowModality(Qt::NonModal);
    auto *designer = dynamic_cast<ReportDesignWindowInterface *>(window);
    // A modal run needs the designer interface. A window that lacks it is shown non-modally even
    // when modal was asked for.
    if (m_showDesignerModal && designer)
        designer->runModal();
    else
        window->show();
}

void ReportEngine::previewReport(PreviewHints hints)
{
    // Returns only after the render has ended. A ReportError is caught inside and shown to the
    // user, so it does not reach the caller.
    d->previewReport(hints);
}

void ReportEngine::cancelRender()
{
    d->cancelRender();
}

void ReportEngine::cancelPrinting()
{
    d->cancelPrinting();
}

} // namespace Tabulon
