// A report printed onto a printer that prints into a PDF file: each page goes into the file as soon
// as it is finished, as the export writes it, and never into the compact form the preview pages
// back through. The file holds the export's pages and text ("Page N of M" too), only those of the
// print range, and the print signals tell each page once it is complete. A printer that is a queue
// of the print system is handed such a file through a stand-in lp, which records its arguments.
// Reports the library's own writer does not draw still print whole through Qt's printer. Every PDF
// is read back with pdfinfo, pdftotext and qpdf.
#include "enginefixtures.h"
#include "shapefixture.h"
#include "standinprintqueue.h"
#include "writertesting.h"

#include <QDir>
#include <QDirIterator>
#include <QPrintEngine>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Tabulon;
using namespace EngineFixtures;
using ShapeFixture::Shape;
using WriterTesting::contentOf;

namespace {

std::unique_ptr<QPrinter> pdfPrinter(const QString &fileName, QPrinter::PrinterMode mode = QPrinter::ScreenResolution)
{
    auto printer = std::make_unique<QPrinter>(mode);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    return printer;
}

// A printer that is a queue of the print system. Without a print server Qt lists no queues, so the
// queue's name is given to the printer's engine, as Qt's own print system engine holds it.
std::unique_ptr<QPrinter> queuePrinter(const QString &name)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->printEngine()->setProperty(QPrintEngine::PPK_PrinterName, name);
    return printer;
}

} // namespace

