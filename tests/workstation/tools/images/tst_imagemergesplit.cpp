// The image merge and split dialogs on real folders: joins and parts checked by identify and
// pixel probes of flat-colour images.
#include "imagemagickhelper.h"
#include "imagemergedialog.h"
#include "imagesplitdlg.h"
#include "imagetoolstestsupport.h"
#include "uihelper.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ImageToolsTest;

namespace {

// Reads the text the list view's model hands out, row by row, so a test compares the order the
// user sees and not the order of files on disk.
QStringList rowsOf(const ImageMergeDialog &dialog)
{
    QStringList names;
    const QAbstractItemModel *model = child<QListView>(&dialog, "listView")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Ticks rows in the order the names are given, which need not be the row order. Each name must
// match exactly one row. A mismatch aborts through qFatal, because a QVERIFY here would only
// return from this helper and let the calling test go on.
void tick(ImageMergeDialog &dialog, const QStringList &names)
{
    auto *model = qobject_cast<QStandardItemModel *>(child<QListView>(&dialog, "listView")->model());
    for (const QString &name : names) {
        const QList<QStandardItem *> found = model->findItems(name);
        if (found.size() != 1)
            qFatal("no row %s", qPrintable(name));
        found.first()->setCheckState(Qt::Checked);
    }
}

// Presses the button with a real mouse event, which is delivered before the call returns, so
// callers check toasts, files and the dialog's state straight afterwards.
void confirm(QDialog &dialog)
{
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_confirm"), Qt::LeftButton);
}

} // namespace

// Each slot builds its own folder below one shared temporary directory, opens a dialog on it,
// drives the widgets by object name and then checks toasts and files. The _data slots supply the
// rows for the test of the same name.
class TestImageMergeSplit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mergeListsImagesByName();
    void mergeJoinsTheTickedImages_data();
    void mergeJoinsTheTickedImages();
    void mergeNamesTheOutputAfterTheFirstName();
    void mergeRefusals_data();
    void mergeRefusals();
    void mergeFailureIsTold();

    void splitOpensInTheMiddle();
    void splitWritesTheTwoParts_data();
    void splitWritesTheTwoParts();
    void splitKeepsAPixelForTheSecondPart();
    void splitOfABrokenImageShowsNoDialog_data();
    void splitOfABrokenImageShowsNoDialog();
    void splitFailureIsTold();
    void splitOntoATakenNameKeepsTheFile_data();
    void splitOntoATakenNameKeepsTheFile();
    void splitPreviewShowsTheLine();

private:
    // Returns an empty folder of that name; whatever an earlier test or data row left there is
    // gone.
    QString folder(const QString &name);
    // Writes a fixture image and returns its full path. Tests give a second colour only when they
    // need to tell the left part from the right.
    QString image(const QString &folder, const QString &name, int w, int h, QColor left, QColor right = QColor(),
                  int dpi = 300);

    // Lives as long as the test object and is deleted with everything in it, so single tests don't
    // clean up their folders.
    QTemporaryDir m_dir;
    // Records the toasts of the current test; replaced for every test function and data row.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
};

void TestImageMergeSplit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ImageMagickHelper::initImageLibrary(nullptr);
}

void TestImageMergeSplit::init()
{
    // QtTest runs this before every data row too, so toasts() starts empty and the tests can
    // demand exactly one toast.
    m_prompter = std::make_unique<UiHelper::TestPrompter>();
}

void TestImageMergeSplit::cleanup()
{
    // Destroys the prompter before the next init(). The assignment there builds the new object
    // before it drops the old one, so without this reset two would exist at once.
    m_prompter.reset();
}

QString TestImageMergeSplit::folder(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // Data rows share a folder name. Without this, the a-1.jpg of the first "join" row would still
    // be there for the second, and the merge would be refused because the name is taken.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString TestImageMergeSplit::image(const QString &folder, const QString &name, int w, int h, QColor left,
                                   QColor right, int dpi)
{
    const QString path = folder + QLatin1Char('/') + name;
    // Stops the whole run, since every later check would fail for a reason that has nothing to do
    // with the dialogs.
    if (!writeImage(path, w, h, left, right, dpi))
        qFatal("fixture %s not written", qPrintable(name));
    return path;
}

