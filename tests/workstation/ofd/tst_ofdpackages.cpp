// Counting the documents and pages of OFD packages (hand-made ones, hostile ones, our own) and
// merging images into one package, read back with unzip and xmllint.
#include "ofdhelper.h"
#include "ofdtestsupport.h"
#include "ofdwriter.h"
#include "usertempdirs.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <QThreadPool>

#include <tiffio.h>
#include <unistd.h>

using namespace OfdTest;

namespace {

QByteArray ofdXml(const QStringList &docRoots, const QString &prefix = "ofd:")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\">"
                     "<ofd:DocBody>";
    for (const QString &root : docRoots)
        xml += QString("<%1DocRoot>%2</%1DocRoot>").arg(prefix, root).toUtf8();
    return xml + "</ofd:DocBody></ofd:OFD>";
}

QByteArray documentXml(int pages, int templates = 0, const QString &prefix = "ofd:")
{
    QByteArray xml = "<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:CommonData>";
    for (int i = 0; i < templates; ++i)
        xml += QString("<ofd:TemplatePage ID=\"%1\" BaseLoc=\"Tpls/Tpl_%1/Content.xml\"/>").arg(i).toUtf8();
    xml += "</ofd:CommonData><ofd:Pages>";
    for (int i = 0; i < pages; ++i)
        xml += QString("<%1Page ID=\"%2\" BaseLoc=\"Pages/Page_%2/Content.xml\"/>").arg(prefix).arg(i).toUtf8();
    return xml + "</ofd:Pages></ofd:Document>";
}

// A row for each writer of packages from images: the merge and the conversion.
void bothWriters()
{
    QTest::addColumn<bool>("merge");
    QTest::newRow("merge") << true;
    QTest::newRow("images to OFD") << false;
}

// The folder every package being counted is unpacked in, each into a folder of its own.
QString unpackedFolder()
{
    return vorn::userTempDir("ofd_temp");
}

