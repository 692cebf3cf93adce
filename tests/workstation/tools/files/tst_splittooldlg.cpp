// The split tool dialog on real folders and real workbooks (openpyxl, and one saved by
// LibreOffice), offscreen: column guesses, sheet changes, the two settings, the boxes of the
// checks with their exact texts, and the copy job, every copy checked by its checksum.
#include "filetoolstestsupport.h"
#include "splittestsupport.h"
#include "../../mainwindow/mainwindowfixture.h"

#include "foldertablemodel.h"
#include "splittooldlg.h"
#include "uihelper.h"
#include "waitingdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFrame>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using FileToolsTest::child;
using SplitTest::Sheet;
using SplitTest::numbered;

namespace {

// The macro has to expand to a string literal, because it is joined with the path at compile time.
// Tests read this workbook in place and never write to it; damagedWorkbookIsRefused cuts a copy.
const QString loEntryList = QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/lo_entrylist.xlsx");

QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// Every file below a folder, as relative path -> checksum.
QMap<QString, QByteArray> treeDigests(const QString &root)
{
    // The iterator promises no order, but the map sorts by path, so keys() can be compared with a
    // literal list and two trees with a single QCOMPARE.
    QMap<QString, QByteArray> digests;
    // Files only: an empty folder leaves no entry, so two trees that differ just in empty folders
    // compare equal.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        digests.insert(QDir(root).relativeFilePath(path), FileToolsTest::digestOf(path));
    }
    return digests;
}

} // namespace

// Drives the dialog through its own widgets, found by object name, and judges it by the recorded
// prompts and the files on disk. Folder and prompter live for the whole run, while each test and
// each data row gets a new dialog. Answers to file and folder prompts must be queued before the
// click that asks for them, because click() returns only when the slot is done.
class TestSplitToolDlg : public QObject
{
    Q_OBJECT

    ProgramFolder m_program;
    // Has to stay declared above m_books, whose initializer takes this folder's path; members are
    // built in declaration order.
    QTemporaryDir m_data;
    SplitTest::Workbooks m_books{m_data.path()};
    std::unique_ptr<UiHelper::TestPrompter> m_prompter;
    // Declared after the prompter, so that it is also destroyed before it.
    std::unique_ptr<SplitToolDlg> m_dialog;
    // One counter serves image roots, destinations and bad workbooks, giving names such as root1,
    // out2, bad3. What earlier tests made stays in m_data until the run ends, so a reused number
    // would mix old files into a new test.
    int m_made = 0; // folders made so far

    QString workbook(const QList<Sheet> &sheets) { return m_books.make(sheets); }

    void importWorkbook(const QString &path)
    {
        // Queued first: the click below opens the file prompt and takes the answer before it
        // returns.
        m_prompter->answerPath(path);
        child<QToolButton>(m_dialog.get(), "btn_fj_import_excel")->click();
    }

    // An image root with volume folders of numbered images; returns relative path -> checksum.
    QString imageRoot(const QMap<QString, int> &volumes, QMap<QString, QByteArray> *digests = nullptr)
    {
        const QString root = m_data.filePath(QStringLiteral("root%1").arg(++m_made));
        // Key is the folder name, value the number of images: {"V1", 5} gives V1/0001.jpg to
        // V1/0005.jpg.
        for (auto it = volumes.cbegin(); it != volumes.cend(); ++it)
            FileToolsTest::makeFiles(root + QLatin1Char('/') + it.key(), numbered(it.value()));
        // Taken before the dialog sees the folder, so a later comparison can show that the sources
        // were left as they were.
        if (digests)
            *digests = treeDigests(root);
        return root;
    }

    void loadRoot(const QString &root)
    {
        m_prompter->answerPath(root);
        child<QPushButton>(m_dialog.get(), "btn_load_folder")->click();
    }

    // Makes a new empty folder but does not queue it as an answer. A test that expects a split
    // calls answerPath itself; one that expects a refusal must not, or cleanup finds the answer
    // left over.
    QString destination()
    {
        const QString path = m_data.filePath(QStringLiteral("out%1").arg(++m_made));
        QDir().mkpath(path);
        return path;
    }

