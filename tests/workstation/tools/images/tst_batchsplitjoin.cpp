// The batch split and join tool: pairs joined and images cut in halves, read back by their flat
// colours; names zero-filled to the sources' base names; listing and booklet order; the mirrored
// export folder; failures listed; cancelling; refused folders.
#include "batchsplitjointool.h"
#include "imagemagickhelper.h"
#include "batchtoolstestsupport.h"
#include "splitjoin.h"
#include "writertesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace BatchToolsTest;

namespace {

// Eight colours are just enough for the split test: image i of four uses palette[2 * i] and
// palette[2 * i + 1], so half number `part` is recognised by palette[part]. A fifth image there
// would need two more entries. Keep the entries well apart, since halves are told from one another
// by colour alone.
const QRgb palette[] = {qRgb(220, 30, 30), qRgb(30, 170, 40), qRgb(30, 60, 220), qRgb(230, 210, 20),
                        qRgb(20, 200, 210), qRgb(200, 40, 200), qRgb(120, 80, 40), qRgb(250, 140, 30)};

// The colour at a fraction of an image's width and height.
QRgb colourAt(const QString &path, double fx, double fy)
{
    // The file is loaded anew on each call, so the result reflects what is on disk at that moment.
    // The fractions must stay below 1: 0.75 of a width of 400 reads column 300, while 1.0 would
    // ask for column 400, one past the last.
    const QImage image(path);
    // A missing or undecodable file gives 0, a fully transparent black, unlike the palette's
    // opaque colours.
    if (image.isNull())
        return 0;
    return image.pixel(int(fx * image.width()), int(fy * image.height()));
}

// A page of one flat colour at dpi: "colour" and "grey" (one component) JPEGs and "png" saved by
// Qt, "cmyk" a JPEG of ink values made by ImageMagick.
bool flatPage(const QString &path, const QString &kind, QRgb colour, QSize size, int dpi)
{
    // QImage::save does not create missing folders, so the page's folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    if (kind == QLatin1String("cmyk")) {
        int code = -1;
        // QColor::name gives "#rrggbb", and with "xc:" in front ImageMagick reads it as a flat
        // canvas of the given -size. The -colorspace comes after the canvas because ImageMagick
        // applies it to images already read. Qt takes no part in writing this page.
        TestTools::run("convert", {"-size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                                   QColor(colour).name(QColor::HexRgb).prepend("xc:"), "-colorspace", "CMYK", "-units",
                                   "PixelsPerInch", "-density", QString::number(dpi), path},
                       &code);
        // The code starts at -1, so a run that never set it counts as a failure too.
        return code == 0;
    }
    // Qt's JPEG writer stores a Grayscale8 image with one component, which is what makes a "grey"
    // page grey in the file. "png" pages take the RGB32 branch like "colour" ones; only the path's
    // suffix sets them apart when they are saved.
    QImage page(size, kind == QLatin1String("grey") ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    page.fill(QColor(colour));
    // Qt keeps resolution in dots per metre, and an inch is 0.0254 m: 300 dpi becomes 11811 and
    // 150 dpi becomes 5906. Rounding loses a little, so resolutions read back later are rounded
    // before they are compared.
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    return page.save(path, nullptr, 95);
}

} // namespace

// Qt Test runs the private slots in their declared order after initTestCase, and a slot called
// x_data supplies the rows for x. The tests share one temporary folder but keep to subfolders of
// their own, so none sees another's outputs. Most go the same way: make source pages, run the tool
// through runTool, then check the toast, the list of files and the colours.
class TestBatchSplitJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numberedNames_data();
    void numberedNames();
    void bookletPages_data();
    void bookletPages();
    void fiveImagesJoinInPairs_data();
    void fiveImagesJoinInPairs();
    void joinedNamesKeepTheSourcesWidth();
    void joinedPagesKeepTheirKindDensityAndColours_data();
    void joinedPagesKeepTheirKindDensityAndColours();
    void splitInListingOrBookletOrder_data();
    void splitInListingOrBookletOrder();
    void subfoldersMirrorTheirPathsAndLinksAreSkipped();
    void unreadableImagesAreListedTheOthersDone();
    void cancelFinishesThePairInHandThenACleanRun();
    void refusedFoldersChangeNothing();
    void partsOfAKilledSplitAreRemoved();
    void fullDiskFailsTheJoinWithItsMessage();
    void splitReplacesOutputsKeepingTheirProtections();
    void aLinkPlantedUnderTheOutputFolderTakesNoHalf();
    void failingFolderFlushFailsTheSplit();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Runs join or split in a fresh window; the toasts.
    QList<vorn::ToastRecord> runTool(bool split, const QString &root, const QString &target, int direction = 1,
                                     bool recursive = false, bool bookOrder = false);

    // Removed with all its contents when the test object is destroyed, so whatever is mounted or
    // linked below it has to be dealt with by the test that made it.
    QTemporaryDir m_dir;
};

