// The catalogue sheet check over workbooks made by openpyxl: the check engine's cases, the entry
// check window (sheets, edits saved, marks, jump, export read back) and the rule schemes.
#include "entrydetection.h"
#include "linkwidget.h"
#include "qctestsupport.h"
#include "ruledelegates.h"
#include "ruleschemes.h"
#include "sheetcheck.h"
#include "uihelper.h"
#include "xlsxdocument.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sheet "目录": headers from column C, 年度 repeated in D and G, a merged title row beside data,
// a bold header and a wide column; sheet "其他"; sheet "仅A1" holding A1 alone; sheet "空" empty.
const char *makeCatalogue = R"(
import openpyxl, sys
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '目录'
ws.append([None, None, '档号', '年度', '日期', '题名', '年度', '件号', '全号'])
rows = [
  ['A-2001-1', 'x', '20240131', '甲乙', ' 123 ', '1', 'A-2001-1-1'],
  ['A-2001-2', None, '20240230', '甲', '3.0', '2', 'wrong'],
  ['A-2001-1', None, '2024-01-31', '  ', '1,000', '1', 'A-2001-1-1'],
  [],
  ['B', None, 'abc', '长期', 2030, 3, 'B-3'],
]
for r in rows:
  ws.append([None, None] + r)
ws['C1'].font = Font(bold=True)
ws.column_dimensions['F'].width = 40
ws.merge_cells('K1:L1')
ws['K1'] = '合并'
o = wb.create_sheet('其他')
o['A1'] = '保留'
o['A2'] = 7
wb.create_sheet('仅A1')['A1'] = '标题'
wb.create_sheet('空')
wb.save(sys.argv[1])
)";

// Flattens a message to field|row|column|message|note, so a whole result list compares as strings
// and a failure prints readably. An absent note leaves the trailing bar, as in "题名|4|6|单元格为空！|".
QString messageText(const SheetCheckMessage &m)
{
    // Message and note go in through one two-argument arg() call, so a percent sign in the message
    // can't be taken for the note's placeholder.
    return QStringLiteral("%1|%2|%3|%4|%5").arg(m.field).arg(m.row).arg(m.column).arg(m.message, m.note);
}

// The model behind a named table view. A missing view ends the program in child(); a model of
// another class gives null, which callers don't check.
QStandardItemModel *modelOf(QWidget *window, const char *view)
{
    return qobject_cast<QStandardItemModel *>(child<QTableView>(window, view)->model());
}

// A file that can't be opened reads as empty bytes, the same as an empty file, so callers test
// existence separately where it matters.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in declaration order, after initTestCase. The tests share the
// workbook built there, and the last two slots share the scheme file: each sets its own starting
// content, and the last one leaves unparsable bytes behind. A new test that reads schemes has to
// write or remove that file first.
class TestEntryCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldRules_data();
    void fieldRules();
    void resultOrderWithLinkRules();
    void sheetWrittenByLibreOffice();
    void openingAndShowing();
    void editsSavedKeepTheRest();
    void checkMarksJumpAndExport();
    void nothingOpenWritesNothing();
    void argumentDialogs();
    void compositionEditor();
    void schemesSaveAndLoad();
    void unparsableSchemesNeverReplaced();

private:
    // Opens m_book through the window's own button slot and returns the text of the last prompt,
    // empty when there was none.
    QString open(EntryDetection &window, UiHelper::TestPrompter &prompter);
    // Holds the files the tests write and is removed with the object.
    QTemporaryDir m_dir;
    QString m_book;
    // Loaded once and only read by the check tests; the window tests open the file at m_book
    // themselves.
    std::unique_ptr<Xlsx::Document> m_document;
    // Read from sheet 目录. Of two columns with the same header, columns leads to the rightmost,
    // while names lists both.
    SheetHeaders m_headers;
};

