// The frame header of JPEG files written by Qt: sizes, components and their names, the kind of
// frame, and nothing for a file cut short or for what is no JPEG.
#include "jpegframe.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtTest>

namespace {

QByteArray jpegOf(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

class tst_JpegFrame : public QObject
{
    Q_OBJECT

private slots:
    void framesReadAsWritten_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("marker");
        QTest::addColumn<int>("components");
        QImage colour(37, 21, QImage::Format_RGB32);
        colour.fill(QColor(200, 30, 60));
        QImage grey(300, 7, QImage::Format_Grayscale8);
        grey.fill(90);
        QTest::newRow("baseline colour") << colour << false << 0xC0 << 3;
        QTest::newRow("baseline grey") << grey << false << 0xC0 << 1;
        QTest::newRow("progressive colour") << colour << true << 0xC2 << 3;
    }
    void framesReadAsWritten()
    {
        QFETCH(QImage, image);
        QFETCH(bool, progressive);
        QFETCH(int, marker);
        QFETCH(int, components);
        const QByteArray jpeg = jpegOf(image, progressive);
        QVERIFY(!jpeg.isEmpty());
        const JpegFrame frame = jpegFrameOf(jpeg);
        QVERIFY(frame.end > 10 && frame.end < jpeg.size());
        // The header is whole up to its end: its own length behind its marker.
        QCOMPARE(uchar(jpeg.at(frame.end - 8 - 3 * components - 2)), uchar(0xFF));
        QCOMPARE(frame.marker, marker);
        QCOMPARE(frame.precision, 8);
        QCOMPARE(frame.width, image.width());
        QCOMPARE(frame.height, image.height());
        QCOMPARE(frame.components, components);
        QCOMPARE(frame.componentIds.size(), components);
        QCOMPARE(frame.componentIds, components == 3 ? QByteArray("\x01\x02\x03") : QByteArray("\x01"));
        // Cut within the header: none.
        QCOMPARE(jpegFrameOf(jpeg.left(frame.end - 1)).end, 0);
    }

    void nothingElseHasAFrame()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        QCOMPARE(jpegFrameOf(png).end, 0);
        QCOMPARE(jpegFrameOf(QByteArray()).end, 0);
        QCOMPARE(jpegFrameOf(QByteArray("\xff\xd8\xff\xd9", 4)).end, 0);
    }
};

QTEST_GUILESS_MAIN(tst_JpegFrame)
#include "tst_jpegframe.moc"
