// The page algorithms on generated pages whose right answer is known: skew and deskew, blank pages,
// black borders, outline and perspective correction, fills, tonal operations and geometry.
#include "cubicrotation.h"
#include "imagehelper.h"
#include "imagesettings.h"
#include "testpages.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Number of samples (pixel channels) in which two pages differ.
int differingPixels(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1));
}

double maxDifference(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double most = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &most);
    return most;
}

cv::Mat darkPaper(cv::Size size, const std::vector<cv::Point> &sheet)
{
    cv::Mat page(size, CV_8UC3, cv::Scalar::all(30));
    cv::fillConvexPoly(page, sheet, cv::Scalar::all(235));
    return page;
}

} // namespace

class TestImageAlgorithms : public QObject
{
    Q_OBJECT

private:
    cv::Mat m_text;    // an A4 text page at 300 dpi, colour
    cv::Mat m_page200; // the same at 200 dpi

private slots:
    void initTestCase()
    {
        m_text = TestPages::textPage();
        m_page200 = TestPages::textPage(cv::Size(1654, 2339), 7);
    }

    void init()
    {
        ImageSettings::setBackgroundColor(Qt::white);
        ImageSettings::setCropAfterDeskew(false);
    }

    // Skew measure and deskew

    void skewIsMeasured_data()
    {
        QTest::addColumn<double>("turn");
        QTest::newRow("3 degrees") << 3.0;
        QTest::newRow("-2.5 degrees") << -2.5;
        QTest::newRow("10 degrees") << 10.0;
    }

    void skewIsMeasured()
    {
        QFETCH(double, turn);
        double angle = 0;
        QVERIFY(ImageHelper::estimateSkew(TestPages::turned(m_text, turn), angle, 15));
        QVERIFY2(qAbs(angle + turn) < 0.3, qPrintable(QString::number(angle)));
    }

    void skewBeyondTheLimitIsNotTaken()
    {
        double angle = 0;
        const bool found = ImageHelper::estimateSkew(TestPages::turned(m_text, 25), angle, 15);
        QVERIFY(!found || qAbs(angle) <= 16.1);
    }

    void pagesWithoutEnoughTextHaveNoSkew()
    {
        double angle = 0;
        const cv::Mat white(3508, 2480, CV_8UC1, cv::Scalar(255));
        QVERIFY(!ImageHelper::estimateSkew(white, angle, 15));
        cv::Mat oneLine = white.clone();
        cv::putText(oneLine, "one short line", cv::Point(300, 400), cv::FONT_HERSHEY_SIMPLEX, 1.8, cv::Scalar(0), 3);
        QVERIFY(!ImageHelper::estimateSkew(oneLine, angle, 15));
        QVERIFY(!ImageHelper::estimateSkew(cv::Mat(), angle, 15));
    }

