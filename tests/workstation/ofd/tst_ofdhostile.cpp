// Hostile packages through the whole OFD reading path (package reader, counting, reading model,
// scene and every page of every document), each in a process of its own that must end normally
// within ten seconds of processor time, its peak memory under 1 GB: packages of deeply nested
// elements, of a page of 20,001 picture objects, of 20,000 signatures and stamps, and the inputs
// kept from fuzzing (fixtures/hostile/). The program runs itself on each package (--open). A table of the reading
// model's limits gives each a package past it: refused or drawn up to it, within the same bounds,
// with the limit named in the log (--open-ends: the first and last page of each document).
#include "boundedrun.h"
#include "ofdfile.h"
#include "ofdgraphicsscene.h"
#include "ofdhelper.h"
#include "ofdviewfixtures.h"

#include <QBuffer>

#include <zlib.h>
#include <QDirIterator>

#include "processlist.h"

using namespace OfdTest;
using namespace OfdViewFixture;

namespace {

// Opens the package as the workstation does and shows every page (or, for a package of many, the
// first and the last of each document), each painted as the view paints it; prints the peak
// memory in KB.
int openEverything(const QString &file, bool ends)
{
    OFDHelper counter(file);
    qint64 counted = 0;
    for (int i = 0; i < counter.documentCount(); ++i)
        counted += counter.pageCount(i);
    printf("counted %d documents, %lld pages\n", counter.documentCount(), counted);
    OfdGraphicsScene scene;
    if (scene.loadFile(file)) {
        for (int d = 0; d < scene.documentCount(); ++d) {
            scene.showDocument(d);
            for (int p = 0; p < scene.pageCount(); ++p) {
                if (ends && p > 0 && p < scene.pageCount() - 1)
                    p = scene.pageCount() - 1;
                scene.goToPage(p);
                QImage shown(200, 280, QImage::Format_ARGB32);
                QPainter painter(&shown);
                scene.render(&painter);
            }
            printf("document %d: %d pages, %d signatures\n", d, scene.pageCount(), int(scene.file()->signatures(d).size()));
        }
    }
    // The process's own peak (getrusage would report the larger test process it was forked from).
    printf("peak %ld\n", long(vorn::peakMemoryMiB() * 1024));
    return 0;
}

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

QString pathObjects(int count, int firstId)
{
    QString objects;
    for (int i = 0; i < count; ++i)
        objects += QString("<ofd:PathObject ID=\"%1\" Boundary=\"0 0 10 10\"><ofd:AbbreviatedData>M 0 0 L 5 5"
                           "</ofd:AbbreviatedData></ofd:PathObject>").arg(firstId + i);
    return objects;
}

QString attributes(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString(" a%1=\"1\"").arg(i);
    return text;
}

// A page of one picture and the given image objects over it.
Entries picturePage(const QString &objects)
{
    QImage picture(1240, 1754, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    Entries entries = package({contentXml(objects)}, QString(), QString(),
                              "<ofd:MultiMedias><ofd:MultiMedia ID=\"9\" Type=\"Image\"><ofd:MediaFile>page.png</ofd:MediaFile>"
                              "</ofd:MultiMedia></ofd:MultiMedias>");
    entries << qMakePair(QString("Doc_0/Res/page.png"), png);
    return entries;
}

// A PNG of one colour, width x height RGB pixels, written a row at a time: a picture within the
// page limits far larger than the viewer shows, in under a megabyte.
QByteArray blankPng(int width, int height)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out;
        out.append(char(data.size() >> 24)).append(char(data.size() >> 16)).append(char(data.size() >> 8)).append(char(data.size()));
        const QByteArray body = QByteArray(type) + data;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        return out + body + QByteArray(1, char(crc >> 24)) + char(crc >> 16) + char(crc >> 8) + char(crc);
    };
    QByteArray header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = char(width >> (24 - 8 * i));
        header[4 + i] = char(height >> (24 - 8 * i));
    }
    header[8] = 8; // bits a sample
    header[9] = 2; // RGB
    QByteArray pixels;
    z_stream stream{};
    deflateInit(&stream, 1);
    const QByteArray row(1 + 3 * width, 0);
    QByteArray buffer(1 << 20, 0);
    for (int y = 0; y <= height; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = y < height ? uInt(row.size()) : 0;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, y < height ? Z_NO_FLUSH : Z_FINISH);
            pixels.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", pixels) + chunk("IEND", QByteArray());
}

