// The bounds a picture from outside is judged by before a library decodes it: a PNG chunk that
// claims more bytes than follow it, a picture that claims more pixels than a page has, and one whose
// claimed size takes more memory decoded than vorn::maxPictureBytes.
#include "picturebounds.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtTest>

namespace {

// The format has to be named because a buffer has no file suffix to tell it by. The result of the
// save isn't checked here.
QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// The colours run across the whole picture and each stays within a byte: red reaches 39 * 6 = 234,
// green 29 * 8 = 232, blue 63 * 4 = 252.
QByteArray soundPng()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x ^ y) * 4));
    return encoded(image, "PNG");
}

// A chunk of type whose length field says claimed, followed by the bytes given.
QByteArray chunk(const char *type, quint32 claimed, const QByteArray &data)
{
    // The length is big-endian, as PNG stores it, and counts the data alone. No CRC is added, so a
    // caller who wants a complete chunk puts four more bytes into data.
    QByteArray bytes(4, '\0');
    qToBigEndian(claimed, bytes.data());
    return bytes + QByteArray(type, 4) + data;
}

// A GIF of a logical screen with a palette of two colours and one frame, its data cut short.
QByteArray gif(QSize screen, QRect frame)
{
    // Two bytes, the low one first: 12544 is 0x3100 and becomes 00 31. Starting from a QByteArray
    // makes the plus append; two chars would be added up as numbers.
    const auto word = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
    // The pieces holding zero bytes are given their lengths, since a plain C string would end at
    // the first zero.
    QByteArray bytes = "GIF89a" + word(screen.width()) + word(screen.height()) + QByteArray("\x80\0\0", 3)
                       + QByteArray("\0\0\0\xff\xff\xff", 6) + QByteArray("\x21\xf9\x04\0\0\0\0\0", 8);
    bytes += ',' + word(frame.x()) + word(frame.y()) + word(frame.width()) + word(frame.height()) + '\0';
    return bytes + QByteArray("\x02\x02\x44\x01\0;", 6);
}

// An icon file (type 1) or a cursor file (type 2) of one picture of 40×30, held as the PNG given
// (its entry claiming the PNG's size, or claimed bytes).
QByteArray icon(const QByteArray &png, int type = 1, quint32 claimed = 0)
{
    // The header comes to six bytes: two zeros, the type as a little-endian word, then the count
    // of one picture as another.
    QByteArray bytes("\0\0", 2);
    bytes += char(type);
    bytes += QByteArray("\0\x01\0", 3);
    QByteArray entry(16, '\0');
    // The entry says 40×30 whatever the PNG inside says, so the two can disagree.
    entry[0] = char(40);
    entry[1] = char(30);
    qToLittleEndian(quint16(1), entry.data() + 4);
    qToLittleEndian(quint16(32), entry.data() + 6);
    // A claimed of 0 stands for the PNG's true size, so an entry claiming no bytes at all cannot
    // be made here.
    qToLittleEndian(claimed ? claimed : quint32(png.size()), entry.data() + 8);
    // The picture starts right behind the header and its one entry, at byte 22.
    qToLittleEndian(quint32(6 + 16), entry.data() + 12);
    return bytes + entry + png;
}

// An icon set of one picture of 512×512, held as the PNG given.
QByteArray iconSet(const QByteArray &png)
{
    // Both lengths are big-endian and count their own eight bytes of name and length, so they are
    // filled in once the parts are joined: a PNG of n bytes gives n + 8 for the entry and n + 16
    // for the file.
    QByteArray entry = "ic09" + QByteArray(4, '\0') + png;
    qToBigEndian(quint32(entry.size()), entry.data() + 4);
    QByteArray bytes = "icns" + QByteArray(4, '\0') + entry;
    qToBigEndian(quint32(bytes.size()), bytes.data() + 4);
    return bytes;
}

} // namespace

