/*
 * Drives the import form through its own widgets, with queued answers to the file and folder
 * prompts, and checks both what the operator sees and what reaches the database. initTestCase has
 * to run first, as it makes the program folder, the workbook and the image folders that the tests
 * read. The usual path is folder, workbook, sheet, match and then the create button, with a
 * prompter and form made anew in each test. The database is shared and projects pile up in it, so
 * queries pick a project by entry table or id, or compare counts before and after.
 */
#include "../db/dbtestsupport.h"
#include "entryimportdlg.h"
#include "../app/modaltestsupport.h"
#include "projectqcmodel.h"
#include "qcprojectsupport.h"
#include "qcresultdlg.h"
#include "uihelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Keeps the empty first item and duplicates, so a test can compare the whole list in order.
QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// The quality-check project form on openpyxl workbooks and real folders: header loading and the
// column guess, the switches, the match run with its results window, and projects created and
// rebuilt in a real SQLite file read back with the sqlite3 shell.
class TestEntryImportDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshProgramDir> m_home;
    QTemporaryDir m_dir;
    QString m_book;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Finds a widget by its object name, so a renamed widget shows up when the tests run and not
    // when they are built.
    template <typename T>
    static T *w(QWidget *dlg, const char *name) { return child<T>(dlg, name); }

    // The answer is queued before the click, because click() runs the connected slot before it
    // returns and the prompt is asked in there. The form then loads the first sheet.
    static void loadWorkbook(EntryImportDlg &dlg, UiHelper::TestPrompter &prompter, const QString &book)
    {
        prompter.answerPath(book);
        w<QToolButton>(&dlg, "btn_import_excel")->click();
    }

    static void chooseFolder(EntryImportDlg &dlg, UiHelper::TestPrompter &prompter, const QString &folder)
    {
        prompter.answerPath(folder);
        w<QToolButton>(&dlg, "btn_import_folder")->click();
    }

    static void click(EntryImportDlg &dlg, const char *name) { w<QPushButton>(&dlg, name)->click(); }

    // Asks the sqlite3 program and not the form's own connection, so the result shows what has
    // really reached the file. Columns come back joined by | and rows by line breaks.
    QString shell(const QString &sql) const { return sqliteShell(m_home->dbPath(), sql); }

    // The form loaded with the catalogue, its folder chosen and a completed run without failures.
    void prepareMatched(EntryImportDlg &dlg, UiHelper::TestPrompter &prompter, const QString &sheet = "目录")
    {
        chooseFolder(dlg, prompter, path("W"));
        loadWorkbook(dlg, prompter, m_book);
        // Naming the sheet that is already current changes nothing, while another name reloads the
        // headers and guesses the columns again. It has to come before the run, since a change of
        // sheet discards one.
        w<QComboBox>(&dlg, "combox_sheet")->setCurrentText(sheet);
        click(dlg, "btn_match");
        QVERIFY(dlg.isMatched());
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("匹配完成"));
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<FreshProgramDir>();
        m_book = path("catalogue.xlsx");
        // If its quote were left unescaped in a quoted column name, this header would end the
        // column list and drop the project table.
        const QString injection = QStringLiteral("a\" TEXT); DROP TABLE t_project_qc; --");
        // The first row of a sheet is its header. 目录 stays in front because the form opens on it,
        // and its figures agree: page 1 up to the next start at 3 makes 2 pages, and 3-4 makes 2.
        // The other sheets supply the odd cases, such as no data rows, no page-count column or
        // headers that clash.
        QVERIFY(makeWorkbook(m_book,
                             {{"目录", {{"案卷档号", "档号", "页号", "页数", "题名"},
                                        {"V1", "V1-001", "1", 2, "t1"},
                                        {"V1", "V1-002", "3-4", 2, "t2"}}},
                              {"其他", {{"题名", "档号", "编号", "档号"}, {"x", "K-1", 1, "K-2"}}},
                              {"空", {{"档号", "页号"}}},
                              {"无页数", {{"案卷档号", "档号", "页号", "题名"},
                                          {"V1", "V1-001", "1", "t1"},
                                          {"V1", "V1-002", "3-4", "t2"}}},
                              {"重复", {{"案卷档号", "档号", "页数", "题名", "题名"}, {"V1", "V1-001", 2, "a", "b"}}},
                              {"大小写", {{"案卷档号", "档号", "页数", "Title", "title"}, {"V1", "V1-001", 2, "a", "b"}}},
                              {"序号", {{"案卷档号", "档号", "页数", "ENTRYID"}, {"V1", "V1-001", 2, "7"}}},
                              {"注入", {{"案卷档号", "档号", "页数", injection}, {"V1", "V1-001", 2, "x"}}}}));
        // W fits the catalogue, with two images for each of its two entries.
        QVERIFY(makeImages(path("W/V1/V1-001"), {"1.jpg", "2.tif"}));
        QVERIFY(makeImages(path("W/V1/V1-002"), {"1.jpg", "2.jpg"}));
        // W3 fails twice: V1-001 has three images where the sheet says 2, and V1-002 has no folder
        // at all.
        QVERIFY(makeImages(path("W3/V1/V1-001"), {"1.jpg", "2.jpg", "3.jpg"}));
    }

    // One form goes through all these steps, so their order matters: the last check compares with
    // the headers that 其他 left behind.
    void formAndColumnGuess()
    {
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("质检"));
        QCOMPARE(dlg.size(), QSize(708, 609));
        // The form is not shown here, so isVisible() would be false for every widget; isHidden()
        // tells which ones were hidden on purpose.
        QVERIFY(w<QWidget>(&dlg, "frame_workpath")->isHidden());
        QVERIFY(w<QPushButton>(&dlg, "btn_match_pageno")->isHidden());
        QCOMPARE(w<QLineEdit>(&dlg, "edit_match_format")->text(), QStringLiteral("案卷档号/档号"));
        QCOMPARE(items(w<QComboBox>(&dlg, "comboBox_archiveType")), (QStringList{"传统立卷", "一文一件"}));
        QCOMPARE(items(w<QComboBox>(&dlg, "combox_match_type")), (QStringList{"图片", "PDF", "OFD"}));
        QVERIFY(w<QCheckBox>(&dlg, "checkBox_checkPageNo")->isChecked());
        QCOMPARE(w<QPushButton>(&dlg, "btn_qc")->text(), QStringLiteral("创建项目"));
        // As a page of the project manager it is no window of its own.
        QWidget host;
        // A QDialog is by default a window even when it has a parent, so the form itself has to
        // give that up for this to hold.
        QVERIFY(!EntryImportDlg(1, &host).isWindow());

        // The hidden panel's button shows the chosen folder in the tree, which becomes the work folder.
        prompter.answerPath(path("W"));
        w<QPushButton>(&dlg, "btn_load_folder")->click();
        QCOMPARE(dlg.workPath(), path("W"));
        auto *tree = w<QTreeView>(&dlg, "treeView");
        auto *folders = qobject_cast<QFileSystemModel *>(tree->model());
        QVERIFY(folders);
        QCOMPARE(folders->filePath(tree->rootIndex()), path("W"));
        QVERIFY(w<QLineEdit>(&dlg, "edit_project_path")->text().isEmpty());
        // Drops the folder prompt, so that first() below is the workbook's.
        prompter.clear();

        loadWorkbook(dlg, prompter, m_book);
        const UiHelper::PromptRecord open = prompter.prompts().first();
        QCOMPARE(open.title, QStringLiteral("打开Excel文件"));
        QCOMPARE(open.text, QStringLiteral("/home"));
        QCOMPARE(open.options, QStringList{"Excel (*.xlsx)"});
        QCOMPARE(w<QLineEdit>(&dlg, "edit_excelpath")->text(), m_book);
        // Compares the first three of eight sheets, which leaves room for more at the end of the
        // fixture.
        QCOMPARE(items(w<QComboBox>(&dlg, "combox_sheet")).mid(0, 3), (QStringList{"目录", "其他", "空"}));
        QCOMPARE(items(w<QComboBox>(&dlg, "comboBox_dh")), (QStringList{"", "案卷档号", "档号", "页号", "页数", "题名"}));
        // 案卷档号 comes earlier in the list and contains 档号, so this guess needs headers to be
        // compared whole and not by part.
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_dh")->currentText(), QStringLiteral("档号"));
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_yh")->currentText(), QStringLiteral("页号"));
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_ys")->currentText(), QStringLiteral("页数"));
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_ajdh")->currentText(), QStringLiteral("案卷档号"));

        // Another sheet reloads; a header used twice is listed twice; absent headers leave the
        // empty first item.
        w<QComboBox>(&dlg, "combox_sheet")->setCurrentText("其他");
        QCOMPARE(dlg.headerNames(), (QStringList{"题名", "档号", "编号", "档号"}));
        QCOMPARE(items(w<QComboBox>(&dlg, "comboBox_dh")).count("档号"), 2);
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_yh")->currentText(), QString());
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_ajdh")->currentText(), QString());

        // A sheet of its header row alone is refused and the headers stay.
        w<QComboBox>(&dlg, "combox_sheet")->setCurrentText("空");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("页面为空"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(prompter.toasts().last().backgroundColor, QStringLiteral("#FFFFFF"));
        // The sheet box now stands on 空 while the headers still belong to 其他.
        QCOMPARE(dlg.headerNames(), (QStringList{"题名", "档号", "编号", "档号"}));
    }

    // Switching to 一文一件 hides what concerns volumes and page numbers and shortens the rule to 档号.
    // Switching back restores the widgets and the rule, but not the items of the volume column.
    void archiveAndOriginalTypes()
    {
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        auto *type = w<QComboBox>(&dlg, "comboBox_archiveType");
        type->setCurrentText("一文一件");
        QVERIFY(!dlg.isTraditional());
        for (const char *name : {"label_pageNo", "comboBox_yh", "checkBox_checkPageNo", "label_ajdh", "comboBox_ajdh"})
            QVERIFY2(w<QWidget>(&dlg, name)->isHidden(), name);
        QCOMPARE(w<QLineEdit>(&dlg, "edit_match_format")->text(), QStringLiteral("档号"));
        loadWorkbook(dlg, prompter, m_book);
        // A count of 0 means that not even the empty item is there: loading skips this box while
        // the type has no volumes.
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_ajdh")->count(), 0);
        type->setCurrentText("传统立卷");
        QVERIFY(!w<QWidget>(&dlg, "comboBox_ajdh")->isHidden());
        QCOMPARE(w<QLineEdit>(&dlg, "edit_match_format")->text(), QStringLiteral("案卷档号/档号"));
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_ajdh")->count(), 0);

        auto *originals = w<QComboBox>(&dlg, "combox_match_type");
        originals->setCurrentText("PDF");
        QVERIFY(w<QPushButton>(&dlg, "btn_qc")->isHidden());
        originals->setCurrentText("OFD");
        QVERIFY(w<QPushButton>(&dlg, "btn_qc")->isHidden());
        originals->setCurrentText("图片");
        QVERIFY(!w<QPushButton>(&dlg, "btn_qc")->isHidden());
    }

    void createProject()
    {
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        // Shown for the sake of isVisible() further down, which would be false for a form never
        // opened.
        dlg.show();
        w<QLineEdit>(&dlg, "edit_project_name")->setText("项目一");
        w<QTextEdit>(&dlg, "edit_project_notes")->setPlainText("说明");
        click(dlg, "btn_qc");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("请先执行匹配操作"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#0000FF"));

        prepareMatched(dlg, prompter);
        // The folder matched is the project's, whatever the field says.
        w<QLineEdit>(&dlg, "edit_project_path")->setText("/elsewhere");
        // Set up after the refused click, so it counts the creations alone.
        QSignalSpy finished(&dlg, &QDialog::finished);
        click(dlg, "btn_qc");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("创建完成"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#0000FF"));
        QCOMPARE(finished.count(), 1);
        // 1 is QDialog::Accepted. The signal is sent while the form stays open, which lets it
        // create another project below.
        QCOMPARE(finished.first().first().toInt(), 1);
        QVERIFY(dlg.isVisible());

        // Copied before the next creation, after which project() reports the newer table.
        const QString table = dlg.project().entryTable;
        QVERIFY(table.startsWith("tb_entry"));
        QCOMPARE(shell("SELECT name, notes, path, field_dh, field_ys, match_fields, entry_table FROM t_project_qc "
                       "WHERE entry_table = '" + table + "'"),
                 "项目一|说明|" + path("W") + "|档号|页数|案卷档号/档号|" + table);
        // entryId is put in front of the sheet's headers, which keep their order.
        QCOMPARE(shellColumns(m_home->dbPath(), table), QStringLiteral("entryId,案卷档号,档号,页号,页数,题名"));
        // entryId counts from 1 in sheet order. SQLite accepts the Chinese column names without
        // quotes, since it takes non-ASCII characters as part of a name.
        QCOMPARE(shell("SELECT entryId, 档号, 页数 FROM " + table + " ORDER BY rowid"),
                 QStringLiteral("1|V1-001|2\n2|V1-002|2"));

        // A second project in the same millisecond range gets a table of its own.
        click(dlg, "btn_qc");
        // Creating does not use up the run, so the second click needed no new match.
        QCOMPARE(finished.count(), 2);
        QVERIFY(dlg.project().entryTable != table);
    }

    // Without a page-count column the computed counts are stored, and read from "页数".
    void computedPageCountsAreStored()
    {
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        prepareMatched(dlg, prompter, "无页数");
        // The sheet has no such header, so the guess stays on the empty item and the run has to
        // work the counts out.
        QCOMPARE(w<QComboBox>(&dlg, "comboBox_ys")->currentText(), QString());
        click(dlg, "btn_qc");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("创建完成"));
        const QString table = dlg.project().entryTable;
        QCOMPARE(shell("SELECT field_ys FROM t_project_qc WHERE entry_table = '" + table + "'"), QStringLiteral("页数"));
        // 页数 is not in the sheet; it is added behind the sheet's own columns.
        QCOMPARE(shellColumns(m_home->dbPath(), table), QStringLiteral("entryId,案卷档号,档号,页号,题名,页数"));
        // Page 1 runs up to the next start at 3 and 3-4 spans two pages, so both counts are 2, as
        // are the images in each folder.
        QCOMPARE(shell("SELECT 页数 FROM " + table + " ORDER BY rowid"), QStringLiteral("2\n2"));
    }

    // Rebuilds a stored project through the form's second mode: the project row keeps its id,
    // while its entries move to a new table and the old table goes.
    void updateProject()
    {
        UiHelper::TestPrompter prompter;
        stQcProjectInfo project;
        {
            EntryImportDlg create(1);
            prepareMatched(create, prompter);
            w<QLineEdit>(&create, "edit_project_name")->setText("待更新");
            click(create, "btn_qc");
            // Reads the project back as stored, with the id that the queries below need. The
            // search goes by entry table, as other tests leave projects too. If nothing fits,
            // project stays empty and the name check ends the test.
            for (const stQcProjectInfo &stored : ProjectQcModel().getProjects())
                if (stored.entryTable == create.project().entryTable)
                    project = stored;
        }
        QCOMPARE(project.name, QStringLiteral("待更新"));
        const QString oldTable = project.entryTable;

        EntryImportDlg dlg(2, project);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("更新条目"));
        QCOMPARE(w<QPushButton>(&dlg, "btn_qc")->text(), QStringLiteral("确认"));
        QCOMPARE(w<QLineEdit>(&dlg, "edit_project_name")->text(), QStringLiteral("待更新"));
        QCOMPARE(w<QLineEdit>(&dlg, "edit_match_format")->text(), project.matchFields);
        // Folder and rule come from the stored project, which is why the match below needs a
        // workbook but no folder prompt.
        QCOMPARE(dlg.workPath(), project.path);
        dlg.show();
        loadWorkbook(dlg, prompter, m_book);
        click(dlg, "btn_match");
        // A new name does not discard the run, and the question still quotes the stored one, 待更新.
        w<QLineEdit>(&dlg, "edit_project_name")->setText("已更新");
        // The update asks first, saying how many rows replace how many; a cancel keeps the project.
        prompter.clear();
        // The toasts were cleared just before, so an empty list after the click means that the
        // cancel stopped the update.
        prompter.answerQuestion(QMessageBox::Cancel);
        click(dlg, "btn_qc");
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("更新条目"));
        QVERIFY(prompter.prompts().last().text.contains(QStringLiteral("以表格中的2行条目替换项目“待更新”现有的2行条目")));
        QVERIFY(prompter.toasts().isEmpty());
        QCOMPARE(shell("SELECT name, entry_table FROM t_project_qc WHERE id = " + QString::number(project.id)),
                 "待更新|" + oldTable);
        // The run outlives the cancel, so the second try needs no new match.
        prompter.answerQuestion(QMessageBox::Ok);
        click(dlg, "btn_qc");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("创建完成"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QString newTable = dlg.project().entryTable;
        QVERIFY(newTable != oldTable);
        QCOMPARE(shell("SELECT name, entry_table FROM t_project_qc WHERE id = " + QString::number(project.id)),
                 "已更新|" + newTable);
        // sqlite_master lists the tables in the file; 0 means the replaced table was dropped.
        QCOMPARE(shell("SELECT count(*) FROM sqlite_master WHERE name = '" + oldTable + "'"), QStringLiteral("0"));
        QCOMPARE(shell("SELECT count(*) FROM " + newTable), QStringLiteral("2"));
    }

    // A failed load must leave the form as it was, so the sheets and guesses are noted first and
    // compared afterwards.
    void damagedWorkbookChangesNothing()
    {
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        prepareMatched(dlg, prompter);
        // Begins with the ZIP signature that xlsx files have and goes on with filler, so suffix
        // and first bytes look right and the fault appears on reading.
        QVERIFY(writeBytes(path("damaged.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x')));
        const QStringList sheets = items(w<QComboBox>(&dlg, "combox_sheet"));
        const QStringList guesses{w<QComboBox>(&dlg, "comboBox_dh")->currentText(),
                                  w<QComboBox>(&dlg, "comboBox_ys")->currentText()};
        prompter.clear();
        loadWorkbook(dlg, prompter, path("damaged.xlsx"));
        QCOMPARE(prompter.prompts().last().kind, UiHelper::PromptKind::Info);
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("提示"));
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("Excel文件加载失败"));
        QCOMPARE(w<QLineEdit>(&dlg, "edit_excelpath")->text(), m_book);
        QCOMPARE(items(w<QComboBox>(&dlg, "combox_sheet")), sheets);
        QCOMPARE(w<QComboBox>(&dlg, "combox_sheet")->currentText(), QStringLiteral("目录"));
        QCOMPARE((QStringList{w<QComboBox>(&dlg, "comboBox_dh")->currentText(),
                              w<QComboBox>(&dlg, "comboBox_ys")->currentText()}),
                 guesses);
        QCOMPARE(dlg.entryRows().size(), 2);
        // The run survives because its inputs are unchanged; a load that succeeds discards it, as
        // matchedClearedByChanges shows.
        QVERIFY(dlg.isMatched());
    }

    // The rows of a run belong to the inputs it was made from: any other choice asks for a new run.
    void matchedClearedByChanges_data()
    {
        QTest::addColumn<QString>("change");
        // The if chain in matchedClearedByChanges looks for these exact names, and an unknown one
        // falls into its last branch. A new case needs a name here and a branch there.
        for (const char *change : {"workbook", "sheet", "archive-number column", "volume column", "page-number column",
                                   "page-count column", "rule", "folder", "archive type", "original type",
                                   "run ending early"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void matchedClearedByChanges()
    {
        QFETCH(QString, change);
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        prepareMatched(dlg, prompter);
        // Loading the very same file also counts as a change.
        if (change == "workbook")
            loadWorkbook(dlg, prompter, m_book);
        else if (change == "sheet")
            w<QComboBox>(&dlg, "combox_sheet")->setCurrentText("其他");
        else if (change == "archive-number column")
            w<QComboBox>(&dlg, "comboBox_dh")->setCurrentText("题名");
        else if (change == "volume column")
            w<QComboBox>(&dlg, "comboBox_ajdh")->setCurrentIndex(0);
        else if (change == "page-number column")
            w<QComboBox>(&dlg, "comboBox_yh")->setCurrentIndex(0);
        else if (change == "page-count column")
            w<QComboBox>(&dlg, "comboBox_ys")->setCurrentIndex(0);
        else if (change == "rule")
            w<QLineEdit>(&dlg, "edit_match_format")->setText("档号");
        else if (change == "folder")
            chooseFolder(dlg, prompter, path("W3"));
        else if (change == "archive type")
            w<QComboBox>(&dlg, "comboBox_archiveType")->setCurrentText("一文一件");
        else if (change == "original type")
            w<QComboBox>(&dlg, "combox_match_type")->setCurrentText("PDF");
        else {
            // Only the run itself may clear it here.
            w<QLineEdit>(&dlg, "edit_match_format")->blockSignals(true);
            // 没有 is no header of the sheet, so the run gives up at the rule. With signals blocked
            // the form does not notice the edit, which would otherwise clear the run first and
            // prove nothing.
            w<QLineEdit>(&dlg, "edit_match_format")->setText("没有");
            w<QLineEdit>(&dlg, "edit_match_format")->blockSignals(false);
            click(dlg, "btn_match_pageno");
            QCOMPARE(prompter.prompts().last().text, QStringLiteral("条目中不包含匹配规则字段：没有"));
        }
        QVERIFY(!dlg.isMatched());
        click(dlg, "btn_qc");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("请先执行匹配操作"));
    }

    // Headers that cannot be columns of their own are refused by name before anything is stored;
    // a header with quotes and SQL in it is just a column.
    void headersBecomingColumns_data()
    {
        QTest::addColumn<QString>("sheet");
        // An empty refusal marks a sheet that has to be accepted.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("twice") << "重复" << "创建失败：表头“题名”重复";
        // SQLite compares column names without regard to ASCII case, so Title and title would be
        // one column; the message names the later one.
        QTest::newRow("ASCII case") << "大小写" << "创建失败：表头“title”重复";
        // The entry table gets an entryId column of its own, and ENTRYID would be the same name
        // again.
        QTest::newRow("entryId") << "序号" << "创建失败：表头“ENTRYID”与条目序号列entryId重名";
        QTest::newRow("quotes and SQL") << "注入" << "";
    }

    void headersBecomingColumns()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, refusal);
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        // These sheets have no 页号 column, so the page-number check goes off before the run, which
        // prepareMatched expects to end without failures.
        w<QCheckBox>(&dlg, "checkBox_checkPageNo")->setChecked(false);
        prepareMatched(dlg, prompter, sheet);
        const QString before = shell("SELECT count(*) FROM t_project_qc");
        click(dlg, "btn_qc");
        if (!refusal.isEmpty()) {
            QCOMPARE(prompter.toasts().last().message, refusal);
            QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
            QCOMPARE(shell("SELECT count(*) FROM t_project_qc"), before);
            return;
        }
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("创建完成"));
        // The project table is still there and one row longer, so the DROP in the header was not
        // run as SQL.
        QCOMPARE(shell("SELECT count(*) FROM t_project_qc"), QString::number(before.toInt() + 1));
        QCOMPARE(shellColumns(m_home->dbPath(), dlg.project().entryTable),
                 QStringLiteral("entryId,案卷档号,档号,页数,a\" TEXT); DROP TABLE t_project_qc; --"));
    }

    // Failures open the results window, amounts first; a store without rows fails.
    void resultsWindowAndEmptyRows()
    {
        UiHelper::TestPrompter prompter;
        EntryImportDlg dlg(1);
        chooseFolder(dlg, prompter, path("W3"));
        loadWorkbook(dlg, prompter, m_book);
        QStringList tabs;
        QList<int> rows;
        // Registered ahead of the click, because the modal results window holds the click up until
        // it closes. Titles and row counts are copied out while the window exists.
        onModal([&](QWidget *window) {
            auto *results = qobject_cast<QcResultDlg *>(window);
            QVERIFY(results);
            QCOMPARE(results->parentWidget(), &dlg);
            for (int i = 0; i < results->tabWidget()->count(); ++i) {
                tabs << results->tabWidget()->tabText(i);
                rows << results->pageView(tabs.last())->model()->rowCount();
            }
            // Without this the match click would not return.
            results->close();
        });
        prompter.clear();
        click(dlg, "btn_match");
        // 页数不匹配 is V1-001 with 3 images against 2 in the sheet; 缺少原文 is V1-002, which has no
        // folder.
        QCOMPARE(tabs, (QStringList{"页数不匹配", "缺少原文"}));
        QCOMPARE(rows, (QList<int>{1, 1}));
        QVERIFY(prompter.toasts().isEmpty());
        // Failures do not undo a run: it still counts as matched, and just the 匹配完成 toast is left
        // out.
        QVERIFY(dlg.isMatched());
        QVERIFY(dlg.findChildren<QcResultDlg *>().isEmpty());

        // A sheet of its header row only: no rows, "匹配完成", and the store refuses the project.
        prompter.clear();
        w<QComboBox>(&dlg, "combox_sheet")->setCurrentText("空");
        // 空 has no 案卷档号 column, so the rule is cut down to the part its header row does have.
        w<QLineEdit>(&dlg, "edit_match_format")->setText("档号");
        click(dlg, "btn_match");
        QVERIFY(dlg.entryRows().isEmpty());
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("匹配完成"));
        // A run without rows still counts as matched, so the click gets past the request for a
        // match and fails at the store.
        click(dlg, "btn_qc");
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("创建失败"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestEntryImportDlg)
#include "tst_entryimportdlg.moc"
