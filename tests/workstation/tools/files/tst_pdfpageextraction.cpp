// PDF page extraction on real PDFs (img2pdf pictures, Qt's writer with text): page pictures at the
// asked resolution on white, names and numbering, TIF runs, cancel, refused starts and pages that
// would replace earlier ones; pictures read back by identify.
#include "pdfpageextraction.h"
#include "pdftoolwidget.h"
#include "uihelper.h"

#include "../toolfixtures.h"
#include "filetoolstestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <sys/mount.h>

using FileToolsTest::child;

namespace {

// Every file below folder, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList names(const QString &folder, const QString &prefix, int first, int last, const QString &suffix = ".jpg")
{
    QStringList list;
    for (int code = first; code <= last; ++code)
        list << folder + "/" + prefix + QString("%1").arg(code, 4, 10, QLatin1Char('0')) + suffix;
    return list;
}

} // namespace

class PdfPageExtractionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesEachPageAtTheResolution_data();
    void writesEachPageAtTheResolution();
    void drawsPagesOnWhite();
    void namesPages_data();
    void namesPages();
    void continuousNumberingFollowsTheVolume();
    void codesAreNeverCut();
    void tifRunsLeaveNoJpeg();
    void unconvertiblePageIsSkipped();
    void pagesOfAnEarlierPdfAreNotReplaced();
    void tifRunKeepsSameNamedJpegs();
    void fullDiskFailsWithAMessage();
    void aLinkPlantedUnderTheOutputFolderTakesNoPage();
    void walksSubfoldersButNoLinks();
    void cancelStopsAfterThePdfInHand();
    void windowRefusesBadStarts_data();
    void windowRefusesBadStarts();
    void windowRunsUntilTheJobHasEnded();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString freshFolder(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_three;   // three 600x300 pages at 300 dpi (144 x 72 points)
    QString m_text;    // two A4 pages with text
};

void PdfPageExtractionTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_three = ToolFixtures::imagePdf(path("fixtures/three.pdf"), 3);
    m_text = ToolFixtures::textPdf(path("fixtures/text.pdf"), 2);
    QCOMPARE(ToolFixtures::pdfinfoPages(m_three), 3);
}

QString PdfPageExtractionTest::freshFolder(const QString &name) const
{
    const QString folder = path(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void PdfPageExtractionTest::writesEachPageAtTheResolution_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("jpg 150") << int(PdfPageExtraction::Jpg) << 150 << ".jpg";
    QTest::newRow("jpg 300") << int(PdfPageExtraction::Jpg) << 300 << ".jpg";
    QTest::newRow("tif 200") << int(PdfPageExtraction::Tif) << 200 << ".tif";
}

// 144 x 72 points at dpi: 2 x dpi by dpi pixels, the density written into the file.
void PdfPageExtractionTest::writesEachPageAtTheResolution()
{
    QFETCH(int, format);
    QFETCH(int, dpi);
    QFETCH(QString, suffix);
    const QString src = freshFolder("res_src");
    const QString dst = freshFolder("res_dst");
    QFile::copy(m_three, src + "/A001.pdf");
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(src, dst, format, dpi, true);
    QCOMPARE(filesBelow(dst), names("A001", "", 1, 3, suffix));
    for (const QString &page : filesBelow(dst))
        QCOMPARE(ToolFixtures::identify(dst + "/" + page),
                 QString("%1 %2 %2 %2 PixelsPerInch").arg(2 * dpi).arg(dpi));
    QCOMPARE(extraction.pagesWritten(), 3);
}

void PdfPageExtractionTest::drawsPagesOnWhite()
{
    const QString src = freshFolder("white_src");
    const QString dst = freshFolder("white_dst");
    QFile::copy(m_text, src + "/text.pdf");
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(src, dst, PdfPageExtraction::Jpg, 72, false);
    const QImage page(dst + "/text/0001.jpg");
    QCOMPARE(page.size(), QSize(595, 842));
    QVERIFY(qGray(page.pixel(5, 5)) > 245);
    QVERIFY(qGray(page.pixel(590, 835)) > 245);
    QVERIFY(qGray(page.pixel(310, 410)) < 40);
}

void PdfPageExtractionTest::namesPages_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no prefix") << "" << "" << names("A001", "", 1, 3);
    QTest::newRow("pdf name") << "引用pdf文件名" << "" << names("A001", "A001-", 1, 3);
    QTest::newRow("typed prefix and suffix") << "P" << "_s" << names("A001", "P", 1, 3, "_s.jpg");
}

