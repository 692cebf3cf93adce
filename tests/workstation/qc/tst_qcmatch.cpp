/*
 * Checks how a catalogue is matched against its originals, from the page-number arithmetic up to
 * the result pages. The arithmetic tests feed small row tables straight to PageNumbers, while most
 * match tests write a workbook, build a request for it and run it into a State that holds the kept
 * rows, the results by kind and the messages. Errors that stop a run over its data are read from
 * the recorded prompts; findings are read from the State. The temporary folder is shared by the
 * tests, so files made by one are still there for the next, and the names must not clash.
 */
#include "pagenumbers.h"
#include "qcmatch.h"
#include "qcprojectsupport.h"
#include "uihelper.h"

#include <QApplication>
#include <QtTest>

using QcMatch::End;
using QcMatch::OriginalType;

namespace {

// Rows of (archive number, volume, page numbers[, page count]).
using RowTable = QList<QStringList>;

// Rows without a fourth column start with a page count of 0, so a 0 after a failed computation
// means that the row was not reached. A count that is given stays text, as "3".
QList<QVariantMap> entryRows(const RowTable &table)
{
    QList<QVariantMap> rows;
    for (const QStringList &r : table) {
        QVariantMap row{{"档号", r.at(0)}, {"案卷档号", r.at(1)}, {"页号", r.at(2)}};
        row.insert("页数", r.size() > 3 ? QVariant(r.at(3)) : QVariant(0));
        rows << row;
    }
    return rows;
}

// Collects the information boxes titled 错误 in the order they appeared; boxes with other titles are
// left out, unlike in infoBoxes.
QStringList errorBoxes(const UiHelper::TestPrompter &prompter)
{
    QStringList texts;
    for (const UiHelper::PromptRecord &p : prompter.prompts())
        if (p.kind == UiHelper::PromptKind::Info && p.title == QStringLiteral("错误"))
            texts << p.text;
    return texts;
}

QStringList infoBoxes(const UiHelper::TestPrompter &prompter)
{
    QStringList texts;
    for (const UiHelper::PromptRecord &p : prompter.prompts())
        if (p.kind == UiHelper::PromptKind::Info)
            texts << p.title + QLatin1Char('/') + p.text;
    return texts;
}

// The workbook order starts with the volume, whereas a RowTable row starts with the archive
// number. Rows copied from one kind of table to the other need their first two values swapped.
const QStringList headers{"案卷档号", "档号", "页号", "页数"};

} // namespace