void TestBatchSplitJoin::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Done once, before any test opens a tool that may read or write through the library.
    ImageMagickHelper::initImageLibrary(nullptr);
}

// Drives the real window: the fields and buttons are set as an operator would set them, then the
// button is clicked. The toasts are collected as soon as click() returns, so the tests count on
// the whole job having ended by then. Direction 1 picks the horizontal button and any other value
// the vertical one.
QList<vorn::ToastRecord> TestBatchSplitJoin::runTool(bool split, const QString &root, const QString &target,
                                                     int direction, bool recursive, bool bookOrder)
{
    BatchSplitJoinTool tool;
    // The object names must match those in the tool's form: findChild returns null for an unknown
    // name, and the result is used at once.
    tool.findChild<QLineEdit *>("edit_srcpath")->setText(root);
    tool.findChild<QLineEdit *>("edit_dstpath")->setText(target);
    tool.findChild<QRadioButton *>(direction == 1 ? "radioButton_hor" : "radioButton_ver")->setChecked(true);
    tool.findChild<QCheckBox *>("checkBox_subdir")->setChecked(recursive);
    // Has to exist, with its answer set, before the click, because the question comes up while the
    // click is being handled. Only a split asks one: Ok means booklet order and Cancel means
    // listing order, not giving up the split.
    UiHelper::TestPrompter prompter;
    if (split)
        prompter.answerQuestion(bookOrder ? QMessageBox::Ok : QMessageBox::Cancel);
    button(&tool, split ? "btn_split" : "btn_join")->click();
    if (split) {
        const QList<vorn::PromptRecord> prompts = prompter.prompts();
        // QVERIFY leaves a function with a bare return, which does not compile in one that returns
        // a list, so a missing question is reported in the log and the toasts are still handed
        // back.
        if (prompts.size() != 1 || prompts.first().text != QStringLiteral("是否执行书籍排序？"))
            qWarning("the booklet question was not asked");
    }
    return prompter.toasts();
}

// The width comes from the base name's length, whether it holds digits or letters: "scan" has four
// characters, so 3 becomes 0003. "001" asks for three digits, but 1000 keeps its four, as numbers
// are filled and never cut. The suffix is the part after the last dot, in its own case.
void TestBatchSplitJoin::numberedNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("letter names") << 1 << "a.jpg" << "1.jpg";
    QTest::newRow("zero filled") << 1 << "0001.jpg" << "0001.jpg";
    QTest::newRow("longer number kept") << 1000 << "001.TIF" << "1000.TIF";
    QTest::newRow("base up to the first dot") << 3 << "scan.001.tif" << "0003.tif";
}

void TestBatchSplitJoin::numberedNames()
{
    QFETCH(int, number);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(SplitJoin::numberedName(number, source), expected);
}

// The two pages on an image add up to 2 * count + 1, and the side holding the higher one
// alternates. With four images that is 9: 8 and 1, 2 and 7, 6 and 3, 4 and 5. With two images it
// is 5: 4 and 1, 2 and 3.
void TestBatchSplitJoin::bookletPages_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("four sheets' sides") << 4 << QList<int>{8, 1, 2, 7, 6, 3, 4, 5};
    QTest::newRow("two") << 2 << QList<int>{4, 1, 2, 3};
}

void TestBatchSplitJoin::bookletPages()
{
    QFETCH(int, count);
    QFETCH(QList<int>, pages);
    QList<int> got;
    // The image index counts from 0 while the page numbers count from 1. The pairs are laid end to
    // end, so a swap of first and second shows up as well as a wrong number.
    for (int i = 0; i < count; ++i)
        got << SplitJoin::bookPages(i, count).first << SplitJoin::bookPages(i, count).second;
    QCOMPARE(got, pages);
}

void TestBatchSplitJoin::fiveImagesJoinInPairs_data()
{
    QTest::addColumn<int>("direction");
    QTest::newRow("side by side") << 1;
    QTest::newRow("one above the other") << 0;
}

