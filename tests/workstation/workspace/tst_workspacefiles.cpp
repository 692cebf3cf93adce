// File operations of the folder workspace on real folders: kinds, naming fields, rows by number,
// split groups, insertion with renumbering and the book sort, each checked by file contents.
#include "filenaming.h"
#include "scanrequest.h"
#include "workspacefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>


using namespace WorkspaceFiles;

namespace {

// SHA-1 of the whole file in hex, or an empty array when it cannot be opened. A missing file
// therefore compares unequal to one that was read, but two unreadable files compare equal.
QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

// Files named by the list, each with its own contents; returns name -> checksum.
QMap<QString, QByteArray> makeFiles(const QString &folder, const QStringList &names)
{
    // The contents hold the folder and the name, so a file called a.jpg in two folders gets two
    // different checksums, and a test can tell which of them lies under a name afterwards.
    QMap<QString, QByteArray> digests;
    for (const QString &name : names) {
        QFile f(folder + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write("contents of " + folder.toUtf8() + "/" + name.toUtf8());
        // The write is buffered: the file has to be closed before digestOf reads it through a
        // second handle, or the checksum could be that of an incomplete file.
        f.close();
        digests.insert(name, digestOf(folder + "/" + name));
    }
    return digests;
}

// name -> checksum of every file of a folder.
QMap<QString, QByteArray> folderDigests(const QString &folder)
{
    // Only regular files are listed, so a directory put in the way of a rename does not show up
    // when a folder is compared with its earlier state. The map sorts by character code, so in
    // keys() capitals come before small letters.
    QMap<QString, QByteArray> digests;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        digests.insert(name, digestOf(folder + "/" + name));
    return digests;
}

// Builds the naming rule from prefix, code length and suffix; the other fields of the options stay
// as they are constructed. naming("JN", 3, "-1") fits names such as JN001-1.jpg.
stScannerOpt naming(const QString &prefix, int length, const QString &suffix)
{
    stScannerOpt opt;
    opt.scanner_code_prefix = prefix;
    opt.scanner_code_len = length;
    opt.scanner_code_suffix = suffix;
    return opt;
}

// Codes start at 1 and are padded to four digits: numbered(5) gives 0001.jpg to 0005.jpg, which
// fits the rule naming("", 4, "").
QStringList numbered(int count, const QString &ext = ".jpg")
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QString("%1").arg(i, 4, 10, QChar('0')) + ext;
    return names;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Tests that touch the disk make their own temporary folders, so none relies on
// files left by another.
class TestWorkspaceFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every rename is logged; thousands of them would only bury the results.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    }

