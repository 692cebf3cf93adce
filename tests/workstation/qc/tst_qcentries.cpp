// The quality-check mode's work over a whole project: the order by entryId, the page-count check of
// real item folders (with hostile catalogue values) and the export read back by openpyxl.
#include "qcentries.h"
#include "qcprojectsupport.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Sets just what the page-count check is given here. matchFields is a list of column names joined
// by "/", and their values name the folder below path: 案卷档号/档号 with A-1 and A-1-001 leads to
// path/A-1/A-1-001.
stQcProjectInfo projectAt(const QString &path, const QString &matchFields)
{
    stQcProjectInfo project;
    project.path = path;
    project.fieldDh = QStringLiteral("档号");
    project.fieldYs = QStringLiteral("页数");
    project.matchFields = matchFields;
    return project;
}

QVariantMap row(const QString &volume, const QString &item, const QVariant &pages)
{
    return {{"entryId", "1"}, {"案卷档号", volume}, {"档号", item}, {"页数", pages}};
}

// A row without entryId gives an empty string, which orderByEntryId looks for.
QStringList ids(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value("entryId").toString();
    return out;
}

} // namespace

class TestQcEntries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The project folder lies one level below the temporary directory, so that a sibling such as
    // "outside" really exists and could be reached by climbing out.
    QString root() const { return m_dir.filePath("W"); }