// a+b give 1.jpg and c+d 2.jpg in export/<root name>; e is left alone without a message.
void TestBatchSplitJoin::fiveImagesJoinInPairs()
{
    QFETCH(int, direction);
    // The direction is part of the folder names because both rows run in the same temporary
    // folder, and leftovers of the first would spoil the second's file list.
    const QString root = path(QStringLiteral("join%1/scan").arg(direction));
    const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    // Both halves get the same colour, which makes a flat page of 200x300; a joined page then has
    // just two colours, one from each source.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(twoColourPage(root + "/" + names.at(i), palette[i], palette[i], 1, 200, 300));
    const QString target = path(QStringLiteral("join%1-out").arg(direction));
    QVERIFY(QDir().mkpath(target));
    const QList<vorn::ToastRecord> toasts = runTool(false, root, target, direction);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, QStringLiteral("图像合并完成"));
    QCOMPARE(toasts.first().textColor, QStringLiteral("#0000FF"));
    QCOMPARE(filesBelow(target), (QStringList{"scan/1.jpg", "scan/2.jpg"}));
    for (int k = 0; k < 2; ++k) {
        const QString joined = target + QStringLiteral("/scan/%1.jpg").arg(k + 1);
        QCOMPARE(QImage(joined).size(), direction == 1 ? QSize(400, 300) : QSize(200, 600));
        // A quarter and three quarters along are the centres of the two pages: columns 100 and 300
        // of a 400 wide page, or rows 150 and 450 of a 600 high one. Sampling there keeps clear of
        // JPEG blur at the seam.
        const QRgb first = direction == 1 ? colourAt(joined, 0.25, 0.5) : colourAt(joined, 0.5, 0.25);
        const QRgb second = direction == 1 ? colourAt(joined, 0.75, 0.5) : colourAt(joined, 0.5, 0.75);
        // Pair k is made of images 2k and 2k + 1, so 2.jpg must show palette[2] and then
        // palette[3]. This checks the order within the pair as well as which images were paired.
        QVERIFY(near(first, palette[2 * k]));
        QVERIFY(near(second, palette[2 * k + 1]));
    }
}

void TestBatchSplitJoin::joinedNamesKeepTheSourcesWidth()
{
    const QString root = path("zeros/scan");
    QVERIFY(twoColourPage(root + "/0001.jpg", palette[0], palette[0]));
    QVERIFY(twoColourPage(root + "/0002.jpg", palette[1], palette[1]));
    const QString target = path("zeros-out");
    QVERIFY(QDir().mkpath(target));
    runTool(false, root, target);
    // The pair's number is 1, filled to the four digits of the source names. With plain numbering
    // the file would be 1.jpg.
    QCOMPARE(filesBelow(target), QStringList{"scan/0001.jpg"});
}

void TestBatchSplitJoin::joinedPagesKeepTheirKindDensityAndColours_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<QRgb>>("colours");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("dpis");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected"); // identify: format, size, colour space, JPEG quality
    QTest::addColumn<int>("dpi");
    const QRgb grey1 = qRgb(90, 90, 90);
    const QRgb grey2 = qRgb(200, 200, 200);
    const QSize page(200, 300);
    QTest::newRow("colour pair") << QStringList{"colour", "colour"} << QList<QRgb>{palette[0], palette[1]}
                                 << QList<QSize>{page, page} << QList<int>{300, 300} << 1 << "1.jpg"
                                 << "JPEG 400x300 sRGB 92" << 300;
    // Differs in three ways at once: one grey page makes the result colour, 200 and 300 dpi give
    // 300, and heights of 300 and 200 give 300 with an empty area below the second page.
    QTest::newRow("grey and a shorter colour page") << QStringList{"grey", "colour"} << QList<QRgb>{grey1, palette[2]}
                                                    << QList<QSize>{page, QSize(200, 200)} << QList<int>{200, 300} << 1
                                                    << "1.jpg" << "JPEG 400x300 sRGB 92" << 300;
    QTest::newRow("two grey pages one above the other") << QStringList{"grey", "grey"} << QList<QRgb>{grey1, grey2}
                                                        << QList<QSize>{page, page} << QList<int>{150, 150} << 0
                                                        << "1.jpg" << "JPEG 200x600 Gray 92" << 150;
    QTest::newRow("CMYK page, left to ImageMagick") << QStringList{"cmyk", "colour"}
                                                    << QList<QRgb>{palette[2], palette[3]} << QList<QSize>{page, page}
                                                    << QList<int>{300, 300} << 1 << "1.jpg" << "JPEG 400x300 sRGB 92"
                                                    << 300;
    // The output takes the suffix of the first page, a.png, although the second is a JPEG. A PNG
    // has no JPEG quality; the 92 is what identify prints when an image carries none.
    QTest::newRow("PNG first, a PNG by ImageMagick") << QStringList{"png", "colour"}
                                                     << QList<QRgb>{palette[4], palette[5]} << QList<QSize>{page, page}
                                                     << QList<int>{300, 300} << 0 << "1.png" << "PNG 200x600 sRGB 92"
                                                     << 300;
}