void PdfPageExtractionTest::namesPages()
{
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QStringList, expected);
    const QString src = freshFolder("names_src");
    const QString dst = freshFolder("names_dst");
    QFile::copy(m_three, src + "/A001.pdf");
    stPdfPageNaming naming;
    naming.prefix = prefix;
    naming.usePdfName = prefix == QStringLiteral("引用pdf文件名");
    naming.suffix = suffix;
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(naming, cancelled);
    extraction.extractFolder(src, dst, PdfPageExtraction::Jpg, 30, false);
    QCOMPARE(filesBelow(dst), expected);
}

// A001-01 (3 pages), A001-02 (2) and A002-01 (4) at volume length 4: 1-3, 4-5, then 1-4 again.
void PdfPageExtractionTest::continuousNumberingFollowsTheVolume()
{
    const QString src = freshFolder("cont_src");
    QFile::copy(m_three, src + "/A001-01.pdf");
    ToolFixtures::imagePdf(src + "/A001-02.pdf", 2);
    ToolFixtures::imagePdf(src + "/A002-01.PDF", 4);
    stPdfPageNaming naming;
    naming.continueNo = true;
    naming.ajLen = 4;
    std::atomic<bool> cancelled{false};
    const QString dst = freshFolder("cont_dst");
    PdfPageExtraction(naming, cancelled).extractFolder(src, dst, PdfPageExtraction::Jpg, 30, false);
    QCOMPARE(filesBelow(dst), names("A001-01", "", 1, 3) + names("A001-02", "", 4, 5) + names("A002-01", "", 1, 4));

    // Volume length 0: the numbering never starts again.
    naming.ajLen = 0;
    const QString all = freshFolder("cont_dst0");
    PdfPageExtraction(naming, cancelled).extractFolder(src, all, PdfPageExtraction::Jpg, 30, false);
    QCOMPARE(filesBelow(all), names("A001-01", "", 1, 3) + names("A001-02", "", 4, 5) + names("A002-01", "", 6, 9));
}

void PdfPageExtractionTest::codesAreNeverCut()
{
    const QString src = freshFolder("codes_src");
    ToolFixtures::imagePdf(src + "/x.Pdf", 2);
    std::atomic<bool> cancelled{false};
    stPdfPageNaming naming;
    naming.codeNo = 12345;
    const QString dst = freshFolder("codes_dst");
    PdfPageExtraction(naming, cancelled).extractFolder(src, dst, PdfPageExtraction::Jpg, 30, false);
    QCOMPARE(filesBelow(dst), QStringList({"x/12345.jpg", "x/12346.jpg"}));
    naming.codeNo = 7;
    naming.codeLen = 0;
    const QString bare = freshFolder("codes_bare");
    PdfPageExtraction(naming, cancelled).extractFolder(src, bare, PdfPageExtraction::Jpg, 30, false);
    QCOMPARE(filesBelow(bare), QStringList({"x/7.jpg", "x/8.jpg"}));
}

void PdfPageExtractionTest::tifRunsLeaveNoJpeg()
{
    const QString src = freshFolder("tif_src");
    QFile::copy(m_three, src + "/a.pdf");
    QDir().mkpath(src + "/sub");
    QFile::copy(m_text, src + "/sub/b.pdf");
    const QString dst = freshFolder("tif_dst");
    std::atomic<bool> cancelled{false};
    PdfPageExtraction(stPdfPageNaming(), cancelled).extractFolder(src, dst, PdfPageExtraction::Tif, 50, true);
    QCOMPARE(filesBelow(dst), names("a", "", 1, 3, ".tif") + names("b", "", 1, 2, ".tif"));
    QCOMPARE(ToolFixtures::run("identify", {"-format", "%m\n", dst + "/b/0001.tif"}).trimmed(), QStringLiteral("TIFF"));
}

