// The page readers that parse outside files themselves (the page reader's JPEG, PNG, BMP and TIFF
// decoders, the JPEG recoder and its progressive writer) and the JSON configuration, built with AddressSanitizer and
// UndefinedBehaviorSanitizer, under hostile input: real files made here, mutated a few bytes at a
// time from a fixed seed for a bounded number of rounds. Inputs that once failed are kept as cases
// of their own. Any read out of bounds or undefined step aborts the test; each case must also end
// in bounded time and memory.
#include "jpegrecoder.h"
#include "jsonutil.h"
#include "pagefile.h"
#include "pngchunks.h"
#include "processortime.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sanitizer/common_interface_defs.h>

#include <sys/resource.h>

namespace {

// The input in hand, written out if a sanitizer stops the test, so that it can become a case.
QByteArray current;
QByteArray keepPath;

void keepCurrent()
{
    if (keepPath.isEmpty())
        return;
    if (FILE *out = std::fopen(keepPath.constData(), "wb")) {
        std::fwrite(current.constData(), 1, size_t(current.size()), out);
        std::fclose(out);
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A small page with text and a stamp, so that every kind of block occurs.
QImage page(QImage::Format format)
{
    QImage image(203, 131, QImage::Format_RGB32);
    image.fill(QColor(248, 240, 222));
    QPainter painter(&image);
    painter.setPen(QColor(20, 20, 30));
    for (int line = 0; line < 6; ++line)
        painter.drawText(QPoint(8, 18 + line * 19), QStringLiteral("Records %1 of the office").arg(line));
    painter.setPen(QPen(QColor(200, 30, 30), 5));
    painter.drawEllipse(QPoint(160, 90), 28, 28);
    painter.end();
    return image.convertToFormat(format);
}

// The offset of a JPEG marker, -1 when there is none.
int markerAt(const QByteArray &jpeg, uchar code)
{
    return jpeg.indexOf(QByteArray("\xff", 1) + char(code));
}

// Every way the recoder reads a file.
void throughTheRecoder(const QByteArray &data)
{
    current = data;
    JpegRecoder::Recoded recoded;
    // The qualities the sources were written at, where the scan is rewritten symbol by symbol.
    for (int quality : {75, 85, 90})
        JpegRecoder::transcodeProgressive(data, quality, recoded);
    JpegRecoder::transcodeThroughCoefficients(data, 85, recoded);
    JpegRecoder::recodeProgressive(data, 75, recoded);
    int width = 0;
    int height = 0;
    JpegRecoder::decodesWhole(data, width, height);
    PageFile page(data, QStringLiteral("page.jpg"));
    QImage out;
    if (page.isOpen() && page.read(0, out))
        JpegRecoder::encodeGreyProgressive(out.convertToFormat(QImage::Format_Grayscale8), 80, recoded);
    int rows = 0;
    page.readRows(0, [](int, int, QImage::Format) { return true; }, [&rows](const uchar *, int) { return ++rows > 0; });
    page.check(0);
    page.readReduced(0, 8, out);
    JpegRecoder::reachesEnd(data);
}

// The chunks' checksums made right again, so that damage inside them reaches the decoding.
QByteArray checksumsMended(QByteArray png)
{
    for (qint64 at = 8; at + 12 <= png.size();) {
        const qint64 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > png.size() - at - 12)
            break;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(length + 4)));
        qToBigEndian(crc, png.data() + at + 8 + length);
        at += 12 + length;
    }
    return png;
}

QString pngPath;

