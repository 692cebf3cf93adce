#pragma once
// A report as its writers keep one open in the designer: a SQLite connection with a query over a
// table of records, a CSV text, a user variable, a dialog, and a page with a band of every kind,
// linked as they belong (headers, footers, a group and a sub-detail with its own header and footer
// to the data band), each holding a text item, and a barcode, a shape and a chart on the data band.

#include "banddesignintf.h"
#include "databrowser.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"
#include "scriptenginecontext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace WritersReport {

using namespace Tabulon;

// A database of archive records: a table "records" of file numbers, titles and years.
inline bool writeRecordsDatabase(const QString &file)
{
    const QString connection = QUuid::createUuid().toString();
    bool written = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(file);
        QSqlQuery query(database);
        written = database.open()
            && query.exec(QStringLiteral("CREATE TABLE records(file_no TEXT, title TEXT, year INTEGER)"))
            && query.exec(QStringLiteral("INSERT INTO records VALUES ('A-001', '土地登记', 1998), "
                                         "('A-002', '户籍档案', 2001), ('A-003', '会议纪要', 2003)"));
    }
    QSqlDatabase::removeDatabase(connection);
    return written;
}

// A band of the type added to the page under parent (selected first, as the designer links it).
inline BandDesignIntf *addBand(PageDesignIntf *page, BandDesignIntf::BandsType type, BandDesignIntf *parent = nullptr)
{
    page->clearSelection();
    if (parent)
        parent->setSelected(true);
    auto *band = dynamic_cast<BandDesignIntf *>(page->addBand(type));
    page->clearSelection();
    if (band) {
        BaseDesignIntf *text = page->createItemByKey(QStringLiteral("TextItem"), band, band);
        text->setProperty("content", QStringLiteral("档案 %1").arg(int(type)));
    }
    return band;
}

// Fills the report (which should have no page yet); false when the database could not be made.
inline bool fill(ReportEnginePrivate &report, const QString &databaseFile)
{
    if (!writeRecordsDatabase(databaseFile))
        return false;
    DataSourceManager *data = report.dataManager();
    auto *connection = new ConnectionDesc;
    connection->setName(QStringLiteral("archive"));
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(databaseFile);
    data->addConnection(connection);
    data->addQuery(QStringLiteral("records"), QStringLiteral("SELECT * FROM records"), QStringLiteral("archive"));
    data->addCSV(QStringLiteral("boxes"), QStringLiteral("box;shelf\n1;B-2"), QStringLiteral(";"), true);
    data->addVariable(QStringLiteral("title"), QStringLiteral("档案目录"), UserVariable, FirstPass);
    report.scriptContext()->addDialog(QStringLiteral("askYear"), QByteArray("<ui/>"));

    PageDesignIntf *page = report.appendPage(QStringLiteral("page1"));
    addBand(page, BandDesignIntf::ReportHeader);
    addBand(page, BandDesignIntf::PageHeader);
    BandDesignIntf *records = addBand(page, BandDesignIntf::Data);
    records->setProperty("datasource", QStringLiteral("records"));
    addBand(page, BandDesignIntf::DataHeader, records);
    addBand(page, BandDesignIntf::GroupHeader, records);
    addBand(page, BandDesignIntf::GroupFooter, records);
    BandDesignIntf *boxes = addBand(page, BandDesignIntf::SubDetailBand, records);
    boxes->setProperty("datasource", QStringLiteral("boxes"));
    addBand(page, BandDesignIntf::SubDetailHeader, boxes);
    addBand(page, BandDesignIntf::SubDetailFooter, boxes);
    addBand(page, BandDesignIntf::DataFooter, records);
    addBand(page, BandDesignIntf::ReportFooter);
    addBand(page, BandDesignIntf::PageFooter);
    for (const char *key : {"BarcodeItem", "ShapeItem", "ChartItem"})
        page->createItemByKey(QString::fromLatin1(key), records, records);
    return true;
}

// The report filled for the designer (design time, its connection open).
inline bool open(ReportEnginePrivate &report, const QString &databaseFile)
{
    report.dataManager()->setDesignTime(true);
    return fill(report, databaseFile) && report.dataManager()->openConnection(QStringLiteral("archive"));
}

// The data browser's trees as the designer fills them once a report is open.
inline void fillBrowser(DataBrowser *browser)
{
    browser->fillConnectionsTree();
    browser->fillDataSourcesTree();
    browser->fillVariablesTree();
}

} // namespace WritersReport