// A failure here makes Qt Test skip the test functions, so they may rely on the workbook and the
// headers being there.
void TestEntryCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the first window is built or a scheme path is asked for, so code that reads the
    // variable sees the temporary folder.
    qputenv("VORN_HOME", m_dir.path().toLocal8Bit());
    m_book = m_dir.filePath(QStringLiteral("catalogue.xlsx"));
    QVERIFY(python(QString::fromUtf8(makeCatalogue), {m_book}));
    m_document = std::make_unique<Xlsx::Document>(m_book);
    QVERIFY(m_document->isLoaded());
    m_headers = SheetCheck::readHeaders(*m_document->sheet(QStringLiteral("目录")));
}

// Each row is one field rule and its exact messages. Rows and columns in the messages count from 1
// with the header in row 1, so the first data row is 2; sheet row 5 is blank. Length and content
// are written "index:argument", or the bare index when there is no argument.
void TestEntryCheck::fieldRules_data()
{
    // The order and types of these columns must match the values streamed into each row below and
    // the QFETCH names in fieldRules().
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<QStringList>("expected");
    // 年度 is in columns 4 and 7, and column 7 is checked. " 123 " passes despite its spaces, "3.0"
    // and "1,000" fail, and the blank row 5 gives no type error.
    QTest::newRow("数字, rightmost 年度") << "年度" << 1 << "" << "" << false << false
        << QStringList{"年度|3|7|单元格类型出错！|", "年度|4|7|单元格类型出错！|"};
    QTest::newRow("required, spaces are empty") << "题名" << 0 << "" << "" << true << false
        << QStringList{"题名|4|6|单元格为空！|", "题名|5|6|单元格为空！|"};
    // 甲 has one character and is reported, while 甲乙 passes with two, though it takes six bytes in
    // UTF-8. Blank row 5 is not reported as length 0.
    QTest::newRow("length 等于 2 counts characters") << "题名" << 0 << "5:2" << "" << false << false
        << QStringList{"题名|3|6|单元格长度出错|"};
    QTest::newRow("length 大于 1") << "题名" << 0 << "1:1" << "" << false << false
        << QStringList{"题名|3|6|单元格长度出错|"};
    // 20240230 has eight digits but names no real day, so the check needs a valid date and not
    // just the shape.
    QTest::newRow("8位日期") << "日期" << 0 << "" << "1" << false << false
        << QStringList{"日期|3|5|单元格内容不为8位日期格式|20240230", "日期|4|5|单元格内容不为8位日期格式|2024-01-31",
                       "日期|6|5|单元格内容不为8位日期格式|abc"};
    QTest::newRow("标准日期") << "日期" << 0 << "" << "2" << false << false
        << QStringList{"日期|2|5|单元格内容不为标准日期格式|20240131", "日期|3|5|单元格内容不为标准日期格式|20240230",
                       "日期|6|5|单元格内容不为标准日期格式|abc"};
    // Text cells are compared as numbers too, even those the number type rejects, such as "3.0".
    // The note carries the trimmed text: " 123 " is reported as 123.
    QTest::newRow("范围值") << "年度" << 0 << "" << "5:2000-2025" << false << false
        << QStringList{"年度|2|7|单元格内容过小|123", "年度|3|7|单元格内容过小|3.0", "年度|4|7|单元格内容过小|1,000",
                       "年度|6|7|单元格内容过大|2030"};
    // With minimum 3 and maximum 1 the bounds are tested independently and not swapped: 1 is only
    // too small, 3 only too large, and 2 is both, which gives two messages for row 3.
    QTest::newRow("范围值 inverted gives both") << "件号" << 0 << "" << "5:3-1" << false << false
        << QStringList{"件号|2|8|单元格内容过小|1", "件号|3|8|单元格内容过小|2", "件号|3|8|单元格内容过大|2",
                       "件号|4|8|单元格内容过小|1", "件号|6|8|单元格内容过大|3"};
    // The list splits into "长期" and " 甲" with its leading space, so the cell 甲 matches neither
    // part and is reported.
    QTest::newRow("多选值, parts not trimmed") << "题名" << 0 << "" << "4:长期, 甲" << false << false
        << QStringList{"题名|2|6|单元格内容不正确|甲乙", "题名|3|6|单元格内容不正确|甲"};
    // The value compared is what follows the last colon: "3:a:1" means 1, so rows 2 and 4 pass and
    // rows 3 and 6 are reported.
    QTest::newRow("固定值 after the last colon") << "件号" << 0 << "" << "3:a:1" << false << false
        << QStringList{"件号|3|8|单元格内容不正确|2", "件号|6|8|单元格内容不正确|3"};
    // A repeated value gives one message for the group, with row -1 because it belongs to no
    // single row; the note lists the rows, here 2 and 4. The blank cell in row 5 is reported as
    // empty, not as a duplicate.
    QTest::newRow("duplicates, row -1") << "档号" << 0 << "" << "" << true << true
        << QStringList{"档号|5|3|单元格为空！|", "档号|-1|3|单元格内容重复|2,4"};
    // A field rule whose header is absent yields no message, even with every check switched on.
    // Link rules differ, see resultOrderWithLinkRules().
    QTest::newRow("no such header") << "无此列" << 1 << "5:1" << "1" << true << true << QStringList();
}