void TestImageMergeSplit::mergeListsImagesByName()
{
    const QString dir = folder("list");
    // Written out of order and in mixed case: a case-sensitive sort would put C.png before a.jpg,
    // and a case-sensitive filter on extensions could drop d.TIF.
    for (const QString &name : {"b.jpg", "a.jpg", "C.png", "d.TIF"})
        image(dir, name, 10, 10, Qt::red);
    // Neither a file of another type nor a directory with an image's name may show up as a row.
    QFile(dir + "/notes.txt").open(QIODevice::WriteOnly);
    QDir(dir).mkdir("e.jpg");
    ImageMergeDialog dialog(dir);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("图像拼接"));
    QCOMPARE(rowsOf(dialog), (QStringList{"a.jpg", "b.jpg", "C.png", "d.TIF"}));
    auto *model = qobject_cast<QStandardItemModel *>(child<QListView>(&dialog, "listView")->model());
    QVERIFY(model->item(0)->isCheckable());
    QVERIFY(!model->item(0)->isEditable());
    QCOMPARE(model->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(child<QRadioButton>(&dialog, "radio_hor")->isChecked());
    QCOMPARE(child<QPushButton>(&dialog, "btn_confirm")->property("state").toString(), QStringLiteral("ok"));
    QCOMPARE(child<QPushButton>(&dialog, "btn_cancel")->property("state").toString(), QStringLiteral("cancel"));
    // An empty folder lists nothing, and confirming asks for two images.
    ImageMergeDialog empty(folder("empty"));
    QVERIFY(rowsOf(empty).isEmpty());
    empty.show();
    confirm(empty);
    QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("请至少勾选2个要拼接的图像文件"));
    QVERIFY(empty.isVisible());
}

void TestImageMergeSplit::mergeJoinsTheTickedImages_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QString>("size");
    // The lengths add up along the join and the larger one counts across it: 100 + 80 = 180 wide
    // and max(50, 60) = 60 high. Stacked, it is max(100, 80) = 100 wide and 50 + 60 = 110 high.
    QTest::newRow("side by side") << false << "180 60";
    QTest::newRow("one above the other") << true << "100 110";
}

void TestImageMergeSplit::mergeJoinsTheTickedImages()
{
    QFETCH(bool, vertical);
    QFETCH(QString, size);
    const QString dir = folder("join");
    // The two sources differ in resolution, 200 and 300 dpi; the joined file is expected to carry
    // 300.
    image(dir, "a.jpg", 100, 50, Qt::red, QColor(), 200);
    image(dir, "b.jpg", 80, 60, Qt::blue, QColor(), 300);
    // Never ticked, so it must not appear in the join; it only counts among the files at the end.
    image(dir, "c.jpg", 80, 60, Qt::green);
    ImageMergeDialog dialog(dir);
    dialog.show();
    // Ticked in reverse on purpose: a.jpg must still come first and give the output its name, so
    // the row order decides and not the order of ticking.
    tick(dialog, {"b.jpg", "a.jpg"});
    if (vertical)
        child<QRadioButton>(&dialog, "radio_ver")->setChecked(true);
    confirm(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The join ends with a message naming what it wrote.
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("拼接完成，已写入：a-1.jpg"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#0000FF"));
    const QString out = dir + "/a-1.jpg";
    // The string holds width, height, dpi and format.
    QCOMPARE(identify(out), size + " 300 JPEG");
    const QImage joined(out);
    QVERIFY(near(joined.pixel(10, 10), Qt::red));
    if (vertical) {
        // Stacked, b fills y 50 to 109, so y 80 lies in it, while x 95 is past its width of 80.
        QVERIFY(near(joined.pixel(10, 80), Qt::blue));
        QVERIFY(near(joined.pixel(95, 80), Qt::white)); // b is narrower: the canvas shows
    } else {
        // Side by side, b fills x 100 to 179. Below a, which ends at y 49, the canvas shows at y
        // 57.
        QVERIFY(near(joined.pixel(150, 10), Qt::blue));
        QVERIFY(near(joined.pixel(10, 57), Qt::white)); // a is lower
    }
    // Three sources and one output, with no temporary file left over.
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 4);
}

void TestImageMergeSplit::mergeNamesTheOutputAfterTheFirstName()
{
    const QString dir = folder("dots");
    image(dir, "A001.tif.jpg", 40, 40, Qt::red);
    image(dir, "A002.jpg", 40, 40, Qt::blue);
    ImageMergeDialog dialog(dir);
    dialog.show();
    tick(dialog, {"A001.tif.jpg", "A002.jpg"});
    confirm(dialog);
    // The base name ends at the first dot: "A001.tif.jpg" gives A001-1.jpg, not A001.tif-1.jpg.
    // Two squares of 40 make 80 by 40.
    QCOMPARE(identify(dir + "/A001-1.jpg"), QStringLiteral("80 40 300 JPEG"));
}

// An empty "removed" or "existing" skips that step, and %1 in a toast stands for the folder, whose
// path is known only at run time.
void TestImageMergeSplit::mergeRefusals_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("toast");
    QTest::newRow("none") << QStringList() << QString() << QString() << "请至少勾选2个要拼接的图像文件";
    QTest::newRow("one") << QStringList{"a.jpg"} << QString() << QString() << "请至少勾选2个要拼接的图像文件";
    QTest::newRow("first vanished") << QStringList{"a.jpg", "b.jpg"} << "a.jpg" << QString() << "文件不存在：%1/a.jpg";
    QTest::newRow("page named base-1") << QStringList{"a.jpg", "b.jpg"} << QString() << "a-1.jpg"
                                       << "文件已存在：%1/a-1.jpg";
}

