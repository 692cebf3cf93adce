// The dictionary manager and its item form, as a window of its own and as a page of another
// widget, on a seeded database file checked with the sqlite3 shell.
#include "cataloguetestsupport.h"

#include "dictdialog.h"
#include "dictoptdialog.h"
#include "dicttypetreemodel.h"

#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

// Drives a DictDialog and the DictOptDialog it opens through their slots and child widgets, then
// compares the lists, the toasts and the t_dict rows. A global data row makes each test run once
// with the manager as a window and once as a page. init builds a new CatalogueHome for each run,
// the test creates its manager with newManager, and cleanup drops the host and then the home.
// Answers to modal forms and questions have to be set before the slot that asks, because that slot
// returns only after the answer.
class TestDictDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogueHome> m_home;
    // The fixture owns the host, so it outlives the manager, which is a local of the test. A
    // manager destroyed first leaves its parent's child list, so the host does not delete it
    // again.
    std::unique_ptr<QWidget> m_host;

    // The dictionary manager as the data row asks for it: a window, or a page of a host widget.
    std::unique_ptr<DictDialog> newManager()
    {
        QFETCH_GLOBAL(bool, embedded);
        // The window run gets a host too, only without a child. A second call in one test destroys
        // the earlier host, and with it a page manager still in use, so take one manager per test.
        m_host = std::make_unique<QWidget>();
        auto manager = std::make_unique<DictDialog>(embedded ? m_host.get() : nullptr);
        return manager;
    }

    static QTableView *list(DictDialog &d) { return child<QTableView>(&d, "tv_dict_list"); }
    static QTreeView *tree(DictDialog &d) { return child<QTreeView>(&d, "tv_dict_type_list"); }

    // Reads the display texts in row order from the model, not the view, so a hidden column can be
    // read as well. The model is fetched on each call and stays right if the dialog has set
    // another one.
    static QStringList column(DictDialog &d, int section)
    {
        QStringList texts;
        QAbstractItemModel *model = list(d)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, section).data().toString();
        return texts;
    }

    // Counts only the top-level rows of the tree, one for each dictionary type.
    static QStringList types(DictDialog &d)
    {
        QStringList texts;
        QAbstractItemModel *model = tree(d)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    }

    // Makes the first row with this name in column 2 the current one, which edit, delete and the
    // state buttons act on. A failed QVERIFY2 returns from this helper only; the calling test goes
    // on.
    static void selectRowOf(DictDialog &d, const QString &name)
    {
        const int row = column(d, 2).indexOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        list(d)->setCurrentIndex(list(d)->model()->index(row, 2));
    }

    // Runs the manager's add or edit with the form filled in; the form's title comes back.
    static QString fillForm(const std::function<void()> &open, const QString &type, const QString &name,
                            const QString &value)
    {
        QString title;
        // Set up before open(), since open() blocks in the form until it closes. The title is
        // captured by reference and so is filled in by the time open() returns.
        answerModal<DictOptDialog>([&](DictOptDialog *form) {
            title = form->windowTitle();
            // A null QString() keeps the type the form came up with. An empty string that is not
            // null would be typed in and clear the field.
            if (!type.isNull())
                setText(form, "edt_type_name", type);
            setText(form, "edt_name", name);
            setText(form, "edt_value", value);
            click(form, "btn_save");
        });
        open();
        return title;
    }

    // Joins type, value, block_up and order of an item, for example 密级|HX|0|0. Only rows with
    // status 0 count, so an empty result means that no active item has the name. A NULL in one of
    // the four columns would also empty the whole text, as || with NULL gives NULL in SQL.
    QString storedItem(const QString &name) const
    {
        return m_home->shell(QStringLiteral("SELECT type_name || '|' || value || '|' || block_up || '|' || \"order\" "
                                            "FROM t_dict WHERE name = '%1' AND status = 0").arg(name));
    }

