#pragma once
// A report shape of the render benchmark (reportshapes.h) over its rows in an SQLite database made
// by make_shapes.py, loaded into an engine: for the tests that compare what the library writes,
// prints and exports.
#include "barcodeitem.h"
#include "pageitemdesignintf.h"
#include "pdfexporter.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "reportshapes.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace ShapeFixture {

using namespace Tabulon;

// The shape's template over its rows in an SQLite database, loaded into an engine.
class Shape
{
public:
    Shape(const QString &shape, int rows, const QTemporaryDir &dir) : m_dir(dir.path())
    {
        const QString database = m_dir + QStringLiteral("/data.db");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VORN_TOOLS_DIR "/make_shapes.py"), QStringLiteral("data"), shape, database,
                      QString::number(rows), m_dir});
        m_ready = python.waitForFinished(120000) && python.exitCode() == 0
                  && ReportShapes::writeTemplate(shape, m_dir + QStringLiteral("/report.tbxml"), m_dir)
                  && m_engine.loadFromFile(m_dir + QStringLiteral("/report.tbxml"));
        if (!m_ready)
            return;
        DataSourceManager *data = report()->dataManager();
        auto *connection = new ConnectionDesc;
        connection->setName(QStringLiteral("rows"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(database);
        connection->setAutoconnect(true);
        data->addConnection(connection);
        data->addQuery(QStringLiteral("data"), QStringLiteral("SELECT * FROM \"目录\""), QStringLiteral("rows"));
        report()->setShowProgressDialog(false);
    }
    bool ready() const { return m_ready; }
    ReportEnginePrivate *report() { return m_engine.d_ptr(); }
    QString file(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    // Every barcode of the template turned a quarter, which the library's writer does not draw:
    // false when there is none.
    bool turnBarcodes()
    {
        const QList<BarcodeItem *> codes = items<BarcodeItem>();
        for (BarcodeItem *code : codes)
            code->setAngle(BarcodeItem::Angle90);
        return !codes.isEmpty();
    }
    // The template's items of the type on its first page, bands and their items searched through.
    template<typename Item>
    QList<Item *> items()
    {
        QList<Item *> found;
        QList<BaseDesignIntf *> pending{report()->pageAt(0)->pageItem()};
        while (!pending.isEmpty()) {
            BaseDesignIntf *item = pending.takeFirst();
            if (auto *wanted = qobject_cast<Item *>(item))
                found.append(wanted);
            pending += item->childDesignItems();
        }
        return found;
    }

    // Rendered and written by the library's own writer where it draws the report.
    bool written(const QString &pdf)
    {
        PDFExporter exporter(report());
        return exporter.exportReport(pdf);
    }
    // Rendered and printed on Qt's PDF printer.
    bool printed(const QString &pdf)
    {
        const StoredPages rendered = report()->renderToStoredPages();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFileName(pdf);
        printer.setOutputFormat(QPrinter::PdfFormat);
        return report()->printPages(rendered, &printer);
    }

private:
    QString m_dir;
    ReportEngine m_engine;
    bool m_ready = false;
};

} // namespace ShapeFixture