void TestImageMergeSplit::mergeRefusals()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, removed);
    QFETCH(QString, existing);
    QFETCH(QString, toast);
    const QString dir = folder("refuse");
    image(dir, "a.jpg", 40, 40, Qt::red);
    image(dir, "b.jpg", 40, 40, Qt::blue);
    QByteArray kept;
    // Made before the dialog opens, and its digest is kept to prove later that the refused merge
    // left the bytes alone.
    if (!existing.isEmpty())
        kept = digestOf(image(dir, existing, 30, 30, Qt::green));
    ImageMergeDialog dialog(dir);
    dialog.show();
    tick(dialog, ticked);
    // Removed only after ticking, so the row is still listed and the file's absence can come to
    // light only on confirming.
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(dir + "/" + removed));
    confirm(dialog);
    QCOMPARE(m_prompter->toasts().size(), 1);
    // arg() is called only where there is a placeholder, because Qt warns about an argument it
    // can't place.
    QCOMPARE(m_prompter->toasts().first().message, toast.contains("%1") ? toast.arg(dir) : toast);
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    QCOMPARE(m_prompter->toasts().first().backgroundColor, QStringLiteral("#FFFFFF"));
    QVERIFY(dialog.isVisible());
    // The ticks stay.
    auto *model = qobject_cast<QStandardItemModel *>(child<QListView>(&dialog, "listView")->model());
    for (const QString &name : ticked) {
        const QList<QStandardItem *> rows = model->findItems(name);
        QCOMPARE(rows.first()->checkState(), Qt::Checked);
    }
    // A refusal writes nothing: a file that held the name keeps its content, and otherwise no
    // output appears.
    if (!existing.isEmpty())
        QCOMPARE(digestOf(dir + "/" + existing), kept);
    else
        QVERIFY(!QFile::exists(dir + "/a-1.jpg"));
}

void TestImageMergeSplit::mergeFailureIsTold()
{
    const QString dir = folder("broken");
    image(dir, "a.jpg", 40, 40, Qt::red);
    // Listed because of its name although it holds plain text, so the failure comes from the join
    // itself and not from the checks before it.
    QFile broken(dir + "/b.jpg");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    // Flushes the text to disk before the dialog and the merge look at the file.
    broken.close();
    ImageMergeDialog dialog(dir);
    dialog.show();
    tick(dialog, {"a.jpg", "b.jpg"});
    confirm(dialog);
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("图像合并失败"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    QVERIFY(!QFile::exists(dir + "/a-1.jpg"));
}

void TestImageMergeSplit::splitOpensInTheMiddle()
{
    const QString dir = folder("a4");
    const QString path = image(dir, "page.jpg", 2480, 3508, Qt::red, Qt::blue);
    ImageSplitDlg dialog(path);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("图像分割"));
    auto *direction = child<QComboBox>(&dialog, "combox_dir");
    auto *slider = child<QSlider>(&dialog, "slider");
    auto *spin = child<QSpinBox>(&dialog, "spinbox_value");
    QCOMPARE(direction->currentText(), QStringLiteral("水平分割"));
    QCOMPARE(direction->itemData(0).toInt(), 1);
    QCOMPARE(direction->itemData(1).toInt(), 2);
    // Half of the width, 2480 / 2. The range runs from 1 to 2479 so that each part keeps at least
    // one pixel.
    QCOMPARE(spin->value(), 1240);
    QCOMPARE(slider->value(), 1240);
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 2479);
    QCOMPARE(slider->maximum(), 2479);
    QCOMPARE(spin->suffix(), QStringLiteral("px"));
    // Changing the direction takes the range from the other side and puts the line back in its
    // middle: 3508 / 2 = 1754, with 3507 as the maximum.
    direction->setCurrentIndex(1);
    QCOMPARE(spin->value(), 1754);
    QCOMPARE(slider->value(), 1754);
    QCOMPARE(spin->maximum(), 3507);
    QCOMPARE(slider->maximum(), 3507);
    direction->setCurrentIndex(0);
    QCOMPARE(spin->value(), 1240);
    QCOMPARE(spin->maximum(), 2479);
    // The slider drives the spin box; a typed position moves the slider once editing ends.
    slider->setValue(700);
    QCOMPARE(spin->value(), 700);
    dialog.show();
    spin->setFocus();
    // Selects the old number so that the typed digits replace it instead of being added to it.
    spin->selectAll();
    QTest::keyClicks(spin, "100");
    // Still 700, because typing alone must not move the slider; only Enter, which ends the
    // editing, takes it to 100.
    QCOMPARE(slider->value(), 700);
    QTest::keyClick(spin, Qt::Key_Enter);
    QCOMPARE(slider->value(), 100);
}

