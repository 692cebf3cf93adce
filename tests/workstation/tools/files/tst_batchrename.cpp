// The batch rename and find-and-replace dialogs over real folders: their previews, and the
// two-pass rename that exchanges names without overwriting, checked file by file by checksum.
#include "filetoolstestsupport.h"

#include "filebatchrenamedlg.h"
#include "filenamereplacedlg.h"
#include "uihelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace FileToolsTest;

namespace {

// Texts of one column from top to bottom. Each cell must hold an item, since item() returns null
// for a cell that was not set.
QStringList column(const QStandardItemModel *model, int c)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts.append(model->item(r, c)->text());
    return texts;
}

// Works through the widgets, as an operator would, so the preview has to follow from the dialog's
// own reaction to each change. Call it before reading the preview or confirming.
void setNumbering(QWidget *dialog, const QString &prefix, int start, int length, bool zeroFill, const QString &suffix)
{
    child<QLineEdit>(dialog, "edit_prefix")->setText(prefix);
    child<QSpinBox>(dialog, "spinBox_code_start")->setValue(start);
    child<QSpinBox>(dialog, "spinBox_code_len")->setValue(length);
    // A click toggles the box, so it is made only when the state differs. The result is then right
    // whatever the dialog starts with.
    auto *zero = child<QCheckBox>(dialog, "checkBox_fix_zero");
    if (zero->isChecked() != zeroFill)
        zero->click();
    child<QLineEdit>(dialog, "edit_suffix")->setText(suffix);
}

} // namespace

// Most tests build a dialog, set its fields through named child widgets, and then read the preview
// model or confirm. Where files are really renamed, the checksums taken by makeFiles beforehand
// are compared with those found in the folder afterwards, which shows where each content went and
// not just which names exist.
class TestBatchRename : public QObject
{
    Q_OBJECT