// The header facts from the file, and the page as Qt reads it where the header allows.
void readPng(const QByteArray &data)
{
    current = data;
    QFile file(pngPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(data);
    file.close();
    PageFile page(pngPath);
    QImage out;
    if (page.isOpen() && page.read(0, out))
        page.readReduced(0, 4, out);
}

void throughThePngReader(const QByteArray &data)
{
    readPng(data);
    readPng(checksumsMended(data));
}

// A copy with a few bytes changed, cut short, or with bytes put in, as damage and hostile files have it.
QByteArray mutated(const QByteArray &source, QRandomGenerator &random)
{
    QByteArray data = source;
    const int kind = random.bounded(10);
    if (kind == 0 && data.size() > 2) {
        data.truncate(random.bounded(data.size()));
        return data;
    }
    if (kind == 1) {
        data.insert(random.bounded(data.size() + 1), QByteArray(random.bounded(1, 9), char(random.bounded(256))));
        return data;
    }
    const int changes = random.bounded(1, 5);
    for (int i = 0; i < changes && !data.isEmpty(); ++i) {
        const int at = random.bounded(data.size());
        // Bytes of the headers (the first few hundred) are hit more often than coded data.
        const int where = random.bounded(3) == 0 ? at : at % qMin(data.size(), 700);
        const int how = random.bounded(4);
        data[where] = how == 0 ? char(0xff) : how == 1 ? char(0) : how == 2 ? char(data[where] ^ (1 << random.bounded(8)))
                                                                           : char(random.bounded(256));
    }
    return data;
}

qint64 peakResidentKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<QPair<QString, QByteArray>> m_jpegs;
    QList<QPair<QString, QByteArray>> m_pngs;

    // Runs every mutation of the sources through a reader, the count bounded.
    template <typename Reader>
    void fuzz(const QList<QPair<QString, QByteArray>> &sources, int rounds, Reader read)
    {
        // A longer search than the suite's own is asked for with VORN_FUZZ_FACTOR.
        rounds *= qMax(1, qEnvironmentVariableIntValue("VORN_FUZZ_FACTOR"));
        QRandomGenerator random(20261227 + quint32(qEnvironmentVariableIntValue("VORN_FUZZ_SEED")));
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            for (const auto &source : sources) {
                const ProcessorClock one;
                read(mutated(source.second, random));
                QVERIFY2(one.within(10000), qPrintable(source.first + QStringLiteral(": ") + one.describe()));
            }
        }
        qInfo() << rounds * sources.size() << "inputs in" << clock.elapsed() << "ms, peak" << peakResidentKb() / 1024 << "MB";
        QVERIFY(peakResidentKb() < 1024 * 1024);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        keepPath = QFile::encodeName(m_dir.filePath("failed.bin"));
        pngPath = m_dir.filePath("mutated.png");
        __sanitizer_set_death_callback(keepCurrent);
        qInfo() << "an input that stops the test is kept in" << keepPath;
        m_jpegs << qMakePair(QStringLiteral("colour"), encoded(page(QImage::Format_RGB32), "JPEG", 75));
        m_jpegs << qMakePair(QStringLiteral("grey"), encoded(page(QImage::Format_Grayscale8), "JPEG", 90));
        // Progressive and with restart markers, as ImageMagick writes them.
        const QString source = m_dir.filePath("source.png");
        QVERIFY(page(QImage::Format_RGB32).save(source));
        for (const QStringList &options : {QStringList{"-interlace", "JPEG"}, QStringList{"-define", "jpeg:restart-interval=2"}}) {
            const QString out = m_dir.filePath(QStringLiteral("im%1.jpg").arg(m_jpegs.size()));
            QProcess::execute(QStringLiteral("convert"), QStringList{source} + options + QStringList{"-quality", "85", out});
            const QByteArray data = readAll(out);
            QVERIFY(!data.isEmpty());
            m_jpegs << qMakePair(options.join(' '), data);
        }
        // Grey PNG files as ImageMagick writes them, the resolution beside them, the image data in
        // several chunks.
        const QList<QPair<QString, QStringList>> pngKinds{
            {"one-bit grey", {"-threshold", "50%", "-type", "Bilevel", "-depth", "1"}},
            {"one-bit palette", {"-threshold", "50%", "-type", "Palette", "-depth", "1", "-define", "png:color-type=3"}},
            {"grey bytes", {"-colorspace", "gray", "-depth", "8", "-define", "png:compression-filter=5"}}};
        for (const auto &kind : pngKinds) {
            const QString out = m_dir.filePath(QStringLiteral("p%1.png").arg(m_pngs.size()));
            QProcess::execute(QStringLiteral("convert"),
                              QStringList{source, "-resize", "601x403!"} + kind.second + QStringList{out});
            m_pngs << qMakePair(kind.first, PngChunks::withChunks(readAll(out), {PngChunks::resolution(11811, 11811, 1)}, 512));
        }
    }

    // Inputs that once read out of bounds: a table number in the scan or frame header beyond the
    // tables libjpeg has (it checks them only when decoding starts).
    void keptFailures_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray sound = m_jpegs.first().second;
        const int sos = markerAt(sound, 0xda);
        const int sof = markerAt(sound, 0xc0);
        QVERIFY(sos > 0 && sof > 0);
        QByteArray dc = sound;
        dc[sos + 6] = char(0xf0); // first component: DC table 15, AC table 0
        QTest::newRow("scan's dc table 15") << dc;
        QByteArray ac = sound;
        ac[sos + 6] = char(0x0e);
        QTest::newRow("scan's ac table 14") << ac;
        QByteArray quant = sound;
        quant[sof + 12] = char(200); // first component's quantisation table
        QTest::newRow("frame's quantisation table 200") << quant;
    }
    void keptFailures()
    {
        QFETCH(QByteArray, data);
        throughTheRecoder(data);
        JpegRecoder::Recoded recoded;
        QVERIFY(!JpegRecoder::transcodeProgressive(data, 75, recoded));
    }

    void sourcesAreTaken()
    {
        for (const auto &jpeg : m_jpegs) {
            QImage out;
            PageFile page(jpeg.second, jpeg.first);
            QVERIFY2(page.isOpen() && page.read(0, out), qPrintable(jpeg.first));
        }
        for (const auto &png : m_pngs) {
            QFile file(pngPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(png.second);
            file.close();
            const PageFile page(pngPath);
            QVERIFY2(page.isOpen() && page.info(0).width == 601 && page.info(0).xResolution == 300, qPrintable(png.first));
        }
    }

    void mutatedJpegs() { fuzz(m_jpegs, 400, throughTheRecoder); }
    void mutatedPngs() { fuzz(m_pngs, 300, throughThePngReader); }

    // The configuration files beside the program, damaged: loading keeps going.
    void mutatedConfiguration()
    {
        QTemporaryDir home;
        qputenv("VORN_HOME", QFile::encodeName(home.path()));
        const QByteArray shortcuts = R"({"ImageProcess": {"rotateLeft": "Ctrl+L", "rotateRight": "Ctrl+R", "deskew": "D"},
                                        "Catalogue": {"save": "Ctrl+S"}})";
        const QByteArray scanner = R"({"source": "flatbed", "sources": [{"source": "flatbed", "dpi": 300,
                                     "mode": "Color", "duplex": false, "area": [0, 0, 210, 297]}]})";
        const QList<QPair<QString, QByteArray>> files{{JsonUtil::shortcutFilePath(), shortcuts},
                                                      {JsonUtil::scannerFilePath(), scanner}};
        QRandomGenerator random(1227);
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 300; ++round) {
            for (const auto &file : files) {
                QFile out(file.first);
                QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                current = mutated(file.second, random);
                out.write(current);
                out.close();
                JsonUtil::loadShortcuts();
                JsonUtil::loadScannerConfig();
            }
        }
        qInfo() << "600 configurations in" << clock.elapsed() << "ms";
        qunsetenv("VORN_HOME");
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestHostileInput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hostileinput_asan.moc"