// The folder of the one package being counted now; empty when there is not exactly one.
QString packageFolder()
{
    const QStringList runs = QDir(unpackedFolder()).entryList({"package-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    return runs.size() == 1 ? unpackedFolder() + '/' + runs.first() : QString();
}

} // namespace

class TestOfdPackages : public OfdTest::FolderTest
{
    Q_OBJECT

    // A TIFF of pages (LZW) with the strips of the damaged pages (0 the first), as their
    // directories place them, overwritten.
    bool damagedTiff(const QString &tiff, int pages, const QVector<int> &damaged)
    {
        int code = -1;
        QStringList arguments{"-size", "300x200"};
        for (int i = 0; i < pages; ++i)
            arguments << "plasma:fractal";
        runTool("convert", arguments + QStringList{"-compress", "LZW", tiff}, &code);
        if (code != 0)
            return false;
        QVector<QPair<uint64_t, uint64_t>> strips;
        TIFF *tif = TIFFOpen(QFile::encodeName(tiff).constData(), "r");
        for (int page : damaged) {
            uint64_t *offsets = nullptr;
            uint64_t *counts = nullptr;
            if (!tif || !TIFFSetDirectory(tif, tdir_t(page)) || !TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets)
                || !TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts))
                return false;
            for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tif); ++strip)
                strips.append({offsets[strip], counts[strip]});
        }
        if (tif)
            TIFFClose(tif);
        QFile file(tiff);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        for (const auto &strip : strips) {
            if (!file.seek(qint64(strip.first)) || file.write(QByteArray(int(strip.second), char(0xff))) != qint64(strip.second))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(makePage(path("a4.jpg"), 2480, 3508, 300, 300));
        QVERIFY(makePage(path("b.png"), 600, 400, 300, 200));
        QVERIFY(makePage(path("c.tif"), 300, 300, 150, 150));
        QVERIFY(makeNoise(path("noise.jpg")));
        QVERIFY(makeZeroDpiBmp(path("zero.bmp")));
        QVERIFY(QDir(m_dir.path()).mkpath("other"));
        QVERIFY(QFile::copy(path("b.png"), path("other/a4.jpg")));
    }

    void counting_data()
    {
        QTest::addColumn<Entries>("package");
        QTest::addColumn<QList<int>>("pages"); // per document, then pageCount of the next index
        const QByteArray twelve = documentXml(12, 2);
        QTest::newRow("two documents") << Entries{{"OFD.xml", ofdXml({"Doc_0/Document.xml", "Doc_1/Document.xml"})},
                                                  {"Doc_0/Document.xml", twelve},
                                                  {"Doc_1/Document.xml", documentXml(3)}}
                                       << QList<int>{12, 3, -1};
        QTest::newRow("document missing") << Entries{{"OFD.xml", ofdXml({"Doc_0/Document.xml"})}} << QList<int>{0, -1};
        QTest::newRow("document not xml") << Entries{{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                                                     {"Doc_0/Document.xml", "<ofd:Document"}}
                                          << QList<int>{0, -1};
        // Elements count by their local name, whatever prefix (or none) the writer used.
        QTest::newRow("other prefix") << Entries{{"OFD.xml", ofdXml({"Doc_0/Document.xml"}, "x:")},
                                                 {"Doc_0/Document.xml", twelve}}
                                      << QList<int>{12, -1};
        QTest::newRow("pages without prefix") << Entries{{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                                                         {"Doc_0/Document.xml", documentXml(4, 0, "")}}
                                              << QList<int>{4, -1};
        QTest::newRow("no prefix anywhere") << Entries{{"OFD.xml", QByteArray("<OFD xmlns=\"http://www.ofdspec.org/2016\"><DocBody>"
                                                                              "<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></OFD>")},
                                                       {"Doc_0/Document.xml", documentXml(3, 0, "")}}
                                            << QList<int>{3, -1};
        // Locations from the package's root, as some writers give them.
        QTest::newRow("absolute root") << Entries{{"OFD.xml", ofdXml({"/Doc_0/Document.xml"})},
                                                  {"Doc_0/Document.xml", documentXml(2)}}
                                       << QList<int>{2, -1};
        // Elements nested far deeper than any document: read without a tree, so without the stack.
        QTest::newRow("deeply nested") << Entries{{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                                                  {"Doc_0/Document.xml", QByteArray("<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"P\"/>")
                                                                             + QByteArray("<a>").repeated(50000) + QByteArray("</a>").repeated(50000)
                                                                             + "</ofd:Pages></ofd:Document>"}}
                                       << QList<int>{1, -1};
        QTest::newRow("no OFD.xml") << Entries{{"Doc_0/Document.xml", twelve}} << QList<int>{-1};
        // Document locations outside the package count as missing; an absolute one is taken from
        // the package's root and stays inside it.
        QTest::newRow("roots leading out") << Entries{{"OFD.xml", ofdXml({"../../Document.xml", "/etc/Document.xml",
                                                                          "/../Document.xml", "Doc_0/../Doc_0/Document.xml"})},
                                                      {"Doc_0/Document.xml", documentXml(2)}}
                                           << QList<int>{0, 2, -1};
    }
    void counting()
    {
        QFETCH(Entries, package);
        QFETCH(QList<int>, pages);
        const QString file = path(QString("count-%1.ofd").arg(QTest::currentDataTag()));
        QVERIFY(makeZip(file, package));
        OFDHelper helper(file);
        QCOMPARE(helper.documentCount(), pages.size() - 1);
        QCOMPARE(helper.pageCount(-1), -1);
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(helper.pageCount(i), pages.at(i));
        QCOMPARE(helper.pageCount(0), pages.first()); // answered again, from memory or by reading again
    }

    void notAZipHasNoDocuments()
    {
        QFile file(path("plain.ofd"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just some text, not a package");
        file.close();
        LogCapture log;
        OFDHelper helper(path("plain.ofd"));
        QCOMPARE(helper.documentCount(), 0);
        QCOMPARE(helper.pageCount(0), -1);
        QVERIFY(log.contains("can't read ofd"));
        QVERIFY(log.contains("解压失败!"));
    }

    // A package that lacks its document is not counted with the parts the previous one left.
    void previousPackageLeavesNothingToCount()
    {
        QVERIFY(makeZip(path("full.ofd"), {{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                                           {"Doc_0/Document.xml", documentXml(5)}}));
        QVERIFY(makeZip(path("hollow.ofd"), {{"OFD.xml", ofdXml({"Doc_0/Document.xml"})}}));
        OFDHelper full(path("full.ofd"));
        QCOMPARE(full.pageCount(0), 5);
        OFDHelper hollow(path("hollow.ofd"));
        QCOMPARE(hollow.documentCount(), 1);
        QCOMPARE(hollow.pageCount(0), 0);
        QVERIFY(QFileInfo(unpackedFolder()).isDir());
        QVERIFY(vorn::isOwnDirectory(unpackedFolder()));
    }

    void entriesLeadingOutWriteNothingOutside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("outside");
        QTest::newRow("parent") << "../escaped.txt" << unpackedFolder() + "/escaped.txt";
        QTest::newRow("deeper") << "Doc_0/../../../escaped2.txt" << QFileInfo(unpackedFolder()).path() + "/escaped2.txt";
        const QString absolute = path("absolute.txt");
        QTest::newRow("absolute") << absolute << absolute;
    }
    void entriesLeadingOutWriteNothingOutside()
    {
        QFETCH(QString, name);
        QFETCH(QString, outside);
        const QString file = path("hostile.ofd");
        QVERIFY(makeZip(file, {{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                               {name, "planted"},
                               {"Doc_0/Document.xml", documentXml(1)}}));
        LogCapture log;
        OFDHelper helper(file);
        QVERIFY(!QFile::exists(QDir::cleanPath(outside)));
        QVERIFY2(log.contains("提取条目失败："), qPrintable(log.lines().join('\n')));
        QCOMPARE(helper.documentCount(), 0);
    }

    // A white page stored raw deflates a thousandfold, as far as deflate goes: such a package
    // reads back.
    void rawPagesReadBack()
    {
        const QString file = path("raw.ofd");
        QVERIFY(makeZip(file, {{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                               {"Doc_0/Document.xml", documentXml(1)},
                               {"Doc_0/Res/zeros.bin", QByteArray(64 << 20, '\0')}}));
        QVERIFY(QFileInfo(file).size() < (1 << 20));
        OFDHelper helper(file);
        QCOMPARE(helper.documentCount(), 1);
        QCOMPARE(helper.pageCount(0), 1);
        QCOMPARE(QFileInfo(packageFolder() + "/Doc_0/Res/zeros.bin").size(), qint64(64 << 20));
    }

    // A zip bomb whose entries all share one stream of data: its declared sizes add up to far
    // more than the file could hold.
    void zipBombIsRefused()
    {
        const QString file = path("bomb.ofd");
        QVERIFY(makeZip(file, {{"OFD.xml", ofdXml({"Doc_0/Document.xml"})},
                               {"Doc_0/Document.xml", documentXml(1)},
                               {"Doc_0/Res/zeros.bin", QByteArray(64 << 20, '\0')}}));
        QVERIFY(makeOverlappingBomb(file, "Doc_0/Res/zeros.bin", 40));
        LogCapture log;
        OFDHelper helper(file);
        QCOMPARE(helper.documentCount(), 0);
        QVERIFY(log.contains("can't read ofd"));
        QVERIFY(!packageFolder().isEmpty());
        QVERIFY(!QFile::exists(packageFolder() + "/Doc_0/Res/zeros.bin"));
    }

    void ownPackagesAreCounted()
    {
        OfdWriter writer;
        for (int i = 0; i < 11; ++i)
            writer.addImage(writer.addPage(QRectF()), {path("c.tif"), QRectF(0, 0, 20, 20)});
        QVERIFY(writer.write(path("written.ofd"), nullptr));
        QCOMPARE(OFDHelper(path("written.ofd")).pageCount(0), 11);
        QVERIFY(OFDHelper::mergeImagesToOfd({path("a4.jpg"), path("b.png")}, path("merged2.ofd")));
        OFDHelper merged(path("merged2.ofd"));
        QCOMPARE(merged.documentCount(), 1);
        QCOMPARE(merged.pageCount(0), 2);
    }

    void mergeGivesIdsAndBoxes()
    {
        const QString out = path("merged.ofd");
        QVERIFY2(OFDHelper::mergeImagesToOfd({path("a4.jpg"), path("b.png"), path("c.tif")}, out),
                 qPrintable(OFDHelper::lastError));
        const QDomDocument document = xmlPart(out, "Doc_0/Document.xml");
        QCOMPARE(elements(document, "ofd:MaxUnitID").first().text(), QString("12"));
        QCOMPARE(elements(document, "ofd:PhysicalBox").first().text(), QString("0 0 210 297"));
        QCOMPARE(elements(document, "ofd:PublicRes").size(), 0);
        const QList<QDomElement> pages = elements(document, "ofd:Page");
        QCOMPARE(pages.size(), 3);
        const QList<QDomElement> media = elements(xmlPart(out, "Doc_0/DocumentRes.xml"), "ofd:MultiMedia");
        // A TIFF, which readers do not show, as a PNG of its pixels named after it.
        const QStringList names = {"a4.jpg", "b.png", "c.png"};
        const QStringList sources = {"a4.jpg", "b.png", "c.tif"};
        const QStringList formats = {"JPEG", "PNG", "PNG"};
        // 2480 x 3508 px at 300 dpi is 209.973 x 297.011 mm; 600 x 400 px at 300 x 200 dpi; 300 px
        // at 150 dpi.
        const QStringList boxes = {"0 0 209.97 297.01", "0 0 50.8 50.8", "0 0 50.8 50.8"};
        const QStringList ctms = {"209.97 0 0 297.01 0 0", "50.8 0 0 50.8 0 0", "50.8 0 0 50.8 0 0"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages.at(i).attribute("ID"), QString::number(i + 1));
            QCOMPARE(pages.at(i).attribute("BaseLoc"), QString("Pages/Page_%1/Content.xml").arg(i));
            QCOMPARE(media.at(i).attribute("ID"), QString::number(i + 4));
            QCOMPARE(media.at(i).attribute("Format"), formats.at(i));
            QCOMPARE(media.at(i).firstChildElement("ofd:MediaFile").text(), names.at(i));
            if (i < 2) {
                QCOMPARE(part(out, "Doc_0/Res/" + names.at(i)), fileBytes(path(sources.at(i))));
            } else {
                const QString stored = storedAsPngOf(part(out, "Doc_0/Res/" + names.at(i)), path(sources.at(i)));
                QVERIFY2(stored.isEmpty(), qPrintable(stored));
            }
            const QDomDocument content = xmlPart(out, QString("Doc_0/Pages/Page_%1/Content.xml").arg(i));
            QCOMPARE(elements(content, "ofd:PhysicalBox").first().text(), boxes.at(i));
            QCOMPARE(elements(content, "ofd:Layer").first().attribute("ID"), QString::number(i + 7));
            const QDomElement image = elements(content, "ofd:ImageObject").first();
            QCOMPARE(image.attribute("ID"), QString::number(i + 10));
            QCOMPARE(image.attribute("ResourceID"), QString::number(i + 4));
            QCOMPARE(image.attribute("Boundary"), boxes.at(i));
            QCOMPARE(image.attribute("CTM"), ctms.at(i));
        }
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$")
                    .match(elements(xmlPart(out, "OFD.xml"), "ofd:DocID").first().text())
                    .hasMatch());
        // Files only, no folder entries.
        QVERIFY(entries(out).filter(QRegularExpression("/$")).isEmpty());
        QCOMPARE(entries(out).size(), 3 + 3 + 3);
        QString complaint;
        QVERIFY2(wellFormed(out, &complaint), qPrintable(complaint));
    }

    // A page stored recoded never takes the name of a picture stored as it is, whichever comes
    // first: b.tif stored as a PNG beside b.png (and a page of a multi-page file beside a file of
    // that page's name) gets a name of its own, and every picture is the page it stands for.
    void recodedPicturesHaveNamesOfTheirOwn_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("recoded after") << QStringList{"b.png", "named/b.tif"} << QStringList{"b.png", "b-2.png"};
        QTest::newRow("recoded before") << QStringList{"named/b.tif", "b.png"} << QStringList{"b-2.png", "b.png"};
        QTest::newRow("page of a multi-page file")
            << QStringList{"named/two.tif", "named/two_2.png"} << QStringList{"two_1.png", "two_2-2.png", "two_2.png"};
    }
    void recodedPicturesHaveNamesOfTheirOwn()
    {
        QFETCH(QStringList, images);
        QFETCH(QStringList, names);
        QVERIFY(QDir(m_dir.path()).mkpath("named"));
        QFile::remove(path("named/b.tif"));
        QVERIFY(QFile::copy(path("c.tif"), path("named/b.tif")));
        int code = -1;
        OfdPeer::runTool("tiffcp", {path("c.tif"), path("c.tif"), path("named/two.tif")}, &code);
        QCOMPARE(code, 0);
        QFile::remove(path("named/two_2.png"));
        QVERIFY(QFile::copy(path("b.png"), path("named/two_2.png")));
        QStringList pages;
        for (const QString &image : images) {
            const int count = image.endsWith("two.tif") ? 2 : 1;
            for (int i = 0; i < count; ++i)
                pages << image + QStringLiteral("#%1").arg(i);
        }
        QStringList files;
        for (const QString &image : images)
            files << path(image);
        const QString out = path("named.ofd");
        QVERIFY2(OFDHelper::mergeImagesToOfd(files, out), qPrintable(OFDHelper::lastError));
        const QList<QDomElement> media = elements(xmlPart(out, "Doc_0/DocumentRes.xml"), "ofd:MultiMedia");
        QCOMPARE(media.size(), names.size());
        for (int i = 0; i < media.size(); ++i) {
            QCOMPARE(media.at(i).firstChildElement("ofd:MediaFile").text(), names.at(i));
            const QString source = path(pages.at(i).section('#', 0, 0));
            const QByteArray stored = part(out, "Doc_0/Res/" + names.at(i));
            if (source.endsWith(".png")) {
                QCOMPARE(stored, fileBytes(source));
            } else {
                const QString differs = storedAsPngOf(stored, source, pages.at(i).section('#', 1).toInt());
                QVERIFY2(differs.isEmpty(), qPrintable(differs));
            }
        }
    }

    void failedMergeWritesNothing_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty list") << QStringList() << "不存在图片";
        QTest::newRow("unreadable second") << QStringList{"a4.jpg", "noise.jpg"}
                                           << "第2页无法读取：%1/noise.jpg（不是可读取的图像）";
        QTest::newRow("missing") << QStringList{"gone.png"} << "复制图片失败（文件不存在或重名）：%1/gone.png";
        QTest::newRow("repeated name") << QStringList{"a4.jpg", "other/a4.jpg"}
                                       << "复制图片失败（文件不存在或重名）：%1/other/a4.jpg";
    }
    void failedMergeWritesNothing()
    {
        QFETCH(QStringList, images);
        QFETCH(QString, error);
        for (QString &image : images)
            image = path(image);
        const QString out = path("failed.ofd");
        OFDHelper::lastError.clear();
        QVERIFY(!OFDHelper::mergeImagesToOfd(images, out));
        QCOMPARE(OFDHelper::lastError, error.contains("%1") ? error.arg(m_dir.path()) : error);
        QVERIFY(!QFile::exists(out));
    }

    // Pictures (JPEG and PNG, and TIFF pages recoded as PNG) are compressed already: both writers
    // store them as they are, and deflate the parts, whose text deflate shrinks.
    void picturesAreStoredAndPartsDeflated_data() { bothWriters(); }
    void picturesAreStoredAndPartsDeflated()
    {
        QFETCH(bool, merge);
        const QString out = path("methods.ofd");
        const QStringList images{path("a4.jpg"), path("b.png"), path("c.tif")};
        QString failure;
        QVERIFY2(merge ? OFDHelper::mergeImagesToOfd(images, out, &failure) : OFDHelper::imagesToOfd(images, out, &failure),
                 qPrintable(failure));
        // zipinfo's short listing: the sixth column is the entry's method ("stor" or "defN").
        int pictures = 0;
        int parts = 0;
        for (const QString &line : QString::fromUtf8(runTool("unzip", {"-Z", "-s", out})).split('\n')) {
            const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
            if (columns.size() < 9 || !columns.first().startsWith('-'))
                continue;
            const QString name = columns.last();
            if (name.startsWith("Doc_0/Res/")) {
                QVERIFY2(columns.at(5) == "stor", qPrintable(line));
                ++pictures;
            } else if (name.endsWith(".xml")) {
                QVERIFY2(columns.at(5).startsWith("def"), qPrintable(line));
                ++parts;
            }
        }
        QCOMPARE(pictures, 3);
        QVERIFY(parts >= 5);
        QString complaint;
        QVERIFY2(wellFormed(out, &complaint), qPrintable(complaint));
    }

    // Files go into a package through the one helper that chooses how each is stored: no source
    // of the workstation adds a file to a zip writer of a package itself.
    void everyEntryGoesThroughTheOneHelper()
    {
        const QString root = QDir::cleanPath(QStringLiteral(VORN_TEST_SOURCE_DIR "/../../.."));
        QDirIterator sources(root + "/workstation", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        static const QRegularExpression writer(QStringLiteral("QZipWriter\\s*[&*]?\\s*(\\w+)\\s*[(;,)=]"));
        QStringList around;
        int searched = 0;
        while (sources.hasNext()) {
            const QString file = sources.next();
            const QString relative = QDir(root).relativeFilePath(file);
            if (relative == "workstation/ofd/ofdpackage.cpp")
                continue;
            QFile source(file);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            ++searched;
            if (text.contains(QRegularExpression("zip\\(\\)\\s*\\.\\s*addFile\\s*\\(")))
                around << relative + ": zip().addFile";
            QRegularExpressionMatchIterator names = writer.globalMatch(text);
            while (names.hasNext()) {
                const QString name = names.next().captured(1);
                if (text.contains(QRegularExpression("\\b" + name + "\\s*(\\.|->)\\s*addFile\\s*\\(")))
                    around << relative + ": " + name + ".addFile";
            }
        }
        QVERIFY(searched > 100);
        QVERIFY2(around.isEmpty(), qPrintable(around.join('\n')));
    }

    // A TIFF whose second page has damaged strips fails with that page named, each time it is
    // converted, on one worker that decodes every page: a failed page leaves nothing behind that
    // refuses the sound pages of the next conversion of the same file.
    void damagedPageIsNamedEachTime_data() { bothWriters(); }
    void damagedPageIsNamedEachTime()
    {
        QFETCH(bool, merge);
        const QString tiff = path("second-damaged.tif");
        if (!QFile::exists(tiff))
            QVERIFY(damagedTiff(tiff, 2, {1}));
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        for (int run = 0; run < 3; ++run) {
            const QString out = path("damaged-second.ofd");
            QString failure;
            const bool written = merge ? OFDHelper::mergeImagesToOfd({tiff}, out, &failure)
                                       : OFDHelper::imagesToOfd({tiff}, out, &failure);
            QVERIFY(!written);
            QVERIFY2(failure.startsWith(QStringLiteral("第2页无法读取：") + tiff), qPrintable(failure));
            QVERIFY(!QFile::exists(out));
        }
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }

    // The first damaged page is the one named, whatever order the pictures are made and stored in
    // (a package's pictures are named Image_1, Image_10, ..., Image_2, ...), on as many workers as
    // there are: pages 2 and 10 of a TIFF, or a damaged TIFF page before a file that is no image.
    void firstDamagedPageIsNamed_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("named");
        for (bool merge : {true, false}) {
            const QString way = merge ? "merge: " : "images to OFD: ";
            QTest::newRow(qPrintable(way + "pages 2 and 10")) << merge << QStringList{"twelve.tif"} << "第2页无法读取：%1/twelve.tif";
            QTest::newRow(qPrintable(way + "page 10, then no image"))
                << merge << QStringList{"twelve-10.tif", "noise.jpg"} << "第10页无法读取：%1/twelve-10.tif";
        }
    }
    void firstDamagedPageIsNamed()
    {
        QFETCH(bool, merge);
        QFETCH(QStringList, files);
        QFETCH(QString, named);
        if (!QFile::exists(path("twelve.tif")))
            QVERIFY(damagedTiff(path("twelve.tif"), 12, {1, 9}));
        if (!QFile::exists(path("twelve-10.tif")))
            QVERIFY(damagedTiff(path("twelve-10.tif"), 12, {9}));
        for (QString &file : files)
            file = path(file);
        const QString out = path("first-damaged.ofd");
        QString failure;
        const bool written = merge ? OFDHelper::mergeImagesToOfd(files, out, &failure)
                                   : OFDHelper::imagesToOfd(files, out, &failure);
        QVERIFY(!written);
        QVERIFY2(failure.startsWith(named.arg(m_dir.path())), qPrintable(failure));
        QVERIFY(!QFile::exists(out));
    }

    // A file of the package that cannot be read fails the packaging instead of being left out.
    void fileLeftOutFailsThePackage()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath("Doc_0/Res"));
        QFile good(folder.filePath("Doc_0/Res/good.txt"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("page");
        good.close();
        // A file that cannot be read: one without read rights, or for root (who reads anything
        // else) a kernel setting that is write-only for everybody.
        const QString bad = folder.filePath("Doc_0/Res/bad.jpg");
        if (::getuid() == 0) {
            QVERIFY(QFile::exists("/proc/sys/vm/drop_caches"));
            QVERIFY(QFile::link("/proc/sys/vm/drop_caches", bad));
        } else {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("picture");
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        }
        QVERIFY(!QFile(bad).open(QIODevice::ReadOnly));

        QBuffer zipped;
        zipped.open(QIODevice::WriteOnly);
        QZipWriter zip(&zipped);
        LogCapture log;
        QVERIFY(!OFDHelper::addFolderToZip(zip, folder.path(), folder.path()));
        zip.close();
        QVERIFY(log.contains("Failed to open file:"));
        QVERIFY(QFile::remove(bad));
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        QZipWriter whole(&again);
        QVERIFY(OFDHelper::addFolderToZip(whole, folder.path(), folder.path()));
    }
};

OFD_TEST_MAIN(TestOfdPackages)
#include "tst_ofdpackages.moc"
