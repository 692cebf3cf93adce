// The dialogs of the quality-check mode on a real SQLite file read back with the sqlite3 shell:
// the project manager, the entry preview and the display settings with their chips.
#include "../app/modaltestsupport.h"
#include "../db/dbtestsupport.h"
#include "entryimportdlg.h"
#include "folderitemwidget.h"
#include "projectqcmodel.h"
#include "qcentrypreviewdlg.h"
#include "qcmanagedlg.h"
#include "qcprojectsupport.h"
#include "qcshowsetdlg.h"
#include "settingshelper.h"
#include "signbutton.h"
#include "uihelper.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Returns the project as the store lists it, not the local struct, because no id is set here and
// managerListsOpensAndDeletes compares one. The stored copy is found by its table name, so a test
// that calls this more than once must pass different tables.
stQcProjectInfo makeProject(const QString &name, const QString &table, qint64 timestamp,
                            const QList<QVariantMap> &rows = {})
{
    stQcProjectInfo project;
    project.name = name;
    project.notes = name + QStringLiteral("的说明");
    project.path = QStringLiteral("/archive/") + name;
    project.entryTable = table;
    project.fieldDh = QStringLiteral("档号");
    project.fieldYs = QStringLiteral("页数");
    project.matchFields = QStringLiteral("档号");
    project.timestamp = timestamp;
    // The store refuses a project without rows.
    const QList<QVariantMap> stored = rows.isEmpty() ? QList<QVariantMap>{{{"entryId", "1"}, {"档号", "A"}}} : rows;
    const bool created = ProjectQcModel().createProject(project, {"entryId", "档号", "页数", "题名"}, stored);
    // QVERIFY cannot be used here: on failure it expands to a plain return, which a function with
    // a return value does not allow. Aborting also keeps a test from going on without its project.
    if (!created)
        qFatal("project %s not created", qPrintable(name));
    for (const stQcProjectInfo &stored : ProjectQcModel().getProjects())
        if (stored.entryTable == table)
            return stored;
    return project;
}

QVariantMap entry(const QString &id, const QString &dh, const QString &title)
{
    return {{"entryId", id}, {"档号", dh}, {"页数", "1"}, {"题名", title}};
}

QStringList listedNames(QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        auto *row = qobject_cast<FolderItemWidget *>(list->itemWidget(list->item(i)));
        names << (row ? row->findChild<QLabel *>("lb_name")->text() : QStringLiteral("<none>"));
    }
    return names;
}

// A widget that has not been shown yet reports isHidden() as true. On a dialog that is not visible
// the flag is therefore ignored and the chips found are all taken; on a visible dialog a hidden
// chip is left out.
QStringList chipTexts(QWidget *dialog)
{
    QStringList texts;
    for (SignButton *chip : dialog->findChildren<SignButton *>())
        if (!chip->isHidden() || !dialog->isVisible())
            texts << chip->property("text").toString();
    return texts;
}

// Returns the raw QVariant so that a caller can tell a missing key (invalid) from one that holds
// an empty text (valid). The codec has to be set before the value is read, or the Chinese field
// names would not decode.
QVariant storedMultiShow()
{
    QSettings settings(SettingsHelper::filePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(SettingsKey::qcMultiShow);
}

} // namespace

class TestQcDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshProgramDir> m_home;
    // Asks the database file from outside the program's own connection, so a change counts here
    // once it is committed, not when a dialog merely shows it.
    QString shell(const QString &sql) const { return sqliteShell(m_home->dbPath(), sql); }