void TestEntryCheck::fieldRules()
{
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(QString, length);
    QFETCH(QString, content);
    QFETCH(bool, required);
    QFETCH(bool, duplicates);
    QFETCH(QStringList, expected);
    // The braces build a single rule in the order field, type, length, content, required,
    // duplicates; the empty last argument means no link rules.
    const auto messages = SheetCheck::check(*m_document->sheet(QStringLiteral("目录")), m_headers.columns,
                                            {{field, type, length, content, required, duplicates}}, {});
    QStringList texts;
    for (const auto &m : messages)
        texts << messageText(m);
    // Compares order as well as content, so the engine's message order is part of what is tested.
    QCOMPARE(texts, expected);
}

// Field rule messages come first, then the link rules row by row, in rule order within a row: row
// 3 reports 全号 before 无此列. A link rule joins its parts and compares them with the target cell; in
// row 6, B, - and the number 3 give B-3, which matches.
void TestEntryCheck::resultOrderWithLinkRules()
{
    const auto messages = SheetCheck::check(
        *m_document->sheet(QStringLiteral("目录")), m_headers.columns,
        {{QStringLiteral("题名"), 0, {}, {}, true, false}},
        {{QStringLiteral("全号"), {QStringLiteral("档号"), QStringLiteral("-"), QStringLiteral("件号")}},
         {QStringLiteral("无此列"), {QStringLiteral("档号")}}});
    QStringList texts;
    for (const auto &m : messages)
        texts << messageText(m);
    // A link target without a header is reported as empty in each data row, 2 to 6, with column 0.
    const QStringList expected{
        "题名|4|6|单元格为空！|", "题名|5|6|单元格为空！|",
        "无此列|2|0|关联字段检测：单元格为空！|",
        "全号|3|9|关联字段检测出错|wrong不等于A-2001-2-2", "无此列|3|0|关联字段检测：单元格为空！|",
        "无此列|4|0|关联字段检测：单元格为空！|",
        "全号|5|9|关联字段检测：单元格为空！|", "无此列|5|0|关联字段检测：单元格为空！|",
        "无此列|6|0|关联字段检测：单元格为空！|"};
    QCOMPARE(texts, expected);
    // Both 年度 stay in the list, the merged title counts once, and the columns without a header
    // leave no entry.
    QCOMPARE(m_headers.names, (QStringList{"档号", "年度", "日期", "题名", "年度", "件号", "全号", "合并"}));
}

