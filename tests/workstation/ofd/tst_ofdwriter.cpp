// The OFD writer, read back with unzip and xmllint: entry order, unique IDs, pictures stored byte
// for byte once per file, text metrics, escaping, fonts found by family and file.
#include "ofdtestsupport.h"
#include "ofdwriter.h"

#include <QDir>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace OfdTest;

// Runs OfdWriter end to end: each test fills a writer with pages, images or texts, writes a
// package into one temporary directory, then compares the entries, raw bytes or parsed XML of the
// result with what is expected. QtTest calls initTestCase before the tests, and the picture files
// made there are read by several of them. The directory is shared, so each test uses output names
// of its own; only the textMetrics rows write to the same name again.
class TestOfdWriter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths set in initTestCase. m_tif has an upper-case suffix, and m_bare holds PNG data under a
    // name with no suffix, so the type of a picture cannot be taken from its name alone.
    QString m_jpg, m_png, m_tif, m_bare;

    // Lists working files or directories the writer left beside its output, joined with commas so
    // that a failing comparison shows their names. An empty string means nothing was left.
    QString leftovers() const
    {
        return QDir(m_dir.path()).entryList({"ofd_writer_*"}, QDir::AllEntries).join(',');
    }

private slots:
    // A failure here stops QtTest from running the tests, which would otherwise work on missing
    // pictures.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_jpg = m_dir.filePath("a.jpg");
        m_png = m_dir.filePath("b.png");
        m_tif = m_dir.filePath("c.TIF");
        m_bare = m_dir.filePath("d");
        QVERIFY(makePage(m_jpg, 300, 400, 300, 300));
        QVERIFY(makePage(m_png, 200, 100, 300, 300));
        // Saving as TIFF needs Qt's TIFF image plugin; without it the save below fails and the run
        // ends here.
        QImage tif(120, 80, QImage::Format_RGB32);
        tif.fill(Qt::blue);
        QVERIFY(tif.save(m_tif, "TIFF"));
        // Same bytes as m_png under another path. The eleven-page test expects both to be stored,
        // so sharing goes by path and not by equal content.
        QVERIFY(QFile::copy(m_png, m_bare));
    }

    void noPagesWritesNothing()
    {
        OfdWriter writer;
        QString error;
        const QString out = m_dir.filePath("none.ofd");
        // A writer without pages must return false with a message and create neither the output
        // nor working files.
        QVERIFY(!writer.write(out, &error));
        QCOMPARE(error, QString("No pages to write"));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(leftovers(), QString());
    }

    void missingImageWritesNothing()
    {
        OfdWriter writer;
        // addImage takes the path as it is; the missing file is reported only by write().
        writer.addImage(writer.addPage(QRectF()), {m_dir.filePath("gone.jpg"), QRectF(0, 0, 10, 10)});
        const QString out = m_dir.filePath("gone.ofd");
        QString error;
        QVERIFY(!writer.write(out, &error));
        QCOMPARE(error, QString("Image file not found: %1").arg(m_dir.filePath("gone.jpg")));
        // The error pointer is optional, so the failing path must also cope with null.
        QVERIFY(!writer.write(out, nullptr));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(leftovers(), QString());
    }

    // Eleven pages: the TIF first, one picture on three pages, one file without suffix, texts here
    // and there, an empty page.
    void elevenPagesKeepOrderIdsAndPictures()
    {
        OfdWriter writer;
        writer.setTitle("Eleven");
        // First use decides the stored number: m_tif becomes Image_1, m_jpg Image_2, m_png Image_3
        // and m_bare Image_4. m_jpg is on pages 1, 3, 6 and 9, counted from 0. The empty string at
        // index 5 stands for no picture.
        const QStringList pictures = {m_tif, m_jpg, m_png, m_jpg, m_bare, QString(), m_jpg, m_png, m_png, m_jpg, m_png};
        for (int i = 0; i < pictures.size(); ++i) {
            // Only page 3 gets a size of its own; a null rectangle asks for the default, checked
            // below on page 5 as 210 by 297.
            const int page = writer.addPage(i == 3 ? QRectF(0, 0, 100, 50) : QRectF());
            QCOMPARE(page, i);
            if (!pictures.at(i).isEmpty())
                writer.addImage(page, {pictures.at(i), QRectF(0, 0, 210, 297)});
            // Texts go on pages 0, 3, 6 and 9. Page 5 thus has neither text nor picture and is the
            // empty page.
            if (i % 3 == 0) {
                OfdWriterText text;
                text.text = QString("page %1").arg(i + 1);
                text.boundary = QRectF(10, 10 + i, 0, 0);
                writer.addText(page, text);
            }
        }
        // Both indexes lie just outside the valid range 0 to 10, and the calls must have no
        // effect. Had either picture landed on a page, the count of JPEG uses below would be 5 and
        // not 4.
        writer.addImage(-1, {m_jpg, QRectF()});
        writer.addImage(pictures.size(), {m_jpg, QRectF()});
        const QString out = m_dir.filePath("eleven.ofd");
        QString error;
        QVERIFY2(writer.write(out, &error), qPrintable(error));
        QCOMPARE(leftovers(), QString());

        // The comparison of lists depends on order, so this fixes the sequence of entries in the
        // package as well as their names.
        QStringList expected = {"Doc_0/", "OFD.xml", "Doc_0/Pages/", "Doc_0/Res/", "Doc_0/Document.xml",
                                "Doc_0/DocumentRes.xml", "Doc_0/PublicRes.xml"};
        QStringList pageDirs;
        for (int i = 0; i < 11; ++i)
            pageDirs << QString("Page_%1").arg(i);
        // Sorted as strings, not numbers: Page_0, Page_1, Page_10, Page_2 and so on up to Page_9.
        pageDirs.sort();
        for (const QString &dir : pageDirs)
            expected << "Doc_0/Pages/" + dir + "/";
        expected << "Doc_0/Res/Image_1.png" << "Doc_0/Res/Image_2.jpg" << "Doc_0/Res/Image_3.png"
                 << "Doc_0/Res/Image_4.png";
        for (const QString &dir : pageDirs)
            expected << "Doc_0/Pages/" + dir + "/Content.xml";
        QCOMPARE(entries(out), expected);

        // Each picture once, byte for byte, named and labelled by what its content is; a TIFF, which
        // readers do not show, as a PNG of its pixels.
        const QString tiffStored = storedAsPngOf(part(out, "Doc_0/Res/Image_1.png"), m_tif);
        QVERIFY2(tiffStored.isEmpty(), qPrintable(tiffStored));
        QCOMPARE(part(out, "Doc_0/Res/Image_2.jpg"), fileBytes(m_jpg));
        QCOMPARE(part(out, "Doc_0/Res/Image_4.png"), fileBytes(m_bare));
        const QDomDocument res = xmlPart(out, "Doc_0/DocumentRes.xml");
        const QList<QDomElement> media = elements(res, "ofd:MultiMedia");
        QCOMPARE(media.size(), 4);
        QCOMPARE(media.at(0).attribute("Format"), QString("PNG"));
        QCOMPARE(media.at(1).attribute("Format"), QString("JPEG"));
        QCOMPARE(media.at(3).attribute("Format"), QString("PNG"));
        QCOMPARE(media.at(1).firstChildElement("ofd:Width").text(), QString("300"));
        QCOMPARE(media.at(1).firstChildElement("ofd:Height").text(), QString("400"));
        const QString jpegId = media.at(1).attribute("ID");

        // The JPEG's four pages name the same resource.
        int jpegUses = 0;
        for (int i = 0; i < 11; ++i) {
            const QDomDocument page = xmlPart(out, QString("Doc_0/Pages/Page_%1/Content.xml").arg(i));
            // Each match adds 1, since the comparison converts to an integer.
            for (const QDomElement &image : elements(page, "ofd:ImageObject"))
                jpegUses += image.attribute("ResourceID") == jpegId;
            QCOMPARE(elements(page, "ofd:Layer").size(), 1);
        }
        QCOMPARE(jpegUses, 4);
        const QDomDocument page3 = xmlPart(out, "Doc_0/Pages/Page_3/Content.xml");
        QCOMPARE(elements(page3, "ofd:PhysicalBox").first().text(), QString("0.000 0.000 100.000 50.000"));
        const QDomDocument page5 = xmlPart(out, "Doc_0/Pages/Page_5/Content.xml");
        // An empty page still has its layer, but no object inside it.
        QVERIFY(elements(page5, "ofd:Layer").first().firstChildElement().isNull());
        QCOMPARE(elements(page5, "ofd:PhysicalBox").first().text(), QString("0.000 0.000 210.000 297.000"));

        // IDs: unique, pages 1..11 in order, MaxUnitID the largest; references resolve.
        const QList<int> ids = allIds(out);
        // A set drops duplicates, so equal sizes mean that no ID occurs twice.
        QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), ids.size());
        const QDomDocument document = xmlPart(out, "Doc_0/Document.xml");
        QCOMPARE(elements(document, "ofd:MaxUnitID").first().text().toInt(), *std::max_element(ids.begin(), ids.end()));
        const QList<QDomElement> pages = elements(document, "ofd:Page");
        QCOMPARE(pages.size(), 11);
        for (int i = 0; i < pages.size(); ++i) {
            // IDs count from 1 and directories from 0: the last page has ID 11 and lies in
            // Page_10.
            QCOMPARE(pages.at(i).attribute("ID").toInt(), i + 1);
            QCOMPARE(pages.at(i).attribute("BaseLoc"), QString("Pages/Page_%1/Content.xml").arg(i));
        }
        const QDomDocument publicRes = xmlPart(out, "Doc_0/PublicRes.xml");
        // Page 0 carries a text, so the font and colour space it names must be the ones declared
        // here.
        const QString fontId = elements(publicRes, "ofd:Font").first().attribute("ID");
        const QString colourId = elements(publicRes, "ofd:ColorSpace").first().attribute("ID");
        const QDomDocument page0 = xmlPart(out, "Doc_0/Pages/Page_0/Content.xml");
        QCOMPARE(elements(page0, "ofd:TextObject").first().attribute("Font"), fontId);
        QCOMPARE(elements(page0, "ofd:FillColor").first().attribute("ColorSpace"), colourId);

        // One line each, declaration first, no byte-order mark; xmllint takes every part.
        const QByteArray ofdXml = part(out, "OFD.xml");
        // Matching from the first byte rules out a byte-order mark or white space before the
        // declaration.
        QVERIFY(ofdXml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD "));
        QVERIFY(!ofdXml.contains('\n'));
        QString complaint;
        QVERIFY2(wellFormed(out, &complaint), qPrintable(complaint));
    }

    void documentWithoutTextsKeepsFontsAndColourSpace()
    {
        OfdWriter writer;
        writer.addPage(QRectF());
        const QString out = m_dir.filePath("empty.ofd");
        QVERIFY(writer.write(out, nullptr));
        const QByteArray publicRes = part(out, "Doc_0/PublicRes.xml");
        // Checked on raw bytes, because a parsed document would not tell an empty pair of tags
        // from a self-closing one. The page takes ID 1, so with no font the colour space gets 2;
        // the MaxUnitID of 3 below shows that one more ID is in use.
        QVERIFY2(publicRes.contains("<ofd:Fonts></ofd:Fonts><ofd:ColorSpaces><ofd:ColorSpace ID=\"2\" Type=\"RGB\"/>"),
                 publicRes.constData());
        const QByteArray ofd = part(out, "OFD.xml");
        // Title and author were never set, so their elements are left out, while the creator is
        // written regardless.
        QVERIFY(!ofd.contains("ofd:Title") && !ofd.contains("ofd:Author"));
        QVERIFY(ofd.contains("<ofd:Creator>"));
        QVERIFY(part(out, "Doc_0/Document.xml").contains("<ofd:MaxUnitID>3</ofd:MaxUnitID>"));
    }

    void textMetrics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<QRectF>("boundary");
        // The rows cover both ways to size a box: with fit, the measured size replaces whatever
        // was given; without it, a positive width or height is kept and a zero one is measured.
        QTest::newRow("one character") << "档" << true << QRectF(5, 6, 0, 0);
        QTest::newRow("fit replaces both") << "档案 A1" << true << QRectF(5, 6, 99, 99);
        QTest::newRow("no fit fills the width") << "档案 A1" << false << QRectF(5, 6, 0, 7);
        QTest::newRow("no fit keeps both") << "ABC" << false << QRectF(5, 6, 30, 7);
    }
    void textMetrics()
    {
        QFETCH(QString, text);
        QFETCH(bool, fit);
        QFETCH(QRectF, boundary);
        OfdWriter writer;
        OfdWriterText run;
        run.text = text;
        run.boundary = boundary;
        run.fitToText = fit;
        run.size = 5.0;
        writer.addText(writer.addPage(QRectF()), run);
        const QString out = m_dir.filePath("metrics.ofd");
        QVERIFY(writer.write(out, nullptr));
        // The box is worked out during write() without changing the stored text, so a later write
        // starts from the same input.
        QCOMPARE(writer.pages().first().texts.first().boundary, boundary); // the caller's data is untouched

        // The run names no family, so the expected values rest on SimSun as the writer's default.
        QFont font("SimSun");
        // The pixel size is a whole number: 5 mm at 96 dpi is 18.9, rounded to 19. Measuring with
        // the unrounded size would give other widths, although the Size attribute stays 5.000.
        font.setPixelSize(qRound(5.0 * 96 / 25.4));
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(text) * 25.4 / 96;
        const double height = (metrics.ascent() + metrics.descent()) * 25.4 / 96;
        const QDomElement object = elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject").first();
        const QStringList box = object.attribute("Boundary").split(' ');
        QCOMPARE(box.at(0), QString("5.000"));
        QCOMPARE(box.at(1), QString("6.000"));
        // For the row with box 0 by 7 and no fit, the width is the measured one and the height
        // stays 7.
        const double expectedWidth = fit || boundary.width() <= 0 ? width : boundary.width();
        const double expectedHeight = fit || boundary.height() <= 0 ? height : boundary.height();
        QCOMPARE(box.at(2), QString::number(expectedWidth, 'f', 3));
        QCOMPARE(box.at(3), QString::number(expectedHeight, 'f', 3));
        QCOMPARE(object.attribute("Size"), QString("5.000"));
        const QDomElement code = object.firstChildElement("ofd:TextCode");
        QCOMPARE(code.text(), text);
        // Y places the baseline, one ascent below the top of the box.
        QCOMPARE(code.attribute("Y"), QString::number(metrics.ascent() * 25.4 / 96, 'f', 3));
        // Advances lie between characters, so n characters have n - 1 of them: four for "档案 A1",
        // and no attribute at all for a single character.
        if (text.size() == 1)
            QVERIFY(!code.hasAttribute("DeltaX"));
        else
            QCOMPARE(code.attribute("DeltaX").split(' ').size(), text.size() - 1);
        // A recognised run's box holds the ink of its line: its characters take their shares in the
        // default font of the box, from the first one's ink to the last one's.
        QFont defaultFont = QGuiApplication::font();
        // Any size would do, as only the ratio of advance to ink is used; a large one lessens
        // rounding effects.
        defaultFont.setPixelSize(100);
        const QFontMetricsF shares(defaultFont);
        double total = 0;
        for (const QChar c : text)
            total += shares.horizontalAdvance(QString(c));
        // Takes off the blank before the first character's ink and the blank after the last one's.
        // With made-up numbers: advances totalling 200, with 5 blank at each end, leave 190 of
        // ink.
        const double ink = total - shares.boundingRect(text.at(0)).left()
            - (shares.horizontalAdvance(text.back()) - shares.boundingRect(text.back()).right());
        // With fit, the first advance is the natural one of the text font. Otherwise it is scaled
        // so that the ink fills the box: an advance of 60 with 190 of ink in a 30 mm box gives 60
        // * 30 / 190 = 9.474 mm.
        const double firstMm = fit ? metrics.horizontalAdvance(text.at(0)) * 25.4 / 96
                                   : shares.horizontalAdvance(text.at(0)) * expectedWidth / ink;
        // For a single character the missing attribute reads as an empty string, whose split gives
        // one empty part.
        QCOMPARE(code.attribute("DeltaX").split(' ').first(), text.size() == 1 ? QString() : QString::number(firstMm, 'f', 3));
    }

    // Markup is escaped (the apostrophe stays); characters XML cannot carry are left out, so that
    // every part stays well-formed, and the advances count what is written.
    void escapingAndForbiddenCharacters()
    {
        OfdWriter writer;
        writer.setTitle("A & <B> \"c\" 'd'");
        writer.setAuthor(QString("x") + QChar(0x01) + "y");
        OfdWriterText run;
        // Nine UTF-16 units, three of which XML cannot carry: two control characters and a lone
        // surrogate. Six remain, "OCR<&>", hence the five advances expected below and not eight.
        run.text = QString("O") + QChar(0x0B) + "C" + QChar(0xD800) + "R" + QChar(0x1F) + "<&>";
        writer.addText(writer.addPage(QRectF()), run);
        const QString out = m_dir.filePath("escaped.ofd");
        QVERIFY(writer.write(out, nullptr));
        const QByteArray ofd = part(out, "OFD.xml");
        // Compared as raw bytes, since parsing would undo the escaping under test.
        QVERIFY2(ofd.contains("<ofd:Title>A &amp; &lt;B&gt; &quot;c&quot; 'd'</ofd:Title>"), ofd.constData());
        QVERIFY(ofd.contains("<ofd:Author>xy</ofd:Author>"));
        const QByteArray content = part(out, "Doc_0/Pages/Page_0/Content.xml");
        QVERIFY2(content.contains(">OCR&lt;&amp;&gt;</ofd:TextCode>"), content.constData());
        const QDomElement code = elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextCode").first();
        QCOMPARE(code.attribute("DeltaX").split(' ').size(), 5);
        QString complaint;
        QVERIFY2(wellFormed(out, &complaint), qPrintable(complaint));
    }

    // Two texts of one family with different font files each name their own font entry.
    void fontFoundByFamilyAndFile()
    {
        // The test needs the DejaVu fonts installed at these two paths.
        const QString regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        const QString bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        OfdWriter writer;
        const int page = writer.addPage(QRectF());
        // The third run names the family without a file and must get a font entry of its own, with
        // no FontFile.
        for (const QString &file : {regular, bold, QString()}) {
            OfdWriterText run;
            run.text = "Vorn";
            run.fontFamily = "DejaVu Sans";
            run.fontFile = file;
            writer.addText(page, run);
        }
        const QString out = m_dir.filePath("fonts.ofd");
        QString error;
        QVERIFY2(writer.write(out, &error), qPrintable(error));
        QMap<QString, QString> fileOfFont;
        for (const QDomElement &font : elements(xmlPart(out, "Doc_0/PublicRes.xml"), "ofd:Font")) {
            QCOMPARE(font.attribute("FamilyName"), QString("DejaVu Sans"));
            // Maps font ID to stored file name; a font without a FontFile element gets an empty
            // string.
            fileOfFont.insert(font.attribute("ID"), font.firstChildElement("ofd:FontFile").text());
        }
        QCOMPARE(fileOfFont.size(), 3);
        const QList<QDomElement> texts = elements(xmlPart(out, "Doc_0/Pages/Page_0/Content.xml"), "ofd:TextObject");
        QCOMPARE(fileOfFont.value(texts.at(0).attribute("Font")), QString("Font_1.ttf"));
        QCOMPARE(fileOfFont.value(texts.at(1).attribute("Font")), QString("Font_2.ttf"));
        QCOMPARE(fileOfFont.value(texts.at(2).attribute("Font")), QString());
        QCOMPARE(part(out, "Doc_0/Res/Font_1.ttf"), fileBytes(regular));
        QCOMPARE(part(out, "Doc_0/Res/Font_2.ttf"), fileBytes(bold));

        OfdWriterText broken;
        // The file exists but is a picture, so the failure comes from loading it as a font.
        broken.fontFile = m_png;
        OfdWriter other;
        other.addText(other.addPage(QRectF()), broken);
        QVERIFY(!other.write(m_dir.filePath("badfont.ofd"), &error));
        QCOMPARE(error, QString("Failed to load font file: %1").arg(m_png));
        QVERIFY(!QFile::exists(m_dir.filePath("badfont.ofd")));
    }

    void writingAgainGivesTheSamePackage()
    {
        OfdWriter writer;
        writer.addImage(writer.addPage(QRectF(0, 0, 50, 60)), {m_jpg, QRectF(0, 0, 50, 60)});
        const QString first = m_dir.filePath("again1.ofd");
        const QString second = m_dir.filePath("again2.ofd");
        QVERIFY(writer.write(first, nullptr));
        QVERIFY(writer.write(second, nullptr));
        QCOMPARE(entries(first), entries(second));
        for (const QString &name : entries(first)) {
            // OFD.xml carries the document ID, so it is not required to be equal in both packages;
            // the check after the loop ties the second package to the ID the writer reports after
            // its last write.
            if (name == "OFD.xml")
                continue;
            QCOMPARE(part(first, name), part(second, name));
        }
        QVERIFY(part(second, "OFD.xml").contains("<ofd:DocID>" + writer.docId().toUtf8() + "</ofd:DocID>"));
        // 36 characters is the length of a UUID with hyphens and without braces.
        QCOMPARE(writer.docId().size(), 36);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included below
// for its meta-object to be built.
OFD_TEST_MAIN(TestOfdWriter)
#include "tst_ofdwriter.moc"
