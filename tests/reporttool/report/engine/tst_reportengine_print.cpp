// Rendered pages onto PDF-format printers and through the exporter "PDF": print ranges, the
// sheet each page asks for, tiles of pages wider than the sheet, cancelling, the print dialog, and
// files that cannot be written. Every PDF is read back with pdfinfo, pdftotext and qpdf. The plain
// texts a page paints together draw the pixels the scene draws item by item.
#include "enginefixtures.h"

#include "banddesignintf.h"
#include "fontsubstitutions.h"
#include "pdfexporter.h"
#include "printedtexts.h"
#include "storedpages.h"
#include "testprompter.h"
#include "textitem.h"
#include "writertesting.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Tabulon;
using namespace EngineFixtures;

namespace {

ReportPages numberedPages(int count)
{
    ReportPages pages;
    for (int i = 1; i <= count; ++i)
        pages.append(preparedPage(QStringLiteral("sheet %1 第%1页").arg(i)));
    return pages;
}

// The rows of a PDF's first page, rasterised in grey, that hold ink.
QList<int> inkedRows(const QString &pdf, int *height)
{
    const QString prefix = pdf + QStringLiteral(".raster");
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    const QImage image(prefix + QStringLiteral(".pgm"));
    *height = image.height();
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

// A data band 20 mm high registered on the page, a line of text inside it; null when the factory
// makes no data band.
BandDesignIntf *addDataBand(const PageItemDesignIntf::Ptr &page, const QString &text)
{
    auto *band = qobject_cast<BandDesignIntf *>(
        DesignElementsFactory::instance().createObject(QStringLiteral("Data"), page.data(), page.data()));
    if (!band)
        return nullptr;
    page->registerBand(band);
    band->setHeight(200);
    addText(band, text, QRectF(100, 20, 1500, 100));
    return band;
}

std::unique_ptr<QPrinter> pdfPrinter(const QString &fileName);

// A PDF's first page rasterised at the resolution.
QImage raster(const QString &pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral(".%1").arg(dpi);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

TextItem *addStyledText(BaseDesignIntf *band, const QString &content, const QRectF &geometry,
                        const QColor &background, const QColor &ink)
{
    auto *text = static_cast<TextItem *>(addText(band, content, geometry));
    text->setBackgroundModeProperty(background.isValid() ? BaseDesignIntf::OpaqueMode
                                                         : BaseDesignIntf::TransparentMode);
    if (background.isValid())
        text->setBackgroundColor(background);
    text->setFontColorProperty(ink);
    return text;
}

// A band of texts side by side in colours and opacities, and of texts that paint otherwise: a
// border, a clip, an overlap, HTML. Its texts by what they show.
QMap<QString, TextItem *> mixedTexts(const PageItemDesignIntf::Ptr &page)
{
    auto *band = qobject_cast<BandDesignIntf *>(
        DesignElementsFactory::instance().createObject(QStringLiteral("Data"), page.data(), page.data()));
    page->registerBand(band);
    band->setHeight(420);
    QMap<QString, TextItem *> texts;
    texts[QStringLiteral("yellow")] =
        addStyledText(band, QStringLiteral("档号 A-001 yellow"), QRectF(100, 20, 400, 80), QColor(Qt::yellow), Qt::black);
    texts[QStringLiteral("white")] =
        addStyledText(band, QStringLiteral("white on white"), QRectF(500, 20, 400, 80), QColor(Qt::white), Qt::darkRed);
    TextItem *faint = addStyledText(band, QStringLiteral("faint"), QRectF(900, 20, 400, 80), QColor(), Qt::blue);
    faint->setForegroundOpacity(50);
    texts[QStringLiteral("faint")] = faint;
    TextItem *tinted = addStyledText(band, QStringLiteral("tinted"), QRectF(1300, 20, 500, 80), QColor(Qt::darkGreen), Qt::white);
    tinted->setBackgroundOpacity(40);
    texts[QStringLiteral("tinted")] = tinted;
    TextItem *framed = addStyledText(band, QStringLiteral("framed"), QRectF(100, 120, 400, 80), QColor(Qt::cyan), Qt::black);
    framed->setBorderLinesFlags(BaseDesignIntf::AllLines);
    texts[QStringLiteral("framed")] = framed;
    texts[QStringLiteral("under")] =
        addStyledText(band, QStringLiteral("under the other"), QRectF(600, 120, 400, 80), QColor(Qt::lightGray), Qt::black);
    texts[QStringLiteral("over")] =
        addStyledText(band, QStringLiteral("over it"), QRectF(900, 150, 400, 80), QColor(Qt::magenta), Qt::black);
    TextItem *cut = addStyledText(band, QStringLiteral("Ågjpqy cut"), QRectF(100, 240, 400, 30), QColor(Qt::white), Qt::black);
    texts[QStringLiteral("cut")] = cut;
    TextItem *html = addStyledText(band, QStringLiteral("<b>bold</b> html"), QRectF(600, 240, 400, 80), QColor(), Qt::black);
    html->setAllowHTML(true);
    texts[QStringLiteral("html")] = html;
    page->placeBands();
    return texts;
}

// Prints the one page to a PDF file, closed once the call returns.
bool printPage(ReportEnginePrivate &engine, const PageItemDesignIntf::Ptr &page, const QString &fileName)
{
    auto printer = pdfPrinter(fileName);
    return engine.printPages({page}, printer.get());
}

std::unique_ptr<QPrinter> pdfPrinter(const QString &fileName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    return printer;
}

} // namespace

class TestReportEnginePrint : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
    }