void TestImageMergeSplit::splitWritesTheTwoParts_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Cut at 100, the second part gets the rest: 2480 - 100 = 2380 columns, or 3508 - 100 = 3408
    // rows. The other side keeps its full length.
    QTest::newRow("columns") << 0 << "100 3508 300 JPEG" << "2380 3508 300 JPEG";
    QTest::newRow("rows") << 1 << "2480 100 300 JPEG" << "2480 3408 300 JPEG";
}

void TestImageMergeSplit::splitWritesTheTwoParts()
{
    QFETCH(int, direction);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString dir = folder("parts");
    // The dot inside the name shows that parts are named after the text before the first dot:
    // scan-1.jpg, not scan.001-1.jpg.
    const QString path = image(dir, "scan.001.jpg", 2480, 3508, Qt::red, Qt::blue);
    const QByteArray source = digestOf(path);
    ImageSplitDlg dialog(path);
    dialog.show();
    child<QComboBox>(&dialog, "combox_dir")->setCurrentIndex(direction);
    auto *spin = child<QSpinBox>(&dialog, "spinbox_value");
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "100");
    // Ends the editing, so the split uses the typed 100 and not the middle.
    QTest::keyClick(spin, Qt::Key_Return);
    confirm(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The split ends with a message naming the two parts it wrote.
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("分割完成，已写入：scan-1.jpg、scan-2.jpg"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#0000FF"));
    QCOMPARE(identify(dir + "/scan-1.jpg"), first);
    QCOMPARE(identify(dir + "/scan-2.jpg"), second);
    QCOMPARE(digestOf(path), source);
    const QImage one(dir + "/scan-1.jpg");
    const QImage two(dir + "/scan-2.jpg");
    QVERIFY(near(one.pixel(50, 50), Qt::red));
    if (direction == 0) {
        QVERIFY(near(two.pixel(100, 50), Qt::red));  // x 200 of the page
        QVERIFY(near(two.pixel(1200, 50), Qt::blue)); // x 1300
    } else {
        // The page is red on the left and blue on the right of x 1240, so a row split leaves x
        // 2400 blue at any height.
        QVERIFY(near(two.pixel(2400, 3000), Qt::blue));
    }
}

void TestImageMergeSplit::splitKeepsAPixelForTheSecondPart()
{
    const QString dir = folder("edge");
    const QString path = image(dir, "page.png", 300, 200, Qt::red, Qt::blue);
    ImageSplitDlg dialog(path);
    dialog.show();
    auto *spin = child<QSpinBox>(&dialog, "spinbox_value");
    // Far beyond the range; the spin box clamps it to 299, one less than the width, which leaves a
    // second part one pixel wide.
    spin->setValue(5000);
    QCOMPARE(spin->value(), 299);
    confirm(dialog);
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("分割完成，已写入：page-1.png、page-2.png"));
    QCOMPARE(identify(dir + "/page-1.png"), QStringLiteral("299 200 300 PNG"));
    QCOMPARE(identify(dir + "/page-2.png"), QStringLiteral("1 200 300 PNG"));
}

