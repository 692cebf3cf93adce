// The split tool's headless core: the page checks as one table of cases in both modes, and the
// copy job on real folders (names, storage folders, volume offsets, never overwriting), every
// copy checked by its checksum.
#include "filetoolstestsupport.h"
#include "splittestsupport.h"

#include "filetablemodel.h"
#include "splitcopy.h"
#include "splitentries.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using SplitTest::numbered;

namespace {

// "A1/1/1/3;A1/2/4-5/2": 案卷档号/档号/页号/页数 per entry.
QList<stSplitEntry> entriesOf(const QString &text)
{
    // Rows are counted from 2, so the first entry of a text has row 2 and the second row 3.
    QList<stSplitEntry> entries;
    int row = 2;
    for (const QString &item : text.split(QLatin1Char(';'))) {
        // Each item must have all four parts, since at() does not allow an index past the end. A
        // part may be empty, and a count that is no number is read as 0.
        const QStringList f = item.split(QLatin1Char('/'));
        entries.append({f.at(0), f.at(1), f.at(2), f.at(3).toInt(), row++});
    }
    return entries;
}

// Read after a check, because checkPages() works on the caller's list and may replace the counts
// in it.
QList<int> countsOf(const QList<stSplitEntry> &entries)
{
    QList<int> counts;
    for (const stSplitEntry &e : entries)
        counts.append(e.ys);
    return counts;
}

// A volume folder of numbered images with contents of their own.
QMap<QString, QByteArray> makeVolume(const QString &root, const QString &name, const QStringList &files)
{
    return FileToolsTest::makeFiles(root + QLatin1Char('/') + name, files);
}


} // namespace

// Covers the two halves of a split. The checks take entry lists written as short texts and are
// compared by their exact messages; the copy tests fill SplitCopy::Params, run the job on
// temporary folders and compare names and checksums. Each copy test makes its own folders, so the
// tests do not depend on their order.
class TestSplitEntries : public QObject
{
    Q_OBJECT

    SplitCopy::Params baseParams(const QString &root, const QString &destination) const
    {
        // Holds only what the copy tests share. The entries, their naming texts and the checked
        // volumes must still be set before a run. The two storage fields give two folder levels,
        // such as A1/A1-0001.
        SplitCopy::Params params;
        params.imageRoot = root;
        params.destination = destination;
        params.storageFields = QStringList{QStringLiteral("案卷档号"), QStringLiteral("档号")};
        params.nameFilters = FileTableModel::imageFilters();
        return params;
    }

