// JPEG pages joined by libjpeg directly: the very file ImageMagick's join writes for the same pages,
// checked byte for byte and read back with identify; pages and destinations the direct join does
// not take are refused with the destination left as it was, and the library's joins then hand them
// to ImageMagick.
#include "imagemagickhelper.h"
#include "jpegjoin.h"
#include "testtools.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

namespace {

using TestTools::digestOf;
using TestTools::make;
using TestTools::run;

// Runs the identify program on the file and trims its output, so that answers compare equal to
// plain strings whatever line end the program adds. The file is read back by a separate process,
// not by the library under test.
QString identify(const QString &format, const QString &path)
{
    return run(QStringLiteral("identify"), {QStringLiteral("-format"), format, path}).trimmed();
}

// The fixed seed stands before plasma:fractal so that the picture is the same in every run. The
// size matters too: expected joined sizes below are worked out from 320x200, 210x260, 300x180 and
// 250x150.
const QStringList colour{"-seed", "1", "-size", "320x200", "plasma:fractal", "-depth", "8"};
const QStringList tall{"-seed", "2", "-size", "210x260", "plasma:fractal", "-depth", "8"};
const QStringList grey{"-seed", "3", "-size", "300x180", "plasma:fractal", "-colorspace", "Gray", "-depth", "8"};
// A colour JPEG whose every pixel is neutral.
const QStringList neutral{"-size", "250x150", "gradient:gray20-gray90", "-type", "TrueColor"};

// Appends the resolution after the picture's own arguments. A list used without this wrapper asks
// for no resolution at all, which the "at least 75 dpi" row relies on.
QStringList at(const QStringList &picture, int dpi, const QString &units = QStringLiteral("PixelsPerInch"))
{
    return picture + QStringList{"-units", units, "-density", QString::number(dpi)};
}

} // namespace

