// Reports printed onto a queue of a real print server: the print system's daemon runs as a child of
// the test with everything of its own in the test's temporary folder, reached over a local socket
// there, and its queues write each job's PDF to a file. Qt lists the queues; a printer is chosen by
// a queue's name as the print dialog leaves it, with a page range, copies and collation; the job
// completes, and the file the queue wrote reads back page for page as the export of the same
// report (or as Qt's PDF printer prints it, where the library's writer does not draw it), copies
// in the order asked for. A queue that refuses jobs fails the print with the server's message and
// prints nothing; a stopped queue keeps the job until it is started again.
#include "enginefixtures.h"
#include "privateprintserver.h"
#include "shapefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace Tabulon;
using namespace EngineFixtures;
using ShapeFixture::Shape;

namespace {

// The text of every page, laid out as on the sheet, as pdftotext reads each page alone.
QStringList sheetTexts(const QString &pdf)
{
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

const QString office = QStringLiteral("Office");
const QString closedQueue = QStringLiteral("Closed");
const QString unstarted = QStringLiteral("Unstarted");
const QString stopped = QStringLiteral("Stopped");

} // namespace

class tst_PrintServerQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_runtime.isValid());
        QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // A short path: the server's socket is named below it.
        QVERIFY(m_serverDir.isValid());
        m_server = std::make_unique<PrivatePrintServer>(m_serverDir.path());
        m_server->use();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        QVERIFY2(m_server->addQueue(office, true, &error), qPrintable(error));
        QVERIFY2(m_server->addQueue(closedQueue, true, &error), qPrintable(error));
        QVERIFY2(m_server->reject(closedQueue, QStringLiteral("Out of paper in tray 2"), &error), qPrintable(error));
        QVERIFY2(m_server->addQueue(unstarted, false, &error), qPrintable(error));
        QVERIFY2(m_server->addQueue(stopped, true, &error), qPrintable(error));
        QVERIFY2(m_server->disable(stopped, &error), qPrintable(error));
        QVERIFY2(m_server->setDefault(office, &error), qPrintable(error));
    }

    void cleanupTestCase() { m_server.reset(); }

    // The print dialog offers the server's queues: Qt lists every one of them.
    void queuesAreListedByQt()
    {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        for (const QString &queue : {office, closedQueue, unstarted, stopped})
            QVERIFY2(names.contains(queue), qPrintable(names.join(QLatin1Char(','))));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(office);
        QCOMPARE(printer.printerName(), office);
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        QVERIFY(printer.outputFileName().isEmpty());
        QVERIFY(printer.isValid());
    }

    void printedOnTheQueue_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        // The preview's pages printed, in place of the report rendered for the print.
        QTest::addColumn<bool>("preview");
        QTest::newRow("bordered") << "bordered" << 300 << 0 << 0 << 1 << true << false;
        QTest::newRow("bordered, pages 2 to 4, three copies uncollated") << "bordered" << 300 << 2 << 4 << 3 << false << false;
        QTest::newRow("bordered, pages 2 to 4, two copies collated") << "bordered" << 300 << 2 << 4 << 2 << true << false;
        QTest::newRow("groups, page 3 alone, two copies") << "groups" << 300 << 3 << 3 << 2 << true << false;
        QTest::newRow("cjk, pages 2 to the last") << "cjk" << 120 << 2 << -1 << 1 << true << false;
        QTest::newRow("preview, plain, pages 2 to 3, two copies uncollated") << "plain" << 300 << 2 << 3 << 2 << false << true;
        QTest::newRow("pictures, pages 2 to 3, two copies") << "pictures" << 100 << 2 << 3 << 2 << true << false;
        // Its barcodes turned, which the library's writer does not draw.
        QTest::newRow("turned pictures, pages 2 to 3, two copies") << "turned pictures" << 100 << 2 << 3 << 2 << true << false;
    }
    // The job completes on the queue, and the file its device wrote holds the pages of the range
    // as the export wrote them, each copy whole or each page repeated as collation asks.
    void printedOnTheQueue()
    {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(bool, preview);
        QTemporaryDir dir;
        const bool turned = shape == QLatin1String("turned pictures");
        Shape report(turned ? QStringLiteral("pictures") : shape, rows, dir);
        QVERIFY(report.ready());
        QVERIFY(!turned || report.turnBarcodes());
        const QString exported = report.file(QStringLiteral("exported.pdf"));
        QVERIFY2(report.written(exported), qPrintable(report.report()->lastError()));
        const int count = pdfPageCount(exported);
        QVERIFY(count > 3);
        // The preview's pages, and a report the library's writer does not draw, print as Qt's PDF
        // printer prints them.
        QString expected = exported;
        if (preview || turned) {
            expected = report.file(QStringLiteral("printed.pdf"));
            QPrinter file(QPrinter::HighResolution);
            file.setOutputFormat(QPrinter::PdfFormat);
            file.setOutputFileName(expected);
            QVERIFY(report.report()->printPages(report.report()->renderToStoredPages(), &file));
            QCOMPARE(pdfPageCount(expected), count);
        }
        if (to < 0)
            to = count;
        const QString printed = m_server->output(office);
        QFile::remove(printed);
        const QList<PrivatePrintServer::Job> before = m_server->jobs(office);

        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(office);
        QCOMPARE(printer.printerName(), office);
        printer.setDocName(QStringLiteral("Monthly list"));
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        ReportEnginePrivate *engine = report.report();
        const bool done = preview ? engine->printPages(engine->renderToStoredPages(), &printer) : engine->printReport(&printer);
        QVERIFY2(done, qPrintable(engine->lastError()));
        QVERIFY2(m_server->waitUntilIdle(office), qPrintable(m_server->log()));

        const QList<PrivatePrintServer::Job> after = m_server->jobs(office);
        QCOMPARE(after.size(), before.size() + 1);
        const PrivatePrintServer::Job job = after.first();
        QCOMPARE(job.state, QStringLiteral("completed"));
        QCOMPARE(job.name, QStringLiteral("Monthly list"));
        QCOMPARE(job.copies, copies);

        const int first = from > 0 ? from : 1;
        const int last = from > 0 ? to : count;
        const int pages = last - first + 1;
        QVERIFY2(QFile::exists(printed), qPrintable(m_server->log()));
        QCOMPARE(pdfPageCount(printed), pages * copies);
        const QStringList sheets = sheetTexts(printed);
        const QStringList wanted = sheetTexts(expected);
        QCOMPARE(sheets.size(), pages * copies);
        QCOMPARE(wanted.size(), count);
        QCOMPARE(sheets.first() + QLatin1Char('\f'), pagesText(printed, 1, 1));
        for (int sheet = 0; sheet < pages * copies; ++sheet) {
            const int page = first + (collate ? sheet % pages : sheet / copies);
            QCOMPARE(sheets.at(sheet), wanted.at(page - 1));
        }
        QVERIFY(sheets.last().contains(QStringLiteral("Page %1 of %2").arg(last).arg(count)));
        QVERIFY(qpdfAccepts(printed));
        QCOMPARE(printRunEntries(), QStringList());
    }

    void printDialogChoicesReachTheQueue_data()
    {
        QTest::addColumn<QString>("pageSet");
        QTest::addColumn<int>("firstPage");
        QTest::newRow("odd pages") << "Odd Pages" << 1;
        QTest::newRow("even pages") << "Even Pages" << 2;
    }
    // A report printed without a printer of its own asks the operator in the print dialog, which
    // offers the server's default queue; what is chosen there for the job reaches the queue.
    void printDialogChoicesReachTheQueue()
    {
        QFETCH(QString, pageSet);
        QFETCH(int, firstPage);
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        QTemporaryDir dir;
        Shape report(QStringLiteral("bordered"), 300, dir);
        QVERIFY(report.ready());
        const QString exported = report.file(QStringLiteral("exported.pdf"));
        QVERIFY(report.written(exported));
        const int count = pdfPageCount(exported);
        QVERIFY(count > 4);
        const QString printed = m_server->output(office);
        QFile::remove(printed);
        bool answered = false;
        QString chosenPrinter;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (auto *combo : dialog->findChildren<QComboBox *>()) {
                if (combo->objectName() == QLatin1String("printers"))
                    chosenPrinter = combo->currentText();
                if (combo->objectName() == QLatin1String("pageSetCombo") && combo->findText(pageSet) >= 0) {
                    combo->setCurrentIndex(combo->findText(pageSet));
                    answered = true;
                }
            }
            dialog->accept();
        });
        ReportEnginePrivate *engine = report.report();
        QVERIFY2(engine->printReport(nullptr), qPrintable(engine->lastError()));
        QVERIFY(answered);
        QCOMPARE(chosenPrinter, office);
        QVERIFY2(m_server->waitUntilIdle(office), qPrintable(m_server->log()));
        QCOMPARE(m_server->jobs(office).first().state, QStringLiteral("completed"));
        const int sheets = (count - firstPage) / 2 + 1;
        const int filed = pdfPageCount(printed);
        const QStringList texts = sheetTexts(printed);
        const QStringList wanted = sheetTexts(exported);
        QCOMPARE(texts.size(), filed);
        for (int sheet = 0; sheet < sheets; ++sheet)
            QCOMPARE(texts.at(sheet), wanted.at(firstPage - 1 + 2 * sheet));
        // The even pages of an odd count end with the blank back of the last odd page.
        QCOMPARE(filed, firstPage == 2 && count % 2 == 1 ? sheets + 1 : sheets);
        if (filed > sheets)
            QCOMPARE(texts.last().trimmed(), QString());
    }

    void refusingQueueFailsThePrint_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("preview");
        QTest::newRow("rejecting jobs") << closedQueue << "plain" << false;
        QTest::newRow("never started") << unstarted << "plain" << false;
        QTest::newRow("preview, rejecting jobs") << closedQueue << "plain" << true;
        QTest::newRow("pictures, rejecting jobs") << closedQueue << "pictures" << false;
        QTest::newRow("turned pictures, rejecting jobs") << closedQueue << "turned pictures" << false;
        QTest::newRow("preview, never started") << unstarted << "plain" << true;
    }
    // The print fails with what the server said, and nothing is printed or left behind.
    void refusingQueueFailsThePrint()
    {
        QFETCH(QString, queue);
        QFETCH(QString, shape);
        QFETCH(bool, preview);
        QTemporaryDir dir;
        const bool turned = shape == QLatin1String("turned pictures");
        Shape report(turned ? QStringLiteral("pictures") : shape, 40, dir);
        QVERIFY(report.ready());
        QVERIFY(!turned || report.turnBarcodes());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        QCOMPARE(printer.printerName(), queue);
        ReportEnginePrivate *engine = report.report();
        QVERIFY(!(preview ? engine->printPages(engine->renderToStoredPages(), &printer) : engine->printReport(&printer)));
        const QString error = engine->lastError();
        QVERIFY2(error.contains(QStringLiteral("\"%1\"").arg(queue)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("is not accepting jobs")), qPrintable(error));
        QCOMPARE(m_server->jobs(queue).size(), 0);
        QVERIFY(!QFile::exists(m_server->output(queue)));
        QCOMPARE(printRunEntries(), QStringList());
    }

    // A stopped queue takes the job and holds it: the print is not lost, and comes out once the
    // queue is started again.
    void stoppedQueueKeepsTheJob()
    {
        QTemporaryDir dir;
        Shape report(QStringLiteral("plain"), 100, dir);
        QVERIFY(report.ready());
        const QString exported = report.file(QStringLiteral("exported.pdf"));
        QVERIFY(report.written(exported));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(stopped);
        ReportEnginePrivate *engine = report.report();
        QVERIFY2(engine->printReport(&printer), qPrintable(engine->lastError()));
        QList<PrivatePrintServer::Job> jobs = m_server->jobs(stopped);
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().state, QStringLiteral("pending"));
        QVERIFY(!QFile::exists(m_server->output(stopped)));
        QCOMPARE(printRunEntries(), QStringList());
        QString error;
        QVERIFY2(m_server->enable(stopped, &error), qPrintable(error));
        QVERIFY2(m_server->waitUntilIdle(stopped), qPrintable(m_server->log()));
        jobs = m_server->jobs(stopped);
        QCOMPARE(jobs.first().state, QStringLiteral("completed"));
        QCOMPARE(pdfPageCount(m_server->output(stopped)), pdfPageCount(exported));
        QCOMPARE(pdfText(m_server->output(stopped)), pdfText(exported));
    }

private:
    QStringList printRunEntries() const { return EngineFixtures::printRunEntries(m_runtime.path()); }

    QTemporaryDir m_runtime;
    QTemporaryDir m_serverDir{QDir::tempPath() + QStringLiteral("/vorn-print-XXXXXX")};
    std::unique_ptr<PrivatePrintServer> m_server;
};

QTEST_MAIN(tst_PrintServerQueue)
#include "tst_printserverqueue.moc"
