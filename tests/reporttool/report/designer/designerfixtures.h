#pragma once
// A report for the designer's tests: it keeps pages, data, script and translations, reads and
// writes real template files with the library's reader and writer, and raises the report signals
// the designer listens to. The operations follow the report interface the designer uses.

#include "datasourcemanager.h"
#include "pagedesignintf.h"
#include "propertymarkers.h"
#include "reportengineprivate.h"
#include "reporttranslation.h"
#include "scriptenginecontext.h"
#include "scriptenginemanager.h"
#include "xmlreader.h"
#include "xmlwriter.h"

#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>

namespace DesignerFixtures {

using namespace Tabulon;

class TestReport : public QObject,
                   public ICollectionContainer,
                   public ITranslationContainer,
                   public ReportEnginePrivateInterface
{
    Q_OBJECT
    Q_PROPERTY(ACollectionProperty pages READ fakeCollectionReader)
    Q_PROPERTY(QObject *datasourcesManager READ dataManagerObject)
    Q_PROPERTY(QObject *scriptContext READ scriptContextObject)
    Q_PROPERTY(bool suppressFieldAndVarError READ suppressFieldAndVarError WRITE setSuppressFieldAndVarError)
    Q_PROPERTY(int baseItemPadding READ baseItemPadding WRITE setBaseItemPadding)
    Q_PROPERTY(ATranslationProperty translation READ fakeTranslationReader)

public:
    TestReport() : m_data(new DataSourceManager(this)), m_script(new ScriptEngineContext(this))
    {
        m_data->setObjectName(QStringLiteral("datasources"));
    }
    ~TestReport() override
    {
        qDeleteAll(m_pages);
        qDeleteAll(m_translations);
    }

    ACollectionProperty fakeCollectionReader() const { return ACollectionProperty(); }
    ATranslationProperty fakeTranslationReader() const { return ATranslationProperty(); }
    QObject *dataManagerObject() const { return m_data; }
    QObject *scriptContextObject() const { return m_script; }
    QList<PageDesignIntf *> pages() const { return m_pages; }

    // ---- ICollectionContainer ----
    QObject *createCollectionItem(const QString &, const QString &) override { return appendPage(QString()); }
    int collectionItemCount(const QString &) override { return m_pages.size(); }
    QObject *collectionItemAt(const QString &, int index) override { return m_pages.value(index); }
    void collectionLoadFinished(const QString &) override
    {
        for (PageDesignIntf *page : m_pages) {
            page->setReportOptions(&m_settings);
            page->setSceneRect(-50, -50, page->pageItem()->width() + 100,
                               page->pageItem()->boundingRect().height() + 100);
        }
        emit pagesLoadFinished();
    }

    // ---- ITranslationContainer ----
    Translations *translations() override { return &m_translations; }
    void updateTranslations() override {}
    bool addTranslationLanguage(QLocale::Language language) override
    {
        if (m_translations.contains(language))
            return false;
        m_translations.insert(language, new ReportTranslation(language, m_pages));
        return true;
    }
    bool removeTranslationLanguage(QLocale::Language language) override
    {
        delete m_translations.take(language);
        return true;
    }
    QList<QLocale::Language> availableLanguages() override { return m_translations.keys(); }

    // ---- the report interface ----
    PageDesignIntf *appendPage(const QString &pageName) override
    {
        auto *page = new PageDesignIntf;
        page->setObjectName(pageName);
        page->pageItem()->setObjectName(QStringLiteral("Report") + pageName);
        page->setReportOptions(&m_settings);
        m_pages.append(page);
        return page;
    }
    bool deletePage(PageDesignIntf *page) override { return m_pages.removeOne(page); }
    void reorderPages(const QList<PageDesignIntf *> &pages) override { m_pages = pages; }
    int pageCount() override { return m_pages.size(); }
    PageDesignIntf *pageAt(int index) override { return m_pages.value(index); }
    void clearReport() override
    {
        qDeleteAll(m_pages);
        m_pages.clear();
        m_data->clear(0);
        m_script->clear();
        m_fileName.clear();
        emit cleared();
    }
    ScriptEngineContext *scriptContext() override { return m_script; }
    ScriptEngineManager *scriptManager() override { return &ScriptEngineManager::instance(); }
    DataSourceManager *dataManager() override { return m_data; }
    QString reportFileName() override { return m_fileName; }
    void setReportFileName(const QString &fileName) override { m_fileName = fileName; }
    bool hasUnsavedChanges() override { return !isSaved() || m_data->hasChanges() || m_script->hasChanges(); }
    bool requestSave() override { return false; }
    bool requestSaveAs() override { return false; }
    void announceSaveFinished() override { ++saveFinishedCount; }
    bool saveToFile(const QString &fileName) override
    {
        const QString target = fileName.isEmpty() ? m_fileName : fileName;
        if (target.isEmpty())
            return false;
        XMLWriter writer;
        writer.putItem(this);
        if (!writer.saveToFile(target))
            return false;
        m_fileName = target;
        m_reportName = QFileInfo(target).fileName();
        for (PageDesignIntf *page : m_pages)
            page->setToSaved();
        m_data->setHasChanges(false);
        m_script->setHasChanges(false);
        return true;
    }
    bool isSaved() override
    {
        for (PageDesignIntf *page : m_pages) {
            if (page->hasChanges())
                return false;
        }
        return true;
    }
    QString reportName() override { return m_reportName; }
    bool loadFromFile(const QString &fileName, bool) override
    {
        if (!QFileInfo::exists(fileName))
            return false;
        clearReport();
        FileXMLReader reader(fileName);
        if (!reader.first() || !reader.readItem(this))
            return false;
        m_fileName = fileName;
        m_reportName = QFileInfo(fileName).fileName();
        m_data->setHasChanges(false);
        m_script->setHasChanges(false);
        emit loadFinished();
        return true;
    }
    bool requestLoad() override { return false; }
    void announceLoadFinished() override { emit loadFinished(); }
    void clearSelection() override
    {
        for (PageDesignIntf *page : m_pages)
            page->clearSelection();
    }
    bool printReport(QPrinter *) override { return false; }
    void previewReport(PreviewHints hints) override
    {
        ++previewCount;
        lastHints = hints;
    }
    void setCurrentReportsDir(const QString &dir) override { m_reportsDir = dir; }
    QString currentReportsDir() override { return m_reportsDir; }
    bool setDefaultExportDir(const QString &) override { return false; }
    QString defaultExportDir() override { return QString(); }
    bool suppressFieldAndVarError() const override { return m_settings.suppressFieldAndVarError; }
    void setSuppressFieldAndVarError(bool suppress) override { m_settings.suppressFieldAndVarError = suppress; }
    void setPreviewStyleSheet(const QString &styleSheet) override { m_previewStyleSheet = styleSheet; }
    QString previewStyleSheet() const override { return m_previewStyleSheet; }
    QList<QLocale::Language> designerLanguages() override { return {}; }
    QLocale::Language currentDesignerLanguage() override { return QLocale::AnyLanguage; }
    void setCurrentDesignerLanguage(QLocale::Language) override {}
    void cancelRender() override { ++cancelCount; }
    void setShowProgressDialog(bool show) override { m_showProgress = show; }
    bool showsProgressDialog() override { return m_showProgress; }
    bool isBusy() override { return busy; }
    int baseItemPadding() const override { return m_settings.baseItemPadding; }
    void setBaseItemPadding(int padding) override { m_settings.baseItemPadding = padding; }

    int saveFinishedCount = 0;
    int previewCount = 0;
    int cancelCount = 0;
    PreviewHints lastHints;
    bool busy = false;

signals:
    void pagesLoadFinished();
    void datasourceCollectionLoadFinished(QString collectionName);
    void cleared();
    void renderStarted();
    void renderFinished();
    void renderPageFinished(int renderedPageCount);
    void loadFinished();

private:
    QList<PageDesignIntf *> m_pages;
    DataSourceManager *m_data;
    ScriptEngineContext *m_script;
    Translations m_translations;
    ReportSettings m_settings;
    QString m_fileName;
    QString m_reportName;
    QString m_reportsDir;
    QString m_previewStyleSheet;
    bool m_showProgress = true;
};

} // namespace DesignerFixtures