void TestEntryCheck::sheetWrittenByLibreOffice()
{
    // Made once by fixtures/make_lo_catalogue.py: headers from column B, numbers as LibreOffice
    // stores them, a repeated 档号 and a missing 件号.
    Xlsx::Document book(QStringLiteral(VORN_TEST_SOURCE_DIR "/fixtures/lo_catalogue.xlsx"));
    QVERIFY(book.isLoaded());
    const Xlsx::Worksheet *sheet = book.sheet(QStringLiteral("目录"));
    // Checked before use because the pointer is dereferenced below; QVERIFY leaves the test when
    // it is null.
    QVERIFY(sheet);
    const SheetHeaders headers = SheetCheck::readHeaders(*sheet);
    QCOMPARE(headers.names, (QStringList{"档号", "年度", "件号"}));
    const auto messages = SheetCheck::check(*sheet, headers.columns,
                                            {{QStringLiteral("年度"), 1, {}, {}, false, false},
                                             {QStringLiteral("档号"), 0, {}, {}, false, true},
                                             {QStringLiteral("件号"), 0, {}, {}, true, false}},
                                            {});
    QStringList texts;
    for (const auto &m : messages)
        texts << messageText(m);
    // Here the order follows the rules passed in, not the columns: 年度 in column 3 comes before 档号
    // in column 2.
    QCOMPARE(texts, (QStringList{"年度|3|3|单元格类型出错！|", "年度|4|3|单元格类型出错！|",
                                 "档号|-1|2|单元格内容重复|2,4", "件号|4|4|单元格为空！|"}));
}

// The path is queued before the slot runs, since the slot asks for it during the call. For this
// workbook the last prompt is the repeated header warning.
QString TestEntryCheck::open(EntryDetection &window, UiHelper::TestPrompter &prompter)
{
    prompter.answerPath(m_book);
    // The slot is looked up by name at run time, so renaming it still compiles and shows up only
    // as a Qt warning and failing checks.
    QMetaObject::invokeMethod(&window, "on_btn_openFile_clicked");
    return prompter.prompts().isEmpty() ? QString() : prompter.prompts().last().text;
}

void TestEntryCheck::openingAndShowing()
{
    EntryDetection window;
    UiHelper::TestPrompter prompter;
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.xlsx"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts with the zip signature but holds no archive, so loading has to fail on the content
    // and not on the suffix or the first bytes.
    file.write("PK\x03\x04 broken");
    // Closed so that the buffered bytes are on disk before the window reads the file.
    file.close();
    prompter.answerPath(damaged);
    QMetaObject::invokeMethod(&window, "on_btn_openFile_clicked");
    QCOMPARE(prompter.prompts().last().kind, vorn::PromptKind::Warning);
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("Excel文件加载失败"));

    // Drops the prompts of the failed load, so the count below covers only the good workbook: the
    // path question and one warning.
    prompter.clear();
    open(window, prompter);
    // One warning for the repeated header; the sheet is shown from row 1, column 1.
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(prompter.prompts().last().title, QStringLiteral("警告"));
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("存在重复字段，检测可能会出错！"));
    QStandardItemModel *sheet = modelOf(&window, "tableView_excel");
    // Columns A to K. The merged title K1:L1 doesn't add column L.
    QCOMPARE(sheet->columnCount(), 11);
    // Model indexes count from 0, so (0, 8) is cell I1 and (5, 6) below is G6, a number in the
    // file that is shown as text.
    QCOMPARE(sheet->item(0, 8)->text(), QStringLiteral("全号"));
    QCOMPARE(sheet->item(5, 6)->text(), QStringLiteral("2030"));

    auto *sheets = child<QComboBox>(&window, "comboBox_sheet");
    QCOMPARE(sheets->count(), 4);
    // A sheet that holds only A1 is treated like an empty one: choosing it warns once, and
    // starting the check then warns again instead of checking the sheet still on view.
    for (const QString &name : {QStringLiteral("仅A1"), QStringLiteral("空")}) {
        prompter.clear();
        sheets->setCurrentText(name);
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("页面为空"));
        QMetaObject::invokeMethod(&window, "on_btn_startDetection_clicked");
        QCOMPARE(prompter.prompts().size(), 2);
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("页面为空"));
    }
    // The refused sheet left the view on 目录.
    QCOMPARE(sheet->item(0, 8)->text(), QStringLiteral("全号"));
}