// A page whose TIF cannot be written (a folder holds its name) is logged and skipped; the run goes
// on with the next page and no JPEG stays behind.
void PdfPageExtractionTest::unconvertiblePageIsSkipped()
{
    const QString src = freshFolder("bad_src");
    QFile::copy(m_three, src + "/a.pdf");
    const QString dst = freshFolder("bad_dst");
    QDir().mkpath(dst + "/a/0002.tif/occupied");
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(src, dst, PdfPageExtraction::Tif, 50, false);
    QCOMPARE(filesBelow(dst), QStringList({"a/0001.tif", "a/0003.tif"}));
    QCOMPARE(extraction.pagesWritten(), 2);
}

// a.b.pdf and a.c.pdf share the folder a: the second's pages would replace the first's, so they
// are not written and a.c.pdf is named. A file that lay there before the run is kept as it was.
void PdfPageExtractionTest::pagesOfAnEarlierPdfAreNotReplaced()
{
    const QString src = freshFolder("same_src");
    QFile::copy(m_three, src + "/a.b.pdf");
    ToolFixtures::imagePdf(src + "/a.c.pdf", 4, "300x300", 300);
    ToolFixtures::imagePdf(src + "/deeper/a.pdf", 1, "300x300", 300);
    const QString dst = freshFolder("same_dst");
    QDir().mkpath(dst + "/a");
    QFile old(dst + "/a/0001.jpg");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("left by an earlier run");
    old.close();
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(src, dst, PdfPageExtraction::Jpg, 72, true);
    // The first PDF's pages 2 and 3 (0001 is the old file, kept), then only the fourth page of
    // a.c.pdf; deeper/a.pdf collides entirely.
    QCOMPARE(filesBelow(dst), names("a", "", 1, 4));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("left by an earlier run"));
    old.close();
    QCOMPARE(QImage(dst + "/a/0002.jpg").size(), QSize(144, 72));
    QCOMPARE(QImage(dst + "/a/0004.jpg").size(), QSize(72, 72));
    QCOMPARE(extraction.collidedPdfs(), QStringList({src + "/a.b.pdf", src + "/a.c.pdf", src + "/deeper/a.pdf"}));
    QCOMPARE(extraction.failedPages(), 0);
}

// A TIF run never writes a JPEG of the same name in passing: a JPEG already in the folder under a
// page's name keeps its bytes, and nothing else is added or taken away beside the pages.
void PdfPageExtractionTest::tifRunKeepsSameNamedJpegs()
{
    const QString src = freshFolder("keep_src");
    QFile::copy(m_three, src + "/a.pdf");
    const QString dst = freshFolder("keep_dst");
    QDir().mkpath(dst + "/a");
    QFile jpg(dst + "/a/0002.jpg");
    QVERIFY(jpg.open(QIODevice::WriteOnly));
    jpg.write("an operator's own page");
    jpg.close();
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(src, dst, PdfPageExtraction::Tif, 50, false);
    QCOMPARE(filesBelow(dst), QStringList({"a/0001.tif", "a/0002.jpg", "a/0002.tif", "a/0003.tif"}));
    QVERIFY(jpg.open(QIODevice::ReadOnly));
    QCOMPARE(jpg.readAll(), QByteArray("an operator's own page"));
    QCOMPARE(extraction.pagesWritten(), 3);
}

// A link another user put in the destination under a PDF's folder name takes none of its pages:
// the run says so, and the folder the link leads to stays empty.
void PdfPageExtractionTest::aLinkPlantedUnderTheOutputFolderTakesNoPage()
{
    const QString src = freshFolder("link_src");
    QFile::copy(m_three, src + "/a.pdf");
    const QString dst = freshFolder("link_dst");
    const QString other = freshFolder("link_other");
    QVERIFY(QFile::link(other, dst + "/a"));
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    extraction.extractFolder(src, dst, PdfPageExtraction::Jpg, 50, false);
    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(extraction.pagesWritten(), 0);
    QVERIFY(extraction.failedPages() > 0);
    QVERIFY2(extraction.failure().contains(dst + "/a"), qPrintable(extraction.failure()));
}

