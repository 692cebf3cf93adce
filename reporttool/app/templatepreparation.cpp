#include "templatepreparation.h"

#include "datasourceintf.h"

#include <QRegularExpression>

namespace Kalvit {

QString dataSourceName()
{
    return QStringLiteral("data");
}

QString bindDataSourceReferences(const QString &templateText, const QString &dataSource)
{
    static const QRegularExpression reference(QStringLiteral("<datasource\\s+Type=\"QString\">[^<]*</datasource>"));
    QString text = templateText;
    text.replace(reference, QStringLiteral("<datasource Type=\"QString\">%1</datasource>").arg(dataSource));
    return text;
}

void bindSheetAsData(Tabulon::IDataSourceManager *manager, const QString &workbook, const QString &sheet)
{
    if (manager->containsDatasource(dataSourceName()))
        manager->removeDatasource(dataSourceName());
    if (!workbook.isEmpty())
        manager->addExcel(dataSourceName(), workbook, sheet, true);
}

} // namespace Kalvit
