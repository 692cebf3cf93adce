// The main window's quality-check mode on a real project: entering through the project manager,
// the panel built from the entry table's columns, the folder's row, saving (by hand and on leaving a
// folder), adding and deleting rows, the preview, the display settings, the re-import, the
// page-count check and the export, checked in the database file with the sqlite3 shell and in
// workbooks read by openpyxl.
#include "../app/modaltestsupport.h"
#include "../db/dbtestsupport.h"
#include "../mainwindow/mainwindowfixture.h"
#include "entryimportdlg.h"
#include "mainwindow.h"
#include "projectqcmodel.h"
#include "qcentrypreviewdlg.h"
#include "qcmanagedlg.h"
#include "qcprojectsupport.h"
#include "qcshowsetdlg.h"
#include "signbutton.h"
#include "ui_mainwindow.h"
#include "uihelper.h"

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs answer on the next modal dialog when it is a Dialog; a dialog left open is rejected.
template <typename Dialog>
std::shared_ptr<bool> answerModal(const std::function<void(Dialog *)> &answer)
{
    // The flag is shared because the handler outlives this call. The caller reads it after the
    // click that opened the dialog returns; it stays false if the modal widget was of another
    // type.
    auto ran = std::make_shared<bool>(false);
    onModal([answer, ran](QWidget *widget) {
        if (auto *dialog = qobject_cast<Dialog *>(widget)) {
            *ran = true;
            answer(dialog);
        }
        // Runs for dialogs of other types too. A modal dialog left visible would keep the click
        // that opened it from returning, so the case would hang instead of failing.
        if (auto *open = qobject_cast<QDialog *>(widget); open && open->isVisible())
            open->reject();
    });
    return ran;
}

QString textOf(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *multi = qobject_cast<QTextEdit *>(editor))
        return multi->toPlainText();
    return QStringLiteral("<none>");
}

// The panel's own multi-line editors are child widgets and so are not counted. Closed windows drop
// out through the visibility test.
QList<QTextEdit *> messageWindows()
{
    QList<QTextEdit *> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *edit = qobject_cast<QTextEdit *>(top); edit && edit->isVisible())
            windows << edit;
    return windows;
}

// QIcon has no comparison by content, so both icons are rendered at 24 by 24 and their pixels
// compared.
bool sameIcon(const QIcon &icon, const QString &resource)
{
    return icon.pixmap(24, 24).toImage() == QIcon(resource).pixmap(24, 24).toImage();
}

} // namespace

// A project over the folder W with the rows 1 (V1/V1-001, 2 pages, as on disk), 2 (V1/V1-002, 3 in
// the catalogue against 2 on disk) and 10 (V2/V2-001, no folder); the window and the operator.
struct QcDesk
{
    // Members are built in this order and destroyed in reverse: the program folder and the
    // prompter exist before the window starts and outlive it.
    ProgramFolder home;
    UiHelper::TestPrompter prompter;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    QTemporaryDir dir;
    stQcProjectInfo project;
    // The order matters to the cases: 档号 at index 2 is expected in grid row 2, and 题名 at index 4
    // is the cell the preview case edits.
    const QStringList columns{"entryId", "案卷档号", "档号", "页数", "题名", "备注"};

    QcDesk()
    {
        // settings.ini stays where the first case put it: each case starts without the mode's keys.
        for (const char *key : {"qc/multi-show", "qc/recent-pro", "qc/recent-folder"})
            putSetting(QString::fromLatin1(key), QVariant());
        makeImages(folder("V1/V1-001"), {"1.jpg", "2.jpg"});
        makeImages(folder("V1/V1-002"), {"1.jpg", "2.jpg"});
        // These two folders differ from V1-001 only by a lower-case letter and by a leading space.
        // They exist on disk so that a loose comparison of names would be caught.
        makeImages(folder("V1/v1-001"), {"1.jpg"});
        makeImages(folder("V1/ V1-001"), {"1.jpg"});
        // A folder with no row in the table, for the cases that add a row or find nothing to save.
        QDir().mkpath(folder("V1/V1-NEW"));
        // The id 10 tells number order from text order: sorted as text it would come before 2.
        project = store("质检一", 100, {row("1", "V1", "V1-001", "2", "一"), row("2", "V1", "V1-002", "3", "二"),
                                     row("10", "V2", "V2-001", "1", "十")});
    }