    // The expected kinds are 1 for the images, 2 for pdf, 3 for ofd and -1 for the rest; capitals
    // in the extension make no difference.
    void fileFormat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::newRow("jpg") << "/a/x.JPG" << 1;
        QTest::newRow("tiff") << "/a/x.tiff" << 1;
        QTest::newRow("jpeg is no display kind") << "/a/x.jpeg" << -1;
        // The folder b.c has a dot of its own, which must not be taken for the start of the
        // extension.
        QTest::newRow("pdf") << "/a/b.c/x.Pdf" << 2;
        QTest::newRow("ofd") << "/a/x.ofd" << 3;
        // The ending alone decides: xpdf has no dot and still counts as a pdf.
        QTest::newRow("no dot") << "/a/xpdf" << 2;
        QTest::newRow("other") << "/a/x.txt" << -1;
    }
    void fileFormat()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        QCOMPARE(getFileFormat(path), format);
    }

    void namingFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("prefix with digits") << "A1_B0003.jpg" << "A1_B" << 4 << "";
        // The digits need not end the name: 012 is the code of length 3, and what follows it up to
        // the extension is the suffix.
        QTest::newRow("suffix") << "img012x.tif" << "img" << 3 << "x";
        QTest::newRow("code only") << "001.jpg" << "" << 3 << "";
        // Without any digit there is no code to measure. The length is then 9 and both texts are
        // empty, so cover does not become a prefix.
        QTest::newRow("no digits") << "cover.jpg" << "" << 9 << "";
        // Only the final 1 is the code here; the earlier digits 012 stay in the prefix as plain
        // text.
        QTest::newRow("last digit run is the code") << "JN012-1.jpg" << "JN012-" << 1 << "";
    }
    void namingFields()
    {
        QFETCH(QString, name);
        const NamingFields fields = namingFieldsFromFileName(name);
        QTEST(fields.prefix, "prefix");
        QTEST(fields.codeLength, "length");
        QTEST(fields.suffix, "suffix");
        // The fields name the file again under the scan server's rule.
        if (!fields.prefix.isEmpty() || !fields.suffix.isEmpty() || name.at(0).isDigit()) {
            // A name without a code, such as cover.jpg, does not get here, as no number could be
            // read back from it. For img012x.tif the rule is img, three digits, x, and it is tried
            // on the name without its extension.
            const stScannerOpt rule = naming(fields.prefix, fields.codeLength, fields.suffix);
            const QString base = name.left(name.lastIndexOf('.'));
            QVERIFY(!getFileTailNoByScannerOpt(base, rule).isEmpty());
        }
    }

    // The text counts pages from 1 and the result counts rows from 0, for a list of ten: "1,3-5"
    // gives rows 0, 2, 3 and 4.
    void rowsByNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<int>>("rows");
        QTest::newRow("single and range") << "1,3-5" << QVector<int>{0, 2, 3, 4};
        QTest::newRow("reversed range") << "5-3" << QVector<int>{};
        QTest::newRow("outside the list") << "0,11" << QVector<int>{};
        // A part that cannot be read as a number or a range is dropped by itself: 1-2-3 gives
        // nothing, while the 7 after it still gives row 6.
        QTest::newRow("two dashes") << "1-2-3,7" << QVector<int>{6};
        QTest::newRow("empty parts") << ",2,,10," << QVector<int>{1, 9};
        // The end of the range does not fit a signed 32-bit integer. It must be cut to the ten
        // rows of the list, neither rejected nor walked to its end.
        QTest::newRow("huge range stays in the list") << "9-4000000000" << QVector<int>{8, 9};
    }
    void rowsByNumber()
    {
        QFETCH(QString, text);
        QTEST(rowsFromNumberText(text, 10), "rows");
    }

    // True picks the first, third and fifth page as rows 0, 2 and 4, false the pages between them.
    // A single page has none between, so the result is empty.
    void alternatePages()
    {
        QCOMPARE(alternateRows(5, true), (QVector<int>{0, 2, 4}));
        QCOMPARE(alternateRows(5, false), (QVector<int>{1, 3}));
        QCOMPARE(alternateRows(1, false), QVector<int>{});
    }

    void splitGroupsFollowCheckedRows()
    {
        QList<stFileModelInfo> rows;
        for (int i = 1; i <= 8; ++i) {
            stFileModelInfo row;
            row.fileName = QString::number(i);
            // Rows 2 and 5 are checked. A checked row opens a group that runs up to the next
            // checked one or the end of the list, so row 1, ahead of the first, belongs to no
            // group.
            row.checked = i == 2 || i == 5;
            rows << row;
        }
        const auto groups = splitGroups(rows);
        QCOMPARE(groups.size(), 2);
        auto names = [](const QList<stFileModelInfo> &g) {
            QStringList n;
            for (const auto &r : g)
                n << r.fileName;
            return n.join(',');
        };
        QCOMPARE(names(groups.at(0)), QString("2,3,4"));
        QCOMPARE(names(groups.at(1)), QString("5,6,7,8"));
        // With nothing checked no group is opened at all; the whole list is not returned as one
        // group.
        for (auto &row : rows)
            row.checked = false;
        QVERIFY(splitGroups(rows).isEmpty());
    }

    // The chosen pages are copied in: a page inserted from another item folder or a stick stays there.
    void insertShiftsAndCopiesChosenFiles()
    {
        // Two pages go in at 0003, so 0003 to 0005 each move up by two, to 0005 to 0007, and leave
        // 0003 and 0004 free.
        QTemporaryDir folder, sources;
        const auto before = makeFiles(folder.path(), numbered(5));
        const auto chosen = makeFiles(sources.path(), {"a.png", "b.jpg"});
        const InsertReport report = insertFiles(folder.path(), folder.path() + "/0003.jpg",
                                                {sources.path() + "/a.png", sources.path() + "/b.jpg"},
                                                naming("", 4, ""));
        QVERIFY(report.positionFound && report.shift.ok);
        // An inserted page takes its code from the position and keeps its own extension, so a.png
        // becomes 0003.png in a folder of jpg files.
        QCOMPARE(report.inserted, (QStringList{"0003.png", "0004.jpg"}));
        const auto after = folderDigests(folder.path());
        QCOMPARE(after.keys(), (QStringList{"0001.jpg", "0002.jpg", "0003.png", "0004.jpg", "0005.jpg",
                                            "0006.jpg", "0007.jpg"}));
        QCOMPARE(after["0001.jpg"], before["0001.jpg"]);
        QCOMPARE(after["0002.jpg"], before["0002.jpg"]);
        QCOMPARE(after["0005.jpg"], before["0003.jpg"]);
        QCOMPARE(after["0006.jpg"], before["0004.jpg"]);
        QCOMPARE(after["0007.jpg"], before["0005.jpg"]);
        QCOMPARE(after["0003.png"], chosen["a.png"]);
        QCOMPARE(after["0004.jpg"], chosen["b.jpg"]);
        QCOMPARE(folderDigests(sources.path()), chosen);
    }

    // A page chosen from the folder itself is the page the operator chose, wherever the shift took it;
    // also with the folder open through a link and the page chosen under the folder's own path: it is
    // still a page of the folder, and the page inserted is the one chosen, not the one that took its name.
    void insertOfAPageOfTheSameFolderCopiesThatPage_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("the folder's own path") << false;
        QTest::newRow("the folder open through a link") << true;
    }
    void insertOfAPageOfTheSameFolderCopiesThatPage()
    {
        QFETCH(bool, throughALink);
        QTemporaryDir folder, elsewhere;
        // In the second row the folder is opened as box, a link to it, while the chosen page is
        // given by the real path. Comparing the two paths as text would not show that they name
        // the same folder.
        const QString opened = throughALink ? elsewhere.filePath("box") : folder.path();
        if (throughALink)
            QVERIFY(QFile::link(folder.path(), opened));
        const auto before = makeFiles(folder.path(), numbered(4));
        const InsertReport report =
            insertFiles(opened, opened + "/0002.jpg", {folder.path() + "/0003.jpg"}, naming("", 4, ""));
        QVERIFY(report.positionFound && report.shift.ok);
        QCOMPARE(report.inserted, QStringList{"0002.jpg"});
        const auto after = folderDigests(folder.path());
        QCOMPARE(after.keys(), (QStringList{"0001.jpg", "0002.jpg", "0003.jpg", "0004.jpg", "0005.jpg"}));
        // The shift moves 0002 to 0003 and 0003 to 0004 before the copy. Reading the chosen path
        // as it stood would then copy the old 0002, so the copy has to follow the page to 0004.
        QCOMPARE(after["0002.jpg"], before["0003.jpg"]);
        QCOMPARE(after["0003.jpg"], before["0002.jpg"]);
        // The chosen page also stays in the folder under its shifted name, so its contents are
        // there twice.
        QCOMPARE(after["0004.jpg"], before["0003.jpg"]);
        QCOMPARE(after["0005.jpg"], before["0004.jpg"]);
    }

    void insertKeepsPrefixSuffixAndSkipsStrangers()
    {
        QTemporaryDir folder, sources;
        const auto before = makeFiles(folder.path(), {"JN001-1.jpg", "JN002-1.jpg", "notes.png"});
        makeFiles(sources.path(), {"new.tif"});
        const InsertReport report = insertFiles(folder.path(), folder.path() + "/JN001-1.jpg",
                                                {sources.path() + "/new.tif"}, naming("JN", 3, "-1"));
        QVERIFY(report.shift.ok);
        const auto after = folderDigests(folder.path());
        // notes.png does not fit the rule and keeps its name, while both JN pages move up by one
        // with prefix, code width and suffix kept.
        QCOMPARE(after.keys(), (QStringList{"JN001-1.tif", "JN002-1.jpg", "JN003-1.jpg", "notes.png"}));
        QCOMPARE(after["JN002-1.jpg"], before["JN001-1.jpg"]);
        QCOMPARE(after["JN003-1.jpg"], before["JN002-1.jpg"]);
        QCOMPARE(after["notes.png"], before["notes.png"]);
    }

    // A code in full-width digits is read as its number, as the naming check takes it: the page
    // after the inserted one gets the next code, and one inserted at it takes that code.
    void insertReadsFullWidthCodes_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("inserted");
        // The three wide characters are the digits 002, so this name carries the same number as
        // JN002-1.jpg but is a different file name.
        const QString wide = QStringLiteral("JN\uFF10\uFF10\uFF12-1.jpg");
        QTest::newRow("shifted") << "JN001-1.jpg" << QStringList{"JN001-1.tif", "JN002-1.jpg", "JN003-1.jpg"}
                                 << "JN001-1.tif";
        QTest::newRow("at the wide code") << wide << QStringList{"JN001-1.jpg", "JN002-1.tif", "JN003-1.jpg"}
                                          << "JN002-1.tif";
    }
    void insertReadsFullWidthCodes()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, after);
        QFETCH(QString, inserted);
        QTemporaryDir folder, sources;
        const QString wide = QStringLiteral("JN\uFF10\uFF10\uFF12-1.jpg");
        const auto before = makeFiles(folder.path(), {"JN001-1.jpg", wide});
        const auto chosen = makeFiles(sources.path(), {"new.tif"});
        const InsertReport report = insertFiles(folder.path(), folder.path() + '/' + selected,
                                                {sources.path() + "/new.tif"}, naming("JN", 3, "-1"));
        QVERIFY(report.positionFound && report.shift.ok);
        const auto now = folderDigests(folder.path());
        QCOMPARE(now.keys(), after);
        // In both rows the wide page ends as number 3, written in ordinary digits: it is pushed up
        // from 2 whether the new page goes in at 1 or at 2.
        QCOMPARE(now["JN003-1.jpg"], before[wide]);
        QCOMPARE(now[inserted], chosen["new.tif"]);
    }

    void insertWithoutPositionChangesNothing()
    {
        QTemporaryDir folder, sources;
        const auto before = makeFiles(folder.path(), {"0001.jpg", "x.pdf"});
        makeFiles(sources.path(), {"a.jpg"});
        // x.pdf does exist in the folder, but it gives no position under a rule of four digits, so
        // 0001.jpg must not move and nothing is copied.
        const InsertReport report = insertFiles(folder.path(), folder.path() + "/x.pdf",
                                                {sources.path() + "/a.jpg"}, naming("", 4, ""));
        QVERIFY(!report.positionFound);
        QCOMPARE(folderDigests(folder.path()), before);
        QVERIFY(QFile::exists(sources.path() + "/a.jpg"));
    }

    void failedShiftIsUndoneAndReported()
    {
        QTemporaryDir folder, sources;
        // With two files inserted, 0005 -> 0007 is done first, then 0004 -> 0006 finds a folder
        // of that name in the way: the chain must put 0005 back.
        const auto before = makeFiles(folder.path(), {"0003.jpg", "0004.jpg", "0005.jpg"});
        QVERIFY(QDir(folder.path()).mkdir("0006.jpg"));
        makeFiles(sources.path(), {"a.jpg", "b.jpg"});
        const InsertReport report =
            insertFiles(folder.path(), folder.path() + "/0003.jpg",
                        {sources.path() + "/a.jpg", sources.path() + "/b.jpg"}, naming("", 4, ""));
        QVERIFY(!report.shift.ok);
        QCOMPARE(report.shift.failedStep.from, QString("0004.jpg"));
        QCOMPARE(report.shift.failedStep.to, QString("0006.jpg"));
        // Copying starts only after the whole shift has succeeded; a failed shift leaves no
        // inserted page behind.
        QVERIFY(report.inserted.isEmpty());
        QCOMPARE(folderDigests(folder.path()), before);
        QCOMPARE(QDir(sources.path()).entryList(QDir::Files).size(), 2);
    }

    void failureInTheMiddleOfAChainRestoresEarlierSteps()
    {
        QTemporaryDir folder;
        const auto before = makeFiles(folder.path(), {"a.jpg", "b.jpg", "c.jpg"});
        // The third step wants x.jpg, which the first step has just created, so the clash arises
        // inside the chain. By then two renames are done and both have to be taken back.
        const RenameReport report =
            runRenameChain(folder.path(), {{"a.jpg", "x.jpg"}, {"b.jpg", "y.jpg"}, {"c.jpg", "x.jpg"}});
        QVERIFY(!report.ok);
        QCOMPARE(report.failedStep.from, QString("c.jpg"));
        // A failed chain can still leave files under wrong names if the way back fails too; this
        // list must be empty for the folder to count as restored.
        QVERIFY(report.notRestored.isEmpty());
        QCOMPARE(folderDigests(folder.path()), before);
    }

    void insertIntoEmptyFolderCopies()
    {
        QTemporaryDir folder, sources;
        makeFiles(folder.path(), {"a.jpg"});
        const auto chosen = makeFiles(sources.path(), {"a.jpg", "b.jpg"});
        const QStringList failed =
            copyIntoFolder(folder.path(), {sources.path() + "/a.jpg", sources.path() + "/b.jpg"});
        // The name a.jpg is already taken: that source is reported by its full path, the file in
        // the folder is not overwritten, and b.jpg is still copied.
        QCOMPARE(failed, QStringList{sources.path() + "/a.jpg"});
        QCOMPARE(digestOf(folder.path() + "/b.jpg"), chosen["b.jpg"]);
        QVERIFY(digestOf(folder.path() + "/a.jpg") != chosen["a.jpg"]);
        QVERIFY(QFile::exists(sources.path() + "/b.jpg"));
    }

    // Odd places come first in rising order, then the even places falling: five entries give 1, 3,
    // 5 and then 4, 2.
    void bookOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("order");
        QTest::newRow("eight") << 8 << "1,3,5,7,8,6,4,2";
        QTest::newRow("five") << 5 << "1,3,5,4,2";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("none") << 0 << "";
    }
    void bookOrder()
    {
        QFETCH(int, count);
        QStringList entries;
        for (int i = 1; i <= count; ++i)
            entries << QString::number(i);
        QTEST(bookSortOrder(entries).join(','), "order");
    }

    // Each page of the new order takes the name of the entry at its place, with its own extension.
    void bookSortRenamesPagesInBookOrder()
    {
        QTemporaryDir folder;
        // The capital in P5 must not put it ahead of p1: the pages count as p1, p2, p3, p4, P5.
        // The pdf takes no part in the sort.
        const auto before = makeFiles(folder.path(), {"p1.jpg", "p2.jpg", "p3.tif", "p4.jpg", "P5.png",
                                                      "keep.pdf"});
        const RenameReport report = bookSortFiles(folder.path(), 0x5f00);
        QVERIFY(report.ok);
        const auto after = folderDigests(folder.path());
        QCOMPARE(after.keys(), (QStringList{"P5.jpg", "keep.pdf", "p1.jpg", "p2.tif", "p3.png", "p4.jpg"}));
        QCOMPARE(after["p1.jpg"], before["p1.jpg"]);
        // The new order is p1, p3, P5, p4, p2. The second place is named p2 and receives p3.tif,
        // hence p2.tif; the last is named P5 and receives p2.jpg, hence P5.jpg.
        QCOMPARE(after["p2.tif"], before["p3.tif"]);
        QCOMPARE(after["p3.png"], before["P5.png"]);
        QCOMPARE(after["p4.jpg"], before["p4.jpg"]);
        QCOMPARE(after["P5.jpg"], before["p2.jpg"]);
    }

    // Pages named by a prefix, a code and a suffix keep those names: only their order changes.
    void bookSortKeepsThePagesNames_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("count");
        QTest::newRow("prefixed") << "J012-SBX-" << 8;
        QTest::newRow("plain") << "" << 5;
        QTest::newRow("wide codes") << "s" << 10001;
    }
    void bookSortKeepsThePagesNames()
    {
        QFETCH(QString, prefix);
        QFETCH(int, count);
        QTemporaryDir folder;
        // One width for all names keeps their order by name equal to their order by number, which
        // the comparison with the sorted listing needs: 10001 pages run from 00001 to 10001.
        const int width = count < 10000 ? 4 : 5;
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << QString("%1%2.jpg").arg(prefix).arg(i, width, 10, QChar('0'));
        QMap<QString, QByteArray> before;
        if (count < 100) {
            before = makeFiles(folder.path(), names);
        } else {
            // The large folder gets empty files, which would all have the same checksum. The map
            // of checksums stays empty, and the test ends after comparing the names.
            for (const QString &name : names)
                QVERIFY(QFile(folder.path() + "/" + name).open(QIODevice::WriteOnly));
        }
        QVERIFY(bookSortFiles(folder.path(), 1).ok);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), names);
        if (before.isEmpty())
            return;
        const auto after = folderDigests(folder.path());
        // Place k of the order names the page that must now lie under the k-th name. With five
        // pages 0002 holds the old 0003, and 0005 the old 0002.
        const QStringList order = bookSortOrder(names);
        for (int k = 0; k < count; ++k)
            QCOMPARE(after[names.at(k)], before[order.at(k)]);
    }

    void bookSortThatCannotFinishLeavesTheFolderAsItWas()
    {
        QTemporaryDir folder;
        const auto before = makeFiles(folder.path(), {"a.jpg", "b.png", "c.jpg"});
        // The second page of the new order is c.jpg, to be named b.jpg: a directory holds that name.
        QVERIFY(QDir(folder.path()).mkdir("b.jpg"));
        const RenameReport report = bookSortFiles(folder.path(), 0xabc);
        QVERIFY(!report.ok);
        QCOMPARE(report.failedStep.to, QString("b.jpg"));
        // The directory b.jpg is not part of this comparison, which lists files only; the three
        // pages must be back under their own names.
        QCOMPARE(folderDigests(folder.path()), before);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included after the class, since Q_OBJECT is used in a source file here and not in a header.
QTEST_GUILESS_MAIN(TestWorkspaceFiles)
#include "tst_workspacefiles.moc"
