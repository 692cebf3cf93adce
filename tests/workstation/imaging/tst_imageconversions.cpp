// Conversions between OpenCV matrices, QImage and ImageMagick images: channel order, shared buffers
// and the types that have no conversion.
#include "imageconversions.h"
#include "imagemagickhelper.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

// Checks CvMat2QImage, QImage2CvMat and CVMat2Magick by building small pictures with known pixels
// and reading them back on the other side. Matrices hold colour as B G R while QImage and
// ImageMagick are read as R G B, so expected values appear in reversed order. Grey 8-bit data
// shares one buffer between matrix and QImage, so the owner must outlive the view; colour is
// copied. A type without a conversion gives a null image, an empty matrix or an invalid Magick
// image, depending on the direction.
class TestImageConversions : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before the first test, so the library is set up by the time a Magick image
    // is made.
    void initTestCase() { ImageMagickHelper::initImageLibrary(nullptr); }

    void greyMatrixSharesItsBufferColourDoesNot()
    {
        cv::Mat grey(4, 6, CV_8UC1, cv::Scalar(10));
        QImage view = CvMat2QImage(grey);
        QCOMPARE(view.format(), QImage::Format_Grayscale8);
        // bits() makes a private copy first when the image is read-only or shared, so this write
        // reaches the matrix only if the QImage wraps its buffer as writable.
        view.bits()[0] = 200;
        QCOMPARE(int(grey.at<uchar>(0, 0)), 200);

        cv::Mat colour(4, 6, CV_8UC3, cv::Scalar(255, 0, 0)); // blue
        QImage copy = CvMat2QImage(colour);
        QCOMPARE(copy.format(), QImage::Format_RGB888);
        QCOMPARE(copy.pixelColor(0, 0), QColor(0, 0, 255));
        copy.setPixelColor(0, 0, Qt::red);
        QCOMPARE(colour.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));
    }

    void unsupportedMatricesGiveNullImages_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("two channels") << CV_8UC2;
        QTest::newRow("float") << CV_32FC1;
        QTest::newRow("16-bit two channels") << CV_16UC2;
    }

    // 16-bit pages are shown at their own depth: grey as grey, B G R as colour.
    void sixteenBitMatricesGiveImages()
    {
        const cv::Mat grey(3, 4, CV_16UC1, cv::Scalar(0x8080));
        const QImage greyImage = CvMat2QImage(grey);
        QCOMPARE(greyImage.format(), QImage::Format_Grayscale16);
        QCOMPARE(greyImage.size(), QSize(4, 3));
        QCOMPARE(greyImage.pixelColor(1, 1).rgba64().red(), quint16(0x8080));
        // The scalar fills B, G and R in turn, so the third value, 0xF0F0, has to come out as red.
        const cv::Mat colour(3, 4, CV_16UC3, cv::Scalar(0x1010, 0x2020, 0xF0F0));
        const QImage colourImage = CvMat2QImage(colour);
        QCOMPARE(colourImage.size(), QSize(4, 3));
        const QRgba64 pixel = colourImage.pixelColor(2, 2).rgba64();
        QCOMPARE(pixel.red(), quint16(0xF0F0));
        QCOMPARE(pixel.green(), quint16(0x2020));
        QCOMPARE(pixel.blue(), quint16(0x1010));
        QCOMPARE(pixel.alpha(), quint16(0xFFFF));
    }

    void unsupportedMatricesGiveNullImages()
    {
        QFETCH(int, type);
        QVERIFY(CvMat2QImage(cv::Mat(3, 3, type, cv::Scalar::all(1))).isNull());
    }

    void emptyMatrices()
    {
        QVERIFY(CvMat2QImage(cv::Mat()).isNull());
        // QtTest fails the test if an announced message does not arrive, so this demands the
        // warning, and it has to stand before the call.
        QTest::ignoreMessage(QtWarningMsg, "Failed to load image!");
        QVERIFY(!CVMat2Magick(cv::Mat()).isValid());
    }

    void qimageFormatsBecomeBgrOrGrey()
    {
        // Five pixels of three bytes make 15, which QImage pads to 16 per row. Row 1 read with a
        // stride of 15 would have its channels shifted.
        QImage rgb(5, 3, QImage::Format_RGB888);
        rgb.fill(QColor(10, 20, 30));
        const cv::Mat bgr = QImage2CvMat(rgb);
        QCOMPARE(bgr.type(), CV_8UC3);
        QCOMPARE(bgr.at<cv::Vec3b>(1, 1), cv::Vec3b(30, 20, 10));
        QCOMPARE(CvMat2QImage(bgr).pixelColor(2, 2), QColor(10, 20, 30));

        QImage argb(2, 2, QImage::Format_ARGB32);
        argb.fill(Qt::transparent);
        // Alpha is 0 but the colour is not: ARGB32 is not premultiplied and keeps 50, 60, 70, and
        // the conversion must drop alpha without blending.
        argb.setPixel(0, 0, qRgba(50, 60, 70, 0));
        const cv::Mat noAlpha = QImage2CvMat(argb);
        QCOMPARE(noAlpha.type(), CV_8UC3);
        QCOMPARE(noAlpha.at<cv::Vec3b>(0, 0), cv::Vec3b(70, 60, 50));

        QImage indexed(2, 1, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0)});
        indexed.setPixel(0, 0, 0);
        indexed.setPixel(1, 0, 1);
        // The matrix gets the palette index, not the colour: the second pixel is green and still
        // reads as 1.
        const cv::Mat indices = QImage2CvMat(indexed);
        QCOMPARE(int(indices.at<uchar>(0, 1)), 1);

        // Nine one-bit pixels need a second byte per row, which is where column 8 lies. Its set
        // bit must become 255, not 1.
        QImage mono(9, 2, QImage::Format_Mono);
        mono.fill(1);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        QCOMPARE(int(QImage2CvMat(mono).at<uchar>(1, 8)), 255);

        QImage grey(3, 2, QImage::Format_Grayscale8);
        grey.fill(7);
        cv::Mat shared = QImage2CvMat(grey);
        shared.at<uchar>(0, 0) = 99;
        QCOMPARE(qGray(grey.pixel(0, 0)), 99);

        QVERIFY(QImage2CvMat(QImage(2, 2, QImage::Format_RGB16)).empty());
    }

    void matricesBecomeImageMagickImagesWithTheirChannels()
    {
        cv::Mat bgr(2, 3, CV_8UC3, cv::Scalar(255, 0, 0));
        Magick::Image blue = CVMat2Magick(bgr);
        QVERIFY(blue.isValid());
        QCOMPARE(ImageMagickHelper::toQImage(blue).pixelColor(1, 1), QColor(0, 0, 255));

        cv::Mat grey(2, 3, CV_8UC1, cv::Scalar(128));
        QCOMPARE(qGray(ImageMagickHelper::toQImage(CVMat2Magick(grey)).pixel(0, 0)), 128);

        // Alpha and 16-bit pages keep what they hold.
        cv::Mat bgra(2, 2, CV_8UC4, cv::Scalar(0, 0, 255, 0));
        Magick::Image withAlpha = CVMat2Magick(bgra);
        QVERIFY(withAlpha.matte());
        QCOMPARE(Magick::ColorRGB(withAlpha.pixelColor(0, 0)).red(), 1.0);
        // Alpha counts as transparency here, so the matrix's 0 comes back as 1.0.
        QCOMPARE(Magick::ColorRGB(withAlpha.pixelColor(0, 0)).alpha(), 1.0);
        cv::Mat deep(2, 2, CV_16UC3, cv::Scalar(0, 32768, 65535));
        Magick::Image sixteen = CVMat2Magick(deep);
        QCOMPARE(int(sixteen.depth()), 16);
        // 32768 / 65535 is about 0.500008, hence a tolerance instead of equality.
        QVERIFY(qAbs(Magick::ColorRGB(sixteen.pixelColor(1, 1)).green() - 0.5) < 0.001);
        QCOMPARE(Magick::ColorRGB(sixteen.pixelColor(1, 1)).red(), 1.0);

        QVERIFY(!CVMat2Magick(cv::Mat(2, 2, CV_8UC2, cv::Scalar::all(0))).isValid());
    }

    // Every pixel lands in its own place and channel: random pixels read back in ImageMagick's
    // R G B (A) order against OpenCV's own reordering, for a whole matrix and for a cut-out whose
    // rows have gaps between them.
    void matrixPixelsAllReachImageMagick_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("cutOut");
        for (const bool cutOut : {false, true}) {
            const QString how = cutOut ? " cut out" : "";
            QTest::newRow(qPrintable("grey" + how)) << int(CV_8UC1) << cutOut;
            QTest::newRow(qPrintable("colour" + how)) << int(CV_8UC3) << cutOut;
            QTest::newRow(qPrintable("colour with alpha" + how)) << int(CV_8UC4) << cutOut;
            QTest::newRow(qPrintable("16-bit colour" + how)) << int(CV_16UC3) << cutOut;
        }
    }
    void matrixPixelsAllReachImageMagick()
    {
        QFETCH(int, type);
        QFETCH(bool, cutOut);
        const bool eightBit = CV_MAT_DEPTH(type) == CV_8U;
        cv::Mat whole(23, 31, type);
        // A fixed seed per row makes a failure repeatable; CV_8UC3 is 16, giving 32 for the whole
        // matrix and 33 for the cut-out.
        cv::RNG random(type * 2 + cutOut);
        // The upper bound is exclusive, so 256 and 65536 still allow the largest sample.
        random.fill(whole, cv::RNG::UNIFORM, 0, eightBit ? 256 : 65536);
        const cv::Mat page = cutOut ? whole(cv::Rect(3, 5, 17, 11)) : whole;
        // Guards the premise: without row gaps the cut-out rows would test nothing extra.
        QCOMPARE(page.isContinuous(), !cutOut);
        cv::Mat expected;
        const int channels = CV_MAT_CN(type);
        if (channels == 3)
            cv::cvtColor(page, expected, cv::COLOR_BGR2RGB);
        else if (channels == 4)
            cv::cvtColor(page, expected, cv::COLOR_BGRA2RGBA);
        else
            expected = page.clone();
        Magick::Image image = CVMat2Magick(page);
        QVERIFY(image.isValid());
        QCOMPARE(int(image.columns()), page.cols);
        QCOMPARE(int(image.rows()), page.rows);
        // A freshly allocated matrix has no row gaps, as the export below writes its pixels
        // tightly packed.
        cv::Mat back(page.size(), type);
        const char *map = channels == 1 ? "I" : channels == 3 ? "RGB" : "RGBA";
        image.write(0, 0, size_t(page.cols), size_t(page.rows), map, eightBit ? Magick::CharPixel : Magick::ShortPixel,
                    back.data);
        cv::Mat diff;
        cv::absdiff(back, expected, diff);
        // countNonZero accepts one channel only, so the difference is viewed as a single-channel
        // matrix first.
        QCOMPARE(cv::countNonZero(diff.reshape(1)), 0);
    }
};

QTEST_GUILESS_MAIN(TestImageConversions)
#include "tst_imageconversions.moc"
