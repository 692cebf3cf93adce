// Entry libraries: creation from templates, rename and delete, each one transaction, checked with
// the sqlite3 shell on the database file; the library page with its list and context menu.
#include "entrytestsupport.h"

#include "entrydatatablewidget.h"
#include "entrymanagedialog.h"
#include "entrymapper.h"

#include <QListView>
#include <QMenu>

// Drives the create, rename and delete dialogs through their widgets and compares the stored rows,
// table names and toasts with literal strings. init builds a new EntryHome before each slot and
// cleanup drops it, so row ids start at 1 and library keys at 1700000000, and the expected
// literals depend on that. One library is one or two rows of t_archive_entry that share an
// entry_id, and each row names a data table of its own. The slots for failed creates and deletes
// break the store first, by a changed template row or a trigger, and compare snapshot() before and
// after the attempt.
class TestEntryLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryHome> m_home;

    QString shell(const QString &sql) const { return m_home->shell(sql); }
    // One line per catalogue, not per library: a library made from a volume template shows up
    // twice, and the order by id puts its type 0 row before its type 1 row.
    QString catalogues() const
    {
        return shell(QStringLiteral("SELECT id, entry_id, name, type, link_table_name FROM t_archive_entry ORDER BY id"));
    }
    // Everything a failed create or delete must leave as it was.
    QString snapshot() const
    {
        // Three subqueries give one line of three parts. group_concat over no rows is NULL, which
        // the shell prints as nothing, so a store without libraries reads "|0|". The last part
        // lists the data tables from sqlite_master, which catches a table left behind by a create
        // that failed halfway.
        return shell(QStringLiteral("SELECT (SELECT group_concat(id || name || entry_id) FROM t_archive_entry), "
                                    "(SELECT count(*) FROM t_archive_entry_column), "
                                    "(SELECT group_concat(name) FROM sqlite_master WHERE name LIKE 'tb_archive_entry_%')"));
    }
    QString keyColumn(const QString &table) const
    {
        return shell(QStringLiteral("SELECT name || ':' || type || ':' || \"notnull\" FROM pragma_table_info('%1') "
                                    "WHERE pk = 1").arg(table));
    }

    // Calls the page's slot directly with a point in place of a real right click. Separators
    // become "-" so that the grouping of the entries is compared too.
    static QStringList menuTexts(EntryManageDialog &page, const QPoint &at)
    {
        page.do_listview_menu_requested(at);
        QStringList texts;
        for (QAction *action : page.contextMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        page.contextMenu()->hide();
        return texts;
    }
    // Requests the menu afresh at the point before choosing, because the page decides by the point
    // which library the entry acts on. The result is false when the entry could not be triggered,
    // so callers wrap it in QVERIFY.
    static bool runMenuEntry(EntryManageDialog &page, const QPoint &at, const QString &entry)
    {
        page.do_listview_menu_requested(at);
        return triggerMenuEntry(page.contextMenu(), entry);
    }
    static QListView *list(EntryManageDialog &page) { return child<QListView>(&page, "listView_entryName"); }
    // visualRect answers in viewport coordinates, the same ones the menu slot receives. The row
    // must exist and the page should be shown first, so that the list has its real size.
    static QPoint rowPoint(EntryManageDialog &page, int row)
    {
        return list(page)->visualRect(list(page)->model()->index(row, 0)).center();
    }
    static QStringList listed(EntryManageDialog &page)
    {
        QStringList names;
        for (int row = 0; row < list(page)->model()->rowCount(); ++row) {
            // Qt::UserRole + 1 carries the library's entry_id beside the displayed name, so a
            // library reads "甲=1700000000". A list that shows the right name over the wrong key
            // fails the comparison.
            const QModelIndex index = list(page)->model()->index(row, 0);
            names << index.data().toString() + QLatin1Char('=') + index.data(Qt::UserRole + 1).toString();
        }
        return names;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<EntryHome>();
        // A failure here makes Qt Test skip the slot, so no test runs on a half-built home.
        QVERIFY(m_home->ready);
    }

    void cleanup() { m_home.reset(); }

    void createDialogForm()
    {
        // The first argument selects the mode, 0 to create and 1 to rename; the second is the
        // library's entry_id, with -1 where there is none yet.
        EntryOptDialog create(0, -1);
        QCOMPARE(create.windowTitle(), QStringLiteral("创建条目"));
        QCOMPARE(child<QPushButton>(&create, "btn_confirm")->text(), QStringLiteral("创建"));
        QVERIFY(!(create.windowFlags() & Qt::WindowContextHelpButtonHint));
        // Only one-document-one-item templates and linked volume templates are offered.
        auto *templates = child<QComboBox>(&create, "comboBox_template");
        QCOMPARE(templates->count(), 2);
        QCOMPARE(templates->itemText(0), volumeTemplate);
        // The item data is the template's id, which ties the chosen text to a row of
        // t_archive_template.
        QCOMPARE(templates->itemData(0).toInt(), 1);
        QCOMPARE(templates->itemText(1), singleTemplate);
    }

    void singleTemplateGivesOneCatalogue()
    {
        QVERIFY(createLibrary(QStringLiteral("一文一件库"), singleTemplate));
        // The table name is put together from the entry_id and the row's own id: 1700000000 and 1
        // give tb_archive_entry_1700000000_1. The id is needed in it because both catalogues of a
        // volume library share one entry_id.
        QCOMPARE(catalogues(), QStringLiteral("1|1700000000|一文一件库|2|tb_archive_entry_1700000000_1"));
        QCOMPARE(shell("SELECT created, creator, status, order_rule IS NULL FROM t_archive_entry"),
                 QStringLiteral("1700000000|0|0|1"));
        // The template's columns, copied with the catalogue as owner.
        QCOMPARE(shell("SELECT group_concat(field_name || field_property, ',') FROM (SELECT * FROM t_archive_entry_column "
                       "WHERE template_id = 1 ORDER BY id)"),
                 shell("SELECT group_concat(field_name || field_property, ',') FROM (SELECT * FROM "
                       "t_archive_template_column WHERE template_id = 3 ORDER BY id)"));
        // DISTINCT folds the rows into one line only if every copied column has the same status
        // and creation time, so a single odd row would add a second line.
        QCOMPARE(shell("SELECT DISTINCT status || ':' || created FROM t_archive_entry_column"), QStringLiteral("0:1700000000"));
        QCOMPARE(keyColumn(QStringLiteral("tb_archive_entry_1700000000_1")), QStringLiteral("DH:TEXT:1"));
        // One TEXT column per column, by order.
        QCOMPARE(shellColumns(m_home->home.dbPath(), QStringLiteral("tb_archive_entry_1700000000_1")),
                 shell("SELECT group_concat(field_name, ',') FROM (SELECT * FROM t_archive_template_column "
                       "WHERE template_id = 3 ORDER BY \"order\", id)"));
    }

    void volumeTemplateGivesTwoCatalogues()
    {
        QVERIFY(createLibrary(QStringLiteral("传统库"), volumeTemplate));
        // Both rows carry the same entry_id and name; type 0 is the volume catalogue and type 1
        // the in-volume one. Their ids 1 and 2 keep the two table names apart.
        QCOMPARE(catalogues(), QStringLiteral("1|1700000000|传统库|0|tb_archive_entry_1700000000_1\n"
                                              "2|1700000000|传统库|1|tb_archive_entry_1700000000_2"));
        QCOMPARE(shell("SELECT template_id, count(*) FROM t_archive_entry_column GROUP BY template_id"),
                 QStringLiteral("1|18\n2|18"));
        QCOMPARE(keyColumn(QStringLiteral("tb_archive_entry_1700000000_1")), QStringLiteral("DH:TEXT:1"));
        QCOMPARE(keyColumn(QStringLiteral("tb_archive_entry_1700000000_2")), QStringLiteral("DH:TEXT:1"));
        // The templates stay as they were.
        QCOMPARE(shell("SELECT count(*) FROM t_archive_template_column"), QStringLiteral("53"));
    }

    // breakIt is SQL run before the attempt, and an empty one means the name itself is the fault.
    // An empty toast means that no message is expected.
    void failedCreateChangesNothing_data()
    {
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("toast");
        QTest::newRow("linked template missing")
            << "UPDATE t_archive_template SET link_table_id = 99 WHERE id = 1" << volumeTemplate << "字段为空";
        // Two key columns make the data table's creation fail: rolled back, without a message.
        QTest::newRow("two archive-number columns")
            << "UPDATE t_archive_template_column SET field_property = 2 WHERE id = 19" << volumeTemplate << "";
        QTest::newRow("name in use") << "" << singleTemplate << "旧库已存在";
    }

    // Runs once per data row: store one library, apply the break, try to create, compare, then
    // retry in the same dialog.
    void failedCreateChangesNothing()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, templateName);
        QFETCH(QString, toast);
        // Gives the snapshot some content to lose, and also provides the name that the "name in
        // use" row collides with.
        QVERIFY(createLibrary(QStringLiteral("旧库"), singleTemplate));
        if (!breakIt.isEmpty())
            QCOMPARE(shell(breakIt), QString());
        const QString before = snapshot();
        // Drops what the setup recorded, so the toast read below belongs to the attempt under
        // test.
        m_home->prompter.clear();

        EntryOptDialog dialog(0, -1);
        // With no break the taken name 旧库 is entered to provoke the clash. With a break the name
        // is a free one, so that only the broken template can stop the create.
        setText(&dialog, "edit_entryName", breakIt.isEmpty() ? QStringLiteral("旧库") : QStringLiteral("新库"));
        auto *templates = child<QComboBox>(&dialog, "comboBox_template");
        templates->setCurrentIndex(templates->findText(templateName));
        click(&dialog, "btn_confirm");
        // Rejected is 0, which is also a QDialog's result before it is closed. The check therefore
        // says that the dialog was not accepted, not that it was dismissed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(snapshot(), before);
        QCOMPARE(m_home->lastToast(), toast);
        if (!toast.isEmpty())
            QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));

        // The dialog stays usable: a retry with a good template works.
        templates->setCurrentIndex(templates->findText(singleTemplate));
        // The retry needs a name not yet in use, and the single template is unaffected by either
        // break. Success here also shows that the failed attempt left no transaction open that
        // would block the next one.
        setText(&dialog, "edit_entryName", QStringLiteral("再试"));
        click(&dialog, "btn_confirm");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(shell("SELECT count(*) FROM t_archive_entry WHERE name = '再试'"), QStringLiteral("1"));
    }

    void twoLibrariesInOneSecondGetTwoKeys()
    {
        QVERIFY(createLibrary(QStringLiteral("甲"), singleTemplate));
        QVERIFY(createLibrary(QStringLiteral("乙"), volumeTemplate));
        QVERIFY(createLibrary(QStringLiteral("丙"), singleTemplate));
        // The fixture's clock stands still, so a key already in use is moved on by one: 甲 gets
        // 1700000000, 乙 gets 1700000001 for both of its rows, and 丙 gets 1700000002. Without this,
        // deleting or renaming by entry_id would hit two libraries at once.
        QCOMPARE(shell("SELECT name, entry_id, id FROM t_archive_entry ORDER BY id"),
                 QStringLiteral("甲|1700000000|1\n乙|1700000001|2\n乙|1700000001|3\n丙|1700000002|4"));
        // The mapper answers per library, not per row: four catalogue rows make three entries.
        QCOMPARE(EntryMapper::instance()->getAllEntryInfo().size(), 3);
    }

    void renameWritesEveryCatalogue()
    {
        QVERIFY(createLibrary(QStringLiteral("传统库"), volumeTemplate));
        QVERIFY(createLibrary(QStringLiteral("其他"), singleTemplate));
        // In rename mode the dialog is given the shared entry_id, not a row id, since the new name
        // has to reach each catalogue of the library.
        EntryOptDialog rename(1, 1700000000);
        QCOMPARE(rename.windowTitle(), QStringLiteral("重命名条目"));
        QCOMPARE(child<QLineEdit>(&rename, "edit_entryName")->text(), QStringLiteral("传统库"));
        // The dialog is never shown, so isVisible() would be false for every child. isHidden() is
        // true only for a widget that was hidden explicitly.
        QVERIFY(child<QComboBox>(&rename, "comboBox_template")->isHidden());
        QCOMPARE(child<QPushButton>(&rename, "btn_confirm")->text(), QStringLiteral("保存"));

        // Another library's name is refused; the library's own name is not.
        setText(&rename, "edit_entryName", QStringLiteral("其他"));
        click(&rename, "btn_confirm");
        QCOMPARE(rename.result(), int(QDialog::Rejected));
        QCOMPARE(m_home->lastToast(), QStringLiteral("其他已存在"));
        // The duplicate check has to leave out the library being renamed, otherwise saving with
        // the name unchanged would be refused.
        setText(&rename, "edit_entryName", QStringLiteral("传统库"));
        click(&rename, "btn_confirm");
        QCOMPARE(rename.result(), int(QDialog::Accepted));

        EntryOptDialog again(1, 1700000000);
        setText(&again, "edit_entryName", QStringLiteral("新名"));
        click(&again, "btn_confirm");
        QCOMPARE(again.result(), int(QDialog::Accepted));
        // Both rows take the name and the modification stamp, while their types 0 and 1 stay. A
        // rename that reached one row only would split the library into two names under one key.
        QCOMPARE(shell("SELECT id, name, type, modified, modifier FROM t_archive_entry WHERE entry_id = 1700000000"),
                 QStringLiteral("1|新名|0|1700000000|0\n2|新名|1|1700000000|0"));
    }

    void failedRenameKeepsBothNames()
    {
        QVERIFY(createLibrary(QStringLiteral("传统库"), volumeTemplate));
        // The in-volume catalogue refuses to be written.
        QCOMPARE(shell("CREATE TRIGGER refuse BEFORE UPDATE ON t_archive_entry WHEN NEW.id = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 QString());
        EntryOptDialog rename(1, 1700000000);
        setText(&rename, "edit_entryName", QStringLiteral("新名"));
        click(&rename, "btn_confirm");
        // The refused row is one of two, so whatever was written to the other has to be rolled
        // back as well; the names read at the end show both as they were.
        QCOMPARE(rename.result(), int(QDialog::Rejected));
        QCOMPARE(m_home->lastToast(), QStringLiteral("重命名条目失败"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        QCOMPARE(shell("SELECT group_concat(name) FROM t_archive_entry"), QStringLiteral("传统库,传统库"));
    }

    void pageListsAndDeletes()
    {
        QVERIFY(createLibrary(QStringLiteral("甲"), volumeTemplate));
        QVERIFY(createLibrary(QStringLiteral("乙"), singleTemplate));
        EntryManageDialog page;
        // Shown so that the list gets its real size; the row points and the point below the rows
        // are computed from it.
        page.show();
        QVERIFY(!(page.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(listed(page), QStringList({"甲=1700000000", "乙=1700000001"}));
        // -1 stands for no library chosen; filling the list does not select one.
        QCOMPARE(page.currentEntryId(), qint64(-1));

        QCOMPARE(menuTexts(page, rowPoint(page, 0)), QStringList({"新增", "重命名", "删除", "-", "刷新"}));
        // Two pixels above the lower edge of the viewport lies beneath the two rows, so the point
        // hits none and the menu leaves out the entries that need a library.
        const QPoint below(5, list(page)->viewport()->height() - 2);
        QCOMPARE(menuTexts(page, below), QStringList({"新增", "-", "刷新"}));

        // A click shows the library in the pane.
        list(page)->clicked(list(page)->model()->index(1, 0));
        // Emitting clicked() reaches the page's handler without a mouse event. From here on 乙 is
        // the current library, which the deletes below rely on.
        QCOMPARE(page.currentEntryId(), qint64(1700000001));
        QCOMPARE(page.dataPane()->entryId(), qint64(1700000001));

        // Cancelling the question changes nothing.
        m_home->prompter.answerQuestion(QMessageBox::Cancel);
        // The menu is opened on row 0 while 乙 from row 1 is current. The question names 甲, so the
        // row under the pointer is the target and not the current library.
        QVERIFY(runMenuEntry(page, rowPoint(page, 0), QStringLiteral("删除")));
        QCOMPARE(m_home->prompter.prompts().last().title, QStringLiteral("删除条目"));
        QCOMPARE(m_home->prompter.prompts().last().text, QStringLiteral("是否确认删除条目：甲 ？"));
        // Three rows are two for 甲 and one for 乙.
        QCOMPARE(shell("SELECT count(*) FROM t_archive_entry"), QStringLiteral("3"));

        // Confirmed: both data tables and every column row of the library go; its template stays.
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        QVERIFY(runMenuEntry(page, rowPoint(page, 0), QStringLiteral("删除")));
        QCOMPARE(catalogues(), QStringLiteral("3|1700000001|乙|2|tb_archive_entry_1700000001_3"));
        QCOMPARE(shell("SELECT DISTINCT template_id FROM t_archive_entry_column"), QStringLiteral("3"));
        QCOMPARE(shell("SELECT group_concat(name) FROM sqlite_master WHERE name LIKE 'tb_archive_entry_%'"),
                 QStringLiteral("tb_archive_entry_1700000001_3"));
        QCOMPARE(shell("SELECT count(*) FROM t_archive_template_column"), QStringLiteral("53"));
        // Objects given to deleteLater() are destroyed only when their deferred events are
        // delivered, and the test does not return to an event loop. Delivering them here lets the
        // page be checked in its settled state.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(listed(page), QStringList({"乙=1700000001"}));
        // 乙 has moved from row 1 to row 0 and is still current, so the page keeps its choice by
        // key and not by row number.
        QCOMPARE(page.currentEntryId(), qint64(1700000001));
    }

    void deleteSurvivesMissingTableAndRollsBackFailure()
    {
        QVERIFY(createLibrary(QStringLiteral("甲"), volumeTemplate));
        EntryManageDialog page;
        page.show();
        // A failing column delete keeps everything: the data tables too.
        QCOMPARE(shell("CREATE TRIGGER refuse BEFORE DELETE ON t_archive_entry BEGIN SELECT RAISE(ABORT, 'no'); END"),
                 QString());
        // Taken after the trigger exists, so the comparison covers the delete alone. The trigger's
        // name does not match the table pattern and would not show in it anyway.
        const QString before = snapshot();
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        QVERIFY(runMenuEntry(page, rowPoint(page, 0), QStringLiteral("删除")));
        QCOMPARE(m_home->lastToast(), QStringLiteral("删除条目信息失败"));
        QCOMPARE(snapshot(), before);

        // A data table that is gone already does not stop the delete.
        QCOMPARE(shell("DROP TRIGGER refuse; DROP TABLE tb_archive_entry_1700000000_2"), QString());
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        QVERIFY(runMenuEntry(page, rowPoint(page, 0), QStringLiteral("删除")));
        // No catalogue, no column row and no data table are left: two empty parts around the count
        // 0.
        QCOMPARE(snapshot(), QStringLiteral("|0|"));
    }

    void pageCreatesAndRenamesThroughTheDialog()
    {
        EntryManageDialog page;
        page.show();
        // The answer is registered before the menu entry is run, because a modal dialog holds up
        // the caller until it is closed. The returned flag is checked afterwards to prove that the
        // dialog really appeared.
        auto created = answerModal<EntryOptDialog>([](EntryOptDialog *d) {
            setText(d, "edit_entryName", QStringLiteral("新库"));
            click(d, "btn_confirm");
        });
        // The list is still empty, so this point lies on no row, and creating has to work from
        // there as well.
        QVERIFY(runMenuEntry(page, QPoint(5, 5), QStringLiteral("新增")));
        QVERIFY(*created);
        QCOMPARE(listed(page), QStringList({"新库=1700000000"}));

        auto renamed = answerModal<EntryOptDialog>([](EntryOptDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("重命名条目"));
            setText(d, "edit_entryName", QStringLiteral("改名"));
            click(d, "btn_confirm");
        });
        // The signal is emitted directly; a double click on a library opens the same dialog in
        // rename mode.
        list(page)->doubleClicked(list(page)->model()->index(0, 0));
        QVERIFY(*renamed);
        QCOMPARE(listed(page), QStringList({"改名=1700000000"}));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its generated moc code is included after it; without
// that include the slots would have no meta-object to be found by.
QTEST_MAIN(TestEntryLibrary)
#include "tst_entrylibrary.moc"