    // namingValues for the storage fields (and 档号 for a column prefix) from the entries.
    static QMap<QString, QStringList> namingOf(const QList<stSplitEntry> &entries)
    {
        // The lists run parallel to the entries: text n belongs to entry n. Each entry is
        // therefore added, even one whose volume is not checked, or the later texts would shift to
        // the wrong entry.
        QMap<QString, QStringList> values;
        for (const stSplitEntry &e : entries) {
            values[QStringLiteral("案卷档号")].append(e.ajdh);
            values[QStringLiteral("档号")].append(e.dh);
        }
        return values;
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false")); }

    void pageChecks_data()
    {
        // The counts column is what the list holds after the check, so it shows both that replaced
        // counts are right and that a failed check leaves the stated ones.
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("byPageCount");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QList<int>>("counts");

        const QStringList both{"A1", "A2"};
        // Entry 1 has 3 pages because the next one starts at 4, and 4 - 1 = 3. The ranges count
        // both ends: 4-5 is 2 pages and 1-5 is 5.
        const QString good = "A1/1/1/3;A1/2/4-5/2;A2/3/1-5/5";
        QTest::newRow("good list, by page count") << good << both << true << true << QStringList() << true
                                                  << QList<int>{3, 2, 5};
        QTest::newRow("good list, by page numbers, ticked") << good << both << false << true << QStringList() << true
                                                            << QList<int>{3, 2, 5};
        // Here the stated counts are not compared but overwritten: 9, 0 and 7 become 3, 2 and 5.
        QTest::newRow("by page numbers, unticked: counts replaced")
            << "A1/1/1/9;A1/2/4-5/0;A2/3/1-5/7" << both << false << false << QStringList() << true
            << QList<int>{3, 2, 5};
        // The tick turns the comparison on, so the stated 9 is held against 4 - 1 = 3. The check
        // fails and the 9 stays in the list.
        QTest::newRow("by page numbers, ticked: stated count compared")
            << "A1/1/1/9;A1/2/4-5/2;A2/3/1-5/5" << both << false << true << QStringList{"1页数与页号不匹配"} << false
            << QList<int>{9, 2, 5};

        // Entry 2 is the last of volume A1. No start page follows it there to give its end, so a
        // single 4 is not enough in either mode.
        const QString startOnly = "A1/1/1/3;A1/2/4/2;A2/3/1-5/5";
        const QStringList notRange2{"2结束页码的页码范围不明确或格式不正确"};
        QTest::newRow("4 for 4-5, by page count") << startOnly << both << true << true << notRange2 << false
                                                  << QList<int>{3, 2, 5};
        QTest::newRow("4 for 4-5, by page numbers") << startOnly << both << false << false << notRange2 << false
                                                    << QList<int>{3, 2, 5};

        // The same rule at the end of the whole list: entry 3 has nothing after it, so its single
        // 9 is refused.
        const QString lastStart = "A1/1/1/3;A1/2/4-5/2;A2/3/9/5";
        const QStringList notRange3{"3结束页码的页码范围不明确或格式不正确"};
        QTest::newRow("last start page, by page count") << lastStart << both << true << true << notRange3 << false
                                                        << QList<int>{3, 2, 5};
        QTest::newRow("last start page, by page numbers") << lastStart << both << false << true << notRange3 << false
                                                          << QList<int>{3, 2, 5};

        // "12-" splits into two parts, the second no integer: a start page 12 for the entry
        // before it, and no range where it must be one.
        const QString open = "A1/1/1/11;A1/2/12-/4;A1/3/16-18/3";
        // Entry 1 passes, as 12 - 1 = 11 is its stated count. The message is about entry 2 alone.
        QTest::newRow("12- is no range, by page count") << open << QStringList{"A1"} << true << true << notRange2
                                                        << false << QList<int>{11, 4, 3};
        QTest::newRow("12- is no range, by page numbers") << open << QStringList{"A1"} << false << false << notRange2
                                                          << false << QList<int>{11, 4, 3};
        // Three parts are neither a start page nor a range, and they get a message different from
        // the one for 12-.
        const QString three = "A1/1/1/11;A1/2/12-15-18/4";
        QTest::newRow("12-15-18 is no range, by page count") << three << QStringList{"A1"} << true << true
                                                             << QStringList{"2页号范围错误"} << false
                                                             << QList<int>{11, 4};
        QTest::newRow("12-15-18 is no range, by page numbers") << three << QStringList{"A1"} << false << false
                                                               << QStringList{"2页号范围错误"} << false
                                                               << QList<int>{11, 4};

        const QString backwards = "A1/1/5/2;A1/2/3-4/2";
        // The difference is 3 - 5 = -2, which is not the stated 2, so the count message comes and
        // not the one about the order.
        QTest::newRow("start page above the next, by page count")
            << backwards << QStringList{"A1"} << true << true << QStringList{"1页数与页号不匹配"} << false
            << QList<int>{2, 2};
        // A stated -2 equals the difference and gets past the comparison, which lets the order of
        // the two start pages be reported.
        QTest::newRow("start page above the next, stated count equal to the difference")
            << "A1/1/5/-2;A1/2/3-4/2" << QStringList{"A1"} << true << true << QStringList{"1的页号大于了2的页号"}
            << false << QList<int>{-2, 2};
        // Nothing is compared in this mode, so the same list as two rows above now gets the
        // message about the order. The counts stay as stated because the check failed.
        QTest::newRow("start page above the next, by page numbers unticked")
            << backwards << QStringList{"A1"} << false << false << QStringList{"1的页号大于了2的页号"} << false
            << QList<int>{2, 2};
        // The range closes volume A1, as the next entry is in A2. In the next row the same 9-1 is
        // followed by an entry of its own volume and gets another message.
        QTest::newRow("range ending a volume backwards")
            << "A1/1/9-1/3;A2/2/1-2/2" << both << false << false << QStringList{"1的页号大于了2的页号"} << false
            << QList<int>{3, 2};
        QTest::newRow("range inside a volume backwards") << "A1/1/9-1/3;A1/2/10-11/2" << QStringList{"A1"} << false
                                                         << false << QStringList{"1页号范围错误"} << false
                                                         << QList<int>{3, 2};
        // An entry with a range is counted by its own bounds even when another follows in the
        // volume: 1-3 is 3 pages against the stated 4.
        QTest::newRow("range inside a volume, wrong count")
            << "A1/1/1-3/4;A1/2/4-5/2" << QStringList{"A1"} << true << true
            << QStringList{"最后一行1页数与页号不匹配"} << false << QList<int>{4, 2};
        // 4-5 is 2 pages and 3 are stated. Entry 1 is right, so the check gets as far as the last
        // entry.
        QTest::newRow("last entry, wrong count") << "A1/1/1/3;A1/2/4-5/3" << QStringList{"A1"} << true << true
                                                 << QStringList{"最后一行2页数与页号不匹配"} << false
                                                 << QList<int>{3, 3};

        // A next start page that is no number is told and read as 0; the click goes on.
        QTest::newRow("next start page no number") << "A1/1/1/3;A1/2/x/2" << QStringList{"A1"} << true << true
                                                   << QStringList{"2页号格式错误", "1页数与页号不匹配"} << false
                                                   << QList<int>{3, 2};

        // The single 4 closing A1 would fail if A1 were checked. Only A2 counts here, and its 1-5
        // fits the stated 5.
        QTest::newRow("unchecked volumes are passed over") << "A1/1/1/3;A1/2/4/2;A2/3/1-5/5" << QStringList{"A2"}
                                                           << true << true << QStringList() << true
                                                           << QList<int>{3, 2, 5};
        // The last entry is looked at only after the entry before it (a checked one) passed.
        QTest::newRow("last entry after an unchecked one") << "A1/1/1/3;A2/2/9/2" << QStringList{"A2"} << false << true
                                                           << QStringList() << true << QList<int>{3, 2};
        // A list of one passes even with a single start page, and its 4 is kept although this mode
        // otherwise replaces counts.
        QTest::newRow("one entry: no check, count kept") << "A1/1/7/4" << QStringList{"A1"} << false << false
                                                         << QStringList() << true << QList<int>{4};
    }

    void pageChecks()
    {
        QFETCH(QString, entries);
        QFETCH(QStringList, checked);
        QFETCH(bool, byPageCount);
        QFETCH(bool, ticked);
        QFETCH(QStringList, messages);
        QFETCH(bool, passed);
        QFETCH(QList<int>, counts);
        QList<stSplitEntry> list = entriesOf(entries);
        // The two modes and the tick make two flags. By page count gives true, false whatever the
        // tick; by page numbers gives true, true when ticked and false, true when not. Only the
        // last pair replaces the stated counts.
        const SplitEntries::PageCheck check =
            SplitEntries::checkPages(list, checked, byPageCount || ticked, !byPageCount);
        // The whole list is compared, so the order of the messages and the absence of further ones
        // are checked as well.
        QCOMPARE(check.messages, messages);
        QCOMPARE(check.passed, passed);
        QCOMPARE(countsOf(list), counts);
    }

    void pageNumberForms()
    {
        int first = 0;
        int last = 0;
        QVERIFY(SplitEntries::rangeBounds("12-15", &first, &last));
        QCOMPARE(first, 12);
        QCOMPARE(last, 15);
        // Two parts are not enough for a range: both must be whole numbers, and here the second is
        // empty.
        QVERIFY(!SplitEntries::rangeBounds("12-", &first, &last));
        QVERIFY(!SplitEntries::rangeBounds("12-15-18", &first, &last));
        // A single number is a start page and no range, while 12- below is neither of the two.
        QVERIFY(!SplitEntries::rangeBounds("12", &first, &last));
        QVERIFY(SplitEntries::isStartPage("12"));
        QVERIFY(!SplitEntries::isStartPage("12-"));
    }

    void folderCheckNamesTheFolder()
    {
        QTemporaryDir root;
        // The entries below give A1 4 + 5 = 9 pages against these 10 images, so the folder is
        // reported by name.
        makeVolume(root.path(), "A1", numbered(10));
        // Five images fit the 5 pages of its one entry. The link and the text file added below
        // would make it seven if they were counted.
        makeVolume(root.path(), "A2", numbered(5));
        // No entry names A3, which gives the second kind of message: a checked folder without
        // entries.
        makeVolume(root.path(), "A3", numbered(1));
        // A link and a file of another kind are no images of the volume.
        QFile::link(root.filePath("A2/0001.jpg"), root.filePath("A2/link.jpg"));
        FileToolsTest::makeFiles(root.filePath("A2"), {"notes.txt"});
        const QList<stSplitEntry> entries = entriesOf("A1/1/1/4;A1/2/5-9/5;A2/3/1-5/5");
        QCOMPARE(SplitEntries::checkFolders(entries, {"A1", "A2", "A3"}, root.path(), FileTableModel::imageFilters()),
                 (QStringList{"原文件数与条目不匹配：请检查A1", "目录与条目不匹配：请检查A3"}));
        // With only A2 checked, the faults of A1 and A3 are not reported, though their entries and
        // folders are unchanged.
        QCOMPARE(SplitEntries::checkFolders(entries, {"A2"}, root.path(), FileTableModel::imageFilters()),
                 QStringList());
    }

    void namesFromCellsAreChecked_data()
    {
        QTest::addColumn<QString>("archiveNo");
        QTest::addColumn<QString>("itemNo");
        QTest::addColumn<QString>("prefixColumn");
        QTest::addColumn<QString>("message");
        // An empty message means the names are accepted.
        QTest::newRow("good") << "A1" << "A1-1" << "" << "";
        // As a folder name, two dots would lead out of the volume's folder into the one above.
        QTest::newRow("parent") << "A1" << ".." << "" << "第3行的“档号”不能用作文件夹或文件名：“..”";
        QTest::newRow("dot") << "." << "A1-1" << "" << "第3行的“案卷档号”不能用作文件夹或文件名：“.”";
        // An empty text is refused as well, since it gives no folder name for its level.
        QTest::newRow("empty") << "A1" << "" << "" << "第3行的“档号”不能用作文件夹或文件名：“”";
        QTest::newRow("slash") << "A1" << "../x" << "" << "第3行的“档号”不能用作文件夹或文件名：“../x”";
        // The backslash is doubled for C++ only: the cell holds a\b. It is refused here along with
        // the slash and the colon, whatever system the test runs on.
        QTest::newRow("backslash") << "A1" << "a\\b" << "" << "第3行的“档号”不能用作文件夹或文件名：“a\\b”";
        QTest::newRow("colon") << "A1" << "a:b" << "" << "第3行的“档号”不能用作文件夹或文件名：“a:b”";
        QTest::newRow("control") << "A1" << QString("a") + QChar(1) << ""
                                 << QString("第3行的“档号”不能用作文件夹或文件名：“a") + QChar(1) + "”";
        // Both storage texts are good in this row. The fault is in the 题名 text of the checked
        // entry, which is looked at only when that column is named as the prefix; the other rows
        // hold the same x/y and do not report it.
        QTest::newRow("column prefix") << "A1" << "A1-1" << "题名" << "第3行的“题名”不能用作文件夹或文件名：“x/y”";
    }

    void namesFromCellsAreChecked()
    {
        QFETCH(QString, archiveNo);
        QFETCH(QString, itemNo);
        QFETCH(QString, prefixColumn);
        QFETCH(QString, message);
        // The first entry's volume is not copied: its texts do not matter.
        QList<stSplitEntry> entries{{"B9", "..", "1", 1, 2}, {archiveNo, itemNo, "1", 1, 3}};
        // Index 0 belongs to the unchecked B9 entry and index 1 to the checked one in row 3.
        // Reading the wrong index would report the two dots of B9 in the good row.
        QMap<QString, QStringList> values{{"案卷档号", {"B9", archiveNo}}, {"档号", {"..", itemNo}},
                                          {"题名", {"ok", "x/y"}}};
        // Only the volume of the second entry is passed as checked, so the row number in each
        // message is 3.
        QCOMPARE(SplitEntries::checkNames(entries, {archiveNo}, values, {"案卷档号", "档号"}, prefixColumn), message);
    }

    void copiesIntoStorageFoldersByTheNamingRule_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("prefixNamesColumn");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("firstItem");
        QTest::addColumn<QStringList>("secondItem");
        // Mode 0 numbers each entry's pages from 1 again, with as many digits as the source name
        // has: 0001 gives four.
        QTest::newRow("mode 0, width of 0001") << 0 << "" << false << numbered(5)
                                               << QStringList{"0001.jpg", "0002.jpg", "0003.jpg"}
                                               << QStringList{"0001.jpg", "0002.jpg"};
        QTest::newRow("mode 0, width of 1") << 0 << "" << false
                                                  << QStringList{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}
                                                  << QStringList{"1.jpg", "2.jpg", "3.jpg"}
                                                  << QStringList{"1.jpg", "2.jpg"};
        // Up to its first dot the name is 0001, four characters. Measured to the last dot it would
        // be 0001.a, which is six. The extension still comes from the end, so the copy is
        // 0001.jpg.
        QTest::newRow("mode 0, first dot sets the width") << 0 << "" << false
                                                          << QStringList{"0001.a.jpg", "0002.a.jpg", "0003.a.jpg",
                                                                         "0004.a.jpg", "0005.a.jpg"}
                                                          << QStringList{"0001.jpg", "0002.jpg", "0003.jpg"}
                                                          << QStringList{"0001.jpg", "0002.jpg"};
        // The second entry starts at 0004.jpg because names are kept and the first entry took
        // three images.
        QTest::newRow("mode 1 keeps names") << 1 << "" << false << numbered(5)
                                            << QStringList{"0001.jpg", "0002.jpg", "0003.jpg"}
                                            << QStringList{"0004.jpg", "0005.jpg"};
        // A name is the prefix, the number and the suffix. The number starts at 5 in three digits
        // and starts again for each entry, so both begin with 005.
        QTest::newRow("mode 2, text prefix") << 2 << "ZH-" << false << numbered(5)
                                             << QStringList{"ZH-005_s.jpg", "ZH-006_s.jpg", "ZH-007_s.jpg"}
                                             << QStringList{"ZH-005_s.jpg", "ZH-006_s.jpg"};
        // Here the prefix is the name of a column, and each entry puts in its own text from it. A
        // dash is added after that text, while the plain prefix above had to bring its own.
        QTest::newRow("mode 2, column prefix") << 2 << "档号" << true << numbered(5)
                                               << QStringList{"A1-0001-005_s.jpg", "A1-0001-006_s.jpg",
                                                              "A1-0001-007_s.jpg"}
                                               << QStringList{"A1-0002-005_s.jpg", "A1-0002-006_s.jpg"};
    }

