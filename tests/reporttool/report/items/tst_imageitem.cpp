// The image item: which picture source wins, field values in every encoding and broken ones,
// paths expanded against the row, variables, auto size, scaling, centring and cropping, the
// selected opacity and the design-mode placeholders. Pictures are made by QImage and by
// ImageMagick in the test's temporary folder; paintings are probed pixel by pixel.
#include "datasourcemanager.h"
#include "imageitem.h"
#include "itempainting.h"
#include "pictureitems.h"
#include "pipereleaser.h"
#include "residentmemory.h"
#include "processortime.h"
#include "scriptenginemanager.h"
#include "svgitem.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMenu>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Tabulon::ImageItem;

namespace {

// Format_RGB32 holds no transparency, so a pixel probed later gives back exactly the colour filled
// in here, with nothing of the background mixed in.
QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each pixel tells where it is: red is x, green is y.
QImage coordinates(int width, int height)
{
    // A colour channel holds 0 to 255, so neither side may be larger than 256. The callers stay
    // well below: 100 × 60 and 40 × 30.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x, y, 0));
    return image;
}

// Encodes in memory by letting QImage write through a buffer into the byte array. The array is
// declared before the buffer that points to it, so it is destroyed after it.
QByteArray fileData(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// One row whose columns hold the given values, handed to a manager as an outside model.
class RowSource
{
public:
    // The value at index i goes under the column at index i, so both lists must have the same
    // order.
    RowSource(const QStringList &columns, const QVariantList &values)
    {
        m_model.setHorizontalHeaderLabels(columns);
        QList<QStandardItem *> row;
        for (const QVariant &value : values) {
            auto *item = new QStandardItem;
            // Set as a QVariant rather than as the item's text, so that a byte array, an image or
            // a number reaches the code under test with its own type.
            item->setData(value, Qt::DisplayRole);
            row << item;
        }
        // The model takes ownership of the items here, so nothing in this class deletes them.
        m_model.appendRow(row);
    }
    // The model is a member of this object, so the row has to stay alive for as long as the
    // manager is asked for its values.
    void attach(Tabulon::DataSourceManager &manager, const QString &name) { manager.addModel(name, &m_model, false); }

private:
    QStandardItemModel m_model;
};

// The tests count one unit of size as one pixel of the rendering: an item of 10 × 10 is probed at
// (5, 5) for its centre. Preview mode is the default here, because design mode draws placeholders
// for an item without a picture.
std::unique_ptr<ImageItem> makeItem(QSizeF size, Tabulon::ItemMode mode = Tabulon::PreviewMode)
{
    auto item = std::make_unique<ImageItem>();
    item->setItemMode(mode);
    item->setSize(size);
    return item;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase() first, and
// calls a slot once for each row its partner ending in _data adds. A new test needs its
// declaration here, since moc finds the slots through this class.
class ImageItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storedImageWinsOverEverySource();
    void fieldValues_data();
    void fieldValues();
    void brokenPictureDrawsOnlyBorders();
    void hostilePicturesAreRefusedNamingTheLimit_data();
    void hostilePicturesAreRefusedNamingTheLimit();
    void resourcePathExpandedAgainstRow();
    void variableHoldsPathOrImage();
    void autoSize();
    void scaleAndCentre_data();
    void scaleAndCentre();
    void centreOffDrawsUnclipped();
    void selectedDrawsAtOpacity03();
    void designPlaceholders_data();
    void designPlaceholders();
    void editableImageInterface();
    void externalPainterDrawsForCopies();
    void contextMenu();
    void equalPicturesShareOneImage_data();
    void equalPicturesShareOneImage();
    void picturesAreDecodedInOnePlace();
    void picturesOfNoFileAreEmpty_data();
    void picturesOfNoFileAreEmpty();
    void picturesClaimingHugeSizesAreEmpty_data();
    void picturesClaimingHugeSizesAreEmpty();
    void paintedSizeIsTheScaledPicture_data();
    void paintedSizeIsTheScaledPicture();
    void jpegFilesAreKeptWithTheirPictures();

private:
    QString makeWithMagick(const QString &name, const QString &colour, QSize size);
    // Shared by the tests and removed with its files when the test object goes. File names in it
    // must stay distinct between tests, or one test would read or overwrite the picture of
    // another.
    QTemporaryDir m_dir;
};

void ImageItemTest::initTestCase()
{
    // A failure here keeps the other tests from running, which is wanted, as they write their
    // pictures into this folder.
    QVERIFY(m_dir.isValid());
}

// Runs ImageMagick's convert and waits for it. The suffix of the name picks the file format, and
// "xc:" with a colour asks for a plain canvas of that colour. The result is the full path, or an
// empty string when convert cannot be started, crashes or returns an error, so callers check for
// empty before using it.
QString ImageItemTest::makeWithMagick(const QString &name, const QString &colour, QSize size)
{
    const QString path = m_dir.filePath(name);
    const int code = QProcess::execute(QStringLiteral("convert"),
                                       {QStringLiteral("-size"),
                                        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                                        QStringLiteral("xc:") + colour, path});
    return code == 0 ? path : QString();
}

// Gives each source its own colour so that the painted pixel tells which one won: red for the
// stored picture, blue for the field, green for the path. The variable names the green file too,
// so this test does not tell a path from a variable.
void ImageItemTest::storedImageWinsOverEverySource()
{
    const QString green = makeWithMagick(QStringLiteral("green.png"), QStringLiteral("#00ff00"), QSize(8, 8));
    QVERIFY(!green.isEmpty());
    Tabulon::DataSourceManager manager;
    RowSource row({QStringLiteral("pic")}, {fileData(filled(QSize(8, 8), Qt::blue), "PNG")});
    row.attach(manager, QStringLiteral("rows"));
    manager.addVariable(QStringLiteral("picture"), green);
    auto item = makeItem(QSizeF(8, 8));
    item->setImage(filled(QSize(8, 8), Qt::red));
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("pic"));
    item->setResourcePath(green);
    item->setVariable(QStringLiteral("picture"));
    // With a picture stored there is nothing to fetch. updateItemSize() is called all the same, to
    // show that it does not replace the red picture by one of the other sources.
    QVERIFY(!item->isNeedUpdateSize(Tabulon::FirstPass));
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(Fixtures::renderItem(item.get()).pixelColor(4, 4), QColor(Qt::red));

    // Without the stored picture the field comes first; without the field, the path.
    auto fromField = makeItem(QSizeF(8, 8));
    fromField->setDatasource(QStringLiteral("rows"));
    fromField->setField(QStringLiteral("pic"));
    fromField->setResourcePath(green);
    fromField->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(Fixtures::renderItem(fromField.get()).pixelColor(4, 4), QColor(Qt::blue));
    auto fromPath = makeItem(QSizeF(8, 8));
    // The data source is named but no field is. A source alone must not count as a picture source,
    // or the path would be passed over.
    fromPath->setDatasource(QStringLiteral("rows"));
    fromPath->setResourcePath(green);
    fromPath->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(Fixtures::renderItem(fromPath.get()).pixelColor(4, 4), QColor(Qt::green));
}

// Each row gives the format the item is told, the value in the column, and whether a picture must
// come out. The same blue picture goes through every encoding, so fieldValues() can check one
// colour for all rows that show.
void ImageItemTest::fieldValues_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("shows");
    const QImage blue = filled(QSize(10, 10), Qt::blue);
    const QByteArray png = fileData(blue, "PNG");
    const QByteArray jpeg = fileData(blue, "JPEG");
    QTest::newRow("PNG bytes, Binary") << int(ImageItem::Binary) << QVariant(png) << true;
    QTest::newRow("PNG Base64, Base64") << int(ImageItem::Base64) << QVariant(QString::fromLatin1(png.toBase64()))
                                        << true;
    // The format is obeyed and not guessed: Base64 text read as binary gives no picture, although
    // the same text shows in the row above.
    QTest::newRow("PNG Base64, Binary") << int(ImageItem::Binary) << QVariant(QString::fromLatin1(png.toBase64()))
                                        << false;
    QTest::newRow("JPEG hex, Hex") << int(ImageItem::Hex) << QVariant(QString::fromLatin1(jpeg.toHex())) << true;
    // Here the Base64 text arrives as a byte array, in the PNG row as a string. Both types have to
    // be accepted.
    QTest::newRow("JPEG Base64, Base64") << int(ImageItem::Base64) << QVariant(jpeg.toBase64()) << true;
    // A value that is already an image is used as it is. The format says Hex on purpose, to show
    // that it has no say in this case.
    QTest::newRow("image value") << int(ImageItem::Hex) << QVariant(blue) << true;
    // If convert failed the name is empty and open() fails, so the check below covers both steps.
    QFile tiff(makeWithMagick(QStringLiteral("blue.tiff"), QStringLiteral("#0000ff"), QSize(10, 10)));
    QVERIFY(tiff.open(QIODevice::ReadOnly));
    const QByteArray tiffData = tiff.readAll();
    QTest::newRow("ImageMagick TIFF bytes") << int(ImageItem::Binary) << QVariant(tiffData) << true;
    QTest::newRow("ImageMagick TIFF hex") << int(ImageItem::Hex) << QVariant(QString::fromLatin1(tiffData.toHex()))
                                          << true;
    // The length counts 2 control bytes and the 7 letters of "garbage". The second escape ends
    // before the g, because g is no hexadecimal digit.
    QTest::newRow("undecodable bytes") << int(ImageItem::Binary) << QVariant(QByteArray("\x01\x02garbage", 9))
                                       << false;
    // Half a PNG counts as no picture at all; the part that could be decoded is not shown.
    QTest::newRow("truncated PNG") << int(ImageItem::Binary) << QVariant(png.left(png.size() / 2)) << false;
    QTest::newRow("text no hex") << int(ImageItem::Hex) << QVariant(QStringLiteral("zz-not-hex")) << false;
}

