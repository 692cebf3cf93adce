/*
 * Drives the results window through its real buttons and checks what it shows, what it asks and
 * what it writes. Pages go in through addTablePage as captions plus rows keyed by caption. A click
 * on btn_export asks the prompter for a path, writes one sheet per title and leaves a toast. The
 * saved workbook is then read back as JSON and compared cell by cell. The prompter must exist, and
 * hold its path, before the click, because the click runs the whole export before it returns.
 */
#include "commontablemodel.h"
#include "qcprojectsupport.h"
#include "qcresultdlg.h"
#include "uihelper.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The results window: tabs in call order, typed cells, edits and the export read back by openpyxl.
class TestQcResultDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each row is keyed by column caption, so the captions passed to addTablePage pick the cells.
    // The difference is original minus recorded pages: 12 - 10 = 2, and 10 - 12 = -2 for the
    // opposite sign.
    static QList<QVariantMap> amountRows()
    {
        return {{{"档号", "A1"}, {"描述", "原文页数与条目不匹配"}, {"原文页数", 12}, {"著录页数", 10}, {"差值", 2}},
                {{"档号", "A2"}, {"描述", "原文页数与条目不匹配"}, {"原文页数", 10}, {"著录页数", 12}, {"差值", -2}}};
    }

    // The two titles are added in the reverse of their order in the exported workbook, so a test
    // can tell call order from title order.
    static void addMatchPages(QcResultDlg &dlg)
    {
        dlg.addTablePage("页数不匹配", {"档号", "描述", "原文页数", "著录页数", "差值"}, amountRows());
        dlg.addTablePage("缺少原文", {"档号", "描述"}, {{{"档号", "M1"}, {"描述", "不存在目录：/w/M1"}}});
    }

    static QStringList tabTitles(const QcResultDlg &dlg)
    {
        QStringList titles;
        for (int i = 0; i < dlg.tabWidget()->count(); ++i)
            titles << dlg.tabWidget()->tabText(i);
        return titles;
    }