    // The keys must be the names in columns, as createProject gets both.
    static QVariantMap row(const QString &id, const QString &volume, const QString &dh, const QString &pages,
                           const QString &title)
    {
        return {{"entryId", id}, {"案卷档号", volume}, {"档号", dh}, {"页数", pages}, {"题名", title}, {"备注", ""}};
    }

    // Stores a project over the same folder W and returns it as read back from the database, found
    // by its entry table, because the cases need the id given there. The match fields join 案卷档号
    // and 档号 into a folder path, so V1 and V1-001 lead to W/V1/V1-001.
    stQcProjectInfo store(const QString &name, qint64 timestamp, const QList<QVariantMap> &rows)
    {
        stQcProjectInfo p;
        p.name = name;
        p.path = dir.filePath("W");
        p.entryTable = ProjectQcModel::freeEntryTableName(timestamp);
        p.fieldDh = "档号";
        p.fieldYs = "页数";
        p.matchFields = "案卷档号/档号";
        p.timestamp = timestamp;
        // QVERIFY returns without a value, so it can't be used in a function that returns one.
        // qFatal ends the whole run instead.
        if (!ProjectQcModel().createProject(p, columns, rows))
            qFatal("project not stored");
        for (const stQcProjectInfo &stored : ProjectQcModel().getProjects())
            if (stored.entryTable == p.entryTable)
                return stored;
        return p;
    }

    QString folder(const QString &relative) const { return dir.filePath("W/" + relative); }
    QString dbPath() const { return home.path() + QStringLiteral("/vorn_single.db"); }
    // Asks the database file from outside the window's own connection, so a change shows up only
    // once it is committed.
    QString shell(const QString &sql) const { return sqliteShell(dbPath(), sql); }
    Ui::MainWindow *ui() const { return window->ui.get(); }
    // Read from the window on each call, because saving everything with autosave off and the
    // re-import both move the project to a new table. project.entryTable keeps the first name.
    QString table() const { return window->qcProject.entryTable; }
    QString lastToast() const { return prompter.toasts().isEmpty() ? QString() : prompter.toasts().last().message; }
    // Null when the column has no editor. Ask again after a rebuild of the panel instead of
    // keeping the pointer, since the editors are replaced.
    QWidget *editor(const char *column) const { return window->qcEditors.value(QString::fromUtf8(column)); }

    // Clicks 质检 and opens the project of that entry table in the manager (or closes it).
    bool enter(const QString &entryTable)
    {
        // The answer must be armed before the click, which doesn't return until the manager is
        // closed. When no project has that table, nothing is opened and the helper rejects the
        // manager, which is how a cancel is played.
        auto answered = answerModal<QcManageDlg>([entryTable](QcManageDlg *manager) {
            for (int i = 0; i < manager->projects().size(); ++i)
                if (manager->projects().at(i).entryTable == entryTable)
                    manager->onProjectDoubleClicked(manager->listWidget_project->model()->index(i, 0));
        });
        ui()->btn_mode_qc->click();
        // Tells that the manager was shown, not that the mode was entered.
        return *answered;
    }
    bool enter() { return enter(project.entryTable); }

    // Makes the folder current in the folder tree, as the operator's click does.
    void select(const QString &relative)
    {
        // The folder must exist on disk: V2/V2-001, for one, can't be selected until a case
        // creates it.
        const QModelIndex index = window->folderModel->index(folder(relative));
        if (!index.isValid())
            qFatal("no tree index");
        ui()->tv_folder->setCurrentIndex(index);
    }
};

// Each case builds its own QcDesk, so rows, images and recorded prompts don't carry over to the
// next one.
class TestMainWindowQc : public QObject
{
    Q_OBJECT

private slots:
    void cancelledManagerLeavesTheModeOff()
    {
        QcDesk desk;
        // True here although nothing is opened: the manager did appear and was then rejected.
        QVERIFY(desk.enter(QStringLiteral("none")));
        QVERIFY(!desk.ui()->btn_mode_qc->isChecked());
        // The tab is taken out of the tab widget, not just hidden, so its index is -1.
        QCOMPARE(desk.ui()->widget_right->indexOf(desk.ui()->tab_entry), -1);
        QCOMPARE(desk.ui()->widget_right->currentWidget(), desk.ui()->tab_sanner);
    }