void ImageItemTest::fieldValues()
{
    QFETCH(int, format);
    QFETCH(QVariant, value);
    QFETCH(bool, shows);
    Tabulon::DataSourceManager manager;
    // The picture stands in the second column, so it is found by the field's name and not by being
    // first.
    RowSource row({QStringLiteral("id"), QStringLiteral("pic")}, {1, value});
    row.attach(manager, QStringLiteral("rows"));
    auto item = makeItem(QSizeF(10, 10));
    item->setFormat(ImageItem::Format(format));
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("pic"));
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QCOMPARE(item->isEmpty(), !shows);
    const QColor centre = Fixtures::renderItem(item.get()).pixelColor(5, 5);
    // JPEG is lossy and may shift the blue by a few steps, hence the bounds instead of an exact
    // colour. Where nothing may show, the pixel must be exactly white.
    if (shows)
        QVERIFY2(centre.blue() > 240 && centre.red() < 15 && centre.green() < 15, qPrintable(centre.name()));
    else
        QCOMPARE(centre, QColor(Qt::white));
}

// A value that is no picture must not stop the item from painting the rest of itself: the item
// counts as empty, yet its border lines still appear.
void ImageItemTest::brokenPictureDrawsOnlyBorders()
{
    Tabulon::DataSourceManager manager;
    RowSource row({QStringLiteral("pic")}, {QByteArray("not a picture")});
    row.attach(manager, QStringLiteral("rows"));
    auto item = makeItem(QSizeF(30, 20));
    item->setDatasource(QStringLiteral("rows"));
    item->setField(QStringLiteral("pic"));
    item->setBorderLinesFlags(Tabulon::BaseDesignIntf::AllLines);
    item->setBorderColor(Qt::black);
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(item->isEmpty());
    QVERIFY(Fixtures::showsOnlyBlackBorders(Fixtures::renderItem(item.get())));

    // A missing data source leaves the picture empty too.
    auto orphan = makeItem(QSizeF(30, 20));
    // The manager knows no source of this name. This item has no borders switched on, so its
    // rendering must be white all over.
    orphan->setDatasource(QStringLiteral("nowhere"));
    orphan->setField(QStringLiteral("pic"));
    orphan->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(orphan->isEmpty());
    QVERIFY(Fixtures::isAllWhite(Fixtures::renderItem(orphan.get())));
}

