// Page editing in the main window, offscreen, on real JPEG, PNG and TIFF (Group 4, LZW) files made
// with ImageMagick and read back with identify and tiffinfo: the operations by toolbar and key with
// their undo rules, the three save modes, undo per file, the region tools and region OCR, the
// page-number, DPI, page-size and margin commands and the batch settings buttons.
#include "../mainwindow/mainwindowfixture.h"
#include "../mainwindow/shownwindow.h"
#include "../app/modaltestsupport.h"
#include "testtools.h"

#include "graphicsview.h"
#include "imagehelper.h"
#include "imagerecords.h"
#include "imagescene.h"
#include "imagetoolbar.h"
#include "mainwindow.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "ui_mainwindow.h"
#include "uihelper.h"
#include "utils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// A page with a paper tone, a black block, a red disc and a blue bar, at 200 dpi.
const QStringList pageDrawing = {"-size", "400x300", "xc:#f0ece0", "-fill", "black", "-draw",
                                 "rectangle 40,40 160,110", "-fill", "red", "-draw", "circle 300,200 330,200",
                                 "-fill", "blue", "-draw", "rectangle 250,40 350,90", "-depth", "8", "-density", "200",
                                 "-units", "PixelsPerInch"};

// The caller's options go after the drawing, so a setting given there takes the place of the
// drawing's own: "-depth 16" overrides "-depth 8" and "-density 300x150" overrides the 200 dpi.
// The path comes last because ImageMagick takes the final argument as the output, and a format
// prefix such as "PNG48:" may stand in front of it.
void makePage(const QString &path, const QStringList &options = {})
{
    TestTools::make(pageDrawing + options + QStringList{path});
}

// The page as each kind of file the workstation edits.
void makePageOfKind(const QString &kind, const QString &path)
{
    // Colour pages as scanners write them: true colour, no transparency.
    const QStringList colour = {"-alpha", "off", "-type", "TrueColor"};
    // Group 4 holds bilevel pages only, so this page is reduced to black and white first. Both
    // TIFF kinds are lossless, which lets the cases below compare the written pixels exactly; a
    // JPEG does not allow that.
    if (kind == "g4")
        makePage(path, {"-monochrome", "-compress", "Group4"});
    else if (kind == "lzw")
        makePage(path, colour + QStringList{"-compress", "LZW"});
    else
        makePage(path, colour);
}

// Turns a kind of page into the file suffix it is written under. "g4" and "lzw" differ only in
// compression and both give "tif"; the other kinds are suffixes already and come back as they are.
QString suffixOf(const QString &kind)
{
    return kind == "g4" || kind == "lzw" ? QStringLiteral("tif") : kind;
}

// Resolution in dots per inch as identify reports it (PNG stores pixels per centimetre).
int dpiOf(const QString &path)
{
    // The "[0]" picks the first frame, so a file of several pages gives one pair of values instead
    // of one pair after another. The format prints the horizontal resolution and its unit, for
    // example "78.74 PixelsPerCentimeter"; the vertical one is not read here.
    const QStringList parts =
        TestTools::run("identify", {"-format", "%x %U", path + "[0]"}).split(' ', Qt::SkipEmptyParts);
    // An answer without both value and unit gives -1, which matches no expected resolution, so the
    // comparison in the calling case fails and the list is not read beyond its end.
    if (parts.size() < 2)
        return -1;
    // Rounding is needed because a resolution kept per centimetre does not come back whole: 200
    // dpi is stored as 78.74, and 78.74 times 2.54 is 199.9996. Cutting it off would give 199.
    const double value = parts.at(0).toDouble();
    return int(std::lround(parts.at(1).contains("Centimeter") ? value * 2.54 : value));
}

// Asks identify for one property of the first frame and trims the answer, so it can be compared
// with a plain string such as "300 400" for "%w %h". It reads the file on disk, independently of
// what the window believes it has written.
QString identify(const QString &format, const QString &path)
{
    return TestTools::run("identify", {"-format", format, path + "[0]"}).trimmed();
}

// Returns the compression of the first directory that tiffinfo lists, since the loop leaves at the
// first matching line. Everything after the first colon counts, so "Compression Scheme: CCITT
// Group 4" gives "CCITT Group 4". Without such a line the result is an empty string, which no
// expected compression equals.
QString tiffCompression(const QString &path)
{
    for (const QString &line : TestTools::run("tiffinfo", {path}).split('\n')) {
        if (line.contains("Compression Scheme:"))
            return line.section(':', 1).trimmed();
    }
    return QString();
}

using TestTools::densitiesOf;
using TestTools::digestOf;
using TestTools::pixelsOf;
using TestTools::samePixels;