class tst_PrintedReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // The compact pages' spool goes to the runtime folder: one of this test's own, to look into.
        QVERIFY(m_runtime.isValid());
        QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void printedAsExported_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("highResolution");
        // A queue of the print system in place of a PDF file, with these copies and collation.
        QTest::addColumn<bool>("queue");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::newRow("bordered") << "bordered" << 300 << 0 << 0 << false << false << 1 << true;
        QTest::newRow("bordered, pages 2 to 4") << "bordered" << 300 << 2 << 4 << false << false << 1 << true;
        QTest::newRow("bordered, a printer of high resolution") << "bordered" << 300 << 0 << 0 << true << false << 1 << true;
        QTest::newRow("plain") << "plain" << 300 << 0 << 0 << false << false << 1 << true;
        QTest::newRow("groups, page 3 alone") << "groups" << 300 << 3 << 3 << false << false << 1 << true;
        QTest::newRow("masterdetail") << "masterdetail" << 300 << 0 << 0 << false << false << 1 << true;
        QTest::newRow("cjk, pages 2 to the last") << "cjk" << 120 << 2 << -1 << false << false << 1 << true;
        QTest::newRow("queue, bordered, one copy") << "bordered" << 300 << 0 << 0 << false << true << 1 << true;
        QTest::newRow("queue, bordered, pages 2 to 4, three copies uncollated")
            << "bordered" << 300 << 2 << 4 << false << true << 3 << false;
        QTest::newRow("queue, groups, page 3 alone, two copies") << "groups" << 300 << 3 << 3 << false << true << 2 << true;
        QTest::newRow("queue, cjk, pages 2 to the last") << "cjk" << 120 << 2 << -1 << false << true << 1 << true;
    }
    // The print reads back as the export of the same report, page for page. On a queue of the print
    // system the queue is handed those pages with the printer's copies and collation, and no file of
    // the print run's own is kept afterwards.
    void printedAsExported()
    {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, highResolution);
        QFETCH(bool, queue);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QTemporaryDir dir;
        Shape report(shape, rows, dir);
        QVERIFY(report.ready());
        const QString exported = report.file(QStringLiteral("exported.pdf"));
        QVERIFY2(report.written(exported), qPrintable(report.report()->lastError()));
        const int count = pdfPageCount(exported);
        QVERIFY(count > 3);
        if (to < 0)
            to = count;

        QTemporaryDir queueDir;
        std::unique_ptr<StandInPrintQueue> lp;
        std::unique_ptr<QPrinter> printer;
        QString printed = report.file(QStringLiteral("printed.pdf"));
        if (queue) {
            lp = std::make_unique<StandInPrintQueue>(queueDir.path());
            QVERIFY(lp->ready());
            printed = lp->handedFile();
            printer = queuePrinter(QStringLiteral("Office 2"));
            QCOMPARE(printer->printerName(), QStringLiteral("Office 2"));
            printer->setDocName(QStringLiteral("Monthly list"));
            printer->setCopyCount(copies);
            printer->setCollateCopies(collate);
        } else {
            printer = pdfPrinter(printed, highResolution ? QPrinter::HighResolution : QPrinter::ScreenResolution);
        }
        if (from > 0) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(from, to);
        }
        ReportEnginePrivate *engine = report.report();
        QSignalSpy started(engine, &ReportEnginePrivate::printingStarted);
        QSignalSpy pageDone(engine, &ReportEnginePrivate::pagePrintingFinished);
        QSignalSpy finished(engine, &ReportEnginePrivate::printingFinished);
        QVERIFY2(engine->printReport(printer.get()), qPrintable(engine->lastError()));
        printer.reset();

        const int first = from > 0 ? from : 1;
        const int last = from > 0 ? to : count;
        QCOMPARE(pdfPageCount(printed), last - first + 1);
        QCOMPARE(pagesText(printed, 1, last - first + 1), pagesText(exported, first, last));
        QVERIFY(pdfText(printed).contains(QStringLiteral("Page %1 of %2").arg(last).arg(count)));
        QVERIFY(qpdfAccepts(printed));
        // Written by the export's own writer, on the same sheets: the same file.
        if (from == 0 && !highResolution)
            QVERIFY(contentOf(printed) == contentOf(exported));

        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toInt(), last - first + 1);
        QCOMPARE(pageDone.count(), last - first + 1);
        QCOMPARE(pageDone.first().first().toInt(), first);
        QCOMPARE(pageDone.last().first().toInt(), last);
        QCOMPARE(finished.count(), 1);
        if (!queue) {
            // Nothing left beside the file.
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden),
                     QStringList({QStringLiteral("exported.pdf"), QStringLiteral("printed.pdf")}));
            return;
        }
        const QStringList arguments = lp->arguments();
        QCOMPARE(arguments.mid(0, arguments.size() - 1),
                 QStringList({QStringLiteral("-d"), QStringLiteral("Office 2"), QStringLiteral("-n"),
                              QString::number(copies), QStringLiteral("-o"),
                              collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false"),
                              QStringLiteral("-o"), QStringLiteral("sides=one-sided"), QStringLiteral("-t"),
                              QStringLiteral("Monthly list")}));
        // The run's own file was in the user's temporary folder, and is gone.
        const QString handedName = arguments.last();
        QVERIFY2(handedName.startsWith(m_runtime.path() + QLatin1Char('/')), qPrintable(handedName));
        QVERIFY2(!QFile::exists(handedName), qPrintable(handedName));
        QCOMPARE(printRunEntries(), QStringList());
    }

    // A list of a few hundred pages is printed without one page being put into its compact form:
    // no spool is made while it renders, and every page is in the file, numbered to the end.
    void longListPrintsWithoutStoringItsPages()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("bordered"), 9000, dir);
        QVERIFY(report.ready());
        ReportEnginePrivate *engine = report.report();
        const QDir spool(m_runtime.filePath(QStringLiteral("tabulon_pages")));
        int rendered = 0;
        int stored = 0;
        const auto lookIntoSpool = [&] {
            stored = qMax(stored, spool.entryList({QStringLiteral("pages.*")}, QDir::Files | QDir::Hidden).size());
        };
        connect(engine, &ReportEnginePrivate::renderPageFinished, this, [&](int pages) {
            rendered = pages;
            lookIntoSpool();
        });
        connect(engine, &ReportEnginePrivate::renderFinished, this, lookIntoSpool);
        connect(engine, &ReportEnginePrivate::pagePrintingFinished, this, lookIntoSpool);
        const QString printed = report.file(QStringLiteral("printed.pdf"));
        auto printer = pdfPrinter(printed);
        QVERIFY2(engine->printReport(printer.get()), qPrintable(engine->lastError()));
        printer.reset();
        QVERIFY2(rendered > 150, qPrintable(QString::number(rendered)));
        QCOMPARE(stored, 0);
        const int count = pdfPageCount(printed);
        QCOMPARE(count, rendered);
        const QString lastPage = pagesText(printed, count, count);
        QVERIFY(lastPage.contains(QStringLiteral("A001-009000")));
        QVERIFY(lastPage.contains(QStringLiteral("Page %1 of %1").arg(count)));
        QVERIFY(qpdfAccepts(printed));
    }

    // A range past the report's end reaches no sheet: the print fails and says so, and the file
    // printed before under the name stays as it was, with nothing left beside it.
    void rangeBeyondTheReportPrintsNothing()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 100, dir);
        QVERIFY(report.ready());
        const QString printed = report.file(QStringLiteral("printed.pdf"));
        {
            QFile earlier(printed);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        auto printer = pdfPrinter(printed);
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(50, 60);
        QSignalSpy finished(report.report(), &ReportEnginePrivate::printingFinished);
        QVERIFY(!report.report()->printReport(printer.get()));
        QVERIFY2(report.report()->lastError().contains(QStringLiteral("could not be printed")),
                 qPrintable(report.report()->lastError()));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(printer->outputFileName(), printed);
        printer.reset();
        QCOMPARE(contentOf(printed), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.pdf*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("printed.pdf")});
    }

    // Copies and their collation are the printer's: the file holds what printing the rendered
    // pages puts there.
    void copiesAsPrintingThePagesMakesThem()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 200, dir);
        QVERIFY(report.ready());
        const QString pages = report.file(QStringLiteral("pages.pdf"));
        const QString printed = report.file(QStringLiteral("printed.pdf"));
        for (const QString &file : {pages, printed}) {
            auto printer = pdfPrinter(file);
            printer->setCopyCount(2);
            printer->setCollateCopies(true);
            ReportEnginePrivate *engine = report.report();
            QVERIFY(file == pages ? engine->printPages(engine->renderToStoredPages(), printer.get())
                                  : engine->printReport(printer.get()));
        }
        const int count = pdfPageCount(pages);
        QCOMPARE(pdfPageCount(printed), count);
        QVERIFY(pagesText(printed, count, count).contains(QStringLiteral("A001-000200")));
    }

    // A barcode turned on every row: the library's writer does not draw it, and the report prints
    // whole through the printer, numbered to the end.
    void reportTheWriterDoesNotDrawPrintsThroughThePrinter()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("pictures"), 40, dir);
        QVERIFY(report.ready());
        QVERIFY(report.turnBarcodes());
        const QString exported = report.file(QStringLiteral("exported.pdf"));
        QVERIFY(report.written(exported));
        const QString printed = report.file(QStringLiteral("printed.pdf"));
        auto printer = pdfPrinter(printed);
        QSignalSpy started(report.report(), &ReportEnginePrivate::printingStarted);
        QVERIFY(report.report()->printReport(printer.get()));
        printer.reset();
        const int count = pdfPageCount(exported);
        QCOMPARE(pdfPageCount(printed), count);
        QCOMPARE(started.count(), 1);
        QVERIFY(runTool(QStringLiteral("pdfinfo"), {printed}).contains(QStringLiteral("Producer:        Qt")));
        const QString text = pdfText(printed);
        QVERIFY(text.contains(QStringLiteral("A001-000040")));
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(count)));
    }

    // A report the library's writer does not draw (a shape on every row) and whose pages wait for
    // nothing at the end (no page count): Qt's printer takes every page as soon as it is finished,
    // while the report is still rendered, and the render keeps no page for later.
    void pagesThatWaitForNothingPrintAsTheyAreFinished()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 6000, dir);
        QVERIFY(report.ready());
        ReportEnginePrivate *engine = report.report();
        PageItemDesignIntf *page = engine->pageAt(0)->pageItem();
        BandDesignIntf *footer = page->bandByType(BandDesignIntf::PageFooter);
        QVERIFY(footer && !footer->childDesignItems().isEmpty());
        footer->childDesignItems().first()->setProperty("content", QStringLiteral("Printed list"));
        BandDesignIntf *rows = page->bandByName(QStringLiteral("entries"));
        QVERIFY(rows);
        ReportShapes::addItem(rows, "ShapeItem", QRectF(1850, 5, 40, 40));
        // What reached the printed file by the end of each render in turn: all but the rows and
        // the template in the folder is the printer's file.
        const auto printedBytes = [&dir] {
            qint64 bytes = 0;
            for (const QFileInfo &file : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
                if (file.suffix() != QLatin1String("db") && file.suffix() != QLatin1String("tbxml"))
                    bytes += file.size();
            }
            return bytes;
        };
        QList<qint64> printedWhileRendered;
        connect(engine, &ReportEnginePrivate::renderStarted, this, [&] { printedWhileRendered.append(0); });
        connect(engine, &ReportEnginePrivate::renderPageFinished, this,
                [&] { printedWhileRendered.last() = printedBytes(); });
        QSignalSpy finished(engine, &ReportEnginePrivate::pagePrintingFinished);
        const QString printed = report.file(QStringLiteral("printed.pdf"));
        auto printer = pdfPrinter(printed);
        QVERIFY2(engine->printReport(printer.get()), qPrintable(engine->lastError()));
        printer.reset();
        const int count = pdfPageCount(printed);
        QVERIFY2(count > 120, qPrintable(QString::number(count)));
        QCOMPARE(finished.count(), count);
        // The render that printed had all but its last page on the sheets before it ended.
        qInfo() << "printed while rendered" << printedWhileRendered << QFileInfo(printed).size();
        QVERIFY(!printedWhileRendered.isEmpty());
        QVERIFY(printedWhileRendered.last() > QFileInfo(printed).size() / 2);
        QVERIFY(runTool(QStringLiteral("pdfinfo"), {printed}).contains(QStringLiteral("Producer:        Qt")));
        QVERIFY(pagesText(printed, 1, 1).contains(QStringLiteral("A001-000001")));
        QVERIFY(pagesText(printed, count, count).contains(QStringLiteral("A001-006000")));
        QVERIFY(qpdfAccepts(printed));
    }

    // A queue that refuses the job fails the print with what the print system said, and the print
    // run's file is gone.
    void queueRefusingTheJobFailsThePrint()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 100, dir);
        QVERIFY(report.ready());
        QTemporaryDir queueDir;
        StandInPrintQueue lp(queueDir.path(), QStringLiteral("lp: The printer or class does not exist."));
        QVERIFY(lp.ready());
        auto printer = queuePrinter(QStringLiteral("Gone"));
        QVERIFY(!report.report()->printReport(printer.get()));
        QVERIFY(lp.ran());
        const QString error = report.report()->lastError();
        QVERIFY2(error.contains(QStringLiteral("\"Gone\"")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("exit code 1: lp: The printer or class does not exist.")), qPrintable(error));
        QVERIFY(!QFile::exists(lp.arguments().value(lp.arguments().size() - 1)));
        QCOMPARE(printRunEntries(), QStringList());
    }

    // A report the library's writer does not draw goes to the queue as every print does: as the
    // PDF file Qt's printer prints, handed to lp with the printer's copies, and removed afterwards.
    void reportTheWriterDoesNotDrawGoesToAQueueAsAFile()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("pictures"), 40, dir);
        QVERIFY(report.ready());
        QVERIFY(report.turnBarcodes());
        const QString exported = report.file(QStringLiteral("exported.pdf"));
        QVERIFY(report.written(exported));
        const int count = pdfPageCount(exported);
        QTemporaryDir queueDir;
        StandInPrintQueue lp(queueDir.path());
        QVERIFY(lp.ready());
        auto printer = queuePrinter(QStringLiteral("Office"));
        printer->setCopyCount(2);
        QSignalSpy started(report.report(), &ReportEnginePrivate::printingStarted);
        QSignalSpy pageDone(report.report(), &ReportEnginePrivate::pagePrintingFinished);
        QVERIFY2(report.report()->printReport(printer.get()), qPrintable(report.report()->lastError()));
        QVERIFY(lp.ran());
        QCOMPARE(started.count(), 1);
        QCOMPARE(pageDone.count(), count);
        const QStringList arguments = lp.arguments();
        QCOMPARE(arguments.mid(0, 4), QStringList({QStringLiteral("-d"), QStringLiteral("Office"), QStringLiteral("-n"),
                                                   QStringLiteral("2")}));
        QVERIFY(!QFile::exists(arguments.last()));
        const QString handed = lp.handedFile();
        QCOMPARE(pdfPageCount(handed), count);
        QVERIFY(runTool(QStringLiteral("pdfinfo"), {handed}).contains(QStringLiteral("Producer:        Qt")));
        const QString text = pdfText(handed);
        QVERIFY(text.contains(QStringLiteral("A001-000040")));
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(count)));
        QVERIFY(qpdfAccepts(handed));
        QCOMPARE(printRunEntries(), QStringList());
    }

    // The preview's pages go to a queue through the same file, and a refusal fails the print with
    // lp's message.
    void previewPagesGoToAQueueAsAFile()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 100, dir);
        QVERIFY(report.ready());
        ReportEnginePrivate *engine = report.report();
        const StoredPages pages = engine->renderToStoredPages();
        QTemporaryDir queueDir;
        {
            StandInPrintQueue lp(queueDir.path());
            QVERIFY(lp.ready());
            auto printer = queuePrinter(QStringLiteral("Office"));
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            QVERIFY2(engine->printPages(pages, printer.get()), qPrintable(engine->lastError()));
            QVERIFY(lp.ran());
            QCOMPARE(pdfPageCount(lp.handedFile()), 2);
            QVERIFY(pagesText(lp.handedFile(), 2, 2).contains(QStringLiteral("Page 3 of %1").arg(pages.size())));
        }
        QTemporaryDir refusingDir;
        StandInPrintQueue refusing(refusingDir.path(), QStringLiteral("lp: Destination \"Closed\" is not accepting jobs."));
        QVERIFY(refusing.ready());
        auto printer = queuePrinter(QStringLiteral("Closed"));
        QVERIFY(!engine->printPages(pages, printer.get()));
        QVERIFY(refusing.ran());
        QVERIFY2(engine->lastError().contains(QStringLiteral("\"Closed\": lp ended with exit code 1: lp: Destination")),
                 qPrintable(engine->lastError()));
        QCOMPARE(printRunEntries(), QStringList());
    }

    // The report library hands files to the print system only through the platform's queue, and a
    // report printed tries the queue first.
    void printsReachTheQueueOnlyThroughThePlatform()
    {
        const QString root = QDir::cleanPath(QStringLiteral(VORN_TEST_SOURCE_DIR "/../../../.."));
        const QRegularExpression lpCommand(QStringLiteral("\"lpr?\"|cupsPrintFile"));
        int files = 0;
        for (const QString &area : {QStringLiteral("reporttool"), QStringLiteral("workstation"), QStringLiteral("scanserver"), QStringLiteral("platform")}) {
            QDirIterator it(root + QLatin1Char('/') + area, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                ++files;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString relative = QDir(root).relativeFilePath(path);
                if (QString::fromUtf8(file.readAll()).contains(lpCommand))
                    QVERIFY2(relative == QStringLiteral("platform/process/printqueue.cpp"), qPrintable(relative));
            }
        }
        QVERIFY(files > 200);
        QFile print(root + QStringLiteral("/reporttool/report/engine/reportengine_print.cpp"));
        QVERIFY(print.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(print.readAll());
        const int start = text.indexOf(QStringLiteral("bool ReportEnginePrivate::printReport("));
        const int end = text.indexOf(QStringLiteral("\n}\n"), start);
        QVERIFY(start >= 0 && end > start);
        const QString body = text.mid(start, end - start);
        QVERIFY(body.indexOf(QStringLiteral("renderIntoPrintQueue(printer)")) >= 0);
        QVERIFY(body.indexOf(QStringLiteral("renderIntoPrintQueue(printer)")) < body.indexOf(QStringLiteral("renderToStoredPages")));
        const int queue = text.indexOf(QStringLiteral("ReportEnginePrivate::renderIntoPrintQueue("));
        QVERIFY(queue >= 0);
        const QString queueBody = text.mid(queue, text.indexOf(QStringLiteral("\n}\n"), queue) - queue);
        QVERIFY(queueBody.contains(QStringLiteral("printThroughQueue(printer")));
        QVERIFY(queueBody.contains(QStringLiteral("renderToOwnPdf(")));
        // One place hands files to the queue, and printed pages go through it before Qt's printer.
        QCOMPARE(text.count(QStringLiteral("vorn::PrintQueue queue")), 1);
        QCOMPARE(text.count(QStringLiteral("queue.print(")), 1);
        const int through = text.indexOf(QStringLiteral("ReportEnginePrivate::printThroughQueue("));
        QVERIFY(through >= 0);
        QVERIFY(text.mid(through, text.indexOf(QStringLiteral("\n}\n"), through) - through).contains(QStringLiteral("queue.print(")));
        const int pagesRun = text.indexOf(QStringLiteral("bool ReportEnginePrivate::printPagesToPrinter("));
        QVERIFY(pagesRun >= 0);
        const QString pagesBody = text.mid(pagesRun, text.indexOf(QStringLiteral("\n}\n"), pagesRun) - pagesRun);
        QVERIFY(pagesBody.indexOf(QStringLiteral("printThroughQueue(printer")) >= 0);
        QVERIFY(pagesBody.indexOf(QStringLiteral("printThroughQueue(printer")) < pagesBody.indexOf(QStringLiteral("PrintProcessor run(")));
    }

    // Every render of the library that keeps its pages does so for the preview, or where a print
    // or an export cannot go page by page: a report printed renders into the printer's file first.
    void refusedPagesPrintAsTheRenderedPagesDo_data()
    {
        // Where the shape the library's writer does not draw stands, and whether the report is
        // exported or printed into a PDF file.
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("exported");
        QTest::newRow("exported, a shape on every row") << "entries" << true;
        QTest::newRow("printed into a file, a shape on every row") << "entries" << false;
        QTest::newRow("exported, a shape on the last page") << "footer" << true;
    }
    // A report the library's writer refuses (at its first page, or at its last, rendered again
    // then) goes through Qt's printer, whose sheets refuse pages that wait for the page count: each
    // page is drawn as printing the report's rendered pages draws it, the first ones as they were
    // placed, and no page drawn otherwise than the pages around it.
    void refusedPagesPrintAsTheRenderedPagesDo()
    {
        QFETCH(QString, band);
        QFETCH(bool, exported);
        QTemporaryDir dir;
        Shape report(QStringLiteral("bordered"), 300, dir);
        QVERIFY(report.ready());
        ReportEnginePrivate *engine = report.report();
        PageItemDesignIntf *page = engine->pageAt(0)->pageItem();
        BandDesignIntf *rows = page->bandByName(QStringLiteral("entries"));
        QVERIFY(rows);
        BandDesignIntf *target = rows;
        if (band == QLatin1String("footer")) {
            target = page->bandByType(BandDesignIntf::DataFooter);
            QVERIFY(target);
        }
        ReportShapes::addItem(target, "ShapeItem", QRectF(1850, 5, 40, 40));
        const QString reference = report.file(QStringLiteral("rendered.pdf"));
        QVERIFY(report.printed(reference));
        const QString file = report.file(QStringLiteral("refused.pdf"));
        if (exported) {
            QVERIFY2(report.written(file), qPrintable(engine->lastError()));
        } else {
            auto printer = pdfPrinter(file);
            QVERIFY2(engine->printReport(printer.get()), qPrintable(engine->lastError()));
        }
        QVERIFY(runTool(QStringLiteral("pdfinfo"), {file}).contains(QStringLiteral("Producer:        Qt")));
        const QList<QByteArray> expected = pdfPageContents(reference);
        const QList<QByteArray> drawn = pdfPageContents(file);
        QVERIFY2(expected.size() > 3, qPrintable(QString::number(expected.size())));
        QCOMPARE(drawn.size(), expected.size());
        QStringList differing;
        for (int i = 0; i < drawn.size(); ++i) {
            if (drawn.at(i) != expected.at(i))
                differing << QString::number(i + 1);
        }
        QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("pages drawn otherwise: ") + differing.join(QLatin1Char(' '))));
        QVERIFY(pagesText(file, drawn.size(), drawn.size()).contains(QStringLiteral("Page %1 of %1").arg(drawn.size())));
    }

    // A render whose pages the library's writer refuses from the first on keeps as many first pages
    // live as a render without a printer does; only the pages after them are put into the compact
    // form.
    void refusedFirstPageKeepsTheFirstPagesLive()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("bordered"), 5000, dir);
        QVERIFY(report.ready());
        ReportEnginePrivate *engine = report.report();
        BandDesignIntf *rows = engine->pageAt(0)->pageItem()->bandByName(QStringLiteral("entries"));
        QVERIFY(rows);
        ReportShapes::addItem(rows, "ShapeItem", QRectF(1850, 5, 40, 40));
        const StoredPages reference = engine->renderToStoredPages();
        StoredPages unprinted;
        QCOMPARE(engine->renderToOwnPdf([](const QByteArray &) { return true; }, {}, nullptr, &unprinted),
                 ReportEnginePrivate::OwnPdf::NotDrawn);
        QCOMPARE(unprinted.size(), reference.size());
        QVERIFY(reference.size() > 100);
        QString compact;
        QString expected;
        for (int i = 0; i < unprinted.size(); ++i) {
            compact += unprinted.isCompact(i) ? QLatin1Char('c') : QLatin1Char('l');
            expected += reference.isCompact(i) ? QLatin1Char('c') : QLatin1Char('l');
        }
        QCOMPARE(compact, expected);
        QVERIFY(expected.startsWith(QString(100, QLatin1Char('l'))));
    }

    void onlyThePreviewAndTheFallbacksKeepRenderedPages()
    {
        const QString sources = QDir::cleanPath(QStringLiteral(VORN_TEST_SOURCE_DIR "/../../../../reporttool"));
        const QRegularExpression call(QStringLiteral("(?<!::)\\brenderTo(Stored)?Pages\\s*\\("));
        const QStringList allowed = {QStringLiteral("report/engine/previewreportwidget.cpp"),
                                     QStringLiteral("report/engine/reportengine_render.cpp"),
                                     QStringLiteral("report/engine/pdfexporter.cpp"),
                                     QStringLiteral("report/engine/reportengine_print.cpp")};
        int files = 0;
        QDirIterator it(sources, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            const QString relative = QDir(sources).relativeFilePath(path);
            if (text.contains(call))
                QVERIFY2(allowed.contains(relative), qPrintable(relative));
        }
        QVERIFY(files > 100);
        QFile print(sources + QStringLiteral("/report/engine/reportengine_print.cpp"));
        QVERIFY(print.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(print.readAll());
        const int start = text.indexOf(QStringLiteral("bool ReportEnginePrivate::printReport("));
        const int kept = text.indexOf(call, start);
        QVERIFY(start >= 0 && kept > start);
        QVERIFY(text.mid(start, kept - start).contains(QStringLiteral("renderIntoPrintedFile(printer)")));
    }

private:
    QStringList printRunEntries() const { return EngineFixtures::printRunEntries(m_runtime.path()); }

    QTemporaryDir m_runtime;
};

QTEST_MAIN(tst_PrintedReport)
#include "tst_printedreport.moc"