// Pictures from outside that claim more than an archive page has, or SVG pictures past a bound of
// XML from outside: refused before they are decoded, the reason in the report's errors, nothing of
// them painted. Before, a 100-byte SVG file claiming 23000×23000 took 2 GB, and one of 200,000
// attributes on an element took minutes.
void ImageItemTest::hostilePicturesAreRefusedNamingTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The file's suffix, or empty for bytes in a field.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("reason");
    // 23000 × 23000 is 529 million pixels, beyond the 300 million allowed, claimed by a file of
    // under 200 bytes. The bound has to be checked on the claim, as the length of the file tells
    // nothing.
    QTest::newRow("an SVG file claiming 23000×23000")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"23000\" height=\"23000\">"
                      "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>")
        << "svg" << "the picture claims 23000×23000 pixels, more than 300 million";
    // The names run from a0 to a199999 and differ from each other, because XML forbids the same
    // attribute twice. The picture is well formed, then, and only the number of attributes can be
    // the reason to refuse it.
    QByteArray attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    const QByteArray many = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                            "height=\"10\" fill=\"#ff0000\"" + attributes + "/></svg>";
    QTest::newRow("an SVG file of 200,000 attributes on one element") << many << "svg"
                                                                      << "XML元素的属性过多（一个元素超过 256 个）";
    // The same bytes without a file name, so nothing but their content says that they are SVG. The
    // bound must hold on this way in as well.
    QTest::newRow("SVG of 200,000 attributes in a field") << many << "" << "XML元素的属性过多（一个元素超过 256 个）";
    // A sound JPEG whose frame header is made to claim 20000×20000.
    QByteArray jpeg = fileData(filled(QSize(16, 16), Qt::red), "JPEG");
    // The bytes FF C0 start the frame header. After these 2 bytes come 2 of length and 1 of
    // precision, so the height stands at frame + 5 and the width at frame + 7.
    const int frame = jpeg.indexOf("\xff\xc0");
    QVERIFY(frame > 0);
    for (const int at : {frame + 5, frame + 7}) {
        // JPEG stores numbers with the high byte first: 20000 is 0x4E20, written as 0x4E and then
        // 0x20. The claim is then 400 million pixels, while the data is still that of a 16 × 16
        // picture.
        jpeg[at] = char(20000 >> 8);
        jpeg[at + 1] = char(20000 & 0xff);
    }
    QTest::newRow("a JPEG claiming 20000×20000 in a field")
        << jpeg << "" << "the picture claims 20000×20000 pixels, more than 300 million";
    // The bytes stay empty here; the test makes them with gzip when it sees this suffix.
    QTest::newRow("a compressed SVG file") << QByteArray() << "svgz" << "a compressed SVG picture is not read";
    // Within the page's pixels, but four bytes a pixel once Qt has decoded them: 1.16 GB, taken
    // before a byte of the picture's data is read (and filled in by the SVG reader).
    QTest::newRow("an SVG file claiming 17000×17000")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"17000\" height=\"17000\"/>") << "svg"
        << "the picture claims 17000×17000 pixels, 1102 MB decoded, more than 256 MB";
    // 17000 × 17000 is 289 million pixels, under the 300 million. At four bytes each it comes to
    // 1156 million bytes, which is 1102 MB of 2^20 bytes, so it is the memory bound that refuses
    // it. The header is followed by just 64 bytes of pixel data.
    QTest::newRow("a PPM claiming 17000×17000 in a field")
        << QByteArray("P6 17000 17000 255\n") + QByteArray(64, '\0') << ""
        << "the picture claims 17000×17000 pixels, 1102 MB decoded, more than 256 MB";
    // A sound header, then a chunk claiming 0x626f6f6d bytes (1.6 GB) with 60 of them there: libpng
    // took room for the whole claim before it found the file cut short.
    QByteArray cutShort = fileData(filled(QSize(10, 10), Qt::red), "PNG");
    // A PNG starts with 8 bytes of signature and a header chunk of 25: 4 of length, 4 of type, 13
    // of data and 4 of checksum. Cutting at 33 keeps exactly these. The check below confirms it by
    // finding the chunk's type at byte 12.
    cutShort.truncate(33);
    QCOMPARE(cutShort.mid(12, 4), QByteArray("IHDR"));
    // A chunk begins with its length and then its type, so "boom" is read as the length and "eXIf"
    // as the type.
    cutShort += QByteArray("boomeXIf") + QByteArray(60, '\0');
    QTest::newRow("a PNG whose chunk claims 1.6 GB in a field")
        << cutShort << "" << "a part of the picture claims more bytes than its file holds";
    QTest::newRow("a PNG file whose chunk claims 1.6 GB")
        << cutShort << "png" << "a part of the picture claims more bytes than its file holds";
    // Qt's reader tells the frame's extent, 529×4356, and takes room for the screen.
    QTest::newRow("a GIF of a small frame on a screen of 16640×12544")
        << QByteArray("GIF89a\x00\x41\x00\x31\x80\0\0\0\0\0\xff\xff\xff,\x11\x01\x03\x11\x00\x01\x01\x00\0"
                      "\x02\x02\x44\x01\0;", 35)
        << "" << "the picture claims 16640×12544 pixels, 796 MB decoded, more than 256 MB";
    // No size on the logical screen, and one frame of 20000×20000: Qt's reader takes the frame's.
    QTest::newRow("a GIF frame claiming 20000×20000 on a screen of no size")
        << QByteArray("GIF89a\0\0\0\0\0\0\0,\0\0\0\0\x20\x4e\x20\x4e\0\x02\x01\x2c\0;", 28) << ""
        << "the picture claims 20000×20000 pixels, more than 300 million";
}

