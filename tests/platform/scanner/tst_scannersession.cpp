// Scans for real from the scanner library's test backend.
#include "scannersession.h"

#include "sanetestbackend.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <pthread.h>

using vorn::ScannerSession;
using vorn::ScanPixelType;

class TestScannerSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheTestSources();
    void refusesAnUnknownSource();
    void acquiresPages_data();
    void acquiresPages();
    void paperSizeSetsTheScanArea();
    void sinkCanStopTheFeeder();
    void absentOptionsAreReportedNotFatal();
    void readersCancelledWhileAllocatingEnd();

private:
    QTemporaryDir m_config;
};

void TestScannerSession::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(useSaneTestBackend(m_config.path()));
}

static const QString testSource = QStringLiteral("Noname frontend-tester (test:0)");

// Starts a cycle and opens the first test device.
static bool openTestSource(ScannerSession &scanner)
{
    QStringList labels;
    return scanner.initialize() && scanner.listSources(&labels) && scanner.openSource(testSource);
}

void TestScannerSession::listsTheTestSources()
{
    ScannerSession scanner;
    QVERIFY(scanner.initialize());
    QStringList labels;
    QVERIFY(scanner.listSources(&labels));
    QCOMPARE(labels, QStringList({testSource, QStringLiteral("Noname frontend-tester (test:1)")}));
}

void TestScannerSession::refusesAnUnknownSource()
{
    ScannerSession scanner;
    QVERIFY(scanner.initialize());
    QStringList labels;
    QVERIFY(scanner.listSources(&labels));
    QVERIFY(!scanner.openSource(QStringLiteral("Nobody scanner (none:0)")));
    QVERIFY(!scanner.isOpen());
    QCOMPARE(scanner.acquire([](const QImage &) { return true; }), -1);
}

void TestScannerSession::acquiresPages_data()
{
    QTest::addColumn<bool>("feeder");
    QTest::addColumn<int>("pixelType");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("format");

    QTest::newRow("flatbed colour 20") << false << 2 << 20 << 1 << int(QImage::Format_RGB888);
    QTest::newRow("flatbed grey 30") << false << 1 << 30 << 1 << int(QImage::Format_Grayscale8);
    QTest::newRow("flatbed line art 40") << false << 0 << 40 << 1 << int(QImage::Format_Mono);
    // The test feeder holds ten sheets.
    QTest::newRow("feeder colour 10") << true << 2 << 10 << 10 << int(QImage::Format_RGB888);
    QTest::newRow("feeder line art 15") << true << 0 << 15 << 10 << int(QImage::Format_Mono);
}

void TestScannerSession::acquiresPages()
{
    QFETCH(bool, feeder);
    QFETCH(int, pixelType);
    QFETCH(int, dpi);
    QFETCH(int, pages);
    QFETCH(int, format);

    ScannerSession scanner;
    QVERIFY(openTestSource(scanner));
    QVERIFY(scanner.setPixelType(ScanPixelType(pixelType)));
    QVERIFY(scanner.enableFeeder(feeder));
    QVERIFY(scanner.setResolution(dpi));
    QVERIFY(scanner.setPaperSize(0));

    QList<QImage> images;
    const int read = scanner.acquire([&](const QImage &page) {
        images << page;
        return true;
    });
    QCOMPARE(read, pages);
    QCOMPARE(images.size(), pages);
    // The whole area of the test device is 200 mm square.
    const int side = int(std::lround(200 / 25.4 * dpi));
    for (const QImage &page : qAsConst(images)) {
        QCOMPARE(int(page.format()), format);
        QVERIFY2(std::abs(page.width() - side) <= 1, qPrintable(QString::number(page.width())));
        QVERIFY(std::abs(page.height() - side) <= 1);
        QCOMPARE(int(std::lround(page.dotsPerMeterX() * 0.0254)), dpi);
    }
    if (format == QImage::Format_Mono) {
        // Line art keeps both colours of the test pattern, with black where the pattern is dark.
        const QImage grey = images.first().convertToFormat(QImage::Format_Grayscale8);
        int black = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                black += grey.pixelColor(x, y).value() == 0;
        QVERIFY(black > 0 && black < grey.width() * grey.height());
    }
}

