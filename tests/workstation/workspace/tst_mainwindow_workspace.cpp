// The folder workspace in the main window, offscreen: folders picked in the tree, the file list and
// its file actions, the pages of the current file, merging, and scanning from the panel with the
// real scan server on the scanner library's test backend.
#include "../mainwindow/mainwindowfixture.h"
#include "../mainwindow/shownwindow.h"
#include "../../platform/scanner/sanetestbackend.h"
#include "scanport.h"
#include "scanauth.h"
#include "../../platform/core/otheruser.h"
#include "../imaging/hugeclaims.h"
#include "../imaging/testtools.h"

#include "imagemagickhelper.h"
#include "imagescene.h"
#include "imageunitview.h"
#include "imageviewdlg.h"
#include "localclient.h"
#include "mainwindow.h"
#include "ofdgraphicsscene.h"
#include "ofdgraphicsview.h"
#include "ofdhelper.h"
#include "ofditems.h"
#include "ofdview.h"
#include "processlist.h"
#include "rubberbandwidget.h"
#include "filetablemodel.h"
#include "programstart.h"
#include "scanpreview.h"
#include "staticdata.h"
#include "ui_mainwindow.h"
#include "uihelper.h"
#include "usertempdirs.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QGraphicsPixmapItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QNetworkDatagram>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QToolBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace {

// An unreadable file gives an empty array, which does not match the SHA-1 of a page read earlier.
// The tests use this to follow a page through renames and shifts.
QByteArray digestOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray();
}

