// A report the library's own writer does not draw (a shape on every row) exported to PDF goes
// through Qt's printer, and the text layer of the file Qt writes is mended afterwards. The mend
// must not hold the file: a report of many small pictures, measured as its peak in a child process
// of its own, stays within a bound that reading all of its objects again exceeds, and the mended
// file reads back whole (qpdf, pdfinfo, pdftotext: "页", not the radical Qt names its glyph by).
// A print into a PDF file the operator chose goes through the same printer and is mended alike.
#include "processlist.h"
#include "reportshapes.h"

#include "pdfexporter.h"
#include "reportengine.h"

#include <QApplication>
#include <QPrinter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace Tabulon;

namespace {

constexpr int rows = 150;

// Small pictures, each of its own colour: Qt's printer writes every picture of a page as objects
// of their own, so the file has tens of thousands of objects while the rows are next to nothing.
constexpr int picturesAcross = 10;

QImage picture(int index)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(QRgb(0xff000000u | quint32(index) * 0x010305u)));
    return image;
}

// The rows' numbers in a table "n" of an SQLite file.
bool writeRows(const QString &database, int count = rows)
{
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows-made"));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            written = query.exec(QStringLiteral("CREATE TABLE n (i INTEGER)")) && db.transaction();
            for (int i = 1; written && i <= count; ++i)
                written = query.exec(QStringLiteral("INSERT INTO n VALUES (%1)").arg(i));
            written = written && db.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows-made"));
    return written;
}

// A page of one row: its number in a Chinese text that Qt's printer names by a radical, a shape
// and a large picture; "Page N of M" at the foot.
void makeReport(ReportEngine &engine, const QString &database, int across = picturesAcross)
{
    ReportEnginePrivate *report = engine.d_ptr();
    auto *connection = new ConnectionDesc;
    connection->setName(QStringLiteral("rows"));
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(database);
    connection->setAutoconnect(true);
    report->dataManager()->addConnection(connection);
    report->dataManager()->addQuery(
        QStringLiteral("data"),
        QStringLiteral("SELECT i FROM n ORDER BY i"), QStringLiteral("rows"));
    PageDesignIntf *page = report->appendPage(QStringLiteral("page1"));
    ReportShapes::addPageFrame(page);
    BaseDesignIntf *band = ReportShapes::addBand(page, BandDesignIntf::Data, 2000, nullptr, QStringLiteral("entries"));
    band->setProperty("datasource", QStringLiteral("data"));
    ReportShapes::addText(band, QStringLiteral("第$D{data.i}页"), QRectF(0, 0, 900, 80));
    ReportShapes::addItem(band, "ShapeItem", QRectF(1000, 0, 200, 80));
    for (int i = 0; i < across * across; ++i) {
        BaseDesignIntf *item = ReportShapes::addItem(
            band, "ImageItem", QRectF(i % across * 180, 100 + i / across * 180, 160, 160));
        item->setProperty("image", picture(i));
        item->setProperty("scale", true);
    }
    page->clearSelection();
    report->setShowProgressDialog(false);
}

int exportInChild(const QString &pdf)
{
    const QString database = pdf + QStringLiteral(".db");
    if (!writeRows(database))
        return 1;
    ReportEngine engine;
    makeReport(engine, database);
    PDFExporter exporter(engine.d_ptr());
    const bool written = exporter.exportReport(pdf);
    const QJsonObject report{{QStringLiteral("written"), written},
                             {QStringLiteral("error"), engine.d_ptr()->lastError()},
                             {QStringLiteral("peakMiB"), vorn::peakMemoryMiB()}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(300000) && process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput())
                                                                      : QString();
}


// The file Qt's printer wrote reads back whole, with its text mended: qpdf finds nothing wrong,
// pdfinfo the pages and Qt as the producer (not the library's own writer), and pdftotext each
// page's "第N页", never the radical Qt names 页's glyph by. Empty when so, else what failed.
QString readsMended(const QString &pdf, int pages)
{
    if (!run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).contains(QLatin1String("No syntax or stream encoding errors")))
        return QStringLiteral("qpdf --check failed");
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    if (!info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))) || !info.contains(QLatin1String("Qt ")))
        return info;
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.contains(QStringLiteral("第1页")) || !text.contains(QStringLiteral("第%1页").arg(pages)) || text.contains(QChar(0x2EDA)))
        return text.left(200);
    return QString();
}

} // namespace

class TestPrinterExport : public QObject
{
    Q_OBJECT

private slots:
    void mendedExportIsNotHeldWhole();
    void printedFileIsMendedAsAnExport_data();
    void printedFileIsMendedAsAnExport();

private:
    QTemporaryDir m_dir;
};

// The render and Qt's printer take about 88 MiB here (30,000 objects in 19 MB); reading every
// object of the file again to write it anew, to mend its text, took about 135.
void TestPrinterExport::mendedExportIsNotHeldWhole()
{
    QVERIFY(m_dir.isValid());
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--export"), pdf});
    QVERIFY(child.waitForFinished(300000));
    QCOMPARE(child.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    qInfo() << report;
    QVERIFY2(report.value(QStringLiteral("written")).toBool(), qPrintable(report.value(QStringLiteral("error")).toString()));
    const double peak = report.value(QStringLiteral("peakMiB")).toDouble();
    QVERIFY2(peak > 0 && peak < 110, qPrintable(QString::number(peak)));

    const QString fault = readsMended(pdf, rows);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Page %1 of %1").arg(rows)));
}

void TestPrinterExport::printedFileIsMendedAsAnExport_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("count");
    QTest::newRow("report printed") << "print" << rows;
    QTest::newRow("rendered pages printed") << "pages" << rows;
    // One page: a short file, its last cross-reference section near the pages' own bytes.
    QTest::newRow("one page printed") << "print" << 1;
    QTest::newRow("one page exported") << "export" << 1;
}

// Printing into a PDF file, the print dialog's choice, goes through Qt's printer for a report the
// library's writer does not draw: the file's text reads as the export's does.
void TestPrinterExport::printedFileIsMendedAsAnExport()
{
    QFETCH(QString, route);
    QFETCH(int, count);
    QVERIFY(m_dir.isValid());
    const QString name = QStringLiteral("%1-%2").arg(route).arg(count);
    const QString database = m_dir.filePath(name + QStringLiteral(".db"));
    const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
    QVERIFY(writeRows(database, count));
    ReportEngine engine;
    makeReport(engine, database, 1);
    ReportEnginePrivate *report = engine.d_ptr();
    bool written = false;
    if (route == QLatin1String("export")) {
        PDFExporter exporter(report);
        written = exporter.exportReport(pdf);
    } else {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        written = route == QLatin1String("pages") ? report->printPages(report->renderToStoredPages(), &printer)
                                                  : report->printReport(&printer);
    }
    QVERIFY2(written, qPrintable(report->lastError()));
    const QString fault = readsMended(pdf, count);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--export") == 0)
        return exportInChild(QString::fromLocal8Bit(argv[2]));
    TestPrinterExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printerexport.moc"
