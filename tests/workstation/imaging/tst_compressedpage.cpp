// Compressed pages of the editor's undo: every kind of matrix comes back with exactly its pixels,
// and a page of paper and text takes a fraction of its raw size.
#include "compressedpage.h"
#include "testpages.h"

#include <opencv2/core.hpp>

#include <QtTest>

#include <random>

namespace {

cv::Mat noisy(int rows, int cols, int type, unsigned seed)
{
    cv::Mat page(rows, cols, type);
    cv::RNG random(seed);
    // The depth macro drops the channel count, so CV_16UC3 gets the 16-bit range like CV_16UC1.
    // The upper bound is exclusive: bytes run from 0 to 254.
    random.fill(page, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(CV_MAT_DEPTH(type) == CV_16U ? 65535 : 255));
    return page;
}

bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    // Size and type go first because cv::norm throws on matrices that differ in either. NORM_INF
    // is the largest single difference, so 0 means that no sample differs.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

class TestCompressedPage : public QObject
{
    Q_OBJECT

private slots:
    void pixelsComeBackExactly_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("type");
        // 601 is prime, so bands of 2 to 600 rows always leave a shorter last one.
        QTest::newRow("bgr, bands of uneven rows") << 601 << 333 << CV_8UC3;
        QTest::newRow("grey") << 257 << 500 << CV_8UC1;
        QTest::newRow("with alpha") << 300 << 211 << CV_8UC4;
        QTest::newRow("16-bit grey") << 130 << 97 << CV_16UC1;
        QTest::newRow("16-bit colour") << 70 << 65 << CV_16UC3;
        QTest::newRow("one pixel") << 1 << 1 << CV_8UC3;
        QTest::newRow("one column") << 900 << 1 << CV_8UC1;
    }
    void pixelsComeBackExactly()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, type);
        // Noise is the worst case of the row differences: every byte wraps somewhere.
        const cv::Mat page = noisy(rows, cols, type, unsigned(rows * cols));
        const CompressedPage held(page);
        QVERIFY(!held.isEmpty());
        QCOMPARE(held.size(), page.size());
        QVERIFY(samePixels(held.toMat(), page));
        // Copies share the bytes and decode alike.
        const CompressedPage copy = held;
        QVERIFY(samePixels(copy.toMat(), page));
    }

    void partOfAPageIsHeldAsItself()
    {
        const cv::Mat page = noisy(400, 400, CV_8UC3, 7);
        // The view shares the page's buffer: its rows hold 450 bytes but start 1200 apart, so
        // reading it as one block would take in pixels outside it.
        const cv::Mat part = page(cv::Rect(13, 21, 150, 290));
        QVERIFY(!part.isContinuous());
        QVERIFY(samePixels(CompressedPage(part).toMat(), part));
    }

    void laterChangesOfThePageDoNotReachIt()
    {
        cv::Mat page = TestPages::textPage(cv::Size(620, 877));
        // A plain cv::Mat copy would share the pixels and turn black with the page below.
        const cv::Mat before = page.clone();
        const CompressedPage held(page);
        page.setTo(cv::Scalar::all(0));
        QVERIFY(samePixels(held.toMat(), before));
    }

    void emptyPage()
    {
        // Braces, because with parentheses this line would declare a function.
        const CompressedPage held{cv::Mat()};
        QVERIFY(held.isEmpty());
        QVERIFY(held.toMat().empty());
        QVERIFY(CompressedPage().toMat().empty());
    }

    void anA4PageOfTextTakesLittle()
    {
        const cv::Mat page = TestPages::textPage();
        const CompressedPage held(page);
        const double raw = double(page.total() * page.elemSize());
        // A raw size of 20,000,000 bytes, for example, must shrink below 1,000,000.
        QVERIFY2(held.compressedBytes() < raw / 20, qPrintable(QString::number(held.compressedBytes())));
        QVERIFY(samePixels(held.toMat(), page));
    }
};

// No application object is created, so these tests cannot use anything that needs one.
QTEST_APPLESS_MAIN(TestCompressedPage)
#include "tst_compressedpage.moc"