// Each test slot runs once for every row its _data slot adds. The first pair tries the chunk walk
// alone on PNG bytes; the second puts whole pictures of several formats through a QImageReader and
// compares verdict, size and decoded bytes.
class TestPictureBounds : public QObject
{
    Q_OBJECT

private slots:
    void pngChunksPastTheEndAreTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("pastEnd");
        const QByteArray png = soundPng();
        // The cuts below rely on the end chunk being the last 12 bytes: length, type and CRC, four
        // each, with no data.
        QVERIFY(png.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
        // The signature takes 8 bytes and the header chunk 25 (4 length, 4 type, 13 data, 4 CRC),
        // so 33 ends on a chunk boundary.
        const QByteArray header = png.left(33);
        const QByteArray body = png.mid(33, png.size() - 33 - 12);
        const QByteArray end = png.right(12);
        QTest::newRow("a sound PNG") << png << false;
        QTest::newRow("text claiming 1.6 GB before the image")
            << header + chunk("tEXt", 0x626f6f6du, QByteArray(60, 'a')) << true;
        // A chunk needs its data and its CRC: 20 + 4 = 24 bytes, and 23 follow. The next row has
        // all 24.
        QTest::newRow("an unknown chunk one byte past the end")
            << header + chunk("abCd", 20, QByteArray(19 + 4, 'a')) << true;
        QTest::newRow("an unknown chunk exactly at the end") << header + chunk("abCd", 20, QByteArray(24, 'a')) << false;
        QTest::newRow("text claiming 1.6 GB after the image")
            << header + body + chunk("tEXt", 0x626f6f6du, QByteArray(60, 'a')) << true;
        // This drops the end chunk and 28 bytes before it. A picture merely cut short is not to be
        // told as a chunk past the end.
        QTest::newRow("image data cut short") << png.left(png.size() - 40) << false;
        // Nothing after the end chunk counts, so the same claim that is told before it passes
        // here.
        QTest::newRow("a chunk after the end chunk") << png + chunk("tEXt", 0x626f6f6du, QByteArray(60, 'a')) << false;
        QTest::newRow("an empty chunk without its CRC") << header + chunk("sRGB", 0, QByteArray(2, '\0')) << true;
        // Read as a signed 32-bit number this length would be -16 and seem to fit.
        QTest::newRow("a length past two gigabytes") << header + chunk("zTXt", 0xfffffff0u, QByteArray(8, 'a')) << true;
        QTest::newRow("no PNG") << QByteArray("GIF89a") + chunk("tEXt", 0x626f6f6du, QByteArray(60, 'a')) << false;
        QTest::newRow("only the signature") << png.left(8) << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("sound, then the end cut off") << header + body << false;
    }
    void pngChunksPastTheEndAreTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pastEnd);
        QCOMPARE(vorn::pngChunkRunsPastEnd(bytes), pastEnd);
    }

    void claimsAreJudgedBeforeDecoding_data()
    {
        // The verdict is carried as an int. Where a part runs past the end, no size and 0 bytes
        // are expected; past the pixel bound, the size is told but the bytes stay 0.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("decoded");
        const QByteArray data(64, '\0');
        QTest::newRow("a sound PNG") << soundPng() << int(vorn::PictureClaim::Within) << QSize(40, 30)
                                     << qint64(40 * 4 * 30);
        QTest::newRow("a PNG chunk past the end")
            << soundPng().left(33) + chunk("eXIf", 0x626f6f6du, data) << int(vorn::PictureClaim::PartPastEnd) << QSize()
            << qint64(0);
        QTest::newRow("colour of 17000×17000") << QByteArray("P6 17000 17000 255\n") + data
                                               << int(vorn::PictureClaim::TooManyBytes) << QSize(17000, 17000)
                                               << qint64(17000) * 17000 * 4;
        // At four bytes a pixel this is 268435456 bytes, which is still allowed; one more row of
        // 32768 bytes, in the next case, is too much.
        QTest::newRow("colour of 8192×8192, the most")
            << QByteArray("P6 8192 8192 255\n") + data << int(vorn::PictureClaim::Within) << QSize(8192, 8192)
            << qint64(8192) * 8192 * 4;
        QTest::newRow("colour of 8192×8193")
            << QByteArray("P6 8192 8193 255\n") + data << int(vorn::PictureClaim::TooManyBytes) << QSize(8192, 8193)
            << qint64(8192) * 8193 * 4;
        // Grey takes one byte a pixel, so the same 268435456 bytes are reached at twice the width
        // and height.
        QTest::newRow("grey of 16384×16384, the most")
            << QByteArray("P5 16384 16384 255\n") + data << int(vorn::PictureClaim::Within) << QSize(16384, 16384)
            << qint64(16384) * 16384;
        QTest::newRow("grey of 17000×17000") << QByteArray("P5 17000 17000 255\n") + data
                                             << int(vorn::PictureClaim::TooManyBytes) << QSize(17000, 17000)
                                             << qint64(17000) * 17000;
        // Rows are padded to 32 bits: 17000 bits take 532 words, or 2128 bytes, and 17000 rows
        // 36176000 bytes. The grey picture of the same size is refused, so the depth decides.
        QTest::newRow("one bit of 17000×17000")
            << QByteArray("P4 17000 17000\n") + data << int(vorn::PictureClaim::Within) << QSize(17000, 17000)
            << qint64((17000 + 31) / 32 * 4) * 17000;
        // The pixels are judged before the bytes: 400000000 grey bytes would be too many as well,
        // yet the verdict names the pixels.
        QTest::newRow("grey of 20000×20000, past the page") << QByteArray("P5 20000 20000 255\n") + data
                                                            << int(vorn::PictureClaim::TooManyPixels)
                                                            << QSize(20000, 20000) << qint64(0);
        // Qt's GIF reader tells the first frame's extent, and takes room for the whole screen.
        QTest::newRow("a GIF frame far out on a screen of no width")
            << gif(QSize(0, 12544), QRect(12049, 769, 17, 257)) << int(vorn::PictureClaim::TooManyBytes)
            << QSize(12066, 12544) << qint64(12066) * 12544 * 4;
        // Each side is the greater of the screen's and the frame's far edge. Above, the frame
        // gives the width, 12049 + 17 = 12066; here the screen exceeds 273 + 256 = 529 and 4355 +
        // 1 = 4356.
        QTest::newRow("a small GIF frame on a large screen")
            << gif(QSize(16640, 12544), QRect(273, 4355, 256, 1)) << int(vorn::PictureClaim::TooManyBytes)
            << QSize(16640, 12544) << qint64(16640) * 12544 * 4;
        QTest::newRow("a GIF of 40×30") << gif(QSize(40, 30), QRect(0, 0, 40, 30)) << int(vorn::PictureClaim::Within)
                                         << QSize(40, 30) << qint64(40) * 30 * 4;
        // Qt's icon readers tell the directory's size and decode a PNG picture whole.
        QByteArray large = soundPng();
        // Width and height sit at bytes 16 and 20, after the signature and the header chunk's
        // length and type. Its CRC stays that of 40×30.
        qToBigEndian(quint32(17000), large.data() + 16);
        qToBigEndian(quint32(17000), large.data() + 20);
        const QByteArray cut = soundPng().left(33) + chunk("tEXt", 0x626f6f6du, data);
        QTest::newRow("an icon holding a PNG of 17000×17000") << icon(large) << int(vorn::PictureClaim::TooManyBytes)
                                                            << QSize(17000, 17000) << qint64(17000) * 17000 * 4;
        QTest::newRow("a cursor holding a PNG of 17000×17000")
            << icon(large, 2) << int(vorn::PictureClaim::TooManyBytes) << QSize(17000, 17000) << qint64(17000) * 17000 * 4;
        QTest::newRow("an icon set holding a PNG of 17000×17000")
            << iconSet(large) << int(vorn::PictureClaim::TooManyBytes) << QSize(17000, 17000)
            << qint64(17000) * 17000 * 4;
        // The entry's own size is true here; only the text chunk inside the PNG claims too much.
        QTest::newRow("an icon holding a PNG cut short") << icon(cut) << int(vorn::PictureClaim::PartPastEnd) << QSize()
                                                         << qint64(0);
        QTest::newRow("an icon set holding a PNG cut short")
            << iconSet(cut) << int(vorn::PictureClaim::PartPastEnd) << QSize() << qint64(0);
        // The PNG is sound, so the entry's claim alone must bring the verdict.
        QTest::newRow("an icon whose PNG entry claims 4 GB")
            << icon(soundPng(), 1, 0xf800004au) << int(vorn::PictureClaim::PartPastEnd) << QSize() << qint64(0);
        // Its entry's picture lies far past the end; Qt's reader, unable to go there, reads on where
        // it stands.
        QByteArray beyond = icon(soundPng(), 1, 0xf800004au);
        // The entry's offset field is at byte 18 of the file, 12 into the entry that follows the
        // six-byte header.
        qToLittleEndian(quint32(0xc1000016u), beyond.data() + 6 + 12);
        QTest::newRow("an icon whose entry lies past the end") << beyond << int(vorn::PictureClaim::PartPastEnd) << QSize()
                                                               << qint64(0);
        QTest::newRow("an icon holding a sound PNG") << icon(soundPng()) << int(vorn::PictureClaim::Within)
                                                     << QSize(40, 30) << qint64(40) * 30 * 4;
        // Bytes that are no picture claim nothing, so Within does not promise that a picture can
        // be decoded.
        QTest::newRow("no picture") << QByteArray("no picture at all") << int(vorn::PictureClaim::Within) << QSize()
                                    << qint64(0);
    }
    void claimsAreJudgedBeforeDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, verdict);
        QFETCH(QSize, size);
        QFETCH(qint64, decoded);
        // Told no format, and told one no reader knows (a file's suffix): Qt reads by content then,
        // and the reader says the format it was told.
        for (const QByteArray &told : {QByteArray(), QByteArray("dat")}) {
            // Each pass gets a new buffer and reader, so neither starts where the last one stopped
            // reading. The buffer is declared first because the reader uses it until destroyed.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QImageReader reader(&buffer, told);
            const vorn::PictureClaim claim = vorn::claimOfPicture(reader, bytes);
            QCOMPARE(int(claim.verdict), verdict);
            // Any size with a negative side is taken as QSize(), so rows without a size need not
            // know which invalid one is returned.
            QCOMPARE(claim.size.isValid() ? claim.size : QSize(), size);
            QCOMPARE(claim.bytes, decoded);
            QCOMPARE(claim.within(), verdict == int(vorn::PictureClaim::Within));
        }
    }
};

// QImage and its readers need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestPictureBounds)
#include "tst_picturebounds.moc"
