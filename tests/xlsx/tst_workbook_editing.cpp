// Editing real workbooks and saving them over whatever layout their parts have: the saved file
// reads as expected in openpyxl, in LibreOffice and here, and a save that cannot be done leaves
// the original as it was. All LibreOffice work is one run over every file, in initTestCase.
#include "workbookfixtures.h"
#include "xlsxdocument.h"
#include "formulatext.h"
#include "xmlparts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using Xlsx::Document;

namespace {

using Parts = QMap<QString, QByteArray>;

// UTF-8 bytes, so it goes through QString::fromUtf8 wherever a QString is needed.
const char* const addedSheet = "新增";

// A workbook made by hand the way other programs write one: indented parts with CR LF line ends,
// no document properties, and a shared formula A2:A4 (=B2*2 copied down) whose first cell
// carries the text for the group.
Parts handMadeParts()
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    Parts parts;
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "</Types>";
    parts["_rels/.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    parts["xl/workbook.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook " + ns + ">"
        "<workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews>"
        "<sheets><sheet name=\"台账\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "</Relationships>";
    // One font, one border and one cell format, the least that the cells can refer to. The two
    // fills are the pair that the format reserves for the first two places. There is no bold font,
    // so the edit with bold text has to add a font and a cell format here.
    parts["xl/styles.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet " + ns + ">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    parts["xl/sharedStrings.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
        "<si><t>结果</t></si><si><t>输入</t></si><si><t xml:space=\"preserve\"> 说明 </t></si></sst>";
    // A2 carries the formula text and the range of group 0, while A3 and A4 name just the group.
    // With inputs 1, 2 and 3 in column B the stored results are 2, 4 and 6, and A5 sums them to
    // 12. C2 holds its text in place instead of in the shared strings, B5 has an empty value, and
    // there is no <cols>, so a column width has to create one.
    parts["xl/worksheets/sheet1.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + ns + ">"
        "<dimension ref=\"A1:C5\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A4\" si=\"0\">B2*2</f><v>2</v></c><c r=\"B2\"><v>1</v></c>"
        "<c r=\"C2\" t=\"inlineStr\"><is><t>第一</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>4</v></c><c r=\"B3\"><v>2</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>6</v></c><c r=\"B4\"><v>3</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><f>SUM(A2:A4)</f><v>12</v></c><c r=\"B5\"><v></v></c></row>"
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
    return parts;
}

// Indents the XML parts, which are told by their names, and passes the rest through byte for byte,
// as added white space would ruin a binary part.
Parts indentedParts(const Parts& parts)
{
    Parts out;
    for (auto at = parts.constBegin(); at != parts.constEnd(); ++at)
        out.insert(at.key(), at.key().endsWith(QLatin1String(".xml")) || at.key().endsWith(QLatin1String(".rels")) ? indented(at.value()) : at.value());
    return out;
}

// One change to a sheet together with what two other programs must show for it afterwards, so
// making the edits and checking them work from the same list.
struct Edit
{
    int row;
    int column;
    QVariant value;
    QJsonArray inOpenpyxl; // value and data type
    QString inLibreOffice; // as shown in its CSV
};

// The edits made to the first sheet of every workbook: a cell overwritten with bold text, a cell
// added to an existing row, a new row below the last, a column width (a <cols> where there was
// none) and, where the sheet has a shared formula, its first cell and an input of the group.
QVector<Edit> editsFor(int lastRow, bool sharedFormula)
{
    // The new row is put at lastRow + 2, which leaves one row without data in between: with
    // lastRow 5 it becomes row 7.
    QVector<Edit> edits{{2, 2, QStringLiteral("改过"), {"改过", "s"}, QStringLiteral("改过")},
                        {2, 3, 12.5, {12.5, "n"}, QStringLiteral("12.5")},
                        {lastRow + 2, 1, QStringLiteral("新行"), {"新行", "s"}, QStringLiteral("新行")}};
    if (sharedFormula) {
        // A2 is the cell that holds the text for the whole group; overwriting it would leave A3
        // and A4 without a formula unless they are given their own. B3 is the input of A3, whose
        // result must then follow.
        edits.append({2, 1, 100, {100, "n"}, QStringLiteral("100")});
        edits.append({3, 2, 10, {10, "n"}, QStringLiteral("10")});
    }
    return edits;
}

// Every cell of every worksheet as the library reads it: value, type and whether it has a formula.
QMap<QString, QString> cellsOf(Document& document)
{
    QMap<QString, QString> cells;
    for (const QString& name : document.sheetNames()) {
        Xlsx::Worksheet* sheet = document.sheet(name);
        if (!sheet)
            continue;
        const Xlsx::CellRange range = sheet->dimension();
        for (int row = range.firstRow; row <= range.lastRow; ++row) {
            for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                // A place without a cell gets no entry, so comparing two of these maps also shows
                // cells that were lost or added, not just changed ones. The keys look like
                // "name!2,3" for row 2, column 3.
                if (const Xlsx::Cell* cell = sheet->cellAt(row, column))
                    cells.insert(QStringLiteral("%1!%2,%3").arg(name).arg(row).arg(column),
                                 QStringLiteral("%1|%2|%3").arg(int(cell->type())).arg(cell->readValue().toString()).arg(cell->hasFormula()));
            }
        }
    }
    return cells;
}

// Gives the "B2" form under which the openpyxl results are keyed.
QString coordinate(int row, int column)
{
    return Xlsx::detail::cellReference(row, column);
}

} // namespace

// initTestCase builds and saves the workbooks and has LibreOffice convert them. The tests after it
// work from m_cases, m_unusual and m_converted and do not change those files, so they do not
// depend on each other's order.
class WorkbookEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editedWorkbooksRead_data();
    void editedWorkbooksRead();
    void sharedFormulaGroupKeepsWorking();
    void valuesTheFormatCannotHoldReadEverywhere();
    void failedSaveLeavesTheOriginalAndSaysWhy();
    void formulasMovedToAnotherCell_data();
    void formulasMovedToAnotherCell();

private:
    // One workbook before and after the edits, with what is needed to work out the expected result
    // later.
    struct Case
    {
        QString name;
        QString original;
        QString edited;
        QString sheet;
        // Last row before the edits. editsFor() gets this same number when the edits are made and
        // when they are checked; the edited file's own last row would be two higher and put the
        // new row elsewhere.
        int lastRow = 0;
        bool sharedFormula = false;
        QMap<QString, QString> written; // the library's cells just before saving
        // Kept instead of failing at once, so that the failure appears in the row of this workbook
        // and the other workbooks are still tried.
        QString saveError;
    };
    QString csvOf(const QString& workbook, const QString& sheet) const;
    void makeCase(const QString& name, const Parts& parts, const QString& sheet, bool sharedFormula);