void ImageItemTest::hostilePicturesAreRefusedNamingTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(QString, reason);
    if (suffix == QLatin1String("svgz")) {
        // The compressed file is made at run time from a small and otherwise sound SVG picture, so
        // being compressed is the only reason left to refuse it.
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
        gzip.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                   "height=\"10\" fill=\"#ff0000\"/></svg>");
        // gzip reads its input to the end. Without closing the channel it would go on waiting, and
        // waitForFinished() would run into its 30 seconds.
        gzip.closeWriteChannel();
        QVERIFY(gzip.waitForFinished(30000) && gzip.exitCode() == 0);
        bytes = gzip.readAllStandardOutput();
    }
    // Started after gzip has finished, so that only the work on the picture is measured.
    const ProcessorClock timer;
    Tabulon::DataSourceManager manager;
    RowSource row({QStringLiteral("pic")}, {bytes});
    row.attach(manager, QStringLiteral("rows"));
    auto item = makeItem(QSizeF(30, 20));
    // The error message quotes this name, so the comparison further down depends on it.
    item->setObjectName(QStringLiteral("Photo"));
    // An empty suffix sends the bytes through a data field, any other through a file with that
    // suffix. One loop of checks thus covers both ways a picture can come in.
    if (suffix.isEmpty()) {
        item->setDatasource(QStringLiteral("rows"));
        item->setField(QStringLiteral("pic"));
    } else {
        QFile file(m_dir.filePath(QStringLiteral("hostile.") + suffix));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing writes out what is still buffered. The item opens the file by its name and could
        // otherwise find it incomplete.
        file.close();
        item->setResourcePath(file.fileName());
    }
    item->setBorderLinesFlags(Tabulon::BaseDesignIntf::AllLines);
    item->setBorderColor(Qt::black);
    item->updateItemSize(&manager, Tabulon::FirstPass);
    QVERIFY(item->isEmpty());
    QVERIFY(Fixtures::showsOnlyBlackBorders(Fixtures::renderItem(item.get())));
    // The whole list is compared, so the reason must be reported exactly once. The item has been
    // updated and painted by now, and painting must not add a second entry.
    QCOMPARE(manager.errorsList(), QStringList{QStringLiteral("The picture of \"Photo\" is not drawn: ") + reason});
    QVERIFY2(timer.within(10000), qPrintable(timer.describe()));
}

// One path pattern is used with two data sources. In both cases the placeholders are replaced by
// the variable and the row's value; whether the file then exists decides only if there is a
// picture.
void ImageItemTest::resourcePathExpandedAgainstRow()
{
    const QString tiff = makeWithMagick(QStringLiteral("A001.tiff"), QStringLiteral("#ff0000"), QSize(12, 6));
    QVERIFY(!tiff.isEmpty());
    Tabulon::DataSourceManager manager;
    // The script engine manager is one shared instance that outlives this function, while the data
    // manager is local. That is why the last line of the test sets it back to null.
    Tabulon::ScriptEngineManager::instance().setDataManager(&manager);
    RowSource row({QStringLiteral("code")}, {QStringLiteral("A001")});
    row.attach(manager, QStringLiteral("rows"));
    RowSource missing({QStringLiteral("code")}, {QStringLiteral("B404")});
    missing.attach(manager, QStringLiteral("gone"));
    manager.addVariable(QStringLiteral("folder"), m_dir.path());

    auto item = makeItem(QSizeF(12, 6));
    // $V{folder} becomes the temporary folder and $D{rows.code} becomes A001, which gives the path
    // of the TIFF made above.
    item->setResourcePath(QStringLiteral("$V{folder}/$D{rows.code}.tiff"));
    item->updateItemSize(&manager, Tabulon::FirstPass);
    // After the update resourcePath() gives the expanded path, no longer the pattern that was set.
    QCOMPARE(item->resourcePath(), tiff);
    QCOMPARE(item->image().size(), QSize(12, 6));
    QCOMPARE(Fixtures::renderItem(item.get()).pixelColor(6, 3), QColor(Qt::red));

    auto absent = makeItem(QSizeF(12, 6));
    absent->setResourcePath(QStringLiteral("$V{folder}/$D{gone.code}.tiff"));
    absent->updateItemSize(&manager, Tabulon::FirstPass);
    // The path is expanded to B404.tiff although there is no such file. The item is then simply
    // empty and paints nothing.
    QCOMPARE(absent->resourcePath(), m_dir.filePath(QStringLiteral("B404.tiff")));
    QVERIFY(absent->isEmpty());
    QVERIFY(Fixtures::isAllWhite(Fixtures::renderItem(absent.get())));
    Tabulon::ScriptEngineManager::instance().setDataManager(nullptr);
}

void ImageItemTest::variableHoldsPathOrImage()
{
    const QString jpeg = makeWithMagick(QStringLiteral("blue.jpg"), QStringLiteral("#0000ff"), QSize(10, 10));
    QVERIFY(!jpeg.isEmpty());
    Tabulon::DataSourceManager manager;
    manager.addVariable(QStringLiteral("path"), jpeg);
    manager.addVariable(QStringLiteral("picture"), filled(QSize(10, 10), Qt::red));
    // A number is neither a path nor a picture, so the item stays white, like one without a
    // source.
    manager.addVariable(QStringLiteral("number"), 42);
    const QList<std::pair<QString, QColor>> cases = {
        {QStringLiteral("path"), QColor(Qt::blue)}, {QStringLiteral("picture"), QColor(Qt::red)},
        {QStringLiteral("number"), QColor(Qt::white)}};
    for (const auto &[variable, colour] : cases) {
        auto item = makeItem(QSizeF(10, 10));
        item->setVariable(variable);
        item->updateItemSize(&manager, Tabulon::FirstPass);
        const QColor centre = Fixtures::renderItem(item.get()).pixelColor(5, 5);
        // Red and blue are enough to tell the three expected colours apart: (0, 255) for blue,
        // (255, 0) for red and (255, 255) for white. The margin of 8 is for the JPEG, which does
        // not keep colours exactly.
        QVERIFY2(std::abs(centre.red() - colour.red()) < 8 && std::abs(centre.blue() - colour.blue()) < 8,
                 qPrintable(variable + QLatin1Char(' ') + centre.name()));
    }
}