private slots:
    // QTest takes this table as global data and combines it with a test's own rows: the seven rows
    // of duplicatesRefused give fourteen runs.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("window") << false;
        QTest::newRow("page") << true;
    }

    void init()
    {
        m_home = std::make_unique<CatalogueHome>();
        // A failure in init makes QTest skip the test function, so no test body runs on a home
        // that is not ready.
        QVERIFY(m_home->ready);
    }

    void cleanup()
    {
        // The manager is already gone here, being a local of the test. The host goes before the
        // home so that no widget is left when the home is destroyed.
        m_host.reset();
        m_home.reset();
    }

    void seedTypesAndItems()
    {
        auto d = newManager();
        QFETCH_GLOBAL(bool, embedded);
        // A parent alone does not make a page: a widget with a window or dialog flag stays a
        // window even inside a parent. The check therefore covers the flags as well.
        QCOMPARE(d->isWindow(), !embedded);
        QCOMPARE(d->windowTitle(), QStringLiteral("数据字典管理"));
        // The hint is a mask of the minimize and the maximize bit, so this passes only if both are
        // off.
        if (!embedded)
            QVERIFY(!(d->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(types(*d), QStringList({"保管期限", "密级"}));
        QCOMPARE(tree(*d)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("字典名称"));
        QCOMPARE(d->currentTypeName(), QStringLiteral("保管期限"));
        QCOMPARE(tree(*d)->currentIndex().row(), 0);
        QCOMPARE(column(*d, 1).size(), 9);
        // Column 0 holds the row id. It is hidden in the view but still read through the model at
        // the end of this test.
        QVERIFY(list(*d)->isColumnHidden(0));
        QCOMPARE(list(*d)->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("编码"));
        // The set drops repeats, so equality with a set of one text means that every listed item
        // is in use.
        QCOMPARE(column(*d, 4).toSet(), QSet<QString>({"使用中"}));

        // Emitting the signal runs the connected slots without a mouse event, and row 1 is the
        // second type, 密级. The emission itself does not move the tree's current index.
        tree(*d)->clicked(tree(*d)->model()->index(1, 0));
        QCOMPARE(d->currentTypeName(), QStringLiteral("密级"));
        QCOMPARE(column(*d, 2), QStringList({"公开", "内部", "秘密", "机密", "绝密"}));
        QCOMPARE(column(*d, 0).first(), m_home->shell(QStringLiteral("SELECT id FROM t_dict WHERE name = '公开'")));
    }

    // Escape closes the window, never the page inside its host.
    void escape()
    {
        QFETCH_GLOBAL(bool, embedded);
        auto d = newManager();
        // Showing the host shows the page in it. Without this the page would be invisible from the
        // start, and the last check would say nothing about the key.
        QWidget *shown = embedded ? m_host.get() : static_cast<QWidget *>(d.get());
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTest::keyClick(d.get(), Qt::Key_Escape);
        // One comparison serves both rows: visible must be false for the window and true for the
        // page.
        QCOMPARE(d->isVisible(), embedded);
    }

    void emptyDictionary()
    {
        // The rows go before the manager is created, because it fills its tree and list on
        // construction.
        QVERIFY(SqliteTool::exec(QStringLiteral("DELETE FROM t_dict")));
        auto d = newManager();
        QCOMPARE(tree(*d)->model()->rowCount(), 0);
        QVERIFY(d->currentTypeName().isEmpty());
        QCOMPARE(list(*d)->model()->rowCount(), 0);
        // A marker that differs from the expected empty text, so the later check also fails if the
        // form never opened.
        QString typeShown = QStringLiteral("unset");
        answerModal<DictOptDialog>([&](DictOptDialog *form) {
            typeShown = child<QLineEdit>(form, "edt_type_name")->text();
            setText(form, "edt_name", QStringLiteral("甲"));
            setText(form, "edt_value", QStringLiteral("A"));
            click(form, "btn_save");
            // A refused save has to leave the form open with its input. The macro returns from the
            // lambda only, so the checks after the slot still run.
            QVERIFY(form->isVisible());
        });
        d->on_btn_add_clicked();
        QVERIFY(typeShown.isEmpty());
        QCOMPARE(m_home->lastToast(), QStringLiteral("数据字典类型名称不能为空"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        QCOMPARE(m_home->shell(QStringLiteral("SELECT count(*) FROM t_dict")), QStringLiteral("0"));
    }

    void addAndEdit()
    {
        auto d = newManager();
        tree(*d)->clicked(tree(*d)->model()->index(1, 0));
        // Texts are trimmed; a new item comes first (order 0 before the seed orders).
        QCOMPARE(fillForm([&] { d->on_btn_add_clicked(); }, QString(), QStringLiteral("  核心 "), QStringLiteral(" HX ")),
                 QStringLiteral("添加数据字典"));
        QCOMPARE(m_home->lastToast(), QStringLiteral("保存成功"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#0000FF"));
        // The stored name and code have lost their blanks: " HX " became HX. The item starts
        // enabled (block_up 0) and with order 0.
        QCOMPARE(storedItem(QStringLiteral("核心")), QStringLiteral("密级|HX|0|0"));
        QCOMPARE(column(*d, 2).first(), QStringLiteral("核心"));

        // Editing without a change saves: the item's own row is no duplicate.
        selectRowOf(*d, QStringLiteral("核心"));
        QCOMPARE(fillForm([&] { d->on_btn_edit_clicked(); }, QString(), QStringLiteral("核心"), QStringLiteral("HX")),
                 QStringLiteral("修改数据字典"));
        QCOMPARE(m_home->lastToast(), QStringLiteral("保存成功"));

        // A type typed in the form shows in the tree after the save; the list keeps its type.
        selectRowOf(*d, QStringLiteral("核心"));
        // A double click opens the same form as the edit button. The blanks around the new type
        // are typed on purpose and must be gone in the stored row.
        fillForm([&] { d->on_tv_dict_list_doubleClicked(list(*d)->currentIndex()); }, QStringLiteral(" 载体 "),
                 QStringLiteral("核心"), QStringLiteral("HX"));
        QCOMPARE(storedItem(QStringLiteral("核心")), QStringLiteral("载体|HX|0|0"));
        QCOMPARE(types(*d), QStringList({"保管期限", "密级", "载体"}));
        // The save moved the item to another type, yet the list stays on 密级, so the item has to
        // vanish from it.
        QCOMPARE(d->currentTypeName(), QStringLiteral("密级"));
        QVERIFY(!column(*d, 2).contains(QStringLiteral("核心")));
        fillForm([&] { d->on_btn_add_clicked(); }, QStringLiteral("新类"), QStringLiteral("一"), QStringLiteral("1"));
        QVERIFY(types(*d).contains(QStringLiteral("新类")));
        // Five is the seeded number for 密级: 核心 was moved to 载体, and 一 was stored under 新类.
        QCOMPARE(column(*d, 2).size(), 5);

        // The form shows the stored texts of the item edited.
        selectRowOf(*d, QStringLiteral("秘密"));
        QString shownName;
        QString shownValue;
        answerModal<DictOptDialog>([&](DictOptDialog *form) {
            shownName = child<QLineEdit>(form, "edt_name")->text();
            shownValue = child<QLineEdit>(form, "edt_value")->text();
            QCOMPARE(child<QPushButton>(form, "btn_save")->property("state").toString(), QStringLiteral("ok"));
            // The object name is spelled btn_canncel in the form, and the lookup by name needs
            // exactly that spelling.
            QCOMPARE(child<QPushButton>(form, "btn_canncel")->property("state").toString(), QStringLiteral("cancel"));
            QVERIFY(!(form->windowFlags() & Qt::WindowContextHelpButtonHint));
            click(form, "btn_canncel");
        });
        d->on_btn_edit_clicked();
        QCOMPARE(shownName, QStringLiteral("秘密"));
        // The expected code is read from the database, which ties the form to the stored row
        // instead of a literal repeated here.
        QCOMPARE(shownValue, m_home->shell(QStringLiteral("SELECT value FROM t_dict WHERE name = '秘密'")));
    }

    // Duplicates are found on the trimmed texts, within the type, disabled items included.
    void duplicatesRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The object name of the field that must hold the focus after the refusal, so the user
        // lands on the input to correct.
        QTest::addColumn<QString>("focused");
        QTest::newRow("empty name") << "密级" << " " << "X" << "数据字典值不能为空" << "edt_name";
        QTest::newRow("empty value") << "密级" << "新" << "  " << "数据字典编码不能为空" << "edt_value";
        QTest::newRow("empty type") << " " << "新" << "X" << "数据字典类型名称不能为空" << "edt_type_name";
        QTest::newRow("name with spaces") << "密级" << " 内部 " << "X" << "存在相同的字典值, 不允许保存" << "edt_name";
        QTest::newRow("disabled name") << "密级" << "绝密" << "X" << "存在相同的字典值, 不允许保存" << "edt_name";
        // The name is new, so only the code check can refuse this row. UM must therefore be a code
        // stored under 密级.
        QTest::newRow("disabled value") << "密级" << "新" << "UM" << "存在相同的字典编码, 不允许保存" << "edt_value";
        // Blanks stand before the type and after the code. Both have to be trimmed before the
        // comparison, or the duplicate would be missed.
        QTest::newRow("value") << " 密级" << "新" << "MM " << "存在相同的字典编码, 不允许保存" << "edt_value";
    }

    void duplicatesRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        // Disables one item before the form is used, so the rows with "disabled" in their name
        // test against an item that is no longer in use.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_dict SET block_up = 1 WHERE name = '绝密'")));
        const QString before = m_home->shell(QStringLiteral("SELECT count(*) FROM t_dict"));
        DictOptDialog form(0, QStringLiteral("密级"), false);
        form.show();
        setText(&form, "edt_type_name", type);
        setText(&form, "edt_name", name);
        setText(&form, "edt_value", value);
        form.on_btn_save_clicked();
        QCOMPARE(m_home->lastToast(), message);
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        // focusWidget() gives the child that last took the focus within the form, so the check
        // does not depend on the window being active.
        QCOMPARE(form.focusWidget()->objectName(), focused);
        // A dialog's result starts as Rejected, so this shows that the refused save did not accept
        // the form.
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(m_home->shell(QStringLiteral("SELECT count(*) FROM t_dict")), before);
        // The same texts under another type are no duplicates.
        setText(&form, "edt_type_name", QStringLiteral("别的"));
        // Another type cannot cure an empty name or code, so those two rows stop here. The "empty
        // type" row goes on, as its type is now filled in.
        if (!name.trimmed().isEmpty() && !value.trimmed().isEmpty()) {
            form.on_btn_save_clicked();
            QCOMPARE(m_home->lastToast(), QStringLiteral("保存成功"));
        }
    }

    void deleteAndBlock()
    {
        auto d = newManager();
        tree(*d)->clicked(tree(*d)->model()->index(1, 0));
        selectRowOf(*d, QStringLiteral("内部"));
        // The answer is queued before the slot runs, as the question is asked and answered inside
        // it. The cancelled delete keeps the current row, so the next one needs no new selection.
        m_home->prompter.answerQuestion(QMessageBox::Cancel);
        d->on_btn_del_clicked();
        QCOMPARE(m_home->prompter.prompts().last().title, QStringLiteral("提示"));
        QCOMPARE(m_home->prompter.prompts().last().text, QStringLiteral("确定删除元数据：内部"));
        QVERIFY(!storedItem(QStringLiteral("内部")).isEmpty());

        m_home->prompter.answerQuestion(QMessageBox::Ok);
        d->on_btn_del_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("删除元数据成功"));
        // storedItem looks at status 0 only, so this holds whether the row was removed or merely
        // marked.
        QVERIFY(storedItem(QStringLiteral("内部")).isEmpty());
        QCOMPARE(column(*d, 2), QStringList({"公开", "秘密", "机密", "绝密"}));

        selectRowOf(*d, QStringLiteral("机密"));
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        d->on_btn_stop_clicked();
        QCOMPARE(m_home->prompter.prompts().last().text, QStringLiteral("确定【停用】元数据：机密"));
        QCOMPARE(m_home->lastToast(), QStringLiteral("元数据状态变更成功"));
        // Section 2 counts from zero and is the third field, block_up: 密级|code|1|order gives 1.
        QCOMPARE(storedItem(QStringLiteral("机密")).section('|', 2, 2), QStringLiteral("1"));
        // Finds the row by name in column 2 and reads the state in the same row of column 4.
        QCOMPARE(column(*d, 4).at(column(*d, 2).indexOf(QStringLiteral("机密"))), QStringLiteral("停用"));

        selectRowOf(*d, QStringLiteral("机密"));
        m_home->prompter.answerQuestion(QMessageBox::Cancel);
        d->on_btn_start_clicked();
        QCOMPARE(m_home->prompter.prompts().last().text, QStringLiteral("确定【启用】元数据：机密"));
        QCOMPARE(storedItem(QStringLiteral("机密")).section('|', 2, 2), QStringLiteral("1"));
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        d->on_btn_start_clicked();
        QCOMPARE(storedItem(QStringLiteral("机密")).section('|', 2, 2), QStringLiteral("0"));

        // Deleting the last items of a type takes the type out of the tree; the list stays on it.
        QVERIFY(SqliteTool::exec(QStringLiteral("DELETE FROM t_dict WHERE type_name = '密级' AND name != '公开'")));
        // The rows were deleted behind the dialog's back, so the type is clicked again to reload
        // the list before a row is chosen.
        tree(*d)->clicked(tree(*d)->model()->index(1, 0));
        selectRowOf(*d, QStringLiteral("公开"));
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        d->on_btn_del_clicked();
        QCOMPARE(types(*d), QStringList({"保管期限"}));
        QCOMPARE(d->currentTypeName(), QStringLiteral("密级"));
        QCOMPARE(list(*d)->model()->rowCount(), 0);
        // Each queued answer must have been used. One left over would mean that a question was not
        // asked.
        QCOMPARE(m_home->prompter.unanswered(), 0);
    }

    void noCurrentRow()
    {
        auto d = newManager();
        // Counted first, so the end of the test can show that a slot without a current row asks
        // nothing. A new manager lists items but has no current one.
        const int prompts = m_home->prompter.prompts().size();
        d->on_btn_edit_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请选择需要修改的元数据"));
        d->on_btn_del_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请选择需要删除的元数据"));
        d->on_btn_start_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请选择需要更改状态的元数据"));
        d->on_btn_stop_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请选择需要更改状态的元数据"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        QCOMPARE(m_home->prompter.prompts().size(), prompts);
    }

    void contextMenu()
    {
        auto d = newManager();
        QWidget *shown = d->isWindow() ? static_cast<QWidget *>(d.get()) : m_host.get();
        // The fixed size leaves free space under the nine rows of the first type, which the click
        // below the last row needs.
        shown->resize(848, 544);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QMenu *menu = d->contextMenu();
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << action->text();
        // The empty text is the separator. It counts as an action, so 停用 has index 4.
        QCOMPARE(entries, QStringList({"修改", "删除", "", "启用", "停用"}));

        // Below the last row: no menu.
        d->do_tv_dict_list_menu_requested(QPoint(5, list(*d)->viewport()->height() - 2));
        QVERIFY(!menu->isVisible());
        const QRect second = list(*d)->visualRect(list(*d)->model()->index(1, 2));
        d->do_tv_dict_list_menu_requested(second.center());
        // The menu is checked after the slot has returned, so it must open without blocking.
        // Running it modally would hang the test here.
        QVERIFY(menu->isVisible());
        menu->hide();

        // The entries act on the current row like the buttons.
        selectRowOf(*d, column(*d, 2).at(1));
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        // Triggers the action directly without opening the menu, so the row to act on comes from
        // the selection above, not from a click position.
        menu->actions().at(4)->trigger();
        QCOMPARE(m_home->lastToast(), QStringLiteral("元数据状态变更成功"));
        QCOMPARE(column(*d, 4).at(1), QStringLiteral("停用"));
        shown->hide();
    }
};

// Generates main() with a QApplication. The moc output is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestDictDialog)
#include "tst_dictdialog.moc"