// A document listing the given pages, all over one content file.
Entries manyPages(int count)
{
    QByteArray pages;
    pages.reserve(count * 56);
    for (int i = 0; i < count; ++i)
        pages += "<ofd:Page ID=\"" + QByteArray::number(i + 1) + "\" BaseLoc=\"Pages/Page_1/Content.xml\"/>";
    Entries entries = package({contentXml(pathObjects(1, 5))});
    entries[1].second.replace(QByteArray("<ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_1/Content.xml\"/>"), pages);
    return entries;
}

} // namespace

class TestOfdHostile : public OfdTest::FolderTest
{
    Q_OBJECT

    // Runs the package through the reading path in a process of its own; the log it wrote.
    QByteArray holds(const QString &file, const char *mode = "--open")
    {
        QByteArray log;
        holdsWithLog(file, mode, &log);
        return log;
    }
    void holdsWithLog(const QString &file, const char *mode, QByteArray *log)
    {
        const BoundedRun::Result run = BoundedRun::run(QCoreApplication::applicationFilePath(), {mode, file});
        *log = run.output;
        QVERIFY2(run.ended, qPrintable(QStringLiteral("%1 still open after %2 ms of processor time, %3 ms in all")
                                           .arg(file)
                                           .arg(run.cpuMilliseconds)
                                           .arg(run.milliseconds)));
        QVERIFY(run.normalExit);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.peakKb > 0 && run.peakKb < (1 << 20), qPrintable(QString("%1 KB at peak").arg(run.peakKb)));
        qInfo("%s: %lld ms (%lld ms of processor time), %lld KB at peak", qPrintable(QFileInfo(file).fileName()),
              run.milliseconds, run.cpuMilliseconds, run.peakKb);
    }

    QString zipped(const QString &name, const Entries &entries)
    {
        const QString file = path(name);
        return makeZip(file, entries) ? file : QString();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // 50,000 nested elements in every part: nothing reads them by recursion.
    void deeplyNestedElements()
    {
        Entries entries = package({contentXml(QString::fromLatin1(nested(50000)))});
        entries[0].second = ofdXml().replace("</ofd:DocBody>", nested(50000) + "</ofd:DocBody>");
        entries[1].second.replace("</ofd:Pages>", nested(50000) + "</ofd:Pages>");
        const QString file = zipped("nested.ofd", entries);
        QVERIFY(QFileInfo(file).size() < 64 * 1024);
        holds(file);
    }

    // One page of 20,001 objects over one picture.
    void twentyThousandPictures()
    {
        QImage picture(1240, 1754, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(path("page.png")));
        QString objects;
        for (int i = 0; i < 20001; ++i)
            objects += QString("<ofd:ImageObject ID=\"%1\" Boundary=\"0 0 210 297\" CTM=\"210 0 0 297 0 0\" ResourceID=\"9\"/>").arg(i + 10);
        Entries entries = package({contentXml(objects)}, QString(), QString(),
                                  "<ofd:MultiMedias><ofd:MultiMedia ID=\"9\" Type=\"Image\"><ofd:MediaFile>page.png</ofd:MediaFile>"
                                  "</ofd:MultiMedia></ofd:MultiMedias>");
        entries << qMakePair(QString("Doc_0/Res/page.png"), fileBytes(path("page.png")));
        holds(zipped("pictures.ofd", entries));
    }

    // 20,000 signatures naming one signature file, and one signature of 20,000 stamps, each with a
    // seal package to draw.
    void twentyThousandSignatures_data()
    {
        QTest::addColumn<int>("signatures");
        QTest::addColumn<int>("stamps");
        QTest::newRow("signatures") << 20000 << 1;
        QTest::newRow("stamps") << 1 << 20000;
    }
    void twentyThousandSignatures()
    {
        QFETCH(int, signatures);
        QFETCH(int, stamps);
        const QString seal = zipped("seal.ofd", package({contentXml(filledRect(5, QRectF(0, 0, 40, 40), "255 0 0"))}));
        QByteArray list = "<ofd:Signatures xmlns:ofd=\"http://www.ofdspec.org/2016\">";
        for (int i = 0; i < signatures; ++i)
            list += QString("<ofd:Signature ID=\"%1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>").arg(i + 1).toUtf8();
        list += "</ofd:Signatures>";
        QString annotations;
        for (int i = 0; i < stamps; ++i)
            annotations += QString("<ofd:StampAnnot ID=\"%1\" PageRef=\"1\" Boundary=\"20 20 40 40\"/>").arg(i + 1);
        Entries entries = package({contentXml("")});
        entries[0].second = ofdXml("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml");
        entries << qMakePair(QString("Doc_0/Signs/Signatures.xml"), list)
                << qMakePair(QString("Doc_0/Signs/Sign_0/Signature.xml"), signatureXml(annotations))
                << qMakePair(QString("Doc_0/Signs/Sign_0/SignedValue.dat"), derSealValue(fileBytes(seal)));
        holds(zipped(QString("signatures-%1.ofd").arg(QTest::currentDataTag()), entries));
    }

    // 20,001 objects over one picture, each of its own size: the page's pictures stay bounded.
    void twentyThousandPicturesOfEverySize()
    {
        QString objects;
        for (int i = 0; i < 20001; ++i)
            objects += QString("<ofd:ImageObject ID=\"%1\" Boundary=\"0 0 %2 %3\" ResourceID=\"9\"/>")
                           .arg(i + 10).arg(100 + i * 0.01, 0, 'f', 2).arg(150 + i * 0.01, 0, 'f', 2);
        const QByteArray log = holds(zipped("pictures-sized.ofd", picturePage(objects)), "--open-ends");
        QVERIFY2(log.contains("一页的图片面积超出上限（33554432 像素）"), log.right(2000).constData());
    }

    // A package of 200,000 pages over one content file opens at once; its first and last page show.
    void twoHundredThousandPages()
    {
        const QString file = zipped("pages.ofd", manyPages(200000));
        QVERIFY(QFileInfo(file).size() < 1024 * 1024);
        const QByteArray log = holds(file, "--open-ends");
        QVERIFY2(log.contains("document 0: 200000 pages"), log.right(2000).constData());
    }

    // Parts a package names over and over: each read once, within the bounds of one package;
    // the counter counts a document as often as it is named.
    void partsNamedAgain_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("unexpected");

        const Entries pages = manyPages(20000);
        const QByteArray body = "<ofd:DocBody><ofd:DocInfo><ofd:DocID>a</ofd:DocID></ofd:DocInfo>"
                                "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>";
        Entries bodies = pages;
        bodies[0].second = "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\">" + body.repeated(20000) + "</ofd:OFD>";
        QTest::newRow("a document of 20,000 bodies")
            << bodies << QStringList{"counted 20000 documents, 400000000 pages", "document 0: 20000 pages"}
            << QStringList{"document 1:"};
        Entries roots = pages;
        roots[0].second = "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:DocBody>"
                          + QByteArray("<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>").repeated(50000) + "</ofd:DocBody></ofd:OFD>";
        QTest::newRow("a document of 50,000 roots")
            << roots << QStringList{"counted 50000 documents, 1000000000 pages", "document 0: 20000 pages"}
            << QStringList{"document 1:"};

        // 300 documents of their own, each naming one resource file of 4 MB.
        Entries shared = package({contentXml(pathObjects(1, 5))});
        QByteArray list = "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\">";
        for (int i = 0; i < 300; ++i) {
            list += QByteArray(body).replace("Document.xml", "Document_" + QByteArray::number(i) + ".xml");
            shared << qMakePair(QString("Doc_0/Document_%1.xml").arg(i), shared.at(1).second);
        }
        shared[0].second = list + "</ofd:OFD>";
        shared[2].second = resXml("<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"" + QString(4 << 20, QLatin1Char('f')) + "\"/></ofd:Fonts>");
        QTest::newRow("a resource file of 300 documents")
            << shared << QStringList{"counted 300 documents, 300 pages", "document 299: 1 pages", "资源文件合计过大（超过 67108864 字节）"}
            << QStringList{"document 300:"};

        // 1,000 signatures naming one signature file of 20,000 stamps.
        QByteArray signatures = "<ofd:Signatures xmlns:ofd=\"http://www.ofdspec.org/2016\">";
        for (int i = 0; i < 1000; ++i)
            signatures += QString("<ofd:Signature ID=\"%1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>").arg(i + 1).toUtf8();
        Entries signed_ = package({contentXml("")});
        signed_[0].second = ofdXml("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml");
        signed_ << qMakePair(QString("Doc_0/Signs/Signatures.xml"), signatures + "</ofd:Signatures>")
                << qMakePair(QString("Doc_0/Signs/Sign_0/Signature.xml"),
                             signatureXml(QString("<ofd:StampAnnot ID=\"1\" PageRef=\"1\" Boundary=\"20 20 40 40\"/>").repeated(20000)))
                << qMakePair(QString("Doc_0/Signs/Sign_0/SignedValue.dat"), QByteArray("\x30\x03\x04\x01\x00", 5));
        QTest::newRow("a signature file of 1,000 signatures")
            << signed_ << QStringList{"document 0: 1 pages, 1 signatures"} << QStringList();
    }
    void partsNamedAgain()
    {
        QFETCH(Entries, entries);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, unexpected);
        const QString file = zipped(QString("again-%1.ofd").arg(QTest::currentDataTag()).replace(' ', '-'), entries);
        QVERIFY2(QFileInfo(file).size() < 4 * 1024 * 1024, qPrintable(QString::number(QFileInfo(file).size())));
        const QString log = QString::fromUtf8(holds(file, "--open-ends"));
        for (const QString &line : expected)
            QVERIFY2(log.contains(line), qPrintable(line + "\n" + log.right(2000)));
        for (const QString &line : unexpected)
            QVERIFY2(!log.contains(line), qPrintable(line + "\n" + log.right(2000)));
    }

    // A page of 20,000 objects each as large as the page, or far larger under its transformation.
    void objectsAsLargeAsThePage_data()
    {
        QTest::addColumn<QString>("object");
        QTest::newRow("texts over the page")
            << "<ofd:TextObject ID=\"%1\" Boundary=\"0 0 210 297\" Font=\"1\" Size=\"5\"><ofd:TextCode X=\"0\" Y=\"5\">档</ofd:TextCode></ofd:TextObject>";
        QTest::newRow("outlines a millionfold")
            << "<ofd:PathObject ID=\"%1\" Boundary=\"0 0 10 10\" CTM=\"1e6 0 0 1e6 0 0\"><ofd:AbbreviatedData>M 0 0 L 1 1</ofd:AbbreviatedData></ofd:PathObject>";
    }
    void objectsAsLargeAsThePage()
    {
        QFETCH(QString, object);
        QString objects;
        for (int i = 0; i < 20000; ++i)
            objects += object.arg(i + 10);
        const QByteArray log = holds(zipped(QString("large-%1.ofd").arg(QString(QTest::currentDataTag()).replace(' ', '-')),
                                            package({contentXml(objects)})),
                                     "--open-ends");
        QVERIFY2(log.contains("document 0: 1 pages"), log.right(2000).constData());
    }

    // Pages of any size the package claims, its own or its document's: shown on paper that takes
    // no memory of its own.
    void pagesOfAnySize_data()
    {
        QTest::addColumn<QString>("pageBox");
        QTest::addColumn<QString>("documentBox");
        QTest::newRow("a page of four and a half metres square") << "0 0 4500 4500" << "0 0 100 100";
        QTest::newRow("a document of five metres square") << QString() << "0 0 5000 5000";
        QTest::newRow("a page of a kilometre") << "0 0 1000000 300" << "0 0 100 100";
    }
    void pagesOfAnySize()
    {
        QFETCH(QString, pageBox);
        QFETCH(QString, documentBox);
        const QString head = pageBox.isEmpty() ? QString() : "<ofd:Area><ofd:PhysicalBox>" + pageBox + "</ofd:PhysicalBox></ofd:Area>";
        Entries entries = package({contentXml(filledRect(3, QRectF(10, 10, 50, 50), "255 0 0"), head)});
        entries[1].second.replace("<ofd:PhysicalBox>0 0 100 100</ofd:PhysicalBox>", "<ofd:PhysicalBox>" + documentBox.toUtf8() + "</ofd:PhysicalBox>");
        const QByteArray log = holds(zipped(QString("page-%1.ofd").arg(QString(QTest::currentDataTag()).replace(' ', '-')), entries), "--open-ends");
        QVERIFY2(log.contains("document 0: 1 pages"), log.right(2000).constData());
    }

    // Each limit of the reading model, passed by a package: refused or drawn up to it, the
    // limit named in the log.
    void limitsOfTheReadingModel_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("limit");

        QTest::newRow("nesting") << package({contentXml(QString::fromLatin1(nested(100001)))})
                                 << "XML嵌套过深（超过 100000 层）";
        QTest::newRow("attributes of one element")
            << package({contentXml("<ofd:PathObject ID=\"3\"" + attributes(200000) + "/>")})
            << "XML元素的属性过多（一个元素超过 256 个）";
        QString wide;
        for (int i = 0; i < 16000; ++i)
            wide += "<ofd:PathObject ID=\"3\"" + attributes(255) + "/>";
        QTest::newRow("attributes of many elements") << package({contentXml(wide)}) << "XML元素的属性合计过多";
        QTest::newRow("document type") << package({contentXml("")}, QString(), QString(), QString())
                                       << "文档类型声明（DTD）或实体不被接受";
        QTest::newRow("part size") << package({contentXml(QString(65 << 20, QLatin1Char(' ')))})
                                   << "部件过大（超过 67108864 字节）";
        // Layers count as objects do; empty ones cost the viewer little besides.
        QTest::newRow("records of a page") << package({contentXml("</ofd:Layer>" + QString("<ofd:Layer/>").repeated(200001) + "<ofd:Layer>")})
                                           << "内容过多（超过 200000 项）";
        QTest::newRow("objects shown on a page") << package({contentXml(pathObjects(60000, 3))})
                                                 << "OFD页面未全部显示（第 1 页）：内容过多（超过 50000 项）";
        QTest::newRow("characters of a page")
            << package({contentXml(textObject(3, QRectF(0, 0, 100, 10), QString(200001, QLatin1Char('x'))))})
            << "文字过多（一页超过 200000 个字符）";
        const QString outline = "<ofd:PathObject ID=\"3\" Boundary=\"0 0 10 10\"><ofd:AbbreviatedData>M 0 0"
                                + QString(" L 1 1").repeated(2700000) + "</ofd:AbbreviatedData></ofd:PathObject>";
        QTest::newRow("outline of a page") << package({contentXml(outline)}) << "数据过多（一页超过 16000000 个数值或路径字符）";
        QString deltas;
        for (int i = 0; i < 20; ++i)
            deltas += textObject(3 + i, QRectF(0, 0, 100, 10), "ab", "").replace("<ofd:TextCode ", "<ofd:TextCode DeltaX=\"" + QString("g 100000 1 ").repeated(10) + "\" ");
        QTest::newRow("delta lists of a page") << package({contentXml(deltas)}) << "数据过多（一页超过 16000000 个数值或路径字符）";
        QTest::newRow("pages of a document") << manyPages(500001) << "内容过多（超过 500000 项）";

        // Template content counts with the page however often the page refers to it.
        Entries templates = package({contentXml("", QString("<ofd:Template TemplateID=\"7\"/>").repeated(40001))},
                                    "<ofd:TemplatePage ID=\"7\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
        templates << qMakePair(QString("Doc_0/Tpls/Tpl_0/Content.xml"), contentXml(pathObjects(10, 3)));
        QTest::newRow("template references") << templates << "OFD页面未全部显示（第 1 页）：内容过多（超过 50000 项）";

        // One seal in stamps of 5,000 sizes: each size would draw the seal package once more.
        const QString seal = zipped("seal-of-sizes.ofd", package({contentXml(filledRect(5, QRectF(0, 0, 40, 40), "255 0 0"))}));
        QString sized;
        for (int i = 0; i < 5000; ++i)
            sized += QString("<ofd:StampAnnot ID=\"%1\" PageRef=\"1\" Boundary=\"20 20 %2 20\"/>").arg(i + 1).arg(10 + i * 0.001, 0, 'f', 3);
        Entries stamps = package({contentXml("")});
        stamps[0].second = ofdXml("Doc_0/Document.xml", "Doc_0/Signs/Signatures.xml");
        stamps << qMakePair(QString("Doc_0/Signs/Signatures.xml"), signaturesXml())
               << qMakePair(QString("Doc_0/Signs/Sign_0/Signature.xml"), signatureXml(sized))
               << qMakePair(QString("Doc_0/Signs/Sign_0/SignedValue.dat"), derSealValue(fileBytes(seal)));
        QString sizes;
        for (int i = 0; i < 3000; ++i)
            sizes += textObject(10 + i, QRectF(0, 0, 210, 297), "档案", "").replace("Size=\"5\"", QString("Size=\"%1\"").arg(5 + i));
        QTest::newRow("fonts of a page") << package({contentXml(sizes)}) << "OFD页面的文字未全部显示：字体过多（一页超过 128 种）";
        QTest::newRow("seal pictures of a page") << stamps << "OFD页面的印章未全部显示（第 1 页）：印章图片过多（一页超过 32 个）";

        // A hundred resource files of a megabyte each: each is read, up to the bound in all.
        QString resources;
        Entries files = package({contentXml("")});
        const QByteArray font = resXml("<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"" + QString(1 << 20, QLatin1Char('f')) + "\"/></ofd:Fonts>");
        for (int i = 0; i < 100; ++i) {
            resources += QString("<ofd:DocumentRes>Res_%1.xml</ofd:DocumentRes>").arg(i);
            files << qMakePair(QString("Doc_0/Res_%1.xml").arg(i), font);
        }
        files[1].second.replace("<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>", resources.toUtf8());
        QTest::newRow("resource files of a document") << files << "资源文件合计过大（超过 67108864 字节）";

        // A picture of 144 megapixels, within the page limits, beyond any page the viewer shows:
        // its placeholder stands for it. One of 36 megapixels is decoded reduced.
        Entries large = package({contentXml("<ofd:ImageObject ID=\"3\" Boundary=\"0 0 100 100\" ResourceID=\"9\"/>")}, QString(),
                                QString(), "<ofd:MultiMedias><ofd:MultiMedia ID=\"9\" Type=\"Image\"><ofd:MediaFile>large.png</ofd:MediaFile>"
                                           "</ofd:MultiMedia></ofd:MultiMedias>");
        Entries smaller = large;
        large << qMakePair(QString("Doc_0/Res/large.png"), blankPng(12000, 12000));
        QTest::newRow("a picture of 144 megapixels") << large << "图片（资源 9）未显示：图片过大（超过 134217728 像素）";
        smaller << qMakePair(QString("Doc_0/Res/large.png"), blankPng(6000, 6000));
        QTest::newRow("a picture of 36 megapixels") << smaller << "";
    }
    void limitsOfTheReadingModel()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, limit);
        if (QByteArray(QTest::currentDataTag()) == "document type")
            entries[2].second.prepend("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]>");
        const QString file = zipped(QString("limit-%1.ofd").arg(QString(QTest::currentDataTag()).replace(' ', '-')), entries);
        QVERIFY2(QFileInfo(file).size() < 4 * 1024 * 1024, qPrintable(QString::number(QFileInfo(file).size())));
        const QByteArray log = holds(file, "--open-ends");
        QVERIFY2(QString::fromUtf8(log).contains(limit), log.right(2000).constData());
    }

    // Inputs that failed once, kept from fuzzing the reading path with mutated real packages.
    void keptInputs_data()
    {
        QTest::addColumn<QString>("file");
        QDirIterator found(QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/hostile"), {"*.ofd"}, QDir::Files);
        while (found.hasNext()) {
            const QString file = found.next();
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
        }
        if (QDir(QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/hostile")).entryList({"*.ofd"}).isEmpty())
            QTest::newRow("none kept") << QString();
    }
    void keptInputs()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("no inputs kept from fuzzing");
        holds(file);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && (QByteArray(argv[1]) == "--open" || QByteArray(argv[1]) == "--open-ends")) {
        ImageMagickHelper::initImageLibrary(argv[0]);
        QApplication app(argc, argv);
        // The limits the package passed are logged as warnings; the rest stays quiet.
        const bool ends = QByteArray(argv[1]) == "--open-ends";
        QLoggingCategory::setFilterRules(ends ? QStringLiteral("*.debug=false") : QStringLiteral("*.debug=false\n*.warning=false"));
        return openEverything(QString::fromLocal8Bit(argv[2]), ends);
    }
    TestOfdHostile test;
    return OfdTest::runTests(test, argc, argv);
}

#include "tst_ofdhostile.moc"
