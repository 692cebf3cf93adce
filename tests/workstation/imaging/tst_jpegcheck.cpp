// The cheap decode check of JPEG pages: whenever it answers that a file decodes, OpenCV decodes it to
// a page of the same size; whatever it cannot vouch for is left to a real decode.
#include "jpegrecoder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// The offset of the n-th (from 0) start-of-scan marker.
int scanStart(const QByteArray &jpeg, int n)
{
    int at = -1;
    for (int i = 0; i <= n; ++i) {
        at = jpeg.indexOf(QByteArray("\xff\xda", 2), at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

} // namespace

class TestJpegCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A page with text-like detail, so that its data runs to many blocks.
        const QString base = m_dir.filePath("base.png");
        QCOMPARE(QProcess::execute("convert", {"-size", "640x480", "plasma:fractal", "-seed", "7", base}), 0);
        const auto make = [&](const QString &name, const QStringList &options) {
            QProcess::execute("convert", QStringList{base} + options + QStringList{m_dir.filePath(name)});
        };
        make("baseline.jpg", {"-quality", "85"});
        make("grey.jpg", {"-colorspace", "Gray", "-quality", "85"});
        make("progressive.jpg", {"-interlace", "JPEG", "-quality", "85"});
        make("cmyk.jpg", {"-colorspace", "CMYK", "-quality", "85"});
        make("page.png", {});
        const QByteArray baseline = readAll(m_dir.filePath("baseline.jpg"));
        const QByteArray progressive = readAll(m_dir.filePath("progressive.jpg"));
        QVERIFY(!baseline.isEmpty() && !progressive.isEmpty());
        writeAll(m_dir.filePath("baseline-half.jpg"), baseline.left(baseline.size() / 2));
        writeAll(m_dir.filePath("baseline-header.jpg"), baseline.left(scanStart(baseline, 0) + 14));
        QByteArray garbled = baseline;
        for (int i = scanStart(baseline, 0) + 20; i < garbled.size() - 2; i += 7)
            garbled[i] = char(0x5a);
        writeAll(m_dir.filePath("baseline-garbled.jpg"), garbled);
        writeAll(m_dir.filePath("baseline-no-tables.jpg"),
                 baseline.left(2) + baseline.mid(baseline.indexOf(QByteArray("\xff\xc0", 2))));
        writeAll(m_dir.filePath("progressive-half.jpg"), progressive.left(progressive.size() / 2));
        // A later scan naming nine components: a fault libjpeg meets only when it reads that scan.
        QByteArray badScan = progressive;
        const int third = scanStart(progressive, 2);
        QVERIFY(third > 0);
        badScan[third + 4] = char(9);
        writeAll(m_dir.filePath("progressive-bad-scan.jpg"), badScan);
        writeAll(m_dir.filePath("empty.jpg"), QByteArray());
    }

    void agreesWithADecode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("vouched");
        QTest::newRow("baseline colour") << "baseline.jpg" << true;
        QTest::newRow("baseline grey") << "grey.jpg" << true;
        QTest::newRow("progressive") << "progressive.jpg" << true;
        // Damage in a single scan's data only ever makes libjpeg warn: OpenCV still gives a page.
        QTest::newRow("baseline, half the data") << "baseline-half.jpg" << true;
        QTest::newRow("baseline, header alone") << "baseline-header.jpg" << true;
        QTest::newRow("baseline, garbled data") << "baseline-garbled.jpg" << true;
        QTest::newRow("baseline without tables") << "baseline-no-tables.jpg" << false;
        QTest::newRow("progressive, half the data") << "progressive-half.jpg" << false;
        QTest::newRow("progressive, a bad later scan") << "progressive-bad-scan.jpg" << false;
        QTest::newRow("CMYK") << "cmyk.jpg" << false;
        QTest::newRow("PNG") << "page.png" << false;
        QTest::newRow("empty") << "empty.jpg" << false;
    }
    void agreesWithADecode()
    {
        QFETCH(QString, name);
        QFETCH(bool, vouched);
        const QString path = m_dir.filePath(name);
        int width = -1;
        int height = -1;
        QCOMPARE(JpegRecoder::decodesWhole(readAll(path), width, height), vouched);
        if (!vouched) {
            QCOMPARE(width, -1);
            return;
        }
        const cv::Mat page = cv::imread(QFile::encodeName(path).toStdString(),
                                        cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        QVERIFY(!page.empty());
        QCOMPARE(width, page.cols);
        QCOMPARE(height, page.rows);
        QCOMPARE(width, 640);
        QCOMPARE(height, 480);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestJpegCheck)
#include "tst_jpegcheck.moc"
