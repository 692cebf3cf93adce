#pragma once
// How a template is made to read the one data source the report tool provides: the chosen sheet of
// a workbook, registered as "data". The window and the render command share it.

#include <QString>

namespace Tabulon {
class IDataSourceManager;
}

namespace Kalvit {

// The name under which the chosen sheet is registered and which every data band is made to read.
QString dataSourceName();

// The template text with every data-source reference (<datasource Type="QString">name</datasource>)
// naming dataSource; an empty dataSource leaves the bands without one. References written in another
// form, or whose text holds "<", are left as they are.
QString bindDataSourceReferences(const QString &templateText, const QString &dataSource);

// Replaces any source "data" the template saved by the sheet of the workbook (first row the header);
// with no workbook the source is only removed.
void bindSheetAsData(Tabulon::IDataSourceManager *manager, const QString &workbook, const QString &sheet);

} // namespace Kalvit