// The match run of a catalogue against its originals and the page-number rules, headless: real
// openpyxl workbooks, image folders, img2pdf and qpdf PDFs, OFD packages of the writer and zipped
// here.
class TestQcMatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Numbers the workbooks, so that a test can make several without overwriting one that a
    // request still points to.
    int m_books = 0;

    // Lies one level below the temporary directory, which leaves room for originals next to it
    // that a match must not reach.
    QString work() const { return m_root.filePath(QStringLiteral("W")); }

    // A workbook of one sheet "目录" with the header row and these rows.
    QString catalogue(const QList<QVariantList> &rows, const QStringList &header = headers)
    {
        const QString path = m_root.filePath(QStringLiteral("catalogue%1.xlsx").arg(++m_books));
        // Starts with one empty row that the loop fills with the header. The header is therefore
        // sheet row 1 and the first entry is row 2, which is how rows are numbered in the log.
        QList<QVariantList> all{QVariantList()};
        for (const QString &h : header)
            all.first() << h;
        all << rows;
        if (!makeWorkbook(path, {{QStringLiteral("目录"), all}}))
            qFatal("workbook not made");
        return path;
    }

    QcMatch::Request request(const QString &book, OriginalType type = OriginalType::Images,
                             const QString &rule = QStringLiteral("案卷档号/档号"),
                             const QStringList &header = headers)
    {
        QcMatch::Request r;
        r.workPath = work();
        r.workbookPath = book;
        r.sheetName = QStringLiteral("目录");
        // These column names are set whatever the header holds. The PDF and OFD tests use sheets
        // with neither a volume nor a page-number column, and their runs still complete.
        r.archiveNoColumn = QStringLiteral("档号");
        r.volumeColumn = QStringLiteral("案卷档号");
        r.pageNoColumn = QStringLiteral("页号");
        r.pageCountColumn = QStringLiteral("页数");
        r.matchRule = rule;
        r.type = type;
        // Off by default, so that catalogues whose page numbers and counts disagree get as far as
        // the matching. computedPageCounts switches it on.
        r.checkPageNumbers = false;
        r.headerNames = header;
        // Columns are numbered from 1, so the first header name gets 1.
        for (int i = 0; i < header.size(); ++i)
            r.headerColumns.insert(header.at(i), i + 1);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir().mkpath(work()));
    }

    void pageCountComputation_data()
    {
        QTest::addColumn<RowTable>("rows");
        QTest::addColumn<QString>("volumeColumn");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("messages");
        // A start page counts up to the start page of the next item, a range counts both its ends:
        // A1 is 4 - 1 = 3, A2 is 6 - 4 = 2, A3 is 9 - 6 + 1 = 4 and B1 is 5 - 1 + 1 = 5.
        const RowTable fourRows{{"A1", "V1", "1"}, {"A2", "V1", "4"}, {"A3", "V1", "6-9"}, {"B1", "V2", "1-5"}};
        QTest::newRow("two volumes") << fourRows << "案卷档号" << true << QList<int>{3, 2, 4, 5} << QStringList();
        // The last item of a volume has no next start page to count up to, so it must give a
        // range. The computation stops there: the counts 3 and 2 already written remain, and B1 is
        // not reached although its range is valid.
        QTest::newRow("volume ends on a start page")
            << RowTable{{"A1", "V1", "1"}, {"A2", "V1", "4"}, {"A3", "V1", "6"}, {"B1", "V2", "1-5"}} << "案卷档号"
            << false << QList<int>{3, 2, 0, 0} << QStringList{"A3结束页码的页码范围不明确或格式不正确"};
        QTest::newRow("start pages going down")
            << RowTable{{"A1", "V1", "4"}, {"A2", "V1", "3"}, {"A3", "V1", "5-6"}} << "案卷档号" << false
            << QList<int>{0, 0, 0} << QStringList{"A1的页号大于了A2的页号"};
        QTest::newRow("reversed range inside a volume")
            << RowTable{{"A1", "V1", "9-6"}, {"A2", "V1", "10-12"}} << "案卷档号" << false << QList<int>{0, 0}
            << QStringList{"A1页号范围错误"};
        // The same reversed range as in the case before, but here it closes the volume, and the
        // message then names the first item of the next volume instead of the range.
        QTest::newRow("reversed range closing a volume")
            << RowTable{{"A1", "V1", "9-6"}, {"B1", "V2", "1-2"}} << "案卷档号" << false << QList<int>{0, 0}
            << QStringList{"A1的页号大于了B1的页号"};
        // One row pair can give two messages: A2 is reported as malformed first, and the
        // comparison of A1 with it is still made and fails as well.
        QTest::newRow("next start page is a word")
            << RowTable{{"A1", "V1", "5"}, {"A2", "V1", "五"}, {"A3", "V1", "7-8"}} << "案卷档号" << false
            << QList<int>{0, 0, 0} << QStringList{"A2页号格式错误", "A1的页号大于了A2的页号"};
        QTest::newRow("start page not a number")
            << RowTable{{"A1", "V1", "x"}, {"A2", "V1", "3-4"}} << "案卷档号" << false << QList<int>{0, 0}
            << QStringList{"A1页号格式错误：非数字格式"};
        QTest::newRow("next range of three parts")
            << RowTable{{"A1", "V1", "1"}, {"A2", "V1", "3-4-5"}} << "案卷档号" << false << QList<int>{0, 0}
            << QStringList{"A2页号范围错误"};
        QTest::newRow("single row") << RowTable{{"A1", "V1", "1-5"}} << "案卷档号" << true << QList<int>{0}
                                    << QStringList();
        // The row without an archive number gets no count, but its start page is still used: A1 is
        // 3 - 1 = 2.
        QTest::newRow("empty archive number passed over, last row too")
            << RowTable{{"A1", "V1", "1"}, {"", "V1", "3"}, {"A3", "V1", "4"}} << "案卷档号" << true
            << QList<int>{2, 0, 0} << QStringList();
        // Without a volume column the values X, Y and Z are not looked at and the rows form one
        // volume: 3 - 1 = 2, 5 - 3 = 2 and 9 - 5 + 1 = 5. As three volumes, D1 would fail for lack
        // of a range.
        QTest::newRow("one volume without a volume column")
            << RowTable{{"D1", "X", "1"}, {"D2", "Y", "3"}, {"D3", "Z", "5-9"}} << "" << true << QList<int>{2, 2, 5}
            << QStringList();
    }

    void pageCountComputation()
    {
        QFETCH(RowTable, rows);
        QFETCH(QString, volumeColumn);
        QFETCH(bool, ok);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, messages);
        UiHelper::TestPrompter prompter;
        // Not const, because the computed counts are written into these rows under 页数.
        QList<QVariantMap> entries = entryRows(rows);
        QCOMPARE(PageNumbers::computePageCounts(entries, "档号", volumeColumn, "页号"), ok);
        QList<int> computed;
        for (const QVariantMap &row : entries)
            computed << row.value("页数").toInt();
        // Compared after failures too, which fixes how far the computation got before it stopped.
        QCOMPARE(computed, counts);
        QCOMPARE(errorBoxes(prompter), messages);
    }

    void pageNumberCheck_data()
    {
        QTest::addColumn<RowTable>("rows");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("messages");
        // The counts given here are those computed for the same page numbers in the table above;
        // the next three cases each change one of them.
        QTest::newRow("computed counts pass")
            << RowTable{{"A1", "V1", "1", "3"}, {"A2", "V1", "4", "2"}, {"A3", "V1", "6-9", "4"}, {"B1", "V2", "1-5", "5"}}
            << true << QStringList();
        // A2 runs from 4 up to 6 and has 2 pages, while the row says 3.
        QTest::newRow("start-page item")
            << RowTable{{"A1", "V1", "1", "3"}, {"A2", "V1", "4", "3"}, {"A3", "V1", "6-9", "4"}, {"B1", "V2", "1-5", "5"}}
            << false << QStringList{"A2页数与页号不匹配"};
        // The range 6-9 has 4 pages, while the row says 5.
        QTest::newRow("range item")
            << RowTable{{"A1", "V1", "1", "3"}, {"A2", "V1", "4", "2"}, {"A3", "V1", "6-9", "5"}, {"B1", "V2", "1-5", "5"}}
            << false << QStringList{"A3页数与页号不匹配"};
        // The range 1-5 has 5 pages, not 6. A mismatch in the last row has a message of its own,
        // with 最后一行 in front.
        QTest::newRow("last row")
            << RowTable{{"A1", "V1", "1", "3"}, {"A2", "V1", "4", "2"}, {"A3", "V1", "6-9", "4"}, {"B1", "V2", "1-5", "6"}}
            << false << QStringList{"最后一行B1页数与页号不匹配"};
        QTest::newRow("last row without range")
            << RowTable{{"A1", "V1", "1-3", "3"}, {"A2", "V1", "4", "2"}} << false
            << QStringList{"A2结束页码的页码范围不明确或格式不正确"};
        QTest::newRow("volume ends above the next")
            << RowTable{{"A1", "V1", "5-3", "0"}, {"B1", "V2", "1-2", "2"}} << false
            << QStringList{"A1的页号大于了B1的页号"};
    }

    void pageNumberCheck()
    {
        QFETCH(RowTable, rows);
        QFETCH(bool, ok);
        QFETCH(QStringList, messages);
        UiHelper::TestPrompter prompter;
        const QList<QVariantMap> entries = entryRows(rows);
        QCOMPARE(PageNumbers::checkPageNumbers(entries, "档号", "案卷档号", "页号", "页数"), ok);
        QCOMPARE(errorBoxes(prompter), messages);
        // The check reports and must not correct: the rows still equal a fresh build of the same
        // table, with the catalogue's own counts.
        QCOMPARE(entries, entryRows(rows));
    }

    // Image folders: only image files directly in the folder count; missing folders are reported
    // even without an archive number, existing ones without one are passed over; entryIds number
    // the kept rows only.
    void imageFolders()
    {
        QVERIFY(makeImages(work() + "/V1/A1", {"a.jpg", "b.TIF"}));
        QVERIFY(writeBytes(work() + "/V1/A1/c.pdf", "%PDF-1.4\n"));
        QVERIFY(makeImages(work() + "/V1/A1/sub", {"d.jpg", "e.png"}));
        QVERIFY(makeImages(work() + "/V1/A2", {"a.jpeg", "b.bmp"}));
        // A1 has two images and passes, A2 has two against a count of 3. The third row has
        // formatting but no values, so it is not kept as an entry and takes no number. The last
        // two rows lack an archive number; the folder V1 exists, V9 does not.
        const QString book = catalogue({{"V1", "A1", "1", 2},
                                        {"V1", "A2", "3", 3},
                                        {styledEmpty(), styledEmpty(), QVariant(), styledEmpty()},
                                        {"V1", "A3", "6", 1},
                                        {"V1", QVariant(), "7", 1},
                                        {"V9", QVariant(), "8", 1}});
        UiHelper::TestPrompter prompter;
        QcMatch::State state;
        QCOMPARE(QcMatch::run(request(book), state), End::Completed);
        // Six rows went into the sheet; the one without values is gone.
        QCOMPARE(state.entryRows.size(), 5);
        QList<int> ids;
        for (const QVariantMap &row : state.entryRows)
            ids << row.value("entryId").toInt();
        QCOMPARE(ids, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(state.entryRows.at(2).value("档号").toString(), QStringLiteral("A3"));
        QCOMPARE(state.entryRows.at(3).value("档号").toString(), QStringLiteral(""));

        // V1 itself has no images directly in it while its nameless row says 1, yet A2 is the sole
        // mismatch.
        QCOMPARE(state.qcResults.value(EM_QC_ERR_AMOUNT).size(), 1);
        const stQcMatchResult amount = state.qcResults.value(EM_QC_ERR_AMOUNT).first();
        QCOMPARE(amount.archiveNo, QStringLiteral("A2"));
        QCOMPARE(amount.originalPages, 2);
        QCOMPARE(amount.catalogPages, 3);
        const QList<stQcMatchResult> missing = state.qcResults.value(EM_QC_ERR_MISSING);
        QCOMPARE(missing.size(), 2);
        QCOMPARE(missing.at(0).description, "不存在目录：" + work() + "/V1/A3");
        QCOMPARE(missing.at(1).archiveNo, QStringLiteral(""));
        // The path ends in "/" because the empty archive number still takes its place in the rule.
        QCOMPARE(missing.at(1).description, "不存在目录：" + work() + "/V9/");
        // The messages of both kinds form one list in the order of the rows, whereas qcResults
        // keeps them apart by kind.
        QCOMPARE(state.errorMessages,
                 (QStringList{"原文页数与条目不匹配： 档号：A2   原文页数：2     著录页数：3",
                              "不存在目录：" + work() + "/V1/A3", "不存在目录：" + work() + "/V9/"}));
        // Findings go into the State and raise no box; a run with findings still ends as
        // Completed.
        QVERIFY(prompter.prompts().isEmpty());
    }

    // Page counts computed from the page numbers are what the originals are compared with.
    void computedPageCounts()
    {
        QVERIFY(makeImages(work() + "/C1/C1-1", {"1.jpg", "2.jpg"}));
        QVERIFY(makeImages(work() + "/C1/C1-2", {"1.jpg", "2.jpg", "3.jpg"}));
        const QStringList header{"案卷档号", "档号", "页号"};
        const QString book = catalogue({{"C1", "C1-1", "1"}, {"C1", "C1-2", "3-5"}}, header);
        QcMatch::Request r = request(book, OriginalType::Images, "案卷档号/档号", header);
        // The empty column name is what makes the run compute the counts: C1-1 starts at 1 and the
        // next item at 3, which gives 2, and the range 3-5 gives 3. Both equal the number of
        // images.
        r.pageCountColumn.clear();
        UiHelper::TestPrompter prompter;
        QcMatch::State state;
        QCOMPARE(QcMatch::run(r, state), End::Completed);
        QVERIFY(!state.hasPageCountColumn);
        QCOMPARE(state.entryRows.at(0).value("页数").toInt(), 2);
        QCOMPARE(state.entryRows.at(1).value("页数").toInt(), 3);
        QVERIFY(state.errorMessages.isEmpty());

        // The check runs only when asked for, for traditional catalogues, and stops the run.
        const QString checked = catalogue({{"C1", "C1-1", "1", 5}, {"C1", "C1-2", "3-5", 3}});
        QcMatch::Request c = request(checked);
        c.checkPageNumbers = true;
        state.errorMessages = QStringList{"kept"};
        // C1-1 claims 5 pages where its page numbers give 2. The check comes before the matching
        // and ends the run.
        QCOMPARE(QcMatch::run(c, state), End::PageNumbers);
        QCOMPARE(errorBoxes(prompter), QStringList{"C1-1页数与页号不匹配"});
        QCOMPARE(state.entryRows.size(), 2);
        // The check is still asked for, but a catalogue that is not traditional skips it. The
        // wrong count 5 then shows up as a mismatch with the two images.
        c.traditional = false;
        QCOMPARE(QcMatch::run(c, state), End::Completed);
        QCOMPARE(state.qcResults.value(EM_QC_ERR_AMOUNT).size(), 1);
    }

    void pdfOriginals()
    {
        QVERIFY(makePdf(work() + "/P1.pdf", 3));
        // Begins like a PDF but cannot be read as one, so the count has to fail in the parser and
        // not at the file's signature.
        QVERIFY(writeBytes(work() + "/P2.pdf", "%PDF-1.4\n1 0 obj garbage\n"));
        QVERIFY(makeEncryptedPdf(work() + "/P3.pdf", 2));
        QByteArray pages;
        // Confirms with a second tool that the test file really has three pages, so a wrong count
        // below cannot be blamed on the file.
        QVERIFY(runTool("qpdf", {"--show-npages", work() + "/P1.pdf"}, &pages));
        QCOMPARE(pages.trimmed(), QByteArray("3"));
        const QStringList header{"档号", "页数"};
        const QString book = catalogue({{"P1", 3}, {"P2", 3}, {"P3", 2}, {"P4", 1}}, header);
        UiHelper::TestPrompter prompter;
        QcMatch::State state;
        // With the one-part rule 档号 the original is the file named after the archive number,
        // directly in the work folder.
        QCOMPARE(QcMatch::run(request(book, OriginalType::Pdf, "档号", header), state), End::Completed);
        const QList<stQcMatchResult> amounts = state.qcResults.value(EM_QC_ERR_AMOUNT);
        QCOMPARE(amounts.size(), 2);
        QCOMPARE(amounts.at(0).archiveNo, QStringLiteral("P2"));
        // A PDF that exists but cannot be counted gives -1 and is filed as a mismatch, not as
        // missing. The encrypted P3 ends the same way although its catalogue count of 2 is right.
        QCOMPARE(amounts.at(0).originalPages, -1);
        QCOMPARE(amounts.at(1).archiveNo, QStringLiteral("P3"));
        QCOMPARE(amounts.at(1).originalPages, -1);
        QCOMPARE(state.qcResults.value(EM_QC_ERR_MISSING).first().description, "不存在原文：" + work() + "/P4.pdf");
        const QcResultPage page = QcMatch::resultPages(state.qcResults).first();
        QCOMPARE(page.title, QStringLiteral("页数不匹配"));
        // The difference is original minus catalogue, and the -1 goes into it as it is: -1 - 3 =
        // -4.
        QCOMPARE(page.rows.first().value("差值"), QVariant(-4));
    }

    void ofdOriginals()
    {
        QVERIFY(makeWriterOfd(work() + "/O1.ofd", 2));
        QVERIFY(makeZippedOfd(work() + "/O2.ofd", {2, 3}));
        QVERIFY(writeBytes(work() + "/O3.ofd", "not a package"));
        const QStringList header{"档号", "页数"};
        const QString book = catalogue({{"O1", 2}, {"O2", 4}, {"O3", 1}}, header);
        UiHelper::TestPrompter prompter;
        QcMatch::State state;
        QCOMPARE(QcMatch::run(request(book, OriginalType::Ofd, "档号", header), state), End::Completed);
        const QList<stQcMatchResult> amounts = state.qcResults.value(EM_QC_ERR_AMOUNT);
        QCOMPARE(amounts.size(), 2);
        QCOMPARE(amounts.at(0).archiveNo, QStringLiteral("O2"));
        // The package holds two documents, and their pages are added up: 2 + 3 = 5 against a
        // catalogue count of 4.
        QCOMPARE(amounts.at(0).originalPages, 5);
        // An unreadable package counts as 0 pages, unlike a PDF, which gives -1.
        QCOMPARE(amounts.at(1).originalPages, 0);
        QVERIFY(!state.qcResults.contains(EM_QC_ERR_MISSING));
        // A package read after another sees nothing of the earlier one, even where it names a
        // document that only the earlier one held.
        QVERIFY(makeZippedOfd(work() + "/O4.ofd", {2, 3}, false));
        // The order of these calls matters: O2 is read directly before O4, so anything left over
        // from it would make O4 count more than 0. O1 then shows that a normal package is still
        // counted after that.
        QCOMPARE(QcMatch::countOfdPages(work() + "/O2.ofd"), 5);
        QCOMPARE(QcMatch::countOfdPages(work() + "/O4.ofd"), 0);
        QCOMPARE(QcMatch::countOfdPages(work() + "/O1.ofd"), 2);
    }

    // Catalogue values never lead out of the work folder: such an entry is a missing original,
    // although the place it names exists and holds images, a PDF or a package.
    void valuesStayInsideTheWorkFolder_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("item");
        QTest::newRow("..") << ".." << "outside";
        // This path stays within the work folder and the folder exists; "." is refused as a path
        // part all the same.
        QTest::newRow(".") << "." << "inside";
        // From W/inside two steps up lead to the folder next to W, so the separators inside a
        // single value have to be noticed, not just a value that equals "..".
        QTest::newRow("slash") << "inside" << "../../outside";
        QTest::newRow("backslash") << "V1" << "..\\..\\outside";
        QTest::newRow("nul") << "V1" << QStringLiteral("inside") + QChar(0);
    }

    void valuesStayInsideTheWorkFolder()
    {
        QFETCH(QString, volume);
        QFETCH(QString, item);
        QVERIFY(makeImages(m_root.filePath("outside"), {"1.jpg"}));
        QVERIFY(makeImages(work() + "/inside", {"1.jpg"}));
        QVERIFY(makePdf(m_root.filePath("outside.pdf"), 1));
        QVERIFY(makeWriterOfd(m_root.filePath("outside.ofd"), 1));
        for (OriginalType type : {OriginalType::Images, OriginalType::Pdf, OriginalType::Ofd}) {
            // The workbook path stays empty because matchOriginals is called directly on a
            // hand-made row and reads no workbook.
            QcMatch::Request r = request(QString(), type);
            QcMatch::State state;
            // The count 1 equals what the originals outside contain. If the path were followed,
            // the entry would match and leave no finding, so the missing result proves the
            // refusal.
            state.entryRows = {{{"案卷档号", volume}, {"档号", item}, {"页数", 1}, {"entryId", 1}}};
            QcMatch::matchOriginals(r, "页数", state.entryRows, state);
            QCOMPARE(state.qcResults.value(EM_QC_ERR_MISSING).size(), 1);
            QVERIFY(!state.qcResults.contains(EM_QC_ERR_AMOUNT));
            QVERIFY(state.errorMessages.first().startsWith(type == OriginalType::Images ? "不存在目录：" : "不存在原文："));
        }
        QVERIFY(QcMatch::isSafePathPart(QStringLiteral("A1-001")));
        // Two leading dots alone are no reason for refusal; the part has to be ".." itself.
        QVERIFY(QcMatch::isSafePathPart(QStringLiteral("..a")));
    }

    void runsThatEndEarly()
    {
        const QString book = catalogue({{"V1", "A1", "1", 2}});
        UiHelper::TestPrompter prompter;
        QcMatch::State state;
        // The old row and the old message are markers that show which endings clear the State and
        // which leave it as it was.
        state.entryRows = {{{"档号", "old"}}};
        state.errorMessages = QStringList{"old"};

        QcMatch::Request r = request(book);
        r.workPath.clear();
        QCOMPARE(QcMatch::run(r, state), End::NoWorkPath);
        r.workPath = m_root.filePath("absent");
        QCOMPARE(QcMatch::run(r, state), End::WorkPathMissing);
        QCOMPARE(infoBoxes(prompter), (QStringList{"提示/请先在目录树选择图像文件的存放目录",
                                                   "提示/图像文件的存放目录不存在或解析失败"}));
        // Both work folder checks come before the State is touched, so the old row is still there.
        QCOMPARE(state.entryRows.size(), 1);

        // Drops the two boxes above, so that the check for no prompts covers the workbook and
        // sheet endings alone.
        prompter.clear();
        QVERIFY(writeBytes(m_root.filePath("damaged.xlsx"), "PK\x03\x04 truncated"));
        QCOMPARE(QcMatch::run(request(m_root.filePath("damaged.xlsx")), state), End::WorkbookUnreadable);
        // From the reading of the workbook on, the rows of an earlier run are gone even if the run
        // fails, so that they cannot be taken for rows of the new catalogue.
        QVERIFY(state.entryRows.isEmpty());
        // Filled again, since the previous run emptied the rows and the next check would otherwise
        // prove nothing.
        state.entryRows = {{{"档号", "old"}}};
        r = request(book);
        r.sheetName = QStringLiteral("没有");
        QCOMPARE(QcMatch::run(r, state), End::SheetMissing);
        QVERIFY(state.entryRows.isEmpty());
        QVERIFY(prompter.prompts().isEmpty());
        // These endings clear the rows but leave the earlier messages alone.
        QCOMPARE(state.errorMessages, QStringList{"old"});

        // A trailing "/" leaves an empty rule part, which is no header.
        QCOMPARE(QcMatch::run(request(book, OriginalType::Images, "档号/"), state), End::RuleField);
        // The message ends at the colon because the name of the offending part is empty.
        QCOMPARE(errorBoxes(prompter), QStringList{"条目中不包含匹配规则字段："});
        QVERIFY(state.entryRows.isEmpty());
    }

    void resultPagesInOrder()
    {
        QcResults results;
        // Filled in the opposite order to the pages expected below, so the page order cannot come
        // from the order of insertion.
        results[EM_QC_ERR_MISSING] << stQcMatchResult{"M1", "不存在目录：x", 0, 0};
        results[EM_QC_ERR_AMOUNT] << stQcMatchResult{"A1", "原文页数与条目不匹配", 12, 10}
                                  << stQcMatchResult{"A2", "原文页数与条目不匹配", 10, 12};
        const QList<QcResultPage> pages = QcMatch::resultPages(results);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).title, QStringLiteral("页数不匹配"));
        QCOMPARE(pages.at(0).headers, (QStringList{"档号", "描述", "原文页数", "著录页数", "差值"}));
        // Original minus catalogue: 12 - 10 = 2 when there are too many pages, 10 - 12 = -2 when
        // some are lacking.
        QCOMPARE(pages.at(0).rows.at(0).value("差值"), QVariant(2));
        QCOMPARE(pages.at(0).rows.at(1).value("差值"), QVariant(-2));
        // The counts stay integers in the rows and are not turned into text.
        QCOMPARE(pages.at(0).rows.at(1).value("原文页数").userType(), int(QMetaType::Int));
        QCOMPARE(pages.at(1).title, QStringLiteral("缺少原文"));
        QCOMPARE(pages.at(1).headers, (QStringList{"档号", "描述"}));
        QCOMPARE(pages.at(1).rows.first().value("档号").toString(), QStringLiteral("M1"));
        // A kind of finding with no entries gets no page, not an empty one.
        results.remove(EM_QC_ERR_AMOUNT);
        QCOMPARE(QcMatch::resultPages(results).size(), 1);
    }

    // Catalogue content (archive numbers, titles) stays out of the log: rows are logged as counts.
    void rowsLoggedAsCountsOnly()
    {
        QVERIFY(makeImages(work() + "/SECRETVOL/SECRET-7", {"1.jpg"}));
        const QStringList header{"案卷档号", "档号", "页号", "页数", "题名"};
        // The second row provokes the log: 两 is not a number, there is no folder for SECRET-8, and
        // the title is left out altogether.
        const QString book = catalogue({{"SECRETVOL", "SECRET-7", "1-2", 2, "TITLE-XYZ"},
                                        {"SECRETVOL", "SECRET-8", "3", "两"}},
                                       header);
        UiHelper::TestPrompter prompter;
        QcMatch::State state;
        QcMatch::Request r = request(book, OriginalType::Images, "案卷档号/档号", header);
        // Created after the workbook and before the first run, so it records what the two runs
        // log.
        LogRecorder log;
        QCOMPARE(QcMatch::run(r, state), End::Completed);
        // Without the count column the second run takes the path that computes the counts, and its
        // log lines are covered too. SECRET-8 closes the volume without a range, so the result is
        // not compared; the log is what matters here.
        r.pageCountColumn.clear();
        QcMatch::run(r, state);
        // Without this check, an empty log would pass the next two.
        QVERIFY(!log.all.isEmpty());
        QVERIFY2(!log.joined().contains("SECRET"), qPrintable(log.joined()));
        QVERIFY(!log.joined().contains("TITLE-XYZ"));
        // The warning locates the cell by sheet row and column and does not quote its value. Row 3
        // is the second entry, as the header takes row 1.
        QVERIFY(log.joined().contains(QStringLiteral("第[3]行[页数]格式错误：不是数字格式")));
    }
};

QTEST_MAIN(TestQcMatch)
#include "tst_qcmatch.moc"