    QTemporaryDir m_dir;
    QVector<Case> m_cases;
    QString m_unusual;
    // Whether the one LibreOffice run succeeded. The tests check it just before they use its
    // tables, after the checks that do without them.
    bool m_converted = false;
};

QString WorkbookEditing::csvOf(const QString& workbook, const QString& sheet) const
{
    // One table for each sheet of each workbook: sheet lo_csv of edited1.xlsx is
    // csv/edited1-lo_csv.csv. Both names go into one arg() call, so a percent sign in the first is
    // not taken for a place to fill.
    return m_dir.filePath(QStringLiteral("csv/%1-%2.csv").arg(QFileInfo(workbook).completeBaseName(), sheet));
}

// Writes the original, edits it through the library and saves the result under another name, then
// records the case. A QVERIFY that fails here leaves this function alone: the case is not added,
// the failure is recorded, and initTestCase goes on.
void WorkbookEditing::makeCase(const QString& name, const Parts& parts, const QString& sheet, bool sharedFormula)
{
    Case c;
    c.name = name;
    c.sheet = sheet;
    c.sharedFormula = sharedFormula;
    // The case is appended at the very end, so the size plus one is its own number and the file
    // names do not collide.
    const int number = m_cases.size() + 1;
    c.original = m_dir.filePath(QStringLiteral("original%1.xlsx").arg(number));
    c.edited = m_dir.filePath(QStringLiteral("edited%1.xlsx").arg(number));
    QFile file(c.original);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zipOf(parts));
    file.close();

    Document document(c.original);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    QVERIFY(document.selectSheet(sheet));
    // Read before the edits, which add a row further down.
    c.lastRow = document.currentWorksheet()->dimension().lastRow;
    Xlsx::Format bold;
    bold.setFontBold(true);
    for (const Edit& edit : editsFor(c.lastRow, sharedFormula))
        QVERIFY(document.write(edit.row, edit.column, edit.value, edit.row == 2 && edit.column == 2 ? bold : Xlsx::Format()));
    // Column E, to the right of the cells edited here; the openpyxl check looks for the width
    // under "E".
    QVERIFY(document.setColumnWidth(5, 5, 20));
    // The new sheet becomes the current one, so the writes below go to it. The edits of the first
    // sheet therefore have to come before this line.
    QVERIFY(document.addSheet(QString::fromUtf8(addedSheet)));
    QVERIFY(document.write(1, 1, QStringLiteral("新表")));
    QVERIFY(document.write(2, 1, 7));
    QVERIFY(document.write(2, 2, true));
    // Taken from the document in memory just before saving, so that reading the saved file again
    // can be compared with what the library believed it held.
    c.written = cellsOf(document);
    if (!document.saveAs(c.edited))
        c.saveError = document.errorString();
    m_cases.append(c);
}