// The tests share one temporary folder, so each builds its file names from a tag of its own (a
// case number, "refused-", "full-", "need-"). A new test needs its own prefix, or it may overwrite
// another's pages.
class TestJpegJoin : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before each use, so the first row's files start with "case1". The number stands in
    // for the row's name, which holds spaces and commas.
    int m_case = 0;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Makes each page with convert: its arguments before the output name.
    QStringList pages(const QString &tag, const QList<QStringList> &makes)
    {
        // Paths come back in the order of the makes, which is the order of the pages in the join.
        // File names count from 1: tag "case1" with two makes gives case1-1.jpg and case1-2.jpg.
        QStringList paths;
        for (int i = 0; i < makes.size(); ++i) {
            paths << file(QStringLiteral("%1-%2.jpg").arg(tag).arg(i + 1));
            make(makes.at(i) + QStringList{paths.last()});
        }
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ImageMagickHelper::initImageLibrary(nullptr);
    }

    void writesWhatImageMagickWrites_data()
    {
        QTest::addColumn<QList<QStringList>>("makes");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QString>("expected"); // identify: size, colour space, dpi, quality, sampling
        QTest::newRow("colour pair side by side")
            << QList<QStringList>{at(colour, 300), at(colour, 300)} << true << "640x200 sRGB 300 92 1x1,1x1,1x1";
        // Side by side, widths add and the greater height wins: 320 + 210 = 530 wide, max(200,
        // 260) = 260 high.
        QTest::newRow("shorter page, white below it")
            << QList<QStringList>{at(colour, 300), at(tall, 300)} << true << "530x260 sRGB 300 92 1x1,1x1,1x1";
        // One above the other, heights add and the greater width wins: max(210, 320) = 320 wide,
        // 260 + 200 = 460 high. The resolutions differ, and the larger one, 300, is expected
        // although it belongs to the second page.
        QTest::newRow("narrower page, white right of it")
            << QList<QStringList>{at(tall, 200), at(colour, 300)} << false << "320x460 sRGB 300 92 1x1,1x1,1x1";
        QTest::newRow("grey and colour")
            << QList<QStringList>{at(grey, 300), at(colour, 200)} << true << "620x200 sRGB 300 92 1x1,1x1,1x1";
        QTest::newRow("two grey pages")
            << QList<QStringList>{at(grey, 300), at(grey, 300)} << false << "300x360 Gray 300 92 1x1";
        QTest::newRow("neutral colour pages come out grey")
            << QList<QStringList>{at(neutral, 300), at(neutral, 300) + QStringList{"-flip"}} << true
            << "500x150 Gray 300 92 1x1";
        // 118 pixels per centimetre is 118 x 2.54 = 299.72 per inch, which is expected as 300.
        // Compared without conversion, 118 would still beat 72 but give the wrong resolution.
        QTest::newRow("largest resolution, stored per centimetre")
            << QList<QStringList>{at(colour, 118, "PixelsPerCentimeter"), at(colour, 72)} << true
            << "640x200 sRGB 300 92 1x1,1x1,1x1";
        // One page says 72 and the other is given no resolution, so neither reaches the floor and
        // 75 is expected.
        QTest::newRow("at least 75 dpi")
            << QList<QStringList>{at(colour, 72), colour} << true << "640x200 sRGB 75 92 1x1,1x1,1x1";
        QTest::newRow("progressive page")
            << QList<QStringList>{at(colour, 300) + QStringList{"-interlace", "JPEG"}, at(grey, 300)} << false
            << "320x380 sRGB 300 92 1x1,1x1,1x1";
        // The page is tagged as turned but must keep its stored 210x260, giving 320 + 210 = 530 by
        // 260. Were the turn applied, it would be 260x210 and the result 580x210.
        QTest::newRow("orientation not applied")
            << QList<QStringList>{at(tall, 300) + QStringList{"-orient", "RightTop"}, at(colour, 300)} << true
            << "530x260 sRGB 300 92 1x1,1x1,1x1";
        QTest::newRow("three pages")
            << QList<QStringList>{at(colour, 300), at(grey, 300), at(tall, 300)} << true
            << "830x260 sRGB 300 92 1x1,1x1,1x1";
    }

    // The same page files go through three ways: ImageMagick's join, the direct join, and the
    // library's join that chooses between them. All three outputs must have one digest. The
    // identify check comes before the digests, so a wrong size, colour space or sampling is
    // reported in readable form first.
    void writesWhatImageMagickWrites()
    {
        QFETCH(QList<QStringList>, makes);
        QFETCH(bool, horizontal);
        QFETCH(QString, expected);
        const QString tag = QStringLiteral("case%1").arg(++m_case);
        const QStringList paths = pages(tag, makes);
        const QString reference = file(tag + "-magick.jpg");
        QVERIFY(ImageMagickHelper::joinWithImageMagick(paths, reference, horizontal));
        const QString joined = file(tag + "-joined.jpg");
        // The direct join is told its resolution rather than working it out, so it is taken from
        // the reference. This means the reference has to be written first; the row's expected
        // string then checks the value independently.
        const QString density = identify("%x", reference);
        QVERIFY(JpegJoin::memoryNeed(paths, joined, horizontal) > 0);
        QVERIFY(JpegJoin::join(paths, joined, horizontal, qRound(density.toDouble())));
        QCOMPARE(identify("%wx%h %[colorspace] %x %Q %[jpeg:sampling-factor]", joined), expected);
        QCOMPARE(identify("%U", joined), QStringLiteral("PixelsPerInch"));
        QCOMPARE(digestOf(joined), digestOf(reference));
        // The library's join takes the same way.
        const QString library = file(tag + "-library.jpg");
        QVERIFY(horizontal ? ImageMagickHelper::joinHorizontal(paths, library)
                           : ImageMagickHelper::joinVertical(paths, library));
        QCOMPARE(digestOf(library), digestOf(reference));
    }

    // Refused: the destination keeps its bytes; the library's join gives ImageMagick's result (or,
    // for a damaged page, fails without writing).
    void refusedPagesAreLeftToImageMagick_data()
    {
        // headerTaken says whether memoryNeed() accepts the pages and destination; libraryJoins
        // says whether the library still produces a file after the direct join has refused.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("destinationSuffix");
        QTest::addColumn<bool>("headerTaken");
        QTest::addColumn<bool>("libraryJoins");
        QTest::newRow("CMYK JPEG") << at(colour, 300) + QStringList{"-colorspace", "CMYK"} << "cmyk.jpg" << "jpg"
                                   << false << true;
        QTest::newRow("PNG page") << at(colour, 300) << "page.png" << "jpg" << false << true;
        // Both pages here are ordinary JPEGs. What gets refused is the destination, whose suffix
        // is png.
        QTest::newRow("JPEG named .png") << at(colour, 300) << "named.jpg" << "png" << false << true;
        QTest::newRow("TIFF destination") << at(colour, 300) << "plain.jpg" << "tif" << false << true;
        // Half a JPEG still has a readable header, so memoryNeed() gives a positive figure and
        // only the join itself finds the damage. ImageMagick refuses the page as well, hence no
        // library join.
        QTest::newRow("damaged JPEG") << at(colour, 300) << "cut.jpg" << "jpg" << true << false;
    }

    void refusedPagesAreLeftToImageMagick()
    {
        QFETCH(QStringList, first);
        QFETCH(QString, firstName);
        QFETCH(QString, destinationSuffix);
        QFETCH(bool, headerTaken);
        QFETCH(bool, libraryJoins);
        const QString page = file("refused-" + firstName);
        make(first + QStringList{page});
        // The page is first made whole, then read and written back over itself at half its length.
        // It must be read and closed before reopening, as Truncate empties the file at once.
        if (firstName == "cut.jpg") {
            QFile whole(page);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            whole.close();
            QVERIFY(whole.open(QIODevice::WriteOnly | QIODevice::Truncate));
            whole.write(bytes.left(bytes.size() / 2));
        }
        const QString second = file("refused-second.jpg");
        make(at(colour, 300) + QStringList{second});
        const QStringList paths{page, second};
        const QString destination = file("refused-out-" + QString(QTest::currentDataTag()).replace(' ', '_') + "."
                                         + destinationSuffix);
        // The destination already exists with known bytes, so a join that opened or emptied it
        // before refusing would change the digest taken below.
        QFile earlier(destination);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier file");
        earlier.close();
        const QByteArray before = digestOf(destination);
        QCOMPARE(JpegJoin::memoryNeed(paths, destination, true) > 0, headerTaken);
        QVERIFY(!JpegJoin::join(paths, destination, true, 300));
        QCOMPARE(digestOf(destination), before);
        QCOMPARE(ImageMagickHelper::joinHorizontal(paths, destination), libraryJoins);
        // Two 320x200 pages side by side give 640x200. The units are asked for in inches because
        // the destination may be a PNG, a format that stores its resolution per metre.
        if (libraryJoins)
            QCOMPARE(run("identify", {"-units", "PixelsPerInch", "-format", "%w %h %x", destination}).toStdString(),
                     std::string("640 200 300"));
        else
            QCOMPARE(digestOf(destination), before);
    }

    // On a full disk every join fails: the direct join of JPEG pages and ImageMagick's after it,
    // ImageMagick's of other pages and ImageMagick's called alone. An earlier file under the name
    // keeps its bytes and nothing else is left in the folder.
    void fullDiskFailsTheJoin_data()
    {
        QTest::addColumn<QString>("pageSuffix");
        QTest::addColumn<bool>("imageMagickAlone");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("jpeg pages") << "jpg" << false << false;
        QTest::newRow("jpeg pages over an earlier file") << "jpg" << false << true;
        QTest::newRow("png pages") << "png" << false << false;
        QTest::newRow("imagemagick alone") << "jpg" << true << false;
        QTest::newRow("imagemagick alone over an earlier file") << "jpg" << true << true;
    }
    void fullDiskFailsTheJoin()
    {
        QFETCH(QString, pageSuffix);
        QFETCH(bool, imageMagickAlone);
        QFETCH(bool, earlier);
        const QString tag = QString(QTest::currentDataTag()).replace(' ', '_');
        // The pages must be large and detailed enough for the joined 1200x1800 picture to outgrow
        // the 64 KB disk mounted below; a smaller or plainer picture might fit, and the join would
        // then succeed.
        const QStringList big{"-size", "1200x900", "plasma:", "-depth", "8", "-units", "PixelsPerInch", "-density",
                              "300"};
        QStringList paths;
        // The pages are written to the ordinary temporary folder, before and outside the mount, so
        // only the joined file meets the full disk.
        for (int i = 1; i <= 2; ++i) {
            paths << file(QStringLiteral("full-%1-%2.%3").arg(tag).arg(i).arg(pageSuffix));
            make(QStringList{"-seed", QString::number(i)} + big + QStringList{paths.last()});
        }
        const QString mountPoint = file("full-" + tag);
        QVERIFY(QDir().mkpath(mountPoint));
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        // Set up only once the mount has succeeded, and run on every way out, including a failed
        // QVERIFY, which returns early. MNT_DETACH lets the unmount go through even if something
        // still holds a file open there. A mount left behind would keep the temporary folder from
        // being removed.
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
        const QString destination = mountPoint + "/joined.jpg";
        QByteArray before;
        if (earlier) {
            // This local file hides the member function file() inside the block. It is closed
            // before the digest is taken so that its bytes are on the disk and not in a buffer.
            QFile file(destination);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an earlier file");
            file.close();
            before = digestOf(destination);
        }
        const bool joined = imageMagickAlone ? ImageMagickHelper::joinWithImageMagick(paths, destination, false)
                                             : ImageMagickHelper::joinVertical(paths, destination);
        QVERIFY(!joined);
        // Hidden entries are listed too, so a partly written file under a name starting with a dot
        // would also be caught.
        const QStringList left = QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, earlier ? QStringList{"joined.jpg"} : QStringList());
        if (earlier)
            QCOMPARE(digestOf(destination), before);
    }

    // The coefficients of the whole joined page are held: six bytes a colour pixel, two a grey one,
    // and a page of several scans adds its own.
    void memoryNeedFollowsTheJoinedPage()
    {
        const QStringList big{"-size", "2000x1500", "plasma:", "-depth", "8"};
        const QStringList colourPair = pages("need-colour", {big, big});
        const QStringList greyPair = pages("need-grey", {big + QStringList{"-colorspace", "Gray"},
                                                         big + QStringList{"-colorspace", "Gray"}});
        const QStringList progressive = pages("need-progressive", {big, big + QStringList{"-interlace", "JPEG"}});
        // Two pages of 2000x1500 side by side make 6 million pixels. The needs are divided by this
        // to give bytes per joined pixel, and no join is run, so n.jpg is never written here.
        const double pixels = 2.0 * 2000 * 1500;
        const double colourNeed = JpegJoin::memoryNeed(colourPair, file("n.jpg"), true) / pixels;
        const double greyNeed = JpegJoin::memoryNeed(greyPair, file("n.jpg"), true) / pixels;
        const double progressiveNeed = JpegJoin::memoryNeed(progressive, file("n.jpg"), true) / pixels;
        // Three components of two bytes each make 6 bytes a pixel; the upper bound leaves less
        // than one byte a pixel for everything else. The grey bounds follow in the same way from
        // one component of two bytes.
        QVERIFY2(colourNeed >= 6 && colourNeed < 7, qPrintable(QString::number(colourNeed)));
        QVERIFY2(greyNeed >= 2 && greyNeed < 3, qPrintable(QString::number(greyNeed)));
        // Only the second page is progressive, and it covers half of the joined picture. An extra
        // 1.5 bytes over 6 million pixels is 9 million bytes, or 3 bytes for each of that page's
        // own 3 million pixels.
        QVERIFY2(progressiveNeed >= colourNeed + 1.5, qPrintable(QString::number(progressiveNeed)));
    }
};

QTEST_MAIN(TestJpegJoin)
#include "tst_jpegjoin.moc"