// Pairs of every kind through the tool: the joined page has the pages' size, their largest
// resolution, grey only when both pages are, and each half its page's colour.
void TestBatchSplitJoin::joinedPagesKeepTheirKindDensityAndColours()
{
    QFETCH(QStringList, kinds);
    QFETCH(QList<QRgb>, colours);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<int>, dpis);
    QFETCH(int, direction);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QFETCH(int, dpi);
    // The function is called once for each row, and the static counter lives through those calls,
    // giving folders kinds1, kinds2 and so on.
    static int cases = 0;
    const QString tag = QStringLiteral("kinds%1").arg(++cases);
    const QString root = path(tag + "/scan");
    for (int i = 0; i < 2; ++i) {
        // The names a and b fix the listing order, so kinds.at(0) is the left or upper page.
        // One-letter names also keep the output number one digit wide.
        const QString name = QStringLiteral("%1.%2").arg(QChar('a' + i)).arg(kinds.at(i) == "png" ? "png" : "jpg");
        QVERIFY(flatPage(root + "/" + name, kinds.at(i), colours.at(i), sizes.at(i), dpis.at(i)));
    }
    const QString target = path(tag + "-out");
    QVERIFY(QDir().mkpath(target));
    const QList<vorn::ToastRecord> toasts = runTool(false, root, target, direction);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, QStringLiteral("图像合并完成"));
    QCOMPARE(filesBelow(target), QStringList{"scan/" + output});
    const QString joined = target + "/scan/" + output;
    QCOMPARE(run("identify", {"-format", "%m %wx%h %[colorspace] %Q", joined}), expected);
    // A PNG stores its resolution per metre; with -units identify gives it per inch. 11811 per
    // metre comes back as slightly under 300, hence the rounding.
    QCOMPARE(qRound(run("identify", {"-units", "PixelsPerInch", "-format", "%x", joined}).toDouble()), dpi);
    for (int i = 0; i < 2; ++i) {
        // The middle of each page's own area.
        const double along = 0.25 + 0.5 * i;
        const double fx = direction == 1 ? along : 0.5;
        // Side by side, a shorter page starts at the top of the joined one, so its centre is found
        // from its own height: 0.5 * 200 / 300 is a third of the way down, row 100 of 300. The
        // 300.0 is the height of the joined page in the side by side rows.
        const double fy = direction == 1 ? 0.5 * sizes.at(i).height() / 300.0 : along;
        QVERIFY2(near(colourAt(joined, fx, fy), colours.at(i)),
                 qPrintable(QColor(colourAt(joined, fx, fy)).name() + " for " + QColor(colours.at(i)).name()));
    }
    // Column 300, row 285 lies under a second page only 200 high, where the joined page must be
    // filled with white.
    if (sizes.at(1).height() < 300)
        QVERIFY(near(colourAt(joined, 0.75, 0.95), qRgb(255, 255, 255)));
}

void TestBatchSplitJoin::splitInListingOrBookletOrder_data()
{
    QTest::addColumn<bool>("bookOrder");
    QTest::addColumn<int>("direction");
    QTest::newRow("listing, left and right") << false << 1;
    QTest::newRow("booklet, left and right") << true << 1;
    QTest::newRow("booklet, top and bottom") << true << 0;
}

