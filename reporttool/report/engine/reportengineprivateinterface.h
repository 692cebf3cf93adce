/*
 * Declares the working side of an engine as pure virtual calls, so that callers depend on no
 * implementation. The calls run from editing pages, through scripts and data, saving and loading,
 * to printing, settings and control of a running render. Saving and loading are split into a
 * request and an announcement, as with requestSave and announceSaveFinished. No state is kept
 * here.
 */
#pragma once
// What the designer, its panels and the preview reach of a report engine, in this order.

#include "reportengine.h"

#include <QList>
#include <QLocale>
#include <QString>

class QPrinter;

namespace Tabulon {

class DataSourceManager;
class PageDesignIntf;
class ScriptEngineContext;
class ScriptEngineManager;

// An implementation has to override the pure functions below before it can be created, so adding
// one here touches all implementers.
class ReportEnginePrivateInterface
{
public:
    // Not pure and without a body here: one source file must define it. Deleting through this
    // interface then reaches the implementation's destructor.
    virtual ~ReportEnginePrivateInterface();
    virtual PageDesignIntf *appendPage(const QString &pageName = QString()) = 0;
    virtual bool deletePage(PageDesignIntf *page) = 0;
    virtual void reorderPages(const QList<PageDesignIntf *> &reorderedPages) = 0;
    virtual int pageCount() = 0;
    virtual PageDesignIntf *pageAt(int index) = 0;
    virtual void clearReport() = 0;
    virtual ScriptEngineContext *scriptContext() = 0;
    virtual ScriptEngineManager *scriptManager() = 0;
    virtual DataSourceManager *dataManager() = 0;
    virtual QString reportFileName() = 0;
    virtual void setReportFileName(const QString &fileName) = 0;
    virtual bool hasUnsavedChanges() = 0;
    virtual bool requestSave() = 0;
    virtual bool requestSaveAs() = 0;
    virtual void announceSaveFinished() = 0;
    virtual bool saveToFile(const QString &fileName = QString()) = 0;
    virtual bool isSaved() = 0;
    virtual QString reportName() = 0;
    virtual bool loadFromFile(const QString &fileName, bool autoLoadPreviewOnChange) = 0;
    virtual bool requestLoad() = 0;
    virtual void announceLoadFinished() = 0;
    virtual void clearSelection() = 0;
    virtual bool printReport(QPrinter *printer = nullptr) = 0;
    // A call through this interface uses the default written here, even if an override names
    // another.
    virtual void previewReport(PreviewHints hints = ShowAllPreviewBars) = 0;
    virtual void setCurrentReportsDir(const QString &dirName) = 0;
    virtual QString currentReportsDir() = 0;
    virtual bool setDefaultExportDir(const QString &dirName) = 0;
    virtual QString defaultExportDir() = 0;
    virtual bool suppressFieldAndVarError() const = 0;
    virtual void setSuppressFieldAndVarError(bool suppress) = 0;
    virtual void setPreviewStyleSheet(const QString &styleSheet) = 0;
    virtual QString previewStyleSheet() const = 0;
    virtual QList<QLocale::Language> designerLanguages() = 0;
    virtual QLocale::Language currentDesignerLanguage() = 0;
    virtual void setCurrentDesignerLanguage(QLocale::Language language) = 0;
    virtual void cancelRender() = 0;
    virtual void setShowProgressDialog(bool value) = 0;
    virtual bool showsProgressDialog() = 0;
    virtual bool isBusy() = 0;
    virtual int baseItemPadding() const = 0;
    virtual void setBaseItemPadding(int padding) = 0;
};

} // namespace Tabulon
