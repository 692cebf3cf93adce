/*
 * Ties a loaded report to the chosen workbook sheet by rewriting the source names of its items and
 * registering the sheet under one fixed name. prepareLoadedTemplate runs both steps and resets the
 * change marks last, because the steps before it alter the report.
 */
#include "templatepreparation.h"

#include "basedesignintf.h"
#include "datasourcemanager.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "reportengineprivate.h"

namespace Kalvit {

QString dataSourceName()
{
    return QStringLiteral("data");
}

void bindDataSourceReferences(Tabulon::ReportEnginePrivate *report, const QString &dataSource)
{
    Tabulon::DataSourceManager *sources = report->dataManager();
    const auto ownSource = [sources](const QString &name) {
        // A "data" source saved in the template may still be registered here, so that name does
        // not count as the report's own; without a workbook, items reading "data" are emptied.
        return !name.isEmpty() && name != dataSourceName() && sources->containsDatasource(name);
    };
    for (int i = 0; i < report->pageCount(); ++i) {
        Tabulon::PageItemDesignIntf *page = report->pageAt(i)->pageItem();
        for (Tabulon::BaseDesignIntf *item : page->allDescendantDesignItems()) {
            // Without this test setProperty would add a dynamic property to items that have no
            // data source.
            if (item->metaObject()->indexOfProperty("datasource") < 0)
                continue;
            const QString name = item->property("datasource").toString();
            if (name != dataSource && !ownSource(name))
                item->setProperty("datasource", dataSource);
        }
    }
}

void bindSheetAsData(Tabulon::IDataSourceManager *manager, const QString &workbook, const QString &sheet)
{
    if (manager->containsDatasource(dataSourceName()))
        manager->removeDatasource(dataSourceName());
    if (!workbook.isEmpty())
        manager->addExcel(dataSourceName(), workbook, sheet, true);
}

void prepareLoadedTemplate(Tabulon::ReportEnginePrivate *report, const QString &workbook, const QString &sheet)
{
    bindDataSourceReferences(report, workbook.isEmpty() ? QString() : dataSourceName());
    bindSheetAsData(report->dataManager(), workbook, sheet);
    for (int i = 0; i < report->pageCount(); ++i)
        report->pageAt(i)->setToSaved();
    report->dataManager()->setHasChanges(false);
}

} // namespace Kalvit