// Runs a command-line tool and waits up to 60 seconds. It returns false when the tool cannot be
// started, takes too long, crashes or exits with a code other than 0. The standard output is
// handed over as soon as the tool has ended, even if its exit code then makes the call fail.
bool runTool(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A page of its own colour and width, saved as a JPEG.
bool makePage(const QString &path, int width, QColor colour)
{
    // The height is fixed at 120 pixels and 11811 dots per metre are 300 dpi (300 / 0.0254). The
    // sizes expected later follow from this: 300 pixels are one inch, which is 72 pt in a PDF and
    // 25.4 mm in an OFD.
    QImage image(width, 120, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image.save(path, "JPG");
}

QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Replaces the whole content of the file. A write that stores fewer bytes than given counts as
// failed, so a damaged test file is damaged only in the way the test means.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Whether every thumbnail of the grid has finished loading.
bool thumbnailsSettled(const RubberBandWidget *grid)
{
    // A grid without cells counts as settled, so callers check the number of cells before they
    // wait for this.
    for (const ImageUnitView *cell : grid->cells()) {
        if (cell->isLoading())
            return false;
    }
    return true;
}

} // namespace

// One window, one data folder and one prompter serve all tests, which Qt Test runs in the order
// declared. Some tests rely on earlier ones: volume2 has to be seen empty before a page is put
// there and the folder renamed, and both merge tests use the same folder. The panel scan test ends
// the window's scan server, and each later test that needs the port first ends whatever server
// runs and waits for the port to be free.
class TestMainWindowWorkspace : public QObject
{
    Q_OBJECT

    ProgramFolder m_program;
    QTemporaryDir m_sane;
    QTemporaryDir m_data;
    // Holds the image library's pixel cache files, so a test can tell that none was written.
    QTemporaryDir m_magickCache;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;
    QElapsedTimer m_sinceWindow;  // since the window was set up

    Ui::MainWindow *ui() const { return m_window->ui.get(); }

    // Puts a scan source into the panel's list and chooses it. The window reads its sources again
    // from winId.ini a few seconds after it was set up, which would take such a source away: that
    // reading is waited for first, so a test does the same run alone and after the others.
    void chooseScanSource(const QString &source)
    {
        // qWait keeps the event loop running, so the window's own reading of its sources can take
        // place during the wait. When the window has been up for six seconds already, the loop
        // does not run at all.
        while (m_sinceWindow.elapsed() < 6000)
            QTest::qWait(100);
        // The source is added as an entry first, so there is something for the next line to
        // choose.
        ui()->combox_device->addItem(source);
        ui()->combox_device->setCurrentText(source);
    }

    // Every folder of the tests exists before the window starts, so the tree has listed them all
    // and does not move its rows under a test.
    QString folder(const QString &name) const { return m_data.filePath(name); }

    void pick(const QString &path)
    {
        // Stricter than waiting for the one index: the tree must show as many rows as there are
        // folders on disk, so no row is inserted later above the chosen one. The count is taken
        // afresh on every call because tests make, rename and delete folders. Plain files beside
        // the folders are not counted, so the model must list folders only.
        QFileSystemModel *model = m_window->folderModel;
        const QModelIndex parent = model->index(m_data.path());
        const int folders = QDir(m_data.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        if (model->canFetchMore(parent))
            model->fetchMore(parent);
        QTRY_COMPARE(model->rowCount(parent), folders);
        const QModelIndex index = model->index(path);
        QVERIFY(index.isValid());
        ui()->tv_folder->setCurrentIndex(index);
        // The window must have followed the tree within setCurrentIndex. A failure here leaves
        // only this helper, and the calling test goes on.
        QCOMPARE(m_window->currentFolderPath, path);
    }

private slots:
    // The order matters. The cache path is set before the image library starts, and the folders,
    // the scanner backend, the copied scan server and a free port are in place before the window
    // is shown, since the window starts the server.
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        QVERIFY(m_sane.isValid() && m_data.isValid() && m_magickCache.isValid());
        // The image library as the program starts it, its pixel cache where it can be watched.
        qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(m_magickCache.path()));
        ImageMagickHelper::initImageLibrary(nullptr);
        // One folder for each group of tests. They stay empty until a test fills them, so page
        // counts and next numbers start from a known state.
        for (const char *name : {"volume1", "volume2", "pages", "pdfpages", "delete", "rename", "insert",
                                 "insert-sources", "merge", "full", "empty", "scan", "ofdview", "huge", "cuttiff",
                                 "noscanner", "noserver"})
            QVERIFY(QDir(m_data.path()).mkdir(name));
        QVERIFY(useSaneTestBackend(m_sane.path()));
        // The window starts the scan server beside its program: here, beside this test.
        const QString server = QCoreApplication::applicationDirPath() + "/pennow_bin/pennow";
        QDir().mkpath(QFileInfo(server).path());
        // QFile::copy does not overwrite, so a server left from an earlier run is removed first.
        // Its winId.ini goes too, because the scanning test takes scan sources found there as the
        // sign that this run's server has written them.
        QFile::remove(server);
        QFile::remove(QFileInfo(server).path() + "/winId.ini");
        QVERIFY(QFile::copy(VORN_BIN_DIR "/pennow_bin/pennow", server));
        QVERIFY(waitForFreeScanPort());

        showTestWindow(m_prompter, m_window);
        // chooseScanSource measures its wait from here.
        m_sinceWindow.start();
    }

    void cleanupTestCase()
    {
        // The window is null when the setup failed before making it. The servers are ended first
        // because the process object belongs to the window, and the prompter is the last to go.
        if (m_window)
            vorn::endScanServers(m_window->scanServerProcess);
        m_window.reset();
        m_prompter.reset();
    }

    void pickingAFolderShowsItsFirstPage()
    {
        // The three widths tell the pages apart by the loaded image alone. The gap in the numbers
        // shows that the next number is the highest plus one, 7 + 1 = 8, and not the number of
        // files plus one.
        const QString dir = folder("volume1");
        QVERIFY(makePage(dir + "/A-0001.jpg", 300, Qt::red));
        QVERIFY(makePage(dir + "/A-0002.jpg", 400, Qt::green));
        QVERIFY(makePage(dir + "/A-0007.jpg", 500, Qt::blue));
        // An empty file with a PDF name. With the image filter chosen it must not be counted, so
        // the page count is 3.
        QFile(dir + "/notes.pdf").open(QIODevice::WriteOnly);
        ui()->comboBox_filter_format->setCurrentIndex(0);
        pick(dir);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("3"));
        QCOMPARE(ui()->spinbox_code_next->value(), 8);
        QCOMPARE(m_window->currentFilePath, dir + "/A-0001.jpg");
        QCOMPARE(m_window->currentImage.width(), 300);
        QCOMPARE(ui()->edit_code_prefix->text(), QString("A-"));
        QCOMPARE(ui()->spinbox_code_len->value(), 4);
        QVERIFY(m_window->pageNavBar->isHidden());
        QCOMPARE(m_window->pageCount, 1);
        QVERIFY(!PageDisplay::of(m_window.get())->pagePicture->pixmap().isNull());

        m_window->gotoNextFile();
        QCOMPARE(m_window->currentFilePath, dir + "/A-0002.jpg");

        const QString empty = folder("volume2");
        // Going from a filled folder to an empty one must also clear the current file and its
        // image, and the next number falls back to 1.
        pick(empty);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("0"));
        QCOMPARE(ui()->spinbox_code_next->value(), 1);
        QVERIFY(m_window->currentFilePath.isEmpty());
        QVERIFY(m_window->currentImage.isNull());
    }

    void multiPageFilesArePagedThrough()
    {
        const QString dir = folder("pages");
        // Makes one TIFF of three pages that are 100, 120 and 140 pixels wide, so the width of the
        // current image tells which page is loaded.
        QVERIFY(runTool("convert", {"-units", "PixelsPerInch", "-density", "200", "-size", "100x50", "xc:red",
                                    "-size", "120x50", "xc:lime", "-size", "140x50", "xc:blue", dir + "/book.tif"}));
        pick(dir);
        QCOMPARE(m_window->pageCount, 3);
        QVERIFY(!m_window->pageNavBar->isHidden());
        QCOMPARE(m_window->pageCountLabel->text(), QString("/3"));
        QCOMPARE(m_window->currentImage.width(), 100);
        // The status bar tells the file and the page on screen, for every page.
        QCOMPARE(m_window->imagePathLabel->text(), dir + "/book.tif");
        QCOMPARE(m_window->imageSizeLabel->text(), QString("大小：100x50"));
        QCOMPARE(m_window->imageDpiLabel->text(), QString("dpi：200x200"));
        QCOMPARE(m_window->imageColorLabel->text(), QString("彩色"));
        // The spin box counts pages from 1. Both the image for display and the matrix for editing
        // must change to the page.
        m_window->pageSpinBox->setValue(3);
        QCOMPARE(m_window->currentImage.width(), 140);
        QCOMPARE(m_window->currentMat.cols, 140);
        QCOMPARE(m_window->imageSizeLabel->text(), QString("大小：140x50"));
        QCOMPARE(m_window->imageDpiLabel->text(), QString("dpi：200x200"));
        QCOMPARE(m_window->imagePathLabel->text(), dir + "/book.tif");

        QVERIFY(makePage(dir + "/one.jpg", 200, Qt::white));
        QVERIFY(makePage(dir + "/two.jpg", 300, Qt::white));
        QVERIFY(runTool("img2pdf", {dir + "/one.jpg", dir + "/two.jpg", "-o", dir + "/both.pdf"}));
        // Changing the filter reads the same folder again without a new pick. Only both.pdf is
        // left in the list, though the TIFF and the two JPEGs are still on disk.
        ui()->comboBox_filter_format->setCurrentIndex(1);
        QCOMPARE(m_window->displayFormat, 1);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("1"));
        QCOMPARE(m_window->pageCount, 2);
        // The first page at 300 dpi: 200 px at 300 dpi stay 200 px.
        QCOMPARE(m_window->currentImage.width(), 200);
        // A PDF page is no page to edit.
        QVERIFY(m_window->currentMat.empty());
        QCOMPARE(m_window->imagePathLabel->text(), dir + "/both.pdf");
        QCOMPARE(m_window->imageSizeLabel->text(), QString("大小：200x120"));
        QCOMPARE(m_window->imageDpiLabel->text(), QString("dpi：300x300"));
        // The second page is drawn at the first one's resolution: 300 px at 300 dpi.
        m_window->pageSpinBox->setValue(2);
        QCOMPARE(m_window->currentImage.width(), 300);
        QCOMPARE(m_window->imageSizeLabel->text(), QString("大小：300x120"));
        QCOMPARE(m_window->imageDpiLabel->text(), QString("dpi：300x300"));
        QCOMPARE(m_window->imagePathLabel->text(), dir + "/both.pdf");
        // The filter is a control of the shared window, so it is set back to images for the tests
        // that follow.
        ui()->comboBox_filter_format->setCurrentIndex(0);
    }

    // Two pages of one size: the second is as large on screen as the first, at the same zoom.
    void pdfPagesShareOneScaleOnScreen()
    {
        const QString dir = folder("pdfpages");
        QVERIFY(makePage(dir + "/a.jpg", 600, Qt::white));
        QVERIFY(makePage(dir + "/b.jpg", 600, Qt::gray));
        QVERIFY(runTool("img2pdf", {dir + "/a.jpg", dir + "/b.jpg", "-o", dir + "/two.pdf"}));
        QFile::remove(dir + "/a.jpg");
        QFile::remove(dir + "/b.jpg");
        ui()->comboBox_filter_format->setCurrentIndex(1);
        pick(dir);
        QCOMPARE(m_window->pageCount, 2);
        // The item is fetched once and read again after the page change, so the window has to put
        // the second page into the same item.
        const QGraphicsPixmapItem *shown = PageDisplay::of(m_window.get())->pagePicture;
        const QSize firstOnScreen = shown->pixmap().size();
        const double zoom = m_window->imageZoom;
        QVERIFY(!firstOnScreen.isEmpty());
        m_window->pageSpinBox->setValue(2);
        QCOMPARE(m_window->imageZoom, zoom);
        QCOMPARE(shown->pixmap().size(), firstOnScreen);
        // The loaded page must have its full 600 x 120 pixels again: an equal size on screen alone
        // could also come from a page drawn too coarsely and stretched.
        QCOMPARE(m_window->currentImage.size(), QSize(600, 120));
        ui()->comboBox_filter_format->setCurrentIndex(0);
    }

    // Files of a few bytes claiming 60000x60000 pixels are refused unread, when shown and as
    // thumbnails: the window tells the operator, keeps no page to edit and no pixel cache is written;
    // a sound page beside them is shown as ever.
    void hugeClaimsAreRefusedUnread()
    {
        const QString dir = folder("huge");
        QVERIFY(makePage(dir + "/sound.jpg", 200, Qt::white));
        QFile sound(dir + "/sound.jpg");
        QVERIFY(sound.open(QIODevice::ReadOnly));
        // The claim is put into a real JPEG. Decoded, 60000 x 60000 pixels would be 3.6 thousand
        // million, about 14 GB at four bytes each, so reading one of these files could not pass
        // unnoticed.
        const QByteArray jpeg = HugeClaims::jpeg(sound.readAll(), 60000, 60000);
        sound.close();
        QVERIFY(!jpeg.isEmpty());
        const QStringList names{"claims.jpg", "claims.png", "claims.tif"};
        QVERIFY(writeFile(dir + "/claims.jpg", jpeg));
        QVERIFY(writeFile(dir + "/claims.png", HugeClaims::png(60000, 60000)));
        QVERIFY(writeFile(dir + "/claims.tif", HugeClaims::tiff(60000, 60000)));
        // The size limits show that the files hold little more than their headers, so the large
        // size is nothing but a claim.
        QVERIFY(QFileInfo(dir + "/claims.png").size() < 120 && QFileInfo(dir + "/claims.tif").size() < 300);
        ui()->comboBox_filter_format->setCurrentIndex(0);
        m_prompter->clear();
        pick(dir);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("4"));
        // By name the three claiming files come before sound.jpg. Picking the folder has already
        // shown the first of them, so the step to the next file is taken only from the second on.
        for (int i = 0; i < names.size(); ++i) {
            const QString path = dir + "/" + names.at(i);
            if (i > 0)
                m_window->gotoNextFile();
            QCOMPARE(m_window->currentFilePath, path);
            QVERIFY(m_window->currentMat.empty());
            QVERIFY(!m_prompter->toasts().isEmpty());
            const QString told = m_prompter->toasts().last().message;
            QVERIFY2(told.startsWith(QStringLiteral("图像尺寸过大（60000×60000像素）")) && told.endsWith(path),
                     qPrintable(told));
            // Cleared after each file, so the message for the next one has to be its own.
            m_prompter->clear();
        }

        ui()->btn_file_view->setChecked(true);
        // The guard switches back to the list also when a failed check leaves the test early.
        // Otherwise the following tests would start in the thumbnail view.
        const auto listAgain = qScopeGuard([this] { ui()->btn_file_view->setChecked(false); });
        auto *grid = m_window->imageViewDlg->findChild<RubberBandWidget *>();
        QVERIFY(grid);
        // Three claiming files and the sound one. This comes before the wait because an empty grid
        // would count as settled.
        QCOMPARE(grid->cells().size(), names.size() + 1);
        QTRY_VERIFY_WITH_TIMEOUT(thumbnailsSettled(grid), 60000);
        // The sound page beside them is shown.
        for (const ImageUnitView *cell : grid->cells())
            QVERIFY2(cell->hasPicture() == cell->filePath().endsWith("sound.jpg"), qPrintable(cell->filePath()));
        // The cache folder is checked after both the page view and the thumbnails have dealt with
        // every file, so it covers both ways of reading.
        QCOMPARE(TestTools::filesUnder(m_magickCache.path()), QStringList());
    }

    // A TIFF cut short in a folder, opened after the image library has read a TIFF on the same
    // thread (the status bar's reading of the page before): shown and as a thumbnail, it is refused
    // and the workstation goes on.
    void cutTiffAfterTheImageLibraryIsRefused()
    {
        const QString dir = folder("cuttiff");
        QImage whole(600, 400, QImage::Format_RGB32);
        whole.fill(Qt::darkCyan);
        QVERIFY(whole.save(dir + "/a.tif", "TIFF"));
        QFile file(dir + "/a.tif");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // The first half of a whole TIFF. Its header is intact, so it is still recognised as a
        // TIFF.
        QVERIFY(writeFile(dir + "/b.tif", bytes.left(bytes.size() / 2)));
        ui()->comboBox_filter_format->setCurrentIndex(0);
        pick(dir);
        // a.tif has to be shown first, and its size in the status bar shows that it was read. Only
        // then is the cut file opened, which is the order this test is about.
        QCOMPARE(m_window->currentFilePath, dir + "/a.tif");
        QCOMPARE(m_window->currentImage.size(), QSize(600, 400));
        QCOMPARE(m_window->imageSizeLabel->text(), QString("大小：600x400"));
        m_window->gotoNextFile();
        QCOMPARE(m_window->currentFilePath, dir + "/b.tif");
        QVERIFY(m_window->currentMat.empty());

        ui()->btn_file_view->setChecked(true);
        const auto listAgain = qScopeGuard([this] { ui()->btn_file_view->setChecked(false); });
        auto *grid = m_window->imageViewDlg->findChild<RubberBandWidget *>();
        QVERIFY(grid);
        QCOMPARE(grid->cells().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(thumbnailsSettled(grid), 60000);
        // The cells stand in list order, so cell 0 is the whole file and cell 1 the cut one.
        QVERIFY(grid->cells().at(0)->hasPicture());
        QVERIFY(!grid->cells().at(1)->hasPicture());
    }

    // Pages that do not decode whole, in the process the main window started its OCR engine in
    // (which replaces libtiff's handlers of the whole process): each is shown as damaged (no
    // picture, no page to edit, the operator told with the file named), page 2 of a TIFF whose
    // second page is damaged as well, and no thumbnail shows one.
    void damagedPagesAreShownAsDamaged()
    {
        const QString dir = folder("damaged");
        // This folder is not among those made in initTestCase, so it is made here. pick() waits
        // until the tree lists it.
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(makePage(dir + "/a.jpg", 300, Qt::darkCyan));
        QFile sound(dir + "/a.jpg");
        QVERIFY(sound.open(QIODevice::ReadOnly));
        const QByteArray jpeg = sound.readAll();
        sound.close();
        QVERIFY(writeFile(dir + "/b.jpg", jpeg.left(jpeg.size() / 2)));
        QByteArray corrupt = jpeg;
        // Overwrites 40 bytes two thirds into the file with 0x55 and 0xaa in turn. The length
        // stays the same and no 0xff byte is written, so no new JPEG marker arises: c.jpg is
        // damaged inside its data, unlike b.jpg, which is cut off.
        for (int i = jpeg.size() * 2 / 3; i < jpeg.size() * 2 / 3 + 40; ++i)
            corrupt[i] = char(i % 2 ? 0x55 : 0xaa);
        QVERIFY(writeFile(dir + "/c.jpg", corrupt));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        QVERIFY(picture.save(dir + "/whole.png", "PNG"));
        QFile png(dir + "/whole.png");
        QVERIFY(png.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(dir + "/d.png", png.readAll().left(int(png.size()) / 2)));
        png.close();
        // The whole picture was needed only as a source. Left in place it would be a sixth file in
        // the list and the grid.
        QVERIFY(QFile::remove(dir + "/whole.png"));
        // A TIFF of two pages whose second page's strip is damaged; its directories are whole.
        TestTools::make({"-size", "300x200", "plasma:fractal", "-size", "300x200", "plasma:fractal", "-compress", "LZW",
                         dir + "/e.tif"});
        // tiffinfo lists the strips of each page with offset and length. The filter keeps the
        // lines of strip 0, one for each page, so two lines are expected and the last belongs to
        // page 2.
        const QStringList strips = TestTools::run(QStringLiteral("tiffinfo"), {"-s", dir + "/e.tif"})
                                       .split('\n')
                                       .filter(QRegularExpression(QStringLiteral("^\\s+0: \\[")));
        QCOMPARE(strips.size(), 2);
        const QRegularExpressionMatch strip =
            QRegularExpression(QStringLiteral("\\[\\s*(\\d+),\\s*(\\d+)\\]")).match(strips.last());
        QVERIFY(strip.hasMatch());
        QFile tiff(dir + "/e.tif");
        QVERIFY(tiff.open(QIODevice::ReadWrite));
        QByteArray tiffBytes = tiff.readAll();
        const int at = strip.captured(1).toInt();
        const int length = strip.captured(2).toInt();
        // Overwrites the middle half of the strip. For a strip at offset 1000 with 400 bytes,
        // these would be bytes 1100 to 1299. Its beginning and end stay as they were.
        for (int i = at + length / 4; i < at + length * 3 / 4; ++i)
            tiffBytes[i] = char(0xff);
        // The same number of bytes is written back over the file, so the offsets in the TIFF's
        // directories still hold.
        QVERIFY(tiff.seek(0) && tiff.write(tiffBytes) == tiffBytes.size());
        tiff.close();
        ui()->comboBox_filter_format->setCurrentIndex(0);
        m_prompter->clear();
        pick(dir);
        QCOMPARE(m_window->currentFilePath, dir + "/a.jpg");
        QVERIFY(!m_window->currentMat.empty());
        // The names are in list order, each one step after the file before. A damaged page must
        // clear the image and the matrix of the page shown earlier and disable the image tools,
        // and the toast must end with the file's path.
        for (const char *name : {"b.jpg", "c.jpg", "d.png"}) {
            const QString path = dir + '/' + name;
            m_window->gotoNextFile();
            QCOMPARE(m_window->currentFilePath, path);
            QVERIFY(m_window->currentMat.empty());
            QVERIFY(m_window->currentImage.isNull());
            QVERIFY(!m_window->imageToolBar->isEnabled());
            QVERIFY(!m_prompter->toasts().isEmpty());
            QVERIFY2(m_prompter->toasts().last().message.endsWith(path), qPrintable(m_prompter->toasts().last().message));
            m_prompter->clear();
        }
        m_window->gotoNextFile();
        QCOMPARE(m_window->currentFilePath, dir + "/e.tif");
        QCOMPARE(m_window->pageCount, 2);
        QVERIFY(!m_window->currentMat.empty());
        // Page 1 of the file is sound and page 2 is not, so the page already on screen has to be
        // cleared within the same file.
        m_window->showPage(2);
        QVERIFY(m_window->currentMat.empty());
        QVERIFY(m_window->currentImage.isNull());
        QVERIFY(!m_prompter->toasts().isEmpty());
        QVERIFY2(m_prompter->toasts().last().message.startsWith(QStringLiteral("第2页无法读取：") + dir + "/e.tif"),
                 qPrintable(m_prompter->toasts().last().message));
        // Going back shows that the damaged page has not spoilt the file: page 1 can be edited
        // again.
        m_window->showPage(1);
        QVERIFY(!m_window->currentMat.empty());

        ui()->btn_file_view->setChecked(true);
        const auto listAgain = qScopeGuard([this] { ui()->btn_file_view->setChecked(false); });
        auto *grid = m_window->imageViewDlg->findChild<RubberBandWidget *>();
        QVERIFY(grid);
        QCOMPARE(grid->cells().size(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(thumbnailsSettled(grid), 60000);
        for (const ImageUnitView *cell : grid->cells()) {
            // e.tif counts as sound here because its first page is whole. The other three must
            // show no picture.
            const bool sound = cell->filePath().endsWith("a.jpg") || cell->filePath().endsWith("e.tif");
            QVERIFY2(cell->hasPicture() == sound, qPrintable(cell->filePath()));
        }
    }

    void checkingAndDeletingChangeExactlyTheNamedFiles()
    {
        const QString dir = folder("delete");
        QMap<QString, QByteArray> digests;
        // The widths run from 101 to 106, so every page has its own digest.
        for (int i = 1; i <= 6; ++i) {
            const QString name = QString("%1.jpg").arg(i, 4, 10, QChar('0'));
            QVERIFY(makePage(dir + "/" + name, 100 + i, Qt::gray));
            digests.insert(name, digestOf(dir + "/" + name));
        }
        pick(dir);
        m_prompter->clear();
        // Numbers and ranges can be mixed. With six files this checks 1, 3 and 4, and 9 is passed
        // over because there is no such row.
        m_prompter->answerText("1,3-4,9");
        m_window->checkFilesByNumbers();
        QCOMPARE(m_window->fileTableModel->getCheckedFilePaths(),
                 (QStringList{dir + "/0001.jpg", dir + "/0003.jpg", dir + "/0004.jpg"}));
        QVERIFY(ui()->btn_file_del->isEnabled());
        m_prompter->answerQuestion(QMessageBox::Ok);
        m_window->deleteCheckedFiles();
        QCOMPARE(fileNames(dir), (QStringList{"0002.jpg", "0005.jpg", "0006.jpg"}));
        // The files that stay keep both name and content: deleting closes no gap in the numbers.
        // The next number is therefore still 6 + 1 = 7, although only three files are left.
        for (const QString &name : fileNames(dir))
            QCOMPARE(digestOf(dir + "/" + name), digests[name]);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("3"));
        QCOMPARE(ui()->spinbox_code_next->value(), 7);

        // Declining deletes nothing.
        m_window->checkEvenPages();
        // Answers the question with Cancel while files are checked, so it is the answer alone that
        // keeps them.
        m_prompter->answerQuestion(QMessageBox::Cancel);
        m_window->deleteCheckedFiles();
        QCOMPARE(fileNames(dir).size(), 3);
    }

    void renamingByDoubleClick()
    {
        const QString dir = folder("rename");
        QVERIFY(makePage(dir + "/0001.jpg", 100, Qt::gray));
        QVERIFY(makePage(dir + "/taken.jpg", 100, Qt::gray));
        const QByteArray digest = digestOf(dir + "/0001.jpg");
        pick(dir);
        m_prompter->clear();
        m_prompter->answerText("a");
        // The prepared text has no extension. The window keeps the old one, so 0001.jpg becomes
        // a.jpg, and the current file and the row must follow.
        m_window->on_tb_file_doubleClicked(m_window->fileTableModel->index(0, 1));
        QCOMPARE(fileNames(dir), (QStringList{"a.jpg", "taken.jpg"}));
        QCOMPARE(digestOf(dir + "/a.jpg"), digest);
        QCOMPARE(m_window->currentFilePath, dir + "/a.jpg");
        QCOMPARE(m_window->fileTableModel->getFileModelInfo(0).fileName, QString("a.jpg"));
        // The renamed row stays the selected one.
        QCOMPARE(ui()->tb_file->currentIndex().row(), 0);
        QVERIFY(ui()->tb_file->selectionModel()->isRowSelected(0, QModelIndex()));

        // A name that is taken is refused and reported; nothing moves.
        m_prompter->answerText("taken");
        // The name taken becomes taken.jpg, which exists. The window must leave both files and its
        // own row as they were.
        m_window->on_tb_file_doubleClicked(m_window->fileTableModel->index(0, 1));
        QCOMPARE(m_prompter->toasts().last().message, QString("重命名失败"));
        QCOMPARE(m_window->fileTableModel->getFileModelInfo(0).fileName, QString("a.jpg"));
        QCOMPARE(digestOf(dir + "/a.jpg"), digest);

        // A colon is refused before any renaming, with a different message from that for a name
        // already in use.
        m_prompter->answerText("x:y");
        m_window->on_tb_file_doubleClicked(m_window->fileTableModel->index(0, 1));
        QVERIFY(m_prompter->toasts().last().message.startsWith("命名不能为空"));
    }

    void insertingRenumbersTheFollowingPages()
    {
        const QString dir = folder("insert");
        const QString sources = folder("insert-sources");
        QMap<QString, QByteArray> before;
        for (int i = 1; i <= 5; ++i) {
            // The literal 0 and the three padded digits make four-digit names, 0001 to 0005.
            const QString name = QString("0%1.jpg").arg(i, 3, 10, QChar('0'));
            QVERIFY(makePage(dir + "/" + name, 100 + i, Qt::gray));
            before.insert(name, digestOf(dir + "/" + name));
        }
        QVERIFY(makePage(sources + "/a.jpg", 50, Qt::red));
        const QByteArray inserted = digestOf(sources + "/a.jpg");
        pick(dir);
        // The new page goes in before the current one, and row 2 is 0003.jpg. The inserted page
        // must take that name, so the old 0003 becomes 0004 and the old 0005 becomes 0006.
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(2, 1));
        QCOMPARE(m_window->currentFilePath, dir + "/0003.jpg");
        m_prompter->clear();
        m_prompter->answerPaths({sources + "/a.jpg"});
        m_window->insertFiles();
        QCOMPARE(fileNames(dir), (QStringList{"0001.jpg", "0002.jpg", "0003.jpg", "0004.jpg", "0005.jpg", "0006.jpg"}));
        QCOMPARE(digestOf(dir + "/0003.jpg"), inserted);
        QCOMPARE(digestOf(dir + "/0004.jpg"), before["0003.jpg"]);
        QCOMPARE(digestOf(dir + "/0006.jpg"), before["0005.jpg"]);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("6"));

        // The book sort of the six pages.
        m_prompter->answerQuestion(QMessageBox::Ok);
        m_window->bookSortFiles();
        // The pages at odd places come first in rising order, then those at even places in falling
        // order: the new order is 1, 3, 5, 6, 4, 2 of the old places. The inserted page was third
        // and is now second. The old 0002.jpg was second and is now last.
        QCOMPARE(digestOf(dir + "/0001.jpg"), before["0001.jpg"]);
        QCOMPARE(digestOf(dir + "/0002.jpg"), inserted);
        QCOMPARE(digestOf(dir + "/0003.jpg"), before["0004.jpg"]);
        QCOMPARE(digestOf(dir + "/0004.jpg"), before["0005.jpg"]);
        QCOMPARE(digestOf(dir + "/0005.jpg"), before["0003.jpg"]);
        QCOMPARE(digestOf(dir + "/0006.jpg"), before["0002.jpg"]);
    }

    void mergingCheckedFilesKeepsListOrder()
    {
        const QString dir = folder("merge");
        QVERIFY(makePage(dir + "/1.jpg", 300, Qt::red));  // 72 pt at 300 dpi
        QVERIFY(makePage(dir + "/2.jpg", 600, Qt::green)); // 144 pt
        QVERIFY(makePage(dir + "/3.jpg", 900, Qt::blue));  // 216 pt
        pick(dir);
        // The rows are checked in the order 2, 0 on purpose. The merged pages must come out in
        // list order, 1.jpg before 3.jpg.
        m_window->fileTableModel->setCheckedRows({2, 0}, true);
        const QString output = m_data.filePath("merged");
        m_prompter->clear();
        // The path is given without an extension, and the window adds .pdf to it.
        m_prompter->answerPath(output);
        m_window->mergeCheckedToPdf();
        // The merge may end after the call has returned, so its closing message is waited for
        // before the file is read.
        QTRY_VERIFY(!m_prompter->prompts().isEmpty() && m_prompter->prompts().last().kind == UiHelper::PromptKind::Info);
        QCOMPARE(m_prompter->prompts().last().text, QString("合并pdf已完成，请到%1路径查看").arg(output + ".pdf"));
        QString info;
        QVERIFY(runTool("pdfinfo", {"-f", "1", "-l", "9", output + ".pdf"}, &info));
        QRegularExpression size("Page\\s+(\\d) size:\\s+([\\d.]+) x");
        QStringList widths;
        // The widths are rounded because the resolution stored in the JPEG is a whole number of
        // dots per metre, so a page need not come out at exactly 72 or 216 pt. The page range up
        // to 9 would also show any page too many.
        for (auto it = size.globalMatch(info); it.hasNext();)
            widths << QString::number(qRound(it.next().captured(2).toDouble()));
        QCOMPARE(widths, (QStringList{"72", "216"}));
    }

    // A folder the model may not edit (no write permission of its own) is renamed on disk all the
    // same, and the window follows it to its new name.
    void renamingAReadOnlyFolderFollowsIt()
    {
        const QString dir = folder("volume2");
        // The page has to be written before the folder loses its write permission. The folder
        // itself can still be renamed, as that needs write permission on its parent only.
        QVERIFY(makePage(dir + "/0001.jpg", 100, Qt::gray));
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        pick(dir);
        m_prompter->clear();
        m_prompter->answerText("volume2-renamed");
        m_window->renameCurrentFolder();
        const QString renamed = m_data.filePath("volume2-renamed");
        QVERIFY(QFileInfo(renamed + "/0001.jpg").isFile());
        // No toast may appear: for the operator this is an ordinary rename, whichever way it was
        // done.
        QVERIFY(m_prompter->toasts().isEmpty());
        QCOMPARE(m_window->currentFolderPath, renamed);
        QCOMPARE(m_window->folderModel->filePath(ui()->tv_folder->currentIndex()), renamed);
        QCOMPARE(m_window->currentFilePath, renamed + "/0001.jpg");
        // Write permission is given back so that the temporary folder can delete the page when it
        // is cleaned up.
        QVERIFY(QFile::setPermissions(renamed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    // Only an empty folder goes; for one that holds files the operator learns why it stays.
    void deletingAFolderThatHoldsFilesSaysWhy()
    {
        const QString full = folder("full");
        QVERIFY(makePage(full + "/0001.jpg", 100, Qt::gray));
        // Going through the button with the question answered by Ok shows that it is the content
        // of the folder, not the operator, that keeps it.
        pick(full);
        m_prompter->clear();
        m_prompter->answerQuestion(QMessageBox::Ok);
        ui()->btn_folder_del->click();
        QVERIFY(QFileInfo(full + "/0001.jpg").exists());
        QCOMPARE(m_prompter->prompts().last().kind, UiHelper::PromptKind::Info);
        QCOMPARE(m_prompter->prompts().last().text,
                 QString("文件夹“full”不是空的，未删除：请先移走其中的文件和文件夹"));

        const QString empty = folder("empty");
        pick(empty);
        m_prompter->clear();
        m_prompter->answerQuestion(QMessageBox::Ok);
        ui()->btn_folder_del->click();
        // The same button and the same answer remove a folder that is empty.
        QVERIFY(!QFileInfo::exists(empty));
        QCOMPARE(m_prompter->prompts().size(), 1); // the question only
    }

    // Through the file list's own menu entry; the pages are the checked rows in list order.
    void mergingCheckedFilesToOfd()
    {
        const QString dir = folder("merge");
        QVERIFY(makePage(dir + "/1.jpg", 300, Qt::red));
        QVERIFY(makePage(dir + "/2.jpg", 600, Qt::green));
        QVERIFY(makePage(dir + "/3.jpg", 900, Qt::blue));
        pick(dir);
        // All marks are cleared first, as the earlier merge used this folder and checked other
        // rows. Rows 2 and 1 are then checked in reverse, to show again that list order decides.
        m_window->fileTableModel->setCheckedRows({0, 1, 2}, false);
        m_window->fileTableModel->setCheckedRows({2, 1}, true);
        auto *menu = ui()->tb_file->findChild<QMenu *>(QStringLiteral("fileListMenu"));
        QVERIFY(menu);
        QAction *toOfd = nullptr;
        // The entry is found by its text and triggered, so the connection from the menu to the
        // merge is tested as well.
        for (QAction *action : menu->findChild<QMenu *>(QStringLiteral("mergeMenu"))->actions())
            if (action->text() == QStringLiteral("合并到ofd"))
                toOfd = action;
        QVERIFY(toOfd);
        const QString output = m_data.filePath("merged-ofd");
        m_prompter->clear();
        m_prompter->answerPath(output);
        toOfd->trigger();
        QTRY_VERIFY(!m_prompter->prompts().isEmpty() && m_prompter->prompts().last().kind == UiHelper::PromptKind::Info);
        QCOMPARE(m_prompter->prompts().last().text, QString("合并ofd已完成，请到%1路径查看").arg(output + ".ofd"));
        QString listing;
        // An OFD file is a zip archive, so its names can be listed with unzip. The pictures of the
        // checked rows must be in it and 1.jpg must not.
        QVERIFY(runTool("unzip", {"-Z1", output + ".ofd"}, &listing));
        QVERIFY2(listing.contains("Doc_0/Res/2.jpg") && listing.contains("Doc_0/Res/3.jpg")
                     && !listing.contains("Doc_0/Res/1.jpg"),
                 qPrintable(listing));
        QString page;
        // Reads the first page's description. 2.jpg has 600 x 120 pixels, which at 300 dpi is 2 x
        // 0.4 inches or 50.8 x 10.16 mm, so this also shows that it comes before 3.jpg.
        QVERIFY(runTool("unzip", {"-p", output + ".ofd", "Doc_0/Pages/Page_0/Content.xml"}, &page));
        QVERIFY2(page.contains("<ofd:PhysicalBox>0 0 50.8 10.16</ofd:PhysicalBox>"), qPrintable(page)); // 600 x 120 px
    }

    // An .ofd made current in the file list is shown in the OFD view with its page count.
    void clickingAnOfdShowsIt()
    {
        const QString dir = folder("ofdview");
        // The pictures are put beside the folder and not into it, so it holds nothing but the two
        // OFD files. These get two pages and one page to tell them apart.
        QVERIFY(makePage(m_data.filePath("o1.jpg"), 300, Qt::red));
        QVERIFY(makePage(m_data.filePath("o2.jpg"), 400, Qt::green));
        QVERIFY(OFDHelper::mergeImagesToOfd({m_data.filePath("o1.jpg"), m_data.filePath("o2.jpg")}, dir + "/a.ofd"));
        QVERIFY(OFDHelper::mergeImagesToOfd({m_data.filePath("o2.jpg")}, dir + "/b.ofd"));
        // Filter entry 2 lists the OFD files. The guard below sets the image filter again on every
        // way out.
        ui()->comboBox_filter_format->setCurrentIndex(2);
        const auto imagesAgain = qScopeGuard([this] { ui()->comboBox_filter_format->setCurrentIndex(0); });
        pick(dir);
        QTRY_COMPARE(m_window->fileTableModel->rowCount(), 2);
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(0, 0));
        QCOMPARE(m_window->currentFilePath, dir + "/a.ofd");
        QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_ofd);
        QCOMPARE(m_window->ofdView->pageCount(), 2);
        OfdGraphicsScene *scene = m_window->ofdView->graphicsView()->ofdScene();
        // One inch of paper is 96 units of the scene.
        QVERIFY(qAbs(scene->sceneRect().width() - 96) < 0.01); // 300 px at 300 dpi
        QVERIFY(scene->items().size() >= 2); // the paper and the picture
        // The page count must come down from 2 to 1 both in the view and in its label, so nothing
        // of the first file is left.
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(1, 0));
        QCOMPARE(m_window->currentFilePath, dir + "/b.ofd");
        QCOMPARE(m_window->ofdView->pageCount(), 1);
        QCOMPARE(m_window->ofdView->findChild<QLabel *>("label_pageCnt")->text(), QString("1"));
    }

    void scanningFromThePanelAddsThePage()
    {
        const QString ini = QCoreApplication::applicationDirPath() + "/pennow_bin/winId.ini";
        // initTestCase removed this file, so sources found in it come from this run. The long
        // limit leaves the server time to look for scanners.
        QTRY_VERIFY_WITH_TIMEOUT(QSettings(ini, QSettings::IniFormat).contains("sys/scan_sources"), 20000);
        // The requests must reach the window's own server.
        const qint64 server = m_window->scanServerProcess->processId();
        // Another program's scan server on the port would take the requests: wait it out.
        auto ownServerOnly = [server] { return processHoldsScanPort(server); };
        // Checked before every request of this test, because the port could change hands between
        // two scans.
        QTRY_VERIFY_WITH_TIMEOUT(ownServerOnly(), 60000);
        // Reads the sources now instead of waiting for the window's own reading.
        m_window->reloadScanSources();
        const QString source = "Noname frontend-tester (test:0)";
        QVERIFY(ScannerOptionsHasSource(source));
        ui()->combox_device->setCurrentText(source);
        ui()->combox_img_dpi->setCurrentText("75");

        const QString dir = folder("scan");
        pick(dir);
        // The prefix and the length are set after the pick, since picking a folder fills them in
        // from its files.
        ui()->edit_code_prefix->setText("JN");
        ui()->spinbox_code_len->setValue(3);
        // The scan count goes on from a stored value, so the checks compare with the value before
        // each scan and not with fixed numbers.
        const int countBefore = ui()->lab_scal_count->text().toInt();
        m_prompter->clear();
        QTRY_VERIFY_WITH_TIMEOUT(ownServerOnly(), 60000);
        ui()->btn_scan->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->lb_page_cnt->text(), QString("1"), 30000);
        QCOMPARE(fileNames(dir), QStringList{"JN001.jpg"});
        QCOMPARE(m_window->currentFilePath, dir + "/JN001.jpg");
        QVERIFY(!m_window->currentImage.isNull());
        QCOMPARE(ui()->lab_scal_count->text().toInt(), countBefore + 1);
        QCOMPARE(ui()->spinbox_code_next->value(), 2);

        // The scan must have stored the chosen source and resolution, the latter as text, and the
        // count in the settings must agree with the panel.
        QFile file(m_program.path() + "/scanner.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value("source").toString(), source);
        QCOMPARE(root.value("devs").toArray().at(0).toObject().value("dpi").toString(), QString("75"));
        QCOMPARE(QSettings(m_program.path() + "/settings.ini", QSettings::IniFormat).value("scanner/scaned_count").toInt(),
                 countBefore + 1);

        // The next append follows on.
        QTRY_VERIFY_WITH_TIMEOUT(ownServerOnly(), 60000);
        ui()->btn_scan->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->lb_page_cnt->text(), QString("2"), 30000);
        QCOMPARE(m_window->currentFilePath, dir + "/JN002.jpg");

        // An append onto an existing page is refused before anything is sent.
        ui()->spinbox_code_next->setValue(1);
        ui()->btn_scan->click();
        QCOMPARE(m_prompter->prompts().last().text, QString("扫描的目标文件已存在，请刷新文件列表后重试"));

        // An insert before the first page shifts the pages after it and shows the new one.
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(0, 1));
        // Digests taken before the insert show that the pages were shifted and not overwritten:
        // JN001 has to turn up as JN002 and JN002 as JN003.
        const QByteArray first = digestOf(dir + "/JN001.jpg");
        const QByteArray second = digestOf(dir + "/JN002.jpg");
        const int countBeforeInsert = ui()->lab_scal_count->text().toInt();
        QTRY_VERIFY_WITH_TIMEOUT(ownServerOnly(), 60000);
        ui()->btn_scan_insert->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->lb_page_cnt->text(), QString("3"), 30000);
        QCOMPARE(fileNames(dir), (QStringList{"JN001.jpg", "JN002.jpg", "JN003.jpg"}));
        QCOMPARE(digestOf(dir + "/JN002.jpg"), first);
        QCOMPARE(digestOf(dir + "/JN003.jpg"), second);
        QCOMPARE(m_window->currentFilePath, dir + "/JN001.jpg");
        QCOMPARE(ui()->lab_scal_count->text().toInt(), countBeforeInsert + 1);

        // A busy or failed scan is told and changes nothing else.
        m_window->onScanFinished(1, 0, 2);
        QCOMPARE(m_prompter->toasts().last().message, QString("扫描仪忙，请稍后"));
        QCOMPARE(ui()->lab_scal_count->text().toInt(), countBeforeInsert + 1);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("3"));

        // Renaming the current folder keeps the window in it: the next scan lands in the renamed
        // folder, also once the tree has noticed the change on disk.
        const QString renamed = m_data.filePath("scan-renamed");
        m_prompter->answerText("scan-renamed");
        m_window->renameCurrentFolder();
        QVERIFY(QFileInfo(renamed).isDir());
        QVERIFY(!QFileInfo::exists(dir));
        QCOMPARE(m_window->currentFolderPath, renamed);
        // Checked right after the rename and again after the wait, since the tree's late report of
        // the change could move the selection or the current folder away.
        QCOMPARE(m_window->folderModel->filePath(ui()->tv_folder->currentIndex()), renamed);
        QCOMPARE(ui()->lb_page_cnt->text(), QString("3"));
        QTest::qWait(1500); // the tree's file watcher has reported the rename by now
        QCOMPARE(m_window->folderModel->filePath(ui()->tv_folder->currentIndex()), renamed);
        QCOMPARE(m_window->currentFolderPath, renamed);
        QTRY_VERIFY_WITH_TIMEOUT(ownServerOnly(), 60000);
        ui()->btn_scan->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui()->lb_page_cnt->text(), QString("4"), 30000);
        QCOMPARE(fileNames(renamed), (QStringList{"JN001.jpg", "JN002.jpg", "JN003.jpg", "JN004.jpg"}));
        QCOMPARE(m_window->currentFilePath, renamed + "/JN004.jpg");
        // No page may have landed in the parent folder, and the old folder must not have been made
        // again by the scan.
        QVERIFY(fileNames(m_data.path()).filter("JN").isEmpty());
        QVERIFY(!QFileInfo::exists(dir));

        // A preview scan opens the preview window on the scanned pages: no parent, maximised,
        // released when closed; the folder keeps its pages.
        QTRY_VERIFY_WITH_TIMEOUT(ownServerOnly(), 60000);
        ui()->btn_scan_preview->click();
        QTRY_VERIFY_WITH_TIMEOUT(!previewWindows().isEmpty(), 30000);
        QCOMPARE(previewWindows().size(), 1);
        // The preview deletes itself when closed. QPointer then turns null, which the wait after
        // close() relies on.
        QPointer<ScanPreView> preview = previewWindows().first();
        QVERIFY(!preview->parent());
        QVERIFY(preview->windowState() & Qt::WindowMaximized);
        QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
        // Preview pages go to the user's temporary scan folder. Its files, filtered as the file
        // list filters images, give the number of pages the preview has to show.
        QDir scanned(vorn::userTempDir(QStringLiteral("vorn_img")));
        scanned.setNameFilters(FileTableModel::imageFilters());
        const QStringList previewPages = scanned.entryList(QDir::Files, QDir::Name);
        QVERIFY(!previewPages.isEmpty());
        QCOMPARE(preview->pageCount(), previewPages.size());
        QVERIFY(preview->topFrame()->isVisibleTo(preview));
        QCOMPARE(preview->pageCountLabel()->text(), QString("/%1").arg(previewPages.size()));
        QVERIFY(!preview->pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(fileNames(renamed).size(), 4);
        preview->close();
        QTRY_VERIFY(!preview);

        // Closing ends the scan server the window started.
        QVERIFY(server > 0);
        vorn::endScanServers(m_window->scanServerProcess);
        // Signal 0 sends nothing and only asks whether the process exists. The call fails once the
        // server has ended and been collected.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(server), 0) != 0, 10000);
    }

    // With no scanner found, each scan command says so and sends nothing to the scan server.
    void scanningWithoutAScannerSaysSo()
    {
        const QString dir = folder("noscanner");
        QVERIFY(makePage(dir + "/A001.jpg", 60, Qt::red));
        pick(dir);
        QCOMPARE(m_window->currentFilePath, dir + "/A001.jpg");
        // An empty list of sources is what the window has when no scanner was found.
        ui()->combox_device->clear();
        // The spy is set up before the first click and counts over all four buttons, so a request
        // from any one of them would show.
        QSignalSpy sent(m_window.get(), &MainWindow::sigStartScanByClient);
        for (QPushButton *button : {ui()->btn_scan, ui()->btn_scan_insert, ui()->btn_scan_replace, ui()->btn_scan_preview}) {
            m_prompter->clear();
            button->click();
            // There is no wait here: the message has to come within the click itself.
            QCOMPARE(m_prompter->toasts().size(), 1);
            QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("未找到扫描仪，请连接扫描仪后重试"));
            QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
        }
        QCOMPARE(sent.count(), 0);
        QCOMPARE(fileNames(dir), QStringList{"A001.jpg"});
        QVERIFY(previewWindows().isEmpty());
    }

    // With no scan server on the port, or one that never answers, each scan command says so in
    // time; nothing of the folder changes and the buttons stay usable.
    void scanningWithoutAnAnsweringServerSaysSo()
    {
        // The timer is stopped before the server is ended, so nothing it sets off gets in the way
        // of the ended server.
        m_window->scanWatchTimer.stop();
        vorn::endScanServers(m_window->scanServerProcess);
        QVERIFY(waitForFreeScanPort());
        const QString dir = folder("noserver");
        QVERIFY(makePage(dir + "/A001.jpg", 60, Qt::red));
        QVERIFY(makePage(dir + "/A002.jpg", 60, Qt::blue));
        pick(dir);
        ui()->tb_file->setCurrentIndex(m_window->fileTableModel->index(1, 1));
        QCOMPARE(m_window->currentFilePath, dir + "/A002.jpg");
        const QByteArray first = digestOf(dir + "/A001.jpg");
        const QByteArray second = digestOf(dir + "/A002.jpg");
        chooseScanSource("test:0");
        // A003.jpg does not exist, so appending gets past the check for an existing page and
        // really turns to the server.
        ui()->spinbox_code_next->setValue(3);
        const QString message = QStringLiteral("扫描服务未响应，请稍后重试");
        const QList<QPushButton *> buttons = {ui()->btn_scan, ui()->btn_scan_insert, ui()->btn_scan_replace,
                                              ui()->btn_scan_preview};
        // A failed check in here leaves only the lambda, but the test is still recorded as failed.
        // The buttons are part of the check because a scan command that waits for an answer must
        // give them back.
        auto unchanged = [&] {
            QCOMPARE(fileNames(dir), (QStringList{"A001.jpg", "A002.jpg"}));
            QCOMPARE(digestOf(dir + "/A001.jpg"), first);
            QCOMPARE(digestOf(dir + "/A002.jpg"), second);
            QCOMPARE(m_window->currentFilePath, dir + "/A002.jpg");
            QVERIFY(previewWindows().isEmpty());
            for (QPushButton *button : buttons)
                QVERIFY(button->isEnabled());
        };

        for (QPushButton *button : buttons) {
            m_prompter->clear();
            button->click();
            // Nothing listens on the port, so the message can come only after the request has been
            // given up. Five seconds is the most an operator may be kept waiting.
            QTRY_COMPARE_WITH_TIMEOUT(m_prompter->toasts().size(), 1, 5000);
            QCOMPARE(m_prompter->toasts().first().message, message);
            QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
            unchanged();
        }

        // A server that takes the request and tells of its progress is waited for; once it falls
        // silent the operator is told, and the window ends its scan server and starts it again.
        m_window->localClient->setReplyTimeout(600);
        for (QPushButton *button : buttons) {
            // This socket takes the server's place on the port. It has to be bound again for each
            // button, as it is closed at the end of the round.
            QUdpSocket taker;
            QVERIFY(taker.bind(QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort));
            QSignalSpy started(m_window->scanServerProcess, &QProcess::started);
            m_prompter->clear();
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(taker.hasPendingDatagrams(), 5000);
            const QNetworkDatagram request = taker.receiveDatagram();
            QJsonObject opened;
            // The request must open with the shared key. Its content is needed because the replies
            // have to carry the same nonce.
            QVERIFY(openScanMessage(request.data(), scanAuthKey(), &opened));
            // Fifteen reports 100 ms apart take about 1500 ms, well over the reply time of 600 ms.
            // The window can stay quiet that long only if each report starts its waiting time
            // anew. The sequence number rises with every report.
            for (int i = 1; i <= 15; ++i) {
                const QJsonObject progress{
                    {ScanNonceKey, scanNonceOf(opened)}, {"scan_progress", i}, {"progress_seq", double(i)}};
                taker.writeDatagram(signScanMessage(progress, scanAuthKey()), request.senderAddress(),
                                    quint16(request.senderPort()));
                QTest::qWait(100);
            }
            QVERIFY(m_prompter->toasts().isEmpty());
            // The reports have stopped, so the reply time now runs out and exactly one message
            // must follow, then the start of a new server.
            QTRY_COMPARE_WITH_TIMEOUT(m_prompter->toasts().size(), 1, 5000);
            QCOMPARE(m_prompter->toasts().first().message, message);
            QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
            unchanged();
            // The restarted server cannot have the port the stand-in holds; it is ended here.
            m_window->scanWatchTimer.stop();
            vorn::endScanServers(m_window->scanServerProcess);
            taker.close();
            // The next round binds the port again, so it has to be free by then.
            QVERIFY(waitForFreeScanPort());
        }
        // The client belongs to the shared window, so its usual reply time is set again for the
        // tests that follow.
        m_window->localClient->setReplyTimeout(LocalClient::defaultReplyTimeoutMs);
    }

    // Another user's program on the scan port gets nothing, and the operator is told to close it.
    void scanningWhileAnotherUserHoldsThePortSaysSo()
    {
        // The other program has to run under another user, which the test can arrange only with
        // the needed rights. Without them the test is skipped and not failed.
        if (!canRunAsOtherUser())
            QSKIP("a socket of another user needs root outside a user namespace");
        m_window->scanWatchTimer.stop();
        vorn::endScanServers(m_window->scanServerProcess);
        QVERIFY(waitForFreeScanPort());
        const QString dir = folder("noserver");
        pick(dir);
        chooseScanSource("test:0");
        // A007.jpg does not exist, so the scan is not refused for an existing page before the port
        // is looked at.
        ui()->spinbox_code_next->setValue(7);
        OtherUserOnScanPort other;
        QVERIFY(other.start());
        for (QPushButton *button : {ui()->btn_scan, ui()->btn_scan_preview}) {
            m_prompter->clear();
            button->click();
            // The toast is there right after the click, so the port's owner is found out without
            // waiting for a reply.
            QCOMPARE(m_prompter->toasts().size(), 1);
            QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("扫描端口被其他程序占用，请关闭该程序后重试"));
            QCOMPARE(m_prompter->toasts().first().textColor, QStringLiteral("#FF0000"));
        }
        // Leaves time for a late datagram to arrive before the other program is asked for its
        // result. The client must not be waiting for any answer either.
        QTest::qWait(300);
        QCOMPARE(other.finish(), 0);
        QCOMPARE(m_window->localClient->awaitedCount(), 0);
    }

    // A scan key the client refuses is told once in a box with its path and what is wrong; later
    // scans say so briefly. Nothing is sent.
    void refusedScanKeyIsToldOnce()
    {
        m_window->scanWatchTimer.stop();
        vorn::endScanServers(m_window->scanServerProcess);
        QVERIFY(waitForFreeScanPort());
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The key's path follows this variable, so it is pointed at an empty folder for this test
        // and set back by the guard on every way out.
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previous); });
        const QString key = scanAuthKeyPath();
        // Checked before anything is written, so the user's own key is not overwritten if the path
        // should not follow the variable.
        QVERIFY(key.startsWith(config.path()));
        QFile file(key);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(32, 'k'));
        file.close();
        // Mode 0644 lets the group and others read the file. This is what the client has to object
        // to, and the box must name it.
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0644) == 0);
        QUdpSocket listener;
        // Holds the scan port only to notice whether anything is sent.
        QVERIFY(listener.bind(QHostAddress(QHostAddress::LocalHost), LocalClient::scanServerPort));
        const QString dir = folder("noserver");
        pick(dir);
        chooseScanSource("test:0");
        ui()->spinbox_code_next->setValue(8);
        m_prompter->clear();
        // Both clicks meet the same refused key. The first must bring up the box and the second
        // only the short toast, hence one of each in the counts below.
        ui()->btn_scan->click();
        ui()->btn_scan_preview->click();
        QList<UiHelper::PromptRecord> boxes;
        for (const UiHelper::PromptRecord &prompt : m_prompter->prompts()) {
            if (prompt.kind == UiHelper::PromptKind::Info)
                boxes << prompt;
        }
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(key) && boxes.first().text.contains(QStringLiteral("权限为0644")),
                 qPrintable(boxes.first().text));
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts().first().message, QStringLiteral("扫描密钥不可用"));
        // False means that no datagram arrived within 300 ms, so neither click sent a request.
        QVERIFY(!listener.waitForReadyRead(300));
    }

    // A server gone silent is ended and started again by the window; the pages the old one had in
    // its scan folder are kept by the new one, and the operator is told where.
    void silentServerIsRestartedAndItsPagesAreTold()
    {
        m_window->scanWatchTimer.stop();
        vorn::endScanServers(m_window->scanServerProcess);
        QVERIFY(waitForFreeScanPort());
        // What a server killed while filing leaves: its mark and a page.
        const QString scanFolder = vorn::userTempDir(QStringLiteral("vorn_img"));
        QVERIFY(!scanFolder.isEmpty());
        // The mark and the page have to be there before the new server starts, because they stand
        // for what the ended one left.
        QFile mark(scanFolder + "/.filing");
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.write("200 80");
        mark.close();
        QVERIFY(makePage(scanFolder + "/temp.jpg", 80, Qt::green));
        m_prompter->clear();
        // The client's signal is emitted by hand, which saves waiting for a real silence. The next
        // line finds the process running or starting already, so the window restarts it within the
        // signal.
        emit m_window->localClient->sigServerSilent(1);
        QCOMPARE(m_window->scanServerProcess->state() == QProcess::NotRunning, false);
        const QString unfiled = QCoreApplication::applicationDirPath() + "/pennow_bin/unfiled/";
        QString told;
        // The lambda is called again on every try and looks through all prompts so far, as other
        // boxes may come before the one that names the folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const UiHelper::PromptRecord &prompt : m_prompter->prompts()) {
                    if (prompt.kind == UiHelper::PromptKind::Info && prompt.text.contains(unfiled))
                        told = prompt.text;
                }
                return !told.isEmpty();
            }(),
            60000);
        // The message ends with the folder's path, so everything from the start of that path is
        // taken and trimmed.
        const QString kept = told.mid(told.indexOf(unfiled)).trimmed();
        QCOMPARE(QDir(kept).entryList({"*.jpg"}, QDir::Files), QStringList{"temp.jpg"});
        // The page was moved and not copied, so the new server's scan folder does not hold it any
        // more.
        QVERIFY(!QFile::exists(scanFolder + "/temp.jpg"));
    }

private:
    // These helpers stand under private and not under private slots, so Qt Test does not run them
    // as tests. The preview windows have no parent and are therefore found among the application's
    // top-level widgets.
    static QList<ScanPreView *> previewWindows()
    {
        QList<ScanPreView *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<ScanPreView *>(widget))
                windows << preview;
        return windows;
    }

    bool ScannerOptionsHasSource(const QString &source) const
    {
        // findText gives -1 when no entry has this text.
        return ui()->combox_device->findText(source) >= 0;
    }
};

QTEST_MAIN(TestMainWindowWorkspace)
#include "tst_mainwindow_workspace.moc"