// Runs steps inside the next modal dialog, then closes it with OK (accept) or Cancel.
void inDialog(const std::function<void(QDialog *)> &steps, bool accept)
{
    // Call this before the action that opens the dialog: a modal dialog blocks its caller until it
    // is closed, so the steps have to be waiting already. The function object is copied into the
    // handler because the handler runs after inDialog has returned. What the steps capture by
    // reference must still be alive then, as the locals of the calling case are.
    onModal([steps, accept](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        QVERIFY(dialog);
        steps(dialog);
        // Pressing the real OK button runs whatever the dialog has connected to it, as an
        // operator's click would. A dialog without a standard button box, or without an OK in it,
        // is closed by accept() directly.
        auto *box = dialog->findChild<QDialogButtonBox *>();
        if (accept && box && box->button(QDialogButtonBox::Ok))
            box->button(QDialogButtonBox::Ok)->click();
        else if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Modification time down to the nanosecond. Whole seconds would not do: a second write made right
// after the first can fall in the same second and would look like no write at all.
struct FileTime
{
    qint64 seconds;
    qint64 nanoseconds;
    bool operator==(const FileTime &o) const { return seconds == o.seconds && nanoseconds == o.nanoseconds; }
};

FileTime modified(const QString &path)
{
    // A file that cannot be examined gives {-1, -1}. Two such results compare as equal, so a case
    // that relies on the time should also check that the file is there, as
    // saveModeTwoWritesOnLeavingTheFile does with the digest.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {-1, -1};
    return {qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
}

// One toolbar command and the page it must make of the page before it.
struct Command
{
    // Goes into the data row's name together with the kind of file, so a failing row tells which
    // button on which format broke.
    const char *name;
    // Works the real button or action of the toolbar and not the operation behind it, so the
    // connection from the toolbar to the page is tested as well.
    std::function<void(MainWindow *)> run;
    // Computes the page the command should give from a copy of the page before it. The window is
    // passed along because one entry, 区域清除, needs the resolution of the page on screen; it has to
    // be called before run, while the window still shows the original page.
    std::function<cv::Mat(const cv::Mat &, MainWindow *)> expected;
};

// Shortens the entries of the command table, which are built outside the test class and so cannot
// use its own tools() helper.
ImageToolbar *toolsOf(MainWindow *w)
{
    return w->imageToolbar;
}

const QList<Command> &commands()
{
    // Built once, on first use, and then kept, so the index a data row carries means the same
    // entry when the case looks it up. Each entry pairs a control with the ImageHelper call it
    // must amount to. A new button is covered for all four kinds of file by adding one entry here.
    static const QList<Command> list = {
        {"向左旋转", [](MainWindow *w) { toolsOf(w)->rotateLeftAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::rotate(m, 90); }},
        {"向右旋转", [](MainWindow *w) { toolsOf(w)->rotateRightAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::rotate(m, 270); }},
        {"旋转180°", [](MainWindow *w) { toolsOf(w)->rotate180Action->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::rotate(m, 180); }},
        {"水平翻转", [](MainWindow *w) { toolsOf(w)->flipHorizontalAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::flip(m, 1); }},
        {"垂直翻转", [](MainWindow *w) { toolsOf(w)->flipVerticalAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::flip(m, 0); }},
        {"自动纠斜", [](MainWindow *w) { toolsOf(w)->autoDeskewAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::deskew(m, 2); }},
        {"左纠斜1°", [](MainWindow *w) { toolsOf(w)->deskewLeftAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::rotateByAngle(m, 1.0f); }},
        {"右纠斜1°", [](MainWindow *w) { toolsOf(w)->deskewRightAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::rotateByAngle(m, -1.0f); }},
        {"自动校正", [](MainWindow *w) { toolsOf(w)->autoCorrectAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::detectDocumentAndCorrect(m); }},
        {"去背景色", [](MainWindow *w) { toolsOf(w)->clearBackgroundAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::whitenBackground(m); }},
        {"去黑边", [](MainWindow *w) { toolsOf(w)->blackBorderAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::removeBlackBorders(m); }},
        {"内容变浅", [](MainWindow *w) { toolsOf(w)->contentLighterAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::dilate(m); }},
        {"内容加深", [](MainWindow *w) { toolsOf(w)->contentDeeperAction->trigger(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::erode(m); }},
        {"文本加深", [](MainWindow *w) { toolsOf(w)->textDeepenButton->click(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::erode(m); }},
        {"图像调整", [](MainWindow *w) { toolsOf(w)->colourAdjustButton->click(); },
         [](const cv::Mat &m, MainWindow *) {
             // The three values are read from the live settings when the expectation is computed.
             // initTestCase stores a brightness of 10, a contrast of 1.30 and a saturation of
             // 0.70, so a mix-up between them would show in the result.
             const stColourParam &c = appSettings.colour;
             return ImageHelper::adjustColour(m, c.contrast, c.brightness, c.saturation);
         }},
        {"黑白", [](MainWindow *w) { toolsOf(w)->binaryButton->click(); },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::binarizeClean(m); }},
        {"底色修改",
         [](MainWindow *w) {
             // The answer must be queued before the click, because the colour is asked for while
             // the click is still being handled. The expected page below uses the same colour, so
             // the two have to be changed together.
             UiHelper::TestPrompter::active()->answerColour(QColor(200, 230, 255));
             toolsOf(w)->backgroundColourButton->click();
         },
         [](const cv::Mat &m, MainWindow *) { return ImageHelper::replaceBackground(m, QColor(200, 230, 255)); }},
        {"区域清除", [](MainWindow *w) { toolsOf(w)->regionClearButton->click(); },
         [](const cv::Mat &m, MainWindow *w) {
             // Top and bottom margins are turned into pixels by the vertical resolution, left and
             // right by the horizontal one. With the margins stored in initTestCase and a page of
             // 200 dpi, 10 mm at the top become 79 rows and 8 mm at the right become 63 columns.
             const PageDisplay *d = PageDisplay::of(w);
             const int x = int(d->xResolution);
             const int y = int(d->yResolution);
             return ImageHelper::fillOutsideMargins(m, Utils::mmToPixel(appSettings.marginTop, y),
                                                    Utils::mmToPixel(appSettings.marginBottom, y),
                                                    Utils::mmToPixel(appSettings.marginLeft, x),
                                                    Utils::mmToPixel(appSettings.marginRight, x));
         }},
    };
    return list;
}

} // namespace

// Runs all its cases on one window that initTestCase opens and cleanupTestCase closes. Settings,
// armed tools, view size and history limit therefore outlast a case: init resets the common ones,
// and a case that changes anything else puts it back itself. Most cases make a new folder of
// pages, open it, work the toolbar and then read both the window and the files on disk. Dialogs
// and questions are answered by handlers and answers queued before the action that brings them up.
class TestMainWindowImaging : public QObject
{
    Q_OBJECT

    ProgramFolder m_program;
    // Holds the folders of pages made by the cases and is deleted with its contents when the test
    // object goes. The folder tree case counts the folders directly under it, so new ones belong
    // at this level or below one of them.
    QTemporaryDir m_data;
    // Stands in for the operator: it gives the queued answers to questions, paths, texts and
    // colours and records the prompts and toasts. It is declared before the window, so if both are
    // left to the destructor the window still goes first.
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;
    // Number of the last folder made. Undo pictures and batch copies are looked up by file path,
    // so a folder name used twice would let one case find what another left behind.
    int m_folders = 0;

    MainWindow *w() const { return m_window.get(); }
    ImageToolbar *tools() const { return m_window->imageToolbar; }
    PageDisplay *display() const { return PageDisplay::of(m_window.get()); }
    // Looks up by value(), which gives an empty stack for a file without an entry and adds nothing
    // to the map. That matters where a case checks that the whole map is empty, as
    // noPageNoOperation does.
    int undoCount() const { return m_window->undoStacks.value(m_window->currentFilePath).size(); }
    int redoCount() const { return m_window->redoStacks.value(m_window->currentFilePath).size(); }

    // A new folder holding the named files made of the page (kind from the suffix or "g4"/"lzw").
    QString folderWith(const QStringList &files, const QString &kind = QString())
    {
        // The counter is raised before use, so each call gives a new folder. An empty list gives
        // an empty folder, which serves as "no page" or as a place for files the case makes
        // itself. With no kind given, the suffix of each name decides what is written.
        const QString dir = m_data.filePath(QString::number(++m_folders));
        QDir().mkpath(dir);
        for (const QString &name : files)
            makePageOfKind(kind.isEmpty() ? QFileInfo(name).suffix() : kind, dir + '/' + name);
        return dir;
    }

    void openFolder(const QString &dir, int format = 0)
    {
        // Loads the folder directly, without going through the folder tree or the format box, so
        // neither of the two shows the change. Format 0 lists pictures and 1 lists PDF documents.
        // The format is set before loadFolder because the listing depends on it.
        m_window->displayFormat = format;
        m_window->currentFolderPath = dir;
        m_window->loadFolder(dir);
    }

    void selectRow(int row)
    {
        // Moves the current row as a click in the file list would. If the page being left has an
        // unsaved edit, the rule of the save mode comes into play: mode 2 writes it and mode 3
        // asks, so in mode 3 an answer has to be queued first.
        m_window->ui->tb_file->setCurrentIndex(m_window->fileTableModel->index(row, 1));
    }

    // Through the menu 保存设置, as the operator chooses it.
    void setSaveMode(int mode)
    {
        // Mode 1 writes after each step, 2 on leaving the file and 3 on request; any number other
        // than 1 and 2 picks the manual entry. The menu entry is found by its text, so a renamed
        // entry leaves the mode as it was and the comparison below reports it.
        const QString text = mode == 1 ? "全自动保存" : mode == 2 ? "翻页自动保存" : "手动保存";
        for (QAction *entry : m_window->ui->menu_set->findChildren<QAction *>()) {
            if (entry->text() == text)
                entry->trigger();
        }
        QCOMPARE(saveMode, mode);
    }

    // Scene point of an image pixel of the page on screen.
    QPoint sceneOf(int x, int y) const
    {
        // The view shows the page at some zoom, so an image position is scaled by shown size over
        // image size and cut to whole numbers. The window does the reverse when a rectangle
        // arrives. The round trip can lose a pixel: at half size, pixel 25 goes to scene 12 and
        // comes back as 24.
        const QSizeF shown = display()->pagePicture->boundingRect().size();
        return QPoint(int(x * shown.width() / m_window->currentMat.cols),
                      int(y * shown.height() / m_window->currentMat.rows));
    }

    // The image pixel a scene point of the page on screen stands for.
    QPoint imageOf(QPoint scene) const
    {
        // Repeats the cut to whole pixels, so a case can work out the rectangle the window will
        // really use. Expected results are built from imageOf(sceneOf(...)) and not from the
        // numbers first written down, which may be a pixel off. Call it while the page still has
        // the size it was drawn on.
        const QSizeF shown = display()->pagePicture->boundingRect().size();
        return QPoint(int(m_window->currentMat.cols / shown.width() * scene.x()),
                      int(m_window->currentMat.rows / shown.height() * scene.y()));
    }

    // Sends the signal the view gives at the end of a drag, without any mouse events. Both points
    // are scene points, so image positions go through sceneOf first; what happens next depends on
    // the tool armed at that moment.
    void draw(QPoint from, QPoint to) { emit m_window->graphicsView->roiFinished(from, to); }

    // The status bar's sign of the armed tool.
    QLabel *armedToolLabel() const { return m_window->statusBar()->findChild<QLabel *>("armedToolLabel"); }

    // Gives an empty string when there has been no toast, so a comparison with an expected message
    // fails in the ordinary way and nothing is read from an empty list.
    QString lastToast() const
    {
        return m_prompter->toasts().isEmpty() ? QString() : m_prompter->toasts().last().message;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // The recognition engine beside the program, as the workstation has it.
        const QString app = QCoreApplication::applicationDirPath();
        // A link or copy left by an earlier run has to go first: QFile::link and QFile::copy both
        // fail when the target exists. The result of remove is not checked because on a first run
        // there is nothing to remove.
        QFile::remove(app + "/libvorn_ocr.so");
        QVERIFY(QFile::link(QString(VORN_BIN_DIR) + "/libvorn_ocr.so", app + "/libvorn_ocr.so"));
        QDir().mkpath(app + "/ocr/inference");
        QFile::remove(app + "/ocr/inference/PaddleOCR.config.json");
        QVERIFY(QFile::copy(QString(VORN_BIN_DIR) + "/ocr/inference/PaddleOCR.config.json",
                            app + "/ocr/inference/PaddleOCR.config.json"));
        // Stored before the window is built. The four margins differ from each other, so a swap of
        // two sides would show. batchForms counts on them: 10 mm at 200 dpi is 78.74, rounded to
        // 79 rows, and 5 mm at 300 dpi is 59.06, rounded to 59 columns.
        putSetting(SettingsKey::marginTop, 10);
        putSetting(SettingsKey::marginLeft, 5);
        putSetting(SettingsKey::marginRight, 8);
        putSetting(SettingsKey::marginBottom, 3);
        putSetting(SettingsKey::colourBrightness, 10);
        putSetting(SettingsKey::colourContrast, "1.30");
        putSetting(SettingsKey::colourSaturation, "0.70");

        // Creates both objects through the two pointers. From here on each case may use them
        // without a check.
        showTestWindow(m_prompter, m_window);
    }

    void cleanupTestCase()
    {
        // The window goes first, so the prompter is still there to answer if closing down should
        // bring up a message.
        m_window.reset();
        m_prompter.reset();
    }

    void init()
    {
        // An edit an earlier case left unsaved on its page is not carried into this one.
        m_window->editsPending = false;
        // Manual saving is the starting point of each case, so nothing is written to disk unless
        // the case asks for it or picks another mode. The pending mark is cleared before this, as
        // otherwise opening the next folder could bring up the question about the earlier case's
        // page, with no answer queued for it.
        setSaveMode(3);
        SettingsHelper::setSettingsValueOfCompression({8, 15, 16, 85});
        // Toasts, prompts and answers of the case before are dropped, so counts such as "two
        // toasts" or "one question" refer to the running case only.
        m_prompter->clear();
        m_window->disarmRegionTool();
        m_window->updateCheckedButton(0);
    }

    // ------------------------------------------------------------ operations

    void toolbarCommands_data()
    {
        // Crosses the four kinds of file with each entry of the command table. The row carries the
        // index and not the entry, because the functions in a Command are no type that QTest can
        // put into a column.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("command");
        for (const char *kind : {"jpg", "png", "g4", "lzw"}) {
            for (int i = 0; i < commands().size(); ++i)
                QTest::newRow(qPrintable(QString("%1 %2").arg(kind, commands().at(i).name))) << kind << i;
        }
    }
    void toolbarCommands()
    {
        QFETCH(QString, kind);
        QFETCH(int, command);
        openFolder(folderWith({"page." + suffixOf(kind)}, kind));
        QVERIFY2(m_window->imageToolBar->isEnabled(), qPrintable(QString("%1 %2 %3 %4").arg(m_window->pageCount).arg(m_window->currentMat.empty()).arg(m_window->currentFilePath).arg(m_window->currentImage.isNull())));
        // A deep copy is needed: a cv::Mat assigned plainly shares its pixels, and an operation
        // that works in place would change the reference along with the page.
        const cv::Mat original = m_window->currentMat.clone();
        // A picture to redo, which the operation must drop.
        tools()->rotate180Action->trigger();
        // Undoing a half turn leaves the page as it was but with one picture to redo. Without it,
        // the later check for an empty redo stack would hold even if the operation forgot to drop
        // it.
        tools()->undoButton->click();
        QCOMPARE(redoCount(), 1);
        QVERIFY(samePixels(m_window->currentMat, original));

        const Command &c = commands().at(command);
        // Worked out before the command runs, since the entry for 区域清除 reads the resolution of the
        // page on screen and the command could change what is shown.
        const cv::Mat expected = c.expected(original, w());
        c.run(w());
        QCOMPARE(undoCount(), 1);
        QCOMPARE(redoCount(), 0);
        QVERIFY(samePixels(m_window->currentMat, expected));
        // The window keeps the page twice, as a matrix for the operations and as an image for the
        // display. A command that changes the size, such as a turn or a deskew, must bring both to
        // the new size.
        QCOMPARE(m_window->currentImage.size(), QSize(expected.cols, expected.rows));
        QVERIFY(tools()->undoButton->isEnabled());

        // Undo has to bring back exactly the page before, and redo exactly the result. Redo is
        // compared with the expectation computed at the start, so a picture damaged while it was
        // kept on the stack would show.
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, original));
        QVERIFY(tools()->redoButton->isEnabled());
        tools()->redoButton->click();
        QVERIFY(samePixels(m_window->currentMat, expected));
    }

    void keysRunTheirCommands()
    {
        openFolder(folderWith({"page.png"}));
        m_window->activateWindow();
        // Shortcuts reach their actions only in the active window, so the keys below would have no
        // effect if they were sent before the activation is complete.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const cv::Mat original = m_window->currentMat.clone();
        // Q turns left and E turns right again, so the page is back at the original with two undo
        // pictures. Each Ctrl+Z takes one step back: first to the turned page, then to the
        // original. Ctrl+Y repeats the first turn, which leaves one picture to undo and one to
        // redo.
        QTest::keyClick(m_window->graphicsView, Qt::Key_Q);
        QVERIFY(samePixels(m_window->currentMat, ImageHelper::rotate(original, 90)));
        QTest::keyClick(m_window->graphicsView, Qt::Key_E);
        QVERIFY(samePixels(m_window->currentMat, original));
        QCOMPARE(undoCount(), 2);
        // Keys of buttons click them the way a mouse does, a moment later.
        QTest::keyClick(m_window->graphicsView, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(samePixels(m_window->currentMat, ImageHelper::rotate(original, 90)));
        QTest::keyClick(m_window->graphicsView, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(samePixels(m_window->currentMat, original));
        QTest::keyClick(m_window->graphicsView, Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(samePixels(m_window->currentMat, ImageHelper::rotate(original, 90)));
        QCOMPARE(undoCount(), 1);
        QCOMPARE(redoCount(), 1);
        // Region tools arm by key.
        QTest::keyClick(m_window->graphicsView, Qt::Key_W);
        // The code of an armed tool: 26 clears inside the rectangle, 53 crops, and 0 means that no
        // tool is armed. Arming one unchecks the button of the other, and triggering the armed
        // tool once more puts it away.
        QTRY_COMPARE(m_window->pendingRegionOp, 26);
        QVERIFY(tools()->clearInsideButton->isChecked());
        QTest::keyClick(m_window->graphicsView, Qt::Key_D);
        QTRY_COMPARE(m_window->pendingRegionOp, 53);
        QVERIFY(!tools()->clearInsideButton->isChecked());
        tools()->cropAction->trigger();
        QCOMPARE(m_window->pendingRegionOp, 0);
    }

    // A cropping or clearing tool armed on one page is disarmed by turning the page: a drag on the next
    // page under 全自动保存 leaves it as it is. Region OCR, which only reads, stays armed.
    void armedRegionToolIsDisarmedOnAPageChange_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("图像裁剪") << "crop";
        QTest::newRow("去除框内") << "inside";
        QTest::newRow("去除框外") << "outside";
    }
    void armedRegionToolIsDisarmedOnAPageChange()
    {
        QFETCH(QString, tool);
        // Automatic saving makes the danger visible: if the tool stayed armed over the page
        // change, the drag below would cut the next page and write it at once, and the digest of
        // b.png would change.
        setSaveMode(1);
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        if (tool == "crop")
            tools()->cropAction->trigger();
        else
            (tool == "inside" ? tools()->clearInsideButton : tools()->clearOutsideButton)->click();
        QVERIFY(m_window->pendingRegionOp != 0);
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::BitmapCursor);
        // isVisibleTo asks whether the label would be seen with the window shown, so the answer
        // depends on the label's own state and not on whether the window is on screen.
        QVERIFY(armedToolLabel() && armedToolLabel()->isVisibleTo(m_window.get()));
        const QByteArray untouched = digestOf(dir + "/b.png");
        // Turning the page has to undo all four signs together: the code, the checked buttons, the
        // cursor and the name in the status bar. The two buttons and the action are checked in
        // each row, whichever of them was armed.
        selectRow(1);
        QCOMPARE(m_window->pendingRegionOp, 0);
        QVERIFY(!tools()->cropAction->isChecked());
        QVERIFY(!tools()->clearInsideButton->isChecked());
        QVERIFY(!tools()->clearOutsideButton->isChecked());
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!armedToolLabel()->isVisibleTo(m_window.get()));
        draw(sceneOf(20, 20), sceneOf(200, 150));
        QCOMPARE(digestOf(dir + "/b.png"), untouched);
        QCOMPARE(undoCount(), 0);

        // The other half of the rule: the recognition tool changes nothing on the page, so it
        // survives the page change with its button still checked. The last click puts it away
        // again for the cases that follow.
        tools()->ocrButton->click();
        QCOMPARE(m_window->pendingRegionOp, 80);
        selectRow(0);
        QCOMPARE(m_window->pendingRegionOp, 80);
        QVERIFY(tools()->ocrButton->isChecked());
        tools()->ocrButton->click();
    }

    // An armed tool that stays armed shows itself: over the page a cursor of its own, unlike the
    // pan arrow, the plain cross and every other tool's; in the status bar its name, which stays
    // in sight when the bar is too narrow and the tool's button sits in the overflow menu, where
    // the tool's entry is checked. Each rectangle leaves the tool and its signs as they were.
    void armedRegionToolShowsItself()
    {
        openFolder(folderWith({"page.png"}));
        QLabel *label = armedToolLabel();
        QVERIFY(label);
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!label->isVisibleTo(m_window.get()));
        // Gives the drawn cursor as an image so that two of them can be compared pixel by pixel,
        // or a null image when the cursor is one of the standard shapes. An image comparison is
        // needed because all the tools report the same shape, BitmapCursor.
        const auto cursorPicture = [this] {
            const QCursor cursor = m_window->graphicsView->cursor();
            return cursor.shape() == Qt::BitmapCursor ? cursor.pixmap().toImage() : QImage();
        };
        const struct
        {
            const char *name;
            std::function<void()> arm;
        } armed[] = {
            {"图像裁剪", [this] { tools()->cropAction->trigger(); }},
            {"去除框内", [this] { tools()->clearInsideButton->click(); }},
            {"去除框外", [this] { tools()->clearOutsideButton->click(); }},
            {"OCR框选识别", [this] { tools()->ocrButton->click(); }},
        };
        // Collects the cursors seen so far; each new one must differ from all before it. Crop is
        // first in the list, and the overflow part below relies on that when it compares with
        // pictures.first(). Each tool is armed while the one before is still armed, so the change
        // from tool to tool is covered too.
        QList<QImage> pictures;
        for (const auto &tool : armed) {
            const QString name = QString::fromUtf8(tool.name);
            tool.arm();
            QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::BitmapCursor);
            const QImage picture = cursorPicture();
            QVERIFY2(!picture.isNull(), tool.name);
            for (const QImage &other : pictures)
                QVERIFY2(picture != other, tool.name);
            pictures << picture;
            QVERIFY2(label->isVisibleTo(m_window.get()), tool.name);
            QCOMPARE(label->text(), QStringLiteral("已选工具：") + name);
            QCOMPARE(label->parentWidget(), m_window->statusBar());
        }
        // A one-shot rectangle tool keeps the plain cross and names nothing.
        tools()->copyRegionAction->trigger();
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::CrossCursor);
        QVERIFY(!label->isVisibleTo(m_window.get()));
        tools()->ocrButton->click();
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::ArrowCursor);

        // Crop armed from the overflow menu of a narrow bar.
        m_window->imageToolBar->setMaximumWidth(300);
        // The bar is laid out again some time after its width changes, so the hiding of the button
        // has to be waited for. The button must really be out of sight, or the menu entry would
        // not be the only way to the tool.
        QTRY_VERIFY(m_window->imageToolBar->widgetForAction(tools()->cropAction)->isHidden());
        QMenu *overflow = tools()->overflowMenu();
        QVERIFY(overflow);
        // Refills the menu at each call, so the entry returned shows the tool's state at that
        // moment. Ask for it again after each step; one fetched before the tool was armed says
        // nothing about the state now. Without a matching entry it gives nullptr.
        const auto cropEntry = [&]() -> QAction * {
            tools()->fillOverflowMenu();
            for (QAction *entry : overflow->actions())
                if (entry->text() == QStringLiteral("图像裁剪"))
                    return entry;
            return nullptr;
        };
        QVERIFY(cropEntry());
        QVERIFY(!cropEntry()->isChecked());
        cropEntry()->trigger();
        QCOMPARE(m_window->pendingRegionOp, 53);
        QVERIFY(cropEntry()->isChecked());
        QCOMPARE(label->text(), QStringLiteral("已选工具：图像裁剪"));
        QVERIFY(label->isVisibleTo(m_window.get()));
        QCOMPARE(cursorPicture(), pictures.first());
        // A crop later the tool is still armed and still shows it.
        draw(sceneOf(10, 10), sceneOf(390, 290));
        QVERIFY(m_window->currentMat.cols < 400);
        QCOMPARE(m_window->pendingRegionOp, 53);
        QCOMPARE(cursorPicture(), pictures.first());
        QVERIFY(label->isVisibleTo(m_window.get()));
        cropEntry()->trigger();
        QCOMPARE(m_window->pendingRegionOp, 0);
        QVERIFY(!cropEntry()->isChecked());
        QVERIFY(!label->isVisibleTo(m_window.get()));
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::ArrowCursor);
        // The window is shared by all cases, so the bar gets its free width back. Left at 300
        // pixels it would keep buttons in the overflow menu for the cases that follow.
        m_window->imageToolBar->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    void undoRulesOfOperationsWithoutEffect()
    {
        openFolder(folderWith({"page.png"}));
        const cv::Mat original = m_window->currentMat.clone();
        // Nothing is pushed by a region code that only arms its tool.
        m_window->processImgOperation(12, false, QVariant());
        QCOMPARE(m_window->pendingRegionOp, 12);
        QCOMPARE(undoCount(), 0);

        tools()->rotateLeftAction->trigger();
        tools()->undoButton->click();
        QCOMPARE(redoCount(), 1);
        // The cache key changes when a new pixmap is put on screen, even if it shows the same
        // picture. It therefore tells a redraw with equal pixels from no redraw at all, which
        // comparing the pixels could not do.
        const qint64 shown = display()->pagePicture->pixmap().cacheKey();
        // 22 without a colour: the page stays, yet it counts as done.
        m_window->processImgOperation(22, true, QVariant());
        QCOMPARE(undoCount(), 1);
        QCOMPARE(redoCount(), 0);
        QVERIFY(samePixels(m_window->currentMat, original));
        QVERIFY(display()->pagePicture->pixmap().cacheKey() != shown);

        // 55 without a size and an unknown code: an undo entry and nothing else.
        tools()->rotateLeftAction->trigger();
        tools()->undoButton->click();
        const qint64 before = display()->pagePicture->pixmap().cacheKey();
        m_window->processImgOperation(55, true, QVariant());
        m_window->processImgOperation(999, true, QVariant());
        // The count follows from the steps: one picture from code 22, one more from the turn that
        // was taken back at once, then one each for 55 and 999, which makes three. The picture to
        // redo survives, unlike after 22, and the pixmap is the very same one.
        QCOMPARE(undoCount(), 3);
        QCOMPARE(redoCount(), 1);
        QCOMPARE(display()->pagePicture->pixmap().cacheKey(), before);
        QVERIFY(samePixels(m_window->currentMat, original));

        // The colour dialog cancelled: no operation at all.
        m_prompter->answerColour(QColor());
        tools()->backgroundColourButton->click();
        QCOMPARE(undoCount(), 3);
    }

    void noPageNoOperation()
    {
        // An empty folder leaves the window without a page. Neither arming a tool nor running an
        // operation may do anything then. The check is on the whole map and not on one file's
        // stack, so pictures of folders shown earlier have to be gone as well.
        openFolder(folderWith({}));
        QVERIFY(m_window->currentMat.empty());
        m_window->pendingRegionOp = 0;
        m_window->processImgOperation(12, false, QVariant());
        QCOMPARE(m_window->pendingRegionOp, 0);
        m_window->processImgOperation(1, true, QVariant());
        QVERIFY(m_window->undoStacks.isEmpty());
    }

    void batchForms()
    {
        // OpenCV keeps colours as blue, green, red, so this is a warm paper tone and the block
        // drawn on it is pure red. applyImgOperation works on the matrix it is given, not on the
        // page on screen, which is why each step starts from a new clone.
        cv::Mat page(300, 400, CV_8UC3, cv::Scalar(230, 240, 245));
        cv::rectangle(page, cv::Rect(40, 40, 80, 60), cv::Scalar(0, 0, 255), cv::FILLED);
        cv::Mat m = page.clone();
        m_window->applyImgOperation(m, 22, QColor(255, 0, 0));
        QVERIFY(samePixels(m, ImageHelper::replaceBackground(page, QColor(255, 0, 0))));
        m = page.clone();
        // The warning must be announced before the call. QTest then takes it out of the output and
        // fails the case if it does not appear, so this line also checks that the missing colour
        // is reported.
        QTest::ignoreMessage(QtWarningMsg, "batch process IMG_OPT_BGCOLOR_ADJUST failed");
        m_window->applyImgOperation(m, 22, QVariant());
        QVERIFY(samePixels(m, page));
        m = page.clone();
        // On screen this operation works inside a drawn rectangle, but a batch has nobody to draw
        // one, so it takes the whole page.
        m_window->applyImgOperation(m, 36, QVariant());
        QVERIFY(samePixels(m, ImageHelper::enhanceRedSealWhole(page)));

        // The paper size turns to the page: a landscape page gets the long side across.
        const QVariantMap a4{{"widthMM", 210}, {"heightMM", 297}, {"dpiX", 100}, {"dpiY", 100}, {"mode", 0}};
        m = page.clone();
        m_window->applyImgOperation(m, 55, a4);
        // The page is 400 by 300, so the 297 mm side goes across: at 100 dpi that is 1169 pixels
        // by 827. The transposed page is 300 by 400 and gets the 210 mm side across, 827 pixels.
        QCOMPARE(m.cols, Utils::mmToPixel(297, 100));
        QCOMPARE(m.rows, Utils::mmToPixel(210, 100));
        m = page.t();
        m_window->applyImgOperation(m, 55, a4);
        QCOMPARE(m.cols, Utils::mmToPixel(210, 100));
        m = page.clone();
        m_window->applyImgOperation(m, 55, QVariant());
        QVERIFY(samePixels(m, page));

        // Margins at the file's own resolution: top 10 mm at 200 dpi is 79 rows, left 5 mm at 300 dpi 59.
        m = page.clone();
        // The point carries the resolutions, horizontal in x and vertical in y, and the two differ
        // on purpose. If they were swapped, the top margin would be 10 mm at 300 dpi, 118 rows
        // instead of 79.
        m_window->applyImgOperation(m, 203, QPoint(300, 200));
        QVERIFY(samePixels(m, ImageHelper::fillOutsideMargins(page, 79, Utils::mmToPixel(3, 200), 59,
                                                              Utils::mmToPixel(8, 300))));
        // Codes without a batch form leave the page.
        m = page.clone();
        m_window->applyImgOperation(m, 27, QRect(0, 0, 50, 50));
        QVERIFY(samePixels(m, page));
    }

    // ------------------------------------------------------------ save modes and undo

    void saveModeOneWritesAfterEveryStep_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("compression");
        // JPEG and PNG rows have no compression to compare, so the column stays empty and the case
        // leaves that check out.
        QTest::newRow("jpeg") << "jpg" << QString();
        QTest::newRow("png") << "png" << QString();
        QTest::newRow("tiff group 4") << "g4" << "CCITT Group 4";
        QTest::newRow("tiff lzw") << "lzw" << "LZW";
    }
    void saveModeOneWritesAfterEveryStep()
    {
        QFETCH(QString, kind);
        QFETCH(QString, compression);
        setSaveMode(1);
        const QString dir = folderWith({"page." + suffixOf(kind)}, kind);
        const QString path = dir + "/page." + suffixOf(kind);
        // Taken before the window touches the file. After the edit the type must be the same, so a
        // bilevel page may not come back as grey or a colour page as a palette.
        const QString type = identify("%[type]", path);
        openFolder(dir);
        QVERIFY(tools()->saveButton->isHidden());

        // A quarter turn is used because its effect can be read from the size alone: 400 by 300
        // becomes 300 by 400. That works for JPEG too, where the pixels written differ slightly
        // from those on screen and are left out of the comparison below.
        tools()->rotateLeftAction->trigger();
        QCOMPARE(identify("%w %h", path), QStringLiteral("300 400"));
        QCOMPARE(dpiOf(path), 200);
        QCOMPARE(identify("%[type]", path), type);
        if (!compression.isEmpty())
            QCOMPARE(tiffCompression(path), compression);
        if (kind != "jpg")
            QVERIFY(samePixels(pixelsOf(path), m_window->currentMat));

        // In this mode undo and redo count as steps and are written as well, so the file follows
        // the screen back and forth and keeps its resolution and compression through the repeated
        // writing.
        tools()->undoButton->click();
        QCOMPARE(identify("%w %h", path), QStringLiteral("400 300"));
        tools()->redoButton->click();
        QCOMPARE(identify("%w %h", path), QStringLiteral("300 400"));
        QCOMPARE(dpiOf(path), 200);
        if (!compression.isEmpty())
            QCOMPARE(tiffCompression(path), compression);
    }

    // A page's protections and names survive its edit in every save mode: a private page stays
    // private; a page with a second name (a hard link) is refused with the reason, never split from
    // the other name; a page that is this user's link is listed and edited in the file it leads to,
    // which keeps its permissions, the link staying a link.
    void protectedAndLinkedPagesInEachSaveMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shape");
        // Each mode reaches the file by its own path, after the step, on leaving the page or by
        // the save button, so each shape of file is tried with all three.
        for (const int mode : {1, 2, 3}) {
            for (const char *shape : {"private", "two names", "linked"})
                QTest::newRow(qPrintable(QStringLiteral("mode %1, %2").arg(mode).arg(shape))) << mode << QString(shape);
        }
    }
    void protectedAndLinkedPagesInEachSaveMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, shape);
        setSaveMode(mode);
        const QString dir = folderWith({"a.png", "b.png"});
        const QString elsewhere = folderWith({});
        const QString a = dir + "/a.png";
        // Gives the page its shape and returns the path of the file that really holds the pixels.
        // For "linked" that is a file in the second folder, while the list in the window still
        // shows the page under its own name; for this reason the digest and permissions are taken
        // from file and not from a.
        const QString file = TestTools::shapePage(a, shape, elsewhere);
        const QByteArray before = digestOf(file);
        const int protections = TestTools::modeOf(file);
        openFolder(dir);
        QCOMPARE(m_window->fileTableModel->getAllFilePaths(), (QStringList{a, dir + "/b.png"}));
        QCOMPARE(m_window->currentFilePath, a);
        m_prompter->clear();
        tools()->rotateLeftAction->trigger();
        // Brings about the moment of writing. Mode 1 needs nothing here because the turn has
        // already written the page.
        if (mode == 2)
            selectRow(1);
        else if (mode == 3)
            tools()->saveButton->click();
        // Writing by putting a new file in place of the old one would leave the second name with
        // the old content. The save is therefore refused: the bytes under both names stay, the
        // count of names stays at two, and the message gives the path and the reason.
        if (shape == "two names") {
            QCOMPARE(digestOf(a), before);
            QCOMPARE(digestOf(elsewhere + "/also-a.png"), before);
            QCOMPARE(TestTools::namesOf(a), 2);
            QVERIFY2(lastToast().startsWith(QStringLiteral("保存失败：") + a) && lastToast().contains(QStringLiteral("硬链接")),
                     qPrintable(lastToast()));
        } else {
            QCOMPARE(identify("%w %h", file), QStringLiteral("300 400"));
            QCOMPARE(TestTools::modeOf(file), protections);
            QCOMPARE(TestTools::namesOf(file), 1);
        }
        if (shape == "linked") {
            QCOMPARE(QFileInfo(a).symLinkTarget(), file);
            QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"a.png"});
        }
        // Hidden and system entries are listed as well, so a temporary file left behind by a save
        // would be found, whether the save succeeded or was refused. Links count as files here, so
        // the linked page appears under its name.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"a.png", "b.png"}));
    }

    void saveModeTwoWritesOnLeavingTheFile()
    {
        setSaveMode(2);
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        // The digest shows that the turn stays in memory: the file has the same bytes until the
        // row changes, and only then the turned size and the old resolution.
        const QByteArray untouched = digestOf(dir + "/a.png");
        QVERIFY(!tools()->saveButton->isHidden());
        tools()->rotateLeftAction->trigger();
        QCOMPARE(digestOf(dir + "/a.png"), untouched);

        selectRow(1);
        QCOMPARE(m_window->currentFilePath, dir + "/b.png");
        QCOMPARE(identify("%w %h", dir + "/a.png"), QStringLiteral("300 400"));
        QCOMPARE(dpiOf(dir + "/a.png"), 200);
        // Passing through the file again without editing it writes nothing more.
        selectRow(0);
        QCOMPARE(m_window->currentMat.cols, 300);
        // The page was already written and is not edited again, so a second visit has no reason to
        // write. The time catches a write with identical content, which the digest alone would
        // miss.
        const FileTime written = modified(dir + "/a.png");
        const QByteArray edited = digestOf(dir + "/a.png");
        selectRow(1);
        QVERIFY(modified(dir + "/a.png") == written);
        QCOMPARE(digestOf(dir + "/a.png"), edited);
    }

    void saveModeThreeWritesOnlyOnSave()
    {
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        const cv::Mat original = m_window->currentMat.clone();
        const QByteArray untouched = digestOf(dir + "/a.png");
        tools()->rotateLeftAction->trigger();
        tools()->flipVerticalAction->trigger();
        // The turn and the flip are both thrown away on leaving, so the file and the page shown on
        // return are the original ones. The undo pictures stay, though: the stack holds the
        // original and the turned page, in that order, and undo brings back the latter.
        m_prompter->answerQuestion(QMessageBox::Discard);
        selectRow(1);
        selectRow(0);
        QCOMPARE(digestOf(dir + "/a.png"), untouched);
        QVERIFY(samePixels(m_window->currentMat, original));
        // The pictures from before each edit are still there.
        QCOMPARE(undoCount(), 2);
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, ImageHelper::rotate(original, 90)));

        // The page on screen came from undo and not from a new operation, and saving writes
        // exactly that page.
        tools()->saveButton->click();
        QVERIFY(samePixels(pixelsOf(dir + "/a.png"), ImageHelper::rotate(original, 90)));
        QCOMPARE(dpiOf(dir + "/a.png"), 200);
    }

    // In 手动保存 leaving an edited page asks: 保存 writes the edit, 不保存 leaves the file as it was; a page
    // left without an edit asks nothing.
    void saveModeThreeAsksBeforeLeavingAnEditedPage()
    {
        const QString dir = folderWith({"a.png", "b.png", "c.png"});
        openFolder(dir);
        m_prompter->clear();
        const cv::Mat original = m_window->currentMat.clone();
        const QByteArray untouched = digestOf(dir + "/a.png");
        // Leaving a page that was only looked at must ask nothing. Any later count of prompts
        // starts from this zero.
        selectRow(1);
        QVERIFY(m_prompter->prompts().isEmpty());

        selectRow(0);
        tools()->rotateLeftAction->trigger();
        m_prompter->answerQuestion(QMessageBox::Discard);
        selectRow(1);
        QCOMPARE(m_prompter->prompts().size(), 1);
        QCOMPARE(m_prompter->prompts().last().kind, UiHelper::PromptKind::Question);
        QVERIFY(m_prompter->prompts().last().text.contains(QStringLiteral("a.png")));
        QCOMPARE(digestOf(dir + "/a.png"), untouched);
        // Dropped once is dropped: passing on asks nothing more.
        selectRow(2);
        QCOMPARE(m_prompter->prompts().size(), 1);

        selectRow(0);
        tools()->rotateLeftAction->trigger();
        m_prompter->answerQuestion(QMessageBox::Save);
        selectRow(1);
        // The count is a running total: one question for the answer 不保存 and one for 保存. Moving on
        // from b.png to c.png in between added none, since the edit had already been dropped.
        QCOMPARE(m_prompter->prompts().size(), 2);
        QVERIFY(samePixels(pixelsOf(dir + "/a.png"), ImageHelper::rotate(original, 90)));
        QCOMPARE(dpiOf(dir + "/a.png"), 200);
        QCOMPARE(m_prompter->unanswered(), 0);

        // An edited page deleted behind the window has nothing to be saved to: nothing is asked.
        tools()->rotateLeftAction->trigger();
        QVERIFY(QFile::remove(dir + "/b.png"));
        // No answer is queued for this change of page. If the question did come up, the count
        // would rise to three.
        selectRow(2);
        QCOMPARE(m_prompter->prompts().size(), 2);
    }

    // In 手动保存 every action that leaves the edited page or starts from its file asks first and
    // honours the answer: 保存 writes the edit and acts, 不保存 drops it and acts, 取消 does nothing and
    // keeps the edit on screen, unsaved and undoable.
    void saveModeThreeAnswersBeforeEveryAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        const QStringList actions = {"翻页", "换文件夹", "刷新", "切换显示格式", "DPI调整", "书籍排序",
                                     "合并pdf", "批量页码", "删除勾选", "文件夹重命名", "关闭窗口"};
        for (const QString &action : actions) {
            QTest::newRow(qPrintable(action + " 保存")) << action << int(QMessageBox::Save);
            QTest::newRow(qPrintable(action + " 不保存")) << action << int(QMessageBox::Discard);
            QTest::newRow(qPrintable(action + " 取消")) << action << int(QMessageBox::Cancel);
        }
    }
    void saveModeThreeAnswersBeforeEveryAction()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        const QString dir = folderWith({"a.png", "b.png", "c.png"});
        const QString other = folderWith({"d.png"});
        const QString a = dir + "/a.png";
        // A second page unlike the others, so a new order of the pages shows.
        TestTools::make({"-size", "300x200", "xc:blue", dir + "/b.png"});
        // The folder model reads the disk lazily and in the background, so the parent is fetched
        // explicitly and the row count is awaited. The expected number comes from the disk itself,
        // because the cases run before have left folders there too.
        QFileSystemModel *tree = m_window->folderModel;
        const QModelIndex parent = tree->index(m_data.path());
        if (tree->canFetchMore(parent))
            tree->fetchMore(parent);
        // The tree has read the new folders before one is picked: a row it read later would take
        // the place of the picked one.
        const int folders = QDir(m_data.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        QTRY_COMPARE(tree->rowCount(parent), folders);
        QTRY_VERIFY(tree->index(dir).isValid() && tree->index(other).isValid());
        m_window->ui->tv_folder->setCurrentIndex(tree->index(dir));
        QCOMPARE(m_window->currentFolderPath, dir);
        QCOMPARE(m_window->currentFilePath, a);
        const QByteArray untouched = digestOf(a);
        const QByteArray bFile = digestOf(dir + "/b.png");
        const cv::Mat original = m_window->currentMat.clone();
        tools()->rotateLeftAction->trigger();
        const cv::Mat rotated = m_window->currentMat.clone();
        // Confirms the starting point on which all the rows rest: one unsaved turn on a.png.
        // Without it there would be no question to answer and the count of one further down would
        // fail for the wrong reason.
        QVERIFY(m_window->editsPending);
        m_prompter->clear();

        const QString pdf = m_data.filePath("merged.pdf");
        QFile::remove(pdf);
        // Where the edited page's file is once the action is done.
        QString aNow = a;
        const int format = m_window->ui->comboBox_filter_format->currentIndex();
        QCOMPARE(m_window->displayFormat, format);
        // The answer is queued where the question comes among the action's own dialogs.
        const auto answerSave = [&] { m_prompter->answerQuestion(answer); };
        // Runs the action; true when it was done.
        std::function<bool()> act;
        // Each branch queues the answers in the order in which the action asks for them, runs the
        // action and reports from the outcome, on disk or in the window, whether it was done. A
        // cancelled action has to report false, so the test must look at something only the
        // finished action brings about.
        if (action == "翻页") {
            act = [&] {
                answerSave();
                selectRow(1);
                return m_window->currentFilePath == dir + "/b.png";
            };
        } else if (action == "换文件夹") {
            act = [&] {
                answerSave();
                m_window->ui->tv_folder->setCurrentIndex(tree->index(other));
                return m_window->currentFolderPath == other && m_window->currentFilePath == other + "/d.png";
            };
        } else if (action == "刷新") {
            act = [&] {
                answerSave();
                m_window->ui->btn_folder_refresh->click();
                // Reloading drops the pending mark and shows what is in the file. After a save
                // that is the turned page, after a discard the original one; after a cancel the
                // mark is still set and the result is false.
                return !m_window->editsPending && samePixels(m_window->currentMat, pixelsOf(a));
            };
        } else if (action == "切换显示格式") {
            act = [&] {
                answerSave();
                QComboBox *combo = m_window->ui->comboBox_filter_format;
                combo->setCurrentIndex(format == 0 ? 1 : 0);
                // Noted before the box is set back, because afterwards the format is the old one
                // in either case. After a cancel the format did not change, so this is false
                // although the second half of the result below would hold.
                const bool switched = m_window->displayFormat != format;
                // Back to the pages, with nothing left to ask about.
                combo->setCurrentIndex(format);
                return switched && m_window->displayFormat == format;
            };
        } else if (action == "DPI调整") {
            act = [&] {
                // The values of the dialog are set before the question about the edit is answered.
                // Two different resolutions make sure that both are written and not one of them
                // twice.
                inDialog([](QDialog *d) {
                    d->findChild<QSpinBox *>("spinBoxDpiX")->setValue(300);
                    d->findChild<QSpinBox *>("spinBoxDpiY")->setValue(240);
                }, true);
                answerSave();
                tools()->dpiAction->trigger();
                return densitiesOf(a) == QSize(300, 240);
            };
        } else if (action == "书籍排序") {
            act = [&] {
                m_prompter->answerQuestion(QMessageBox::Ok);
                answerSave();
                // The pages keep the names a, b and c, but their contents change places: the third
                // page moves to second place, so c.png ends up holding what b.png held.
                m_window->ui->btn_file_sort_book->click();
                // Book order of three pages: 1, 3, 2.
                return digestOf(dir + "/c.png") == bFile;
            };
        } else if (action == "合并pdf") {
            act = [&] {
                m_window->fileTableModel->setCheckedRows({0, 1, 2}, true);
                m_prompter->answerPath(pdf);
                answerSave();
                m_window->mergeCheckedToPdf();
                return QFileInfo::exists(pdf);
            };
        } else if (action == "批量页码") {
            act = [&] {
                // Only b.png is checked, so the stamp changes a page that is not the edited one.
                // The edited a.png must still be asked about, and after 不保存 its file must have the
                // same bytes as before.
                m_window->fileTableModel->setCheckedRows({1}, true);
                inDialog([](QDialog *) {}, true);
                answerSave();
                const QByteArray before = digestOf(dir + "/b.png");
                tools()->batchPageNumberAction->trigger();
                return digestOf(dir + "/b.png") != before;
            };
        } else if (action == "删除勾选") {
            act = [&] {
                m_window->fileTableModel->setCheckedRows({1}, true);
                m_prompter->answerQuestion(QMessageBox::Ok);
                answerSave();
                m_window->deleteCheckedFiles();
                return !QFileInfo::exists(dir + "/b.png");
            };
        } else if (action == "文件夹重命名") {
            act = [&] {
                // The folder moves with the edited page inside it. aNow is set only after the new
                // folder is found on disk, so after a cancel it still points to the old place.
                const QString renamed = dir + "-renamed";
                m_prompter->answerText(QFileInfo(renamed).fileName());
                answerSave();
                m_window->renameCurrentFolder();
                if (!QFileInfo(renamed).isDir())
                    return false;
                aNow = renamed + "/a.png";
                return m_window->currentFolderPath == renamed;
            };
        } else if (action == "关闭窗口") {
            act = [&] {
                // Closing the last window would otherwise end the application's event loop while
                // the test is still using it. A closed window is shown again and awaited, since
                // the cases after this one work with the same window.
                qApp->setQuitOnLastWindowClosed(false);
                answerSave();
                m_window->close();
                const bool closed = !m_window->isVisible();
                if (closed) {
                    m_window->show();
                    if (!QTest::qWaitForWindowExposed(m_window.get()))
                        return false;
                }
                return closed;
            };
        }
        // Catches an action name in the data that has no branch above; calling an empty function
        // would throw.
        QVERIFY(act);

        const bool done = act();
        // Both counts at zero mean that questions and queued answers matched: none came without an
        // answer and no answer was left over for a later case to pick up by mistake.
        QCOMPARE(m_prompter->unanswered(), 0);
        QCOMPARE(m_prompter->pendingAnswers(), 0);
        int asked = 0;
        // Other questions, such as the confirmation before sorting or deleting, are recorded too,
        // so the ones about saving are picked out by title. There must be exactly one, naming the
        // page: an action that leaves the page in two steps may not ask twice.
        for (const UiHelper::PromptRecord &prompt : m_prompter->prompts()) {
            if (prompt.title != QStringLiteral("保存图片"))
                continue;
            ++asked;
            QVERIFY(prompt.text.contains("a.png"));
            QCOMPARE(prompt.options, QStringList({"保存", "不保存", "取消"}));
        }
        QCOMPARE(asked, 1);

        // After a cancel everything must look as if the action had not been tried, including the
        // places where the operator has already picked something new: the row, the folder in the
        // tree and the format box must all go back.
        if (answer == int(QMessageBox::Cancel)) {
            QVERIFY(!done);
            QCOMPARE(m_window->currentFolderPath, dir);
            QCOMPARE(m_window->currentFilePath, a);
            QCOMPARE(m_window->ui->tb_file->currentIndex().row(), 0);
            QCOMPARE(m_window->folderModel->filePath(m_window->ui->tv_folder->currentIndex()), dir);
            QCOMPARE(m_window->ui->comboBox_filter_format->currentIndex(), format);
            QCOMPARE(digestOf(a), untouched);
            QVERIFY(m_window->editsPending);
            QVERIFY(samePixels(m_window->currentMat, rotated));
            QCOMPARE(undoCount(), 1);
            tools()->undoButton->click();
            QVERIFY(samePixels(m_window->currentMat, original));
            return;
        }
        QVERIFY(done);
        QVERIFY(!m_window->editsPending);
        const cv::Mat written = pixelsOf(aNow);
        QVERIFY(samePixels(written, answer == int(QMessageBox::Save) ? rotated : original));
        // Changing the resolution rewrites the file itself, so its bytes differ even when the edit
        // was dropped. For that action only the pixels are compared, in the line before.
        if (answer == int(QMessageBox::Discard) && action != "DPI调整")
            QCOMPARE(digestOf(aNow), untouched);
        // What stays on screen of the page is its file (a closed window shows nothing).
        if (m_window->currentFilePath == aNow && action != "关闭窗口")
            QVERIFY(samePixels(m_window->currentMat, written));
    }

    // 16-bit grey and colour pages are shown and edited, and a save writes them in their own kind.
    void sixteenBitPagesAreEditedAndSavedAsSixteenBit_data()
    {
        // As scanners write them: no transparency; colour PNG written as 48-bit, not as a palette.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("options");
        const QStringList grey = {"-alpha", "off", "-colorspace", "Gray", "-depth", "16"};
        const QStringList colour = {"-alpha", "off", "-type", "TrueColor", "-depth", "16"};
        QTest::newRow("png grey") << "page.png" << "" << grey;
        QTest::newRow("png colour") << "page.png" << "PNG48:" << colour;
        QTest::newRow("tiff grey") << "page.tif" << "" << grey + QStringList{"-compress", "LZW"};
        QTest::newRow("tiff colour") << "page.tif" << "" << colour + QStringList{"-compress", "LZW"};
    }
    // A multi-page file is decoded page by page as it is shown, within the display's budget: a file
    // of many scans is not held whole, and each page still shows, also on the way back.
    void multiPageFileIsDecodedPageByPage()
    {
        const QString dir = m_data.filePath(QString::number(++m_folders));
        QVERIFY(QDir().mkpath(dir));
        const int count = 30;
        // Each page gets a colour of its own, so a wrong page shows at a single pixel. The green
        // value falls as the blue one rises: page 0 is (0, 250, 120) and page 29 is (232, 18,
        // 120), both within the range of a byte.
        const auto colourOf = [](int i) { return cv::Vec3b(uchar(8 * i), uchar(250 - 8 * i), 120); };
        {
            // The pages are built in a block of their own so that they are released before the
            // memory is measured; together they are as large as the decoded book.
            std::vector<cv::Mat> pages;
            for (int i = 0; i < count; ++i)
                pages.emplace_back(1754, 1240, CV_8UC3, cv::Scalar(colourOf(i)[0], colourOf(i)[1], colourOf(i)[2]));
            QVERIFY(cv::imwritemulti(QFile::encodeName(dir + "/book.tif").toStdString(), pages));
        }
        // One decoded page takes 1754 times 1240 times 3 bytes, about 6.5 million, so 16 MiB has
        // room for two of them. The budget is that tight to make pages drop out and be decoded
        // again.
        const qint64 budget = qint64(16) << 20;
        display()->setKeptPageBytes(budget);
        const double before = TestTools::residentMb();
        openFolder(dir);
        QCOMPARE(m_window->pageCount, count);
        QCOMPARE(m_window->currentMat.at<cv::Vec3b>(800, 600), colourOf(0));
        // Opening shows page 0, so the walk starts at 1, goes up to 29 and comes back down to 0.
        // On the way back the early pages have long left the budget and must be read from the file
        // once more.
        QList<int> order;
        for (int i = 1; i < count; ++i)
            order << i;
        for (int i = count - 2; i >= 0; --i)
            order << i;
        for (int i : order) {
            // The box counts pages from 1, while currentPageIndex counts from 0.
            m_window->pageSpinBox->setValue(i + 1);
            QCOMPARE(m_window->currentPageIndex, i);
            QCOMPARE(m_window->currentMat.size(), cv::Size(1240, 1754));
            QCOMPARE(m_window->currentMat.at<cv::Vec3b>(800, 600), colourOf(i));
            QVERIFY(display()->keptPageBytes() <= budget);
        }
        QVERIFY(display()->keptPageBytes() > 0);
        // Every page decoded would take some 190 MB.
        const double grown = TestTools::residentMb() - before;
        QVERIFY2(grown < 90, qPrintable(QString::number(grown)));
        // Another file lets the pages go.
        openFolder(folderWith({"page.png"}));
        QCOMPARE(display()->keptPageBytes(), qint64(0));
        // Gives the display a budget of 128 MiB again, so that the cases which follow do not work
        // under the tight one.
        display()->setKeptPageBytes(qint64(128) << 20);
    }

    void sixteenBitPagesAreEditedAndSavedAsSixteenBit()
    {
        QFETCH(QString, name);
        QFETCH(QString, writer);
        QFETCH(QStringList, options);
        setSaveMode(1);
        const QString dir = folderWith({});
        const QString path = dir + "/" + name;
        makePage(writer + path, options);
        QCOMPARE(identify("%z", path), QStringLiteral("16"));
        // Read without conversion: the default flags of imread would give an 8-bit picture of
        // three channels and hide the very thing that is tested. The number of channels is taken
        // from the file, since grey and colour rows differ in it.
        const int channels = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED).channels();
        openFolder(dir);
        QCOMPARE(m_window->currentMat.depth(), CV_16U);
        QCOMPARE(m_window->currentMat.channels(), channels);
        QVERIFY(!m_window->currentImage.isNull());
        QVERIFY(m_window->imageToolBar->isEnabled());
        QVERIFY(!display()->pagePicture->pixmap().isNull());

        tools()->rotateLeftAction->trigger();
        // Size and depth are read back by identify and again through OpenCV, so a file that says
        // 16 bits but holds something else would not pass. Both formats are lossless here, so the
        // pixels have to match the page on screen exactly.
        QCOMPARE(identify("%w %h %z", path), QStringLiteral("300 400 16"));
        QCOMPARE(dpiOf(path), 200);
        const cv::Mat written = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(written.depth(), CV_16U);
        QCOMPARE(written.channels(), channels);
        QVERIFY(samePixels(written, m_window->currentMat));
    }

    // The status bar tells the page on screen: its size after a turn, its colour after 黑白,
    // whether or not the edit is written yet.
    void statusBarFollowsTheEditedPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("全自动保存") << 1;
        QTest::newRow("手动保存") << 3;
    }
    void statusBarFollowsTheEditedPage()
    {
        QFETCH(int, mode);
        setSaveMode(mode);
        openFolder(folderWith({"page.png"}));
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：400x300"));
        QCOMPARE(m_window->imageColorLabel->text(), QStringLiteral("彩色"));
        tools()->rotateLeftAction->trigger();
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：300x400"));
        // 黑白 gives a smoothed page of one channel: grey, no longer colour.
        tools()->binaryButton->click();
        QCOMPARE(m_window->imageColorLabel->text(), QStringLiteral("灰度"));
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：300x400"));
        // Two steps back, first over 黑白 and then over the turn. Undo has to bring the labels along
        // with the page: the colour sign after the first step and the size after the second.
        tools()->undoButton->click();
        tools()->undoButton->click();
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：400x300"));
        QCOMPARE(m_window->imageColorLabel->text(), QStringLiteral("彩色"));
        // A crop: the size of what is left.
        tools()->cropAction->trigger();
        draw(sceneOf(20, 20), sceneOf(220, 170));
        QVERIFY(m_window->currentMat.cols < 400);
        // The exact size of a crop depends on the zoom, because the drawn points are cut to whole
        // scene units. The label is therefore compared with the page itself and not with a fixed
        // number.
        QCOMPARE(m_window->imageSizeLabel->text(),
                 QStringLiteral("大小：%1x%2").arg(m_window->currentMat.cols).arg(m_window->currentMat.rows));
        tools()->cropAction->trigger();
    }

    // The status bar follows the commands that change a page's size or resolution: 幅面调整 gives
    // the paper's size in pixels, DPI调整 the two resolutions asked for, which the file keeps, also
    // through a later edit and save.
    void statusBarFollowsSizeAndResolution_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        for (const char *kind : {"png", "jpg", "lzw"}) {
            QTest::newRow(qPrintable(QString("%1 全自动保存").arg(kind))) << kind << 1;
            QTest::newRow(qPrintable(QString("%1 手动保存").arg(kind))) << kind << 3;
        }
    }
    void statusBarFollowsSizeAndResolution()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        setSaveMode(mode);
        const QString name = "page." + suffixOf(kind);
        const QString dir = folderWith({name}, kind);
        const QString path = dir + '/' + name;
        openFolder(dir);
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：400x300"));
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：200x200"));

        inDialog([](QDialog *d) { d->findChild<QComboBox *>("comboBox_pageType")->setCurrentText("A4"); }, true);
        tools()->pageSizeAction->trigger();
        // The page is wider than high, so the long side of the sheet goes across: 297 mm at 200
        // dpi are 2339 pixels and 210 mm are 1654.
        const QSize a4(Utils::mmToPixel(297, 200), Utils::mmToPixel(210, 200));
        QCOMPARE(QSize(m_window->currentMat.cols, m_window->currentMat.rows), a4);
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：%1x%2").arg(a4.width()).arg(a4.height()));

        inDialog([](QDialog *d) {
            d->findChild<QSpinBox *>("spinBoxDpiX")->setValue(300);
            d->findChild<QSpinBox *>("spinBoxDpiY")->setValue(240);
        }, true);
        // The resolution is written into the file: 手动保存 first asks to save the resized page.
        if (mode == 3)
            m_prompter->answerQuestion(QMessageBox::Save);
        tools()->dpiAction->trigger();
        QCOMPARE(m_prompter->unanswered(), 0);
        // The new resolutions are written into the file but no pixel is added or removed, so the
        // size in pixels must still be that of the sheet, both in the label and in the file.
        QCOMPARE(densitiesOf(path), QSize(300, 240));
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：300x240"));
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：%1x%2").arg(a4.width()).arg(a4.height()));
        QCOMPARE(identify("%w %h", path), QString("%1 %2").arg(a4.width()).arg(a4.height()));

        // One more edit and save. A writer that took the resolution remembered from the opening
        // would bring back 200 by 200 here.
        tools()->flipHorizontalAction->trigger();
        if (mode == 3)
            tools()->saveButton->click();
        QCOMPARE(densitiesOf(path), QSize(300, 240));
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：300x240"));
        QCOMPARE(m_window->imageSizeLabel->text(), QStringLiteral("大小：%1x%2").arg(a4.width()).arg(a4.height()));
    }

    // 原始尺寸 shows the page at 100 %, one screen pixel per page pixel, and stays there on a redraw.
    void originalSizeShowsThePageAtOneHundredPercent()
    {
        openFolder(folderWith({"page.png"}));
        tools()->originalSizeButton->click();
        QCOMPARE(m_window->imageZoom, 1.0);
        QCOMPARE(display()->pagePicture->pixmap().size(), QSize(400, 300));
        QCOMPARE(m_window->imageZoomLabel->text(), QStringLiteral("100%"));
        // The turn makes the view draw the page anew. It must not go back to fitting the window:
        // the 300 by 400 pixels of the turned page are again shown one to one.
        tools()->rotateLeftAction->trigger();
        QCOMPARE(display()->pagePicture->pixmap().size(), QSize(300, 400));
        tools()->fitScreenButton->click();
        QVERIFY(m_window->imageZoom != 1.0);
    }

    // A page of two resolutions (fax pages are 204x196 or 200x100 dpi) keeps its physical size when it
    // is turned by a quarter: its two resolutions change places with its axes, on screen and in the
    // file, and come back with an undo. Read back by identify.
    void quarterTurnsKeepThePhysicalSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("dpi");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("turned");
        // The column "turned" tells whether the steps add up to an odd number of quarter turns.
        // Two turns to the left, or one that is undone, end up lying as before; with left, flip
        // and undo, only the flip is taken back and the turn remains.
        QTest::newRow("png 300x150 left") << "png" << QSize(300, 150) << QStringList{"left"} << true;
        QTest::newRow("jpg 204x196 right") << "jpg" << QSize(204, 196) << QStringList{"right"} << true;
        QTest::newRow("tif 200x100 left") << "lzw" << QSize(200, 100) << QStringList{"left"} << true;
        QTest::newRow("png 300x150 half turn") << "png" << QSize(300, 150) << QStringList{"180"} << false;
        QTest::newRow("jpg 300x150 left left") << "jpg" << QSize(300, 150) << QStringList{"left", "left"} << false;
        QTest::newRow("png 300x150 left undo") << "png" << QSize(300, 150) << QStringList{"left", "undo"} << false;
        QTest::newRow("tif 300x150 right undo redo") << "lzw" << QSize(300, 150) << QStringList{"right", "undo", "redo"}
                                                   << true;
        QTest::newRow("jpg 200x100 left flip undo") << "jpg" << QSize(200, 100) << QStringList{"left", "flip", "undo"}
                                                  << true;
    }
    void quarterTurnsKeepThePhysicalSize()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, dpi);
        QFETCH(QStringList, steps);
        QFETCH(bool, turned);
        const QString name = "fax." + suffixOf(kind);
        const QString dir = m_data.filePath(QString::number(++m_folders));
        QDir().mkpath(dir);
        const QString path = dir + '/' + name;
        const QStringList colour = {"-alpha", "off", "-type", "TrueColor"};
        const QString density = QStringLiteral("%1x%2").arg(dpi.width()).arg(dpi.height());
        // The density given here follows the one in the drawing and so replaces the 200 dpi.
        makePage(path, colour + QStringList{"-density", density} +
                           (kind == "lzw" ? QStringList{"-compress", "LZW"} : QStringList()));
        QCOMPARE(densitiesOf(path), dpi);
        openFolder(dir);
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：%1x%2").arg(dpi.width()).arg(dpi.height()));
        for (const QString &step : steps) {
            if (step == "left")
                tools()->rotateLeftAction->trigger();
            else if (step == "right")
                tools()->rotateRightAction->trigger();
            else if (step == "180")
                tools()->rotate180Action->trigger();
            else if (step == "flip")
                tools()->flipHorizontalAction->trigger();
            else if (step == "undo")
                tools()->undoButton->click();
            else
                tools()->redoButton->click();
        }
        const QSize pixels = turned ? QSize(300, 400) : QSize(400, 300);
        // A page turned by a quarter swaps its two resolutions along with its width and height. At
        // 300 by 150 dpi, 400 by 300 pixels measure 1.33 by 2 inches; turned, 300 by 400 pixels at
        // 150 by 300 dpi measure 2 by 1.33 inches, the same sheet on its side.
        const QSize expected = turned ? dpi.transposed() : dpi;
        QCOMPARE(QSize(m_window->currentMat.cols, m_window->currentMat.rows), pixels);
        QCOMPARE(m_window->imageDpiLabel->text(),
                 QStringLiteral("dpi：%1x%2").arg(expected.width()).arg(expected.height()));
        tools()->saveButton->click();
        QVERIFY(!m_window->editsPending);
        QCOMPARE(identify("%w %h", path), QStringLiteral("%1 %2").arg(pixels.width()).arg(pixels.height()));
        QCOMPARE(densitiesOf(path), expected);
        // Its physical size: 400x300 px at the file's resolution, turned or not.
        const QSizeF inches(double(pixels.width()) / expected.width(), double(pixels.height()) / expected.height());
        const QSizeF original(400.0 / dpi.width(), 300.0 / dpi.height());
        QVERIFY(qFuzzyCompare(inches.width(), turned ? original.height() : original.width()));
        QVERIFY(qFuzzyCompare(inches.height(), turned ? original.width() : original.height()));

        // Shown again from the file, the page has the file's resolution.
        const QModelIndex shown = m_window->ui->tb_file->currentIndex();
        // Passing the same row as new and old makes the window read the page again without leaving
        // it, so the label now comes from the file and not from what the turn left in memory.
        m_window->on_tb_file_row_changed(shown, shown);
        QCOMPARE(m_window->imageDpiLabel->text(),
                 QStringLiteral("dpi：%1x%2").arg(expected.width()).arg(expected.height()));
    }

    // A JPEG whose orientation tag lays it on its side is shown upright at the resolutions of its
    // upright axes; an edit saved writes it upright (no tag) at those, so it keeps its physical size.
    // A rotation dropped by 不保存 leaves the resolution the file has.
    void uprightByItsTagKeepsThePhysicalSize()
    {
        const QString dir = m_data.filePath(QString::number(++m_folders));
        QDir().mkpath(dir);
        const QString path = dir + "/tagged.jpg";
        makePage(path, {"-alpha", "off", "-type", "TrueColor", "-density", "300x150"});
        TestTools::setExifOrientation(path, 6);
        QCOMPARE(identify("%[orientation]", path), QStringLiteral("RightTop"));
        makePage(dir + "/plain.jpg", {"-alpha", "off", "-type", "TrueColor", "-density", "300x150"});
        openFolder(dir);
        // The list is sorted by name, so plain.jpg is row 0 and tagged.jpg is row 1. The tag is
        // set on the second only: stored as 400 by 300 at 300 by 150 dpi, it is shown as 300 by
        // 400 at 150 by 300.
        selectRow(1);
        QCOMPARE(m_window->currentFilePath, path);
        QCOMPARE(QSize(m_window->currentMat.cols, m_window->currentMat.rows), QSize(300, 400));
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：150x300"));
        tools()->flipHorizontalAction->trigger();
        tools()->saveButton->click();
        QCOMPARE(identify("%w %h", path), QStringLiteral("300 400"));
        QCOMPARE(densitiesOf(path), QSize(150, 300));
        // The pixels are now written upright. With the old tag still in the file, a viewer that
        // follows it would turn the page a second time.
        QVERIFY(identify("%[orientation]", path) != QStringLiteral("RightTop"));

        // 不保存: the turn goes, and so does its resolution.
        selectRow(0);
        tools()->rotateLeftAction->trigger();
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：150x300"));
        m_prompter->answerQuestion(QMessageBox::Discard);
        selectRow(1);
        selectRow(0);
        QCOMPARE(m_window->imageDpiLabel->text(), QStringLiteral("dpi：300x150"));
        // An edit after the dropped turn, one that keeps the axes in place. If the swapped
        // resolution had been kept in memory, this save would write 150 by 300 to a page that
        // still lies as before.
        tools()->flipVerticalAction->trigger();
        tools()->saveButton->click();
        QCOMPARE(densitiesOf(dir + "/plain.jpg"), QSize(300, 150));
        QCOMPARE(identify("%w %h", dir + "/plain.jpg"), QStringLiteral("400 300"));
        QCOMPARE(m_prompter->unanswered(), 0);
    }

    // The undo pictures of a folder stay under their limit: the oldest of other pages go first, the
    // current page keeps its latest, and what is kept still undoes exactly.
    void undoHistoryStaysUnderItsLimit()
    {
        setSaveMode(1);
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        const std::size_t limit = m_window->undoHistoryLimit;
        const std::size_t entry = CompressedPage(m_window->currentMat).compressedBytes();
        // The limit counts bytes. One picture is measured, and room is given for three and a half,
        // so small differences in size between the flipped pages do not change how many fit.
        m_window->undoHistoryLimit = entry * 3 + entry / 2;
        tools()->flipHorizontalAction->trigger();
        tools()->flipVerticalAction->trigger();
        tools()->flipHorizontalAction->trigger();
        QCOMPARE(undoCount(), 3);
        selectRow(1);
        const cv::Mat b0 = m_window->currentMat.clone();
        tools()->flipHorizontalAction->trigger();
        tools()->flipVerticalAction->trigger();
        QCOMPARE(undoCount(), 2);
        // Three pictures of a.png and two of b.png make five, while three fit. The two to go are
        // the oldest of the page not on screen, which leaves one for a.png and both for b.png.
        QCOMPARE(m_window->undoStacks.value(dir + "/a.png").size(), 1);
        tools()->undoButton->click();
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, b0));
        // A limit below one picture still keeps the current page's latest.
        m_window->undoHistoryLimit = 1;
        tools()->rotateLeftAction->trigger();
        QCOMPARE(undoCount(), 1);
        QCOMPARE(m_window->undoStacks.value(dir + "/a.png").size(), 0);
        // Puts the window's own limit back, as the history in later cases is expected to be whole.
        m_window->undoHistoryLimit = limit;
    }

    void undoIsPerFileAndExact()
    {
        setSaveMode(1);
        const QString dir = folderWith({"a.tif", "b.tif"}, "lzw");
        openFolder(dir);
        const cv::Mat a0 = m_window->currentMat.clone();
        tools()->rotateLeftAction->trigger();
        const cv::Mat a1 = m_window->currentMat.clone();
        tools()->colourAdjustButton->click();
        selectRow(1);
        const cv::Mat b0 = m_window->currentMat.clone();
        tools()->flipHorizontalAction->trigger();
        QCOMPARE(undoCount(), 1);

        selectRow(0);
        // Both pictures of a.tif are still there after the visit to b.tif. The first undo takes
        // back the colour change and the second the turn, and since the mode writes each step, the
        // file holds the original pixels again.
        QCOMPARE(undoCount(), 2);
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, a1));
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, a0));
        QVERIFY(samePixels(pixelsOf(dir + "/a.tif"), a0));
        QVERIFY(!tools()->undoButton->isEnabled());
        // A click on a disabled button does nothing, so an undo with an empty stack neither
        // changes the page nor adds a picture to redo: two steps were undone and two can be
        // redone.
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, a0));
        QCOMPARE(redoCount(), 2);

        selectRow(1);
        tools()->undoButton->click();
        QVERIFY(samePixels(m_window->currentMat, b0));
        // A new operation drops the redo pictures of its own file only.
        selectRow(0);
        tools()->rotate180Action->trigger();
        QCOMPARE(redoCount(), 0);
        // The undo on b.tif left one picture to redo there. The half turn on a.tif clears the redo
        // stack of a.tif, and the one of b.tif has to stay.
        QCOMPARE(m_window->redoStacks.value(dir + "/b.tif").size(), 1);
    }

    void aFileChangedElsewhereIsNotOverwritten()
    {
        setSaveMode(2);
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        tools()->rotateLeftAction->trigger();
        // Another program writes the file meanwhile.
        TestTools::make({"-size", "50x60", "xc:green", dir + "/a.png"});
        const QByteArray theirs = digestOf(dir + "/a.png");
        selectRow(1);
        QCOMPARE(digestOf(dir + "/a.png"), theirs);
        QCOMPARE(lastToast(), QStringLiteral("文件已被其他程序修改，未保存：") + dir + "/a.png");
        QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#FF0000"));

        setSaveMode(1);
        // The same rule where there is no moment of leaving: the turn tries to write at once and
        // finds that the file on disk is no longer the one that was opened.
        TestTools::make({"-size", "70x60", "xc:green", dir + "/b.png"});
        const QByteArray replaced = digestOf(dir + "/b.png");
        tools()->rotateLeftAction->trigger();
        QCOMPARE(digestOf(dir + "/b.png"), replaced);
        QCOMPARE(lastToast(), QStringLiteral("文件已被其他程序修改，未保存：") + dir + "/b.png");
    }

    void pendingEditsAreWrittenBeforeStampsAndDpi()
    {
        setSaveMode(2);
        const QString dir = folderWith({"a.tif", "b.tif"}, "lzw");
        const QString path = dir + "/a.tif";
        openFolder(dir);
        tools()->rotateLeftAction->trigger();
        const cv::Mat rotated = m_window->currentMat.clone();
        inDialog([](QDialog *d) {
            d->findChild<QComboBox *>("combox_align")->setCurrentText(QStringLiteral("左下"));
            d->findChild<QLineEdit *>("edit_inputNo")->setText("88");
        }, true);
        tools()->pageNumberAction->trigger();
        // Both the edit and the stamp are in the file, and leaving it does not write the old picture back.
        QCOMPARE(identify("%w %h", path), QStringLiteral("300 400"));
        const cv::Mat withNumber = pixelsOf(path);
        QCOMPARE(withNumber.size(), rotated.size());
        // This norm is the largest difference in any one pixel. Above 100 it shows that ink was
        // really drawn on the turned page; that the sizes match was checked just before, as the
        // norm needs.
        QVERIFY(cv::norm(withNumber, rotated, cv::NORM_INF) > 100);
        QVERIFY(samePixels(withNumber, m_window->currentMat));
        const QByteArray stamped = digestOf(path);
        // The turn and the stamp are separate steps, so each has its own undo picture, although
        // they reached the file together.
        QCOMPARE(undoCount(), 2);
        selectRow(1);
        QCOMPARE(digestOf(path), stamped);
        QCOMPARE(dpiOf(path), 200);
        QCOMPARE(tiffCompression(path), QStringLiteral("LZW"));

        selectRow(0);
        tools()->flipHorizontalAction->trigger();
        // Only the horizontal value is changed, which is also the one dpiOf reads. The flip made
        // just before is still pending in this mode and must be in the file together with the new
        // resolution.
        inDialog([](QDialog *d) { d->findChild<QSpinBox *>("spinBoxDpiX")->setValue(150); }, true);
        tools()->dpiAction->trigger();
        QCOMPARE(dpiOf(path), 150);
        QVERIFY(samePixels(pixelsOf(path), m_window->currentMat));
        QCOMPARE(m_window->dpiByPath.value(path).width(), 150);
        const QByteArray rewritten = digestOf(path);

        // The watermark (drawing nothing until the watermark tool lands) keeps edits, density and compression.
        tools()->rotate180Action->trigger();
        tools()->watermarkButton->click();
        QCOMPARE(dpiOf(path), 150);
        QCOMPARE(tiffCompression(path), QStringLiteral("LZW"));
        QVERIFY(samePixels(pixelsOf(path), m_window->currentMat));
        // The half turn was pending when the button was clicked, so the file must have changed
        // even if nothing is drawn on the page.
        QVERIFY(digestOf(path) != rewritten);
    }

    void pdfPagesAreNeverEdited()
    {
        const QString dir = folderWith({"p1.png", "p2.png"});
        // Starts at -1 so that a run of the tool that sets no exit code is not taken for a
        // success. The two pictures are removed afterwards so that the document is all the folder
        // holds.
        int code = -1;
        TestTools::run("img2pdf", {dir + "/p1.png", dir + "/p2.png", "-o", dir + "/doc.pdf"}, &code);
        QCOMPARE(code, 0);
        QFile::remove(dir + "/p1.png");
        QFile::remove(dir + "/p2.png");
        const QByteArray pdf = digestOf(dir + "/doc.pdf");
        openFolder(dir, 1);
        QCOMPARE(m_window->currentFilePath, dir + "/doc.pdf");
        m_window->showPage(2);
        QVERIFY(!m_window->currentMat.empty());
        // Tries each way by which an edit could reach the file: an operation, a direct save and
        // the write of pending edits. The first must leave no undo picture and none may change a
        // byte of the document.
        m_window->processImgOperation(1, true, QVariant());
        m_window->saveCurrentImage();
        setSaveMode(2);
        m_window->savePendingEdits();
        QVERIFY(m_window->undoStacks.isEmpty());
        QCOMPARE(digestOf(dir + "/doc.pdf"), pdf);
        // Opens the folder as pictures again, so the window does not stay in the PDF format for
        // cases that reach a folder by another way than openFolder.
        openFolder(dir, 0);
    }

    void undoFromTheBatchCopy()
    {
        setSaveMode(1);
        const QString dir = folderWith({"a.png"});
        const QString path = dir + "/a.png";
        QDir().mkpath(dir + "/copies");
        // The copy is 120 by 80 and yellow while the page is 400 by 300, so its size alone tells
        // which of the two is shown or lies in the file.
        TestTools::make({"-size", "120x80", "xc:yellow", dir + "/copies/a.png"});
        const QByteArray copy = digestOf(dir + "/copies/a.png");
        openFolder(dir);
        const cv::Mat batchResult = m_window->currentMat.clone();

        // A copy that is missing: nothing changes and the operator is told.
        m_window->batchBackup.insert(path, dir + "/copies/missing.png");
        // The view is refreshed after the entry has been put in and before undo is clicked, since
        // a click on a disabled button would do nothing and no edit has been made on this page.
        m_window->updateImageView(true);
        const QByteArray file = digestOf(path);
        tools()->undoButton->click();
        QCOMPARE(digestOf(path), file);
        QVERIFY(m_window->batchBackup.contains(path));
        QCOMPARE(lastToast(), QStringLiteral("撤销失败，文件未恢复：") + path);

        // A copy the rename cannot put over the file (here a folder in its place): all stays.
        QDir().mkpath(dir + "/copies/folder.png/inside");
        m_window->batchBackup.insert(path, dir + "/copies/folder.png");
        tools()->undoButton->click();
        QCOMPARE(digestOf(path), file);
        QVERIFY(QFileInfo(dir + "/copies/folder.png/inside").isDir());
        QVERIFY(m_window->batchBackup.contains(path));
        QCOMPARE(m_prompter->toasts().size(), 2);

        m_window->batchBackup.insert(path, dir + "/copies/a.png");
        // A successful undo moves the copy over the file: the page has the copy's bytes, the copy
        // is gone from its folder and the entry is removed. Nothing is left to undo, so the button
        // goes grey.
        tools()->undoButton->click();
        QCOMPARE(digestOf(path), copy);
        QVERIFY(!QFile::exists(dir + "/copies/a.png"));
        QVERIFY(!m_window->batchBackup.contains(path));
        QCOMPARE(m_window->currentMat.cols, 120);
        QVERIFY(!tools()->undoButton->isEnabled());
        // Redo brings the batch result back, written at once in save mode 1.
        tools()->redoButton->click();
        QVERIFY(samePixels(m_window->currentMat, batchResult));
        QCOMPARE(identify("%w %h", path), QStringLiteral("400 300"));
    }

    void unreadableFilesAreReported()
    {
        const QString dir = folderWith({"a.png"});
        const QString path = dir + "/a.png";
        openFolder(dir);
        {
            // The block closes the file, so the text is on disk before its digest is taken. The
            // page is still shown from memory; the window learns that the file cannot be read only
            // when an action goes to it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not an image at all");
        }
        const QByteArray garbage = digestOf(path);
        inDialog([](QDialog *) {}, true);
        tools()->dpiAction->trigger();
        QCOMPARE(lastToast(), QStringLiteral("文件无法读取：") + path);
        QCOMPARE(digestOf(path), garbage);

        m_prompter->clear();
        // No handler for a dialog is set up here, so the message is expected before any settings
        // are offered. The earlier toasts were cleared, so this one must be new.
        tools()->watermarkSettingsAction->trigger();
        QCOMPARE(lastToast(), QStringLiteral("文件无法读取：") + path);
        QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(digestOf(path), garbage);
    }

    // ------------------------------------------------------------ region tools

    void stickyRectangleToolsAndTheirRules()
    {
        openFolder(folderWith({"page.png"}));
        const cv::Mat original = m_window->currentMat.clone();
        tools()->clearInsideButton->click();
        QCOMPARE(m_window->pendingRegionOp, 26);
        // Too small in height: ignored, the tool stays.
        draw(sceneOf(10, 10), sceneOf(200, 25));
        QCOMPARE(undoCount(), 0);
        QCOMPARE(m_window->pendingRegionOp, 26);

        // Dragged beyond the right edge: up to the last column.
        const QSizeF shown = display()->pagePicture->boundingRect().size();
        // The end point lies 40 scene units to the right of the page, where there are no pixels.
        // The window has to cut it back to column 399, the last of the 400.
        draw(sceneOf(300, 120), QPoint(int(shown.width()) + 40, sceneOf(0, 180).y()));
        QCOMPARE(undoCount(), 1);
        const QPoint start = imageOf(sceneOf(300, 120));
        const QPoint end(399, imageOf(sceneOf(0, 180)).y());
        cv::Mat expected = original.clone();
        // A QRect made from two points includes both of them, so an end at column 399 clears that
        // column too. The two checks below look at both borders: the last column is white and the
        // paper just left of the start still has its tone.
        ImageHelper::clearInsideRect(expected, QRect(start, end));
        QVERIFY(samePixels(m_window->currentMat, expected));
        QCOMPARE(m_window->currentMat.at<cv::Vec3b>(150, 399), cv::Vec3b(255, 255, 255));
        QVERIFY(m_window->currentMat.at<cv::Vec3b>(150, start.x() - 2) != cv::Vec3b(255, 255, 255));
        // Still armed for the next rectangle.
        QCOMPARE(m_window->pendingRegionOp, 26);
        QVERIFY(tools()->clearInsideButton->isChecked());
        draw(sceneOf(30, 30), sceneOf(170, 120));
        QCOMPARE(undoCount(), 2);

        tools()->clearInsideButton->click();
        QCOMPARE(m_window->pendingRegionOp, 0);
    }

    void oneShotToolsAct_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("红章加深") << 36;
        QTest::newRow("蓝章加深") << 37;
    }
    void oneShotToolsAct()
    {
        QFETCH(int, code);
        openFolder(folderWith({"page.png"}));
        const cv::Mat original = m_window->currentMat.clone();
        tools()->clearInsideButton->click();
        (code == 36 ? tools()->redSealAction : tools()->blueSealAction)->trigger();
        // Choosing the seal tool puts the armed one away. Unlike after copying, the earlier tool
        // does not come back: once the rectangle has been used, no tool is armed and the cursor is
        // the arrow.
        QVERIFY(!tools()->clearInsideButton->isChecked());
        // The rectangle takes in both the blue bar and the red disc, so each seal tool finds its
        // own colour and also something of the other that it must treat as the helper does.
        draw(sceneOf(200, 20), sceneOf(399, 299));
        QCOMPARE(undoCount(), 1);
        const QRect rect(imageOf(sceneOf(200, 20)), QPoint(399, 299));
        const cv::Mat expected = code == 36 ? ImageHelper::enhanceRedSeal(original, rect)
                                            : ImageHelper::enhanceBlueSeal(original, rect);
        QVERIFY(samePixels(m_window->currentMat, expected));
        QCOMPARE(m_window->pendingRegionOp, 0);
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::ArrowCursor);
    }

    void lineDeskewTakesOnlySteepLines()
    {
        openFolder(folderWith({"page.png"}));
        const cv::Mat original = m_window->currentMat.clone();
        tools()->lineDeskewAction->trigger();
        QCOMPARE(m_window->pendingRegionOp, 12);
        // 300 pixels long, 15 high: ignored, the line tool stays.
        draw(sceneOf(20, 100), sceneOf(320, 115));
        QCOMPARE(undoCount(), 0);
        QCOMPARE(m_window->pendingRegionOp, 12);

        const QPoint from = sceneOf(20, 100);
        const QPoint to = sceneOf(320, 160);
        // The image points of the line on the page as it was drawn on (the turn may grow the page).
        const QPoint a = imageOf(from);
        const QPoint b = imageOf(to);
        draw(from, to);
        QCOMPARE(undoCount(), 1);
        // Image rows count downwards, so a line that falls to the right gives a positive angle,
        // and a positive angle turns the page to the left until the line is level. For 300 pixels
        // across and 60 down this is about 11.3 degrees.
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / 3.141592653589793;
        QVERIFY(samePixels(m_window->currentMat, ImageHelper::rotateByAngle(original, float(angle))));
        QCOMPARE(m_window->pendingRegionOp, 0);
    }

    void copyWhileAnotherToolIsArmedAndPaste()
    {
        openFolder(folderWith({"page.png"}));
        // The copied picture belongs to the window and outlasts a folder, so one from an earlier
        // case would let the paste go through and the message would not appear.
        m_window->copiedRegion = cv::Mat();
        tools()->pasteAction->trigger();
        QCOMPARE(lastToast(), QStringLiteral("请先框选复制图像"));
        QVERIFY(m_window->regionToolPanel->isHidden());

        const cv::Mat original = m_window->currentMat.clone();
        tools()->clearOutsideButton->click();
        tools()->copyRegionAction->trigger();
        // The rectangle goes to the copy, not to the clearing tool armed before: the page has no
        // new undo picture, and afterwards code 27, the clearing tool, is armed again.
        draw(sceneOf(40, 40), sceneOf(160, 110));
        QCOMPARE(undoCount(), 0);
        QVERIFY(!m_window->copiedRegion.empty());
        QCOMPARE(m_window->pendingRegionOp, 27);
        const cv::Mat copied = m_window->copiedRegion.clone();

        tools()->clearOutsideButton->click();
        tools()->pasteAction->trigger();
        tools()->pasteAction->trigger();
        QVERIFY(!m_window->regionToolPanel->isHidden());
        // While pasted pictures are being placed, the toolbar is out of use and the panel with
        // confirm and cancel is shown. Both go back when the pasting ends, whichever way it ends.
        QVERIFY(!m_window->imageToolBar->isEnabled());
        QList<QGraphicsItem *> pasted;
        for (QGraphicsItem *item : m_window->scene->items()) {
            if (item->data(0).toString() == "roiImage")
                pasted.append(item);
        }
        QCOMPARE(pasted.size(), 2);
        const QPoint place = sceneOf(220, 150);
        pasted.first()->setPos(place);
        const double rx = 400.0 / display()->pagePicture->boundingRect().width();
        const double ry = 300.0 / display()->pagePicture->boundingRect().height();
        const QSizeF size = pasted.first()->boundingRect().size();
        // Place and size of the picture are scaled from the scene to the page and cut to whole
        // pixels one by one, as the window has to do it. Scaling the far corner instead could
        // differ by a pixel.
        const QRect rect(int(rx * place.x()), int(ry * place.y()), int(rx * size.width()), int(ry * size.height()));
        // The items come back in stacking order: the one drawn last is the last pasted and decides.
        QGraphicsItem *last = nullptr;
        for (QGraphicsItem *item : m_window->scene->items()) {
            if (item->data(0).toString() == "roiImage")
                last = item;
        }
        // Both pictures end up in the same place and hold the same copy, so the order in which
        // they are applied does not matter and one pasteRegion call describes the result.
        if (last != pasted.first())
            last->setPos(place);
        m_window->confirmRoi();
        QVERIFY(samePixels(m_window->currentMat, ImageHelper::pasteRegion(original, copied, rect)));
        for (QGraphicsItem *item : m_window->scene->items())
            QVERIFY(item->data(0).toString() != "roiImage");
        QVERIFY(m_window->regionToolPanel->isHidden());
        QVERIFY(m_window->imageToolBar->isEnabled());

        // Cancelled, the pasted pictures go and the page stays.
        const cv::Mat done = m_window->currentMat.clone();
        tools()->pasteAction->trigger();
        tools()->cancelRegionButton->click();
        for (QGraphicsItem *item : m_window->scene->items())
            QVERIFY(item->data(0).toString() != "roiImage");
        QVERIFY(samePixels(m_window->currentMat, done));
    }

    void fourPointCorrection()
    {
        openFolder(folderWith({"page.png"}));
        const cv::Mat original = m_window->currentMat.clone();
        tools()->fourPointAction->trigger();
        QVERIFY(!m_window->regionToolPanel->isHidden());
        QVERIFY(!m_window->imageToolBar->isEnabled());
        QCOMPARE(m_window->pendingRegionOp, 17);
        const QSizeF shown = display()->pagePicture->boundingRect().size();
        const double rx = 400.0 / shown.width();
        const double ry = 300.0 / shown.height();
        std::vector<cv::Point2f> corners(4);
        // Each handle carries its number in data(1), and that number decides its place in the
        // list. The order in which the scene gives them does not matter, but fourPointCorrect
        // needs each corner in its own slot.
        for (QGraphicsRectItem *corner : display()->corners) {
            const QPoint at = corner->pos().toPoint();
            corners[size_t(corner->data(1).toInt())] = cv::Point2f(float(int(at.x() * rx)), float(int(at.y() * ry)));
        }
        // The handles have not been moved, so they sit at the corners of the page, and number 2 is
        // the one at the lower right. The position is cut to whole units twice, in the scene and
        // again on the page.
        QCOMPARE(corners[2], cv::Point2f(float(int(int(shown.width()) * rx)), float(int(int(shown.height()) * ry))));
        tools()->confirmRegionButton->click();
        QCOMPARE(undoCount(), 1);
        QVERIFY(samePixels(m_window->currentMat, ImageHelper::fourPointCorrect(original, corners)));
        QVERIFY(m_window->regionToolPanel->isHidden());
        QVERIFY(m_window->imageToolBar->isEnabled());
    }

    void regionOcrPutsTheDateOnTheClipboard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("colour") << "colour";
        QTest::newRow("grey") << "grey";
        QTest::newRow("bilevel") << "bilevel";
    }
    void regionOcrPutsTheDateOnTheClipboard()
    {
        QFETCH(QString, kind);
        const QString dir = m_data.filePath("ocr-" + kind);
        QDir().mkpath(dir);
        QImage page(1400, 500, QImage::Format_RGB888);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            QFont font(QStringLiteral("Noto Sans CJK SC"));
            font.setPixelSize(90);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(60, 150, 1300, 200), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("2024年3月5日"));
        }
        const QString drawn = dir + "/drawn.png";
        QVERIFY(page.save(drawn));
        // A Group 4 page needs a TIFF; the other two kinds are PNG. The drawing is renamed or
        // converted and then removed, so the folder holds one page and opening it shows that page.
        const QString file = kind == "bilevel" ? dir + "/page.tif" : dir + "/page.png";
        if (kind == "colour")
            QVERIFY(QFile::rename(drawn, file));
        else if (kind == "grey")
            TestTools::make({drawn, "-colorspace", "Gray", "-type", "Grayscale", file});
        else
            TestTools::make({drawn, "-monochrome", "-compress", "Group4", file});
        QFile::remove(drawn);
        openFolder(dir);
        QCOMPARE(m_window->currentMat.channels(), kind == "colour" ? 3 : 1);

        QStringList logged;
        static QStringList *sink = nullptr;
        // A message handler is a plain function, so the lambda cannot capture anything and reaches
        // the list through a static pointer. The pointer refers to a local list, which is why the
        // handler must be gone again before the case ends.
        sink = &logged;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });
        QApplication::clipboard()->clear();
        if (!m_window->ocrConfig().dateEnabled)
            m_window->ocrSchemes->switchOcrDate();
        tools()->ocrButton->click();
        QVERIFY(tools()->ocrButton->isChecked());
        draw(sceneOf(20, 100), sceneOf(1390, 400));
        qInstallMessageHandler(previous);
        // The text on the page is "2024年3月5日", but the clipboard gets the date in the configured
        // format. The expectation takes the same format from the settings, so the case does not
        // depend on which one is set.
        QCOMPARE(QApplication::clipboard()->text(), QDate(2024, 3, 5).toString(m_window->ocrConfig().dateFormat));
        QCOMPARE(undoCount(), 0);
        // The tool stays, with its own cursor and its name in the status bar; the recognised text
        // never reaches the log.
        QCOMPARE(m_window->graphicsView->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(armedToolLabel()->text(), QStringLiteral("已选工具：OCR框选识别"));
        for (const QString &line : logged) {
            QVERIFY2(!line.contains("2024") && !line.contains("20240305"), qPrintable(line));
        }
        // Shows that the list did receive the log of the recognition. Without this line the loop
        // above would also pass if nothing had been caught.
        QVERIFY(logged.join('\n').contains("ocr result is"));
        tools()->ocrButton->click();
    }

    // A box drawn tight round one line is read (as one block, not laid out as a page), and a box
    // over blank paper says that it found nothing and leaves the clipboard alone.
    void regionOcrReadsATightBoxAndSaysWhenItFindsNothing()
    {
        const QString dir = m_data.filePath("ocr-tight");
        QDir().mkpath(dir);
        QImage page(1400, 600, QImage::Format_RGB888);
        page.fill(Qt::white);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(60);
        const QString line = QStringLiteral("A1-2024-0001");
        const QRect drawnAt(60, 200, 1300, 100);
        QRect inked;
        {
            QPainter painter(&page);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The last argument receives the box of the laid-out line, with the space above and
            // below the letters. It is needed to find where the baseline lies within the larger
            // rectangle.
            painter.drawText(drawnAt, Qt::AlignLeft | Qt::AlignVCenter, line, &inked);
        }
        QVERIFY(page.save(dir + "/page.png"));
        openFolder(dir);
        if (m_window->ocrConfig().dateEnabled)
            m_window->ocrSchemes->switchOcrDate();
        // The ink of the line with two pixels of paper round it.
        const QRect tight = QFontMetrics(font).tightBoundingRect(line).translated(inked.left(), inked.top()
                                                                                     + QFontMetrics(font).ascent())
                                .adjusted(-2, -2, 2, 2);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        tools()->ocrButton->click();
        draw(sceneOf(tight.left(), tight.top()), sceneOf(tight.right(), tight.bottom()));
        QString read = QApplication::clipboard()->text();
        // Recognition may put spaces between groups of characters, so they are taken out, and only
        // the group "2024" is required. The box is tested here, not the reading of each single
        // character.
        read.remove(' ');
        QVERIFY2(read.contains(QStringLiteral("2024")), qPrintable(read));
        QCOMPARE(m_prompter->toasts().last().textColor, QStringLiteral("#0000FF"));

        QApplication::clipboard()->setText(QStringLiteral("kept"));
        // This area lies well below the line of text, which ends above row 300. The clipboard was
        // given a new text just before, so an empty result written over it would be noticed.
        draw(sceneOf(100, 420), sceneOf(700, 560));
        QCOMPARE(m_prompter->toasts().last().message, QStringLiteral("框选区域内未识别到文字"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        tools()->ocrButton->click();
    }

    // ------------------------------------------------------------ dialogs on the page

    void marginsFollowEditsLive()
    {
        openFolder(folderWith({"page.png"}));
        const QString before = QString::fromUtf8(digestOf(SettingsHelper::filePath()).toHex());
        QRectF live;
        bool shownWhileOpen = false;
        // The frame is visible only while the dialog is open, so its state is noted inside the
        // steps and checked afterwards. The dialog is then cancelled: the change must have shown
        // at once, yet the settings file must keep its bytes.
        inDialog([&](QDialog *d) {
            shownWhileOpen = m_window->marginRect->isVisible();
            d->findChild<QSpinBox *>("spinBox_left")->setValue(20);
            live = m_window->marginRect->rect();
        }, false);
        tools()->regionMarginsAction->trigger();
        QVERIFY(shownWhileOpen);
        // The frame is drawn in the scene, so the 157 pixels that 20 mm make at 200 dpi are
        // multiplied by the zoom; at half size that is 78.
        const int inset = int(Utils::mmToPixel(20, 200) * m_window->imageZoom);
        QCOMPARE(int(live.left()), inset);
        QCOMPARE(QString::fromUtf8(digestOf(SettingsHelper::filePath()).toHex()), before);
        QVERIFY(!m_window->marginRect->isVisible());
    }

    // The preview of the page numbers (what a batch stamps by) is sized and placed by the
    // resolution of the page shown, from its first showing on: not by the page shown before it.
    void pageNumberPreviewFollowsTheShownPagesResolution()
    {
        for (const int dpi : {100, 300}) {
            const QString dir = m_data.filePath(QStringLiteral("pageno-%1").arg(dpi));
            QDir().mkpath(dir);
            TestTools::make({"-size", "1200x1200", "xc:white", "-density", QString::number(dpi), "-units",
                             "PixelsPerInch", dir + "/page.png"});
        }
        openFolder(m_data.filePath("pageno-100"));
        // The two pages have the same number of pixels and differ in resolution only. If the
        // preview used the page shown before, its first size would be a third of the right one,
        // and the redraw below would change it.
        openFolder(m_data.filePath("pageno-300"));
        const QFont first = m_window->pageNoTextItem->font();
        const QPointF firstAt = m_window->pageNoTextItem->pos();
        m_window->updateImageView(true);
        QCOMPARE(m_window->pageNoTextItem->font().pixelSize(), first.pixelSize());
        QCOMPARE(m_window->pageNoTextItem->pos(), firstAt);
    }

    void pageNumberLandsAtFourTimesAQuarterView()
    {
        const QString dir = m_data.filePath("pageno");
        QDir().mkpath(dir);
        TestTools::make({"-size", "1600x1200", "xc:white", "-density", "200", "-units", "PixelsPerInch",
                         dir + "/page.png"});
        openFolder(dir);
        // A fixed zoom makes the sums below come out even: 1600 pixels are shown as 400, and what
        // the preview shows is a quarter of what the stamp must be on the page.
        m_window->imageZoom = 0.25;
        m_window->updateImageView(true);
        QCOMPARE(int(display()->pagePicture->boundingRect().width()), 400);

        QPointF at;
        QRectF box;
        int pixelSize = 0;
        bool visible = false;
        inDialog([&](QDialog *d) {
            visible = m_window->pageNoTextItem->isVisible();
            d->findChild<QComboBox *>("combox_align")->setCurrentText(QStringLiteral("左上"));
            d->findChild<QSpinBox *>("spinBox_margin_h")->setValue(30);
            d->findChild<QSpinBox *>("spinBox_margin_v")->setValue(40);
            d->findChild<QSpinBox *>("spinBox_fontSize")->setValue(20);
            d->findChild<QLineEdit *>("edit_inputNo")->setText("7");
            // Placed by the margins at the view's scale.
            d->findChild<QSpinBox *>("spinBox_margin_h")->setValue(31);
            at = m_window->pageNoTextItem->pos();
            box = m_window->pageNoTextItem->boundingRect();
            pixelSize = m_window->pageNoTextItem->font().pixelSize();
        }, true);
        tools()->pageNumberAction->trigger();
        QVERIFY(visible);
        QVERIFY(!m_window->pageNoTextItem->isVisible());
        QCOMPARE(m_window->pageNoTextItem->toPlainText(), QStringLiteral("7"));
        // 31 mm at 200 dpi are 244 pixels, shown at 61; 40 mm are 315 pixels, shown at 78.75. The
        // font of 20 mm is 157 pixels high, shown at 39 after the cut to a whole number.
        QCOMPARE(at.x(), Utils::mmToPixel(31, 200) * 0.25);
        QCOMPARE(at.y(), Utils::mmToPixel(40, 200) * 0.25);
        QCOMPARE(pixelSize, int(Utils::mmToPixel(20, 200) * 0.25));

        // The ink of the stamp lies in the preview's box taken four times.
        const cv::Mat grey = cv::imread(QFile::encodeName(dir + "/page.png").toStdString(), cv::IMREAD_GRAYSCALE);
        // Finds the smallest box round all the dark pixels of the written page. The page was plain
        // white, so whatever is dark belongs to the stamp.
        const cv::Rect ink = cv::boundingRect(grey < 128);
        QVERIFY(ink.area() > 0);
        const QRectF expected(at.x() * 4, at.y() * 4, box.width() * 4, box.height() * 4);
        QVERIFY2(expected.adjusted(-4, -4, 4, 4).contains(QRectF(ink.x, ink.y, ink.width, ink.height)),
                 qPrintable(QString("%1 %2 %3 %4").arg(ink.x).arg(ink.y).arg(ink.width).arg(ink.height)));
        // Half of four times the preview's size is 78 pixels. A number stamped at the size of the
        // preview, 39 pixels, would stay below that.
        QVERIFY(ink.height > pixelSize * 4 / 2);
        QCOMPARE(dpiOf(dir + "/page.png"), 200);
        QCOMPARE(undoCount(), 1);
    }

    void pageSizeFollowsOrientation_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("widthMM");
        QTest::addColumn<int>("heightMM");
        QTest::newRow("A4 portrait") << "300x400" << "A4" << 210 << 297;
        QTest::newRow("A4 landscape") << "400x300" << "A4" << 297 << 210;
        QTest::newRow("A3 portrait") << "300x400" << "A3" << 297 << 420;
        QTest::newRow("A3 landscape") << "400x300" << "A3" << 420 << 297;
        // A square page has no long side; it is treated like an upright one and gets the 210 mm
        // across.
        QTest::newRow("square") << "300x300" << "A4" << 210 << 297;
    }
    void pageSizeFollowsOrientation()
    {
        QFETCH(QString, size);
        QFETCH(QString, paper);
        QFETCH(int, widthMM);
        QFETCH(int, heightMM);
        const QString dir = m_data.filePath("size-" + QString(QTest::currentDataTag()));
        QDir().mkpath(dir);
        // At 50 dpi the sheets stay small: A4 is 413 by 585 pixels.
        TestTools::make({"-size", size, "xc:gray", "-density", "50", "-units", "PixelsPerInch", dir + "/p.png"});
        openFolder(dir);
        inDialog([paper](QDialog *d) { d->findChild<QComboBox *>("comboBox_pageType")->setCurrentText(paper); }, true);
        tools()->pageSizeAction->trigger();
        QCOMPARE(m_window->currentMat.cols, Utils::mmToPixel(widthMM, 50));
        QCOMPARE(m_window->currentMat.rows, Utils::mmToPixel(heightMM, 50));
        // The settings keep the size as paperSizes lists it, whichever way round the page lies;
        // turning it to the page is left to the operation.
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::pageWidth).toInt(), paperSizes.value(paper).width());
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::pageHeight).toInt(), paperSizes.value(paper).height());

        // Cancelled: neither the page nor the keys change.
        putSetting(SettingsKey::pageWidth, 1);
        inDialog([](QDialog *) {}, false);
        tools()->pageSizeAction->trigger();
        QCOMPARE(undoCount(), 1);
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::pageWidth).toInt(), 1);
    }

    void dpiAdjustRewritesTheDensity()
    {
        const QString dir = folderWith({"a.jpg"});
        openFolder(dir);
        const QByteArray before = digestOf(dir + "/a.jpg");
        int shownX = 0;
        inDialog([&](QDialog *d) { shownX = d->findChild<QSpinBox *>("spinBoxDpiX")->value(); }, false);
        // The first opening only looks: the dialog shows the resolution of the file, and
        // cancelling it leaves the bytes alone. The second one below changes it, and the file, the
        // list of known resolutions and the display all have to take the new value.
        tools()->dpiAction->trigger();
        QCOMPARE(shownX, 200);
        QCOMPARE(digestOf(dir + "/a.jpg"), before);

        inDialog([](QDialog *d) {
            d->findChild<QSpinBox *>("spinBoxDpiX")->setValue(300);
            d->findChild<QSpinBox *>("spinBoxDpiY")->setValue(300);
        }, true);
        tools()->dpiAction->trigger();
        QCOMPARE(dpiOf(dir + "/a.jpg"), 300);
        QCOMPARE(m_window->dpiByPath.value(dir + "/a.jpg"), QSize(300, 300));
        QCOMPARE(int(display()->xResolution), 300);
    }

    void batchSettingsButtons()
    {
        openFolder(folderWith({"page.png"}));
        QStandardItemModel rows;
        // Does what a press on the settings button of a batch row does: the row carries the code
        // of its operation under this role. The item goes into the model first because it has no
        // valid index before that; the model then owns it.
        const auto press = [&](int code) {
            auto *item = new QStandardItem;
            item->setData(code, Qt::UserRole + 1);
            rows.appendRow(item);
            m_window->openImageSettings(item->index());
        };
        // With the group removed and the settings loaded anew, the dialog opens at 0 by 0. Both
        // keys then count as changed although only the vertical value was set, since neither was
        // stored before.
        QSettings(SettingsHelper::filePath(), QSettings::IniFormat).remove("dpi");
        SettingsHelper::loadSettings();
        QPair<int, int> opened;
        auto before = storedSettings();
        inDialog([&](QDialog *d) {
            opened = {d->findChild<QSpinBox *>("spinBoxDpiX")->value(), d->findChild<QSpinBox *>("spinBoxDpiY")->value()};
            d->findChild<QSpinBox *>("spinBoxDpiY")->setValue(240);
        }, true);
        press(54);
        QCOMPARE(opened, qMakePair(0, 0));
        QCOMPARE(changedKeys(before, storedSettings()), (QStringList{"dpi/dpiX", "dpi/dpiY"}));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::dpiX).toInt(), 0);
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::dpiY).toInt(), 240);
        before = storedSettings();
        inDialog([](QDialog *d) { d->findChild<QSpinBox *>("spinBoxDpiY")->setValue(500); }, false);
        press(54);
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());

        // The three keys get a 7 first, so each value the dialog stores differs from it and shows
        // up among the changed keys.
        for (const QString &key : {SettingsKey::pageWidth, SettingsKey::pageHeight, SettingsKey::pageSizeMode})
            putSetting(key, 7);
        before = storedSettings();
        inDialog([](QDialog *d) {
            d->findChild<QComboBox *>("comboBox_pageType")->setCurrentText("A3");
            d->findChild<QComboBox *>("comboBox_adjustMode")->setCurrentIndex(1);
        }, true);
        press(55);
        QCOMPARE(changedKeys(before, storedSettings()),
                 (QStringList{"pagesize/height", "pagesize/mode", "pagesize/width"}));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::pageWidth).toInt(), 420);
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::pageSizeMode).toInt(), 1);
        // The settings buttons store values for a later batch and do nothing to the page on
        // screen, so there is nothing to undo.
        QCOMPARE(undoCount(), 0);

        m_prompter->clear();
        m_prompter->answerColour(QColor(255, 0, 0));
        press(22);
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor).toString(), QStringLiteral("255,0,0"));
        QCOMPARE(m_prompter->prompts().size(), 1);
        QCOMPARE(m_prompter->prompts().first().kind, UiHelper::PromptKind::Colour);
        // The text of a colour prompt holds the colour it starts from, here white. The choice is
        // stored as three decimal numbers, and the cancelled second prompt leaves them as they
        // are.
        QCOMPARE(m_prompter->prompts().first().text, QStringLiteral("#ffffff"));
        m_prompter->answerColour(QColor());
        press(22);
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::imageBackgroundColor).toString(), QStringLiteral("255,0,0"));

        QString title;
        inDialog([&](QDialog *d) { title = d->windowTitle(); }, false);
        press(43);
        QCOMPARE(title, QStringLiteral("批量添加页码"));
        QVERIFY(!m_window->pageNoTextItem->isVisible());
        inDialog([&](QDialog *d) { title = d->windowTitle(); }, false);
        press(46);
        QCOMPARE(title, QStringLiteral("色彩参数设置"));

        // The watermark settings last in memory only.
        const QString stored = SettingsHelper::getSettingsValue(SettingsKey::wmText).toString();
        appSettings.watermark.text = QStringLiteral("样本");
        inDialog([](QDialog *) {}, true);
        press(70);
        QCOMPARE(appSettings.watermark.text, QStringLiteral("样本"));
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::wmText).toString(), stored);

        before = storedSettings();
        // A code without settings of its own opens nothing and stores nothing.
        press(1);
        QCOMPARE(changedKeys(before, storedSettings()), QStringList());
        QCOMPARE(undoCount(), 0);
    }

    // 色彩参数设置 shows its preview of the page inside the dialog, clear of its other controls.
    void colourSettingsPreviewStaysInsideTheDialog()
    {
        openFolder(folderWith({"page.png"}));
        QRect bounds;
        QRect preview;
        QList<QPair<QString, QRect>> others;
        bool drawn = false;
        inDialog([&](QDialog *d) {
            // The steps may start before the dialog is laid out on screen, and until then the
            // positions of its controls are not settled, so the case waits for it to be visible.
            QTRY_VERIFY(d->isVisible());
            bounds = d->rect();
            auto *label = d->findChild<QLabel *>("label_preview");
            QVERIFY(label);
            preview = label->geometry();
            drawn = label->pixmap() && !label->pixmap()->isNull();
            // Only direct children are taken, because geometry() is relative to the parent: a
            // control inside a group box would have coordinates that cannot be compared with those
            // of the preview.
            for (QWidget *child : d->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (child != label && child->isVisible())
                    others.append({child->objectName(), child->geometry()});
            }
        }, false);
        tools()->colourSettingsAction->trigger();
        QVERIFY(drawn);
        QVERIFY2(bounds.contains(preview), qPrintable(QString("preview %1,%2 %3x%4 in %5x%6")
                                                          .arg(preview.x()).arg(preview.y()).arg(preview.width())
                                                          .arg(preview.height()).arg(bounds.width()).arg(bounds.height())));
        // Makes sure the loop below has something to compare; with an empty list it would pass
        // without having checked anything.
        QVERIFY(others.size() >= 8);
        for (const auto &other : others) {
            QVERIFY2(bounds.contains(other.second), qPrintable(other.first));
            QVERIFY2(!preview.intersects(other.second), qPrintable(other.first));
        }
        QCOMPARE(undoCount(), 0);
    }

    void watermarkSettingsAreSavedByTheToolbar()
    {
        openFolder(folderWith({"page.png"}));
        SettingsHelper::loadSettings();
        appSettings.watermark.text = QStringLiteral("内部资料");
        inDialog([](QDialog *) {}, true);
        tools()->watermarkSettingsAction->trigger();
        QCOMPARE(SettingsHelper::getSettingsValue(SettingsKey::wmText).toString(), QStringLiteral("内部资料"));
    }
};

// Creates the application and runs the private slots in the order they are declared, with init
// before each case and each data row. The class is defined in a source file, so the generated moc
// code has to be included after it.
QTEST_MAIN(TestMainWindowImaging)
#include "tst_mainwindow_imaging.moc"