    // A page with a few lines of text (a cover sheet, a short letter) has far less ink than a full
    // page, but its lines agree on the angle: the page is measured and straightened.
    void sparsePagesAreMeasuredWhenTheLinesAgree_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("turn");
        for (const int lines : {3, 5}) {
            for (const double turn : {2.5, -1.5, 4.0})
                QTest::newRow(qPrintable(QStringLiteral("%1 lines, %2").arg(lines).arg(turn))) << lines << turn;
        }
    }
    void sparsePagesAreMeasuredWhenTheLinesAgree()
    {
        QFETCH(int, lines);
        QFETCH(double, turn);
        const cv::Mat full = TestPages::textPage(cv::Size(2480, 3508), 7, false);
        cv::Mat sparse(full.size(), full.type(), cv::Scalar::all(255));
        // The first lines of the full page (its margin a tenth of the width, then a line's height
        // to the first baseline), the rest of the sheet left white.
        const int lineHeight = static_cast<int>(70 * 2480 / 1400.0);
        const cv::Rect kept(0, 0, full.cols, 248 + lines * lineHeight + lineHeight / 3);
        full(kept).copyTo(sparse(kept));
        const cv::Mat skewed = TestPages::turned(sparse, turn);
        QVERIFY(cv::countNonZero(255 - skewed) < int(skewed.total() * 0.02));
        double angle = 0;
        QVERIFY(ImageHelper::estimateSkew(skewed, angle, 15));
        QVERIFY2(qAbs(angle + turn) < 0.3, qPrintable(QString::number(angle)));
        // Straightened (and cut back to its size), the page is turned; what is left of the skew is
        // too little to be measured or measures nearly nothing.
        ImageSettings::setCropAfterDeskew(true);
        const cv::Mat straight = ImageHelper::deskew(skewed, 2);
        ImageSettings::setCropAfterDeskew(false);
        QVERIFY(cv::norm(straight, skewed, cv::NORM_INF) > 0);
        double left = 99;
        const bool found = ImageHelper::estimateSkew(straight, left, 15);
        QVERIFY2(!found || qAbs(left) < 0.3, qPrintable(QString::number(left)));
    }

    // 纠斜后自动裁剪 cuts the straightened page back to its own size; without it the page grows to
    // hold the whole turned sheet.
    void deskewStraightensATurnedTextPage_data()
    {
        QTest::addColumn<bool>("crop");
        QTest::newRow("cut back") << true;
        QTest::newRow("whole sheet") << false;
    }
    void deskewStraightensATurnedTextPage()
    {
        QFETCH(bool, crop);
        ImageSettings::setCropAfterDeskew(crop);
        const cv::Mat skewed = TestPages::turned(m_text, 3);
        const cv::Mat straight = ImageHelper::deskew(skewed, 2);
        ImageSettings::setCropAfterDeskew(false);
        if (crop) {
            QCOMPARE(straight.size(), skewed.size());
        } else {
            // A turn of 3 degrees adds about a twentieth of the other side to each side.
            QVERIFY(straight.cols > skewed.cols + skewed.rows / 25);
            QVERIFY(straight.rows > skewed.rows + skewed.cols / 25);
        }
        double left = 99;
        QVERIFY(ImageHelper::estimateSkew(straight, left, 15));
        QVERIFY2(qAbs(left) < 0.3, qPrintable(QString::number(left)));
    }

    // Pages rotated 1 to 4 degrees inside a black field come out straight. The text of a copied or
    // printed page seldom runs parallel to the sheet's edges: the sheet here lies a degree off the
    // text (or square with the scan, black bands along two edges only), so that only a measure on
    // the text inside the borders, not on the borders' long edges, straightens the page.
    void deskewStraightensPagesInsideBlackBorders_data()
    {
        QTest::addColumn<double>("turn");
        QTest::addColumn<double>("sheet");
        QTest::addColumn<bool>("bandsOnly");
        for (const double turn : {1.0, 2.5, 4.0, -1.5, -3.0}) {
            QTest::newRow(qPrintable(QString("field %1").arg(turn))) << turn << turn - 1 << false;
            QTest::newRow(qPrintable(QString("square sheet %1").arg(turn))) << turn << 0.0 << false;
            QTest::newRow(qPrintable(QString("bands %1").arg(turn))) << turn << 0.0 << true;
        }
    }
    void deskewStraightensPagesInsideBlackBorders()
    {
        QFETCH(double, turn);
        QFETCH(double, sheet);
        QFETCH(bool, bandsOnly);
        // The text turned on its sheet, the sheet turned on the black field: in all, the text is off
        // by turn degrees.
        const cv::Mat page = TestPages::turned(m_page200, turn - sheet);
        const cv::Mat scan = TestPages::onBlackField(page, sheet, 120, bandsOnly);
        QVERIFY2(qAbs(TestPages::projectionSkew(scan) + turn) < 0.1, "the measure of the test itself");
        const cv::Mat straight = ImageHelper::deskew(scan, 2);
        const double left = TestPages::projectionSkew(straight);
        QVERIFY2(qAbs(left) <= 0.1, qPrintable(QString::number(left)));
    }

    void deskewLeavesStraightAndBlankPagesAlone()
    {
        const cv::Mat nearlyStraight = TestPages::turned(m_text, 0.1);
        QCOMPARE(differingPixels(ImageHelper::deskew(nearlyStraight, 2), nearlyStraight), 0);
        const cv::Mat blank(3508, 2480, CV_8UC3, cv::Scalar::all(255));
        QTest::ignoreMessage(QtWarningMsg, "纠斜失败：无法估算倾斜角度");
        QTest::ignoreMessage(QtWarningMsg, "纠斜失败：无法估算倾斜角度");
        QCOMPARE(differingPixels(ImageHelper::deskew(blank, 2), blank), 0);
    }

    // The turn deskew makes gives OpenCV's bicubic warp pixel for pixel: random pixels (every tap
    // counts), both channel counts, sizes odd and even, turns small and large (a quarter turn puts
    // many pixels at the edges), a cut-out that is not continuous, a page smaller than the taps, and
    // 16-bit pages, which are left to OpenCV.
    void cubicTurnGivesOpenCvsPixels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("cutOut");
        QTest::newRow("grey 1.3") << int(CV_8UC1) << QSize(641, 887) << 1.3 << false;
        QTest::newRow("colour -2.7") << int(CV_8UC3) << QSize(640, 886) << -2.7 << false;
        QTest::newRow("colour 14.2 cut out") << int(CV_8UC3) << QSize(333, 517) << 14.2 << true;
        QTest::newRow("grey -9.9 cut out") << int(CV_8UC1) << QSize(517, 333) << -9.9 << true;
        QTest::newRow("colour quarter turn") << int(CV_8UC3) << QSize(301, 180) << 90.0 << false;
        QTest::newRow("colour no turn") << int(CV_8UC3) << QSize(97, 61) << 0.0 << false;
        QTest::newRow("grey 3 x 2 pixels") << int(CV_8UC1) << QSize(3, 2) << 5.0 << false;
        QTest::newRow("colour 16-bit") << int(CV_16UC3) << QSize(120, 90) << 2.0 << false;
    }
    void cubicTurnGivesOpenCvsPixels()
    {
        QFETCH(int, type);
        QFETCH(QSize, size);
        QFETCH(double, angle);
        QFETCH(bool, cutOut);
        cv::RNG random(size.width() * 31 + size.height());
        cv::Mat whole(size.height() + 20, size.width() + 20, type);
        random.fill(whole, cv::RNG::UNIFORM, 0, type == CV_16UC3 ? 65536 : 256);
        const cv::Mat page = cutOut ? whole(cv::Rect(7, 11, size.width(), size.height()))
                                    : whole(cv::Rect(0, 0, size.width(), size.height())).clone();
        QCOMPARE(page.isContinuous(), !cutOut);
        const cv::Scalar white(255, 255, 255, 0);
        const cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f(page.cols * 0.5f, page.rows * 0.5f), angle, 1.0);
        cv::Mat expected;
        cv::warpAffine(page, expected, matrix, page.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, white);
        const cv::Mat turned = CubicRotation::warp(page, matrix, white);
        QCOMPARE(turned.type(), page.type());
        QCOMPARE(turned.size(), page.size());
        QCOMPARE(differingPixels(turned, expected), 0);
    }

    // Deskew's result is the page OpenCV's estimate and warp give in two passes, and never shares
    // the pixels of its input, turned or not.
    void deskewGivesTheWarpedPageAsItsOwnCopy()
    {
        // Cut back to its own size, the page is the plain warp of each pass.
        ImageSettings::setCropAfterDeskew(true);
        const cv::Scalar white(255, 255, 255, 0);
        cv::Mat expected = TestPages::turned(m_page200, 2.2);
        for (int pass = 0; pass < 2; ++pass) {
            double angle = 0;
            QVERIFY(ImageHelper::estimateSkew(expected, angle, 15));
            if (std::fabs(angle) < 0.2)
                continue;
            const cv::Mat matrix =
                cv::getRotationMatrix2D(cv::Point2f(expected.cols * 0.5f, expected.rows * 0.5f), angle, 1.0);
            cv::Mat turned;
            cv::warpAffine(expected, turned, matrix, expected.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, white);
            expected = turned;
        }
        const cv::Mat skewed = TestPages::turned(m_page200, 2.2);
        const cv::Mat straight = ImageHelper::deskew(skewed, 2);
        ImageSettings::setCropAfterDeskew(false);
        QCOMPARE(differingPixels(straight, expected), 0);
        QVERIFY(straight.data != skewed.data);

        const cv::Mat level = TestPages::turned(m_page200, 0.1);
        cv::Mat unchanged = ImageHelper::deskew(level, 2);
        QCOMPARE(differingPixels(unchanged, level), 0);
        unchanged.setTo(cv::Scalar::all(0));
        QVERIFY(differingPixels(unchanged, level) > 0);
    }

    void fileSkewReadsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("skewed.png");
        QVERIFY(cv::imwrite(path.toStdString(), TestPages::turned(m_text, -4)));
        float angle = 0;
        QVERIFY(ImageHelper::estimateFileSkew(path, angle));
        QVERIFY(qAbs(angle - 4) < 0.3);
        QVERIFY(!ImageHelper::estimateFileSkew(dir.filePath("missing.png"), angle));
    }

    // Blank pages

    void blankPages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("blank");
        QTest::newRow("white") << 0 << true;
        QTest::newRow("uniform grey") << 1 << true;
        QTest::newRow("text") << 2 << false;
        QTest::newRow("dark scanner edge only") << 3 << true;
        QTest::newRow("a few specks") << 4 << true;
    }

    void blankPages()
    {
        QFETCH(int, kind);
        QFETCH(bool, blank);
        cv::Mat page(3508, 2480, CV_8UC1, cv::Scalar(kind == 1 ? 128 : 255));
        if (kind == 2)
            page = m_text;
        if (kind == 3)
            cv::rectangle(page, cv::Rect(0, 0, 100, 3508), cv::Scalar(0), cv::FILLED);
        if (kind == 4) {
            for (int i = 0; i < 8; ++i)
                cv::circle(page, cv::Point(400 + 200 * i, 1000 + 150 * i), 6, cv::Scalar(0), cv::FILLED);
        }
        QCOMPARE(ImageHelper::isBlankPage(page, 0.98), blank);
        QVERIFY(!ImageHelper::isBlankPage(cv::Mat(), 0.98));
    }

    // Black borders

    void pageWithoutBordersComesBackAsItIs()
    {
        const cv::Mat out = ImageHelper::removeBlackBorders(m_text);
        QCOMPARE(out.data, m_text.data);
    }

    void bandAlongOneEdgeIsCut()
    {
        cv::Mat page = m_text.clone();
        cv::rectangle(page, cv::Rect(0, 0, 40, page.rows), cv::Scalar::all(0), cv::FILLED);
        const cv::Mat out = ImageHelper::removeBlackBorders(page);
        QCOMPARE(out.cols, 2439);
        QCOMPARE(out.rows, 3508);
        QCOMPARE(differingPixels(out, page(cv::Rect(41, 0, 2439, 3508))), 0);
    }

    void bandThickerThanFivePercentIsKept()
    {
        cv::Mat page = m_text.clone();
        cv::rectangle(page, cv::Rect(0, 0, 200, page.rows), cv::Scalar::all(0), cv::FILLED);
        QTest::ignoreMessage(QtDebugMsg, "[去黑边] 黑边厚度超过幅面5%，跳过");
        QCOMPARE(ImageHelper::removeBlackBorders(page).data, page.data);
    }

    void darkSurroundIsCutToThePaper()
    {
        cv::Mat page(3508, 2480, CV_8UC3, cv::Scalar::all(10));
        m_text(cv::Rect(60, 50, 2480 - 60 - 70, 3508 - 50 - 80)).copyTo(page(cv::Rect(60, 50, 2350, 3378)));
        const cv::Mat out = ImageHelper::removeBlackBorders(page);
        // Largest trim 80 gives a margin of 6: each side is cut one pixel short of the paper. The paper
        // box is measured on a reduced copy, so its edges may be a pixel or two off.
        QVERIFY2(qAbs(out.cols - (2480 - (60 - 1) - (70 - 1))) <= 3, qPrintable(QString::number(out.cols)));
        QVERIFY2(qAbs(out.rows - (3508 - (50 - 1) - (80 - 1))) <= 3, qPrintable(QString::number(out.rows)));
    }

    void darkRunsBridgeUpToTwoLightLines_data()
    {
        QTest::addColumn<int>("lightColumns");
        QTest::addColumn<int>("bandWidth");
        QTest::addColumn<QString>("measured");
        // The decision is logged as insets, dark runs and trims (top, bottom, left, right).
        QTest::newRow("solid band") << 0 << 30 << "inset 0 0 30 0 density 0 0 30 0 rotated false -> trim 0 0 30 0";
        QTest::newRow("two light lines") << 2 << 30 << "inset 0 0 30 0 density 0 0 30 0 rotated false -> trim 0 0 30 0";
        QTest::newRow("three light lines") << 3 << 30 << "inset 0 0 30 0 density 0 0 10 0 rotated false -> trim 0 0 30 0";
        QTest::newRow("single edge line") << 0 << 1 << "inset 0 0 1 0 density 0 0 0 0 rotated false -> trim 0 0 1 0";
    }

    void darkRunsBridgeUpToTwoLightLines()
    {
        QFETCH(int, lightColumns);
        QFETCH(int, bandWidth);
        QFETCH(QString, measured);
        cv::Mat page = TestPages::textPage(cv::Size(1400, 1900), 5, false);
        page(cv::Rect(0, 0, bandWidth, page.rows)).setTo(bandWidth == 1 ? 0 : 100);
        for (int i = 0; i < lightColumns; ++i)
            page.col(10 + i).setTo(255);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString::fromUtf8("[去黑边] ") + measured));
        ImageHelper::removeBlackBorders(page);
    }

    void trimmedMedianTakesTheMiddleHalfByPosition()
    {
        QCOMPARE(ImageHelper::trimmedMedian({9, 1, 8, 2, 7, 3, 6, 4}, 8), 7.0);
        QCOMPARE(ImageHelper::trimmedMedian({5}, 1), 5.0);
        QCOMPARE(ImageHelper::trimmedMedian({}, 0), 0.0);
    }

    // Outline and perspective

    void fourPointsGiveTheLongerSides()
    {
        const cv::Mat page(1400, 1000, CV_8UC3, cv::Scalar::all(200));
        const cv::Mat out = ImageHelper::fourPointCorrect(page, {{100, 0}, {900, 0}, {1000, 1400}, {0, 1400}});
        QCOMPARE(out.cols, 1000);
        QCOMPARE(out.rows, 1403);
    }

    void sheetOnDarkGroundIsStraightened()
    {
        const std::vector<cv::Point> sheet{{200, 150}, {1300, 250}, {1250, 1800}, {150, 1700}};
        const cv::Mat photo = darkPaper(cv::Size(1600, 2000), sheet);
        const cv::Mat out = ImageHelper::detectDocumentAndCorrect(photo);
        QVERIFY2(qAbs(out.cols - 1104) <= 6 && qAbs(out.rows - 1550) <= 6,
                 qPrintable(QString("%1x%2").arg(out.cols).arg(out.rows)));
        QVERIFY(cv::mean(out)[0] > 220);
    }

    void noUsableOutlineLeavesThePage()
    {
        const cv::Mat black(800, 600, CV_8UC3, cv::Scalar::all(0));
        QCOMPARE(ImageHelper::detectDocumentAndCorrect(black).data, black.data);
        const cv::Mat threeUp = darkPaper(cv::Size(1600, 2000), {{100, 100}, {1500, 100}, {1500, 900}, {100, 1900}});
        QCOMPARE(ImageHelper::detectDocumentAndCorrect(threeUp).data, threeUp.data);
    }

    void cornersOfAnOutline()
    {
        QVERIFY(ImageHelper::findDocumentCorners({{0, 0}, {1, 1}, {2, 2}}).empty());
        const std::vector<cv::Point> quad{{120, 40}, {900, 60}, {880, 1300}, {100, 1280}};
        QCOMPARE(ImageHelper::findDocumentCorners(quad), quad);
        // A triangle with a blunted tip never approximates to four vertices: its two top and two
        // bottom points are taken.
        const std::vector<cv::Point> triangle{{0, 0}, {1000, 0}, {500, 866}, {499, 866}};
        QCOMPARE(ImageHelper::findDocumentCorners(triangle), triangle);
    }

    // Fills

    void whitenBackgroundKeepsContent()
    {
        cv::Mat page(100, 100, CV_8UC1, cv::Scalar(220));
        page(cv::Rect(10, 10, 20, 20)).setTo(0);
        page(cv::Rect(50, 50, 20, 20)).setTo(200);
        const cv::Mat out = ImageHelper::whitenBackground(page);
        QCOMPARE(int(out.at<uchar>(0, 0)), 255);
        QCOMPARE(int(out.at<uchar>(15, 15)), 0);
        QCOMPARE(int(out.at<uchar>(60, 60)), 200);
        const cv::Mat red = ImageHelper::replaceBackground(page, Qt::red);
        QCOMPARE(red.channels(), 1);
        QCOMPARE(int(red.at<uchar>(0, 0)), 76);
        QCOMPARE(int(red.at<uchar>(15, 15)), 0);
    }

    void clearInsideChangesExactlyTheRectangleInPlace()
    {
        ImageSettings::setBackgroundColor(QColor(10, 20, 30));
        cv::Mat page = m_text.clone();
        const cv::Mat before = page.clone();
        const cv::Mat out = ImageHelper::clearInsideRect(page, QRect(100, 200, 300, 400));
        QCOMPARE(out.data, page.data);
        const cv::Mat filled(400, 300, CV_8UC3, cv::Scalar(30, 20, 10));
        QCOMPARE(differingPixels(page(cv::Rect(100, 200, 300, 400)), filled), 0);
        cv::Mat outside = page.clone();
        before(cv::Rect(100, 200, 300, 400)).copyTo(outside(cv::Rect(100, 200, 300, 400)));
        QCOMPARE(differingPixels(outside, before), 0);
        // A rectangle reaching past the page is clipped, one outside it changes nothing.
        ImageHelper::clearInsideRect(page, QRect(2400, 3400, 500, 500));
        QCOMPARE(page.at<cv::Vec3b>(3507, 2479), cv::Vec3b(30, 20, 10));
        const cv::Mat kept = page.clone();
        ImageHelper::clearInsideRect(page, QRect(5000, 5000, 10, 10));
        QCOMPARE(differingPixels(page, kept), 0);
    }

    void clearOutsidePlacesTheRegion_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("in place") << 0 << QPoint(100, 200);
        QTest::newRow("centred vertically") << 1 << QPoint(100, 1604);
        QTest::newRow("centred horizontally") << 2 << QPoint(1040, 200);
        QTest::newRow("centred") << 3 << QPoint(1040, 1604);
    }

    void clearOutsidePlacesTheRegion()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, at);
        const cv::Mat out = ImageHelper::clearOutsideRect(m_text, QRect(100, 200, 400, 300), mode);
        QCOMPARE(out.size(), m_text.size());
        QCOMPARE(differingPixels(out(cv::Rect(at.x(), at.y(), 400, 300)), m_text(cv::Rect(100, 200, 400, 300))), 0);
        cv::Mat rest = out.clone();
        rest(cv::Rect(at.x(), at.y(), 400, 300)).setTo(cv::Scalar::all(255));
        QCOMPARE(cv::countNonZero(rest.reshape(1) != 255), 0);
    }

    void clearOutsideWithUnknownModeLeavesThePage()
    {
        QCOMPARE(ImageHelper::clearOutsideRect(m_text, QRect(0, 0, 10, 10), 7).data, m_text.data);
    }

    void fillOutsideMarginsKeepsAnInclusiveBlock()
    {
        const cv::Mat page(800, 1000, CV_8UC1, cv::Scalar(0));
        const cv::Mat out = ImageHelper::fillOutsideMargins(page, 100, 100, 50, 50);
        QCOMPARE(cv::countNonZero(out == 0), 601 * 901);
        QCOMPARE(int(out.at<uchar>(100, 50)), 0);
        QCOMPARE(int(out.at<uchar>(700, 950)), 0);
        QCOMPARE(int(out.at<uchar>(701, 950)), 255);
        QCOMPARE(int(out.at<uchar>(700, 951)), 255);
        QCOMPARE(int(out.at<uchar>(99, 50)), 255);
        // Margins larger than the page keep a block as high as the excess.
        const cv::Mat over = ImageHelper::fillOutsideMargins(page, 500, 500, 0, 0);
        QCOMPARE(cv::countNonZero(over.col(10) == 0), 201);
        QCOMPARE(int(over.at<uchar>(500, 10)), 0);
    }

    void pasteRegionStaysOnThePage()
    {
        const cv::Mat page(3508, 2480, CV_8UC3, cv::Scalar::all(255));
        const cv::Mat region(100, 300, CV_8UC3, cv::Scalar(0, 0, 255));
        const cv::Mat out = ImageHelper::pasteRegion(page, region, QRect(2400, 10, 300, 100));
        QCOMPARE(out.at<cv::Vec3b>(50, 2180), cv::Vec3b(0, 0, 255));
        QCOMPARE(out.at<cv::Vec3b>(50, 2179), cv::Vec3b(255, 255, 255));
        // A region from a larger or differently coloured page is fitted to this one.
        const cv::Mat small(50, 40, CV_8UC1, cv::Scalar(255));
        const cv::Mat big(80, 60, CV_8UC3, cv::Scalar(0, 0, 0));
        const cv::Mat fitted = ImageHelper::pasteRegion(small, big, QRect(-5, -5, 60, 80));
        QCOMPARE(fitted.type(), CV_8UC1);
        QCOMPARE(cv::countNonZero(fitted), 0);
    }

    // Tonal operations

    void greyPagesAreLeftAlone()
    {
        const cv::Mat grey = TestPages::textPage(cv::Size(400, 300), 2, false);
        QCOMPARE(differingPixels(ImageHelper::adjustColour(grey, 1.5, 20, 2), grey), 0);
        QCOMPARE(differingPixels(ImageHelper::adjustContrast(grey, 1.5f, 20), grey), 0);
        QCOMPARE(differingPixels(ImageHelper::adjustSaturation(grey, 2), grey), 0);
        QCOMPARE(differingPixels(ImageHelper::sharpen(grey, 1), grey), 0);
        QCOMPARE(differingPixels(ImageHelper::binarizeClean(grey), grey), 0);
    }

    void neutralColourAdjustmentKeepsThePage()
    {
        cv::Mat page(64, 64, CV_8UC3);
        cv::randu(page, 0, 256);
        QVERIFY(maxDifference(ImageHelper::adjustColour(page, 1, 0, 1), page) <= 8);
    }

    void sharpenStretchesLevels()
    {
        cv::Mat page(200, 200, CV_8UC3);
        cv::randu(page, cv::Scalar(40, 40, 40), cv::Scalar(221, 221, 221));
        const cv::Mat out = ImageHelper::sharpen(page, 1);
        std::vector<cv::Mat> planes;
        cv::split(out, planes);
        double lo = 0, hi = 0;
        cv::minMaxLoc(planes[0], &lo, &hi);
        QCOMPARE(lo, 0.0);
        QCOMPARE(hi, 255.0);
        // A channel that is nearly all paper has no spread to stretch and is left as it is.
        cv::Mat paper(100, 100, CV_8UC3, cv::Scalar::all(255));
        paper(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar::all(0));
        QCOMPARE(ImageHelper::sharpen(paper, 1).size(), paper.size());
    }

    void binarizeCleanGivesBlackTextOnWhite()
    {
        const cv::Mat out = ImageHelper::binarizeClean(TestPages::textPage(cv::Size(1240, 1754), 3));
        QCOMPARE(out.channels(), 1);
        QVERIFY(out.at<uchar>(20, 20) > 250);
        QVERIFY(cv::mean(out)[0] > 200);
    }

    void erodeThickensAndDilateThinsDarkStrokes()
    {
        cv::Mat page(50, 50, CV_8UC1, cv::Scalar(255));
        page(cv::Rect(20, 10, 4, 30)).setTo(0);
        const int dark = cv::countNonZero(page == 0);
        QVERIFY(cv::countNonZero(ImageHelper::erode(page) == 0) > dark);
        QVERIFY(cv::countNonZero(ImageHelper::dilate(page) == 0) < dark);
    }

    void sealsBecomeStronger()
    {
        cv::Mat hsv(40, 40, CV_8UC3, cv::Scalar(0, 0, 255)); // white paper
        hsv(cv::Rect(10, 10, 20, 20)).setTo(cv::Scalar(0, 120, 150)); // a pale red stamp
        cv::Mat page;
        cv::cvtColor(hsv, page, cv::COLOR_HSV2BGR);
        cv::Mat out;
        cv::cvtColor(ImageHelper::enhanceRedSeal(page, QRect(0, 0, 40, 40)), out, cv::COLOR_BGR2HSV);
        const cv::Vec3b stamp = out.at<cv::Vec3b>(20, 20);
        QVERIFY(qAbs(stamp[1] - 220) <= 2 && qAbs(stamp[2] - 250) <= 2);
        QCOMPARE(out.at<cv::Vec3b>(0, 0)[1], uchar(0));
        QCOMPARE(differingPixels(ImageHelper::enhanceRedSealWhole(page), ImageHelper::enhanceRedSeal(page, QRect(0, 0, 40, 40))), 0);
        // A rectangle reaching past the page is clipped to it.
        QCOMPARE(ImageHelper::enhanceBlueSeal(page, QRect(30, 30, 100, 100)).size(), page.size());
    }

    // Geometry

    void quarterTurnsAndMirrors()
    {
        cv::Mat page(2, 3, CV_8UC1, cv::Scalar(0));
        page.at<uchar>(0, 2) = 9; // top right
        const cv::Mat left = ImageHelper::rotate(page, 90);
        QCOMPARE(left.size(), cv::Size(2, 3));
        QCOMPARE(int(left.at<uchar>(0, 0)), 9);
        QCOMPARE(int(ImageHelper::rotate(page, 270).at<uchar>(2, 1)), 9);
        QCOMPARE(int(ImageHelper::rotate(page, 180).at<uchar>(1, 0)), 9);
        QCOMPARE(int(ImageHelper::flip(page, 1).at<uchar>(0, 0)), 9);
        QCOMPARE(int(ImageHelper::flip(page, 0).at<uchar>(1, 2)), 9);
    }

    void rotationByAnAngleKeepsOrGrowsTheCanvas()
    {
        const cv::Mat page(600, 1000, CV_8UC3, cv::Scalar::all(100));
        ImageSettings::setCropAfterDeskew(false);
        const cv::Mat whole = ImageHelper::rotateByAngle(page, 90);
        QCOMPARE(whole.size(), cv::Size(600, 1000));
        QCOMPARE(whole.at<cv::Vec3b>(2, 2), cv::Vec3b(100, 100, 100));
        QCOMPARE(whole.at<cv::Vec3b>(997, 597), cv::Vec3b(100, 100, 100));
        ImageSettings::setCropAfterDeskew(true);
        const cv::Mat cut = ImageHelper::rotateByAngle(page, 90);
        ImageSettings::setCropAfterDeskew(false);
        QCOMPARE(cut.size(), cv::Size(1000, 600));
        QCOMPARE(cut.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
        QCOMPARE(cut.at<cv::Vec3b>(300, 500), cv::Vec3b(100, 100, 100));
    }

    void cropIsAViewClippedToThePage()
    {
        cv::Mat page(100, 100, CV_8UC1, cv::Scalar(0));
        cv::Mat piece = ImageHelper::crop(page, QRect(10, 20, 30, 40));
        QCOMPARE(piece.size(), cv::Size(30, 40));
        piece.setTo(5);
        QCOMPARE(int(page.at<uchar>(20, 10)), 5);
        QCOMPARE(ImageHelper::crop(page, QRect(90, 90, 50, 50)).size(), cv::Size(10, 10));
    }

    void fitToPageSize()
    {
        const cv::Mat page(2000, 3000, CV_8UC3, cv::Scalar::all(0));
        const cv::Mat scaled = ImageHelper::fitPageSize(page, 2480, 3508, 1, true);
        QCOMPARE(scaled.size(), cv::Size(2480, 3508));
        const int top = (3508 - 1653) / 2;
        QCOMPARE(scaled.at<cv::Vec3b>(top, 0), cv::Vec3b(0, 0, 0));
        QCOMPARE(scaled.at<cv::Vec3b>(top - 1, 0), cv::Vec3b(255, 255, 255));
        QCOMPARE(scaled.at<cv::Vec3b>(top + 1652, 2479), cv::Vec3b(0, 0, 0));
        QCOMPARE(scaled.at<cv::Vec3b>(top + 1653, 2479), cv::Vec3b(255, 255, 255));
        const cv::Mat cut = ImageHelper::fitPageSize(page, 2480, 3508, 1, false);
        QCOMPARE(cut.at<cv::Vec3b>(754, 0), cv::Vec3b(0, 0, 0));
        QCOMPARE(cut.at<cv::Vec3b>(753, 0), cv::Vec3b(255, 255, 255));
        QCOMPARE(cut.at<cv::Vec3b>(2753, 2479), cv::Vec3b(0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestImageAlgorithms)
#include "tst_imagealgorithms.moc"
