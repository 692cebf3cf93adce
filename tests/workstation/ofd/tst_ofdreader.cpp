// The reading model of OFD packages: the shared number parsers, page content with its objects,
// and documents with their resources, read from hand-written parts in the test's folder.
#include "ofddocument.h"
#include "ofdpage.h"
#include "ofdtestsupport.h"

using namespace OfdTest;

namespace {

// Put before most of the parts below; some are written without it, so parts with and without an
// XML declaration are both read.
const QString xmlHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Writes a part as UTF-8 and makes its folder first, so a test can name nested paths such as
// Doc_0/Tpls/A.xml directly. The callers wrap it in QVERIFY, so a failed write stops the test
// there and not later as a puzzling reading error.
bool writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    return writeBytes(path, text.toUtf8());
}

// A content file whose elements carry the given prefix ("ofd:", "x:" or none).
QString contentXml(const QString &p)
{
    // Both namespaces are declared whatever the prefix, so "ofd:", "x:" and none all give
    // well-formed XML. One arg() call fills every %1, so the text must hold no other percent sign
    // followed by a digit. The odd values are deliberate, and pageContent() checks what becomes of
    // them: a change here has to be followed there.
    QString xml = xmlHead + QString("<%1Page xmlns:ofd=\"http://www.ofdspec.org/2016\" xmlns:x=\"urn:x\">"
                                    "<%1Template TemplateID=\"2\"/><%1Template TemplateID=\"0\"/><%1Template/>"
                                    "<%1Area><%1PhysicalBox>0 0 100 50</%1PhysicalBox><%1Other><%1PhysicalBox>9 9 9 9</%1PhysicalBox></%1Other></%1Area>"
                                    "<%1Content><%1Layer ID=\"7\">"
                                    "<%1TextObject ID=\"11\" Boundary=\"10 20 30 40\" Font=\"3\" Size=\"4.5\" CTM=\"1 0 0 1 10\">"
                                    "<%1FillColor Value=\"300 0 0\"/>"
                                    "<%1CGTransform CodePosition=\"0\"><%1Glyphs>12 x 14</%1Glyphs></%1CGTransform>"
                                    "<%1Clips><%1Clip><%1Area><%1Path Boundary=\"0 0 10 10\"><%1AbbreviatedData>M 0 0 L 1 1</%1AbbreviatedData></%1Path></%1Area></%1Clip>"
                                    "<%1Clip><%1Area/></%1Clip>"
                                    "<%1Clip><%1Path Boundary=\"1 2 3 4\"><%1AbbreviatedData>M 0 0 L 5 5 C</%1AbbreviatedData></%1Path></%1Clip></%1Clips>"
                                    "<%1TextCode X=\"10\" Y=\"20\" DeltaX=\"1 2 g 3 0.5\">甲乙丙</%1TextCode>"
                                    "<%1TextCode X=\"30\" DeltaX=\"g 2 4\">丁戊</%1TextCode></%1TextObject>"
                                    "<%1PathObject ID=\"12\" Boundary=\"0 0 5 5\" Fill=\"TRUE\" CTM=\"1 0 0 1 10 20\" Rule=\"Even-Odd\">"
                                    "<%1StrokeColor Value=\"0 128 255\" Alpha=\"100\"/><%1AbbreviatedData>M 0 0 L 5 5</%1AbbreviatedData></%1PathObject>"
                                    "<%1PageBlock><%1TextObject ID=\"13\"><%1TextCode>隐</%1TextCode></%1TextObject>"
                                    "<%1TextObject ID=\"14\"/></%1PageBlock>"
                                    "<%1TextObject ID=\"15\" Fill=\"false\" Stroke=\"true\" Weight=\"700\" HScale=\"0.5\"><%1TextCode>X</%1TextCode></%1TextObject>"
                                    "<%1ImageObject ID=\"16\" Boundary=\"1 1 2 2\" ResourceID=\"9\"><%1Border/></%1ImageObject>"
                                    "</%1Layer><%1Layer ID=\"8\" Type=\"Foreground\" DrawParam=\"4\"/></%1Content></%1Page>")
                                .arg(p);
    return xml;
}

} // namespace