// A disk that fills up on the way fails the pages that do not fit, with a reason for the operator;
// every page under its final name reads back whole and no temporary is left. A later run with room
// clears a temporary that a killed run left.
void PdfPageExtractionTest::fullDiskFailsWithAMessage()
{
    const QString mountPoint = freshFolder("full");
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=20k") != 0)
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
    const QString src = freshFolder("full_src");
    ToolFixtures::imagePdf(src + "/a.pdf", 8, "600x600", 300);
    for (int format : {int(PdfPageExtraction::Jpg), int(PdfPageExtraction::Tif)}) {
        QDir(mountPoint + "/a").removeRecursively();
        QDir().mkpath(mountPoint + "/a");
        QFile stale(mountPoint + "/a/.0009.jpg.writing.Ab12Cd.jpg");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        std::atomic<bool> cancelled{false};
        PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
        extraction.extractFolder(src, mountPoint, format, 300, false);
        QVERIFY(extraction.failedPages() > 0);
        QVERIFY2(!extraction.failure().isEmpty(), qPrintable(extraction.failure()));
        QCOMPARE(extraction.pagesWritten() + extraction.failedPages(), 8);
        const QStringList left = QDir(mountPoint + "/a").entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), extraction.pagesWritten());
        for (const QString &name : left)
            QCOMPARE(QImage(mountPoint + "/a/" + name).size(), QSize(600, 600));
    }
}

void PdfPageExtractionTest::walksSubfoldersButNoLinks()
{
    const QString src = freshFolder("walk_src");
    const QString outside = freshFolder("walk_outside");
    ToolFixtures::imagePdf(src + "/sub/s.pdf", 1);
    ToolFixtures::imagePdf(outside + "/o.pdf", 1);
    QDir().mkpath(src + "/empty/deep");
    ToolFixtures::imagePdf(src + "/empty/deep/d.pdf", 1);
    QVERIFY(QFile::link(outside, src + "/toOutside"));
    QVERIFY(QFile::link(src, src + "/sub/loop"));
    std::atomic<bool> cancelled{false};
    const QString dst = freshFolder("walk_dst");
    PdfPageExtraction(stPdfPageNaming(), cancelled).extractFolder(src, dst, PdfPageExtraction::Jpg, 30, true);
    QCOMPARE(filesBelow(dst), QStringList({"d/0001.jpg", "s/0001.jpg"}));
    const QString flat = freshFolder("walk_flat");
    PdfPageExtraction(stPdfPageNaming(), cancelled).extractFolder(src, flat, PdfPageExtraction::Jpg, 30, false);
    QCOMPARE(filesBelow(flat), QStringList());
}

