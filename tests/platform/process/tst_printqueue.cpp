// Print jobs handed to the print system's queue: the lp command gets its options and the file as
// separate arguments, whatever characters they hold, and its refusal is told with its exit code
// and message. A stand-in lp on PATH records what it was given.
#include "printqueue.h"
#include "standinprintqueue.h"

#include <QTemporaryDir>
#include <QtTest>

using vorn::PrintQueue;

class PrintQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void handsTheFileWithItsOptions_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        // Carried as int, which QVariant holds without any registration, and cast back to
        // PrintQueue::Sides in the test.
        QTest::addColumn<int>("sides");
        QTest::addColumn<QString>("title");
        // Names and values alternate in one flat list: "number-up", "2", "page-set", "odd" stands
        // for two options.
        QTest::addColumn<QStringList>("jobOptions");
        // The expected arguments without the file, which the test appends as the last one.
        QTest::addColumn<QStringList>("options");
        // An empty title leaves out -t altogether, while collate and sides are written even for a
        // single one-sided copy.
        QTest::newRow("one copy, one-sided")
            << "Office" << 1 << true << int(PrintQueue::Sides::OneSided) << QString() << QStringList()
            << QStringList{"-d", "Office", "-n", "1", "-o", "collate=true", "-o", "sides=one-sided"};
        // An empty value still yields its option, as "job-billing=", and the job options come
        // after the title.
        QTest::newRow("the print dialog's job options, one without a value")
            << "Office" << 2 << true << int(PrintQueue::Sides::OneSided) << "List"
            << QStringList{"number-up", "2", "page-set", "odd", "job-billing", "", "job-sheets", "none,none"}
            << QStringList{"-d", "Office", "-n", "2", "-o", "collate=true", "-o", "sides=one-sided", "-t", "List",
                           "-o", "number-up=2", "-o", "page-set=odd", "-o", "job-billing=", "-o", "job-sheets=none,none"};
        // Three entries make one pair and a leftover: "orphan" has no value, so it appears nowhere
        // in the expected list.
        QTest::newRow("a job option of shell characters, a name without its value")
            << "Office" << 1 << true << int(PrintQueue::Sides::OneSided) << QString()
            << QStringList{"job-billing", "$(id); rm x", "orphan"}
            << QStringList{"-d", "Office", "-n", "1", "-o", "collate=true", "-o", "sides=one-sided",
                           "-o", "job-billing=$(id); rm x"};
        QTest::newRow("three copies uncollated, long edge")
            << "Office" << 3 << false << int(PrintQueue::Sides::LongEdge) << "Monthly list" << QStringList()
            << QStringList{"-d", "Office", "-n", "3", "-o", "collate=false", "-o", "sides=two-sided-long-edge",
                           "-t", "Monthly list"};
        // The title itself begins with "-t" and must still arrive whole, as the one argument after
        // the real -t.
        QTest::newRow("short edge, a title of shell characters")
            << "Floor 2; rm -rf x" << 2 << true << int(PrintQueue::Sides::ShortEdge) << "-t $(id) '月报' *" << QStringList()
            << QStringList{"-d", "Floor 2; rm -rf x", "-n", "2", "-o", "collate=true", "-o",
                           "sides=two-sided-short-edge", "-t", "-t $(id) '月报' *"};
        QTest::newRow("no copies asked: one")
            << "Office" << 0 << true << int(PrintQueue::Sides::OneSided) << QString() << QStringList()
            << QStringList{"-d", "Office", "-n", "1", "-o", "collate=true", "-o", "sides=one-sided"};
    }
    void handsTheFileWithItsOptions()
    {
        QFETCH(QString, printer);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(int, sides);
        QFETCH(QString, title);
        QFETCH(QStringList, jobOptions);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        // Declared after dir and so destroyed before it: PATH is restored before the folder it
        // points into is deleted.
        StandInPrintQueue lp(dir.path());
        QVERIFY(lp.ready());
        // A mismatch ends the test here, before print() could hand the file to some other lp.
        QCOMPARE(PrintQueue::program(), lp.bin() + QStringLiteral("/lp"));
        const QString file = dir.filePath(QStringLiteral("a report $(x).pdf"));
        {
            // The inner scope closes the file, so its bytes are written out before lp copies it.
            QFile pdf(file);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.write("%PDF-1.4\n%%EOF\n");
        }
        PrintQueue queue;
        queue.printer = printer;
        queue.copies = copies;
        queue.collate = collate;
        queue.sides = PrintQueue::Sides(sides);
        queue.title = title;
        queue.options = jobOptions;
        QString error;
        // The record and the copy are read right after this without waiting, so the test relies on
        // print() returning only once lp has ended.
        QVERIFY2(queue.print(file, &error), qPrintable(error));
        QCOMPARE(lp.arguments(), options + QStringList{file});
        QCOMPARE(queue.arguments(file), options + QStringList{file});
        QFile handed(lp.handedFile());
        QVERIFY(handed.open(QIODevice::ReadOnly));
        QCOMPARE(handed.readAll(), QByteArray("%PDF-1.4\n%%EOF\n"));
    }

    // A queue that refuses the job: the print fails with lp's exit code and what it said.
    void refusalIsToldWithItsMessage()
    {
        QTemporaryDir dir;
        StandInPrintQueue lp(dir.path(), QStringLiteral("lp: The printer or class does not exist."), 4);
        QVERIFY(lp.ready());
        PrintQueue queue;
        queue.printer = QStringLiteral("Gone");
        QString error;
        // x.pdf is never created; the refusing script records its arguments and exits without
        // opening the file.
        QVERIFY(!queue.print(dir.filePath(QStringLiteral("x.pdf")), &error));
        QVERIFY(lp.ran());
        // The script's echo ends the message with a newline, which the expected text does not
        // have.
        QCOMPARE(error, QStringLiteral("lp ended with exit code 4: lp: The printer or class does not exist."));
    }

    // Without the print system's client nothing is run and the print says why.
    void missingCommandIsTold()
    {
        QTemporaryDir dir;
        const QByteArray oldPath = qgetenv("PATH");
        // No folder "none" is created in dir, so a search along this PATH finds no lp.
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
        QVERIFY(PrintQueue::program().isEmpty());
        QString error;
        QVERIFY(!PrintQueue().print(dir.filePath(QStringLiteral("x.pdf")), &error));
        qputenv("PATH", oldPath);
        QVERIFY(error.contains(QStringLiteral("not installed")));
    }
};

QTEST_GUILESS_MAIN(PrintQueueTest)
#include "tst_printqueue.moc"
