// Batch image processing in the offscreen main window on real PNG, JPEG and TIFF folders made with
// ImageMagick: action order and re-order, orientation tags, DPI调整 around 幅面调整, unreadable and
// multi-page files, 16-bit and alpha pages, page numbers, cancel in both phases, the backup with
// one-click and per-file undo, and the save-mode-2 edit written before the backup. HOME is a
// folder of this run, so <Documents>/vorn_doc is too.
#include "../mainwindow/mainwindowfixture.h"
#include "../mainwindow/shownwindow.h"
#include "testtools.h"

#include "actiontablemodel.h"
#include "batchbackup.h"
#include "backgroundtask.h"
#include "imageconversions.h"
#include "imagehelper.h"
#include "imagerecords.h"
#include "imagescene.h"
#include "mainwindow.h"
#include "pagestamp.h"
#include "settingshelper.h"
#include "staticdata.h"
#include "ui_mainwindow.h"
#include "uihelper.h"
#include "utils.h"

#include <QFutureWatcher>
#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList pageDrawing = {"-size", "300x200", "xc:#f0ece0", "-fill", "black", "-draw",
                                 "rectangle 30,30 120,80", "-fill", "red", "-draw", "circle 220,140 240,140",
                                 "-depth", "8", "-density", "200", "-units", "PixelsPerInch", "-alpha", "off",
                                 "-type", "TrueColor"};

using TestTools::densitiesOf;
using TestTools::digestOf;
using TestTools::fillDisk;
using TestTools::pixelsOf;
using TestTools::samePixels;

QString identify(const QString &format, const QString &path)
{
    return TestTools::run("identify", {"-format", format, path}).trimmed();
}

// Runs a step on the worker when a job reports the given progress text: exactly between two files,
// as something done at that moment (a press of 取消, a disk filling up) would fall.
class AtProgress : public QObject
{
public:
    AtProgress(QObject *window, QString text, std::function<void()> step)
        : m_text(std::move(text)), m_step(std::move(step))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (!child->isWidgetType()) {
                // The watcher is still being built: connect through its base's own signal.
                auto *watcher = static_cast<QFutureWatcherBase *>(child);
                const QString text = m_text;
                const std::function<void()> step = m_step;
                connect(watcher, &QFutureWatcherBase::progressTextChanged, watcher,
                        [text, step](const QString &shown) {
                            if (shown == text)
                                step();
                        }, Qt::DirectConnection);
            }
        }
        return false;
    }

private:
    QString m_text;
    std::function<void()> m_step;
};

// Sets the cancel flag from the worker when a job reports the given progress text.
class CancelAt : public AtProgress
{
public:
    CancelAt(QObject *window, QString text) : AtProgress(window, std::move(text), [] { taskCancelled = true; }) {}
};

} // namespace

class TestMainWindowBatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<ProgramFolder> m_program;
    QTemporaryDir m_data;
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    std::unique_ptr<MainWindow> m_window;
    int m_folders = 0;
    QStringList m_mounts;

    MainWindow *w() const { return m_window.get(); }
    QString backupFolder() const { return m_home.path() + "/Documents/vorn_doc"; }

    QString folderWith(const QStringList &names, const QStringList &options = {})
    {
        const QString dir = m_data.filePath(QString::number(++m_folders));
        QDir().mkpath(dir);
        for (const QString &name : names)
            TestTools::make(pageDrawing + options + QStringList{dir + '/' + name});
        return dir;
    }

    void openFolder(const QString &dir)
    {
        w()->currentFolderPath = dir;
        w()->loadFolder(dir);
    }

    QMap<QString, QByteArray> digests(const QString &dir)
    {
        QMap<QString, QByteArray> sums;
        for (const QString &name : QDir(dir).entryList(QDir::Files))
            sums.insert(name, digestOf(dir + '/' + name));
        return sums;
    }

    int rowOf(const QString &name) const
    {
        ActionTableModel *model = w()->actionTableModel;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 1).data().toString() == name)
                return row;
        }
        return -1;
    }

    // Ticks exactly the named actions.
    void checkActions(const QStringList &names)
    {
        for (const stActionData &a : w()->actionTableModel->getCheckedActions())
            w()->actionTableModel->toggleChecked(rowOf(a.actionName));
        for (const QString &name : names) {
            QVERIFY2(rowOf(name) >= 0, qPrintable(name));
            w()->actionTableModel->toggleChecked(rowOf(name));
        }
    }

    // Drags the named action's row onto another's, as the operator re-orders the table.
    void dragAction(const QString &name, const QString &onto)
    {
        ActionTableModel *m = w()->actionTableModel;
        std::unique_ptr<QMimeData> drag(m->mimeData({m->index(rowOf(name), 1)}));
        QVERIFY(m->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, m->index(rowOf(onto), 1)));
    }

    // A 512 KB file system of the test's own holding a.jpg, b.png and c.tif, unmounted after the
    // test; empty when the test cannot mount one.
    QString smallDiskWithPages(const QString &name)
    {
        const QString mount = m_data.filePath(name);
        if (::geteuid() != 0 || !QDir().mkpath(mount)
            || QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=512k", "tmpfs", mount}) != 0)
            return QString();
        m_mounts << mount;
        for (const QString &page : {"a.jpg", "b.png", "c.tif"})
            TestTools::make(pageDrawing + QStringList{mount + '/' + page});
        return mount;
    }

    QString lastToast() const
    {
        return m_prompter->toasts().isEmpty() ? QString() : m_prompter->toasts().last().message;
    }

    void undoAll()
    {
        m_prompter->answerQuestion(QMessageBox::Ok);
        w()->ui->btn_batch_process_undo->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_data.isValid());
        useHomeOfTheRun(m_home.path());
        m_program = std::make_unique<ProgramFolder>();
        QCOMPARE(batchBackupFolder(), backupFolder());
        showTestWindow(m_prompter, m_window);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_prompter.reset();
    }

    void cleanup()
    {
        for (const QString &mount : qAsConst(m_mounts))
            QProcess::execute("umount", {"-l", mount});
        m_mounts.clear();
    }

    void init()
    {
        // The previous run's refresh of the view comes first.
        QTest::qWait(400);
        putSetting(SettingsKey::imageBackgroundColor, QVariant());
    }

    void refusesWithoutActionsOrFiles()
    {
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        checkActions({});
        w()->ui->btn_batch_process->click();
        QCOMPARE(lastToast(), QStringLiteral("请先在批量修图操作列表勾选修图操作"));
        checkActions({"向左旋转"});
        w()->uncheckAllFiles();
        // The button itself is disabled while no file is checked.
        w()->on_btn_batch_process_checked_clicked();
        QCOMPARE(lastToast(), QStringLiteral("请先在文件列表勾选图像"));
        const QString empty = folderWith({});
        openFolder(empty);
        w()->ui->btn_batch_process->click();
        QCOMPARE(lastToast(), QStringLiteral("文件列表中无图像"));
        QCOMPARE(digests(dir), before);
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());
    }

    // Rotate then mirror, each file saved once; dragging reverses the order for the next run. The
    // one-click undo then brings back every file byte for byte and empties the backup folder.
    void actionsRunInTableOrderAndUndoRestoresEveryByte()
    {
        const QString dir = folderWith({"p1.png", "p2.png", "p3.png"});
        openFolder(dir);
        const QStringList names = {"p1.png", "p2.png", "p3.png"};
        const cv::Mat original = pixelsOf(dir + "/p1.png");
        checkActions({"向右旋转", "水平翻转"});
        if (rowOf("水平翻转") < rowOf("向右旋转"))
            dragAction("向右旋转", "水平翻转");
        QVERIFY(rowOf("向右旋转") < rowOf("水平翻转"));
        w()->ui->btn_batch_process->click();
        const cv::Mat rotatedThenFlipped = ImageHelper::flip(ImageHelper::rotate(original, 270), 1);
        for (const QString &name : names)
            QVERIFY2(samePixels(pixelsOf(dir + '/' + name), rotatedThenFlipped), qPrintable(name));
        QCOMPARE(qRound(identify("%x", dir + "/p1.png").toDouble() * 2.54), 200);
        QCOMPARE(w()->batchBackup.size(), 3);
        QVERIFY(w()->ui->btn_batch_process_undo->isEnabled());

        // Dragged above: mirrored first, then turned.
        dragAction("水平翻转", "向右旋转");
        QVERIFY(rowOf("水平翻转") < rowOf("向右旋转"));
        w()->ui->btn_batch_process->click();
        const cv::Mat second = ImageHelper::rotate(ImageHelper::flip(rotatedThenFlipped, 1), 270);
        QVERIFY(samePixels(pixelsOf(dir + "/p2.png"), second));

        // The second run's backup holds the state after the first run.
        undoAll();
        QVERIFY(samePixels(pixelsOf(dir + "/p2.png"), rotatedThenFlipped));
        QVERIFY(QDir(backupFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(w()->batchBackup.isEmpty());
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());

    }

    void undoRestoresOriginalBytes()
    {
        const QString dir = folderWith({"a.jpg", "b.jpg", "c.png"});
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        checkActions({"自动纠斜", "去黑边", "内容加深"});
        w()->ui->btn_batch_process->click();
        QVERIFY(digests(dir) != before);
        undoAll();
        QCOMPARE(digests(dir), before);
        QVERIFY(QDir(backupFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());
    }

    // DPI调整 before 幅面调整 sizes the page at the set resolution; after it, at the file's own.
    void resolutionStepChangesLaterActions_data()
    {
        QTest::addColumn<bool>("dpiFirst");
        QTest::newRow("DPI调整 first") << true;
        QTest::newRow("幅面调整 first") << false;
    }
    void resolutionStepChangesLaterActions()
    {
        QFETCH(bool, dpiFirst);
        putSetting(SettingsKey::dpiX, 100);
        putSetting(SettingsKey::dpiY, 100);
        putSetting(SettingsKey::pageWidth, 50);
        putSetting(SettingsKey::pageHeight, 60);
        putSetting(SettingsKey::pageSizeMode, 1);
        SettingsHelper::loadSettings();
        const QString dir = folderWith({"a.png"});
        openFolder(dir);
        checkActions({"DPI调整", "幅面调整"});
        if ((rowOf("DPI调整") < rowOf("幅面调整")) != dpiFirst)
            dragAction("幅面调整", "DPI调整");
        QCOMPARE(rowOf("DPI调整") < rowOf("幅面调整"), dpiFirst);
        w()->ui->btn_batch_process->click();
        const int dpi = dpiFirst ? 100 : 200;
        const cv::Mat page = pixelsOf(dir + "/a.png");
        QCOMPARE(page.cols, Utils::mmToPixel(60, dpi));
        QCOMPARE(page.rows, Utils::mmToPixel(50, dpi));
        QCOMPARE(qRound(identify("%x", dir + "/a.png").toDouble() * 2.54), 100);
    }

    // DPI调整 writes both resolutions it is given, in each kind of page, and the page numbers
    // stamped after it keep them.
    void resolutionIsWrittenInBothDirections_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("png") << "a.png" << QStringList();
        QTest::newRow("jpg") << "a.jpg" << QStringList();
        QTest::newRow("lzw tiff") << "a.tif" << QStringList{"-compress", "LZW"};
    }
    void resolutionIsWrittenInBothDirections()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        putSetting(SettingsKey::dpiX, 300);
        putSetting(SettingsKey::dpiY, 240);
        SettingsHelper::loadSettings();
        const QString dir = folderWith({name}, options);
        const QString path = dir + '/' + name;
        QCOMPARE(densitiesOf(path), QSize(200, 200));
        openFolder(dir);
        checkActions({"DPI调整"});
        w()->ui->btn_batch_process->click();
        QCOMPARE(densitiesOf(path), QSize(300, 240));
        QCOMPARE(identify("%w %h", path), QStringLiteral("300 200"));

        const QByteArray before = digestOf(path);
        checkActions({"签注页码"});
        w()->ui->btn_batch_process->click();
        QVERIFY(digestOf(path) != before);
        QCOMPARE(densitiesOf(path), QSize(300, 240));
    }

    // A page of two resolutions keeps its physical size through the batch's quarter turns, its own
    // tag's and its actions': the two resolutions change places with its axes (identify).
    void quarterTurnsKeepThePhysicalSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("density");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("pixels");
        QTest::addColumn<QSize>("written");
        QTest::newRow("png right") << "a.png" << "300x150" << 0 << QStringList{"向右旋转"} << "200 300" << QSize(150, 300);
        QTest::newRow("jpg left") << "a.jpg" << "204x196" << 0 << QStringList{"向左旋转"} << "200 300" << QSize(196, 204);
        QTest::newRow("tif 180") << "a.tif" << "300x150" << 0 << QStringList{"旋转180°"} << "300 200" << QSize(300, 150);
        QTest::newRow("jpg left and right") << "a.jpg" << "200x100" << 0 << QStringList{"向左旋转", "向右旋转"}
                                            << "300 200" << QSize(200, 100);
        QTest::newRow("jpg tag 6, flip") << "a.jpg" << "300x150" << 6 << QStringList{"水平翻转"} << "200 300"
                                         << QSize(150, 300);
        QTest::newRow("jpg tag 8, right") << "a.jpg" << "300x150" << 8 << QStringList{"向右旋转"} << "300 200"
                                          << QSize(300, 150);
    }
    void quarterTurnsKeepThePhysicalSize()
    {
        QFETCH(QString, name);
        QFETCH(QString, density);
        QFETCH(int, tag);
        QFETCH(QStringList, actions);
        QFETCH(QString, pixels);
        QFETCH(QSize, written);
        const QString dir = folderWith({name}, {"-density", density});
        const QString path = dir + '/' + name;
        if (tag)
            TestTools::setExifOrientation(path, quint16(tag));
        openFolder(dir);
        checkActions(actions);
        w()->ui->btn_batch_process->click();
        QCOMPARE(identify("%w %h", path), pixels);
        QCOMPARE(densitiesOf(path), written);
        undoAll();
    }

    // Tag 6 is turned clockwise before the first action; the saved file has no tag left to apply.
    void orientationTagTurnsThePageFirst()
    {
        const QString dir = folderWith({"tagged.jpg", "plain.jpg"});
        TestTools::setExifOrientation(dir + "/tagged.jpg", 6);
        QCOMPARE(identify("%[orientation]", dir + "/tagged.jpg"), QStringLiteral("RightTop"));
        // Without a stored resolution a file reads 0 dpi: logged and left as it is.
        TestTools::make({"-size", "30x20", "xc:white", dir + "/0dpi.png"});
        const QByteArray zeroDpi = digestOf(dir + "/0dpi.png");
        openFolder(dir);
        checkActions({"DPI调整"});
        w()->ui->btn_batch_process->click();
        QCOMPARE(identify("%w %h", dir + "/tagged.jpg"), QStringLiteral("200 300"));
        QCOMPARE(identify("%w %h", dir + "/plain.jpg"), QStringLiteral("300 200"));
        QCOMPARE(digestOf(dir + "/0dpi.png"), zeroDpi);
    }

    // Five files, the second unreadable, a third of two pages, a fourth 16-bit and one with
    // alpha under 自动纠斜: those are logged and left as they were; numbers go start, start+1 ...
    // to the readable single-page files only.
    void unreadableAndUnsafeFilesStayAndNumbersSkipThem()
    {
        putSetting(SettingsKey::pageNoStart, 7);
        putSetting(SettingsKey::pageNoPrefix, "P");
        putSetting(SettingsKey::pageNoZeroPad, true);
        putSetting(SettingsKey::pageNoLength, 3);
        SettingsHelper::loadSettings();
        const QString dir = folderWith({"1.png", "3.png", "5.png"});
        QFile broken(dir + "/2.png");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image at all");
        broken.close();
        TestTools::make(pageDrawing + QStringList{pageDrawing} + QStringList{dir + "/4.tif"});
        openFolder(dir);
        w()->pageNoTextItem->setPos(20, 10);
        const PageNumberPlacement placement = w()->pageNumberPlacement();
        QVERIFY(!placement.shownPage.isEmpty());
        const cv::Mat original = pixelsOf(dir + "/1.png");
        PageStamp::Page kept;
        QVERIFY(PageStamp::read(dir + "/1.png", kept));
        const QMap<QString, QByteArray> before = digests(dir);
        checkActions({"签注页码", "向左旋转"});
        w()->ui->btn_batch_process->click();

        QCOMPARE(digestOf(dir + "/2.png"), before.value("2.png"));
        QCOMPARE(digestOf(dir + "/4.tif"), before.value("4.tif"));
        QCOMPARE(identify("%n ", dir + "/4.tif").section(' ', 0, 0).toInt(), 2);
        // Each readable page: turned, then numbered in order, and saved as a stamp saves a page of
        // its kind.
        const QString turned = m_data.filePath(QStringLiteral("turned-%1.png").arg(++m_folders));
        QVERIFY(cv::imwrite(QFile::encodeName(turned).toStdString(), ImageHelper::rotate(original, 90)));
        const QStringList readable = {"1.png", "3.png", "5.png"};
        for (int i = 0; i < readable.size(); ++i) {
            PageStamp::Page page;
            QVERIFY(PageStamp::read(turned, page));
            QVERIFY(PageStamp::drawPageNumber(page.picture, QStringLiteral("P%1").arg(7 + i, 3, 10, QLatin1Char('0')),
                                              placement));
            page.type = kept.type;
            const QString stamped = m_data.filePath(QStringLiteral("stamped-%1.png").arg(++m_folders));
            QVERIFY(PageStamp::write(stamped, page));
            const QImage expected = QImage(stamped).convertToFormat(QImage::Format_RGB888);
            const QImage got = QImage(dir + '/' + readable.at(i)).convertToFormat(QImage::Format_RGB888);
            QCOMPARE(got, expected);
        }
        undoAll();
        QCOMPARE(digests(dir), before);
    }

    // Pages that do not decode whole (a JPEG cut in half, a PNG cut short, a TIFF with damaged
    // strips) are never edited or saved: each stays byte for byte as it was and is named among the
    // failures; the sound pages beside them are processed. A cut JPEG never comes back as a
    // whole-looking page filled in with grey.
    void damagedPagesAreNamedAndLeftAsTheyAre()
    {
        const QString dir = folderWith({"1.jpg", "3.png"});
        TestTools::make(pageDrawing + QStringList{"-compress", "LZW", dir + "/5.tif"});
        QFile sound(dir + "/1.jpg");
        QVERIFY(sound.open(QIODevice::ReadOnly));
        const QByteArray whole = sound.readAll();
        sound.close();
        const auto write = [&dir](const QString &name, const QByteArray &bytes) {
            QFile file(dir + '/' + name);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write("2.jpg", whole.left(whole.size() / 2)));
        QFile png(dir + "/3.png");
        QVERIFY(png.open(QIODevice::ReadOnly));
        const QByteArray pngBytes = png.readAll();
        png.close();
        QVERIFY(write("4.png", pngBytes.left(pngBytes.size() * 2 / 3)));
        QFile tif(dir + "/5.tif");
        QVERIFY(tif.open(QIODevice::ReadOnly));
        QByteArray strips = tif.readAll();
        tif.close();
        for (int i = 16; i < strips.size() / 2; ++i)
            strips[i] = char(0xff);
        QVERIFY(write("6.tif", strips));
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        const cv::Mat original = pixelsOf(dir + "/3.png");
        checkActions({"向左旋转"});
        m_prompter->clear();
        w()->ui->btn_batch_process->click();
        for (const QString &name : {"2.jpg", "4.png", "6.tif"})
            QVERIFY2(digestOf(dir + '/' + name) == before.value(name), qPrintable(name));
        QVERIFY(samePixels(pixelsOf(dir + "/3.png"), ImageHelper::rotate(original, 90)));
        const QString told = lastToast();
        for (const QString &name : {"2.jpg", "4.png", "6.tif"})
            QVERIFY2(told.contains(name), qPrintable(told));
        for (const QString &name : {"1.jpg", "3.png", "5.tif"})
            QVERIFY2(!told.contains(name), qPrintable(told));
        undoAll();
        QCOMPARE(digests(dir), before);
    }

    // A page deleted by another program while the batch runs is named among the failures; the pages
    // after it are processed.
    void pagesDeletedDuringTheRunAreNamed()
    {
        const QString dir = folderWith({"f1.png", "f2.png", "f3.png", "f4.png", "f5.png"});
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        checkActions({"向左旋转"});
        m_prompter->clear();
        {
            AtProgress remove(w(), QStringLiteral("2/5"), [&dir] { QFile::remove(dir + "/f4.png"); });
            w()->ui->btn_batch_process->click();
        }
        QVERIFY(!QFile::exists(dir + "/f4.png"));
        for (const QString &name : {"f1.png", "f2.png", "f3.png", "f5.png"})
            QVERIFY2(digestOf(dir + '/' + name) != before.value(name), qPrintable(name));
        const QString told = lastToast();
        QVERIFY2(told.contains(QStringLiteral("f4.png")), qPrintable(told));
        for (const QString &name : {"f1.png", "f2.png", "f3.png", "f5.png"})
            QVERIFY2(!told.contains(name), qPrintable(told));
    }

    void deepPagesComeOutRightOrAreLeft()
    {
        const QString dir = folderWith({});
        const QStringList dpi = {"-density", "200", "-units", "PixelsPerInch"};
        TestTools::make(QStringList{"-size", "40x30", "gradient:#000000-#ffffff", "-depth", "16"} + dpi
                        + QStringList{dir + "/deep.png"});
        TestTools::make(QStringList{"-size", "40x30", "xc:red", "-alpha", "set", "-channel", "A", "-evaluate", "set",
                                    "50%"} + dpi + QStringList{dir + "/clear.png"});
        openFolder(dir);
        const cv::Mat deep = pixelsOf(dir + "/deep.png");
        const cv::Mat clear = pixelsOf(dir + "/clear.png");
        QCOMPARE(deep.depth(), CV_16U);
        QCOMPARE(clear.channels(), 4);
        checkActions({"向左旋转"});
        w()->ui->btn_batch_process->click();
        QVERIFY(samePixels(pixelsOf(dir + "/deep.png"), ImageHelper::rotate(deep, 90)));
        QVERIFY(samePixels(pixelsOf(dir + "/clear.png"), ImageHelper::rotate(clear, 90)));

        const QMap<QString, QByteArray> turned = digests(dir);
        checkActions({"向左旋转", "内容加深"});
        w()->ui->btn_batch_process->click();
        QCOMPARE(digests(dir), turned);
    }

    // Through the batch's edit and page-number passes and the one-click undo: a private page stays
    // private; a page with a second name (a hard link) is refused with the reason, both names as
    // they were, and the undo leaves it; a page that is this user's link is listed, edited in the
    // file it leads to (keeping its permissions) and put back there, the link staying a link.
    void protectedAndLinkedPagesInTheBatch()
    {
        const QString dir = folderWith({"1.png", "2.png", "3.png", "4.png"});
        const QString elsewhere = folderWith({});
        TestTools::shapePage(dir + "/1.png", "private", elsewhere);
        TestTools::shapePage(dir + "/2.png", "two names", elsewhere);
        const QString linked = TestTools::shapePage(dir + "/3.png", "linked", elsewhere);
        const QMap<QString, QByteArray> before = digests(dir);
        const QMap<QString, QByteArray> beforeElsewhere = digests(elsewhere);
        openFolder(dir);
        QCOMPARE(w()->fileTableModel->getAllFilePaths(),
                 (QStringList{dir + "/1.png", dir + "/2.png", dir + "/3.png", dir + "/4.png"}));
        w()->pageNoTextItem->setPos(20, 10);
        m_prompter->clear();
        checkActions({"签注页码", "向左旋转"});
        w()->ui->btn_batch_process->click();

        QCOMPARE(identify("%w %h", dir + "/1.png"), QStringLiteral("200 300"));
        QCOMPARE(TestTools::modeOf(dir + "/1.png"), 0600);
        QCOMPARE(digestOf(dir + "/2.png"), before.value("2.png"));
        QCOMPARE(digestOf(elsewhere + "/also-2.png"), before.value("2.png"));
        QCOMPARE(TestTools::namesOf(dir + "/2.png"), 2);
        QVERIFY2(lastToast().contains(QStringLiteral("2.png（文件有2个名称（硬链接）")), qPrintable(lastToast()));
        QVERIFY(!lastToast().contains(QStringLiteral("1.png")) && !lastToast().contains(QStringLiteral("3.png")));
        QCOMPARE(identify("%w %h", linked), QStringLiteral("200 300"));
        QCOMPARE(TestTools::modeOf(linked), 0640);
        QCOMPARE(QFileInfo(dir + "/3.png").symLinkTarget(), linked);

        undoAll();
        QCOMPARE(digests(dir), before);
        QCOMPARE(digests(elsewhere), beforeElsewhere);
        QCOMPARE(TestTools::modeOf(dir + "/1.png"), 0600);
        QCOMPARE(TestTools::modeOf(linked), 0640);
        QCOMPARE(TestTools::namesOf(dir + "/2.png"), 2);
        QCOMPARE(QFileInfo(dir + "/3.png").symLinkTarget(), linked);
        QVERIFY(w()->batchBackup.isEmpty());
    }

    // Cancel between file 2 and 3 of 10: file 3 is saved, 4 to 10 untouched, no numbers; undo on.
    void cancelDuringProcessingStopsAfterTheFileInHand()
    {
        QStringList names;
        for (int i = 1; i <= 10; ++i)
            names << QStringLiteral("f%1.png").arg(i, 2, 10, QLatin1Char('0'));
        const QString dir = folderWith(names);
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        checkActions({"向左旋转", "签注页码"});
        {
            CancelAt cancel(w(), QStringLiteral("2/10"));
            w()->ui->btn_batch_process->click();
        }
        for (int i = 0; i < 10; ++i) {
            const QString name = names.at(i);
            const bool changed = digestOf(dir + '/' + name) != before.value(name);
            QCOMPARE(changed, i < 3);
        }
        QCOMPARE(identify("%w", dir + "/f03.png"), QStringLiteral("200"));
        QVERIFY(w()->ui->btn_batch_process_undo->isEnabled());
        undoAll();
        QCOMPARE(digests(dir), before);
    }

    void cancelDuringBackupChangesNothing()
    {
        const QString dir = folderWith({"a.png", "b.png", "c.png"});
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        checkActions({"向左旋转"});
        {
            CancelAt cancel(w(), QStringLiteral("正在备份：a.png"));
            w()->ui->btn_batch_process->click();
        }
        QCOMPARE(digests(dir), before);
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());
    }

    // The checked-files run copies and restores only those; a reload discards the backup.
    void checkedFilesRunAndReloadDiscards()
    {
        const QString dir = folderWith({"1.png", "2.png", "3.png", "4.png", "5.png"});
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        w()->fileTableModel->setChecked(1, true);
        w()->fileTableModel->setChecked(3, true);
        checkActions({"垂直翻转"});
        w()->on_btn_batch_process_checked_clicked();
        QCOMPARE(w()->batchBackup.keys(), (QStringList{dir + "/2.png", dir + "/4.png"}));
        QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), (QStringList{"2.png", "4.png"}));
        const QMap<QString, QByteArray> after = digests(dir);
        for (const QString &name : before.keys())
            QCOMPARE(after.value(name) != before.value(name), name == "2.png" || name == "4.png");

        // Per-file undo reaches the batch copy of the current file.
        w()->ui->tb_file->setCurrentIndex(w()->fileTableModel->index(1, 1));
        w()->undoImageOperation();
        QCOMPARE(digestOf(dir + "/2.png"), before.value("2.png"));
        QVERIFY(!w()->batchBackup.contains(dir + "/2.png"));

        w()->loadFolder(dir);
        QVERIFY(w()->batchBackup.isEmpty());
        QVERIFY(QDir(backupFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());
    }

    // On a disk without room for the new pages every save fails: the operator is told which pages,
    // and every page keeps its bytes.
    void batchOnAFullDiskChangesNoPage()
    {
        const QString mount = smallDiskWithPages("full");
        if (mount.isEmpty())
            QSKIP("mounting a small file system needs root");
        openFolder(mount);
        checkActions({"向左旋转"});
        QMap<QString, QByteArray> before = digests(mount);
        fillDisk(mount, 1024);
        w()->ui->btn_batch_process->click();
        QMap<QString, QByteArray> after = digests(mount);
        after.remove("filler");
        before.remove("filler");
        QCOMPARE(after, before);
        QCOMPARE(lastToast(), QStringLiteral("批量处理未完成，以下页面保存失败，保持原样：a.jpg，b.png，c.tif"));
        QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg", "b.png", "c.tif", "filler"}));
        openFolder(m_data.path());
    }

    // The disk fills up once the first page is saved: the pages after it fail, are listed once
    // though a stamping pass follows, and are not stamped either; the first page's stamp fails
    // too. Undo cannot put the first page back while the disk is full and says so; of the others
    // it says that the batch never changed them, instead of failing them too. With room again, the
    // first page comes back.
    void undoAfterABatchOnAFullDiskNamesThePagesNeverChanged()
    {
        const QString mount = smallDiskWithPages("filling");
        if (mount.isEmpty())
            QSKIP("mounting a small file system needs root");
        const QStringList names{"a.jpg", "b.png", "c.tif"};
        openFolder(mount);
        QMap<QString, QByteArray> before = digests(mount);
        checkActions({"向左旋转", "添加水印"});
        {
            AtProgress full(w(), QStringLiteral("1/3"), [&] { fillDisk(mount, 1024); });
            w()->ui->btn_batch_process->click();
        }
        QCOMPARE(lastToast(), QStringLiteral("批量处理未完成，以下页面保存失败，保持原样：b.png，c.tif，a.jpg"));
        QVERIFY(digestOf(mount + "/a.jpg") != before.value("a.jpg"));
        QCOMPARE(digestOf(mount + "/b.png"), before.value("b.png"));
        QCOMPARE(digestOf(mount + "/c.tif"), before.value("c.tif"));

        undoAll();
        QCOMPARE(lastToast(), QStringLiteral("撤销失败，文件未恢复：a.jpg；以下页面未被批量处理修改，无需恢复：b.png，c.tif"));
        QCOMPARE(w()->batchBackup.keys(), QStringList{mount + "/a.jpg"});
        QVERIFY(w()->ui->btn_batch_process_undo->isEnabled());
        QVERIFY(QFile::remove(mount + "/filler"));
        undoAll();
        before.remove("filler");
        QCOMPARE(digests(mount), before);
        QVERIFY(w()->batchBackup.isEmpty());
        QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden), names);
        openFolder(m_data.path());
    }

    // With only a stamp checked, each JPEG page is encoded once: the batch's page is the one a
    // single stamping of the original gives, byte for byte (an edit pass that saved the page
    // first would have stamped a second generation).
    void stampOnlyBatchEncodesEachPageOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("page numbers") << "签注页码";
        QTest::newRow("watermark") << "添加水印";
    }
    void stampOnlyBatchEncodesEachPageOnce()
    {
        QFETCH(QString, action);
        putSetting(SettingsKey::pageNoStart, 3);
        putSetting(SettingsKey::pageNoPrefix, "第");
        putSetting(SettingsKey::pageNoZeroPad, false);
        SettingsHelper::loadSettings();
        const QStringList names{"a.jpg", "b.jpg", "c.jpg"};
        const QString dir = folderWith(names);
        const QString single = m_data.filePath(QStringLiteral("single-%1").arg(++m_folders));
        QVERIFY(QDir().mkpath(single));
        openFolder(dir);
        w()->pageNoTextItem->setPos(15, 12);
        const PageNumberPlacement placement = w()->pageNumberPlacement();
        for (int i = 0; i < names.size(); ++i) {
            const QString page = single + '/' + names.at(i);
            QVERIFY(QFile::copy(dir + '/' + names.at(i), page));
            if (action == QStringLiteral("添加水印")) {
                QVERIFY(w()->stampWatermark(page, appSettings.watermark));
                continue;
            }
            PageStamp::Page stamped;
            QVERIFY(PageStamp::read(page, stamped));
            QVERIFY(PageStamp::drawPageNumber(stamped.picture, pageNumberText(appSettings.pageNo, 3 + i), placement));
            QVERIFY(PageStamp::write(page, stamped));
        }
        checkActions({action});
        w()->ui->btn_batch_process->click();
        for (const QString &name : names)
            QVERIFY2(digestOf(dir + '/' + name) == digestOf(single + '/' + name), qPrintable(name));
        undoAll();
    }

    // The copies of a run that never came to its end (its journal says so) survive a change of
    // folder; a run over other pages asks before it gives them up; one-click undo puts the page
    // back byte for byte and only then empties the backup folder.
    void anUnfinishedRunKeepsItsCopiesUntilUndone()
    {
        const QString dir = folderWith({"a.png", "b.png"});
        const QByteArray original = digestOf(dir + "/a.png");
        {
            BatchBackup killed(backupFolder());
            QVERIFY(killed.start());
            QVERIFY(killed.backUp(dir + "/a.png"));
            QVERIFY(killed.begin("edit", dir + "/a.png"));
        }
        TestTools::make(pageDrawing + QStringList{"-rotate", "90", dir + "/a.png"});
        // What the start of the window does.
        w()->offerUnfinishedBatchUndo();
        QVERIFY(w()->ui->btn_batch_process_undo->isEnabled());
        QVERIFY(lastToast().startsWith(QStringLiteral("上次批量处理未完成")));
        const QString other = folderWith({"c.png"});
        openFolder(other);
        QVERIFY(w()->ui->btn_batch_process_undo->isEnabled());
        QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList{"a.png"});

        checkActions({"向左旋转"});
        const QByteArray otherPage = digestOf(other + "/c.png");
        m_prompter->answerQuestion(QMessageBox::Cancel);
        w()->ui->btn_batch_process->click();
        QCOMPARE(m_prompter->prompts().last().text,
                 QStringLiteral("上次批量处理未完成，继续将清除其备份，无法再一键撤销，是否继续执行"));
        QCOMPARE(digestOf(other + "/c.png"), otherPage);
        QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList{"a.png"});

        undoAll();
        QCOMPARE(digestOf(dir + "/a.png"), original);
        QVERIFY(w()->batchBackup.isEmpty());
        QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());
    }

    // A run killed before it copied its first page changed nothing: the next run starts afresh
    // without asking to give up copies that are not there.
    void aRunKilledBeforeItsFirstCopyIsStartedAfresh()
    {
        const QString dir = folderWith({"a.png"});
        {
            BatchBackup killed(backupFolder());
            QVERIFY(killed.start());
        }
        const QByteArray original = digestOf(dir + "/a.png");
        // What the start of the window does.
        w()->offerUnfinishedBatchUndo();
        QVERIFY(!w()->ui->btn_batch_process_undo->isEnabled());
        openFolder(dir);
        checkActions({"向左旋转"});
        const int prompts = m_prompter->prompts().size();
        w()->ui->btn_batch_process->click();
        QTRY_VERIFY(digestOf(dir + "/a.png") != original);
        QCOMPARE(m_prompter->prompts().size(), prompts);
        undoAll();
        QCOMPARE(digestOf(dir + "/a.png"), original);
    }

    // A copy that cannot be moved back leaves file, copy and entry, and says so.
    void failedRestoreKeepsFileCopyAndEntry()
    {
        const QString dir = folderWith({"a.png"});
        openFolder(dir);
        checkActions({"向左旋转"});
        w()->ui->btn_batch_process->click();
        const QByteArray processed = digestOf(dir + "/a.png");
        // A copy that is a folder cannot be renamed over a file (whoever runs the test).
        const QString copy = backupFolder() + "/a.png";
        QFile::rename(copy, copy + ".saved");
        QVERIFY(QDir().mkpath(copy));
        undoAll();
        QCOMPARE(digestOf(dir + "/a.png"), processed);
        QVERIFY(QFileInfo(copy).isDir());
        QVERIFY(w()->batchBackup.contains(dir + "/a.png"));
        QVERIFY(lastToast().startsWith(QStringLiteral("撤销失败，文件未恢复：")));
        QVERIFY(w()->ui->btn_batch_process_undo->isEnabled());
        QVERIFY(QDir(copy).removeRecursively());
        QVERIFY(QFile::rename(copy + ".saved", copy));
        undoAll();
        QVERIFY(w()->batchBackup.isEmpty());
        QVERIFY(digestOf(dir + "/a.png") != processed);
    }

    // Save mode 2: the edit of the current file goes into it before the copy is taken.
    void pendingEditIsWrittenBeforeTheBackup()
    {
        const int mode = saveMode;
        saveMode = 2;
        const QString dir = folderWith({"a.png", "b.png"});
        openFolder(dir);
        const cv::Mat original = pixelsOf(dir + "/a.png");
        w()->processImgOperation(IMG_OPT_ROTATE_180, true, QVariant());
        checkActions({"DPI调整"});
        w()->ui->btn_batch_process->click();
        QVERIFY(samePixels(pixelsOf(backupFolder() + "/a.png"), ImageHelper::rotate(original, 180)));
        saveMode = mode;
    }

    // 底色修改 with a stored text that gives no colour leaves the pixels as they were.
    void unparsableBackgroundColourLeavesThePage()
    {
        putSetting(SettingsKey::imageBackgroundColor, "white");
        const QString dir = folderWith({"a.png"});
        openFolder(dir);
        const cv::Mat original = pixelsOf(dir + "/a.png");
        checkActions({"底色修改"});
        w()->ui->btn_batch_process->click();
        QVERIFY(samePixels(pixelsOf(dir + "/a.png"), original));
    }

    // An action that leaves the samples as they were does not save the page again: a JPEG page
    // keeps its bytes (each saving loses a little).
    void anEditThatChangesNothingLeavesTheFileAsItIs()
    {
        putSetting(SettingsKey::imageBackgroundColor, "white");
        const QString dir = folderWith({"a.jpg"});
        openFolder(dir);
        const QByteArray original = digestOf(dir + "/a.jpg");
        checkActions({"底色修改"});
        w()->ui->btn_batch_process->click();
        QCOMPARE(digestOf(dir + "/a.jpg"), original);
        undoAll();
        QCOMPARE(lastToast(), QStringLiteral("以下页面未被批量处理修改，无需恢复：a.jpg"));
    }

    // Without a page on screen there is nowhere to put the numbers: refused, nothing touched.
    void pageNumbersWithoutAShownPageAreRefused()
    {
        const QString dir = folderWith({"a.png"});
        openFolder(dir);
        const QMap<QString, QByteArray> before = digests(dir);
        PageDisplay::of(w())->pagePicture->setPixmap(QPixmap());
        checkActions({"签注页码"});
        w()->ui->btn_batch_process->click();
        QCOMPARE(lastToast(), QStringLiteral("未打开图片"));
        w()->checkAllFiles();
        w()->batchAddPageNumbers();
        QCOMPARE(lastToast(), QStringLiteral("未打开图片"));
        QCOMPARE(digests(dir), before);
    }
};

QTEST_MAIN(TestMainWindowBatch)
#include "tst_mainwindow_batch.moc"