// Cancel while the fourth of ten PDFs is converted: the fourth is finished, the fifth not started.
void PdfPageExtractionTest::cancelStopsAfterThePdfInHand()
{
    const QString src = freshFolder("cancel_src");
    for (int i = 1; i <= 10; ++i)
        QFile::copy(m_three, src + QString("/p%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
    QDir().mkpath(src + "/zsub");
    QFile::copy(m_three, src + "/zsub/z.pdf");
    const QString dst = freshFolder("cancel_dst");
    std::atomic<bool> cancelled{false};
    PdfPageExtraction extraction(stPdfPageNaming(), cancelled);
    QStringList progress;
    extraction.progress = [&](const QString &text) {
        progress << text;
        if (text == QStringLiteral("正在处理：p04.pdf"))
            cancelled = true;
    };
    extraction.extractFolder(src, dst, PdfPageExtraction::Jpg, 30, true);
    QCOMPARE(progress.size(), 4);
    QCOMPARE(filesBelow(dst), names("p01", "", 1, 3) + names("p02", "", 1, 3) + names("p03", "", 1, 3)
                                  + names("p04", "", 1, 3));
}

void PdfPageExtractionTest::windowRefusesBadStarts_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("destination");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no source") << "btn_export_jpg" << false << true << 300 << "PDF目录不存在";
    QTest::newRow("no destination, jpg") << "btn_export_jpg" << true << false << 300 << "导出目录不存在";
    QTest::newRow("no destination, tif") << "btn_export_tif" << true << false << 300 << "导出不存在";
    QTest::newRow("0 dpi") << "btn_export_tif" << true << true << 0 << "图像dpi必须大于0";
}

void PdfPageExtractionTest::windowRefusesBadStarts()
{
    QFETCH(QString, button);
    QFETCH(bool, source);
    QFETCH(bool, destination);
    QFETCH(int, dpi);
    QFETCH(QString, toast);
    const QString src = freshFolder("refuse_src");
    QFile::copy(m_three, src + "/a.pdf");
    const QString dst = freshFolder("refuse_dst");
    PdfToolWidget window;
    child<QLineEdit>(&window, "edit_srcpath")->setText(source ? src : path("missing"));
    child<QLineEdit>(&window, "edit_dstpath")->setText(destination ? dst : QString());
    child<QSpinBox>(&window, "spinbox_dpi")->setValue(dpi);
    UiHelper::TestPrompter prompter;
    child<QPushButton>(&window, button.toLatin1().constData())->click();
    QCOMPARE(prompter.toasts().size(), 1);
    QCOMPARE(prompter.toasts().first().message, toast);
    QCOMPARE(prompter.toasts().first().textColor, QStringLiteral("#FF0000"));
    QCOMPARE(filesBelow(dst), QStringList());
}

// The window's run: defaults of the form, the waiting dialog, the closing toast. Escape on the
// waiting dialog counts as cancel, and the click returns only when the job has ended.

void PdfPageExtractionTest::windowRunsUntilTheJobHasEnded()
{
    PdfToolWidget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("PDF图像提取工具"));
    QCOMPARE(child<QSpinBox>(&window, "spinbox_dpi")->value(), 300);
    QCOMPARE(child<QComboBox>(&window, "edit_prefix")->currentText(), QString());
    QCOMPARE(child<QComboBox>(&window, "edit_prefix")->itemText(0), QStringLiteral("引用pdf文件名"));
    QCOMPARE(child<QPushButton>(&window, "btn_export_jpg")->property("state").toString(), QStringLiteral("blue_dark"));
    QVERIFY(child<QCheckBox>(&window, "checkBox_subdir")->isChecked());
    QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));

    const QString src = freshFolder("window_src");
    for (int i = 1; i <= 3; ++i)
        QFile::copy(m_three, src + QString("/w%1.pdf").arg(i));
    const QString dst = freshFolder("window_dst");
    child<QLineEdit>(&window, "edit_srcpath")->setText(src);
    child<QLineEdit>(&window, "edit_dstpath")->setText(dst);
    child<QSpinBox>(&window, "spinbox_dpi")->setValue(30);
    child<QComboBox>(&window, "edit_prefix")->setEditText(QStringLiteral("引用pdf文件名"));
    UiHelper::TestPrompter prompter;
    child<QPushButton>(&window, "btn_export_jpg")->click();
    QCOMPARE(prompter.toasts().last().message, QStringLiteral("pdf转jpg完成"));
    QCOMPARE(filesBelow(dst), names("w1", "w1-", 1, 3) + names("w2", "w2-", 1, 3) + names("w3", "w3-", 1, 3));

    // Escape as soon as the dialog is up: a cancel; the job has ended when the click returns.
    const QString again = freshFolder("window_again");
    child<QLineEdit>(&window, "edit_dstpath")->setText(again);
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&escape] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            escape.stop();
        }
    });
    escape.start(1);
    child<QPushButton>(&window, "btn_export_tif")->click();
    const QStringList written = filesBelow(again);
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(filesBelow(again), written);
    const QString last = prompter.toasts().last().message;
    QVERIFY2(last == QStringLiteral("已取消") || last == QStringLiteral("pdf转tif完成"), qPrintable(last));
    QVERIFY(!PdfToolWidget::isCanceled);
    for (const QString &file : filesBelow(again))
        QVERIFY2(file.endsWith(".tif"), qPrintable(file));
}

QTEST_MAIN(PdfPageExtractionTest)
#include "tst_pdfpageextraction.moc"