    void clickSplit(bool byPageCount)
    {
        child<QPushButton>(m_dialog.get(), byPageCount ? "btn_fj_pagecount" : "btn_fj_pageno")->click();
    }

    // The boxes shown since the last clear, as "title: text".
    QStringList boxes() const { return SplitTest::boxesShown(*m_prompter); }

    // How often the destination folder was asked for.
    int destinationsAsked() const
    {
        // Matches the title as well as the kind, so that a folder prompt for another purpose is
        // not counted. Zero shows that a refusal came before the user was asked for a destination.
        int asked = 0;
        for (const UiHelper::PromptRecord &record : m_prompter->prompts()) {
            if (record.kind == UiHelper::PromptKind::ExistingDirectory
                && record.title == QStringLiteral("选择分件后的保存目录"))
                ++asked;
        }
        return asked;
    }

    void setStorageRule(const QString &rule) { child<QLineEdit>(m_dialog.get(), "edit_save_format")->setText(rule); }
    void setPageCheck(bool on) { child<QCheckBox>(m_dialog.get(), "checkBox_checkPageNo")->setChecked(on); }

private slots:
    void initTestCase()
    {
        // Silences debug output only. Warnings must still get through, because two tests wait for
        // "worksheet is null" with ignoreMessage, which fails the test if the message never comes.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        m_prompter = std::make_unique<UiHelper::TestPrompter>();
    }

    void init()
    {
        // Both settings are reset before the dialog is built, since it fills its fields from them
        // on construction. Otherwise the values stored by one test, such as 档号 with the page check
        // off, would show up in the next.
        putSetting(SettingsKey::entrySplitSaveFormat, QVariant());
        putSetting(SettingsKey::entrySplitCheckPageNo, QVariant());
        m_prompter->clear();
        m_dialog = std::make_unique<SplitToolDlg>();
    }

    void cleanup()
    {
        m_dialog.reset();
        // An answer left over means that an expected prompt never opened. The test fails here even
        // if its own comparisons passed.
        QCOMPARE(m_prompter->pendingAnswers(), 0);
    }

