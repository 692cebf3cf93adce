#pragma once
// How a template is made to read the one data source the report tool provides: the chosen sheet of
// a workbook, registered as "data". The window and the render command share it.

#include <QString>

namespace Tabulon {
class IDataSourceManager;
class ReportEnginePrivate;
} // namespace Tabulon

namespace Kalvit {

// The name under which the chosen sheet is registered and which every data band is made to read.
QString dataSourceName();

// Makes every data-source reference of the loaded report (data bands, charts, pictures, barcodes)
// name dataSource; an empty dataSource leaves them without one. A reference to a source the report
// defines itself (a query, a sub-query, a master-detail link, a CSV text), other than "data", keeps
// reading it. Only the report in memory changes: the template file is written by a save alone.
void bindDataSourceReferences(Tabulon::ReportEnginePrivate *report, const QString &dataSource);

// Replaces any source "data" the template saved by the sheet of the workbook (first row the header);
// with no workbook the source is only removed.
void bindSheetAsData(Tabulon::IDataSourceManager *manager, const QString &workbook, const QString &sheet);

// Both of the above for a report just loaded, which then counts as unchanged: closing it without a
// save asks nothing and leaves its file as it was.
void prepareLoadedTemplate(Tabulon::ReportEnginePrivate *report, const QString &workbook, const QString &sheet);

} // namespace Kalvit