    void printRangeAndItsSignals()
    {
        ReportEnginePrivate engine;
        const QString file = m_temp->filePath(QStringLiteral("range.pdf"));
        auto printer = pdfPrinter(file);
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 4);
        QSignalSpy started(&engine, &ReportEnginePrivate::printingStarted);
        QSignalSpy pageDone(&engine, &ReportEnginePrivate::pagePrintingFinished);
        QSignalSpy finished(&engine, &ReportEnginePrivate::printingFinished);
        QVERIFY(engine.printPages(numberedPages(6), printer.get()));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toInt(), 3);
        QCOMPARE(pageDone.count(), 3);
        QCOMPARE(pageDone.at(0).first().toInt(), 2);
        QCOMPARE(pageDone.at(2).first().toInt(), 4);
        QCOMPARE(finished.count(), 1);
        printer.reset();
        QCOMPARE(pdfPageCount(file), 3);
        const QString text = pdfText(file);
        QVERIFY(text.contains(QStringLiteral("sheet 2 第2页")));
        QVERIFY(text.contains(QStringLiteral("sheet 4 第4页")));
        QVERIFY(!text.contains(QStringLiteral("sheet 1 ")));
        QVERIFY(!text.contains(QStringLiteral("sheet 5 ")));
        QVERIFY(qpdfAccepts(file));
    }

    void eachPageGetsTheSheetItAsksFor_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("customMillimetres");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("A4 portrait") << int(PageItemDesignIntf::A4) << false << QSizeF() << "595 x 842";
        // A PDF printer takes the page's own size, so an A3 landscape page is one A3 landscape sheet.
        QTest::newRow("A3 landscape") << int(PageItemDesignIntf::A3) << true << QSizeF() << "1191 x 842";
        QTest::newRow("Custom landscape 1000 x 500 mm")
            << int(PageItemDesignIntf::Custom) << true << QSizeF(1000, 500) << "2835 x 1417";
    }

    void eachPageGetsTheSheetItAsksFor()
    {
        QFETCH(int, pageSize);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, customMillimetres);
        PageItemDesignIntf::Ptr page =
            preparedPage(QStringLiteral("sized"), PageItemDesignIntf::PageSize(pageSize), landscape);
        if (customMillimetres.isValid())
            page->setSize(customMillimetres * 10);
        ReportEnginePrivate engine;
        const QString file = m_temp->filePath(QStringLiteral("sized.pdf"));
        auto printer = pdfPrinter(file);
        QVERIFY(engine.printPages({page, preparedPage(QStringLiteral("after"))}, printer.get()));
        printer.reset();
        QCOMPARE(pdfPageCount(file), 2);
        QTEST(pdfPageSize(file, 1), "sheet");
        QCOMPARE(pdfPageSize(file, 2), QStringLiteral("595 x 842"));
        QVERIFY(qpdfAccepts(file));
    }

    void pagesWiderThanTheSheetAreCutIntoTiles_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QList<QRectF>>("tiles");
        const QRectF a4(0, 0, 2100, 2970);
        QTest::newRow("A3 landscape on A4 portrait")
            << QSizeF(4200, 2970) << QList<QRectF>{a4, a4.translated(2100, 0)};
        QTest::newRow("2800 x 5000: two rows, nothing twice")
            << QSizeF(2800, 5000)
            << QList<QRectF>{a4, QRectF(2100, 0, 700, 2970), QRectF(0, 2970, 2100, 2970),
                             QRectF(2100, 2970, 700, 2970)};
        QTest::newRow("fits") << QSizeF(2100, 2970) << QList<QRectF>{a4};
    }

    void pagesWiderThanTheSheetAreCutIntoTiles()
    {
        QFETCH(QSizeF, page);
        QTEST(ReportEnginePrivate::printTiles(page, QSizeF(2100, 2970)), "tiles");
    }

    // A band clips its items to itself on paper: a text placed beyond the band prints nothing,
    // whether or not the band's other texts lie inside it. The band clips again after the run.
    void bandsClipWhatReachesBeyondThem()
    {
        ReportEnginePrivate engine;
        PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
        BandDesignIntf *band = addDataBand(page, QStringLiteral("ARCHIVE INSIDE"));
        QVERIFY(band);
        BaseDesignIntf *beyond = addText(band, QStringLiteral("BEYOND THE BAND"), QRectF(100, 1500, 1500, 200));
        page->placeBands();
        const QString clipped = m_temp->filePath(QStringLiteral("clipped.pdf"));
        QVERIFY(printPage(engine, page, clipped));
        int height = 0;
        QList<int> rows = inkedRows(clipped, &height);
        QVERIFY(!rows.isEmpty());
        QVERIFY2(rows.last() < height / 5, qPrintable(QString::number(rows.last())));

        delete beyond;
        const QString inside = m_temp->filePath(QStringLiteral("inside.pdf"));
        QVERIFY(printPage(engine, page, inside));
        QCOMPARE(inkedRows(inside, &height), rows);
        QVERIFY(pdfText(inside).contains(QStringLiteral("ARCHIVE INSIDE")));
        QVERIFY(band->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    }

    // A band that paints nothing prints its texts all the same, one with a background prints that
    // background, and both paint again after the run.
    void blankAndFilledBandsPrint()
    {
        ReportEnginePrivate engine;
        PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
        BandDesignIntf *band = addDataBand(page, QStringLiteral("BLANK BAND TEXT"));
        QVERIFY(band);
        page->placeBands();
        const QString blank = m_temp->filePath(QStringLiteral("blank.pdf"));
        QVERIFY(printPage(engine, page, blank));
        QVERIFY(pdfText(blank).contains(QStringLiteral("BLANK BAND TEXT")));
        QVERIFY(!(band->flags() & QGraphicsItem::ItemHasNoContents));

        band->setBackgroundModeProperty(BaseDesignIntf::OpaqueMode);
        band->setBackgroundColor(QColor(Qt::darkBlue));
        const QString filled = m_temp->filePath(QStringLiteral("filled.pdf"));
        QVERIFY(printPage(engine, page, filled));
        int height = 0;
        const QList<int> rows = inkedRows(filled, &height);
        // The band's 20 mm of background, not only the text's line.
        QVERIFY2(rows.size() >= height * 150 / 2970, qPrintable(QString::number(rows.size())));
        QVERIFY(!(band->flags() & QGraphicsItem::ItemHasNoContents));
    }

    void cancelAfterTheSecondPage()
    {
        ReportEnginePrivate engine;
        const QString file = m_temp->filePath(QStringLiteral("cancelled.pdf"));
        auto printer = pdfPrinter(file);
        connect(&engine, &ReportEnginePrivate::pagePrintingFinished, &engine, [&](int index) {
            if (index == 2)
                engine.cancelPrinting();
        });
        QSignalSpy finished(&engine, &ReportEnginePrivate::printingFinished);
        QVERIFY(engine.printPages(numberedPages(5), printer.get()));
        QCOMPARE(finished.count(), 1);
        printer.reset();
        QCOMPARE(pdfPageCount(file), 2);
        QVERIFY(!pdfText(file).contains(QStringLiteral("sheet 3 ")));

        // The next run starts afresh.
        disconnect(&engine, &ReportEnginePrivate::pagePrintingFinished, &engine, nullptr);
        const QString again = m_temp->filePath(QStringLiteral("again.pdf"));
        printer = pdfPrinter(again);
        QVERIFY(engine.printPages(numberedPages(5), printer.get()));
        printer.reset();
        QCOMPARE(pdfPageCount(again), 5);
    }

    void exporterPDF()
    {
        QVERIFY(ExportersFactory::instance().isRegistered(QStringLiteral("PDF")));
        QCOMPARE(ExportersFactory::instance().attribsMap().value(QStringLiteral("PDF")).tag,
                 QStringLiteral("PDFExporter"));
        ReportEnginePrivate engine;
        std::unique_ptr<ReportExporterInterface> exporter(
            ExportersFactory::instance().objectCreator(QStringLiteral("PDF"))(&engine));
        QVERIFY(exporter);
        QCOMPARE(dynamic_cast<QObject *>(exporter.get())->parent(), &engine);
        QCOMPARE(exporter->exporterName(), QStringLiteral("PDF"));
        QCOMPARE(exporter->exporterFileExt(), QStringLiteral("pdf"));
        QCOMPARE(exporter->hint(), QStringLiteral("Export to PDF"));

        QSignalSpy exported(&engine, &ReportEnginePrivate::printedToPDF);
        const QString file = m_temp->filePath(QStringLiteral("目录.pdf"));
        QVERIFY(exporter->exportPages(numberedPages(3), file));
        QCOMPARE(exported.count(), 1);
        QCOMPARE(exported.first().first().toString(), file);
        QCOMPARE(pdfPageCount(file), 3);
        QVERIFY(pdfText(file).contains(QStringLiteral("sheet 3 第3页")));
        QVERIFY(qpdfAccepts(file));
    }

    // The faces reports are written in: their PDF text reads back as drawn, digits beside
    // ideographs, and 页 户 行 黄 黑 as themselves rather than their radical twins.
    // Every face the substitution table knows and the installed CJK faces named directly: the text
    // reads back exactly, digits, Latin and the characters some faces share with radicals alike,
    // in the one face that stands for the name.
    void everyFaceReadsBackAsDrawn_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("faces");
        const QString song = QStringLiteral("UMingCN"), hei = QStringLiteral("WenQuanYiMicroHei"),
                      kai = QStringLiteral("UKaiCN"), fang = QStringLiteral("FandolFang-Regular");
        const QList<QPair<const char *, QString>> faces = {
            {"SimSun", song}, {"宋体", song}, {"新宋体", song}, {"NSimSun", song},
            {"SimHei", hei}, {"黑体", hei}, {"Microsoft YaHei", hei}, {"Microsoft YaHei UI", hei}, {"微软雅黑", hei},
            {"KaiTi", kai}, {"楷体", kai}, {"楷体_GB2312", kai}, {"KaiTi_GB2312", kai},
            {"FangSong", fang}, {"仿宋", fang}, {"仿宋_GB2312", fang}, {"FangSong_GB2312", fang},
            {"Noto Sans CJK SC", QStringLiteral("NotoSansCJKsc-Regular")},
            {"Noto Serif CJK SC", QStringLiteral("NotoSerifCJKsc-Regular")},
            {"WenQuanYi Micro Hei", hei}, {"AR PL UMing CN", song}, {"AR PL UKai CN", kai}, {"FandolFang", fang},
        };
        QTest::addColumn<bool>("ownWriter");
        QStringList rows;
        // Each through the library's own PDF writer (a rendered page) and through Qt's printer, which
        // writes the pages the own writer does not draw.
        for (const bool own : {true, false}) {
            const char *writer = own ? "own writer" : "printer";
            for (const auto &face : faces) {
                QTest::addRow("%s, %s", face.first, writer) << QString::fromUtf8(face.first) << QStringList{face.second} << own;
                rows << QString::fromUtf8(face.first);
            }
            // The Latin faces carry Chinese text in the Hei face.
            QTest::addRow("Arial, %s", writer) << QStringLiteral("Arial") << QStringList{"LiberationSans", hei} << own;
            QTest::addRow("Courier New, %s", writer) << QStringLiteral("Courier New")
                                                    << QStringList{"LiberationMono", hei} << own;
        }
        rows << QStringLiteral("Arial") << QStringLiteral("Courier New");
        for (const QString &known : substitutedFontFamilies())
            QVERIFY2(rows.contains(known), qPrintable(known + QStringLiteral(" has no row")));
    }
    void everyFaceReadsBackAsDrawn()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, faces);
        QFETCH(bool, ownWriter);
        installFontSubstitutions();
        const QString shown = QStringLiteral("第12页共5页 门户 行 黄 黑 骨 Page 1 of 5 Total 2,510,010.94 A-001");
        PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
        BaseDesignIntf *text = addText(page.data(), shown, QRectF(100, 100, 1800, 100));
        text->setProperty("font", QFont(family, 12));
        // A rendered page is drawn by the own writer; a shape beside the text sends the page to the printer.
        page->setItemMode(PreviewMode);
        if (!ownWriter)
            DesignElementsFactory::instance().createObject(QStringLiteral("ShapeItem"), page.data(), page.data())
                ->setGeometry(QRectF(100, 300, 200, 200));
        ReportEnginePrivate engine;
        PDFExporter exporter(&engine);
        const QString file = m_temp->filePath(QStringLiteral("face.pdf"));
        QVERIFY2(exporter.exportPages({page}, file), qPrintable(engine.lastError()));
        QCOMPARE(pdfText(file).trimmed(), shown);
        QVERIFY(qpdfAccepts(file));
        QStringList fonts = pdfFontNames(file);
        fonts.sort();
        faces.sort();
        QCOMPARE(fonts, faces);
        // Which writer wrote it: Qt's printer names itself the producer.
        QCOMPARE(runTool(QStringLiteral("pdfinfo"), {file}).contains(QLatin1String("Qt ")), !ownWriter);
    }

    void exportThatWritesNothingFails_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("pageCount");
        QTest::newRow("no name") << QString() << 2;
        QTest::newRow("a folder that is a file") << "blocker/out.pdf" << 2;
        QTest::newRow("no pages") << "empty.pdf" << 0;
    }

    void exportThatWritesNothingFails()
    {
        QFile blocker(m_temp->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFETCH(QString, fileName);
        QFETCH(int, pageCount);
        const QString path = fileName.isEmpty() ? QString() : m_temp->filePath(fileName);
        ReportEnginePrivate engine;
        PDFExporter exporter(&engine);
        QSignalSpy exported(&engine, &ReportEnginePrivate::printedToPDF);
        QVERIFY(!exporter.exportPages(numberedPages(pageCount), path));
        QCOMPARE(exported.count(), 0);
        QVERIFY(path.isEmpty() || !QFile::exists(path));
    }

    // An export that stops short (the file size limit stands in for a full disk) leaves the earlier
    // export byte for byte and no other file; a complete one replaces it with its permissions, and a
    // new one has the user's.
    void anEarlierExportStaysUntilTheNewOneIsComplete()
    {
        const QString file = m_temp->filePath(QStringLiteral("目录.pdf"));
        ReportEnginePrivate engine;
        PDFExporter exporter(&engine);
        QVERIFY(exporter.exportPages(numberedPages(1), file));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray earlier = written.readAll();
        written.close();
        QVERIFY(earlier.size() > 1000);

        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old;
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = rlim_t(earlier.size() / 2);
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool exported = exporter.exportPages(numberedPages(30), file);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!exported);
        QVERIFY(engine.lastError().contains(file));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), earlier);
        written.close();
        const QDir::Filters all = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(QDir(m_temp->path()).entryList(all), QStringList{"目录.pdf"});

        // A complete export replaces the earlier one and keeps its permissions.
        QVERIFY(written.setPermissions(QFile::ReadUser | QFile::WriteUser));
        const mode_t oldMask = ::umask(027);
        const bool replaced = exporter.exportPages(numberedPages(3), file);
        ::umask(oldMask);
        QVERIFY(replaced);
        QCOMPARE(pdfPageCount(file), 3);
        QVERIFY(qpdfAccepts(file));
        QCOMPARE(QFileInfo(file).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QDir(m_temp->path()).entryList(all), QStringList{"目录.pdf"});

        // A new export takes the permissions of any other new file of the user.
        QVERIFY(QFile::remove(file));
        ::umask(027);
        const bool made = exporter.exportPages(numberedPages(2), file);
        ::umask(oldMask);
        QVERIFY(made);
        QCOMPARE(QFileInfo(file).permissions() & 0x0777,
                 QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    }

    // A report of a name of 253 bytes is exported: the temporary name beside it stays within what a
    // file name may be.
    void longNamesExport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("253 bytes") << QString(249, QLatin1Char('r')) + QStringLiteral(".pdf");
        QTest::newRow("253 bytes of Chinese") << QString(83, QChar(0x76ee)) + QStringLiteral(".pdf");
    }
    void longNamesExport()
    {
        QFETCH(QString, name);
        QCOMPARE(QFile::encodeName(name).size(), 253);
        const QString file = m_temp->filePath(name);
        ReportEnginePrivate engine;
        PDFExporter exporter(&engine);
        QVERIFY2(exporter.exportPages(numberedPages(2), file), qPrintable(engine.lastError()));
        QCOMPARE(pdfPageCount(file), 2);
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
    }

    // In a shared folder another user planted links under the export's name: the export replaces
    // them as names, through the exporter and through the print dialog's PDF file alike, and that
    // user's file stays byte for byte.
    void linkPlantedUnderTheExportNameIsReplaced_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("exporter") << false;
        QTest::newRow("printed to a file") << true;
    }
    void linkPlantedUnderTheExportNameIsReplaced()
    {
        QFETCH(bool, dialog);
        WriterTesting::openToOthers(m_temp->path());
        WriterTesting::PlantedLink planted;
        if (!WriterTesting::plantLink(m_temp->filePath(QStringLiteral("shared")), QStringLiteral("report.pdf"), planted))
            QSKIP("no process can run as another user here");
        ReportEnginePrivate engine;
        bool exported = false;
        if (dialog) {
            vorn::TestPrompter prompter;
            prompter.answerPrintToFile(planted.link);
            exported = engine.printPages(numberedPages(3));
        } else {
            PDFExporter exporter(&engine);
            exported = exporter.exportPages(numberedPages(3), planted.link);
        }
        QVERIFY2(exported, qPrintable(engine.lastError()));
        QCOMPARE(WriterTesting::contentOf(planted.theirFile), planted.theirContent);
        QVERIFY(!QFileInfo(planted.link).isSymLink());
        QCOMPARE(pdfPageCount(planted.link), 3);
        QCOMPARE(QDir(QFileInfo(planted.link).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("report.pdf")});
    }

    // A flush that fails (a failing disk) fails the export, the earlier export kept as it was.
    void failingFlushFailsTheExport_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("what");
        for (const bool dialog : {false, true}) {
            for (const char *what : {"files", "folders"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(dialog ? "printed to a file" : "exporter", what)))
                    << dialog << QString::fromLatin1(what);
        }
    }
    void failingFlushFailsTheExport()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, what);
        QVERIFY2(WriterTesting::syncFailuresInjectable(), "run through ctest: failsync must be preloaded");
        const QString file = m_temp->filePath(QStringLiteral("report.pdf"));
        ReportEnginePrivate engine;
        PDFExporter exporter(&engine);
        QVERIFY(exporter.exportPages(numberedPages(1), file));
        const QByteArray earlier = WriterTesting::contentOf(file);
        bool exported = true;
        {
            vorn::TestPrompter prompter;
            if (dialog)
                prompter.answerPrintToFile(file);
            const WriterTesting::FailingSync failing(qPrintable(what), m_temp->path());
            exported = dialog ? engine.printPages(numberedPages(4)) : exporter.exportPages(numberedPages(4), file);
        }
        QVERIFY(!exported);
        QVERIFY2(engine.lastError().contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(engine.lastError()));
        QCOMPARE(WriterTesting::contentOf(file), earlier);
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("report.pdf")});
    }

    void printDialogIsAskedUntilAccepted()
    {
        vorn::TestPrompter prompter;
        ReportEnginePrivate engine;
        const QString file = m_temp->filePath(QStringLiteral("dialog.pdf"));
        engine.printer()->setOutputFormat(QPrinter::PdfFormat);
        engine.printer()->setOutputFileName(file);
        QSignalSpy started(&engine, &ReportEnginePrivate::printingStarted);

        prompter.answerPrint(false);
        QVERIFY(!engine.printPages(numberedPages(2)));
        QCOMPARE(started.count(), 0);
        QVERIFY(!engine.isPrinterSelected());

        prompter.answerPrint(true);
        QVERIFY(engine.printPages(numberedPages(2)));
        QCOMPARE(started.count(), 1);
        QCOMPARE(pdfPageCount(file), 2);

        // Once accepted the dialog is not shown again for this engine.
        QVERIFY(engine.printPages(numberedPages(1)));
        QCOMPARE(prompter.prompts().size(), 2);
        QCOMPARE(prompter.unanswered(), 0);
        QCOMPARE(pdfPageCount(file), 1);
    }

    // Which texts a page paints together: plain ones that meet nothing else, also one whose glyphs
    // reach out of its rectangle (clipped to it); while they are taken they paint nothing
    // themselves, and afterwards they do again.
    void pageTakesOverTheTextsThatMeetNothing()
    {
        PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
        const QMap<QString, TextItem *> texts = mixedTexts(page);
        page->setItemMode(PrintMode);
        // As the print marks a band without background, border or shadow.
        page->bands().first()->setFlag(QGraphicsItem::ItemHasNoContents, true);
        PrintedTexts together;
        together.takeOver(page.data(), QBrush(Qt::white), page->rect(), 1);
        const QStringList taken = {QStringLiteral("yellow"), QStringLiteral("white"), QStringLiteral("faint"),
                                   QStringLiteral("tinted"), QStringLiteral("cut")};
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QVERIFY2(together.paints(it.value()) == taken.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(bool(it.value()->flags() & QGraphicsItem::ItemHasNoContents), taken.contains(it.key()));
        }
        QCOMPARE(together.size(), taken.size());
        together.release();
        for (TextItem *text : texts)
            QVERIFY(!(text->flags() & QGraphicsItem::ItemHasNoContents));

        // A band that paints under its texts, a page with a border: none is taken.
        page->bands().first()->setFlag(QGraphicsItem::ItemHasNoContents, false);
        together.takeOver(page.data(), QBrush(Qt::white), page->rect(), 1);
        QCOMPARE(together.size(), 0);
        page->bands().first()->setFlag(QGraphicsItem::ItemHasNoContents, true);
        page->setBorderLinesFlags(BaseDesignIntf::AllLines);
        together.takeOver(page.data(), QBrush(Qt::white), page->rect(), 1);
        QCOMPARE(together.size(), 0);
    }

    // A writer of its own asks which texts a page paints together: the same texts in the same
    // order as a print run takes over, and the page is left as it was, every flag of every item.
    void choosingTheTextsLeavesThePageAsItWas_data()
    {
        QTest::addColumn<bool>("blankBand");
        QTest::addColumn<bool>("pageBorder");
        QTest::addColumn<int>("expected");
        QTest::newRow("band paints nothing") << true << false << 5;
        QTest::newRow("band paints under its texts") << false << false << 0;
        QTest::newRow("page with a border") << true << true << 0;
    }
    void choosingTheTextsLeavesThePageAsItWas()
    {
        QFETCH(bool, blankBand);
        QFETCH(bool, pageBorder);
        QFETCH(int, expected);
        PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
        mixedTexts(page);
        page->setItemMode(PrintMode);
        page->bands().first()->setFlag(QGraphicsItem::ItemHasNoContents, blankBand);
        if (pageBorder)
            page->setBorderLinesFlags(BaseDesignIntf::AllLines);
        const auto flagsOf = [&page] {
            QList<int> flags;
            const std::function<void(QGraphicsItem *)> walk = [&](QGraphicsItem *item) {
                flags << int(item->flags());
                for (QGraphicsItem *child : item->childItems())
                    walk(child);
            };
            walk(page.data());
            return flags;
        };
        const QList<int> before = flagsOf();
        PrintedTexts chooser;
        const std::vector<PrintedTexts::Taken> chosen = chooser.choose(page.data(), QBrush(Qt::white), page->rect(), 1);
        QCOMPARE(flagsOf(), before);
        QCOMPARE(chooser.size(), 0);
        QCOMPARE(int(chosen.size()), expected);

        PrintedTexts run;
        run.takeOver(page.data(), QBrush(Qt::white), page->rect(), 1, true);
        const std::vector<PrintedTexts::Taken> taken = run.taken();
        run.release();
        QCOMPARE(chosen.size(), taken.size());
        for (std::size_t i = 0; i < taken.size(); ++i) {
            QCOMPARE(chosen[i].item, taken[i].item);
            QCOMPARE(chosen[i].offset, taken[i].offset);
            QCOMPARE(chosen[i].filled, taken[i].filled);
            QCOMPARE(chosen[i].clipped, taken[i].clipped);
        }
        QCOMPARE(flagsOf(), before);
    }

    // Printed, the page's texts painted together give the pixels the scene gives painting the
    // page item by item, at two resolutions, and the same text.
    void textsPaintedTogetherDrawWhatTheSceneDraws()
    {
        PageItemDesignIntf::Ptr page = PageItemDesignIntf::createShared(nullptr);
        mixedTexts(page);
        ReportEnginePrivate engine;
        const QString together = m_temp->filePath(QStringLiteral("together.pdf"));
        QVERIFY(printPage(engine, page, together));

        const QString apart = m_temp->filePath(QStringLiteral("apart.pdf"));
        {
            PageDesignIntf scene;
            scene.setItemMode(PrintMode);
            scene.setPageItem(page);
            scene.setSceneRect(page->mapToScene(page->rect()).boundingRect());
            auto printer = pdfPrinter(apart);
            printer->setFullPage(page->fullPage());
            printer->setPageOrientation(QPageLayout::Portrait);
            printer->setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(printer.get());
            scene.render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
            QVERIFY(painter.end());
            scene.removePageItem(page);
        }
        QVERIFY(qpdfAccepts(together));
        QCOMPARE(pdfText(together), pdfText(apart));
        QVERIFY(pdfText(together).contains(QStringLiteral("档号 A-001 yellow")));
        for (int dpi : {100, 150}) {
            const QImage painted = raster(together, dpi);
            QVERIFY(!painted.isNull());
            QVERIFY(painted == raster(apart, dpi));
        }
        // The yellow background is there, not only the page's white.
        const QImage painted = raster(together, 100);
        QVERIFY(painted.pixel(painted.width() * 150 / 2100, painted.height() * (100 + 20 + 5) / 2970 + 1)
                == qRgb(255, 255, 0));
    }

    void pagesReturnToTheirScene()
    {
        PageDesignIntf preview;
        const ReportPages pages = numberedPages(2);
        preview.setPageItems(pages);
        const QPointF second = pages.at(1)->pos();
        ReportEnginePrivate engine;
        auto printer = pdfPrinter(m_temp->filePath(QStringLiteral("scene.pdf")));
        QVERIFY(engine.printPages(pages, printer.get()));
        QCOMPARE(pages.at(0)->scene(), &preview);
        QCOMPARE(pages.at(1)->scene(), &preview);
        QCOMPARE(pages.at(1)->pos(), second);
    }

    // A page read back from its compact form is let go on a helper once printed: the print run's
    // scene leaves nothing of its own beside it. One that was shown in a scene first goes on this
    // thread, with what that scene made for it.
    void printedCompactPagesAreLetGoOnAHelper_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("printed only") << false;
        QTest::newRow("shown, then printed") << true;
    }
    void printedCompactPagesAreLetGoOnAHelper()
    {
        QFETCH(bool, shownFirst);
        StoredPages stored = StoredPages::fromList(numberedPages(2));
        QVERIFY(stored.compact(1));
        QVERIFY(stored.isCompact(1));
        QThread *goneOn = nullptr;
        const QString file = m_temp->filePath(QStringLiteral("compact.pdf"));
        {
            PageItemDesignIntf::Ptr read = stored.page(1);
            QObject::connect(read.data(), &QObject::destroyed, read.data(),
                             [&goneOn] { goneOn = QThread::currentThread(); }, Qt::DirectConnection);
            if (shownFirst) {
                PageDesignIntf shown;
                shown.addPageItem(read);
                shown.removeItem(read.data());
            }
            ReportEnginePrivate engine;
            auto printer = pdfPrinter(file);
            QVERIFY(engine.printPages(StoredPages::fromList({read}), printer.get()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(goneOn, 5000);
        QCOMPARE(goneOn == QThread::currentThread(), shownFirst);
        QCOMPARE(pdfPageCount(file), 1);
        QVERIFY(runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).contains(QStringLiteral("sheet 2")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_temp;
};

QTEST_MAIN(TestReportEnginePrint)
#include "tst_reportengine_print.moc"
