// Damaged and hostile workbooks: each gets a clear failure, none a crash.
#include "processlist.h"
#include "workbookfixtures.h"
#include "xlsxdocument.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using Xlsx::Document;

namespace {

using Parts = QMap<QString, QByteArray>;

// Every sheet's cells read, as a caller would.
void readEverything(Document& document)
{
    for (const QString& name : document.sheetNames()) {
        // A sheet that is refused comes back as null and is skipped; the reason stays in the
        // document's errorString(), which the callers look at afterwards.
        if (Xlsx::Worksheet* sheet = document.sheet(name)) {
            const Xlsx::CellRange range = sheet->dimension();
            for (int row = range.firstRow; row <= range.lastRow; ++row) {
                for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                    sheet->read(row, column);
            }
        }
    }
}

// A part of about `size` bytes: `unit` over and over, with a few random characters after every
// `run` of them, so that it compresses well but not so well that it counts as a zip bomb.
QByteArray repeated(const QByteArray& unit, int run, qint64 size, const std::function<QByteArray(const QByteArray&)>& marked)
{
    // The seed is fixed, so each run builds the same bytes and the packed sizes and measurements
    // can be compared from run to run.
    QRandomGenerator random(7);
    QByteArray out;
    // The loop checks the size before it appends, so the result may pass `size` by one block and
    // one mark. The reserve covers that block and 64 bytes more, which avoids copying a buffer of
    // 100 MiB as it grows.
    out.reserve(int(size + unit.size() * run + 64));
    const QByteArray block = unit.repeated(run);
    while (out.size() < size) {
        out += block;
        // A random 64-bit number has at most 13 digits in base 36. The caller wraps it in markup
        // that is legal at that place, as bare text between elements might not be.
        out += marked(QByteArray::number(random.generate64(), 36));
    }
    return out;
}

// The letters of a column number (1 is A, 16384 is XFD).
QByteArray columnName(int column)
{
    // Column letters have no zero digit, hence the minus one at each step. For 28: 27 % 26 = 1
    // gives B, 27 / 26 = 1 goes on, 0 % 26 = 0 gives A, and the result is AB. Letters are
    // prepended because the last one is found first.
    QByteArray name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

// Holds the XML declaration and the document type but no root element. Whatever follows must start
// at its root tag, as a second XML declaration would make the part malformed for another reason.
const QByteArray externalEntity = "<?xml version=\"1.0\"?>\n<!DOCTYPE workbook [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n";
// &c; would stand for 8 × 8 × 10 = 640 letters, which is harmless in size: the test is that
// entities are refused as such, not that their expansion is cut off.
const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n";

} // namespace

// The first tests read workbooks in this process, where a refusal is all that matters. The ones
// about bounds start this same program again with --read-everything, so that time and peak memory
// belong to one file alone; main() decides between the two roles.
class UntrustedWorkbooks : public QObject
{
    Q_OBJECT

private slots:
    void refusedWhenOpened_data();
    void refusedWhenOpened();
    void refusedWhenSheetIsRead_data();
    void refusedWhenSheetIsRead();
    void corruptedBytesNeverCrash();
    void hostileFilesStayWithinBounds_data();
    void hostileFilesStayWithinBounds();
    void bigSheetIsNotHeldWhole();

private:
    // Returns the path of the new file, or an empty string if it could not be written in full.
    QString write(const QByteArray& bytes);
    // Removed with its contents when the test object is destroyed, so the case files last for the
    // whole run.
    QTemporaryDir m_dir;
    int m_files = 0;
};

QString UntrustedWorkbooks::write(const QByteArray& bytes)
{
    // The counter is raised before use, so the files are case1.xlsx, case2.xlsx and so on, and no
    // row reads a file left by another. The QFile closes on return, before a caller opens the
    // path.
    const QString path = m_dir.filePath(QStringLiteral("case%1.xlsx").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void UntrustedWorkbooks::refusedWhenOpened_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QByteArray original = readFile(fixture("lo_csv.xlsx"));
    // Guards the rows below: with an unreadable fixture the truncated ones would merely repeat the
    // empty file.
    QVERIFY(!original.isEmpty());
    const Parts parts = partsOf(fixture("lo_csv.xlsx"));
    QVERIFY(parts.contains("xl/worksheets/sheet1.xml"));

    QTest::newRow("empty file") << QByteArray() << "zip";
    QTest::newRow("text file") << QByteArray("编号,名称\n1,甲\n") << "zip";
    QTest::newRow("truncated") << original.left(original.size() / 2) << "zip";
    // A zip ends with a record of at least 22 bytes that locates its directory. Ten bytes fewer
    // damage that record while the packed parts before it stay whole.
    QTest::newRow("end cut off") << original.left(original.size() - 10) << "zip";
    // A sound zip that is no workbook: the error has to speak of xlsx, not of a broken archive.
    QTest::newRow("zip without workbook") << zipOf({{"readme.txt", "hello"}}) << "xlsx";

    Parts bomb = parts;
    // 64 MiB of one repeated byte pack to a few dozen kilobytes, close to the highest ratio
    // deflate can reach. No sheet refers to this part, so the refusal has to come from the
    // archive's sizes.
    bomb.insert("xl/media/padding.bin", QByteArray(64 << 20, ' '));
    QTest::newRow("zip bomb") << zipOf(bomb) << "压缩炸弹";

    Parts missing = parts;
    // workbook.xml still lists the sheet, so the gap has to be found on opening rather than at the
    // first read, and the error has to name the sheet.
    missing.remove("xl/worksheets/sheet1.xml");
    QTest::newRow("missing sheet part") << zipOf(missing) << "lo_csv";

    Parts entity = parts;
    // Cutting at the root tag drops the part's own XML declaration, which externalEntity already
    // supplies. The sheet name then uses the entity, so a parser that resolved it would put the
    // file's text into sheetNames().
    entity["xl/workbook.xml"] = externalEntity + parts.value("xl/workbook.xml").mid(parts.value("xl/workbook.xml").indexOf("<workbook"))
                                    .replace("name=\"lo_csv\"", "name=\"&x;\"");
    QTest::newRow("external entity") << zipOf(entity) << "DTD";

    Parts noRels = parts;
    // The workbook part is still in the package, but no relationship leads to it from the root.
    noRels["_rels/.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    QTest::newRow("no workbook relationship") << zipOf(noRels) << "xlsx";
}

void UntrustedWorkbooks::refusedWhenOpened()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = write(bytes);
    QVERIFY(!path.isEmpty());
    Document document(path);
    QVERIFY(!document.isLoaded());
    QVERIFY2(document.errorString().contains(error), qPrintable(document.errorString()));
    // A refused document must still answer each of these calls, with nothing in it, since callers
    // may ask before they look at isLoaded().
    QVERIFY(document.sheetNames().isEmpty());
    QVERIFY(!document.currentWorksheet());
    QVERIFY(!document.read(1, 1).isValid());

    Document missing(m_dir.filePath(QStringLiteral("no such file.xlsx")));
    QVERIFY(!missing.isLoaded());
    QVERIFY(!missing.errorString().isEmpty());
}

void UntrustedWorkbooks::refusedWhenSheetIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const Parts parts = partsOf(fixture("lo_csv.xlsx"));
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    const QByteArray body = sheet.mid(sheet.indexOf("<worksheet"));

    Parts laughing = parts;
    // replace() changes the array it is called on, so it works on a copy and `body` stays as it
    // was.
    laughing["xl/worksheets/sheet1.xml"] = laughs + QByteArray(body).replace("<v>1</v>", "<v>&c;</v>");
    QTest::newRow("entity expansion") << zipOf(laughing) << "DTD";

    Parts badIndex = parts;
    // For a cell of type "s" the value is an index into the shared strings. 999 lies far past the
    // few strings of this workbook, and the error has to quote it.
    badIndex["xl/worksheets/sheet1.xml"] = QByteArray(sheet).replace("t=\"s\"><v>0</v>", "t=\"s\"><v>999</v>");
    QTest::newRow("shared string out of range") << zipOf(badIndex) << "999";

    Parts broken = parts;
    broken["xl/worksheets/sheet1.xml"] = sheet.left(sheet.size() - 40);
    QTest::newRow("sheet cut short") << zipOf(broken) << "lo_csv";

    Parts badReference = parts;
    // Rows are counted from 1, so B0 names no cell although it has the shape of a reference.
    badReference["xl/worksheets/sheet1.xml"] = QByteArray(sheet).replace("r=\"B2\"", "r=\"B0\"");
    QTest::newRow("bad cell reference") << zipOf(badReference) << "B0";

    // The sheet's declared size is made smaller than its data: inflating must stop, not grow.
    QByteArray lying = readFile(fixture("lo_csv.xlsx"));
    // This is the signature of an entry in the zip's central directory. The part's name also
    // stands in its local header further up, so the search for the name starts here to find the
    // directory's copy.
    const int directory = lying.indexOf(QByteArray("PK\x01\x02", 4));
    const int name = lying.indexOf("xl/worksheets/sheet1.xml", directory);
    QVERIFY(directory > 0 && name > directory);
    // A directory entry has 46 fixed bytes before its name, so stepping back from the name reaches
    // the start of the entry.
    const int entry = name - 46;
    // The unpacked size is four bytes at offset 24, lowest first; 10, 0, 0, 0 declares ten bytes
    // for a part that holds a whole sheet.
    lying[entry + 24] = 10;
    lying[entry + 25] = lying[entry + 26] = lying[entry + 27] = 0;
    QTest::newRow("declared size too small") << lying << "lo_csv";

    // Sheets read a piece at a time as they are inflated: damage found in a later piece, or only
    // at the end, still refuses the whole sheet.
    const Parts big = withRows(parts, bigSheetRows(20000, BigRows::Numbered));
    Parts bigBroken = big;
    // Parts share their data until one is written to, so chopping here leaves `big` intact for the
    // rows that follow.
    bigBroken["xl/worksheets/sheet1.xml"].chop(40);
    QTest::newRow("big sheet cut short") << zipOf(bigBroken) << "lo_csv";
    Parts bigBadReference = big;
    bigBadReference["xl/worksheets/sheet1.xml"].replace("r=\"B19999\"", "r=\"B0\"");
    QTest::newRow("big sheet with a bad reference near its end") << zipOf(bigBadReference) << "B0";
    QByteArray unchecked = zipOf(big);
    const int bigDirectory = unchecked.indexOf(QByteArray("PK\x01\x02", 4));
    const int bigName = unchecked.indexOf("xl/worksheets/sheet1.xml", bigDirectory);
    QVERIFY(bigDirectory > 0 && bigName > bigDirectory);
    // The checksum is the field at offset 16. Flipping bits with ^ changes the byte whatever it
    // was, where a constant could happen to equal it. The packed data is untouched, so the
    // mismatch can show only once the sheet has been inflated to its end.
    unchecked[bigName - 46 + 16] = char(unchecked.at(bigName - 46 + 16) ^ 0x5a);
    QTest::newRow("big sheet failing its checksum") << unchecked << "校验失败";
}

void UntrustedWorkbooks::refusedWhenSheetIsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Document document(write(bytes));
    // Opening succeeds, as the damage is inside a sheet and sheets are parsed when first asked
    // for. The two calls below ask by different ways, and neither may hand out a sheet that was
    // partly read.
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    QVERIFY(!document.currentWorksheet());
    QVERIFY(!document.sheet(QStringLiteral("lo_csv")));
    // The general word for damage is accepted in place of the row's own text.
    QVERIFY2(document.errorString().contains(error) || document.errorString().contains("损坏"), qPrintable(document.errorString()));
}