void TestScannerSession::paperSizeSetsTheScanArea()
{
    ScannerSession scanner;
    QVERIFY(openTestSource(scanner));
    QVERIFY(scanner.setResolution(20));
    QVERIFY(scanner.setPaperSize(5));  // A5: 148 x 210 mm, cut to the 200 mm of the device
    QImage page;
    QCOMPARE(scanner.acquire([&](const QImage &p) { page = p; return true; }), 1);
    QVERIFY2(std::abs(page.width() - int(std::lround(148 / 25.4 * 20))) <= 1,
             qPrintable(QString::number(page.width())));
    QVERIFY(std::abs(page.height() - int(std::lround(200 / 25.4 * 20))) <= 1);
    QVERIFY(!scanner.setPaperSize(99));
}

void TestScannerSession::sinkCanStopTheFeeder()
{
    ScannerSession scanner;
    QVERIFY(openTestSource(scanner));
    QVERIFY(scanner.enableFeeder(true));
    QVERIFY(scanner.setResolution(10));
    int seen = 0;
    QCOMPARE(scanner.acquire([&](const QImage &) { return ++seen < 3; }), 3);
}

void TestScannerSession::absentOptionsAreReportedNotFatal()
{
    ScannerSession scanner;
    QVERIFY(openTestSource(scanner));
    QVERIFY(!scanner.setBrightness(200));
    QVERIFY(!scanner.setContrast(-200));
    QVERIFY(!scanner.enableDuplex(true));
    QVERIFY(!scanner.setDoubleFeedDetection(true));
    QVERIFY(scanner.setResolution(10));
    QCOMPARE(scanner.acquire([](const QImage &) { return true; }), 1);
}

namespace {

using SetCancelType = int (*)(int, int *);

// A reader as backends start them: it asks for asynchronous cancellation through the process's
// global symbols (as a library loaded at run time finds them), then allocates and frees buffers
// the size of scan lines until it is cancelled.
void *allocatingReader(void *setCancelType)
{
    int old = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
    reinterpret_cast<SetCancelType>(setCancelType)(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
    for (unsigned i = 0;; ++i) {
        void *line = std::malloc(2048 + (i % 64) * 128);
        static_cast<volatile char *>(line)[0] = char(i);
        std::free(line);
        pthread_testcancel();
    }
    return nullptr;
}

} // namespace

// Backends end their page readers by cancellation and ask for it to be asynchronous; the test
// backend cancels its reader as the last bytes of a page reach us, often while the reader frees its
// buffer. A reader cancelled inside the allocator leaves its lock taken, and the scan hangs for good
// in the backend's join (seen once every few thousand sheets on a loaded machine).
void TestScannerSession::readersCancelledWhileAllocatingEnd()
{
    const auto setCancelType = reinterpret_cast<SetCancelType>(dlsym(RTLD_DEFAULT, "pthread_setcanceltype"));
    QVERIFY(setCancelType);
    for (int round = 0; round < 40; ++round) {
        pthread_t reader;
        QCOMPARE(pthread_create(&reader, nullptr, allocatingReader, reinterpret_cast<void *>(setCancelType)), 0);
        QTest::qSleep(2);
        QCOMPARE(pthread_cancel(reader), 0);
        timespec deadline {};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 20;
        void *result = nullptr;
        // A reader stuck in the allocator is left behind: the program ends with it.
        QVERIFY2(pthread_timedjoin_np(reader, &result, &deadline) == 0,
                 qPrintable(QStringLiteral("round %1: the cancelled reader never ended").arg(round)));
        QCOMPARE(result, PTHREAD_CANCELED);
    }
    // Scanning still works after the readers went.
    ScannerSession scanner;
    QVERIFY(openTestSource(scanner));
    QVERIFY(scanner.setResolution(10));
    QCOMPARE(scanner.acquire([](const QImage &) { return true; }), 1);
}

QTEST_GUILESS_MAIN(TestScannerSession)
#include "tst_scannersession.moc"
