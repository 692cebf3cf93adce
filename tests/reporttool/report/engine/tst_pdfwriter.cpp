// The library's own PDF writer beside Qt's PDF printer, on the report shapes of the render
// benchmark over SQLite rows made by make_shapes.py: the same pages and the same text read back by
// pdftotext, qpdf finding nothing wrong, every font embedded as a subset with its text, and a page
// the writer does not draw written whole through the printer instead.
#include "pdfexporter.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "reportshapes.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tabulon;

namespace {

QString tool(const QString &program, const QStringList &arguments, int *code = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

int pages(const QString &pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(tool(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString text(const QString &pdf)
{
    return tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// Whether two readings are the same text in the same order, but for ideographs that Qt's printer
// gives back as their radical twins (its fonts map both to one glyph).
bool readsAlike(const QString &printed, const QString &written, QString *why)
{
    const QString a = printed.normalized(QString::NormalizationForm_KC);
    const QString b = written.normalized(QString::NormalizationForm_KC);
    if (a.size() != b.size()) {
        *why = QStringLiteral("%1 characters against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        const ushort x = a.at(i).unicode();
        const ushort y = b.at(i).unicode();
        if (x == y || (x >= 0x2e80 && x <= 0x2fdf && y >= 0x4e00 && y <= 0x9fff))
            continue;
        *why = QStringLiteral("at %1: \"%2\" against \"%3\"").arg(i).arg(a.mid(i, 40), b.mid(i, 40));
        return false;
    }
    return true;
}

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

} // namespace

class tst_PdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void writesWhatThePrinterPrints_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        for (const QString &shape : ReportShapes::names())
            QTest::newRow(qPrintable(shape)) << shape << 300;
    }
    // Pages streamed into the file as they are finished read back as the printer's do.
    void writesWhatThePrinterPrints()
    {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        QTemporaryDir dir;
        Shape report(shape, rows, dir);
        QVERIFY(report.ready());
        QVERIFY2(report.written(report.file(QStringLiteral("own.pdf"))), qPrintable(report.report()->lastError()));
        QVERIFY(report.printed(report.file(QStringLiteral("qt.pdf"))));
        const int count = pages(report.file(QStringLiteral("qt.pdf")));
        QVERIFY(count > 1);
        QCOMPARE(pages(report.file(QStringLiteral("own.pdf"))), count);
        QString why;
        QVERIFY2(readsAlike(text(report.file(QStringLiteral("qt.pdf"))), text(report.file(QStringLiteral("own.pdf"))), &why),
                 qPrintable(why));
        int code = -1;
        const QString check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), report.file(QStringLiteral("own.pdf"))}, &code);
        QVERIFY2(code == 0 && check.contains(QStringLiteral("No syntax or stream encoding errors")), qPrintable(check));
    }

    // Every face is embedded as a subset whose glyphs carry their text, so CJK reads back exactly,
    // where the printer's reading gives radical twins for some ideographs.
    void fontsAreSubsetsThatReadBackExactly()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("cjk"), 40, dir);
        QVERIFY(report.ready());
        const QString pdf = report.file(QStringLiteral("own.pdf"));
        QVERIFY(report.written(pdf));
        const QStringList fonts = tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(fonts.size() >= 4);
        for (const QString &line : fonts) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(columns.first()).hasMatch(), qPrintable(line));
            // emb sub uni
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes\\b"))), qPrintable(line));
        }
        const QString read = text(pdf);
        for (const QString &expected : {QStringLiteral("档案目录"), QStringLiteral("责任者"),
                                        QStringLiteral("档案馆第2科")})
            QVERIFY2(read.contains(expected), qPrintable(expected));
        QVERIFY(!read.contains(QRegularExpression(QStringLiteral("[\\x{2e80}-\\x{2fdf}]"))));
    }

    // A report with a picture and a barcode on every row is not drawn by the writer: the export
    // goes whole through the printer, rendered once, and reads back as it prints.
    void pagesTheWriterDoesNotDrawGoThroughThePrinter()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("pictures"), 40, dir);
        QVERIFY(report.ready());
        const QString pdf = report.file(QStringLiteral("own.pdf"));
        QSignalSpy renders(report.report(), &ReportEnginePrivate::renderStarted);
        QVERIFY(report.written(pdf));
        // Refused at its first page, the report is printed from its compact form, not rendered again.
        QCOMPARE(renders.count(), 1);
        QVERIFY(tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Producer:        Qt")));
        QVERIFY(text(pdf).contains(QStringLiteral("A001-000040")));
    }
};

QTEST_MAIN(tst_PdfWriter)
#include "tst_pdfwriter.moc"