private slots:
    void initTestCase()
    {
        // A-1/A-1-001: twelve images (one upper-case suffix), a PDF and a sub-folder with images.
        QStringList twelve;
        // Eleven names, 0.jpg to 10.jpg; the upper-case one added next makes twelve.
        for (int i = 0; i < 11; ++i)
            twelve << QStringLiteral("%1.jpg").arg(i);
        twelve << "11.JPG";
        QVERIFY(makeImages(root() + "/A-1/A-1-001", twelve));
        QVERIFY(writeBytes(root() + "/A-1/A-1-001/doc.pdf", "%PDF-1.4"));
        // These two would raise the count to 14 if sub-folders were searched, and the PDF alone
        // would raise it to 13, so the row expecting 12 catches either mistake.
        QVERIFY(makeImages(root() + "/A-1/A-1-001/sub", {"x.jpg", "y.jpg"}));
        QVERIFY(makeImages(root() + "/A-1/A-1-002", {"a.png", "b.tif", "c.TIFF", "d.bmp", "e.jpeg"}));
        QVERIFY(makeImages(root() + "/B-7", {"1.jpg", "2.jpg", "3.jpg"}));
        // Folders a hostile catalogue value could reach outside the project folder.
        QVERIFY(makeImages(m_dir.filePath("outside"), {"1.jpg", "2.jpg"}));
    }

    void orderByEntryId()
    {
        QList<QVariantMap> rows{{{"entryId", "10"}}, {{"entryId", "2"}}, {{"entryId", "1"}}, {{"x", "none"}},
                                {{"entryId", "9007199254740993"}}, {{"entryId", "abc"}}};
        // Sorts in place. As text, "10" would come before "2"; in a 32-bit integer the
        // sixteen-digit id would not fit, its conversion would give 0 and it would land among the
        // first two.
        QcEntries::sortByEntryId(rows);
        const QStringList order = ids(rows);
        // Missing and non-numeric ids count as 0 and come first, in no particular order.
        QCOMPARE(order.mid(2), (QStringList{"1", "2", "10", "9007199254740993"}));
        QVERIFY(order.mid(0, 2).contains("abc") && order.mid(0, 2).contains(""));
    }

    void pageCountCheck_data()
    {
        QTest::addColumn<QString>("matchFields");
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<QString>("message");
        const QString a1 = root() + "/A-1/A-1-001";
        QTest::newRow("12 images pass, pdf and sub-folder not counted") << "案卷档号/档号" << row("A-1", "A-1-001", "12") << "";
        QTest::newRow("11 in the catalogue") << "案卷档号/档号" << row("A-1", "A-1-001", "11")
                                              << "原文页数与条目不匹配：A-1-001";
        // The folder does hold twelve images, so this row and the next fail because of how the
        // count is written, not because of its value.
        QTest::newRow("12.0 never matches") << "案卷档号/档号" << row("A-1", "A-1-001", "12.0")
                                            << "原文页数与条目不匹配：A-1-001";
        QTest::newRow("Chinese numerals never match") << "案卷档号/档号" << row("A-1", "A-1-001", "十二")
                                                      << "原文页数与条目不匹配：A-1-001";
        QTest::newRow("empty count never matches") << "案卷档号/档号" << row("A-1", "A-1-001", "")
                                                   << "原文页数与条目不匹配：A-1-001";
        QTest::newRow("every image suffix, any case") << "案卷档号/档号" << row("A-1", "A-1-002", "5") << "";
        QTest::newRow("missing folder") << "案卷档号/档号" << row("A-1", "A-1-009", "1")
                                        << "不存在目录：" + root() + "/A-1/A-1-009";
        QTest::newRow("archive number right below the project") << "档号" << row("", "B-7", "3") << "";
        // The name in the message comes from the last part of the rule, which is empty here, so
        // the 档号 value x does not appear. The folder A-1 has no images directly in it, hence the
        // mismatch with 1.
        QTest::newRow("rule ending in / names nobody") << "案卷档号/" << row("A-1", "x", "1")
                                                       << "原文页数与条目不匹配：";
        QTest::newRow("dot dot") << "档号" << row("", "..", "2") << "不存在目录：" + root() + "/..";
        // The project folder itself has no images directly in it, so a count of 0 would match and
        // pass silently if "." were followed.
        QTest::newRow("dot") << "档号" << row("", ".", "0") << "不存在目录：" + root() + "/.";
        // The folder outside holds two images and the catalogue says 2: if the path were followed
        // there would be no finding at all. The volume case below uses the same count.
        QTest::newRow("slash") << "档号" << row("", "../outside", "2") << "不存在目录：" + root() + "/../outside";
        QTest::newRow("backslash") << "档号" << row("", "A-1\\A-1-001", "12")
                                   << "不存在目录：" + root() + "/A-1\\A-1-001";
        // Cut off at the NUL, the value would name the existing folder with twelve images and
        // match.
        QTest::newRow("NUL") << "案卷档号/档号" << row("A-1", QStringLiteral("A-1-001") + QChar(0), "12")
                             << "不存在目录：" + a1 + QChar(0);
        QTest::newRow("volume climbing out") << "案卷档号/档号" << row("..", "outside", "2")
                                             << "不存在目录：" + root() + "/../outside";
    }

    void pageCountCheck()
    {
        QFETCH(QString, matchFields);
        QFETCH(QVariantMap, entry);
        QFETCH(QString, message);
        const QStringList messages = QcEntries::checkPageCounts(projectAt(root(), matchFields), {entry});
        // An empty expected message stands for a row that passes, which must give an empty list
        // and not a list with an empty text.
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void findingsInRowOrder()
    {
        // The second row is correct and leaves no gap, so the findings of rows one and three
        // follow each other directly.
        const QStringList messages = QcEntries::checkPageCounts(
            projectAt(root(), "案卷档号/档号"),
            {row("A-1", "A-1-009", "1"), row("A-1", "A-1-001", "12"), row("A-1", "A-1-002", "4")});
        QCOMPARE(messages, (QStringList{"不存在目录：" + root() + "/A-1/A-1-009", "原文页数与条目不匹配：A-1-002"}));
        QVERIFY(QcEntries::checkPageCounts(projectAt(root(), "档号"), {}).isEmpty());
    }

    void exportWithoutEntryId()
    {
        const QString path = m_dir.filePath("rows.xlsx");
        const QStringList columns{"entryId", "档号", "页数", "题名"};
        // The ids run 2, 1 on purpose: the export must keep the order it is given and not sort by
        // entryId.
        const QList<QVariantMap> rows{{{"entryId", "2"}, {"档号", "B"}, {"页数", "12"}, {"题名", "=SUM(1)"}},
                                      {{"entryId", "1"}, {"档号", "A"}, {"页数", ""}, {"题名", "一"}}};
        QVERIFY(QcEntries::exportEntries(path, columns, rows));
        const QJsonArray sheets = readBackWorkbook(path);
        QCOMPARE(sheets.size(), 1);
        const QJsonArray read = sheets.at(0).toObject().value("rows").toArray();
        // One header row and two entries.
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(0).toArray(), (QJsonArray{"档号", "页数", "题名"}));
        // Stored order, stored texts: the page count stays text and a formula-like title is text.
        QCOMPARE(read.at(1).toArray(), (QJsonArray{"B", "12", "=SUM(1)"}));
        // The second entry is compared cell by cell, leaving out index 1, so how an empty page
        // count is read back stays open.
        QCOMPARE(read.at(2).toArray().at(0).toString(), QStringLiteral("A"));
        QCOMPARE(read.at(2).toArray().at(2).toString(), QStringLiteral("一"));
        QVERIFY(!QcEntries::exportEntries(m_dir.filePath("no/such/folder/rows.xlsx"), columns, rows));
    }
};

// Needs no widgets, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestQcEntries)
#include "tst_qcentries.moc"