void ImageItemTest::autoSize()
{
    // Without a picture there is no size to take over, so auto size changes nothing: the item
    // keeps its 40 × 30, can be resized in all directions and has no minimum height.
    auto empty = makeItem(QSizeF(40, 30));
    empty->setAutoSize(true);
    QCOMPARE(empty->size(), QSizeF(40, 30));
    QCOMPARE(empty->resizeFlags(), Tabulon::BaseDesignIntf::AllDirections);
    QCOMPARE(empty->minimumHeight(), 0.0);

    auto item = makeItem(QSizeF(40, 30));
    item->setImage(filled(QSize(16, 9), Qt::red));
    // Connected after setImage(), so that the count below covers only what setAutoSize() reports.
    // The change of size that comes with it must not send a signal of its own here.
    QSignalSpy spy(item.get(), &Tabulon::BaseDesignIntf::propertyChanged);
    item->setAutoSize(true);
    QCOMPARE(item->size(), QSizeF(16, 9));
    QCOMPARE(item->resizeFlags(), Tabulon::BaseDesignIntf::Fixed);
    QCOMPARE(item->minimumHeight(), 9.0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("autoSize"));
    // While auto size is on, a new picture resizes the item at once, without an update in between.
    item->setImage(filled(QSize(5, 7), Qt::blue));
    QCOMPARE(item->size(), QSizeF(5, 7));
    item->setAutoSize(false);
    QCOMPARE(item->resizeFlags(), Tabulon::BaseDesignIntf::AllDirections);
}

// Nothing is scaled in these rows. Along each axis the picture is shifted by half the difference
// between item and picture. For an item of 50 × 40 that cuts (100 - 50) / 2 = 25 columns on the
// left and (60 - 40) / 2 = 10 rows at the top, so the first pixel shown is the picture's (25, 10).
void ImageItemTest::scaleAndCentre_data()
{
    QTest::addColumn<bool>("scale");
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QSize>("item");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");
    // The picture is 100 × 60 and tells its coordinates in red and green.
    QTest::newRow("crop middle") << false << true << QSize(50, 40) << QPoint(0, 0) << QColor(25, 10, 0);
    // The same shift at the other end: 25 + 49 = 74 across and 10 + 39 = 49 down.
    QTest::newRow("crop middle, far corner") << false << true << QSize(50, 40) << QPoint(49, 39) << QColor(74, 49, 0);
    // Wider than the picture, lower than it: centred across, cut down the middle vertically.
    QTest::newRow("centre across, crop down") << false << true << QSize(120, 20) << QPoint(10, 0)
                                              << QColor(0, 20, 0);
    // The item is larger than the picture by 20 both ways, so 10 stay free on each side and the
    // picture's own (0, 0), which is black, lands at (10, 10).
    QTest::newRow("smaller picture centred") << false << true << QSize(120, 80) << QPoint(10, 10)
                                             << QColor(0, 0, 0);
    // Column 9 is the last one before the picture begins at column 10, so it must still be white.
    QTest::newRow("beside centred picture") << false << true << QSize(120, 80) << QPoint(9, 40)
                                            << QColor(Qt::white);
}

void ImageItemTest::scaleAndCentre()
{
    QFETCH(bool, scale);
    QFETCH(bool, keepAspect);
    QFETCH(QSize, item);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);
    auto image = makeItem(QSizeF(item));
    image->setImage(coordinates(100, 60));
    image->setScale(scale);
    image->setKeepAspectRatio(keepAspect);
    // The rows expect a centred picture though setCenter() is not called, so this also holds the
    // default to be centring.
    QCOMPARE(Fixtures::renderItem(image.get()).pixelColor(probe), expected);
}

void ImageItemTest::centreOffDrawsUnclipped()
{
    auto item = makeItem(QSizeF(20, 10));
    item->setImage(coordinates(100, 60));
    item->setScale(false);
    item->setCenter(false);
    // The canvas is larger than the item of 20 × 10, because the picture reaches beyond the item
    // and that part has to be seen. Its last pixel is at (99, 59), so (100, 60) must be white
    // again.
    const QImage image = Fixtures::renderItemOnCanvas(item.get(), QSize(120, 80));
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(99, 59), QColor(99, 59, 0));
    QCOMPARE(image.pixelColor(100, 60), QColor(Qt::white));

    // Scaled, the whole picture fits the item keeping its aspect: 17 × 10, centred 1.5 from the left.
    auto scaled = makeItem(QSizeF(20, 10));
    // Scaling and keeping the aspect are on without being set. The height decides: 10 / 60 is a
    // sixth, which makes the width 100 / 6, a little under 17, and leaves a white strip of less
    // than 2 columns on each side.
    scaled->setImage(filled(QSize(100, 60), Qt::red));
    const QImage fitted = Fixtures::renderItemOnCanvas(scaled.get(), QSize(40, 20));
    QCOMPARE(fitted.pixelColor(1, 5), QColor(Qt::white));
    QCOMPARE(fitted.pixelColor(3, 5), QColor(Qt::red));
    QCOMPARE(fitted.pixelColor(17, 5), QColor(Qt::red));
    QCOMPARE(fitted.pixelColor(19, 5), QColor(Qt::white));
    // With the aspect given up the picture fills the full 20 × 10, so column 1, white before,
    // turns red.
    scaled->setKeepAspectRatio(false);
    QCOMPARE(Fixtures::renderItemOnCanvas(scaled.get(), QSize(40, 20)).pixelColor(1, 5), QColor(Qt::red));
}

void ImageItemTest::selectedDrawsAtOpacity03()
{
    auto item = makeItem(QSizeF(10, 10));
    item->setImage(filled(QSize(10, 10), Qt::black));
    // QGraphicsItem ignores setSelected() on an item that lacks this flag, and the opacity would
    // not change.
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setSelected(true);
    QVERIFY(item->isSelected());
    const QColor shown = Fixtures::renderItem(item.get()).pixelColor(5, 5);
    // Black at 0.3 over white leaves 255 × 0.7 = 178.5. The margin of 2 allows for rounding.
    QVERIFY2(std::abs(shown.red() - 178) <= 2, qPrintable(shown.name()));
    item->setSelected(false);
    // The item's own opacity is a percentage: 50 gives half black over white, 127.5. The selection
    // is taken off first, so that its fixed opacity is out of play.
    item->setOpacity(50);
    const QColor half = Fixtures::renderItem(item.get()).pixelColor(5, 5);
    QVERIFY2(std::abs(half.red() - 127) <= 2, qPrintable(half.name()));
}