    void enteringBuildsThePanelAndChecksPages()
    {
        QcDesk desk;
        // Written after the desk is built, which removes this key, and before entering, when the
        // panel reads it.
        putSetting("qc/multi-show", "题名|不是列|entryId");
        QVERIFY(desk.enter());
        QVERIFY(desk.ui()->btn_mode_qc->isChecked());
        QCOMPARE(desk.ui()->widget_right->currentWidget(), desk.ui()->tab_entry);
        QCOMPARE(desk.ui()->widget_right->tabText(desk.ui()->widget_right->indexOf(desk.ui()->tab_entry)),
                 QStringLiteral("质检"));
        QCOMPARE(desk.table(), desk.project.entryTable);
        QCOMPARE(desk.window->qcColumns, desk.columns);
        QCOMPARE(desk.ui()->tv_folder->rootIndex(), desk.window->folderModel->index(desk.project.path));
        // No folder is selected yet, so there is no row to edit.
        QVERIFY(!desk.ui()->scrollArea_entry->isEnabled());

        // One editor per column but entryId; 题名 multi-line, 80 pixels; a listed non-column does nothing.
        QCOMPARE(desk.window->qcEditors.keys(), (QStringList{"备注", "案卷档号", "档号", "页数", "题名"}));
        auto *title = qobject_cast<QTextEdit *>(desk.editor("题名"));
        QVERIFY(title);
        QCOMPARE(title->height(), 80);
        QCOMPARE(title->property("edit_type").toString(), QStringLiteral("QTextEdit"));
        // The viewport carries a mark of its own, because mouse events in a QTextEdit arrive there
        // and not at the editor itself.
        QCOMPARE(title->viewport()->property("edit_type").toString(), QStringLiteral("QTextEditV"));
        auto *number = qobject_cast<QLineEdit *>(desk.editor("档号"));
        QVERIFY(number);
        QCOMPARE(number->property("edit_type").toString(), QStringLiteral("QLineEdit"));
        QCOMPARE(number->objectName(), QStringLiteral("档号"));
        // The grid row equals the column's index in the table, with the label in grid column 0 and
        // the editor in 1. Row 0, which would be entryId's, stays empty.
        QCOMPARE(desk.ui()->gridLayout_entry->itemAtPosition(2, 1)->widget(), number);
        auto *label = qobject_cast<QLabel *>(desk.ui()->gridLayout_entry->itemAtPosition(2, 0)->widget());
        QCOMPARE(label->text(), QStringLiteral("档号"));
        QVERIFY(!desk.ui()->gridLayout_entry->itemAtPosition(0, 1));

        // The check ran on entering: one box with both findings, the warning icon and tooltip.
        const QString missing = "不存在目录：" + desk.folder("V2/V2-001");
        const QString differing = QStringLiteral("原文页数与条目不匹配：V1-002");
        // Row 1 adds no finding, as its 2 pages match the 2 images on disk.
        QCOMPARE(desk.window->qcCheckMessages, (QStringList{differing, missing}));
        // Counts only the boxes with the check's title, so other prompts don't disturb the result.
        // Each match adds 1, and two findings must still give one box.
        int boxes = 0;
        for (const UiHelper::PromptRecord &prompt : desk.prompter.prompts())
            boxes += prompt.kind == UiHelper::PromptKind::Info && prompt.title == QStringLiteral("页数核对");
        QCOMPARE(boxes, 1);
        QCOMPARE(desk.prompter.prompts().last().text, differing + "\n" + missing);
        QCOMPARE(desk.ui()->btn_qc_msg->toolTip(), differing + "\n" + missing);
        QVERIFY(sameIcon(desk.ui()->btn_qc_msg->icon(), ":/images/tooltip_warn.png"));

        // Entered twice, the message button still opens one window per click.
        desk.ui()->btn_mode_qc->click();
        QVERIFY(!desk.ui()->btn_mode_qc->isChecked());
        QCOMPARE(desk.ui()->widget_right->indexOf(desk.ui()->tab_entry), -1);
        QVERIFY(desk.enter());
        QCOMPARE(messageWindows().size(), 0);
        desk.ui()->btn_qc_msg->click();
        // If entering connected the button's signal again each time, this second stay in the mode
        // would open two windows for one click.
        QCOMPARE(messageWindows().size(), 1);
        QCOMPARE(messageWindows().first()->toPlainText(), differing + "\n" + missing);
        QCOMPARE(messageWindows().first()->contextMenuPolicy(), Qt::NoContextMenu);
        desk.ui()->btn_qc_msg->click();
        QCOMPARE(messageWindows().size(), 2);
        // Left open, these windows would be counted by later cases that expect none. The loop runs
        // over a finished list, so closing them doesn't disturb it.
        for (QTextEdit *window : messageWindows())
            window->close();
    }