private slots:
    // QtTest calls this before each test function, so projects and settings do not carry over from
    // one test to the next. The new directory is built before the assignment destroys the previous
    // one, so the two exist together for a moment.
    void init() { m_home = std::make_unique<FreshProgramDir>(); }

    void managerListsOpensAndDeletes()
    {
        UiHelper::TestPrompter prompter;
        makeProject("早", "tb_entry100", 100);
        const stQcProjectInfo later = makeProject("晚", "tb_entry200", 200);
        QcManageDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("质检项目"));
        QCOMPARE(dlg.choice(), 0);
        // The later timestamp comes first: 200 before 100. The steps below rely on it, with item 0
        // being 晚 and item 1 being 早.
        QCOMPARE(listedNames(dlg.listWidget_project), (QStringList{"晚", "早"}));
        auto *row = qobject_cast<FolderItemWidget *>(dlg.listWidget_project->itemWidget(dlg.listWidget_project->item(0)));
        QCOMPARE(row->property("id").toLongLong(), later.id);
        QCOMPARE(row->property("entry").toString(), QStringLiteral("tb_entry200"));

        // The notes now shown belong to 早, while the button pressed below sits in the row of 晚.
        // The deletion must go by the button's own row, not by the project whose notes are on
        // display.
        dlg.onProjectClicked(dlg.listWidget_project->model()->index(1, 0));
        QCOMPARE(child<QLabel>(&dlg, "label_project_notes")->text(), QStringLiteral("早的说明"));

        // Cancelling the question keeps the project; confirming drops its row and its table.
        auto *remove = row->findChild<QToolButton *>();
        // The answer must be set before the click, because the question is asked and answered
        // inside click().
        prompter.answerQuestion(QMessageBox::Cancel);
        remove->click();
        QCOMPARE(shell("SELECT count(*) FROM t_project_qc"), QStringLiteral("2"));
        QCOMPARE(prompter.prompts().last().title, QStringLiteral("删除质检项目"));
        QCOMPARE(prompter.prompts().last().text, QStringLiteral("是否确认删除?"));
        prompter.answerQuestion(QMessageBox::Ok);
        // The list is expected to drop this row during the click, so row and remove must not be
        // used after it.
        remove->click();
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("删除成功"));
        QCOMPARE(shell("SELECT name FROM t_project_qc"), QStringLiteral("早"));
        QCOMPARE(shell("SELECT count(*) FROM sqlite_master WHERE name = 'tb_entry200'"), QStringLiteral("0"));
        QCOMPARE(listedNames(dlg.listWidget_project), QStringList{"早"});

        // With 晚 gone, index 0 is now 早, so the chosen table is tb_entry100. The choice moves from
        // 0, the value of an untouched or rejected dialog, to 1.
        dlg.onProjectDoubleClicked(dlg.listWidget_project->model()->index(0, 0));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.choice(), 1);
        QCOMPARE(dlg.chosenProject().entryTable, QStringLiteral("tb_entry100"));
    }

    void failedDeleteKeepsTheRow()
    {
        UiHelper::TestPrompter prompter;
        makeProject("甲", "tb_entry100", 100);
        QcManageDlg dlg;
        auto *row = dlg.listWidget_project->itemWidget(dlg.listWidget_project->item(0));
        // The table name is taken from the row's property at the moment of the click, so replacing
        // it on the finished widget is enough to provoke the failure.
        row->setProperty("entry", QStringLiteral("t_archive_entry")); // refused by the store
        prompter.answerQuestion(QMessageBox::Ok);
        row->findChild<QToolButton *>()->click();
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("删除失败"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(shell("SELECT count(*) FROM t_project_qc"), QStringLiteral("1"));
        QCOMPARE(dlg.listWidget_project->count(), 1);
    }

    void newProjectPageAndEscape()
    {
        UiHelper::TestPrompter prompter;
        QcManageDlg dlg;
        // A child widget counts as visible only while its ancestors are shown too, so without this
        // the isVisible() checks on the form would fail.
        dlg.show();
        auto *stack = child<QStackedWidget>(&dlg, "stackedWidget");
        child<QPushButton>(&dlg, "btn_new")->click();
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_new"));
        QVERIFY(!child<QPushButton>(&dlg, "btn_open")->isChecked());
        // The form must be a child inside the page; as a window of its own it would open beside
        // the manager.
        QVERIFY(!dlg.importForm->isWindow());
        QVERIFY(dlg.importForm->isVisible());

        // Escape inside the embedded form neither hides it nor closes the manager.
        QTest::keyClick(dlg.importForm->findChild<QLineEdit *>("edit_project_name"), Qt::Key_Escape);
        // A QDialog answers Escape with reject(), which hides it, and a key press the form ignored
        // would pass on to the manager and close that. Both widgets are checked because either
        // route would break the page.
        QVERIFY(dlg.importForm->isVisible());
        QVERIFY(dlg.isVisible());

        // A project the form created is listed at once, first, while the page stays on 新建.
        makeProject("新", "tb_entry300", 300);
        // The signal is emitted by hand in place of a completed import. The project has to be in
        // the store before it, since the list is refreshed in response and was filled when no
        // project existed.
        emit dlg.importForm->finished(1);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_new"));
        QCOMPARE(listedNames(dlg.listWidget_project), QStringList{"新"});
        child<QPushButton>(&dlg, "btn_open")->click();
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page_open"));
        dlg.reject();
        QCOMPARE(dlg.choice(), 0);
    }

    void previewOrdersAndSavesRowByRow()
    {
        UiHelper::TestPrompter prompter;
        const stQcProjectInfo project =
            makeProject("预览", "tb_entry100", 100, {entry("10", "C", "丙"), entry("2", "B", "乙"), entry("1", "A", "甲")});
        const QStringList columns{"entryId", "档号", "页数", "题名"};
        QcEntryPreviewDlg dlg(project, columns);
        QAbstractItemModel *model = dlg.tableView->model();
        QStringList order;
        for (int r = 0; r < model->rowCount(); ++r)
            order << model->index(r, 0).data().toString();
        // The rows were stored as 10, 2, 1. Sorting the ids as text would give 1, 10, 2, so this
        // order shows that they are compared as numbers.
        QCOMPARE(order, (QStringList{"1", "2", "10"}));
        // The id column is hidden but stays in the model, so column 3 is still 题名 below and rows
        // 0, 1 and 2 are the entries 1, 2 and 10.
        QVERIFY(dlg.tableView->isColumnHidden(0));
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("题名"));

        dlg.show();
        QVERIFY(dlg.windowState() & Qt::WindowMaximized);

        QVERIFY(model->setData(model->index(1, 3), QStringLiteral("乙改")));
        child<QPushButton>(&dlg, "btn_save")->click();
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("保存完成"));
        QCOMPARE(shell("SELECT \"题名\" FROM tb_entry100 WHERE entryId = '2'"), QStringLiteral("乙改"));

        // One row whose id matches no stored row, one emptied: both fail, the third is written.
        QVERIFY(model->setData(model->index(0, 0), QStringLiteral("404")));
        QVERIFY(model->setData(model->index(1, 0), QString()));
        // Row 2 is entry 10 and stands after both failing rows. Its new title reaches the table
        // only if saving goes on past a failure and keeps what it could write.
        QVERIFY(model->setData(model->index(2, 3), QStringLiteral("丙改")));
        // Has to exist before the click, as it can collect only the warnings issued during its
        // lifetime.
        WarningRecorder warnings;
        child<QPushButton>(&dlg, "btn_save")->click();
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("部分条目保存失败"));
        QCOMPARE(prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(shell("SELECT \"题名\" FROM tb_entry100 WHERE entryId = '10'"), QStringLiteral("丙改"));
        // The unknown id 404 must not be inserted as a new entry, and the emptied id must not
        // remove one.
        QCOMPARE(shell("SELECT count(*) FROM tb_entry100"), QStringLiteral("3"));
        QVERIFY(warnings.warnings.join('\n').contains(QStringLiteral("保存条目失败，entryId: 404")));

        // Closing without 保存 writes nothing.
        QVERIFY(model->setData(model->index(2, 3), QStringLiteral("未保存")));
        child<QPushButton>(&dlg, "btn_close")->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(shell("SELECT \"题名\" FROM tb_entry100 WHERE entryId = '10'"), QStringLiteral("丙改"));
    }

    void emptyPreviewSaves()
    {
        UiHelper::TestPrompter prompter;
        stQcProjectInfo missing;
        // No such table was created. The preview then opens with no rows, and saving nothing
        // counts as success, not as a partial failure.
        missing.entryTable = QStringLiteral("tb_entry404");
        QcEntryPreviewDlg dlg(missing, {"entryId", "档号"});
        QCOMPARE(dlg.tableView->model()->rowCount(), 0);
        child<QPushButton>(&dlg, "btn_save")->click();
        QCOMPARE(prompter.toasts().last().message, QStringLiteral("保存完成"));
    }

    void displaySettingsChips()
    {
        QVERIFY(!storedMultiShow().isValid());
        {
            QcShowSetDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("添加多行显示字段"));
            QCOMPARE(dlg.fields(), QStringList{"题名"});
            QCOMPARE(chipTexts(&dlg), QStringList{"题名"});
            // Opening the dialog on settings without the key is enough to store the default field;
            // no button has been pressed yet.
            QCOMPARE(storedMultiShow().toString(), QStringLiteral("题名"));

            auto *edit = child<QLineEdit>(&dlg, "lineEdit");
            edit->setText("题名");
            child<QToolButton>(&dlg, "btn_addsign")->click();
            // The field is listed already, so adding it again changes nothing.
            QCOMPARE(dlg.fields(), QStringList{"题名"});
            edit->setText("备注");
            child<QToolButton>(&dlg, "btn_addsign")->click();
            QCOMPARE(edit->text(), QStringLiteral("备注"));
            QCOMPARE(dlg.fields(), (QStringList{"题名", "备注"}));
            QCOMPARE(chipTexts(&dlg), (QStringList{"题名", "备注"}));
            // The fields are stored as one text, joined by "|" in the order in which they were
            // added.
            QCOMPARE(storedMultiShow().toString(), QStringLiteral("题名|备注"));

            // The chips flow in a row of their own layout, the new one after the first.
            dlg.resize(583, 360);
            dlg.show();
            // The layout gives the chips their positions when the dialog is shown, so the
            // coordinates mean nothing before this point.
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QList<SignButton *> chips = dlg.findChildren<SignButton *>();
            QCOMPARE(chips.size(), 2);
            QCOMPARE(chips.at(0)->y(), chips.at(1)->y());
            QVERIFY(chips.at(1)->x() > chips.at(0)->x());

            // Removing a chip stores at once; 取消 undoes nothing.
            chips.at(0)->findChild<QToolButton *>()->click();
            QCOMPARE(dlg.fields(), QStringList{"备注"});
            QCOMPARE(storedMultiShow().toString(), QStringLiteral("备注"));
            child<QPushButton>(&dlg, "btn_cancel")->click();
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(storedMultiShow().toString(), QStringLiteral("备注"));
        }
        {
            QcShowSetDlg dlg;
            QCOMPARE(dlg.fields(), QStringList{"备注"});
            dlg.findChild<SignButton *>()->findChild<QToolButton *>()->click();
            // No field left: the key stays, holding the empty text.
            QVERIFY(storedMultiShow().isValid());
            // An invalid QVariant also turns into an empty string, so this line alone would pass
            // for a missing key. The isValid() check before it makes the difference.
            QCOMPARE(storedMultiShow().toString(), QString());
            child<QPushButton>(&dlg, "btn_confirm")->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
    }
};

QTEST_MAIN(TestQcDialogs)
#include "tst_qcdialogs.moc"