// Four images with flat halves: in listing order the parts are numbered 1..8 in turn; in booklet
// order the image parts are (8, 1), (2, 7), (6, 3), (4, 5).
void TestBatchSplitJoin::splitInListingOrBookletOrder()
{
    QFETCH(bool, bookOrder);
    QFETCH(int, direction);
    const QString tag = QStringLiteral("split%1%2").arg(bookOrder).arg(direction);
    const QString root = path(tag + "/scan");
    // Image i carries colours 2i and 2i + 1 on its halves, so no two of the eight halves look
    // alike. The names run from 0001 to 0004, which makes the outputs four digits wide as well.
    for (int i = 0; i < 4; ++i)
        QVERIFY(twoColourPage(root + QStringLiteral("/%1.png").arg(i + 1, 4, 10, QLatin1Char('0')), palette[2 * i],
                              palette[2 * i + 1], direction));
    const QString target = path(tag + "-out");
    QVERIFY(QDir().mkpath(target));
    const QList<vorn::ToastRecord> toasts = runTool(true, root, target, direction, false, bookOrder);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, QStringLiteral("图像分割完成"));
    QStringList expectedFiles;
    for (int m = 1; m <= 8; ++m)
        expectedFiles << QStringLiteral("scan/%1.png").arg(m, 4, 10, QLatin1Char('0'));
    QCOMPARE(filesBelow(target), expectedFiles);
    // Entry `part` is the output number expected for that half, counting the halves in listing
    // order. In booklet order part 0, the first half of 0001.png, must be in 0008.png, and part 7,
    // the second half of 0004.png, in 0005.png.
    const QList<int> pages = bookOrder ? QList<int>{8, 1, 2, 7, 6, 3, 4, 5} : QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    for (int part = 0; part < 8; ++part) {
        const QString file = target + QStringLiteral("/scan/%1.png").arg(pages.at(part), 4, 10, QLatin1Char('0'));
        // The sources are 400x300, so a cut down the middle leaves 200x300 and a cut across leaves
        // 400x150.
        QCOMPARE(QImage(file).size(), direction == 1 ? QSize(200, 300) : QSize(400, 150));
        QVERIFY(near(colourAt(file, 0.5, 0.5), palette[part]));
        QCOMPARE(qRound(run("identify", {"-units", "PixelsPerInch", "-format", "%x", file}).toDouble()), 300);
    }
}

// Images of root/A go to export/A, those of the root to export/<root name>; a folder with one image
// joins nothing and its subfolders are still walked; links leaving the root are not followed.
void TestBatchSplitJoin::subfoldersMirrorTheirPathsAndLinksAreSkipped()
{
    const QString root = path("tree/scan");
    QVERIFY(twoColourPage(root + "/1.jpg", palette[0], palette[0]));
    QVERIFY(twoColourPage(root + "/2.jpg", palette[1], palette[1]));
    QVERIFY(twoColourPage(root + "/A/1.jpg", palette[2], palette[2]));
    QVERIFY(twoColourPage(root + "/A/B/1.jpg", palette[3], palette[3]));
    QVERIFY(twoColourPage(root + "/A/B/2.jpg", palette[4], palette[4]));
    QVERIFY(twoColourPage(path("tree/elsewhere/1.jpg"), palette[5], palette[5]));
    QVERIFY(twoColourPage(path("tree/elsewhere/2.jpg"), palette[6], palette[6]));
    QVERIFY(QFile::link(path("tree/elsewhere"), root + "/away"));
    // This link leads back to the root from inside it; a walk that followed it would come round to
    // the same folders again and again.
    QVERIFY(QFile::link(root, root + "/A/loop"));
    const QString target = path("tree-out");
    QVERIFY(QDir().mkpath(target));
    runTool(false, root, target, 1, true);
    // A/1.jpg must be missing, as folder A has a single image and so no pair, and nothing may come
    // from the "away" link. Folder B below A still gets its joined page.
    QCOMPARE(filesBelow(target), (QStringList{"A/B/1.jpg", "scan/1.jpg"}));
    QVERIFY(near(colourAt(target + "/A/B/1.jpg", 0.25, 0.5), palette[3]));
}

// An image the library cannot read fails that image (or pair) only: listed, and the walk goes on.
void TestBatchSplitJoin::unreadableImagesAreListedTheOthersDone()
{
    const QString root = path("bad/scan");
    QVERIFY(twoColourPage(root + "/1.jpg", palette[0], palette[1]));
    QVERIFY(twoColourPage(root + "/4.jpg", palette[2], palette[3]));
    // The damaged files sit between the two good ones, so the split has to get past them to reach
    // 4.jpg, and in the join they spoil both pairs.
    QVERIFY(damagedCopies(root, "1.jpg", "2.jpg", "3.jpg"));
    const QString target = path("bad-out");
    QVERIFY(QDir().mkpath(target));

    QList<vorn::ToastRecord> toasts = runTool(true, root, target);
    QCOMPARE(toasts.size(), 1);
    // The heading runs straight into the first entry with no line break; breaks come only between
    // entries, and none follows the last.
    QCOMPARE(toasts.first().message, QStringLiteral("图像分割失败") + QStringLiteral("分割失败： ") + root + "/2.jpg\n"
                                         + QStringLiteral("分割失败： ") + root + "/3.jpg");
    // The colour is the same blue as for a finished job. Red is used for a cancelled run and for
    // refused folders.
    QCOMPARE(toasts.first().textColor, QStringLiteral("#0000FF"));
    // Listing order numbers only the images that were split.
    QCOMPARE(filesBelow(target), (QStringList{"scan/1.jpg", "scan/2.jpg", "scan/3.jpg", "scan/4.jpg"}));
    // 1.jpg gives outputs 1 and 2, the two damaged images use up no numbers, and so 4.jpg gives 3
    // and 4. Output 3 is its left half, palette[2].
    QVERIFY(near(colourAt(target + "/scan/3.jpg", 0.5, 0.5), palette[2]));

    // A separate export folder, so that the four split outputs do not hide whether the join wrote
    // anything.
    const QString joined = path("bad-join");
    QVERIFY(QDir().mkpath(joined));
    toasts = runTool(false, root, joined);
    // The pairs are fixed by the listing before reading shows which images are bad: 1 with 2 and 3
    // with 4. The good 1.jpg and 4.jpg are not paired with each other instead.
    QCOMPARE(toasts.first().message, QStringLiteral("图像合并失败") + QStringLiteral("失败：") + root + "/1.jpg&" + root
                                         + "/2.jpg\n" + QStringLiteral("失败：") + root + "/3.jpg&" + root + "/4.jpg");
    QCOMPARE(filesBelow(joined), QStringList());
}