void TestEntryCheck::editsSavedKeepTheRest()
{
    EntryDetection window;
    UiHelper::TestPrompter prompter;
    open(window, prompter);
    QStandardItemModel *sheet = modelOf(&window, "tableView_excel");
    sheet->setData(sheet->index(2, 5), QStringLiteral("改过"), Qt::EditRole);
    // Changes only the colour of F4, as a check mark does. Its value, two spaces, must come back
    // from the saved file unchanged.
    sheet->setData(sheet->index(3, 5), QColor(Qt::red), Qt::ForegroundRole);
    const QString saved = m_dir.filePath(QStringLiteral("saved.xlsx"));
    prompter.answerPath(saved);
    QMetaObject::invokeMethod(&window, "on_btn_saveFile_clicked");
    QCOMPARE(prompter.unanswered(), 0);
    QByteArray out;
    // Reads the saved copy with openpyxl, independently of the program's own reader. repr() makes
    // the two spaces of F4 visible.
    QVERIFY(python(QStringLiteral(
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1]); ws=wb['目录']\n"
        "print(wb.sheetnames, ws['F3'].value, repr(ws['F4'].value), ws['C1'].font.b,"
        " ws.column_dimensions['F'].width, [str(r) for r in ws.merged_cells.ranges], wb['其他']['A2'].value)"),
        {saved}, &out));
    // Only F3 differs from the source workbook; bold font, column width, merged range, sheet order
    // and the numeric 7 on the other sheet survive the save.
    QCOMPARE(QString::fromUtf8(out).trimmed(),
             QStringLiteral("['目录', '其他', '仅A1', '空'] 改过 '  ' True 40.0 ['K1:L1'] 7"));
}

void TestEntryCheck::checkMarksJumpAndExport()
{
    EntryDetection window;
    UiHelper::TestPrompter prompter;
    open(window, prompter);
    QMetaObject::invokeMethod(&window, "on_btn_addRule_clicked");
    QStandardItemModel *rules = modelOf(&window, "tableView");
    rules->setData(rules->index(0, 0), QStringLiteral("档号"));
    // Column 5 of the rule table is the duplicates flag and column 4 the required flag, both read
    // from storedRole.
    rules->setData(rules->index(0, 5), true, RuleSchemes::storedRole);
    rules->setData(rules->index(0, 4), true, RuleSchemes::storedRole);
    QMetaObject::invokeMethod(&window, "on_btn_startDetection_clicked");
    QStandardItemModel *results = modelOf(&window, "tableView_message");
    // One message for the empty cell in row 5 and one for the duplicates in rows 2 and 4.
    QCOMPARE(results->rowCount(), 2);
    QStandardItemModel *sheet = modelOf(&window, "tableView_excel");
    // Model rows 1 and 3 are sheet rows 2 and 4: the duplicates message marks each cell listed in
    // its note, although its own row is -1.
    for (int row : {1, 3})
        QCOMPARE(sheet->index(row, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A second run removes the marks first; the write-back ignores them.
    rules->setData(rules->index(0, 5), false, RuleSchemes::storedRole);
    QMetaObject::invokeMethod(&window, "on_btn_startDetection_clicked");
    QCOMPARE(results->rowCount(), 1);
    // With the duplicates flag off, the cell marked by the first run has to be black again.
    QCOMPARE(sheet->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

    auto *view = child<QTableView>(&window, "tableView_excel");
    // The message names row 5, column 3, counted from 1, which is model index (4, 2).
    QMetaObject::invokeMethod(&window, "on_tableView_message_doubleClicked", Q_ARG(QModelIndex, results->index(0, 0)));
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{sheet->index(4, 2)});

    rules->setData(rules->index(0, 5), true, RuleSchemes::storedRole);
    QMetaObject::invokeMethod(&window, "on_btn_startDetection_clicked");
    // The second result is the duplicates message with row -1. It has no cell to jump to, so the
    // earlier selection and the current index are cleared.
    QMetaObject::invokeMethod(&window, "on_tableView_message_doubleClicked", Q_ARG(QModelIndex, results->index(1, 0)));
    QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(!view->currentIndex().isValid());

    const QString exported = m_dir.filePath(QStringLiteral("results.xlsx"));
    prompter.clear();
    prompter.answerPath(exported);
    QMetaObject::invokeMethod(&window, "on_btn_exportResult_clicked");
    // The first prompt's text is the file path the dialog suggests, in the home folder.
    QCOMPARE(prompter.prompts().first().text, QDir::home().filePath(QStringLiteral("条目检测结果.xlsx")));
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("导出成功！"));
    QByteArray out;
    QVERIFY(python(QStringLiteral(
        "import openpyxl,sys\n"
        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "for r in ws.iter_rows(values_only=True): print(repr(r))\n"
        "print(ws['A1'].font.b, ws['A1'].fill.fgColor.rgb, ws.column_dimensions['D'].width)"), {exported}, &out));
    // Row and column are exported as numbers, still counted from 1 and with -1 kept; an empty note
    // reads back as None.
    QCOMPARE(QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')),
             (QStringList{"('字段名', '行', '列', '错误信息', '备注')", "('档号', 5, 3, '单元格为空！', None)",
                          "('档号', -1, 3, '单元格内容重复', '2,4')", "True FF00B050 80.0"}));
}

// Saving and checking without a workbook stay silent; the single prompt of the three calls comes
// from the export, which has no results to write.
void TestEntryCheck::nothingOpenWritesNothing()
{
    EntryDetection window;
    UiHelper::TestPrompter prompter;
    QMetaObject::invokeMethod(&window, "on_btn_saveFile_clicked");
    QMetaObject::invokeMethod(&window, "on_btn_startDetection_clicked");
    QMetaObject::invokeMethod(&window, "on_btn_exportResult_clicked");
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().text, QStringLiteral("未检测到错误！"));
    QCOMPARE(modelOf(&window, "tableView_message")->rowCount(), 0);
}