// The rows fix which text comes first. A source with a field shows both names, even with the
// external painter switched on. Without a field the external painter shows "Ext.", and a field
// without a source counts for nothing, leaving "Image".
void ImageItemTest::designPlaceholders_data()
{
    QTest::addColumn<QString>("datasource");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("text");
    QTest::newRow("field") << "rows" << "pic" << true << "rows.pic";
    QTest::newRow("external") << "rows" << "" << true << "Ext.";
    QTest::newRow("plain") << "" << "pic" << false << "Image";
}

void ImageItemTest::designPlaceholders()
{
    QFETCH(QString, datasource);
    QFETCH(QString, field);
    QFETCH(bool, external);
    QFETCH(QString, text);
    auto item = makeItem(QSizeF(120, 40), Tabulon::DesignMode);
    item->setDatasource(datasource);
    item->setField(field);
    item->setUseExternalPainter(external);
    QVERIFY(item->drawsDesignFrame());
    const QImage image = Fixtures::renderItem(item.get());

    // The same text drawn the same way, compared inside the design frame.
    const QImage expected = Fixtures::placeholderImage(image.size(), text);
    // Leaves out 3 pixels on every side of the 120 × 40 item, where the design frame is drawn and
    // the expected image has none to match.
    const QRect inside(3, 3, 114, 34);
    // Checked first because two blank images would also be equal, and the comparison would then
    // prove nothing.
    QVERIFY(!Fixtures::isAllWhite(image.copy(inside)));
    QCOMPARE(image.copy(inside), expected.copy(inside));
}

void ImageItemTest::editableImageInterface()
{
    ImageItem item;
    // The cast works only while the item declares the interface to Qt's meta-object system;
    // inheriting from it is not enough.
    auto *editable = qobject_cast<Tabulon::IEditableImageItem *>(&item);
    QVERIFY(editable);
    QVERIFY(qobject_cast<Tabulon::IPainterProxy *>(&item));
    QVERIFY(editable->imageAsByteArray().isEmpty());
    editable->setImageAsByteArray(fileData(filled(QSize(3, 2), Qt::red), "PNG"));
    QCOMPARE(item.image().size(), QSize(3, 2));
    // The bytes handed back are a PNG again, recognised by its first four bytes.
    QVERIFY(editable->imageAsByteArray().startsWith("\x89PNG"));
    // Once it holds a picture, the item no longer draws the design frame that empty items have in
    // design mode.
    QVERIFY(!item.drawsDesignFrame());
    QVERIFY(editable->fileFilter().startsWith(QStringLiteral("Images (*.gif")));
}

namespace {

// Records what the host is asked to draw, and fills the target with green.
class RecordingPainter : public Tabulon::IExternalPainter
{
public:
    void paintExternally(const QString &objectName, QPainter *painter, const QStyleOptionGraphicsItem *) override
    {
        names << objectName;
        // The rectangle has the size of the item in the test, so a green centre proves that the
        // host did the painting.
        painter->fillRect(QRectF(0, 0, 10, 10), Qt::green);
    }
    QStringList names;
};

} // namespace

// A copy must carry the host, the flag and the object name along. The copy alone is painted first,
// and the host sees one call with the name "Logo". The host is declared before the items, so it
// outlives them.
void ImageItemTest::externalPainterDrawsForCopies()
{
    RecordingPainter host;
    ImageItem item;
    item.setObjectName(QStringLiteral("Logo"));
    item.setExternalPainter(&host);
    item.setUseExternalPainter(true);
    item.setItemMode(Tabulon::PreviewMode);
    item.setSize(QSizeF(10, 10));
    // cloneItem() hands over a new item, which the pointer deletes at the end of the test.
    std::unique_ptr<Tabulon::BaseDesignIntf> copy(item.cloneItem(Tabulon::PreviewMode));
    QVERIFY(copy);
    QCOMPARE(Fixtures::renderItem(copy.get()).pixelColor(5, 5), QColor(Qt::green));
    QCOMPARE(host.names, QStringList({QStringLiteral("Logo")}));

    // Without the flag the host is not asked.
    item.setUseExternalPainter(false);
    // No picture and no host leave the item white, and the number of recorded names stays at 1.
    QCOMPARE(Fixtures::renderItem(&item).pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(host.names.size(), 1);
}

void ImageItemTest::contextMenu()
{
    ImageItem item;
    // Set before the menu is built, since the check mark below has to reflect the item's state at
    // that moment.
    item.setWatermark(true);
    QMenu menu;
    menu.addAction(QStringLiteral("Common"));
    // The menu already has an entry. "Edit" and a separator must go in front of it, and the item's
    // own switches behind it after another separator.
    item.addContextMenuActions(&menu);
    const QList<QAction *> actions = menu.actions();
    QCOMPARE(actions.first()->text(), QStringLiteral("Edit"));
    QVERIFY(actions.at(1)->isSeparator());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Common"));
    QVERIFY(actions.at(3)->isSeparator());
    QCOMPARE(actions.last()->text(), QStringLiteral("Watermark"));
    QVERIFY(actions.last()->isCheckable());
    QVERIFY(actions.last()->isChecked());
}

// Rows naming the same picture file, or carrying the same bytes, and pages read back from their
// stored form share one decoded image (and its pixels) instead of one each; the image is the one
// Qt reads from the same file or bytes.
void ImageItemTest::equalPicturesShareOneImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << QStringLiteral("shared.png");
    QTest::newRow("jpeg") << QStringLiteral("shared.jpg");
    QTest::newRow("bmp") << QStringLiteral("shared.bmp");
    QTest::newRow("gif") << QStringLiteral("shared.gif");
}