void TestImageMergeSplit::splitOfABrokenImageShowsNoDialog_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("not an image");
    QTest::newRow("empty") << QByteArray();
    // The dash is a marker for "write no file", which keeps this case apart from the empty array,
    // where a file of zero bytes is written.
    QTest::newRow("missing") << QByteArray("-");
}

void TestImageMergeSplit::splitOfABrokenImageShowsNoDialog()
{
    QFETCH(QByteArray, content);
    const QString dir = folder("bad");
    const QString path = dir + "/bad.jpg";
    // The file is closed at the end of this block, so its content is on disk before the dialog
    // opens it.
    if (content != "-") {
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(content);
    }
    ImageSplitDlg dialog(path);
    bool shown = false;
    // Were it shown, this closes it so the test goes on.
    QTimer::singleShot(0, [&shown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(!shown);
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("图像损坏"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    // Nothing was written next to the source, and the source itself was not created where it never
    // existed.
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), content == "-" ? 0 : 1);
}

void TestImageMergeSplit::splitFailureIsTold()
{
    const QString dir = folder("gone");
    const QString path = image(dir, "page.png", 300, 200, Qt::red);
    ImageSplitDlg dialog(path);
    dialog.show();
    // Removed after the dialog has opened on it, so opening succeeds and only the split can fail.
    // No part may be left behind.
    QVERIFY(QFile::remove(path));
    confirm(dialog);
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("图像分割失败"));
    QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
    QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
}

void TestImageMergeSplit::splitOntoATakenNameKeepsTheFile_data()
{
    QTest::addColumn<int>("part");
    QTest::newRow("first part") << 1;
    QTest::newRow("second part") << 2;
}

// A file already bears a part's name (an earlier split, a page of the folder): as the merge does,
// the split is refused with the name told, and the file keeps its bytes.
void TestImageMergeSplit::splitOntoATakenNameKeepsTheFile()
{
    QFETCH(int, part);
    // The part number goes into the folder name, so the two rows work in separate folders.
    const QString dir = folder(QStringLiteral("taken%1").arg(part));
    const QString path = image(dir, "page.png", 300, 200, Qt::red, Qt::blue);
    const QString taken = image(dir, QStringLiteral("page-%1.png").arg(part), 40, 30, Qt::green);
    const QByteArray before = digestOf(taken);
    ImageSplitDlg dialog(path);
    dialog.show();
    confirm(dialog);
    QCOMPARE(m_prompter->toasts().size(), 1);
    QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("文件已存在：") + taken);
    QCOMPARE(digestOf(taken), before);
    // Only the page and the taken file remain. With page-2.png taken, page-1.png must not have
    // been written either, and hidden files are counted so that a temporary one would show.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestImageMergeSplit::splitPreviewShowsTheLine()
{
    const QString dir = folder("preview");
    const QString path = image(dir, "page.png", 400, 400, Qt::white);
    ImageSplitDlg dialog(path);
    dialog.show();
    // Waits until the window is on screen, so the label has its real size when the preview is
    // measured against it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *label = child<QLabel>(&dialog, "label_pix");
    child<QSlider>(&dialog, "slider")->setValue(100);
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY(!shown.isNull());
    // The preview keeps a margin of at least 30 pixels in both directions.
    QVERIFY(shown.width() <= label->width() - 30 && shown.height() <= label->height() - 30);
    // The red line at a quarter of the width, nothing red elsewhere.
    const int x = shown.width() / 4;
    // Position 100 of 400 is a quarter of the width, whatever the preview's scale. The third
    // argument allows a wider colour difference for the thin line.
    QVERIFY(near(shown.pixel(x, shown.height() / 2), Qt::red, 60));
    // The line opened in the middle, so white here also proves that the old line was erased when
    // the slider moved.
    QVERIFY(near(shown.pixel(shown.width() / 2, shown.height() / 2), Qt::white));
    child<QComboBox>(&dialog, "combox_dir")->setCurrentIndex(1);
    const QImage across = label->pixmap(Qt::ReturnByValue).toImage();
    // The new direction starts at half the height, so the line crosses there. Both probes use the
    // column of the former vertical line, and white at a quarter of the height shows that it is
    // gone.
    QVERIFY(near(across.pixel(across.width() / 4, across.height() / 2), Qt::red, 60));
    QVERIFY(near(across.pixel(across.width() / 4, across.height() / 4), Qt::white));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestImageMergeSplit)
#include "tst_imagemergesplit.moc"