void TestEntryCheck::argumentDialogs()
{
    QStandardItemModel model(1, 4);
    ComboBoxDelegate length(RuleSchemes::columnItems(2));
    ComboBoxDelegate content(RuleSchemes::columnItems(3));
    UiHelper::TestPrompter prompter;
    QWidget parent;
    // Plays the part the view normally has: create the editor, load it, choose an item, write
    // back. Returns the shown text and the stored value as "shown / stored".
    auto edit = [&](ComboBoxDelegate &delegate, int column, int item) {
        const QModelIndex index = model.index(0, column);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, {}, index));
        delegate.setEditorData(editor.get(), index);
        auto *combo = static_cast<QComboBox *>(editor.get());
        combo->setCurrentIndex(item);
        // setCurrentIndex() doesn't emit activated(), which Qt sends only for a user's choice, so
        // it is emitted by hand to bring up the argument dialog.
        emit combo->activated(item);
        delegate.setModelData(editor.get(), &model, index);
        return QStringLiteral("%1 / %2").arg(index.data().toString(), index.data(RuleSchemes::storedRole).toString());
    };
    prompter.answerInput(5);
    QCOMPARE(edit(length, 2, 2), QStringLiteral("大于等于:5 / 2:5"));
    QCOMPARE(prompter.prompts().last().kind, vorn::PromptKind::IntInput);
    QCOMPARE(prompter.prompts().last().title, QStringLiteral("长度"));
    // An invalid QVariant stands for a cancelled dialog. A cancelled length becomes 0, even though
    // the cell held 5.
    prompter.answerInput(QVariant());
    QCOMPARE(edit(length, 2, 1), QStringLiteral("大于:0 / 1:0"));
    prompter.answerInput(QStringLiteral("甲:乙"));
    QCOMPARE(edit(content, 3, 3), QStringLiteral("{固定值}:甲:乙 / 3:甲:乙"));
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("请输入固定值："));
    // A cancelled fixed value keeps the argument the cell held.
    prompter.answerInput(QVariant());
    // The cell held "3:甲:乙", and the argument kept is the part after the last colon, so only 乙
    // remains.
    QCOMPARE(edit(content, 3, 3), QStringLiteral("{固定值}:乙 / 3:乙"));
    prompter.answerInput(QVariant());
    // A cancelled range, unlike a cancelled fixed value, leaves an empty argument.
    QCOMPARE(edit(content, 3, 5), QStringLiteral("{范围值}: / 5:"));
    QCOMPARE(edit(content, 3, 1), QStringLiteral("8位日期格式 / 1"));
    // Proves that the date format asked for no input and that each queued answer was used.
    QCOMPARE(prompter.pendingAnswers(), 0);
}