void WorkbookEditing::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const struct
    {
        const char* name;
        const char* file;
        const char* sheet;
    } fixtures[] = {{"LibreOffice from CSV", "lo_csv.xlsx", "lo_csv"},
                    {"LibreOffice from its own format", "lo_ods.xlsx", "数据"},
                    {"openpyxl", "openpyxl.xlsx", "名单"}};
    // Each fixture is used twice, as its program wrote it and with its parts indented. With the
    // workbook made by hand that gives seven cases.
    for (const auto& f : fixtures) {
        const Parts parts = partsOf(fixture(f.file));
        QVERIFY(!parts.isEmpty());
        makeCase(QString::fromUtf8(f.name), parts, QString::fromUtf8(f.sheet), false);
        makeCase(QString::fromUtf8(f.name) + QStringLiteral(", indented with CR LF"), indentedParts(parts), QString::fromUtf8(f.sheet), false);
    }
    makeCase(QStringLiteral("by hand, indented with CR LF, shared formula"), indentedParts(handMadeParts()), QStringLiteral("台账"), true);

    // Values the format has no room for, in a new workbook; U+FFFE in the middle of a text.
    Document unusual;
    QVERIFY(unusual.addSheet(QStringLiteral("特殊值")));
    // No number in the format can be NaN or infinite, and XML 1.0 allows neither U+FFFE nor
    // U+0001. 0xD800 is half of a surrogate pair and by itself has no UTF-8 form.
    const QVariant values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), QString(QStringLiteral("前")) + QChar(0xFFFE) + QStringLiteral("后"),
                               QString(QStringLiteral("控制")) + QChar(0x01) + QChar(0xD800) + QStringLiteral("符")};
    int row = 1;
    for (const QVariant& value : values) {
        QVERIFY(unusual.write(row, 1, value));
        // The row number beside each value shows that the row survived: a program that gave up at
        // a bad value would miss this cell or the rows after it.
        QVERIFY(unusual.write(row, 2, row));
        ++row;
    }
    // `row` is 6 here, past the five values; a plain text proves that the file is read to its end.
    QVERIFY(unusual.write(row, 1, QStringLiteral("末行")));
    m_unusual = m_dir.filePath(QStringLiteral("unusual.xlsx"));
    QVERIFY2(unusual.saveAs(m_unusual), qPrintable(unusual.errorString()));

    QStringList files{m_unusual};
    for (const Case& c : qAsConst(m_cases)) {
        files << c.original;
        // A save that failed leaves no file, and a missing input should not disturb the conversion
        // of the others.
        if (QFile::exists(c.edited))
            files << c.edited;
    }
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("csv")));
    m_converted = convertWithLibreOffice(files, QStringLiteral("csv"), m_dir.path(), m_dir.filePath(QStringLiteral("csv")));
}