void UntrustedWorkbooks::corruptedBytesNeverCrash()
{
    const Parts parts = partsOf(fixture("lo_ods.xlsx"));
    // A fixed seed makes a failing round come back on the next run.
    QRandomGenerator random(20240102);
    for (int round = 0; round < 300; ++round) {
        Parts damaged = parts;
        for (const char* name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml", "xl/styles.xml"}) {
            // A reference into the map, so the bytes below are changed in `damaged` itself;
            // `parts` keeps the original for the next round.
            QByteArray& data = damaged[name];
            for (int i = 0; i < 3; ++i)
                data[random.bounded(data.size())] = char(random.bounded(256));
        }
        // The parts are packed after the damage, so the archive itself is in order and the bad
        // bytes get through to the XML and workbook code instead of stopping at a checksum.
        Document document(write(zipOf(damaged)));
        readEverything(document);
        // Either outcome is right: a changed byte may fall inside a text and leave a readable
        // workbook. A refusal without a message is not.
        QVERIFY(document.isLoaded() || !document.errorString().isEmpty());
    }
}

void UntrustedWorkbooks::hostileFilesStayWithinBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const Parts parts = partsOf(fixture("lo_csv.xlsx"));
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    // "<sheetData>" is 11 characters long. Were it missing, indexOf would give -1 and dataStart
    // 10, which the check below on > 11 catches.
    const int dataStart = sheet.indexOf("<sheetData>") + 11;
    const int dataEnd = sheet.indexOf("</sheetData>");
    QVERIFY(dataStart > 11 && dataEnd > dataStart);
    const auto withSheetData = [&](const QByteArray& rows) { return sheet.left(dataStart) + rows + sheet.mid(dataEnd); };
    // 100 MiB unpacked, while the test requires each file itself to be below 1 MiB.
    constexpr qint64 inflated = 100 << 20;

    // Rows of empty cells: a few bytes each, millions from half a megabyte.
    int rowNumber = 0;
    Parts cells = parts;
    // Each block is a row of 1200 cells of four bytes, and the mark ends that row and opens the
    // next, its random text hidden in an attribute. The prepended tag opens row 10, the marks go
    // on from 11, and the last "</row>" closes the row left open. That makes about 26 million
    // cells in some 21,700 rows.
    cells["xl/worksheets/sheet1.xml"] = withSheetData(repeated("<c/>", 1200, inflated, [&](const QByteArray& mark) {
        return "</row><row r=\"" + QByteArray::number(++rowNumber + 10) + "\" x=\"" + mark + "\">";
    }).prepend("<row r=\"10\">") + "</row>");
    QTest::newRow("millions of empty cells") << zipOf(cells) << "单元格过多";

    Parts strings = parts;
    // Blocks of 400 equal strings with one random string between them: about six million entries
    // in 100 MiB.
    strings["xl/sharedStrings.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + repeated("<si><t>a</t></si>", 400, inflated, [](const QByteArray& mark) { return "<si><t>" + mark + "</t></si>"; })
        + "</sst>";
    QTest::newRow("millions of shared strings") << zipOf(strings) << "共享字符串过多";

    // Each record stands for every column of the sheet.
    Parts columns = parts;
    const int colsStart = sheet.indexOf("<cols>") + 6;
    const int colsEnd = sheet.indexOf("</cols>");
    QVERIFY(colsStart > 6 && colsEnd > colsStart);
    // Some 230,000 records of 16,384 columns each would come to nearly four billion column
    // settings if they were spread out. 8 MiB of text are enough for that, so the limit has to
    // count columns covered and not bytes.
    columns["xl/worksheets/sheet1.xml"] = sheet.left(colsStart)
        + repeated("<col min=\"1\" max=\"16384\" width=\"9\"/>", 20, 8 << 20, [](const QByteArray& mark) {
              return "<col min=\"1\" max=\"16384\" width=\"9." + QByteArray::number(mark.size()) + "\"/>";
          })
        + sheet.mid(colsEnd);
    QTest::newRow("column records over every column") << zipOf(columns) << "列记录过多";

    // The same part under two thousand sheet names.
    Parts names = parts;
    QByteArray sheetList, relationships;
    // Each sheet gets a relationship of its own, rX1 to rX2000, and all of these lead to
    // sheet1.xml. A reader that kept a parsed copy for each name would hold the same cells two
    // thousand times.
    for (int i = 1; i <= 2000; ++i) {
        sheetList += "<sheet name=\"s" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"rX" + QByteArray::number(i) + "\"/>";
        relationships += "<Relationship Id=\"rX" + QByteArray::number(i)
                         + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    }
    QByteArray& workbook = names["xl/workbook.xml"];
    workbook.insert(workbook.indexOf("</sheets>"), sheetList);
    QByteArray& rels = names["xl/_rels/workbook.xml.rels"];
    rels.insert(rels.indexOf("</Relationships>"), relationships);
    QTest::newRow("one sheet part under many names") << zipOf(names) << "同一部件";

    // Parts below a megabyte each, which the per-part ratio lets through, together far too big.
    Parts padded = parts;
    // Each part stays 16 bytes short of 1 MiB; together the 800 unpack to almost 800 MiB.
    for (int i = 0; i < 800; ++i)
        padded.insert(QStringLiteral("xl/media/pad%1.bin").arg(i), QByteArray((1 << 20) - 16, 'a'));
    QTest::newRow("many small parts inflating to much") << zipOf(padded) << "压缩炸弹";

    // The bounds every part is read within, each passed by a file of a few kilobytes.
    const auto nested = [](const QByteArray& open, const QByteArray& close, int depth) { return open.repeated(depth) + close.repeated(depth); };
    const auto attributes = [](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += " a" + QByteArray::number(i) + "=\"1\"";
        return text;
    };
    Parts runs = parts;
    // "<r></r>" occurs once in the nested text, at the innermost level, so the replacement puts a
    // text there alone: depth 2 gives <r><r><t>a</t></r></r>.
    runs["xl/sharedStrings.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                   "<si>" + nested("<r>", "</r>", 100001).replace("<r></r>", "<r><t>a</t></r>") + "</si></sst>";
    QTest::newRow("rich-text runs nested 100,001 levels") << zipOf(runs) << "XML嵌套过深（超过 100000 层）";
    Parts deepCell = parts;
    deepCell["xl/worksheets/sheet1.xml"] = withSheetData("<row r=\"1\"><c r=\"A1\">" + nested("<x>", "</x>", 100001) + "</c></row>");
    QTest::newRow("a cell nested 100,001 levels") << zipOf(deepCell) << "XML嵌套过深（超过 100000 层）";
    Parts wide = parts;
    // The generated text starts with a space and the replacement ends with one, which keeps the
    // new attributes apart from the tag name before them and the element's own attributes after
    // them.
    wide["xl/workbook.xml"].replace("<workbookPr ", "<workbookPr" + attributes(200000) + " ");
    QTest::newRow("200,000 attributes of one element") << zipOf(wide) << "XML元素的属性过多（一个元素超过 256 个）";
    Parts wideCell = parts;
    wideCell["xl/worksheets/sheet1.xml"] = withSheetData("<row r=\"1\"><c r=\"A1\"" + attributes(200000) + "><v>1</v></c></row>");
    QTest::newRow("200,000 attributes of a cell") << zipOf(wideCell) << "XML元素的属性过多（一个元素超过 256 个）";
    Parts many = parts;
    QByteArray styles = "<?xml version=\"1.0\"?>\n<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts>";
    // 255 attributes keep each element within its own bound, so the total must refuse this: 16,000
    // × 255 × 254 / 2 is about 518 million pairs, against 16 MiB plus twice the 35 MB of text, or
    // roughly 87 million.
    for (int i = 0; i < 16000; ++i)
        styles += "<font" + attributes(255) + "/>";
    many["xl/styles.xml"] = styles + "</fonts></styleSheet>";
    QTest::newRow("16,000 elements of 255 attributes") << zipOf(many) << "XML元素的属性合计过多";
    Parts declared = parts;
    QByteArray declarations;
    for (int i = 0; i < 200; ++i)
        declarations += " xmlns:n" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
    // 200 declarations on <sheets> and 200 more on the <sheet> inside it, renamed from n to m so
    // that they add up instead of hiding the outer ones. The second search text ends in a space
    // and so does not match "<sheets".
    declared["xl/workbook.xml"].replace("<sheets>", "<sheets" + declarations + ">").replace("<sheet ", "<sheet" + QByteArray(declarations).replace("xmlns:n", "xmlns:m") + " ");
    QTest::newRow("400 namespaces in scope") << zipOf(declared) << "XML命名空间声明过多（同时超过 256 个）";

    // Work out of proportion to a file of a few kilobytes. A long number format under each of
    // thousands of cell formats was looked at once for every one of them.
    Parts formats = parts;
    // Looking through 400,000 characters for each of 25,000 formats would be ten billion steps;
    // the time limit of the test fails a reader that does so.
    formats["xl/styles.xml"] = "<?xml version=\"1.0\"?>\n<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + QByteArray(400000, '0') + "\"/></numFmts>"
                               "<cellXfs>" + QByteArray("<xf numFmtId=\"164\"/>").repeated(25000) + "</cellXfs></styleSheet>";
    QTest::newRow("a long number format under 25,000 cell formats") << zipOf(formats) << "";
    // Each record over every column counts them all, within the limits of a small file.
    Parts wideColumns = parts;
    // 100 × 16,384 = 1,638,400 columns covered, from about 3,600 bytes of records.
    wideColumns["xl/worksheets/sheet1.xml"] = sheet.left(colsStart) + QByteArray("<col min=\"1\" max=\"16384\" width=\"9\"/>").repeated(100)
                                              + sheet.mid(colsEnd);
    QTest::newRow("a hundred records over every column") << zipOf(wideColumns) << "列记录过多";
    // Rows whose cells come from the last column to the first: each cell went in before all the
    // others, which took the square of the row.
    QByteArray backwards;
    // 24 × 16,384 = 393,216 cells. Putting each in front of the ones already there would move
    // 16,384 × 16,383 / 2, or about 134 million, cells for a single row.
    for (int row = 1; row <= 24; ++row) {
        backwards += "<row r=\"" + QByteArray::number(row) + "\">";
        for (int column = Xlsx::Worksheet::maxColumns; column >= 1; --column)
            backwards += "<c r=\"" + columnName(column) + QByteArray::number(row) + "\"/>";
        backwards += "</row>";
    }
    Parts rightToLeft = parts;
    rightToLeft["xl/worksheets/sheet1.xml"] = withSheetData(backwards);
    QTest::newRow("24 rows of 16,384 cells from right to left") << zipOf(rightToLeft) << "";
}

// Each file is read in a process of its own, which reports what happened and its peak memory.
void UntrustedWorkbooks::hostileFilesStayWithinBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // Keeps the rows honest: the cost must come from what the file unpacks to or asks for, not
    // from its own size.
    QVERIFY2(bytes.size() < (1 << 20), qPrintable(QString::number(bytes.size())));
    qInfo() << QTest::currentDataTag() << bytes.size() << "bytes";
    const QString path = write(bytes);
    QProcess reader;
    // The child's error output goes straight to the test log, which leaves its standard output
    // holding nothing but the JSON report.
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable; main() sees the switch and a path and reads the file instead of
    // running the tests.
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-everything"), path});
    const bool ended = reader.waitForFinished(300000);
    // The kill comes before the check because a failing QVERIFY returns from the function at once.
    // The wait of 300 seconds is far longer than the ten allowed below, so a reader that is merely
    // too slow still delivers its report.
    if (!ended)
        reader.kill();
    QVERIFY(ended);
    // Checked before the exit code, which means something only when the process ended normally; a
    // crash shows here.
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QVERIFY2(report.value("error").toString().contains(error), qPrintable(report.value("error").toString()));
    qInfo() << report;
    const double peak = report.value("peakMiB").toDouble();
    // A missing or unreadable report gives an empty object and a peak of 0, so the lower bound
    // also proves that a report arrived.
    QVERIFY2(peak > 0 && peak < 400, qPrintable(QString::number(peak)));
    QVERIFY2(report.value("seconds").toDouble() < 10, qPrintable(QString::number(report.value("seconds").toDouble())));
}