// A composition alternates fields and separators. A field that is not among the headers falls back
// to the first one, appending adds "-" and the first field, and deleting takes the last field with
// its separator: five parts become three, then one, then none.
void TestEntryCheck::compositionEditor()
{
    LinkWidget widget;
    widget.setFields({QStringLiteral("档号"), QStringLiteral("件号")});
    widget.setLinkList({QStringLiteral("件号"), QStringLiteral("/"), QStringLiteral("不是表头")});
    QCOMPARE(widget.linkList(), (QStringList{"件号", "/", "档号"}));
    widget.appendField();
    QCOMPARE(widget.linkList(), (QStringList{"件号", "/", "档号", "-", "档号"}));
    widget.delField();
    widget.delField();
    QCOMPARE(widget.linkList(), QStringList{"件号"});
    widget.delField();
    QCOMPARE(widget.linkList(), QStringList());
    QCOMPARE(widget.count(), 2);
    // Deleting from an empty composition must do no harm: the next append gives a lone field
    // without a leading separator.
    widget.delField();
    widget.appendField();
    QCOMPARE(widget.linkList(), QStringList{"档号"});
    QCOMPARE(RuleSchemes::compositionText({"-", "-"}), QString());
    QCOMPARE(RuleSchemes::compositionText({"档号", "-", "件号"}), QStringLiteral("档号-件号"));
}