void WorkbookEditing::editedWorkbooksRead_data()
{
    QTest::addColumn<int>("index");
    // Rows hold an index, as a test column needs a type known to Qt's meta-type system. m_cases is
    // filled by now because initTestCase runs before any _data slot.
    for (int i = 0; i < m_cases.size(); ++i)
        QTest::newRow(qPrintable(m_cases.at(i).name)) << i;
}

void WorkbookEditing::editedWorkbooksRead()
{
    QFETCH(int, index);
    const Case& c = m_cases.at(index);
    QVERIFY2(c.saveError.isEmpty(), qPrintable(c.saveError));
    const QVector<Edit> edits = editsFor(c.lastRow, c.sharedFormula);

    // The library reads back what it wrote.
    Document again(c.edited);
    QVERIFY2(again.isLoaded(), qPrintable(again.errorString()));
    QCOMPARE(cellsOf(again), c.written);

    // openpyxl: every cell as in the original, except the edited ones.
    const QJsonObject before = readWithOpenpyxl(c.original);
    const QJsonObject after = readWithOpenpyxl(c.edited);
    QVERIFY(!before.isEmpty() && !after.isEmpty());
    // The added sheet must come last, with the earlier ones in their old order, as arrays are
    // compared place by place.
    QJsonArray sheets = before.value("sheets").toArray();
    sheets.append(QString::fromUtf8(addedSheet));
    QCOMPARE(after.value("sheets").toArray(), sheets);
    // Stands for a cell that one of the two files does not list. It equals an empty cell of type
    // "n", so an empty cell that is written out in one file and left out in the other is no
    // difference.
    const QJsonArray absent{QJsonValue(), "n"};
    for (const QJsonValue& sheet : before.value("sheets").toArray()) {
        QJsonObject expected = before.value("cells").toObject().value(sheet.toString()).toObject();
        if (sheet.toString() == c.sheet) {
            for (const Edit& edit : edits)
                expected.insert(coordinate(edit.row, edit.column), edit.inOpenpyxl);
        }
        const QJsonObject actual = after.value("cells").toObject().value(sheet.toString()).toObject();
        // The coordinates of both files together: expected ones alone would miss cells that the
        // save added, actual ones alone those it lost.
        QStringList coordinates = expected.keys() + actual.keys();
        coordinates.removeDuplicates();
        for (const QString& at : qAsConst(coordinates)) {
            const QJsonValue want = expected.contains(at) ? expected.value(at) : QJsonValue(absent);
            const QJsonValue got = actual.contains(at) ? actual.value(at) : QJsonValue(absent);
            QVERIFY2(want == got, qPrintable(QStringLiteral("%1!%2: %3 against %4").arg(sheet.toString(), at,
                QString::fromUtf8(QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact)),
                QString::fromUtf8(QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact)))));
        }
    }
    const QJsonObject added = after.value("cells").toObject().value(QString::fromUtf8(addedSheet)).toObject();
    QCOMPARE(added.value("A1").toArray(), QJsonArray({"新表", "s"}));
    QCOMPARE(added.value("A2").toArray(), QJsonArray({7, "n"}));
    QCOMPARE(added.value("B2").toArray(), QJsonArray({true, "b"}));
    // The value check cannot see formatting, so the bold of B2 is looked up separately, as is the
    // width below.
    QCOMPARE(after.value("styles").toObject().value(c.sheet).toObject().value("B2").toObject().value("bold").toBool(), true);
    QCOMPARE(after.value("widths").toObject().value(c.sheet).toObject().value("E").toDouble(), 20.0);

    // LibreOffice: every sheet's table as in the original, except the edited cells; formulas of
    // the shared group are left to sharedFormulaGroupKeepsWorking.
    QVERIFY(m_converted);
    for (const QJsonValue& sheet : before.value("sheets").toArray()) {
        QList<QStringList> expected = csvRows(readFile(csvOf(c.original, sheet.toString())));
        QList<QStringList> actual = csvRows(readFile(csvOf(c.edited, sheet.toString())));
        QVERIFY2(QFile::exists(csvOf(c.edited, sheet.toString())), qPrintable(csvOf(c.edited, sheet.toString())));
        if (sheet.toString() == c.sheet) {
            for (const Edit& edit : edits) {
                // The original's table ends before the new row, so empty rows are added until its
                // place exists: for an edit in row 7, a table of five rows gets two more.
                while (expected.size() < edit.row)
                    expected.append(QStringList());
                QStringList& row = expected[edit.row - 1];
                // The same for a short row, which is filled with empty fields up to the edited
                // column.
                while (row.size() < edit.column)
                    row.append(QString());
                row[edit.column - 1] = edit.inLibreOffice;
            }
            if (c.sharedFormula) {
                for (QList<QStringList>* rows : {&expected, &actual}) {
                    // A3, A4 and A5 (indexes 2 to 4) are computed from the edited cells, so the
                    // original's results no longer apply. They are blanked in both tables, and the
                    // rest of these rows is still compared.
                    for (int r = 3; r <= 5 && r <= rows->size(); ++r) {
                        if (!(*rows)[r - 1].isEmpty())
                            (*rows)[r - 1][0].clear();
                    }
                }
            }
        }
        QCOMPARE(actual, expected);
    }
    QCOMPARE(csvRows(readFile(csvOf(c.edited, QString::fromUtf8(addedSheet)))),
             QList<QStringList>({{"新表"}, {"7", "TRUE"}}));
}