    void checkPassesOnDemand()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        // Repairs the disk and not the catalogue: row 10 gets its folder with 1 image, and row 2
        // goes from 2 images to the 3 it lists. The suffixes also show that .tif and an upper-case
        // .PNG count as pages.
        makeImages(desk.folder("V2/V2-001"), {"1.tif"});
        makeImages(desk.folder("V1/V1-002"), {"3.PNG"});
        // Entering already raised the box with the findings; without this the check for no prompts
        // below would fail.
        desk.prompter.clear();
        desk.ui()->btn_qc_check->click();
        QVERIFY(desk.window->qcCheckMessages.isEmpty());
        QCOMPARE(desk.lastToast(), QStringLiteral("页数核对正常"));
        QCOMPARE(desk.prompter.toasts().last().textColor, QStringLiteral("#0000FF"));
        QVERIFY(desk.prompter.prompts().isEmpty());
        QCOMPARE(desk.ui()->btn_qc_msg->toolTip(), QStringLiteral("正常"));
        QVERIFY(sameIcon(desk.ui()->btn_qc_msg->icon(), ":/images/tooltip_info.png"));
        desk.ui()->btn_qc_msg->click();
        // With no findings the message button opens no window.
        QCOMPARE(messageWindows().size(), 0);
    }

    void rowFoundOnlyUnderTheExactName()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        desk.select("V1/V1-001");
        QVERIFY(desk.ui()->scrollArea_entry->isEnabled());
        QCOMPARE(textOf(desk.editor("题名")), QStringLiteral("一"));
        QCOMPARE(textOf(desk.editor("档号")), QStringLiteral("V1-001"));
        QCOMPARE(desk.editor("页数")->toolTip(), QStringLiteral("2"));
        // entryId has no editor, so its value is kept only here, beside the shown row.
        QCOMPARE(desk.window->qcEntryValues.value("entryId").toString(), QStringLiteral("1"));
        // Text the program set is no edit.
        QVERIFY(!desk.window->qcEntryValues.isEmpty());
        // Both keys are written as soon as a folder with a row is selected, without leaving the
        // mode.
        QCOMPARE(storedSettings().value("qc/recent-pro"), QStringLiteral("质检一"));
        QCOMPARE(storedSettings().value("qc/recent-folder"), desk.folder("V1/V1-001"));

        // The panel still holds the values of the folder before, so these checks also show that a
        // folder without a row clears the editors and the kept values.
        for (const char *near : {"V1/v1-001", "V1/ V1-001"}) {
            desk.select(near);
            QVERIFY2(!desk.ui()->scrollArea_entry->isEnabled(), near);
            QCOMPARE(textOf(desk.editor("题名")), QString());
            QCOMPARE(textOf(desk.editor("档号")), QString());
            QVERIFY(desk.window->qcEntryValues.isEmpty());
        }
    }

    void autosaveOnLeavingAFolder()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        desk.select("V1/V1-001");
        // The cast relies on 题名 being multi-line when the display setting is absent. With 备注 as a
        // plain line, both kinds of editor take part in the save.
        qobject_cast<QTextEdit *>(desk.editor("题名"))->setPlainText("一改");
        QTest::keyClicks(desk.editor("备注"), "n1");
        // Leaving the folder is what saves: the values must go to row 1, though row 2 is the one
        // shown afterwards.
        desk.select("V1/V1-002");
        QCOMPARE(desk.shell("SELECT \"题名\" || '|' || \"备注\" FROM " + desk.table() + " WHERE entryId = '1'"),
                 QStringLiteral("一改|n1"));
        desk.select("V1/V1-001");
        QCOMPARE(textOf(desk.editor("题名")), QStringLiteral("一改"));

        // Autosave off: what was typed is gone after leaving and coming back.
        desk.ui()->checkBox_qc_autosave->setChecked(false);
        // The editor now reads "n1lost", but neither the table nor the panel may keep it.
        QTest::keyClicks(desk.editor("备注"), "lost");
        desk.select("V1/V1-002");
        desk.select("V1/V1-001");
        QCOMPARE(textOf(desk.editor("备注")), QStringLiteral("n1"));
        QCOMPARE(desk.shell("SELECT \"备注\" FROM " + desk.table() + " WHERE entryId = '1'"), QStringLiteral("n1"));

        // An edited archive number: the row is left as stored and the operator told.
        desk.ui()->checkBox_qc_autosave->setChecked(true);
        // The panel now says V1-001X, which no stored row has. The save must not write the remark
        // either, so the row stays whole.
        QTest::keyClicks(desk.editor("档号"), "X");
        QTest::keyClicks(desk.editor("备注"), "gone");
        // Cleared so that the toast read below can only come from leaving this folder.
        desk.prompter.clear();
        desk.select("V1/V1-002");
        QCOMPARE(desk.lastToast(), QStringLiteral("保存失败"));
        QCOMPARE(desk.shell("SELECT \"档号\" || '|' || \"备注\" FROM " + desk.table() + " WHERE entryId = '1'"),
                 QStringLiteral("V1-001|n1"));
    }

    void saveAllInBothModes()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        // No row shown: nothing to save.
        desk.select("V1/V1-NEW");
        desk.ui()->btn_qc_save->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("保存失败"));

        desk.select("V1/V1-002");
        QTest::keyClicks(desk.editor("备注"), "all");
        desk.ui()->btn_qc_save->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("保存完成"));
        QCOMPARE(desk.shell("SELECT \"备注\" FROM " + desk.table() + " WHERE entryId = '2'"), QStringLiteral("all"));

        // The archive number edited: no stored row matches, and that is no save.
        QTest::keyClicks(desk.editor("档号"), "Y");
        desk.ui()->btn_qc_save->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("保存失败"));
        QCOMPARE(desk.prompter.toasts().last().textColor, QStringLiteral("#FF0000"));

        // Autosave off: the table is rebuilt from the stored rows in entryId order.
        desk.ui()->checkBox_qc_autosave->setChecked(false);
        const QString before = desk.table();
        // Inserted behind the window's back and after row 10, so the rebuild has to read the
        // database and sort by number: as text the order would be 1, 10, 2, 7.
        desk.shell("INSERT INTO " + before + " (entryId, \"档号\") VALUES ('7', 'V9-001')");
        // Succeeds although the panel still shows V1-002Y, because this path works from the stored
        // rows.
        desk.ui()->btn_qc_save->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("保存完成"));
        QVERIFY(desk.table() != before);
        QCOMPARE(desk.shell("SELECT entry_table FROM t_project_qc WHERE id = " + QString::number(desk.project.id)),
                 desk.table());
        // The old table must be gone once the project record points to the new one.
        QCOMPARE(desk.shell("SELECT count(*) FROM sqlite_master WHERE name = '" + before + "'"), QStringLiteral("0"));
        // The order by rowid gives the order in which the rebuild wrote the rows.
        QCOMPARE(desk.shell("SELECT group_concat(entryId, ',') FROM (SELECT entryId FROM " + desk.table()
                            + " ORDER BY rowid)"),
                 QStringLiteral("1,2,7,10"));
        QCOMPARE(desk.shell("SELECT \"备注\" FROM " + desk.table() + " WHERE entryId = '2'"), QStringLiteral("all"));
    }

    void addAndDeleteRows()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        desk.select("V1/V1-NEW");
        desk.ui()->btn_qc_add->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("新增完成"));
        // The new id is the highest one plus 1, taken as a number: 10 gives 11, while the highest
        // as text would be 2 and give 3. ifnull is needed because joining a NULL title would make
        // the whole result NULL.
        QCOMPARE(desk.shell("SELECT entryId || '|' || ifnull(\"题名\", '') FROM " + desk.table()
                            + " WHERE \"档号\" = 'V1-NEW'"),
                 QStringLiteral("11|"));
        QVERIFY(desk.ui()->scrollArea_entry->isEnabled());
        QCOMPARE(textOf(desk.editor("档号")), QStringLiteral("V1-NEW"));
        // The folder has its row by now, so a second one with the same archive number is refused.
        desk.ui()->btn_qc_add->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("该档号已存在，请勿重复新增"));

        desk.prompter.answerQuestion(QMessageBox::Cancel);
        desk.ui()->btn_qc_delete->click();
        QCOMPARE(desk.prompter.prompts().last().title, QStringLiteral("确认删除"));
        QCOMPARE(desk.prompter.prompts().last().text, QStringLiteral("确认删除档号【V1-NEW】的条目？"));
        // Cancel must leave the row in place.
        QCOMPARE(desk.shell("SELECT count(*) FROM " + desk.table() + " WHERE \"档号\" = 'V1-NEW'"), QStringLiteral("1"));
        desk.prompter.answerQuestion(QMessageBox::Ok);
        desk.ui()->btn_qc_delete->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("删除完成"));
        QCOMPARE(desk.shell("SELECT count(*) FROM " + desk.table() + " WHERE \"档号\" = 'V1-NEW'"), QStringLiteral("0"));
        QVERIFY(!desk.ui()->scrollArea_entry->isEnabled());
        QCOMPARE(textOf(desk.editor("档号")), QString());
        desk.ui()->btn_qc_delete->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("当前文件夹无对应条目，无法删除"));

        // The first row of an empty table is 1.
        desk.shell("DELETE FROM " + desk.table());
        // The folder V1-NEW is still current, so the new row is made for it. With no highest id to
        // go on, counting starts at 1.
        desk.ui()->btn_qc_add->click();
        QCOMPARE(desk.shell("SELECT entryId FROM " + desk.table()), QStringLiteral("1"));
    }

    void previewEditsReachThePanel()
    {
        QcDesk desk;
        // Must come before entering: outside the mode the button only shows a toast, so no modal
        // answer is armed.
        desk.ui()->btn_qc_preview->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("请先进入质检模式"));
        QVERIFY(desk.enter());
        desk.select("V1/V1-002");
        auto answered = answerModal<QcEntryPreviewDlg>([](QcEntryPreviewDlg *preview) {
            QAbstractItemModel *model = preview->tableView->model();
            // Rows 1, 2, 10: the second is this folder's; column 4 is 题名.
            model->setData(model->index(1, 4), QStringLiteral("二改"));
            preview->findChild<QPushButton *>("btn_save")->click();
            preview->findChild<QPushButton *>("btn_close")->click();
        });
        desk.ui()->btn_qc_preview->click();
        QVERIFY(*answered);
        QCOMPARE(desk.prompter.toasts().at(desk.prompter.toasts().size() - 1).message, QStringLiteral("保存完成"));
        // The panel shows the new title without the folder being selected again, so it was
        // reloaded after the preview.
        QCOMPARE(textOf(desk.editor("题名")), QStringLiteral("二改"));
        QCOMPARE(desk.shell("SELECT \"题名\" FROM " + desk.table() + " WHERE entryId = '2'"), QStringLiteral("二改"));
    }

    void displaySettingsRebuildThePanel()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        desk.select("V1/V1-001");
        // Kept only to compare addresses: the same widget afterwards means that the panel was not
        // rebuilt.
        QWidget *before = desk.editor("备注");

        // 取消: the field is stored, but the panel is not rebuilt now.
        auto cancelled = answerModal<QcShowSetDlg>([](QcShowSetDlg *dialog) {
            dialog->findChild<QLineEdit *>("lineEdit")->setText("备注");
            dialog->findChild<QToolButton *>("btn_addsign")->click();
            dialog->findChild<QPushButton *>("btn_cancel")->click();
        });
        desk.ui()->btn_qc_show_set->click();
        QVERIFY(*cancelled);
        // 题名 is there without having been added, because it is the default when the key is absent,
        // as it is here.
        QCOMPARE(storedSettings().value("qc/multi-show"), QStringLiteral("题名|备注"));
        QCOMPARE(desk.editor("备注"), before);

        // 确定: 全部保存 first, then the panel is rebuilt with 备注 multi-line.
        auto confirmed = answerModal<QcShowSetDlg>([](QcShowSetDlg *dialog) {
            // Removes 题名 through the button on its chip. With 备注 added before, the two columns
            // swap their kinds of editor.
            for (SignButton *chip : dialog->findChildren<SignButton *>())
                if (chip->property("text").toString() == QStringLiteral("题名"))
                    chip->findChild<QToolButton *>()->click();
            dialog->findChild<QPushButton *>("btn_confirm")->click();
        });
        // An edit still pending when the dialog is confirmed. It has to be saved before the
        // rebuild replaces the editor that holds it.
        QTest::keyClicks(desk.editor("备注"), "set");
        desk.ui()->btn_qc_show_set->click();
        QVERIFY(*confirmed);
        QCOMPARE(desk.lastToast(), QStringLiteral("保存完成"));
        QCOMPARE(desk.shell("SELECT \"备注\" FROM " + desk.table() + " WHERE entryId = '1'"), QStringLiteral("set"));
        QVERIFY(qobject_cast<QTextEdit *>(desk.editor("备注")));
        QVERIFY(qobject_cast<QLineEdit *>(desk.editor("题名")));
    }

    void reimportFollowsTheNewTable()
    {
        QcDesk desk;
        const QString book = desk.dir.filePath("again.xlsx");
        // The book differs from the project on purpose: it has 新列, lacks V2-001 and gives V1-002
        // the 2 pages found on disk, so the check at the end has nothing to report.
        QVERIFY(makeWorkbook(book, {{"目录", {{"案卷档号", "档号", "页数", "题名", "新列"},
                                               {"V1", "V1-001", 2, "一新", "n1"},
                                               {"V1", "V1-002", 2, "二新", "n2"}}}}));
        QVERIFY(desk.enter());
        desk.select("V1/V1-001");
        const QString before = desk.table();
        UiHelper::TestPrompter *prompter = &desk.prompter;
        // Each reply is queued before the button that asks for it: the path before the import, the
        // consent before btn_qc.
        auto answered = answerModal<EntryImportDlg>([prompter, book](EntryImportDlg *dialog) {
            prompter->answerPath(book);
            dialog->findChild<QToolButton *>("btn_import_excel")->click();
            dialog->findChild<QPushButton *>("btn_match")->click();
            // The update replaces the project's rows: it asks first.
            prompter->answerQuestion(QMessageBox::Ok);
            dialog->findChild<QPushButton *>("btn_qc")->click();
        });
        desk.ui()->btn_qc_import->click();
        QVERIFY(*answered);
        QVERIFY(desk.table() != before);
        QCOMPARE(desk.shell("SELECT entry_table FROM t_project_qc WHERE id = " + QString::number(desk.project.id)),
                 desk.table());
        QVERIFY(desk.window->qcColumns.contains("新列"));
        QVERIFY(desk.editor("新列"));
        // The row of the current folder is shown from the new table without a new selection.
        QCOMPARE(textOf(desk.editor("新列")), QStringLiteral("n1"));

        // Every later command works on the new table.
        QTest::keyClicks(desk.editor("新列"), "+");
        desk.ui()->btn_qc_save->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("保存完成"));
        QCOMPARE(desk.shell("SELECT \"新列\" FROM " + desk.table() + " WHERE \"档号\" = 'V1-001'"), QStringLiteral("n1+"));
        desk.ui()->btn_qc_check->click();
        // Both rows of the book match their folders, and the row without a folder is gone with the
        // old table.
        QCOMPARE(desk.window->qcCheckMessages, QStringList());
    }

    void restoreOnlyForTheSameEntry()
    {
        QcDesk desk;
        // Set after the desk is built, since its constructor removes both keys.
        putSetting("qc/recent-pro", "质检一");
        putSetting("qc/recent-folder", desk.folder("V1/V1-002"));
        QVERIFY(desk.enter());
        // The restore comes with a delay after entering, so the path is polled instead of read
        // once.
        QTRY_COMPARE(desk.window->currentFolderPath, desk.folder("V1/V1-002"));
        QVERIFY(desk.ui()->scrollArea_entry->isEnabled());
        QCOMPARE(textOf(desk.editor("题名")), QStringLiteral("二"));

        // Left within the second: the restore does nothing to the plain workspace.
        putSetting("qc/recent-folder", desk.folder("V1/V1-001"));
        desk.ui()->btn_mode_qc->click();
        QVERIFY(desk.enter());
        desk.ui()->btn_mode_qc->click();
        // Waits longer than the delay of the restore, so that one still pending would have run by
        // now.
        QTest::qWait(1500);
        QCOMPARE(desk.window->currentFolderPath, desk.folder("V1/V1-002"));

        // Another project: nothing is selected.
        const stQcProjectInfo other = desk.store("质检二", 200, {QcDesk::row("1", "V1", "V1-001", "2", "一")});
        QVERIFY(desk.enter(other.entryTable));
        QTest::qWait(1500);
        QCOMPARE(desk.window->currentFolderPath, desk.folder("V1/V1-002"));
    }

    void exportRowsWithoutEntryId()
    {
        QcDesk desk;
        QVERIFY(desk.enter());
        desk.prompter.answerPath(desk.dir.filePath("rows"));
        desk.ui()->btn_qc_export->click();
        // The path was given without a suffix, so .xlsx is added.
        const QString written = desk.dir.filePath("rows.xlsx");
        QCOMPARE(desk.lastToast(), "导出完成：" + written);
        QCOMPARE(desk.prompter.prompts().last().title, QStringLiteral("保存文件"));
        QCOMPARE(desk.prompter.prompts().last().text, QDir::homePath());
        QCOMPARE(desk.prompter.prompts().last().options, QStringList{"(*.xlsx)"});
        const QJsonArray rows = readBackWorkbook(written).at(0).toObject().value("rows").toArray();
        // The header and the three rows.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).toArray(), (QJsonArray{"案卷档号", "档号", "页数", "题名", "备注"}));
        // With entryId left out each column moves one to the left: 档号 is at 1 and 页数 at 2.
        QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("V1-001"));
        QCOMPARE(rows.at(3).toArray().at(1).toString(), QStringLiteral("V2-001"));
        QCOMPARE(rows.at(3).toArray().at(2).toString(), QStringLiteral("1"));

        // Another suffix is kept and the file is a workbook all the same; a cancel writes nothing.
        desk.prompter.answerPath(desk.dir.filePath("rows.xls"));
        desk.ui()->btn_qc_export->click();
        // openpyxl goes by the suffix: it reads a copy named .xlsx.
        QVERIFY(QFile::copy(desk.dir.filePath("rows.xls"), desk.dir.filePath("copy.xlsx")));
        QCOMPARE(readBackWorkbook(desk.dir.filePath("copy.xlsx")).at(0).toObject().value("rows").toArray().size(), 4);
        const int toasts = desk.prompter.toasts().size();
        // No path is queued for this click, so it counts as a cancelled dialog and must not even
        // show a toast.
        desk.ui()->btn_qc_export->click();
        QCOMPARE(desk.prompter.toasts().size(), toasts);

        // The parent folder doesn't exist, so the file can't be written and the operator must be
        // told.
        desk.prompter.answerPath(desk.dir.filePath("missing/folder/rows.xlsx"));
        desk.ui()->btn_qc_export->click();
        QCOMPARE(desk.lastToast(), QStringLiteral("导出失败"));
    }
};

// Creates the QApplication that the widgets need and runs the private slots in the order of their
// declaration. The include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMainWindowQc)
#include "tst_mainwindow_qc.moc"