void TestEntryCheck::schemesSaveAndLoad()
{
    const QString path = RuleSchemes::schemesPath();
    // Starts without a scheme file, so the check after the first save shows that saving with no
    // rules writes none.
    QFile::remove(path);
    EntryDetection window;
    UiHelper::TestPrompter prompter;
    QMetaObject::invokeMethod(&window, "on_btn_saveScheme_clicked");
    QVERIFY(!QFile::exists(path));
    QMetaObject::invokeMethod(&window, "on_btn_addRule_clicked");
    QMetaObject::invokeMethod(&window, "on_btn_addLink_clicked");
    QStandardItemModel *rules = modelOf(&window, "tableView");
    rules->setData(rules->index(0, 0), QStringLiteral("档号"));
    rules->setData(rules->index(0, 0), QStringLiteral("档号"), RuleSchemes::storedRole);
    // Only the stored value is set; the text 等于:8 checked below can therefore come only from
    // reloading the saved scheme.
    rules->setData(rules->index(0, 2), QStringLiteral("5:8"), RuleSchemes::storedRole);
    rules->setData(rules->index(0, 4), true, RuleSchemes::storedRole);
    QStandardItemModel *links = modelOf(&window, "tableView_link");
    links->setData(links->index(0, 0), QStringLiteral("全号"), RuleSchemes::storedRole);
    links->setData(links->index(0, 1), QStringList{"档号", "-", "件号"}, RuleSchemes::storedRole);
    prompter.answerInput(QStringLiteral("方案一"));
    QMetaObject::invokeMethod(&window, "on_btn_saveScheme_clicked");
    const QByteArray first = readFile(path);
    QVERIFY(first.contains("\"5:8\""));
    // Rule cells that were never set are saved as null.
    QVERIFY(first.contains("null"));
    auto *chooser = child<QComboBox>(&window, "comboBox_scheme");
    QCOMPARE(chooser->currentText(), QStringLiteral("方案一"));
    // Reloaded from the file: stored values as written, texts from the item lists.
    QCOMPARE(rules->index(0, 2).data().toString(), QStringLiteral("等于:8"));
    QCOMPARE(rules->index(0, 4).data().toString(), QStringLiteral("是"));
    QCOMPARE(rules->index(0, 5).data().toString(), QStringLiteral("否"));
    QCOMPARE(rules->index(0, 1).data().toString(), QString());
    QCOMPARE(links->index(0, 1).data().toString(), QStringLiteral("档号-件号"));
    // With a scheme chosen, saving asks for no name, and saving what was just loaded gives the
    // same bytes.
    QMetaObject::invokeMethod(&window, "on_btn_saveScheme_clicked");
    QCOMPARE(readFile(path), first);
    QCOMPARE(prompter.pendingAnswers(), 0);

    // A new window lists the scheme; saving under a taken name asks, and only OK overwrites.
    EntryDetection second;
    auto *secondChooser = child<QComboBox>(&second, "comboBox_scheme");
    // The list holds one entry that stands for no scheme, at index 0, and the saved scheme.
    QCOMPARE(secondChooser->count(), 2);
    QMetaObject::invokeMethod(&second, "on_btn_addRule_clicked");
    prompter.answerInput(QStringLiteral("方案一"));
    prompter.answerQuestion(QMessageBox::Cancel);
    QMetaObject::invokeMethod(&second, "on_btn_saveScheme_clicked");
    QCOMPARE(prompter.prompts().last().kind, vorn::PromptKind::OkCancel);
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("已有同名方案，是否覆盖？"));
    QCOMPARE(readFile(path), first);
    prompter.answerInput(QStringLiteral("方案一"));
    prompter.answerQuestion(QMessageBox::Ok);
    QMetaObject::invokeMethod(&second, "on_btn_saveScheme_clicked");
    // The second window holds one blank rule, so overwriting changes the file; the chooser must
    // not gain a second entry of the same name.
    QVERIFY(readFile(path) != first);
    QCOMPARE(secondChooser->count(), 2);
    // Back to no scheme, so that saving asks for a name again; the added rule gives it something
    // to save.
    secondChooser->setCurrentIndex(0);
    QMetaObject::invokeMethod(&second, "on_btn_addRule_clicked");
    prompter.answerInput(QString());
    QMetaObject::invokeMethod(&second, "on_btn_saveScheme_clicked");
    QCOMPARE(prompter.prompts().last().text, QStringLiteral("名称不可为空！"));

    // A hand-edited index outside the list loads as it is stored.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"手改": {"fieldRule": [["档号", "7", "9:3", "3:甲", true, null]], "linkRule": []}})");
    file.close();
    EntryDetection third;
    child<QComboBox>(&third, "comboBox_scheme")->setCurrentText(QStringLiteral("手改"));
    QStandardItemModel *loaded = modelOf(&third, "tableView");
    QCOMPARE(loaded->rowCount(), 1);
    QCOMPARE(loaded->index(0, 1).data().toString(), QStringLiteral("7"));
    QCOMPARE(loaded->index(0, 2).data().toString(), QStringLiteral("9:3"));
    QCOMPARE(loaded->index(0, 3).data().toString(), QStringLiteral("{固定值}:甲"));
    QCOMPARE(third.fieldRules().first().content, QStringLiteral("3:甲"));
    // Choosing the entry without a scheme empties the rule table.
    child<QComboBox>(&third, "comboBox_scheme")->setCurrentIndex(0);
    QCOMPARE(loaded->rowCount(), 0);
}

// The broken file is in place before the window is built. Saving gives one warning and doesn't get
// as far as asking for a name, and the bytes on disk stay as they were.
void TestEntryCheck::unparsableSchemesNeverReplaced()
{
    const QString path = RuleSchemes::schemesPath();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"a\": [ broken");
    file.close();
    EntryDetection window;
    UiHelper::TestPrompter prompter;
    QMetaObject::invokeMethod(&window, "on_btn_addRule_clicked");
    QMetaObject::invokeMethod(&window, "on_btn_saveScheme_clicked");
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts().first().kind, vorn::PromptKind::Warning);
    QCOMPARE(readFile(path), QByteArray("{\"a\": [ broken"));
}

// Supplies main() with the application object that the windows need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEntryCheck)
#include "tst_entrycheck.moc"