private slots:
    void form()
    {
        QcResultDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("质检结果"));
        QCOMPARE(dlg.size(), QSize(1050, 699));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(child<QPushButton>(&dlg, "btn_export")->text(), QStringLiteral("导出"));
        QCOMPARE(child<QPushButton>(&dlg, "btn_export")->property("state").toString(), QStringLiteral("ok"));
        QCOMPARE(child<QPushButton>(&dlg, "btn_close")->property("state").toString(), QStringLiteral("cancel"));
        QCOMPARE(child<QPushButton>(&dlg, "btn_close")->size(), QSize(75, 28));
    }

    void exportInTitleOrder()
    {
        UiHelper::TestPrompter prompter;
        QcResultDlg dlg;
        {
            // The rows are catalogue content: the log gets their number.
            LogRecorder log;
            addMatchPages(dlg);
            QVERIFY(log.joined().contains("页数不匹配"));
            QVERIFY(!log.joined().contains("/w/M1"));
        }
        QCOMPARE(tabTitles(dlg), (QStringList{"页数不匹配", "缺少原文"}));
        QAbstractItemModel *model = dlg.pageView("页数不匹配")->model();
        QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("差值"));
        // Comparing with an int QVariant shows that the cell kept its number and was not turned
        // into text.
        QCOMPARE(model->data(model->index(1, 4)), QVariant(-2));
        // An edit in the window is what is exported.
        QVERIFY(model->setData(model->index(0, 1), QStringLiteral("已核对")));
        dlg.show();

        // The path has no suffix here, so the .xlsx in the toast and in the file read back must
        // come from the export.
        const QString path = m_dir.filePath("result");
        prompter.answerPath(path);
        QMetaObject::invokeMethod(child<QPushButton>(&dlg, "btn_export"), "click");
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("保存"));
        QCOMPARE(prompter.prompts().first().text, QStringLiteral("/"));
        QCOMPARE(prompter.prompts().first().options, QStringList{"Excel (*.xlsx)"});
        QCOMPARE(prompter.toasts().last().message, "导出成功：Excel 文件已保存至：\n" + path + ".xlsx");
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#0000FF"));
        QVERIFY(dlg.isHidden());

        const QJsonArray book = readBackWorkbook(path + ".xlsx");
        QCOMPARE(book.size(), 2);
        QCOMPARE(book.at(0)["name"].toString(), QStringLiteral("缺少原文"));
        QCOMPARE(book.at(1)["name"].toString(), QStringLiteral("页数不匹配"));
        const QJsonArray rows = book.at(1)["rows"].toArray();
        QCOMPARE(rows.at(0).toArray(), (QJsonArray{"档号", "描述", "原文页数", "著录页数", "差值"}));
        // The captions fill row 0 of the sheet, so the edit made at model row 0 turns up in sheet
        // row 1.
        QCOMPARE(rows.at(1).toArray(), (QJsonArray{"A1", "已核对", 12, 10, 2}));
        QCOMPARE(rows.at(2).toArray(), (QJsonArray{"A2", "原文页数与条目不匹配", 10, 12, -2}));
        // A cell exported as text would come back as a JSON string, so this pins the number type
        // as well as the value.
        QVERIFY(rows.at(2).toArray().at(4).isDouble());
        QCOMPARE(book.at(1)["bold"].toArray().at(0).toBool(), true);
        QCOMPARE(book.at(1)["fill"].toArray().at(4).toString(), QStringLiteral("FFFFC000"));
        QCOMPARE(book.at(1)["width"].toDouble(), 30.0);
        QCOMPARE(book.at(0)["rows"].toArray().at(1).toArray(), (QJsonArray{"M1", "不存在目录：/w/M1"}));
    }

    void exportEdgeCases()
    {
        UiHelper::TestPrompter prompter;
        QcResultDlg dlg;
        dlg.addTablePage("同名", {"档号"}, {{{"档号", "first"}}});
        // Columns 0 and 2 both have an empty caption and so share the one value stored under the
        // empty key.
        dlg.addTablePage("同名", {"", "档号", ""}, {{{"档号", "later"}, {"", "x"}}});
        QCOMPARE(dlg.tabWidget()->count(), 2);
        dlg.show();

        // Cancelled: nothing at all.
        QMetaObject::invokeMethod(child<QPushButton>(&dlg, "btn_export"), "click");
        // No path was given before this click, which the prompter answers as a cancelled save.
        QVERIFY(prompter.toasts().isEmpty());
        QVERIFY(!dlg.isHidden());

        // A save that fails keeps the window open and says so in red.
        const QString unwritable = m_dir.filePath("no/such/folder/out.xlsx");
        // The folders on this path are not created beforehand, so the save has nowhere to write.
        prompter.answerPath(unwritable);
        QMetaObject::invokeMethod(child<QPushButton>(&dlg, "btn_export"), "click");
        QCOMPARE(prompter.toasts().last().message, "无法保存文件：" + unwritable);
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
        QVERIFY(!dlg.isHidden());
        QVERIFY(!QFile::exists(unwritable));

        // Another suffix is kept; of two pages of one title only the later is written; empty
        // captions become 列<column>.
        const QString other = m_dir.filePath("result.txt");
        prompter.answerPath(other);
        QMetaObject::invokeMethod(child<QPushButton>(&dlg, "btn_export"), "click");
        QVERIFY(QFile::exists(other));
        // openpyxl goes by the suffix.
        QVERIFY(QFile::copy(other, other + ".xlsx"));
        const QJsonArray book = readBackWorkbook(other + ".xlsx");
        QCOMPARE(book.size(), 1);
        const QJsonArray rows = book.at(0)["rows"].toArray();
        // The number in a made-up caption counts from 1: model columns 0 and 2 become 列1 and 列3.
        QCOMPARE(rows.at(0).toArray(), (QJsonArray{"列1", "档号", "列3"}));
        QCOMPARE(rows.at(1).toArray(), (QJsonArray{"x", "later", "x"}));
    }
};

QTEST_MAIN(TestQcResultDlg)
#include "tst_qcresultdlg.moc"
