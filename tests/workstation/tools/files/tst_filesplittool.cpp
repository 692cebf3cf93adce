// The file split tool: groups from the file list's marks, numbered folders, files copied in and
// renumbered, sources unchanged (checksums), and the files it could not copy reported.
#include "filetoolstestsupport.h"

#include "filesplit.h"
#include "filesplittool.h"
#include "filetablemodel.h"
#include "uihelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace FileToolsTest;

namespace {

// Builds a file list whose marks are given by row numbers that count from 1, so {2, 5} marks the
// second and the fifth name. An empty list marks nothing.
QList<stFileModelInfo> listRows(const QStringList &names, const QList<int> &checkedRows)
{
    QList<stFileModelInfo> rows;
    for (int i = 0; i < names.size(); ++i) {
        stFileModelInfo row;
        row.fileName = names.at(i);
        row.dirPath = QStringLiteral("/scan");
        row.checked = checkedRows.contains(i + 1);
        rows.append(row);
    }
    return rows;
}

// Reads one preview column from top to bottom. Each row needs an item in that column, since item()
// gives a null pointer for an unset cell.
QStringList previewColumn(FileSplitTool *tool, int column)
{
    QStringList texts;
    for (int r = 0; r < tool->previewModel()->rowCount(); ++r)
        texts.append(tool->previewModel()->item(r, column)->text());
    return texts;
}

} // namespace

// The tests drive the tool as an operator would: they fill the widgets, queue a folder in the
// prompter, click confirm, then compare the disk and the recorded prompts. Widgets are reached by
// object name, so those names are part of what the tests rely on.
class TestFileSplitTool : public QObject
{
    Q_OBJECT