// Cancel while the first pair is in hand: that pair is written, the rest of the folder and the
// subfolders are skipped, the dialog says it is cancelling, the toast says "已取消"; the next run
// starts clean.
void TestBatchSplitJoin::cancelFinishesThePairInHandThenACleanRun()
{
    const QString root = path("cancel/scan");
    for (const QString &name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "A/1.jpg", "A/2.jpg"})
        QVERIFY(twoColourPage(root + "/" + name, palette[0], palette[1]));
    const QString target = path("cancel-out");
    QVERIFY(QDir().mkpath(target));
    // One worker: the pair in hand is the only one in work.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    // The pool is shared by the whole process, so the earlier limit is kept and put back after the
    // cancelled run.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    {
        BatchSplitJoinTool tool;
        tool.findChild<QLineEdit *>("edit_srcpath")->setText(root);
        tool.findChild<QLineEdit *>("edit_dstpath")->setText(target);
        tool.findChild<QCheckBox *>("checkBox_subdir")->setChecked(true);
        CancelWhenShown canceller;
        // A direct connection runs the lambda inside the emit, in the emitting thread, so the job
        // cannot go on until holdJob() returns. With a queued connection the job would run ahead
        // and further pairs could be written before the cancel.
        connect(&tool, &BatchSplitJoinTool::processUpdata, &tool, [&canceller] { canceller.holdJob(); },
                Qt::DirectConnection);
        UiHelper::TestPrompter prompter;
        button(&tool, "btn_join")->click();
        QVERIFY(canceller.released);
        QCOMPARE(canceller.textAfterCancel, QStringLiteral("正在取消，请等待..."));
        QCOMPARE(prompter.toasts().size(), 1);
        QCOMPARE(prompter.toasts().first().message, QStringLiteral("已取消"));
        QCOMPARE(prompter.toasts().first().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(filesBelow(target), QStringList{"scan/1.jpg"});
        // The flag outlives the window, so it must be down again when a run ends; left up, it
        // would carry the cancel over to the next run.
        QVERIFY(!splitJoinCanceled);
    }
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    const QList<vorn::ToastRecord> toasts = runTool(false, root, target, 1, true);
    QCOMPARE(toasts.first().message, QStringLiteral("图像合并完成"));
    // The second run uses the same export folder, where scan/1.jpg already lies from the cancelled
    // one. It is written under the same name again, not numbered on beside it.
    QCOMPARE(filesBelow(target), (QStringList{"A/1.jpg", "scan/1.jpg", "scan/2.jpg"}));
}

// A split killed before it placed its halves leaves them under their passing names: the next split
// into that folder removes them.
void TestBatchSplitJoin::partsOfAKilledSplitAreRemoved()
{
    const QString root = path("killed/scan");
    QVERIFY(twoColourPage(root + "/0001.png", palette[0], palette[1]));
    const QString target = path("killed-out");
    QVERIFY(QDir().mkpath(target + "/scan"));
    for (const QString &name : {".splitjoin-0-0.png", ".splitjoin-5-1.png"}) {
        QFile part(target + "/scan/" + name);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("half a part");
    }
    const QList<vorn::ToastRecord> toasts = runTool(true, root, target, 1, false);
    QCOMPARE(toasts.first().message, QStringLiteral("图像分割完成"));
    // Names starting with a dot are left out of a listing unless QDir::Hidden is given, so without
    // it the leftover parts would go unnoticed.
    QCOMPARE(QDir(target + "/scan").entryList(QDir::Files | QDir::Hidden), (QStringList{"0001.png", "0002.png"}));
}