void ImageItemTest::equalPicturesShareOneImage()
{
    QFETCH(QString, name);
    const QString path = makeWithMagick(name, QStringLiteral("#3366cc"), QSize(40, 30));
    QVERIFY(!path.isEmpty());
    const QString copy = m_dir.filePath(QStringLiteral("copy-") + name);
    // QFile::copy() does not overwrite, so a file of this name would make it fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(path, copy));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const QImage expected(path);
    QVERIFY(!expected.isNull());
    const QImage first = Tabulon::sharedPictureFile(path);
    QCOMPARE(first, expected);
    QCOMPARE(first.format(), expected.format());
    // Equal addresses prove that the pixels exist once, where comparing the images would only
    // prove that they look alike. constBits() is needed for this, as bits() would detach the image
    // and give it pixels of its own. The copied file has another name, so the sharing goes by
    // content.
    QCOMPARE(Tabulon::sharedPictureFile(copy).constBits(), first.constBits());
    // Bytes from a field share with the file too when they come with the file's suffix.
    QCOMPARE(Tabulon::sharedPicture(bytes, QFileInfo(path).suffix().toLatin1()).constBits(), first.constBits());
    QCOMPARE(Tabulon::sharedPicture(bytes), QImage::fromData(bytes));
    QVERIFY(Tabulon::sharedPictureFile(m_dir.filePath(QStringLiteral("missing.png"))).isNull());

    // Two rows of a report naming the file: one image between them.
    auto *rows = new QStandardItemModel(2, 1);
    rows->setHorizontalHeaderLabels({QStringLiteral("path")});
    rows->setData(rows->index(0, 0), path);
    rows->setData(rows->index(1, 0), copy);
    Tabulon::DataSourceManager manager;
    // The model is made with new and handed over with true, unlike in RowSource, where it is a
    // member and the flag is false.
    manager.addModel(QStringLiteral("rows"), rows, true);
    Tabulon::IDataSource *source = manager.dataSource(QStringLiteral("rows"));
    QVERIFY(source);
    source->first();
    Tabulon::ImageItem one(nullptr, nullptr);
    one.setResourcePath(QStringLiteral("$D{rows.path}"));
    Tabulon::ImageItem two(nullptr, nullptr);
    two.setResourcePath(QStringLiteral("$D{rows.path}"));
    // The path is expanded against the row the source stands on at this moment. The first item has
    // to be updated before next() moves on, or both would read the second row.
    one.updateItemSize(&manager, Tabulon::FirstPass, 0);
    QVERIFY(source->next());
    two.updateItemSize(&manager, Tabulon::FirstPass, 0);
    QCOMPARE(one.image(), expected);
    QCOMPARE(two.image().constBits(), one.image().constBits());
    // A picture changed in one item leaves the other as it was.
    QImage changed = one.image();
    // QImage shares its pixels until one holder writes. fill() gives this copy its own pixels
    // first, so the other item still shows the picture as read.
    changed.fill(Qt::red);
    QCOMPARE(two.image(), expected);
}

// Items and stored pages decode raster pictures only through the shared decoding.
void ImageItemTest::picturesAreDecodedInOnePlace()
{
    const QString root = QStringLiteral(VORN_SOURCE_DIR "/reporttool/report/");
    // Matches the direct ways to decode with Qt: from bytes, through QImageReader, or by giving
    // QImage, QPixmap or load() an argument with path, file or name in it. QImage(filePath) is
    // found, QImage(size, format) is not.
    const QRegularExpression decoding(
        QStringLiteral(R"(QImage::fromData\(|Q(Image|Pixmap)\(\s*[\w.>-]*(path|file|name)[\w.>()-]*\s*\)|)"
                       R"(\.load\(\s*\w*(path|file|name)|\bQImageReader\b|loadFromData\()"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &relative : {QStringLiteral("items"), QStringLiteral("serialization"), QStringLiteral("engine"),
                                    QStringLiteral("data"), QStringLiteral("panels"), QStringLiteral("designer"),
                                    QStringLiteral("script"), QStringLiteral("../app"), QStringLiteral("../tools")}) {
        QDirIterator files(root + relative, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile source(files.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            // The shared decoding lives in these two files, the source and its header, so they may
            // use the calls that are barred elsewhere.
            if (QFileInfo(source.fileName()).baseName() == QLatin1String("pictureitems"))
                continue;
            // The message gives the file and the text that matched, which is enough to find the
            // place.
            QVERIFY2(!decoding.match(text).hasMatch(), qPrintable(source.fileName() + QStringLiteral(": ")
                                                                 + decoding.match(text).captured(0)));
        }
    }
}

void ImageItemTest::picturesOfNoFileAreEmpty_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a named pipe") << "link";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device") << "device";
}

// A row may name anything as its picture, an image's or an SVG item's: what is no file of bytes
// gives no picture, at once (a named pipe is never waited on).
void ImageItemTest::picturesOfNoFileAreEmpty()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    // The pipe is made for every row, because the releaser below needs it even when the path names
    // something else.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QString path = pipe;
    if (kind == QLatin1String("link")) {
        path = dir.filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(pipe, path));
    } else if (kind == QLatin1String("folder")) {
        // The folder has a picture's suffix, so its name gives no hint; it has to be recognised by
        // what it is.
        path = dir.filePath(QStringLiteral("folder.png"));
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("device")) {
        // This device delivers bytes without end, so code that read it to its end would never
        // return.
        path = QStringLiteral("/dev/zero");
    }
    // Opening a pipe to read waits until someone opens it to write. The releaser is therefore
    // started before the picture is asked for, and its result is checked first, ahead of what the
    // pictures contain.
    PipeReleaser releaser(pipe);
    const QImage picture = Tabulon::sharedPictureFile(path);
    Tabulon::SVGItem svg;
    svg.setResourcePath(path);
    QCOMPARE(releaser.stop(), 0);
    QVERIFY(picture.isNull());
    QVERIFY(svg.image().isEmpty());
}