// A sheet of 100,000 rows of long Chinese titles unpacks to 50 MB of text, a character reference for
// every ideograph: read whole, that text and the cells read from it were in memory together.
void UntrustedWorkbooks::bigSheetIsNotHeldWhole()
{
    const Parts parts = withRows(partsOf(fixture("lo_csv.xlsx")), bigSheetRows(100000, BigRows::Numbered));
    const qint64 unpacked = parts.value("xl/worksheets/sheet1.xml").size();
    // Makes sure the sheet is still large enough for the memory limit below to mean something; a
    // smaller one would pass even if it were held whole.
    QVERIFY2(unpacked > (40 << 20), qPrintable(QString::number(unpacked)));
    const QString path = write(zipOf(parts));
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-everything"), path});
    QVERIFY(reader.waitForFinished(120000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonObject report = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QVERIFY2(report.value("loaded").toBool(), qPrintable(report.value("error").toString()));
    qInfo() << report;
    // The cells with their texts take about 45 MB, the program itself 14 MB; the text they come from
    // is held a piece at a time (read whole: 173 MiB).
    const double peak = report.value("peakMiB").toDouble();
    // 90 lies between the roughly 59 MB that cells and program need and the 173 MiB of a whole
    // read, with room for variation on both sides.
    QVERIFY2(peak > 0 && peak < 90, qPrintable(QString::number(peak)));
}

int main(int argc, char** argv)
{
    // Comes before either role, as the tests need it to find their own executable and to run child
    // processes.
    QCoreApplication app(argc, argv);
    // Must be looked at before the test framework sees the arguments, since it would reject a
    // switch it does not know.
    if (argc == 3 && qstrcmp(argv[1], "--read-everything") == 0) {
        QElapsedTimer timer;
        timer.start();
        Document document(QString::fromLocal8Bit(argv[2]));
        readEverything(document);
        // Built after all sheets were read, so the error covers refusals of single sheets as well
        // as of the file, and the peak includes their cells.
        QJsonObject report{{"loaded", document.isLoaded()}, {"error", document.errorString()}, {"peakMiB", vorn::peakMemoryMiB()},
                           {"seconds", timer.nsecsElapsed() / 1e9}};
        std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
        // A refused workbook is a proper result and also ends with 0, its reason being in the
        // report. Any other ending therefore means that the reader itself broke down.
        return 0;
    }
    UntrustedWorkbooks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_untrusted_workbooks.moc"