    void form()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("分件工具"));
        QVERIFY(!(m_dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(child<QLineEdit>(m_dialog.get(), "edit_save_format")->text(), QStringLiteral("案卷档号/档号"));
        QVERIFY(child<QCheckBox>(m_dialog.get(), "checkBox_checkPageNo")->isChecked());
        auto *naming = child<QComboBox>(m_dialog.get(), "comboBox_fj_rename");
        QCOMPARE(comboItems(naming), (QStringList{"分件后自动从1开始命名（保留原命名长度）", "分件后保留原命名", "自定义命名"}));
        auto *rule = child<QFrame>(m_dialog.get(), "frame_rename_rule");
        // isHidden() rather than !isVisible(): the dialog is never shown here, so isVisible()
        // would be false for its children whatever the combo box says.
        QVERIFY(rule->isHidden());
        naming->setCurrentIndex(2);
        QVERIFY(!rule->isHidden());
        naming->setCurrentIndex(1);
        QVERIFY(rule->isHidden());
    }

    void columnGuesses_data()
    {
        QTest::addColumn<QVariantList>("headers");
        QTest::addColumn<QStringList>("selected"); // 案卷档号, 档号, 页号, 页数 combos
        // An exact header wins wherever it stands: the 档号 combo takes the second column, although
        // 案卷档号 also contains those characters.
        QTest::newRow("the four, in another order")
            << QVariantList{"页数", "档号", "题名", "案卷档号", "页号"}
            << QStringList{"案卷档号", "档号", "页号", "页数"};
        // With no exact 档号, the header that contains its characters is taken, so two combos end up
        // on the same column.
        QTest::newRow("案卷档号 without 档号") << QVariantList{"页号", "案卷档号", "页数"}
                                              << QStringList{"案卷档号", "案卷档号", "页号", "页数"};
        // Without any match each combo falls back to the first header.
        QTest::newRow("none of the four") << QVariantList{"甲", "乙"} << QStringList{"甲", "甲", "甲", "甲"};
        // 档号, 页号 and 页数 are found inside longer headers. 案 occurs in none of them, so the first
        // combo falls back to 题名.
        QTest::newRow("characters in order") << QVariantList{"题名", "卷内档号", "起止页号", "总页数"}
                                             << QStringList{"题名", "卷内档号", "起止页号", "总页数"};
    }

    void columnGuesses()
    {
        QFETCH(QVariantList, headers);
        QFETCH(QStringList, selected);
        // The row below the headers is needed: a sheet with nothing but headers counts as empty
        // and its headers are not taken over.
        importWorkbook(workbook({Sheet{"条目", {headers, {"x", "y"}}}}));
        QStringList names;
        for (const QVariant &h : headers)
            names.append(h.toString());
        // Same order as the texts in the "selected" column, which are looked up by index.
        const char *combos[] = {"comboBox_ajdh", "comboBox_dh", "comboBox_yh", "comboBox_ys"};
        for (int i = 0; i < 4; ++i) {
            auto *combo = child<QComboBox>(m_dialog.get(), combos[i]);
            QCOMPARE(comboItems(combo), names);
            QCOMPARE(combo->currentText(), selected.at(i));
        }
        auto *prefix = child<QComboBox>(m_dialog.get(), "edit_prefix");
        QCOMPARE(comboItems(prefix), names);
        // A QComboBox normally selects its first item when it is filled. The prefix has to stay
        // unselected, so that no column is taken for custom names until the user picks one.
        QCOMPARE(prefix->currentIndex(), -1);
        QCOMPARE(prefix->currentText(), QString());
    }

    void repeatedHeaderStandsForItsLaterColumn()
    {
        importWorkbook(workbook({Sheet{"条目", {{"档号", "题名", "档号", QVariant(), "页数"}, {"a", "b", "c", "d", 1}}}}));
        // The blank fourth header is dropped from the list, but the repeated 档号 is kept, so a
        // position in this list is not a sheet column.
        QCOMPARE(m_dialog->headers(), (QStringList{"档号", "题名", "档号", "页数"}));
        // The map holds 1-based sheet columns: 档号 stands in 1 and 3 and the later one wins; 页数 is
        // fourth in the list but keeps column 5.
        QCOMPARE(m_dialog->headerColumnMap().value("档号"), 3);
        QCOMPARE(m_dialog->headerColumnMap().value("页数"), 5);
    }

    void sheetChangesRereadHeaders()
    {
        const QString path = workbook({Sheet{"条目", {SplitTest::header(), {"A1", "1", "1", 1}}},
                                       Sheet{"仅表头", {{"甲", "乙"}}}, Sheet{"空", {}},
                                       Sheet{"另一", {{"卷号", "档号"}, {"A", "B"}}}});
        auto *sheets = child<QComboBox>(m_dialog.get(), "combox_fj_sheet");
        // Counted before the import because a QComboBox may have receivers of its own on this
        // signal; the checks below are relative to this number.
        const int internal = ReceiverCount::of(sheets, SIGNAL(currentTextChanged(QString)));
        importWorkbook(path);
        QCOMPARE(comboItems(sheets), (QStringList{"条目", "仅表头", "空", "另一"}));
        QCOMPARE(m_dialog->headers(), (QStringList{"案卷档号", "档号", "页号", "页数"}));

        // Neither sheet has a data row, so each change brings one toast and the headers of 条目 stay
        // in place.
        sheets->setCurrentText("仅表头");
        sheets->setCurrentText("空");
        QCOMPARE(m_prompter->toasts().size(), 2);
        for (const UiHelper::ToastRecord &toast : m_prompter->toasts()) {
            QCOMPARE(toast.message, QStringLiteral("页面为空"));
            QCOMPARE(toast.textColor, QStringLiteral("#FF0000"));
            QCOMPARE(toast.backgroundColor, QStringLiteral("#FFFFFF"));
        }
        QCOMPARE(m_dialog->headers().first(), QStringLiteral("案卷档号"));
        sheets->setCurrentText("另一");
        QCOMPARE(m_dialog->headers(), (QStringList{"卷号", "档号"}));
        QCOMPARE(child<QComboBox>(m_dialog.get(), "comboBox_dh")->currentText(), QStringLiteral("档号"));

        // A sheet the workbook no longer has is logged; the headers stay.
        QTest::ignoreMessage(QtWarningMsg, "worksheet is null");
        // Called directly, because the combo box offers only sheets that were there at import.
        m_dialog->readSheetHeaders("不存在");
        QCOMPARE(m_dialog->headers(), (QStringList{"卷号", "档号"}));

        // Importing again drops only the tool's own connection: one stays, the combo's own too.
        QCOMPARE(ReceiverCount::of(sheets, SIGNAL(currentTextChanged(QString))), internal + 1);
        importWorkbook(path);
        QCOMPARE(ReceiverCount::of(sheets, SIGNAL(currentTextChanged(QString))), internal + 1);
        // The import starts again at the first sheet, although 另一 was selected before.
        QCOMPARE(sheets->currentText(), QStringLiteral("条目"));
    }

    void badWorkbooksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a workbook") << QByteArray("案卷档号,档号\nA1,1\n");
        QTest::newRow("empty file") << QByteArray();
    }

    void badWorkbooksAreRefused()
    {
        QFETCH(QByteArray, content);
        // A good workbook goes first, to show what a failed import leaves behind: the path field
        // and the emptied sheet list follow the bad file, the headers remain those of the good
        // one.
        importWorkbook(workbook({Sheet{"条目", {{"甲", "乙"}, {1, 2}}}}));
        const QString bad = m_data.filePath(QStringLiteral("bad%1.xlsx").arg(++m_made));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        m_prompter->clear();
        importWorkbook(bad);
        QCOMPARE(boxes(), QStringList{"提示: Excel文件加载失败"});
        QCOMPARE(child<QLineEdit>(m_dialog.get(), "edit_fj_excelpath")->text(), bad);
        QCOMPARE(child<QComboBox>(m_dialog.get(), "combox_fj_sheet")->count(), 0);
        QCOMPARE(m_dialog->headers(), (QStringList{"甲", "乙"}));
    }

    void damagedWorkbookIsRefused()
    {
        // The first half of a good workbook.
        QFile good(loEntryList);
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        const QString bad = m_data.filePath("truncated.xlsx");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An xlsx file is a ZIP archive with its directory at the end. The half still begins like
        // a real workbook but has lost that directory, unlike the plain text tried above.
        f.write(bytes.left(bytes.size() / 2));
        f.close();
        importWorkbook(bad);
        QCOMPARE(boxes(), QStringList{"提示: Excel文件加载失败"});
    }

    void aSheetGoneAtTheClickIsLogged()
    {
        loadRoot(imageRoot({{"A1", 1}}));
        const QString path = workbook({Sheet{"条目", {SplitTest::header(), {"A1", "A1-1", "1-1", 1}}}});
        importWorkbook(path);
        // Same path, but the sheet is renamed after the import, so the combo box still says 条目
        // when the click reads the workbook again.
        QVERIFY(SplitTest::writeWorkbook(path, {Sheet{"改名", {SplitTest::header(), {"A1", "A1-1", "1-1", 1}}}}));
        m_prompter->clear();
        QTest::ignoreMessage(QtWarningMsg, "worksheet is null");
        clickSplit(true);
        // The click ends with the warning alone: no box, no destination prompt, no entries.
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(destinationsAsked(), 0);
        QVERIFY(m_dialog->entries().isEmpty());
    }

    void settingsHoldAcrossARestart()
    {
        setStorageRule("档号");
        setPageCheck(false);
        clickSplit(true); // no image root: refused, after the settings are written
        QCOMPARE(boxes(), QStringList{"提示: 请先在目录树选择图像文件的存放目录"});
        QSettings stored(SettingsHelper::filePath(), QSettings::IniFormat);
        // Must come before the first value is read, or the Chinese text in the file may be decoded
        // with another codec.
        stored.setIniCodec("UTF-8");
        QCOMPARE(stored.value(SettingsKey::entrySplitSaveFormat).toString(), QStringLiteral("档号"));
        QCOMPARE(stored.value(SettingsKey::entrySplitCheckPageNo).toBool(), false);

        // A program started afterwards reads the file again.
        QProcess child;
        // Starts this same executable; main() sees the argument and prints instead of running
        // tests. The local variable hides the child<>() helper for the rest of this method.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-child-reads-settings")});
        QVERIFY(child.waitForFinished(60000));
        // The rule, a bar, and the check box as a number: 0 for unchecked. trimmed() removes the
        // line end.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QStringLiteral("档号|0"));
    }

    void missingOrVanishedImageRoot()
    {
        const QString root = imageRoot({{"A1", 1}});
        loadRoot(root);
        QCOMPARE(m_dialog->folders()->getCheckedFolders(), QStringList{"A1"});
        // The folder list was filled before and still has A1 checked, so the missing root can only
        // be noticed at the click.
        QVERIFY(QDir(root).removeRecursively());
        clickSplit(false);
        QCOMPARE(boxes(), QStringList{"提示: 图像文件的存放目录不存在或解析失败"});
    }

    void splitsTheLibreOfficeList_data()
    {
        QTest::addColumn<bool>("byPageCount");
        QTest::newRow("页数分件") << true;
        QTest::newRow("页号分件") << false;
    }

    void splitsTheLibreOfficeList()
    {
        QFETCH(bool, byPageCount);
        QMap<QString, QByteArray> sources;
        const QString root = imageRoot({{"V1", 5}, {"V2", 4}}, &sources);
        loadRoot(root);
        importWorkbook(loEntryList);
        QCOMPARE(m_dialog->headers(), (QStringList{"案卷档号", "档号", "页号", "页数", "题名"}));
        // Both data rows share the expectations below: with this workbook, splitting by page count
        // and by page number must give the same copies.
        const QString out = destination();
        m_prompter->answerPath(out);
        clickSplit(byPageCount);
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        QCOMPARE(destinationsAsked(), 1);
        // The three formatted blank rows below the data are no entries.
        QCOMPARE(m_dialog->entries().size(), 3);
        const QMap<QString, QByteArray> copies = treeDigests(out);
        // Copy on the left, source on the right. V1's five images go two to V1-001 and three to
        // V1-002, and numbering restarts in each folder, so V1/0003.jpg becomes
        // V1/V1-002/0001.jpg.
        const QMap<QString, QString> expected{
            {"V1/V1-001/0001.jpg", "V1/0001.jpg"}, {"V1/V1-001/0002.jpg", "V1/0002.jpg"},
            {"V1/V1-002/0001.jpg", "V1/0003.jpg"}, {"V1/V1-002/0002.jpg", "V1/0004.jpg"},
            {"V1/V1-002/0003.jpg", "V1/0005.jpg"}, {"V2/V2-001/0001.jpg", "V2/0001.jpg"},
            {"V2/V2-001/0002.jpg", "V2/0002.jpg"}, {"V2/V2-001/0003.jpg", "V2/0003.jpg"},
            {"V2/V2-001/0004.jpg", "V2/0004.jpg"}};
        // The names are compared first, which catches missing and surplus files; the loop then
        // checks that each copy has the content of the right source page.
        QCOMPARE(copies.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(copies.value(it.key()), sources.value(it.value()));
        QCOMPARE(treeDigests(root), sources);
    }

    void uncheckedVolumesKeepTheirPlaceInTheList()
    {
        QMap<QString, QByteArray> sources;
        const QString root = imageRoot({{"V1", 5}, {"V2", 4}}, &sources);
        loadRoot(root);
        importWorkbook(loEntryList);
        m_dialog->onTableClicked(m_dialog->folders()->index(0, 0)); // V1 unchecked
        QCOMPARE(m_dialog->folders()->getCheckedFolders(), QStringList{"V2"});
        // Custom names from the 档号 column: the texts of V2's row, not of the first row.
        child<QComboBox>(m_dialog.get(), "comboBox_fj_rename")->setCurrentIndex(2);
        // This text becomes the start of the file name, followed by a dash and the page number:
        // V2-001-0001.jpg.
        child<QComboBox>(m_dialog.get(), "edit_prefix")->setCurrentText("档号");
        const QString out = destination();
        m_prompter->answerPath(out);
        clickSplit(true);
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        const QMap<QString, QByteArray> copies = treeDigests(out);
        QCOMPARE(copies.keys(), (QStringList{"V2/V2-001/V2-001-0001.jpg", "V2/V2-001/V2-001-0002.jpg",
                                            "V2/V2-001/V2-001-0003.jpg", "V2/V2-001/V2-001-0004.jpg"}));
        QCOMPARE(copies.value("V2/V2-001/V2-001-0004.jpg"), sources.value("V2/0004.jpg"));
    }

    void textPageCountAtRow7()
    {
        const QString root = imageRoot({{"A1", 7}});
        loadRoot(root);
        QList<QVariantList> rows{SplitTest::header()};
        // The header is sheet row 1, so these entries fill rows 2 to 6 and the one with the text
        // count lands in row 7. 页数 is the fourth column, hence the 7,4 in the message.
        for (int p = 1; p <= 5; ++p)
            rows.append({"A1", QStringLiteral("A1-%1").arg(p), p, 1});
        rows.append({"A1", "A1-6", "6-7", "三"});
        importWorkbook(workbook({Sheet{"条目", rows, 2}}));

        clickSplit(true);
        QCOMPARE(boxes(), QStringList{"错误: 页数格式错误：(7,4))"});
        QCOMPARE(destinationsAsked(), 0);

        // By page numbers the text reads 0 and the counted pages replace it.
        m_prompter->clear();
        setPageCheck(false);
        const QString out = destination();
        m_prompter->answerPath(out);
        clickSplit(false);
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
        // The range 6-7 gives 7 - 6 + 1 = 2 pages. The entry therefore gets images 0006 and 0007,
        // stored as 0001 and 0002.
        QCOMPARE(m_dialog->entries().last().ys, 2);
        QCOMPARE(FileToolsTest::entries(out + "/A1/A1-6"), (QStringList{"0001.jpg", "0002.jpg"}));
    }

    void folderChecksNameTheFolder()
    {
        // A1 has ten images but its entries add up to 4 + 5 = 9; A2 matches with two; A3 has an
        // image but no entry at all.
        const QString root = imageRoot({{"A1", 10}, {"A2", 2}, {"A3", 1}});
        loadRoot(root);
        importWorkbook(workbook({Sheet{"条目",
                                       {SplitTest::header(), {"A1", "A1-1", "1", 4}, {"A1", "A1-2", "5-9", 5},
                                        {"A2", "A2-1", "1-2", 2}}}}));
        // By page count both findings are gathered into one box instead of stopping at the first.
        clickSplit(true);
        QCOMPARE(boxes(), QStringList{"错误: 原文件数与条目不匹配：请检查A1\r\n目录与条目不匹配：请检查A3"});
        m_prompter->clear();
        // By page number the folder without entries is not reported, only the wrong number of
        // images in A1.
        clickSplit(false);
        QCOMPARE(boxes(), QStringList{"错误: 原文件数与条目不匹配：请检查A1"});
        QCOMPARE(destinationsAsked(), 0);
    }

    void storageRuleMustNameColumns_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << "案卷档号/题名" << "错误: 条目中不包含存储规则字段：题名";
        // The rule is split at the slash, so a trailing one leaves an empty last field. It is
        // looked up like any other name, and the message ends right after the colon.
        QTest::newRow("trailing slash") << "案卷档号/" << "错误: 条目中不包含存储规则字段：";
        QTest::newRow("empty") << "" << "错误: 条目中不包含存储规则字段：";
    }

    void storageRuleMustNameColumns()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        loadRoot(imageRoot({{"A1", 1}}));
        importWorkbook(workbook({Sheet{"条目", {SplitTest::header(), {"A1", "A1-1", "1-1", 1}}}}));
        setStorageRule(rule);
        clickSplit(true);
        QCOMPARE(boxes(), QStringList{message});
    }

    void cellTextsThatLeaveTheDestinationAreRefused_data()
    {
        QTest::addColumn<QString>("itemNo");
        // Under the default rule the item folder would be out/A1/../../evil, which is a neighbour
        // of the destination folder.
        QTest::newRow("parent") << "../../evil";
        QTest::newRow("absolute") << "/tmp/evil";
        QTest::newRow("dot dot") << "..";
    }

    void cellTextsThatLeaveTheDestinationAreRefused()
    {
        QFETCH(QString, itemNo);
        loadRoot(imageRoot({{"A1", 2}}));
        importWorkbook(workbook({Sheet{"条目", {SplitTest::header(), {"A1", "A1-1", "1", 1}, {"A1", itemNo, "2-2", 1}}}}));
        const QString out = destination();
        clickSplit(true);
        // Row 3 is the sheet row: header, then the harmless A1-1, then the refused text.
        QCOMPARE(boxes(), QStringList{QStringLiteral("错误: 第3行的“档号”不能用作文件夹或文件名：“%1”").arg(itemNo)});
        QCOMPARE(destinationsAsked(), 0);
        // Searches the parent of the destination, which is the data folder of the whole run,
        // because that is where the climbing path would have ended.
        QCOMPARE(treeDigests(QFileInfo(out).path()).keys().filter("evil"), QStringList());
    }

    void aSecondRunIntoTheSameFolderIsReported()
    {
        loadRoot(imageRoot({{"A1", 3}}));
        importWorkbook(workbook({Sheet{"条目", {SplitTest::header(), {"A1", "A1-1", "1-3", 3}}}}));
        const QString out = destination();
        m_prompter->answerPath(out);
        clickSplit(true);
        const QMap<QString, QByteArray> first = treeDigests(out);
        QCOMPARE(first.size(), 3);
        m_prompter->clear();
        // Every run asks for the destination again, so the answer is queued a second time.
        m_prompter->answerPath(out);
        clickSplit(true);
        // The job stops at the first copy that already exists, so the count is 0, and the
        // comparison below shows that the earlier copies were not replaced.
        QCOMPARE(boxes(), QStringList{QStringLiteral("错误: 分件未完成：拷贝文件失败：%1/A1/A1-1/0001.jpg\n已复制0个文件").arg(out)});
        QCOMPARE(treeDigests(out), first);
    }

    void escapeKeepsTheWaitingDialogUntilTheJobReturns()
    {
        // Enough pages for the job to last a while, so that the timer gets its turn while the
        // waiting dialog is open.
        constexpr int pages = 400;
        QMap<QString, QByteArray> sources;
        loadRoot(imageRoot({{"A1", pages}}, &sources));
        importWorkbook(workbook({Sheet{"条目", {SplitTest::header(), {"A1", "A1-1", QStringLiteral("1-%1").arg(pages), pages}}}}));
        const QString out = destination();
        m_prompter->answerPath(out);
        int escapes = 0;
        QTimer press;
        // The click below does not return until the job is over, so the key presses have to come
        // from a timer. With interval 0 it fires whenever the event loop has nothing else to do.
        press.setInterval(0);
        connect(&press, &QTimer::timeout, [&] {
            auto *waiting = qobject_cast<WaitingDlg *>(QApplication::activeModalWidget());
            // The active modal widget may be null or another dialog, which the cast turns into
            // null. Progress text shows that the job is under way; three presses at most keep the
            // timer from flooding the dialog.
            if (waiting && escapes < 3 && !waiting->progressText().isEmpty()) {
                ++escapes;
                QTest::keyClick(waiting, Qt::Key_Escape);
            }
        });
        press.start();
        clickSplit(true);
        press.stop();
        // Without at least one press the checks below would pass without having tested Escape.
        QVERIFY(escapes >= 1);
        // The click went on only after the job: every page copied, then the box.
        QCOMPARE(treeDigests(out).size(), pages);
        QCOMPARE(boxes(), QStringList{"提示: 分件完成"});
    }
};

// A second start of the test program, as a restarted workstation: prints the two settings a new
// dialog shows.
int main(int argc, char **argv)
{
    // Handled before QTest::qExec, which would reject the argument as an unknown option.
    if (argc > 1 && qstrcmp(argv[1], "-child-reads-settings") == 0) {
        // Qt picks its platform plugin when the QApplication is constructed, so this must be set
        // before it.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        SplitToolDlg dialog;
        const QString line = child<QLineEdit>(&dialog, "edit_save_format")->text() + QLatin1Char('|')
                             + QString::number(child<QCheckBox>(&dialog, "checkBox_checkPageNo")->isChecked());
        printf("%s\n", line.toUtf8().constData());
        return 0;
    }
    // Constructed before the test object and so destroyed after it; widgets need a living
    // QApplication.
    QApplication app(argc, argv);
    TestSplitToolDlg test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_splittooldlg.moc"