void WorkbookEditing::sharedFormulaGroupKeepsWorking()
{
    // Found by its flag and not by its place, so that adding workbooks in initTestCase does not
    // disturb this test.
    const auto c = std::find_if(m_cases.begin(), m_cases.end(), [](const Case& c) { return c.sharedFormula; });
    QVERIFY(c != m_cases.end());
    QVERIFY2(c->saveError.isEmpty(), qPrintable(c->saveError));
    // The rest of the group carries formulas of its own, which openpyxl reads as written for them.
    const QJsonObject cells = readWithOpenpyxl(c->edited).value("cells").toObject().value(c->sheet).toObject();
    QCOMPARE(cells.value("A2").toArray(), QJsonArray({100, "n"}));
    // The text comes from "B2*2" in the overwritten A2, moved down one row for A3 and two for A4.
    QCOMPARE(cells.value("A3").toArray(), QJsonArray({"=B3*2", "f"}));
    QCOMPARE(cells.value("A4").toArray(), QJsonArray({"=B4*2", "f"}));
    QCOMPARE(cells.value("A5").toArray(), QJsonArray({"=SUM(A2:A4)", "f"}));
    // LibreOffice computes them again from the edited inputs (the file names no program it
    // trusts for cached results): B3 is 10 now.
    const QList<QStringList> rows = csvRows(readFile(csvOf(c->edited, c->sheet)));
    QVERIFY(rows.size() >= 5);
    // A3 is 10 × 2 = 20, A4 stays 3 × 2 = 6, and A5 is 100 + 20 + 6 = 126. The stored results were
    // 4, 6 and 12, so the new ones show that the formulas were really computed again.
    QCOMPARE(rows.at(2).value(0), QStringLiteral("20"));
    QCOMPARE(rows.at(3).value(0), QStringLiteral("6"));
    QCOMPARE(rows.at(4).value(0), QStringLiteral("126"));
    Document again(c->edited);
    Xlsx::Worksheet* sheet = again.sheet(c->sheet);
    QVERIFY(sheet);
    QVERIFY(!sheet->cellAt(2, 1)->hasFormula());
    QVERIFY(sheet->cellAt(3, 1)->hasFormula());
    // B4 was not edited, so 6 is right whether the value is the stored one or a new one.
    QCOMPARE(sheet->read(4, 1), QVariant(6.0));
}