    std::unique_ptr<UiHelper::TestPrompter> m_prompter;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }
    // Runs before each data row as well as before each plain test, so the counts of prompts and
    // toasts start from zero.
    void init() { m_prompter = std::make_unique<UiHelper::TestPrompter>(); }
    // Without this, the assignment in init would build the new prompter while the old one is still
    // alive.
    void cleanup() { m_prompter.reset(); }

    void groupsFollowTheMarks()
    {
        const QStringList names = {"f1.jpg", "f2.jpg", "f3.jpg", "f4.jpg", "f5.jpg", "f6.jpg"};
        // A mark opens a group that runs up to the name before the next mark: marks 2 and 5 give
        // f2 to f4 and f5 to f6. f1 stands before the first mark and falls in no group.
        const QList<QStringList> groups = FileSplit::groupNames(listRows(names, {2, 5}));
        QCOMPARE(groups, (QList<QStringList>{{"f2.jpg", "f3.jpg", "f4.jpg"}, {"f5.jpg", "f6.jpg"}}));
        QVERIFY(FileSplit::groupNames(listRows(names, {})).isEmpty());

        // The added group of one file shows that a single name is previewed alone, without the " -
        // " range.
        FileSplitTool tool("/scan", groups + QList<QStringList>{{"f9.jpg"}});
        QCOMPARE(previewColumn(&tool, 1), (QStringList{"f2.jpg - f4.jpg", "f5.jpg - f6.jpg", "f9.jpg"}));
        QCOMPARE(previewColumn(&tool, 0), (QStringList{"001", "002", "003"}));
    }

    void folderNames_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("zeroFill");
        QTest::addColumn<QStringList>("expected");
        // Start 9 is filled to three digits, 009, and the next code is 010.
        QTest::newRow("zero fill") << 9 << true << QStringList{"A009B", "A010B"};
        QTest::newRow("no zero fill") << 9 << false << QStringList{"A9B", "A10B"};
        // 100000 already has six digits, more than the fill width of three, and stays whole.
        QTest::newRow("never cut") << 100000 << true << QStringList{"A100000B", "A100001B"};
    }
    void folderNames()
    {
        QFETCH(int, start);
        QFETCH(bool, zeroFill);
        // The empty group in the middle takes neither a row nor a code: two names are expected,
        // and b.jpg gets start + 1.
        FileSplitTool tool("/scan", {{"a.jpg"}, {}, {"b.jpg"}});
        child<QLineEdit>(&tool, "edit_prefix")->setText("A");
        child<QLineEdit>(&tool, "edit_suffix")->setText("B");
        child<QSpinBox>(&tool, "spinBox_code_start")->setValue(start);
        // click() toggles the box, so this relies on zero fill being on when the tool opens.
        if (!zeroFill)
            child<QCheckBox>(&tool, "checkBox_fix_zero")->click();
        QTEST(previewColumn(&tool, 0), "expected");
    }

    void splittingCopiesAndRenumbers()
    {
        QTemporaryDir source;
        QTemporaryDir base;
        // 0006.jpg lies in the source but in no group, so it must not turn up in a copy. The
        // digests serve twice: to match copies to their pages and to show the source unchanged.
        const auto before = makeFiles(source.path(), {"0006.jpg", "0007.jpg", "0008.jpg", "0009.jpg", "x.JPG", "a.b.tif"});
        // The tool goes away by itself after a finished split, so it lives on the heap and the
        // QPointer tells when it is gone.
        QPointer<FileSplitTool> tool =
            new FileSplitTool(source.path(), {{"0007.jpg", "0008.jpg", "0009.jpg"}, {"x.JPG", "a.b.tif"}});
        child<QLineEdit>(tool, "edit_prefix")->setText("A");
        child<QLineEdit>(tool, "edit_suffix")->setText("B");
        child<QSpinBox>(tool, "spinBox_code_start")->setValue(9);
        tool->show();
        // The answer has to be queued before the click, because the click itself asks for the
        // folder.
        m_prompter->answerPath(base.path());
        child<QPushButton>(tool, "btn_confirm")->click();
        QCOMPARE(m_prompter->prompts().first().title, QString("选择保存目录"));
        QCOMPARE(entries(base.path(), QDir::Dirs), (QStringList{"A009B", "A010B"}));
        const auto first = folderDigests(base.filePath("A009B"));
        // Pages are numbered from 1 in each folder, at the width of the old name: 0007 becomes
        // 0001.
        QCOMPARE(first.keys(), (QStringList{"0001.jpg", "0002.jpg", "0003.jpg"}));
        QCOMPARE(first.value("0001.jpg"), before.value("0007.jpg"));
        QCOMPARE(first.value("0003.jpg"), before.value("0009.jpg"));
        // The base "x" is one character wide and gives 1.JPG; "a.b" is three wide and gives
        // 002.tif. Only the last suffix is split off, and its case is kept.
        const auto second = folderDigests(base.filePath("A010B"));
        // Numbering runs on within the group; the width is each old base's own.
        QCOMPARE(second.keys(), (QStringList{"002.tif", "1.JPG"}));
        QCOMPARE(second.value("1.JPG"), before.value("x.JPG"));
        QCOMPARE(second.value("002.tif"), before.value("a.b.tif"));
        QCOMPARE(folderDigests(source.path()), before);
        QCOMPARE(m_prompter->toasts().size(), 1);
        QCOMPARE(m_prompter->toasts().first().message, "分件完成,保存路径为:" + base.path());
        QCOMPARE(m_prompter->toasts().first().textColor, QString("#0000FF"));
        // The tool may outlive the click, so the check keeps running the event loop until the
        // pointer is null.
        QTRY_VERIFY(tool.isNull());
    }

    // Files that were not copied are reported, not announced as a finished split.
    void filesNotCopiedAreReported()
    {
        QTemporaryDir source;
        QTemporaryDir base;
        const auto before = makeFiles(source.path(), {"p1.jpg", "p2.jpg"});
        // Puts a p1.jpg into the folder that the first group will use, so that its copy meets a
        // file already there.
        makeFiles(base.path(), {"001/p1.jpg"});
        const QByteArray kept = digestOf(base.filePath("001/p1.jpg"));
        auto *tool = new FileSplitTool(source.path(), {{"p1.jpg", "p2.jpg", "gone.jpg"}});
        // With renaming on, the pages would get new numbers and p1.jpg would not clash with the
        // file in place.
        child<QCheckBox>(tool, "checkBox_rename")->setChecked(false);
        m_prompter->answerPath(base.path());
        child<QPushButton>(tool, "btn_confirm")->click();
        QCOMPARE(digestOf(base.filePath("001/p1.jpg")), kept);
        // p2.jpg comes after the refused p1.jpg and is still copied, so one failure does not end
        // the group.
        QCOMPARE(digestOf(base.filePath("001/p2.jpg")), before.value("p2.jpg"));
        QVERIFY(m_prompter->toasts().isEmpty());
        // The folder chooser is recorded as a prompt too, so the report is the last entry, not the
        // first.
        const UiHelper::PromptRecord box = m_prompter->prompts().last();
        QCOMPARE(box.kind, UiHelper::PromptKind::Info);
        // Two of three: p1.jpg was in the way and gone.jpg does not exist in the source.
        QVERIFY(box.text.contains("2个文件未复制"));
        QVERIFY(box.text.contains("\np1.jpg") && box.text.contains("\ngone.jpg"));
    }

    // A link another user put in the save folder under a group's folder name takes none of its
    // pages: they are reported, and the folder it leads to stays empty.
    void aLinkPlantedUnderAGroupFolderTakesNoPage()
    {
        QTemporaryDir source;
        QTemporaryDir base;
        QTemporaryDir other;
        makeFiles(source.path(), {"p1.jpg", "p2.jpg"});
        // 001 is the folder name of the first group when no prefix or suffix is set.
        QVERIFY(QFile::link(other.path(), base.filePath("001")));
        auto *tool = new FileSplitTool(source.path(), {{"p1.jpg", "p2.jpg"}});
        child<QCheckBox>(tool, "checkBox_rename")->setChecked(false);
        m_prompter->answerPath(base.path());
        child<QPushButton>(tool, "btn_confirm")->click();
        // Hidden entries are asked for as well, so a leftover under a dot name would also show.
        QCOMPARE(entries(other.path(), QDir::AllEntries | QDir::Hidden), QStringList());
        QVERIFY(m_prompter->toasts().isEmpty());
        QVERIFY(m_prompter->prompts().last().text.contains("2个文件未复制"));
    }

    void aCancelledChooserWritesNothing()
    {
        // No path is queued in this test, which makes the chooser come back as cancelled.
        QPointer<FileSplitTool> tool = new FileSplitTool("/scan", {{"a.jpg"}});
        tool->show();
        child<QPushButton>(tool, "btn_confirm")->click();
        // Runs what the click may have queued, so the tool is checked after that work and not
        // before it.
        QCoreApplication::processEvents();
        QVERIFY(!tool.isNull());
        QVERIFY(tool->isVisible());
        QVERIFY(m_prompter->toasts().isEmpty());
        // A cancelled split leaves the tool open, so the test has to delete it.
        delete tool;
    }

    // A split without groups still asks for a folder and ends with one toast, but makes no folder
    // in it.
    void noMarksGiveAnEmptySplit()
    {
        QTemporaryDir base;
        auto *tool = new FileSplitTool("/scan", {});
        QCOMPARE(tool->previewModel()->rowCount(), 0);
        m_prompter->answerPath(base.path());
        child<QPushButton>(tool, "btn_confirm")->click();
        QVERIFY(entries(base.path(), QDir::AllEntries).isEmpty());
        QCOMPARE(m_prompter->toasts().size(), 1);
    }
};

QTEST_MAIN(TestFileSplitTool)
#include "tst_filesplittool.moc"