    void copiesIntoStorageFoldersByTheNamingRule()
    {
        QFETCH(int, mode);
        QFETCH(QString, prefix);
        QFETCH(bool, prefixNamesColumn);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, firstItem);
        QFETCH(QStringList, secondItem);
        QTemporaryDir root;
        QTemporaryDir destination;
        const QMap<QString, QByteArray> digests = makeVolume(root.path(), "A1", sources);
        // An unchecked volume comes first: its entry still takes index 0 of the naming texts.
        makeVolume(root.path(), "A0", numbered(2));
        SplitCopy::Params params = baseParams(root.path(), destination.path());
        params.entries = entriesOf("A0/A0-0001/1-2/2;A1/A1-0001/1/3;A1/A1-0002/4-5/2");
        // Built from the full list, so that A1-0001 has index 1 and not 0. A job that counted only
        // checked entries would take the texts of A0.
        params.namingValues = namingOf(params.entries);
        params.checkedFolders = QStringList{"A1"};
        params.namingMode = mode;
        params.prefix = prefix;
        params.prefixNamesColumn = prefixNamesColumn;
        // Start number, width and suffix are set in each row, but the expected names show them in
        // mode 2 only; modes 0 and 1 must not be changed by them.
        params.startNumber = 5;
        params.numberWidth = 3;
        params.suffix = "_s";
        QStringList progress;
        const SplitCopy::Report report = SplitCopy::run(params, [&progress](const QString &t) { progress << t; });
        QVERIFY(report.clean());
        // Three images for the first entry and two for the second; the two of the unchecked A0 are
        // not copied.
        QCOMPARE(report.copied, 5);
        // One text per copied entry, in list order, and none for A0.
        QCOMPARE(progress, (QStringList{"正在分件：A1-0001", "正在分件：A1-0002"}));
        QCOMPARE(FileToolsTest::entries(destination.path(), QDir::Dirs), QStringList{"A1"});
        const QString first = destination.filePath("A1/A1-0001");
        const QString second = destination.filePath("A1/A1-0002");
        QCOMPARE(FileToolsTest::entries(first), firstItem);
        QCOMPARE(FileToolsTest::entries(second), secondItem);
        // Each copy holds its source: the entries take the volume's images in name order.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(FileToolsTest::digestOf(first + "/" + firstItem.at(i)), digests.value(sources.at(i)));
        // The offset of 3 is the point: the second entry goes on in the volume where the first one
        // stopped, at the fourth image.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(FileToolsTest::digestOf(second + "/" + secondItem.at(i)), digests.value(sources.at(3 + i)));
        // The job copies and does not move, so the volume must hold the same names and contents as
        // before.
        QCOMPARE(FileToolsTest::folderDigests(root.filePath("A1")), digests);
    }

    // A link another user put in the destination under an entry's folder name takes no page: the
    // job ends there, saying so, and the folder the link leads to stays empty.
    void aLinkPlantedUnderAnEntryFolderTakesNoPage()
    {
        QTemporaryDir root;
        QTemporaryDir destination;
        QTemporaryDir other;
        makeVolume(root.path(), "A1", numbered(3));
        // The link takes the place of the first storage level. Making A1/A1-1 through it would
        // create the folder inside other.
        QVERIFY(QFile::link(other.path(), destination.filePath("A1")));
        SplitCopy::Params params = baseParams(root.path(), destination.path());
        params.entries = entriesOf("A1/A1-1/1-3/3");
        params.namingValues = namingOf(params.entries);
        params.checkedFolders = QStringList{"A1"};
        // The progress function is left empty here; the job must run without one.
        const SplitCopy::Report report = SplitCopy::run(params, {});
        QCOMPARE(report.copied, 0);
        QCOMPARE(report.failure, "文件夹无法创建：" + destination.filePath("A1/A1-1"));
        // Hidden entries are listed too, so neither a folder nor a mark or temporary file may have
        // been made behind the link.
        QCOMPARE(FileToolsTest::entries(other.path(), QDir::AllEntries | QDir::Hidden), QStringList());
    }

    void aSecondRunStopsAtItsFirstImage()
    {
        QTemporaryDir root;
        QTemporaryDir destination;
        makeVolume(root.path(), "A1", numbered(3));
        SplitCopy::Params params = baseParams(root.path(), destination.path());
        // The second entry states 0 pages and is there for the folder check after the first run.
        params.entries = entriesOf("A1/A1-1/1-3/3;A1/A1-2/4/0");
        params.namingValues = namingOf(params.entries);
        params.checkedFolders = QStringList{"A1"};
        QVERIFY(SplitCopy::run(params, {}).clean());
        // Taken before the second run, so that it can be compared with what that run leaves.
        const QMap<QString, QByteArray> copies = FileToolsTest::folderDigests(destination.filePath("A1/A1-1"));
        // The entry of 0 pages copies nothing and makes no folder.
        QCOMPARE(FileToolsTest::entries(destination.filePath("A1"), QDir::Dirs), QStringList{"A1-1"});

        QFile changed(root.filePath("A1/0001.jpg"));
        // The source is given new contents so that an overwritten copy would show in its checksum.
        // With equal contents an overwrite could not be told from a copy left alone.
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("a page scanned again");
        // Closing writes the buffered text to the disk before the job reads the file.
        changed.close();
        const SplitCopy::Report report = SplitCopy::run(params, {});
        // Nothing is copied, not even the pages after the first: an existing copy ends the job
        // instead of being passed over.
        QCOMPARE(report.copied, 0);
        QCOMPARE(report.failure, "拷贝文件失败：" + destination.filePath("A1/A1-1/0001.jpg"));
        QCOMPARE(FileToolsTest::folderDigests(destination.filePath("A1/A1-1")), copies);
    }

    // A run killed halfway left its entry folder marked, one page copied and the next half-copied
    // under a temporary name: the run again goes on from there, each copy whole and nothing
    // temporary left behind. (A second run over a finished entry still stops at its first page.)
    void aRunAgainAfterAKillGoesOn()
    {
        QTemporaryDir root;
        QTemporaryDir destination;
        const QMap<QString, QByteArray> digests = makeVolume(root.path(), "A1", numbered(3));
        SplitCopy::Params params = baseParams(root.path(), destination.path());
        params.entries = entriesOf("A1/A1-1/1-3/3");
        params.namingValues = namingOf(params.entries);
        params.checkedFolders = QStringList{"A1"};
        const QString item = destination.filePath("A1/A1-1");
        QVERIFY(QDir().mkpath(item));
        // The mark is an empty file and works by being there. It sets this folder apart from a
        // finished one, where an existing first page ends the job.
        QFile mark(item + "/.split-copy");
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        // The page that was finished before the kill: whole, and under its final name.
        QVERIFY(QFile::copy(root.filePath("A1/0001.jpg"), item + "/0001.jpg"));
        // A page still being copied has a hidden name made from the final one, so a half page is
        // never taken for a finished one.
        QFile half(item + "/.0002.jpg.copying");
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("half a pa");
        half.close();
        const SplitCopy::Report report = SplitCopy::run(params, {});
        QVERIFY(report.clean());
        // All three count, page 1 included, although it was already in the folder.
        QCOMPARE(report.copied, 3);
        QCOMPARE(FileToolsTest::folderDigests(item), digests);
        // Listed with hidden files, which shows that both the mark and the half copy are gone once
        // the entry is complete.
        QCOMPARE(QDir(item).entryList(QDir::Files | QDir::Hidden), (QStringList{"0001.jpg", "0002.jpg", "0003.jpg"}));
    }

    void aMissingVolumeFolderEndsTheJob()
    {
        QTemporaryDir root;
        QTemporaryDir destination;
        makeVolume(root.path(), "A1", numbered(2));
        makeVolume(root.path(), "A3", numbered(2));
        SplitCopy::Params params = baseParams(root.path(), destination.path());
        // All three volumes are checked and have entries, but no folder was made for A2.
        params.entries = entriesOf("A1/A1-1/1-2/2;A2/A2-1/1-2/2;A3/A3-1/1-2/2");
        params.namingValues = namingOf(params.entries);
        params.checkedFolders = QStringList{"A1", "A2", "A3"};
        const SplitCopy::Report report = SplitCopy::run(params, {});
        // The two pages of A1 were copied before the job came to A2, and they are kept.
        QCOMPARE(report.copied, 2);
        QCOMPARE(report.failure, "案卷目录不存在：" + root.filePath("A2"));
        // A3 has its images, yet it is not reached: a missing volume ends the job and is not
        // skipped.
        QVERIFY(!QFileInfo::exists(destination.filePath("A3")));
    }
};

QTEST_MAIN(TestSplitEntries)
#include "tst_splitentries.moc"