void TestBatchSplitJoin::refusedFoldersChangeNothing()
{
    const QString root = path("refused/scan");
    QVERIFY(twoColourPage(root + "/1.jpg", palette[0], palette[1]));
    QVERIFY(twoColourPage(root + "/2.jpg", palette[0], palette[1]));
    QVERIFY(QDir().mkpath(root + "/inside"));
    // Taken before the refused runs, to compare the file contents afterwards and not just the
    // names.
    const QMap<QString, QByteArray> sources{{"1.jpg", digestOf(root + "/1.jpg")}, {"2.jpg", digestOf(root + "/2.jpg")}};
    struct Case
    {
        QString source;
        QString target;
        QString toast;
    };
    const QList<Case> cases{
        {QString(), path("refused"), QStringLiteral("图像目录不存在")},
        {path("refused/none"), path("refused"), QStringLiteral("图像目录不存在")},
        {root, QString(), QStringLiteral("导出目录不存在")},
        {root, path("refused/none"), QStringLiteral("导出目录不存在")},
        {root, root, QStringLiteral("导出目录不能是图像目录或其子目录")},
        {root, root + "/inside", QStringLiteral("导出目录不能是图像目录或其子目录")},
        // The root's images would go to <export>/scan: the image folder itself.
        {root, path("refused"), QStringLiteral("导出目录下与图像目录同名的目录就是图像目录本身，请另选导出目录")},
    };
    for (const Case &c : cases) {
        // Join and split must refuse the same folders with the same words, so each case goes
        // through both buttons.
        for (bool split : {false, true}) {
            const QList<vorn::ToastRecord> toasts = runTool(split, c.source, c.target);
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts.first().message, c.toast);
            QCOMPARE(toasts.first().textColor, QStringLiteral("#FF0000"));
        }
    }
    QCOMPARE(filesBelow(path("refused")), (QStringList{"scan/1.jpg", "scan/2.jpg"}));
    QCOMPARE(digestOf(root + "/1.jpg"), sources.value("1.jpg"));
    // A dismissed chooser leaves the field as it was.
    BatchSplitJoinTool tool;
    auto *field = tool.findChild<QLineEdit *>("edit_srcpath");
    field->setText(root);
    UiHelper::TestPrompter prompter;
    // An empty path is what a file dialog returns when it is dismissed.
    prompter.answerPath(QString());
    button(&tool, "btn_load_src")->click();
    QCOMPARE(field->text(), root);
    // This folder is one that a run refuses together with this root, yet the chooser enters it in
    // the field: the check belongs to the run, not to the choice.
    prompter.answerPath(path("refused"));
    button(&tool, "btn_load_target")->click();
    QCOMPARE(tool.findChild<QLineEdit *>("edit_dstpath")->text(), path("refused"));
}

// An export folder on a full disk: each pair fails, JPEG pages (joined by libjpeg, then by
// ImageMagick) and PNG pages (by ImageMagick) alike; the operator is told which, and no file, whole
// or broken, is left there.
void TestBatchSplitJoin::fullDiskFailsTheJoinWithItsMessage()
{
    const QString root = path("fulljoin/scan");
    QVERIFY(QDir().mkpath(root));
    for (const QString &name : {"1.jpg", "2.jpg", "3.png", "4.png"}) {
        int code = -1;
        // Plasma is full of fine variation and compresses badly, so the joined pages outgrow the
        // small disk; flat pages could fit. The seed, taken from the name's first digit, makes the
        // images differ from one another but come out the same in each run.
        TestTools::run("convert", {"-seed", name.left(1), "-size", "1000x800", "plasma:", "-depth", "8", "-units",
                                   "PixelsPerInch", "-density", "300", root + "/" + name},
                       &code);
        QCOMPARE(code, 0);
    }
    const QString target = path("fulljoin-out");
    QVERIFY(QDir().mkpath(target));
    // Only the export folder becomes the 64 KiB disk; the sources stay outside it and remain
    // readable. Mounting takes privileges an ordinary user lacks, so the test is skipped there.
    if (::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    // Made only once the mount has succeeded, and run on any way out, including a failed check.
    // MNT_DETACH takes the mount off the tree even if something still holds it open, so the
    // temporary folder can be removed. The last check runs before it and still sees the small
    // disk's contents.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(target).constData(), MNT_DETACH); });
    const QList<vorn::ToastRecord> toasts = runTool(false, root, target);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, QStringLiteral("图像合并失败") + QStringLiteral("失败：") + root + "/1.jpg&" + root
                                         + "/2.jpg\n" + QStringLiteral("失败：") + root + "/3.png&" + root + "/4.png");
    QCOMPARE(filesBelow(target), QStringList());
}

