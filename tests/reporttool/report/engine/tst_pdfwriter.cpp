// The library's own PDF writer beside Qt's PDF printer, on the report shapes of the render
// benchmark over SQLite rows made by make_shapes.py: the same pages and the same text read back by
// pdftotext, qpdf finding nothing wrong, every font embedded as a subset with its text, and a page
// the writer does not draw written whole through the printer instead.
#include "pdfexporter.h"
#include "pdfwriter.h"
#include "reportengine.h"
#include "reportengineprivate.h"
#include "reportshapes.h"
#include "shapefixture.h"
#include "storedpages.h"
#include "../processthreads.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Tabulon;
using ShapeFixture::Shape;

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

// The rendered pages written by a writer of its own, laid on A4 sheets in points.
bool writeAll(PdfWriter &writer, const StoredPages &pages, int from = 0)
{
    const QTransform scene = QTransform::fromScale(72.0 / 254.0, 72.0 / 254.0);
    for (int i = from; i < pages.size(); ++i) {
        if (!writer.writePage(pages.page(i).data(), QSizeF(595, 842), scene))
            return false;
    }
    return writer.finish();
}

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

    // Where the process may use more than one core, the file is compressed and written on a
    // thread of its own while the pages that follow are drawn. That thread is woken once a few
    // pages wait, not for every page, and it writes the same bytes as the drawing thread alone.
    void theFileIsWrittenBesideTheDrawingAFewPagesAtATime()
    {
        if (coresAllowed() < 2)
            QSKIP("this process may run on one core only");
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 2000, dir);
        QVERIFY(report.ready());
        const StoredPages pages = report.report()->renderToStoredPages();
        QVERIFY(pages.size() >= 30);

        QByteArray alone;
        {
            PdfWriter writer([&alone](const QByteArray &bytes) {
                alone += bytes;
                return true;
            }, 3, PdfWriter::Helper::None);
            QVERIFY(writeAll(writer, pages));
        }

        QByteArray beside;
        std::atomic<int> calls{0};
        std::thread::id writing;
        int waits = -1;
        PdfWriter writer([&](const QByteArray &bytes) {
            beside += bytes;
            writing = std::this_thread::get_id();
            waits = int(ProcessThreads::waitsOfThisThread());
            ++calls;
            return true;
        });
        const QTransform scene = QTransform::fromScale(72.0 / 254.0, 72.0 / 254.0);
        QVERIFY(writer.writePage(pages.page(0).data(), QSizeF(595, 842), scene));
        // The file's start and one page are not enough to wake it.
        QThread::msleep(200);
        QCOMPARE(calls.load(), 0);
        QVERIFY(writeAll(writer, pages, 1));
        QVERIFY(writing != std::this_thread::get_id());
        QVERIFY(beside == alone);
        QVERIFY2(waits >= 0 && waits < pages.size() / 2,
                 qPrintable(QStringLiteral("the writing thread waited %1 times for %2 pages").arg(waits).arg(pages.size())));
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