// Each test writes its own parts into the folder of the base class and reads them back. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once for each row.
class TestOfdReader : public OfdTest::FolderTest
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the tests and skips them all if it fails, so none runs without a
    // folder to write to.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void deltaLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("ok");
        // "g count value" stands for the value repeated: 1 and 2 are taken as they are, then g 3
        // 0.5 adds 0.5 three times, five numbers in all.
        QTest::newRow("repeat") << "1 2 g 3 0.5" << QList<double>{1, 2, 0.5, 0.5, 0.5} << true;
        // A count of 0 is valid and still uses up its value: the 5 is dropped and only the 7 is
        // left.
        QTest::newRow("count 0") << "g 0 5 7" << QList<double>{7} << true;
        // In the failing rows the numbers before the error stay in the list: the 1 here, the 3 in
        // the next row.
        QTest::newRow("not a number") << "1 x 2" << QList<double>{1} << false;
        QTest::newRow("g without value") << "3 g 2" << QList<double>{3} << false;
        QTest::newRow("negative count") << "g -1 3" << QList<double>{} << false;
        QTest::newRow("whitespace") << "  1\t2\n " << QList<double>{1, 2} << true;
        QTest::newRow("empty") << "" << QList<double>{} << true;
    }
    void deltaLists()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, values);
        QFETCH(bool, ok);
        // The 99 must be gone after the call, even for the empty text: the parser replaces the
        // list and does not append to it.
        QList<double> list{99};
        QCOMPARE(parseDeltaList(text, list), ok);
        QCOMPARE(list, values);
    }

    // A crafted count takes no memory to speak of.
    void deltaRepeatIsBounded()
    {
        QList<double> list;
        // Taken literally this would be a thousand million doubles, about 8 GB. The count is cut
        // to maxDeltaRepeat and the text still counts as valid.
        QVERIFY(parseDeltaList("g 1000000000 1", list));
        QCOMPARE(list.size(), maxDeltaRepeat);
        // The largest 32-bit integer is still a count and is cut too. The limit is on the repeat,
        // not on the list: the 2 before it and the 3 after it are kept, hence the limit plus two.
        QVERIFY(parseDeltaList("2 g 2147483647 1 3", list));
        QCOMPARE(list.size(), maxDeltaRepeat + 2);
        QCOMPARE(list.last(), 3.0);
        QVERIFY(!parseDeltaList("g 99999999999 1", list)); // beyond an integer: not a count
    }

    void boxesAndNumberLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isBox");
        QTest::addColumn<int>("numbers"); // -1: the list does not parse
        // A box needs exactly four numbers, while the list parser takes any count and leaves
        // judging it to the caller: three or five numbers are a valid list but no box. Commas do
        // not separate numbers for either.
        QTest::newRow("four") << "10 20 30 40" << true << 4;
        QTest::newRow("three") << "10 20 30" << false << 3;
        QTest::newRow("commas") << "10,20,30,40" << false << -1;
        QTest::newRow("ctm") << "1 0 0 1 10 20" << false << 6;
        QTest::newRow("ctm of five") << "1 0 0 1 10" << false << 5;
        QTest::newRow("ctm with a letter") << "1 0 0 a 0 0" << false << -1;
        QTest::newRow("padded") << "  0 0   210 297 " << true << 4;
    }
    void boxesAndNumberLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, isBox);
        QFETCH(int, numbers);
        // Filled beforehand with a value none of the rows holds, so that a failed parse that
        // touched the box would show.
        QRectF box(1, 1, 1, 1);
        QCOMPARE(parseBox(text, box), isBox);
        if (!isBox)
            QCOMPARE(box, QRectF(1, 1, 1, 1)); // left as it was
        // Unlike parseDeltaList(), a failed parse here leaves nothing: "1 0 0 a 0 0" gives an
        // empty list, not the three numbers before the letter. The 5 put in beforehand must go in
        // either case.
        QList<double> list{5};
        QCOMPARE(parseNumberList(text, list), numbers >= 0);
        QCOMPARE(list.size(), qMax(0, numbers));
        // The last two numbers are width and height, not the far corner: this box reaches from x
        // 10 to x 40.
        QRectF a4;
        QVERIFY(parseBox("10 20 30 40", a4));
        QCOMPARE(a4, QRectF(10, 20, 30, 40));
    }

    // The same content read alike whatever the prefix of its elements.
    void pageContent_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ofd:") << "ofd:";
        QTest::newRow("none") << "";
        QTest::newRow("other") << "x:";
    }
    void pageContent()
    {
        QFETCH(QString, prefix);
        // The tag gives each row a file of its own, such as content-ofd.xml; the colon is taken
        // out because Windows does not allow it in file names.
        const QString file = path("content-" + QString(QTest::currentDataTag()).remove(':') + ".xml");
        QVERIFY(writeText(file, contentXml(prefix)));
        OfdPage page;
        QVERIFY(page.load(file));
        QVERIFY(page.hasPhysicalBox());
        // The second PhysicalBox, inside Other, must not replace the area's own: only its place in
        // the tree tells the two apart.
        QCOMPARE(page.physicalBox(), QRectF(0, 0, 100, 50));
        // Of the three Template elements, the one with ID 0 and the one without an ID are left
        // out.
        QCOMPARE(page.templateIds(), QList<int>{2});
        QCOMPARE(page.layerCount(), 2);
        const OfdLayer *layer = page.layer(0);
        QCOMPARE(layer->id(), 7);
        // The first layer has neither Type nor DrawParam, so this and the next check show the
        // defaults: "Body", and -1 for no drawing parameter.
        QCOMPARE(layer->type(), QString("Body"));
        QCOMPARE(layer->drawParam(), -1);
        QCOMPARE(page.layer(1)->type(), QString("Foreground"));
        QCOMPARE(page.layer(1)->drawParam(), 4);
        // An index past the end or below zero gives a null pointer, so a caller can test the
        // result instead of the range.
        QVERIFY(!page.layer(2) && !page.layer(-1));

        // File order across kinds; nothing of the page block.
        QList<int> kinds;
        QList<int> ids;
        for (const OfdLayerObject &object : layer->objects()) {
            kinds << object.kind;
            // The kind says which accessor applies: 0 is text, 1 an image, 2 a path.
            ids << (object.kind == 0 ? object.text()->id : object.kind == 1 ? object.image()->id : object.path()->id);
        }
        // Text 11, path 12, text 15, image 16. Texts 13 and 14 stand in the PageBlock and do not
        // appear.
        QCOMPARE(kinds, (QList<int>{0, 2, 0, 1}));
        QCOMPARE(ids, (QList<int>{11, 12, 15, 16}));

        const OfdTextObject *text = layer->textObjects().at(0);
        QCOMPARE(text->boundary, QRectF(10, 20, 30, 40));
        QCOMPARE(text->font, 3);
        QCOMPARE(text->size, 4.5);
        // The matrix in the file has only five numbers and is kept as it stands; code using it has
        // to check the size before reading a sixth.
        QCOMPARE(text->ctm.size(), 5);
        // The object's own text, position and deltas are gathered from both TextCode elements: the
        // texts are joined.
        QCOMPARE(text->text, QString("甲乙丙丁戊"));
        // The last value given wins for each coordinate on its own: X 30 comes from the second
        // TextCode, while Y stays 20 from the first, as the second gives none.
        QCOMPARE(text->x, 30.0);
        QCOMPARE(text->y, 20.0);
        // The deltas are joined as well: "1 2 g 3 0.5" gives five numbers and "g 2 4" adds 4
        // twice.
        QCOMPARE(text->deltaX, (QList<double>{1, 2, 0.5, 0.5, 0.5, 4, 4}));
        QCOMPARE(text->textCodes.size(), 2);
        QVERIFY(text->textCodes.at(1).hasX && !text->textCodes.at(1).hasY);
        // Neither attribute is given, so these are the defaults for text: filled, not stroked. For
        // a path without a Stroke attribute, stroke is true, as checked further down.
        QVERIFY(text->fill && !text->stroke);
        // A component over 255 wraps round and is not held at the top: 300 - 256 = 44.
        QCOMPARE(int(text->fillColor.r), 44);
        QVERIFY(text->fillColor.hasValue);
        QVERIFY(!text->strokeColor.hasValue);
        // The unreadable "x" becomes 0 and is not dropped, so the glyphs after it keep their
        // positions.
        QCOMPARE(text->glyphs, (QList<int>{12, 0, 14}));
        // Three Clip elements give two clips: the one whose Area is empty leaves no entry.
        QCOMPARE(text->clips.size(), 2);
        // The box is read from a Path inside an Area as well as from one directly in the Clip.
        // Path data is kept only for the second, which also differs from the first in ending with
        // C.
        QCOMPARE(text->clips.at(0).area, QRectF(0, 0, 10, 10));
        QVERIFY(text->clips.at(0).path.isEmpty());
        QCOMPARE(text->clips.at(1).area, QRectF(1, 2, 3, 4));
        QCOMPARE(text->clips.at(1).path, QString("M 0 0 L 5 5 C"));

        const OfdPathObject *pathObject = layer->pathObjects().at(0);
        QVERIFY(!pathObject->fill); // "TRUE" is not "true"
        QVERIFY(pathObject->stroke);
        QCOMPARE(pathObject->lineWidth, 0.0);
        QCOMPARE(pathObject->ctm.size(), 6);
        QCOMPARE(pathObject->rule, QString("Even-Odd"));
        QCOMPARE(pathObject->abbreviatedData, QString("M 0 0 L 5 5"));
        QCOMPARE(int(pathObject->strokeColor.g), 128);
        QCOMPARE(pathObject->strokeColor.alpha, 100);

        // Index 1 counts texts only: this is object 15, third in the layer's own order.
        const OfdTextObject *hidden = layer->textObjects().at(1);
        QVERIFY(!hidden->fill && hidden->stroke);
        QCOMPARE(hidden->weight, 700);
        QCOMPARE(hidden->hScale, 0.5);
        QCOMPARE(layer->imageObjects().at(0)->resourceId, 9);
        QCOMPARE(layer->imageObjects().at(0)->boundary, QRectF(1, 1, 2, 2));
    }

    // Reading stops at the first error; what was read stays and the load still succeeds.
    void malformedContentKeepsWhatWasRead_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("objects");
        QTest::addColumn<bool>("hasBox");
        QTest::newRow("cut off") << "<Page><Area><PhysicalBox>abc</PhysicalBox></Area><Content><Layer>"
                                    "<TextObject ID=\"1\"><TextCode>a</TextCode></TextObject><TextObject ID=\"2\">"
                                 << 2 << true; // the object cut off stays with what it had
        // An element inside TextCode is the error. The path before it and the text being read make
        // two objects; path 3 comes after it and is not read.
        QTest::newRow("element in a text") << "<Page><Content><Layer><PathObject ID=\"1\"/>"
                                              "<TextObject><TextCode>a<b/></TextCode></TextObject>"
                                              "<PathObject ID=\"3\"/></Layer></Content></Page>"
                                           << 2 << false; // nothing after the error
        QTest::newRow("not xml") << "this is not xml" << 0 << false;
    }
    void malformedContentKeepsWhatWasRead()
    {
        QFETCH(QString, xml);
        QFETCH(int, objects);
        QFETCH(bool, hasBox);
        const QString file = path("broken.xml");
        QVERIFY(writeText(file, xml));
        OfdPage page;
        // Broken XML is not a failed load, so the return value does not tell whether the content
        // was complete. The file that does not exist, below, does fail.
        QVERIFY(page.load(file));
        int count = 0;
        for (int i = 0; i < page.layerCount(); ++i)
            count += page.layer(i)->objects().size();
        QCOMPARE(count, objects);
        QCOMPARE(page.hasPhysicalBox(), hasBox);
        if (hasBox)
            QVERIFY(page.physicalBox().isNull()); // "abc": flagged, not parsed
        QVERIFY(!OfdPage().load(path("missing.xml")));
    }

    void documentAndResources()
    {
        // The package is the folder pkg. The parts meant to be refused are really written beside
        // it, so they are turned away for where they lie and not because they cannot be found.
        const QString root = path("pkg");
        const QString doc = root + "/Doc_0";
        const QString page = xmlHead + "<ofd:Page xmlns:ofd=\"x\"><ofd:Content><ofd:Layer/></ofd:Content></ofd:Page>";
        QVERIFY(writeText(doc + "/Document.xml",
                          xmlHead + "<ofd:Document xmlns:ofd=\"x\"><ofd:CommonData><ofd:MaxUnitID>42</ofd:MaxUnitID>"
                                    "<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox><ofd:PrintableBox>0,0,1,1</ofd:PrintableBox></ofd:PageArea>"
                                    "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:PublicRes>More.xml</ofd:PublicRes>"
                                    "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes><ofd:DocumentRes>../../outside.xml</ofd:DocumentRes>"
                                    "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/A.xml\"/><ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/B.xml\"/>"
                                    "<ofd:TemplatePage BaseLoc=\"Tpls/A.xml\"/><ofd:TemplatePage ID=\"6\" BaseLoc=\"Tpls/none.xml\"/>"
                                    "</ofd:CommonData><ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/P1.xml\"/>"
                                    "<ofd:Page ID=\"2\" BaseLoc=\"Pages/missing.xml\"/><ofd:Page BaseLoc=\"Pages/P3.xml\"/>"
                                    "<ofd:Page ID=\"4\" BaseLoc=\"../../pkg-outside/P.xml\"/></ofd:Pages></ofd:Document>"));
        // BaseLoc names a folder that the checks below do not expect in any path: font and media
        // files are looked for under Res in the document's folder. Font_2.ttf is never written, so
        // its path is set without the file being there.
        QVERIFY(writeText(doc + "/PublicRes.xml",
                          xmlHead + "<ofd:Res xmlns:ofd=\"x\" BaseLoc=\"Elsewhere\"><ofd:Fonts>"
                                    "<ofd:Font ID=\"1\" FontName=\"A\" FamilyName=\"Fa\" Bold=\"1\" Italic=\"true\"/>"
                                    "<ofd:Font ID=\"2\" FontName=\"B\" Charset=\"gb\"><ofd:FontFile>Font_2.ttf</ofd:FontFile></ofd:Font>"
                                    "<ofd:Font ID=\"3\"><ofd:FontFile>../../../../escape.ttf</ofd:FontFile></ofd:Font>"
                                    "</ofd:Fonts></ofd:Res>"));
        // Repeats font ID 1 from PublicRes.xml, to show which record wins when two files of the
        // same kind define one ID.
        QVERIFY(writeText(doc + "/More.xml", xmlHead + "<Res><Fonts><Font ID=\"1\" FontName=\"Later\"/></Fonts>"
                                                       "<ColorSpaces><ColorSpace ID=\"8\" Type=\"RGB\"><Palette/></ColorSpace></ColorSpaces></Res>"));
        // The Width inside Other is a trap: the medium must keep its own 640.
        QVERIFY(writeText(doc + "/DocumentRes.xml",
                          xmlHead + "<ofd:Res xmlns:ofd=\"x\" BaseLoc=\"Elsewhere\"><ofd:MultiMedias>"
                                    "<ofd:MultiMedia ID=\"9\" Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>Image_9.png</ofd:MediaFile>"
                                    "<ofd:Width>640</ofd:Width><ofd:Height>480</ofd:Height><ofd:Other><ofd:Width>1</ofd:Width></ofd:Other></ofd:MultiMedia>"
                                    "</ofd:MultiMedias></ofd:Res>"));
        QVERIFY(writeText(path("outside.xml"), xmlHead + "<Res><Font ID=\"77\"/></Res>"));
        // The folder's name begins with that of the package, so comparing the bare text of the
        // paths would take it for a part of pkg.
        QVERIFY(writeText(path("pkg-outside/P.xml"), page));
        QVERIFY(writeText(doc + "/Tpls/A.xml", page));
        // Two layers here against one in A.xml, so the layer count tells which of the two template
        // pages with ID 5 was kept.
        QVERIFY(writeText(doc + "/Tpls/B.xml", xmlHead + "<Page><Content><Layer/><Layer/></Content></Page>"));
        QVERIFY(writeText(doc + "/Pages/P1.xml", page));
        QVERIFY(writeText(doc + "/Pages/P3.xml", page));

        // Set up before the load, since the messages looked for at the end are written while
        // loading.
        LogCapture log;
        OfdDocument document;
        QVERIFY(document.load(doc + "/Document.xml", root));
        QCOMPARE(document.maxUnitId(), 42);
        QCOMPARE(document.physicalBox(), QRectF(0, 0, 210, 297));
        // The commas make this box unreadable; it stays null and the document still loads.
        QVERIFY(document.printableBox().isNull());
        QCOMPARE(document.docDir(), QFileInfo(doc).absoluteFilePath());
        // Pages whose content is missing or outside the package are dropped; order kept.
        QCOMPARE(document.pageCount(), 2);
        // Of the four pages P1 and P3 are left. P3 has no ID and reports 0, so the ID cannot serve
        // as its index.
        QCOMPARE(document.page(0)->id(), 1);
        QCOMPARE(document.page(1)->id(), 0);
        QVERIFY(!document.page(2) && !document.page(-1));
        // The later template page of an ID wins; one without ID is stored under 0.
        QCOMPARE(document.templatePage(5)->layerCount(), 2);
        QVERIFY(document.templatePage(0));
        QVERIFY(!document.templatePage(6));

        const OfdResources *pub = document.publicRes();
        // Four Font records in two files, but ID 1 occurs twice, which leaves three.
        QCOMPARE(pub->fonts().size(), 3);
        QCOMPARE(pub->font(1)->fontName, QString("Later")); // the later file's record
        // The third font has a file that climbs out of pkg. The font itself stays and only its
        // path is emptied, so an empty path has to be expected from any font.
        QVERIFY(pub->font(1)->fontFile.isEmpty());
        QCOMPARE(pub->font(1)->charset, QString("unicode"));
        QCOMPARE(pub->font(2)->charset, QString("gb"));
        QCOMPARE(pub->font(2)->fontFile, QFileInfo(doc).absoluteFilePath() + "/Res/Font_2.ttf");
        QVERIFY(pub->font(3)->fontFile.isEmpty()); // would lead out of the package
        QCOMPARE(pub->colorSpace(8)->type, QString("RGB"));
        const OfdMultiMedia *media = document.documentRes()->multiMedia(9);
        // A failed QVERIFY leaves the test here, before the pointer is used.
        QVERIFY(media);
        QCOMPARE(media->mediaFile, QFileInfo(doc).absoluteFilePath() + "/Res/Image_9.png");
        QCOMPARE(media->format, QString("PNG"));
        QCOMPARE(media->width, 640);
        QCOMPARE(media->height, 480);
        QVERIFY(!document.documentRes()->font(77)); // the resource file outside was not read
        // The three other resource files were written above, so the failed opening is that of
        // outside.xml. The texts must match the reader's messages word for word.
        QVERIFY(log.contains("Parsing PublicRes:") && log.contains("PublicRes fonts count:")
                && log.contains("Failed to open resource file:") && log.contains("DocumentRes fonts count:"));

        QVERIFY(!OfdDocument().load(path("none/Document.xml")));
    }

    // Flags are true only for "true"; a document without a page area shows its pages without one.
    void fontFlagsAndMissingArea()
    {
        QVERIFY(writeText(path("d2/Document.xml"), "<Document><CommonData><PublicRes>R.xml</PublicRes></CommonData></Document>"));
        // The font stands directly under Res, without a Fonts element round it, and is still
        // found.
        QVERIFY(writeText(path("d2/R.xml"), "<Res><Font ID=\"4\" Bold=\"1\" Serif=\"true\" FixedWidth=\"yes\"/></Res>"));
        OfdDocument document;
        QVERIFY(document.load(path("d2/Document.xml")));
        QVERIFY(document.physicalBox().isNull());
        const OfdFont *font = document.publicRes()->font(4);
        // The pointer is tested first, as the rest of the condition goes through it. "1" and "yes"
        // count as false, and so does the Italic that is not given.
        QVERIFY(font && !font->bold && font->serif && !font->fixedWidth && !font->italic);
    }
};

// A Q_OBJECT class defined in a source file needs its generated moc code included after it, or
// linking fails.
OFD_TEST_MAIN(TestOfdReader)
#include "tst_ofdreader.moc"