void WorkbookEditing::valuesTheFormatCannotHoldReadEverywhere()
{
    Document again(m_unusual);
    QVERIFY2(again.isLoaded(), qPrintable(again.errorString()));
    Xlsx::Worksheet* sheet = again.currentWorksheet();
    QVERIFY(sheet);
    // Rows 1 to 3 hold NaN and the two infinities, which come back as the error #NUM! and not as
    // numbers or text.
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(sheet->cellAt(row, 1)->type(), Xlsx::Cell::Type::Error);
        QCOMPARE(sheet->read(row, 1), QVariant(QStringLiteral("#NUM!")));
    }
    // The characters that XML cannot hold come back unchanged here, since the library undoes its
    // own escapes on reading.
    QCOMPARE(sheet->read(4, 1), QVariant(QString(QStringLiteral("前")) + QChar(0xFFFE) + QStringLiteral("后")));
    QCOMPARE(sheet->read(5, 1), QVariant(QString(QStringLiteral("控制")) + QChar(0x01) + QChar(0xD800) + QStringLiteral("符")));
    QCOMPARE(sheet->read(6, 1), QVariant(QStringLiteral("末行")));

    // openpyxl reads every row; it shows the format's escapes as they stand.
    const QJsonObject cells = readWithOpenpyxl(m_unusual).value("cells").toObject().value("特殊值").toObject();
    QCOMPARE(cells.value("A1").toArray(), QJsonArray({"#NUM!", "e"}));
    QCOMPARE(cells.value("A3").toArray(), QJsonArray({"#NUM!", "e"}));
    // The escape is the character's code in hexadecimal between "_x" and "_", which the library's
    // own reading above turns back into U+FFFE.
    QCOMPARE(cells.value("A4").toArray(), QJsonArray({"前_xFFFE_后", "s"}));
    QCOMPARE(cells.value("A6").toArray(), QJsonArray({"末行", "s"}));
    QCOMPARE(cells.value("B5").toArray(), QJsonArray({5, "n"}));

    // LibreOffice reads every row too.
    QVERIFY(m_converted);
    const QList<QStringList> rows = csvRows(readFile(csvOf(m_unusual, QStringLiteral("特殊值"))));
    QCOMPARE(rows.size(), 6);
    // Column B carries the row numbers 1 to 5 and is empty beside the closing text. value(1) gives
    // an empty string when a row has no second field, where at(1) would stop the program.
    for (int row = 1; row <= 6; ++row)
        QCOMPARE(rows.at(row - 1).value(1), row <= 5 ? QString::number(row) : QString());
    QCOMPARE(rows.at(0).value(0), QStringLiteral("#NUM!"));
    QCOMPARE(rows.at(5).value(0), QStringLiteral("末行"));
    // How LibreOffice shows the character in the middle is left open; the text on both sides of it
    // must be there.
    QVERIFY(rows.at(3).value(0).startsWith(QStringLiteral("前")) && rows.at(3).value(0).endsWith(QStringLiteral("后")));
}