    std::unique_ptr<UiHelper::TestPrompter> m_prompter;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }
    // A fresh prompter for each test function and data row, so the counts of prompts start from
    // zero.
    void init() { m_prompter = std::make_unique<UiHelper::TestPrompter>(); }
    // Runs after a failed test too. Releasing the prompter here means the old one is gone before
    // init() builds the next, so two are not alive at once.
    void cleanup() { m_prompter.reset(); }

    // The values streamed into a row must follow the order and types of these columns. Mode 1
    // numbers files and mode 2 numbers folders, which changes how a dot in the name is treated.
    void numberedPreview_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("zeroFill");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("expected");
        const QStringList three = {"c.jpg", "a.jpg", "b.jpg"};
        // Numbers follow the given order, not the alphabet: c.jpg comes first and gets 98, padded
        // to 098, while b.jpg comes last and gets 100.
        QTest::newRow("start 98, length 3") << 1 << three << "" << 98 << 3 << true << ""
                                            << QStringList{"098.jpg", "099.jpg", "100.jpg"};
        // The length is a minimum width. 98 and 99 already fill two digits, and 100 keeps all
        // three.
        QTest::newRow("start 98, length 2: 100 is not cut") << 1 << three << "" << 98 << 2 << true << ""
                                                            << QStringList{"98.jpg", "99.jpg", "100.jpg"};
        // With zero fill off the length of 5 has no effect: p, then 1, then _x, then the extension
        // gives p1_x.jpg.
        QTest::newRow("zero fill off") << 1 << three << "p" << 1 << 5 << false << "_x"
                                       << QStringList{"p1_x.jpg", "p2_x.jpg", "p3_x.jpg"};
        // Only .tif is carried over. The 001 in the middle belongs to the old base name and is
        // replaced with it.
        QTest::newRow("extension after the last dot") << 1 << QStringList{"scan.001.tif"} << "A" << 1 << 3 << true
                                                      << "" << QStringList{"A001.tif"};
        // As a file, vol.1 would keep .1 as its extension. As a folder the whole name is replaced,
        // which gives 卷01.
        QTest::newRow("folders ignore dots") << 2 << QStringList{"vol.1"} << "卷" << 1 << 2 << true << ""
                                             << QStringList{"卷01"};
        // The name ending in a dot has an empty extension but keeps the dot, so a. becomes x002.
        // while readme becomes plain x001.
        QTest::newRow("a file without a dot keeps no extension")
            << 1 << QStringList{"readme", "a."} << "x" << 1 << 3 << true << "" << QStringList{"x001", "x002."};
    }
    void numberedPreview()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, names);
        QFETCH(QString, prefix);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, zeroFill);
        QFETCH(QString, suffix);
        QFETCH(QStringList, expected);
        // The preview is worked out from the names handed over, so the folder does not have to
        // exist as long as nothing is confirmed.
        FileBatchRenameDlg dialog("/nowhere", names, mode);
        setNumbering(&dialog, prefix, start, length, zeroFill, suffix);
        QCOMPARE(column(dialog.previewModel(), 0), names);
        QCOMPARE(column(dialog.previewModel(), 1), expected);
        QCOMPARE(dialog.previewModel()->headerData(0, Qt::Horizontal).toString(),
                 mode == 1 ? QString("原文件名") : QString("原文件夹名"));
        QCOMPARE(dialog.windowTitle(), mode == 1 ? QString("文件批量重命名") : QString("文件夹批量重命名"));
    }

    void naturalOrderAndBack()
    {
        // Chosen so that other orders fail: plain text order puts p10 before p2, and
        // case-sensitive order puts P2 before p1.
        const QStringList given = {"p10.jpg", "P2.jpg", "p1.jpg"};
        FileBatchRenameDlg dialog("/nowhere", given, 1);
        auto *sort = child<QComboBox>(&dialog, "comboBox_sort");
        sort->setCurrentIndex(1);
        QCOMPARE(column(dialog.previewModel(), 0), (QStringList{"p1.jpg", "P2.jpg", "p10.jpg"}));
        // The numbers are given out again after sorting, so p1.jpg gets 001 although it came last.
        // These are also the dialog's starting values: no prefix, start 1, three digits, zero fill
        // on.
        QCOMPARE(column(dialog.previewModel(), 1), (QStringList{"001.jpg", "002.jpg", "003.jpg"}));
        // Going back needs the order the dialog was given, so sorting must not lose it.
        sort->setCurrentIndex(0);
        QCOMPARE(column(dialog.previewModel(), 0), given);
    }

    void nameFieldsRefuseWhatNamesCannotHold()
    {
        FileBatchRenameDlg dialog("/nowhere", {"a.jpg"}, 1);
        auto *prefix = child<QLineEdit>(&dialog, "edit_prefix");
        // Typed key by key because setText() bypasses a line edit's validator. The slash and the
        // colon are dropped one at a time and the letters around them stay.
        QTest::keyClicks(prefix, "a/b:c");
        QCOMPARE(prefix->text(), QString("abc"));
        QVERIFY(prefix->toolTip().startsWith("命名不能包含下列任意字符："));
    }

    void exchangingNamesKeepsEveryContent()
    {
        QTemporaryDir dir;
        // Each listed file wants the name the other one holds, so neither could be renamed
        // directly without meeting an existing file. other.jpg is left out of the dialog's list
        // and must come through untouched.
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"A002.jpg", "A001.jpg", "other.jpg"});
        FileBatchRenameDlg dialog(dir.path(), {"A002.jpg", "A001.jpg"}, 1);
        setNumbering(&dialog, "A", 1, 3, true, "");
        QCOMPARE(column(dialog.previewModel(), 1), (QStringList{"A001.jpg", "A002.jpg"}));
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QMap<QString, QByteArray> after = folderDigests(dir.path());
        // QMap keeps its keys sorted, so the whole list can be compared. It also shows that no
        // temporary name was left behind.
        QCOMPARE(after.keys(), (QStringList{"A001.jpg", "A002.jpg", "other.jpg"}));
        QCOMPARE(after.value("A001.jpg"), before.value("A002.jpg"));
        QCOMPARE(after.value("A002.jpg"), before.value("A001.jpg"));
        QCOMPARE(after.value("other.jpg"), before.value("other.jpg"));
        // A rename in which every entry reaches its target shows no box.
        QVERIFY(m_prompter->prompts().isEmpty());
    }

    void foldersAreExchangedToo()
    {
        QTemporaryDir dir;
        // makeFiles creates the folders b and a on the way. Their pages have different names, so
        // the test can tell afterwards which folder became which.
        const QMap<QString, QByteArray> one = makeFiles(dir.path(), {"b/page.jpg"});
        makeFiles(dir.path(), {"a/page2.jpg"});
        FileBatchRenameDlg dialog(dir.path(), {"b", "a"}, 2);
        setNumbering(&dialog, "", 1, 1, true, "");
        // The prefix equals the name of an existing folder. With start 1 and length 1 the targets
        // are a1 for b and a2 for a.
        child<QLineEdit>(&dialog, "edit_prefix")->setText("a");
        child<QPushButton>(&dialog, "btn_confirm")->click();
        // folderDigests looks at files directly in a folder, so folders are listed by name and
        // their pages checked by path.
        QCOMPARE(entries(dir.path(), QDir::Dirs), (QStringList{"a1", "a2"}));
        QCOMPARE(digestOf(dir.filePath("a1/page.jpg")), one.value("b/page.jpg"));
        QVERIFY(QFile::exists(dir.filePath("a2/page2.jpg")));
    }

    // The target held by a file outside the table stays occupied: the entry keeps its temporary
    // name, and the operator is told which one at the end.
    void entriesLeftUnderTemporaryNamesAreListed()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"x.jpg", "001.jpg"});
        FileBatchRenameDlg dialog(dir.path(), {"x.jpg"}, 1);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        const QMap<QString, QByteArray> after = folderDigests(dir.path());
        // Overwriting 001.jpg would have left a single file, so two entries mean that both
        // contents survived.
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.value("001.jpg"), before.value("001.jpg"));
        // Picks whichever of the two keys is not the known name, so the test does not depend on
        // how the random part sorts.
        const QString temporary = after.keys().value(0) == "001.jpg" ? after.keys().value(1) : after.keys().value(0);
        // The temporary name is built from the target, not from the old name: its base, a dash,
        // eight letters or digits, then the extension. For 001.jpg that gives 001-, the tag and
        // .jpg.
        QVERIFY2(QRegularExpression("^001-[0-9A-Za-z]{8}\\.jpg$").match(temporary).hasMatch(), qPrintable(temporary));
        QCOMPARE(after.value(temporary), before.value("x.jpg"));
        QCOMPARE(m_prompter->prompts().size(), 1);
        const UiHelper::PromptRecord box = m_prompter->prompts().first();
        QCOMPARE(box.kind, UiHelper::PromptKind::Info);
        // The box pairs the name now on disk with the one it should have had, so the operator can
        // finish the rename by hand.
        QVERIFY(box.text.contains(temporary + "（应为 001.jpg）"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void failuresAreToldAndSkipped()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"b.jpg"});
        // gone.jpg is listed but not created, so its rename fails before b.jpg has its turn.
        FileBatchRenameDlg dialog(dir.path(), {"gone.jpg", "b.jpg"}, 1);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(m_prompter->prompts().size(), 1);
        QCOMPARE(m_prompter->prompts().first().title, QString("错误"));
        QCOMPARE(m_prompter->prompts().first().text, QString("文件不存在"));
        // The targets stay as previewed: b.jpg was second in the list and becomes 002.jpg, and the
        // missing file's number is not handed on.
        QCOMPARE(folderDigests(dir.path()).value("002.jpg"), before.value("b.jpg"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void handEditedNamesKeepTheNameRule()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"a.jpg", "b.jpg"});
        FileBatchRenameDlg dialog(dir.path(), {"a.jpg", "b.jpg"}, 1);
        auto *view = child<QTableView>(&dialog, "tableView");
        QStandardItemModel *model = dialog.previewModel();
        QAbstractItemDelegate *delegate = view->itemDelegateForColumn(1);
        QVERIFY(delegate);
        const QModelIndex cell = model->index(0, 1);
        // The editor is made straight from the delegate, without opening one in the view. It is
        // declared after the dialog and so destroyed first, which takes it off the viewport before
        // the dialog deletes its own children.
        std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), QStyleOptionViewItem(), cell));
        auto *edit = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(edit && edit->validator());
        // setText() gets past the validator, so these texts reach setModelData() as they are. The
        // cell must still hold its numbered name after each one: empty, a parent folder, a path
        // separator, a forbidden character.
        for (const QString refused : {"", "..", "x/y.jpg", "a|b"}) {
            edit->setText(refused);
            delegate->setModelData(edit, model, cell);
            QCOMPARE(model->item(0, 1)->text(), QString("001.jpg"));
        }
        edit->setText("封面 1.jpg");
        delegate->setModelData(edit, model, cell);
        // A name typed without a "." whose target exists gets its tag at the end.
        model->item(1, 1)->setText("封面 1.jpg");
        // Both rows now ask for 封面 1.jpg. The first row gets it, so the second finds its target
        // taken and stays under its temporary name.
        child<QPushButton>(&dialog, "btn_confirm")->click();
        const QMap<QString, QByteArray> after = folderDigests(dir.path());
        QCOMPARE(after.value("封面 1.jpg"), before.value("a.jpg"));
        QCOMPARE(after.size(), 2);
        QCOMPARE(m_prompter->prompts().size(), 1); // b.jpg was left under its temporary name
    }

    void caseOnlyChangeEndsUnderTheNewCase()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"A001.jpg"});
        FileBatchRenameDlg dialog(dir.path(), {"A001.jpg"}, 1);
        child<QLineEdit>(&dialog, "edit_prefix")->setText("a");
        child<QPushButton>(&dialog, "btn_confirm")->click();
        // Comparing the whole map shows that there is one file, under the new case. On a file
        // system that ignores case, a001.jpg would look taken by the file itself. Passing through
        // a temporary name avoids that.
        QCOMPARE(folderDigests(dir.path()), (QMap<QString, QByteArray>{{"a001.jpg", before.value("A001.jpg")}}));
    }

    void emptyListRenamesNothing()
    {
        FileBatchRenameDlg dialog("/nowhere", {}, 1);
        // An empty list is accepted on confirm like any other, with no rows to work on.
        QCOMPARE(dialog.previewModel()->rowCount(), 0);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A second dialog, because the first is already finished. Cancelling has to give Rejected
        // even when there are names to rename.
        FileBatchRenameDlg cancelled("/nowhere", {"a.jpg"}, 1);
        child<QPushButton>(&cancelled, "btn_cancel")->click();
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    }

    // olds holds the names the preview is expected to list, which can be fewer than those passed
    // in, and news holds their new names in the same order.
    void replacementPreview_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("olds");
        QTest::addColumn<QStringList>("news");
        // img_2.jpg differs from the search text in case and a.jpg does not contain it, so neither
        // is listed.
        QTest::newRow("case-sensitive") << QStringList{"IMG_1.jpg", "img_2.jpg", "a.jpg"} << "IMG_" << "P_"
                                        << QStringList{"IMG_1.jpg"} << QStringList{"P_1.jpg"};
        // The search runs over the full name, so the extension can be changed, unlike in the
        // numbering dialog.
        QTest::newRow("extension too") << QStringList{"x.jpg"} << "jpg" << "png" << QStringList{"x.jpg"}
                                       << QStringList{"x.png"};
        QTest::newRow("every occurrence") << QStringList{"aa.tif"} << "a" << "b" << QStringList{"aa.tif"}
                                          << QStringList{"bb.tif"};
        QTest::newRow("empty find lists all unchanged") << QStringList{"a.jpg", "b.jpg"} << "" << "x"
                                                        << QStringList{"a.jpg", "b.jpg"} << QStringList{"a.jpg", "b.jpg"};
        // An empty replacement does not delete the match: a.jpg is listed because it contains the
        // text but keeps its name and does not become .jpg.
        QTest::newRow("empty replacement lists matches unchanged")
            << QStringList{"a.jpg", "b.jpg"} << "a" << "" << QStringList{"a.jpg"} << QStringList{"a.jpg"};
    }
    void replacementPreview()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QStringList, olds);
        QFETCH(QStringList, news);
        FileNameReplaceDlg dialog("/nowhere", names);
        child<QLineEdit>(&dialog, "edit_find")->setText(find);
        child<QLineEdit>(&dialog, "edit_replace")->setText(replacement);
        QCOMPARE(column(dialog.previewModel(), 0), olds);
        QCOMPARE(column(dialog.previewModel(), 1), news);
        // The label counts the rows listed, not the names given to the dialog: the case-sensitive
        // row passes three names and expects 1.
        QCOMPARE(child<QLabel>(&dialog, "lable_count")->text(), QString::number(olds.size()));
    }

    void replacingRenamesTheListedFiles()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"IMG_1.jpg", "img_2.jpg", "IMG_3.tif"});
        FileNameReplaceDlg dialog(dir.path(), {"IMG_1.jpg", "img_2.jpg", "IMG_3.tif"});
        child<QLineEdit>(&dialog, "edit_find")->setText("IMG_");
        child<QLineEdit>(&dialog, "edit_replace")->setText("P_");
        child<QPushButton>(&dialog, "btn_confirm")->click();
        const QMap<QString, QByteArray> after = folderDigests(dir.path());
        // Capitals sort before small letters in the map, so img_2.jpg comes last. It was in the
        // dialog's list but did not match, and it keeps both name and content.
        QCOMPARE(after.keys(), (QStringList{"P_1.jpg", "P_3.tif", "img_2.jpg"}));
        QCOMPARE(after.value("P_1.jpg"), before.value("IMG_1.jpg"));
        QCOMPARE(after.value("P_3.tif"), before.value("IMG_3.tif"));
        QCOMPARE(after.value("img_2.jpg"), before.value("img_2.jpg"));
    }

    void replacingWithoutBothTextsTouchesNothing()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"a.jpg"});
        FileNameReplaceDlg dialog(dir.path(), {"a.jpg"});
        // The replacement is left empty, so a.jpg is listed under its own name. Confirming closes
        // the dialog as accepted and the folder must stay exactly as it was.
        child<QLineEdit>(&dialog, "edit_find")->setText("a");
        child<QPushButton>(&dialog, "btn_confirm")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(folderDigests(dir.path()), before);
    }

    void aTakenNameLeavesTheFileUnderItsTemporaryName()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> before = makeFiles(dir.path(), {"1.jpg", "2.jpg"});
        // Both files are given to the dialog but just 1.jpg contains the search text. 2.jpg
        // therefore gets no row and is not moved out of the way, and it blocks the target.
        FileNameReplaceDlg dialog(dir.path(), {"1.jpg", "2.jpg"});
        child<QLineEdit>(&dialog, "edit_find")->setText("1");
        child<QLineEdit>(&dialog, "edit_replace")->setText("2");
        QCOMPARE(dialog.previewModel()->rowCount(), 1);
        child<QPushButton>(&dialog, "btn_confirm")->click();
        const QMap<QString, QByteArray> after = folderDigests(dir.path());
        QCOMPARE(after.value("2.jpg"), before.value("2.jpg"));
        // The blocked file does not go back to its old name. It stays under the temporary one, and
        // that is why a box is shown.
        QVERIFY(!after.contains("1.jpg"));
        QCOMPARE(after.size(), 2);
        // A dash sorts before a dot, so the temporary name is normally the first key. The test
        // takes whichever key is not 2.jpg.
        const QString temporary = after.lastKey() == "2.jpg" ? after.firstKey() : after.lastKey();
        QVERIFY2(QRegularExpression("^2-[0-9A-Za-z]{8}\\.jpg$").match(temporary).hasMatch(), qPrintable(temporary));
        QCOMPARE(after.value(temporary), before.value("1.jpg"));
        QCOMPARE(m_prompter->prompts().size(), 1);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests. The include
// below it brings in the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestBatchRename)
#include "tst_batchrename.moc"