// Against the bound of 300 million pixels, the sides give 400 million, 3600 million and 1 million.
// All three fit the 16 bits that a JPEG has for each side.
void ImageItemTest::picturesClaimingHugeSizesAreEmpty_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("20000 pixels square") << 20000 << false;
    QTest::newRow("60000 pixels square") << 60000 << false;
    QTest::newRow("1000 pixels square") << 1000 << true;
}

// A JPEG of about a kilobyte whose frame claims side x side pixels: no picture beyond the page
// limit, at once and without the memory it claims; within it, the picture (filled in where the
// data ends, as Qt decodes a JPEG cut short).
void ImageItemTest::picturesClaimingHugeSizesAreEmpty()
{
    QFETCH(int, side);
    QFETCH(bool, decoded);
    QImage small(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            small.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
    QBuffer encoded;
    QVERIFY(encoded.open(QIODevice::WriteOnly));
    QVERIFY(small.save(&encoded, "JPEG", 80));
    QByteArray claim = encoded.data();
    int sof = claim.indexOf(QByteArray("\xff\xc0", 2));
    QVERIFY(sof > 0);
    // The height stands 5 bytes after the marker and the width 7, each in 2 bytes with the high
    // one first. Only these claims change; the compressed data remains that of 64 × 64 pixels.
    qToBigEndian(quint16(side), claim.data() + sof + 5);
    qToBigEndian(quint16(side), claim.data() + sof + 7);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("claim.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(claim);
    file.close();

    // Reset after the test has made its own images and file, so that the peak read below belongs
    // to the decoding.
    QVERIFY(TestTools::resetPeakResident());
    QElapsedTimer took;
    took.start();
    const QImage fromBytes = Tabulon::sharedPicture(claim);
    const QImage fromFile = Tabulon::sharedPictureFile(file.fileName());
    QCOMPARE(!fromBytes.isNull(), decoded);
    QCOMPARE(!fromFile.isNull(), decoded);
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    const qint64 peak = TestTools::peakResident();
    // The bound of 1 GB lies below what the smaller refused claim would need: 20000 × 20000 at
    // four bytes is about 1.5 GB. A peak of zero or less would mean that nothing was measured, so
    // it fails as well.
    QVERIFY2(peak > 0 && peak < qint64(1) << 30, qPrintable(QStringLiteral("%1 MB").arg(peak >> 20)));
}

void ImageItemTest::paintedSizeIsTheScaledPicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSizeF>("item");
    QTest::addColumn<bool>("scale");
    QTest::addColumn<bool>("keepAspect");
    QTest::newRow("same aspect") << QSize(120, 90) << QSizeF(160, 120) << true << true;
    // The height decides here: 90 becomes 100 and 120 becomes 133, well short of the item's 300.
    QTest::newRow("kept aspect, wider item") << QSize(120, 90) << QSizeF(300, 100) << true << true;
    QTest::newRow("kept aspect, odd sizes") << QSize(97, 31) << QSizeF(160.7, 120.4) << true << true;
    QTest::newRow("stretched") << QSize(97, 31) << QSizeF(160.7, 120.4) << true << false;
    // A height of 3 shrunk by 20 would be 0.15 of a pixel. QImage::scaled does not go below one
    // pixel, and the item has to agree.
    QTest::newRow("down to a pixel") << QSize(1000, 3) << QSizeF(50, 50) << true << true;
    QTest::newRow("not scaled") << QSize(230, 170) << QSizeF(160, 120) << false << true;
    // A width of 0.5 is cut to 0 when turned into whole pixels, so this row tests a target with no
    // width.
    QTest::newRow("item under a unit") << QSize(120, 90) << QSizeF(0.5, 40) << true << true;
}

// What paint() draws a picture at, without scaling it: the size QImage::scaled gives.
void ImageItemTest::paintedSizeIsTheScaledPicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSizeF, item);
    QFETCH(bool, scale);
    QFETCH(bool, keepAspect);
    auto image = makeItem(item);
    image->setScale(scale);
    image->setKeepAspectRatio(keepAspect);
    const QImage source = filled(picture, Qt::red);
    // The expected size comes from really scaling a picture, with the item's sides cut to whole
    // numbers, 160.7 to 160. The item under test is given no picture; paintedSize() works from the
    // size alone.
    const QSize painted = scale ? source.scaled(int(item.width()), int(item.height()),
                                                keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation)
                                      .size()
                                : source.size();
    QCOMPARE(image->paintedSize(picture), painted);
}

// A picture decoded from a JPEG file keeps the file's bytes beside it; others keep none.
void ImageItemTest::jpegFilesAreKeptWithTheirPictures()
{
    QByteArray jpeg;
    {
        // The block ends the buffer's life before the bytes are used.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(coordinates(40, 30).save(&buffer, "JPEG"));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(coordinates(40, 30).save(&buffer, "PNG"));
    }
    // The suffix is in capitals, so the name must be accepted as a JPEG's whatever its case.
    const QString named = m_dir.filePath(QStringLiteral("photo.JPEG"));
    QFile file(named);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    // The bytes must come back exactly as they went in. Encoding the picture anew would lose
    // quality and not compare equal.
    QCOMPARE(Tabulon::sharedPictureJpeg(Tabulon::sharedPicture(jpeg)), jpeg);
    QVERIFY(!Tabulon::sharedPictureFile(named).isNull());
    QCOMPARE(Tabulon::sharedPictureJpeg(Tabulon::sharedPictureFile(named)), jpeg);
    QVERIFY(Tabulon::sharedPictureJpeg(Tabulon::sharedPicture(png)).isEmpty());
    // The same bytes decoded by Qt directly give no file data: they are kept for a picture from
    // the shared decoding, not found by how a picture looks.
    QVERIFY(Tabulon::sharedPictureJpeg(QImage::fromData(jpeg)).isEmpty());
    QVERIFY(Tabulon::sharedPictureJpeg(QImage()).isEmpty());
}

int main(int argc, char **argv)
{
    // Graphics items and the menu need an application object, so it is made before the test and
    // lives until the test has run. The return value of qExec() becomes the exit code, which is
    // not 0 when a test fails.
    QApplication app(argc, argv);
    ImageItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_imageitem.moc"