void WorkbookEditing::failedSaveLeavesTheOriginalAndSaysWhy()
{
    // A part the library only edits when saving ([Content_Types].xml is not needed to read) is
    // damaged: the save is refused, names the part, and the file keeps every byte.
    Parts parts = partsOf(fixture("lo_csv.xlsx"));
    // Twelve characters are more than the closing "</Types>", so the part is no longer well-formed
    // XML.
    parts["[Content_Types].xml"].chop(12);
    const QString path = m_dir.filePath(QStringLiteral("damaged.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zipOf(parts));
    file.close();
    // Read before the library opens the file, so the comparison at the end covers opening and
    // editing as well as the failed save.
    const QByteArray bytes = readFile(path);
    Document document(path);
    QVERIFY(document.isLoaded());
    QVERIFY(document.write(1, 1, QStringLiteral("改")));
    // A new sheet needs an entry of its own in [Content_Types].xml, which forces the save to work
    // on the damaged part.
    QVERIFY(document.addSheet(QStringLiteral("加")));
    QVERIFY(!document.save());
    QVERIFY2(document.errorString().contains(QStringLiteral("[Content_Types].xml")), qPrintable(document.errorString()));
    QVERIFY2(document.errorString().contains(QStringLiteral("原文件未改动")), qPrintable(document.errorString()));
    // The save went to the path the document was opened from, so a file that was truncated or
    // partly rewritten would show here.
    QCOMPARE(readFile(path), bytes);
}

void WorkbookEditing::formulasMovedToAnotherCell_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("moved");
    QTest::newRow("relative") << "B2*2" << 1 << 0 << "B3*2";
    // Moved two rows down and one column right: a dollar sign holds the part that it precedes, so
    // $B$2 stays, B$2 changes its column to C$2 and $B2 its row to $B4.
    QTest::newRow("anchored parts stay") << "$B$2+B$2+$B2" << 2 << 1 << "$B$2+C$2+$B4";
    QTest::newRow("range") << "SUM(A2:A4)" << 0 << 1 << "SUM(B2:B4)";
    QTest::newRow("whole columns and rows") << "SUM(A:A)+SUM(1:1)" << 3 << 1 << "SUM(B:B)+SUM(4:4)";
    // A doubled quote stands for a quote inside the text and does not end it, so B2 is still text
    // and stays; of the three things that look like references only the bare A1 moves.
    QTest::newRow("text in quotes") << "\"A1\"&A1&\"say \"\"B2\"\"\"" << 1 << 0 << "\"A1\"&A2&\"say \"\"B2\"\"\"";
    // The B1 inside the quoted sheet name is no reference and stays, while the cells after the
    // exclamation marks move as usual.
    QTest::newRow("sheet names") << "'My B1'!A1+Sheet2!$A1" << 1 << 1 << "'My B1'!B2+Sheet2!$A2";
    // LOG10 is also a valid address, column LOG in row 10; the parenthesis after it is what makes
    // it a function.
    QTest::newRow("function names that look like cells") << "LOG10(A1)+ATAN2(B1,C1)" << 1 << 0 << "LOG10(A2)+ATAN2(B2,C2)";
    QTest::newRow("numbers") << "A1+1.5E+3-2" << 1 << 0 << "A2+1.5E+3-2";
    QTest::newRow("table columns") << "Table1[Col A1]+A1" << 1 << 0 << "Table1[Col A1]+A2";
    // A1 at the end of Rate_A1 belongs to a longer name and must not be cut out of it.
    QTest::newRow("names") << "TRUE+Rate_A1+A1" << 1 << 0 << "TRUE+Rate_A1+A2";
    // One row up from row 1 leaves the sheet, and XFD is the last column, so XFD1 leaves it to the
    // right as well. Each reference becomes #REF! by itself and the operator between them stays.
    QTest::newRow("moved off the sheet") << "A1-XFD1" << -1 << 1 << "#REF!-#REF!";
    // References that move are written in capitals, whatever their case was before.
    QTest::newRow("lower case") << "a1*b$2" << 1 << 1 << "B2*C$2";
}

void WorkbookEditing::formulasMovedToAnotherCell()
{
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, moved);
    QCOMPARE(Xlsx::detail::shiftedFormula(formula, rows, columns), moved);
}

QTEST_GUILESS_MAIN(WorkbookEditing)
#include "tst_workbook_editing.moc"