// Halves that replace earlier outputs take their permissions: a private output stays private, a
// read-only one read-only, and both show the new halves.
// A link another user put in the export folder under the output folder's name takes no half: the
// split says it failed, and the folder the link leads to stays empty.
void TestBatchSplitJoin::aLinkPlantedUnderTheOutputFolderTakesNoHalf()
{
    const QString root = path("linked/scan");
    QVERIFY(twoColourPage(root + "/0001.png", palette[0], palette[1]));
    const QString other = path("linked-other");
    QVERIFY(QDir().mkpath(other) && QDir().mkpath(path("linked-out")));
    // The split would make export/scan for its halves; here that name already exists and leads to
    // another folder.
    QVERIFY(QFile::link(other, path("linked-out/scan")));
    const QList<vorn::ToastRecord> toasts = runTool(true, root, path("linked-out"), 1, false);
    // Hidden entries are listed too, so a part left under a dot name would also be caught, not
    // just a finished half.
    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(toasts.size(), 1);
    QVERIFY2(toasts.first().message.startsWith(QStringLiteral("图像分割失败")), qPrintable(toasts.first().message));
}

void TestBatchSplitJoin::splitReplacesOutputsKeepingTheirProtections()
{
    const QString root = path("modes/scan");
    QVERIFY(twoColourPage(root + "/0001.png", palette[0], palette[1]));
    const QString out = path("modes-out/scan");
    QVERIFY(QDir().mkpath(out));
    // 0600 is readable by its owner only, and 0444 is writable by nobody; the two together cover
    // keeping a file private and replacing one that cannot be opened for writing by an ordinary
    // user.
    const QList<QPair<QString, int>> earlier{{"0001.png", 0600}, {"0002.png", 0444}};
    for (const auto &file : earlier) {
        QFile old(out + "/" + file.first);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier output");
        old.close();
        // The mode is set after the file is written and closed, since an ordinary user could not
        // open a 0444 file to fill it.
        QCOMPARE(::chmod(QFile::encodeName(old.fileName()).constData(), file.second), 0);
    }
    const QList<vorn::ToastRecord> toasts = runTool(true, root, path("modes-out"), 1, false);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().message, QStringLiteral("图像分割完成"));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"0001.png", "0002.png"}));
    for (int k = 0; k < 2; ++k) {
        const QString file = out + "/" + earlier.at(k).first;
        QCOMPARE(TestTools::modeOf(file), earlier.at(k).second);
        // Reading the colours proves the old text was really replaced: the left half in 0001.png
        // and the right one in 0002.png. Correct modes alone would also be found on files left
        // untouched.
        QVERIFY(near(colourAt(file, 0.5, 0.5), palette[k]));
    }
}

// A folder flush that fails (as on a failing disk) fails the split with its message, and the
// earlier outputs stay as they were, with no part left beside them.
void TestBatchSplitJoin::failingFolderFlushFailsTheSplit()
{
    if (!WriterTesting::syncFailuresInjectable())
        QSKIP("runs with the failsync library preloaded");
    const QString root = path("flush/scan");
    QVERIFY(twoColourPage(root + "/0001.png", palette[0], palette[1]));
    const QString out = path("flush-out/scan");
    QVERIFY(QDir().mkpath(out));
    for (const QString &name : {"0001.png", "0002.png"}) {
        QFile old(out + "/" + name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier output");
    }
    QList<vorn::ToastRecord> toasts;
    {
        // The inner block limits the failing flushes to this one run, so the checks below are made
        // without them.
        WriterTesting::FailingSync failing("folders", path("flush-out"));
        toasts = runTool(true, root, path("flush-out"), 1, false);
    }
    QCOMPARE(toasts.size(), 1);
    // The message names the source image, not the outputs that could not be put in place.
    QCOMPARE(toasts.first().message, QStringLiteral("图像分割失败") + QStringLiteral("分割失败： ") + root + "/0001.png");
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"0001.png", "0002.png"}));
    // Both outputs are compared, because a split that replaced one half and then failed would
    // leave a mixed pair behind.
    for (const QString &name : {"0001.png", "0002.png"})
        QCOMPARE(WriterTesting::contentOf(out + "/" + name), QByteArray("an earlier output"));
}

// Supplies a main() with the application object that the tool's widgets need. The moc file is
// included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestBatchSplitJoin)
#include "tst_batchsplitjoin.moc"
