// Archive templates: the create, edit and copy form, and the template manager with its tree,
// context menu, links and column table, on a seeded database file checked with the sqlite3 shell.
#include "cataloguetestsupport.h"

#include "archivetempdialog.h"
#include "templatecolumnoptdialog.h"
#include "templatecolumntablemodel.h"
#include "templateoptdialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

// Drives the template form and the template manager as a user would and then compares two views of
// the outcome: what the widgets show and what a separate sqlite3 shell reads from the database
// file. Each test gets a fresh CatalogueHome from init(), which supplies the seeded data, the last
// toast and the scripted prompt answers, and cleanup() drops it again. The seed holds template 1
// (volume, linked to 2), template 2 (in-volume) and template 3 (one document, one item). Column
// tests add a small template 4 first, whose three columns give every expected string. Answers to
// prompts and modal forms must be set up before the action that opens them.
class TestTemplateDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogueHome> m_home;

    // Needs m_home, so it works between init() and cleanup(). Reading through the shell shows what
    // really reached the file, not what a dialog still holds in memory.
    QString shell(const QString &sql) const { return m_home->shell(sql); }

    // Template 4 "小模板" (one document, one item) with the columns A (archive number), B (page
    // count) and C (hidden), in this order.
    static void makeSmallTemplate()
    {
        // Type 2 and link 0 put the template at the top level of the tree, with no child and no
        // parent.
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_template (id, name, type, mode, link_table_id, \"order\", status) "
                                        "VALUES (4, '小模板', 2, 0, 0, 4, 0)"));
        // In smallColumns() form these rows read "A=200,B=300,C=011". A has property 2, B has
        // property 3, and C has none but sets multi_line and field_code. Changing a value here
        // changes the expected strings in the toggle and move tests.
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_template_column (id, template_id, field_name, display_label, "
                                        "show_mode, multi_line, field_code, field_property, \"order\", fill_size, status) VALUES "
                                        "(101, 4, 'A', '甲', 1, 0, 0, 2, 1, 0, 0), (102, 4, 'B', '乙', 1, 0, 0, 3, 2, 0, 0), "
                                        "(103, 4, 'C', '丙', 0, 1, 1, 0, 3, 0, 0)"));
    }

    // Field name and property of template 4's columns in their order, as the file holds them.
    QString smallColumns() const
    {
        // The inner SELECT sorts first so that group_concat joins the rows in column order. The
        // three digits after "=" are field_property, multi_line and field_code: "A=301" is
        // property 3, not multi-line, field_code set.
        return shell(QStringLiteral("SELECT group_concat(field_name || '=' || field_property || multi_line || field_code, ',') "
                                    "FROM (SELECT * FROM t_archive_template_column WHERE template_id = 4 "
                                    "ORDER BY \"order\", id)"));
    }

    // The views are found by object name, so renaming them in the form breaks the tests that use
    // these helpers.
    static QTreeView *tree(ArchiveTempDialog &d) { return child<QTreeView>(&d, "tv_template_list"); }
    static QTableView *table(ArchiveTempDialog &d) { return child<QTableView>(&d, "tb_columns_list"); }

    // The tree as "name(child, ...)" per top-level row.
    static QStringList treeShape(ArchiveTempDialog &d)
    {
        // Walks two levels, which is as deep as a linked in-volume template sits. A row without
        // children gets no brackets, so a volume whose link is not shown reads as its bare name.
        QStringList rows;
        QAbstractItemModel *model = tree(d)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            QString text = top.data().toString();
            QStringList children;
            for (int c = 0; c < model->rowCount(top); ++c)
                children << model->index(c, 0, top).data().toString();
            if (!children.isEmpty())
                text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
            rows << text;
        }
        return rows;
    }

    static QModelIndex treeRow(ArchiveTempDialog &d, const QString &name)
    {
        // Searches recursively, so a nested in-volume template is found as well as a top-level
        // one. The search stops at the first hit: with the same template under two volumes, the
        // upper one is returned. No hit gives an invalid index.
        QAbstractItemModel *model = tree(d)->model();
        const QModelIndexList found =
            model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    static QStringList menuTexts(ArchiveTempDialog &d)
    {
        // A separator has an empty text, which is why the expected lists contain "".
        QStringList texts;
        for (QAction *action : d.contextMenu()->actions())
            texts << action->text();
        return texts;
    }

    // Opens the tree's menu on a row (or on empty space for an empty name) and runs an entry.
    static bool runMenuEntry(ArchiveTempDialog &d, const QString &row, const QString &entry)
    {
        // The rectangle of a row is empty until the tree is laid out and while its parent is
        // collapsed, so the manager must be shown first. The empty-space point lies two pixels
        // above the lower edge of the viewport and counts as empty because the few rows end well
        // above it.
        const QPoint at = row.isEmpty() ? QPoint(5, tree(d)->viewport()->height() - 2)
                                        : tree(d)->visualRect(treeRow(d, row)).center();
        // Calls the slot directly with a viewport position, as the view's menu request would, and
        // then picks the entry from the menu that this request filled.
        d.do_tv_tree_menu_requested(at);
        return triggerMenuEntry(d.contextMenu(), entry);
    }

    static void selectColumnRow(ArchiveTempDialog &d, int row)
    {
        // Uses section 1, the field name, because section 0 is hidden. The column buttons act on
        // the table's current row, so this has to come before them.
        table(d)->setCurrentIndex(table(d)->model()->index(row, 1));
    }

    static QStringList shownFieldNames(ArchiveTempDialog &d)
    {
        // Reads the names from the table's model, so it gives the order on display; smallColumns()
        // gives the stored one. The move tests compare both.
        QStringList names;
        QAbstractItemModel *model = table(d)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 1).data().toString();
        return names;
    }

    // A template manager shown (the tree and table need their geometry), on template 4.
    std::unique_ptr<ArchiveTempDialog> smallTemplateManager()
    {
        // The template goes into the file before the manager is built, because the manager fills
        // its tree on construction.
        makeSmallTemplate();
        auto d = std::make_unique<ArchiveTempDialog>();
        d->resize(1095, 737);
        d->show();
        // Emits the tree's own signal in place of a mouse click, so the manager switches to
        // template 4 without depending on pixel positions. No column row is current afterwards,
        // which the button tests rely on.
        tree(*d)->clicked(treeRow(*d, QStringLiteral("小模板")));
        return d;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function, so no test sees another's changes and
        // the seeded ids and counts can be written out as constants.
        m_home = std::make_unique<CatalogueHome>();
        // When this check fails, Qt Test does not run the test function, so no test starts on a
        // home that is not ready.
        QVERIFY(m_home->ready);
    }

    // Runs after the test function has returned, when its local dialogs are already destroyed, so
    // no dialog outlives the home it was opened on.
    void cleanup() { m_home.reset(); }

    void createTemplate()
    {
        TemplateOptDialog form(nullptr);
        QCOMPARE(form.windowTitle(), QStringLiteral("新增档案模板"));
        QCOMPARE(child<QPushButton>(&form, "btn_save")->text(), QStringLiteral("创建"));
        QVERIFY(!(form.windowFlags() & Qt::WindowContextHelpButtonHint));
        auto *type = child<QComboBox>(&form, "combox_type");
        QCOMPARE(type->count(), 3);
        QCOMPARE(type->itemText(1), QStringLiteral("传统立卷-卷内"));
        QVERIFY(type->isEnabled());

        // This is the name of seeded template 3, so the save has to be refused.
        setText(&form, "edit_name", QStringLiteral("文书一文一件"));
        form.on_btn_save_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("存在同名档案模板，请重新命名"));
        // Rejected is 0 and also the initial result of a dialog, so this shows that the save did
        // not accept the form.
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // An empty name is allowed while no template has one; quotes are stored as typed.
        setText(&form, "edit_name", QString());
        type->setCurrentIndex(2);
        form.on_btn_save_clicked();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Read the expected "2|0|0||1" as type 2 from the third combo entry, mode 0, no link, an
        // empty archive rule, and an order equal to the new row's own id.
        QCOMPARE(shell(QStringLiteral("SELECT type || '|' || mode || '|' || link_table_id || '|' || "
                                      "ifnull(archive_rule, '') || '|' || (\"order\" = id) FROM t_archive_template "
                                      "WHERE name = ''")),
                 QStringLiteral("2|0|0||1"));
        // The first form already holds Accepted. A new one starts at Rejected again, so its result
        // can only come from this save.
        TemplateOptDialog second(nullptr);
        setText(&second, "edit_name", QStringLiteral("it's \"新\""));
        second.on_btn_save_clicked();
        QCOMPARE(second.result(), int(QDialog::Accepted));
        // A single quote inside an SQL string is written twice, so 'it''s' looks for the name it's
        // as it was typed.
        const QString id = shell(QStringLiteral("SELECT id FROM t_archive_template WHERE name = 'it''s \"新\"'"));
        QVERIFY(!id.isEmpty());
        // A created template starts with no columns, unlike a copied one.
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM t_archive_template_column WHERE template_id = %1").arg(id)),
                 QStringLiteral("0"));
    }

    void editTemplate()
    {
        // The first argument is the template id. The second picks the form's mode: 1 edits the
        // template and 2, used further down, copies it.
        TemplateOptDialog form(3, 1);
        QCOMPARE(form.windowTitle(), QStringLiteral("修改档案模板"));
        QCOMPARE(child<QPushButton>(&form, "btn_save")->text(), QStringLiteral("保存"));
        QCOMPARE(child<QLineEdit>(&form, "edit_name")->text(), QStringLiteral("文书一文一件"));
        // Compares the item's data, not its position, because the data is the type value that
        // template 3 has in the file.
        QCOMPARE(child<QComboBox>(&form, "combox_type")->currentData().toInt(), 2);
        setText(&form, "edit_name", QStringLiteral("文书档案案卷库"));
        form.on_btn_save_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("存在同名档案模板，请重新命名"));
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // Its own unchanged name saves; the type changes and nothing else.
        const QString columnsBefore = shell(QStringLiteral("SELECT count(*) FROM t_archive_template_column"));
        setText(&form, "edit_name", QStringLiteral("文书一文一件"));
        // Entry 0 is type 0, so the stored type goes from 2 to 0 while the name and the link stay.
        child<QComboBox>(&form, "combox_type")->setCurrentIndex(0);
        form.on_btn_save_clicked();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(shell(QStringLiteral("SELECT name || '|' || type || '|' || link_table_id || '|' || (modified > 0) "
                                      "FROM t_archive_template WHERE id = 3")),
                 QStringLiteral("文书一文一件|0|0|1"));
        // The count spans all templates, so columns lost or added anywhere by the edit would show.
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM t_archive_template_column")), columnsBefore);
    }

    void copyTemplate()
    {
        // Gives the rules and the memo recognisable values, so that the copy can be told from
        // empty defaults. A NULL in any of them would also turn the whole joined string of the
        // later query into NULL.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_template SET archive_rule = 'r1', order_rule = 'o1', "
                                                "memo = 'm' WHERE id = 1")));
        // A column of another status is copied too.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_template_column SET status = 1 WHERE id = 18")));
        TemplateOptDialog form(1, 2);
        // The type is locked when copying; the copy takes it from its source.
        QVERIFY(!child<QComboBox>(&form, "combox_type")->isEnabled());
        // The form opens with the source's own name, so saving it untouched meets the duplicate
        // check.
        form.on_btn_save_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("存在同名档案模板，请重新命名"));

        setText(&form, "edit_name", QStringLiteral("案卷库副本"));
        form.on_btn_save_clicked();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const QString id = shell(QStringLiteral("SELECT id FROM t_archive_template WHERE name = '案卷库副本'"));
        // Expected "0|1|2|r1|o1|m|1": type, mode, link, rules and memo come from template 1, so
        // the copy points at the same in-volume template 2. The order is not copied but equals the
        // new id.
        QCOMPARE(shell(QStringLiteral("SELECT type || '|' || mode || '|' || link_table_id || '|' || archive_rule || '|' || "
                                      "order_rule || '|' || memo || '|' || (\"order\" = id) FROM t_archive_template "
                                      "WHERE id = %1").arg(id)),
                 QStringLiteral("0|1|2|r1|o1|m|1"));
        // Leaves out id and template_id, which must differ between source and copy, and joins the
        // other fields of each column in order.
        const QString columns = QStringLiteral(
            "SELECT group_concat(field_name || display_label || data_size || fill_size || show_mode || multi_line || "
            "field_code || field_property || \"order\" || status, ',') FROM (SELECT * FROM t_archive_template_column "
            "WHERE template_id = %1 ORDER BY \"order\", id)");
        QCOMPARE(shell(columns.arg(id)), shell(columns.arg(1)));
        // group_concat skips a row whose joined text is NULL, so equal strings alone would not
        // prove that every column arrived. The count does.
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM t_archive_template_column WHERE template_id = %1").arg(id)),
                 QStringLiteral("18"));
    }

    void failedColumnCopyLeavesNoTemplate()
    {
        // The trigger lets the template row be inserted and refuses its first column, so the copy
        // fails halfway through.
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TRIGGER no_copies BEFORE INSERT ON t_archive_template_column "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        TemplateOptDialog form(3, 2);
        setText(&form, "edit_name", QStringLiteral("副本"));
        form.on_btn_save_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("复制失败"));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM t_archive_template")), QStringLiteral("3"));
        // The sequence shows how the template row went away. Deleting it afterwards would leave
        // the counter at 4; only a rollback of the insert puts it back to 3.
        QCOMPARE(shell(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 't_archive_template'")),
                 QStringLiteral("3"));
    }

    void templateTree()
    {
        ArchiveTempDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("档案模板管理"));
        // Without a parent the manager is a window of its own; embeddedIsAPage() covers the other
        // case.
        QVERIFY(d.isWindow());
        QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(d.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(child<QWidget>(&d, "frame_template_set")->isHidden());
        // Template 1 links to 2, so 2 appears as its child and not a second time at the top level.
        QCOMPARE(treeShape(d), QStringList({"文书档案案卷库(文书档案卷内库)", "文书一文一件"}));
        QVERIFY(tree(d)->isColumnHidden(2));
        QCOMPARE(tree(d)->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("归档类型"));
        // The first template is current and its columns are shown.
        QCOMPARE(d.currentTemplate(), 1);
        QCOMPARE(table(d)->model()->rowCount(), 18);
        QCOMPARE(shownFieldNames(d).first(), QStringLiteral("DH"));

        // A link to a missing template or to one that is not in-volume shows no child.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_template SET link_table_id = 99 WHERE id = 1")));
        // The shell changed the file without the dialog knowing, so the tree has to be read again
        // before its shape is compared.
        d.getAllTemlateDatas();
        // An in-volume template that no volume shows moves to the top level and is listed after
        // the others, although its id 2 is lower than 3.
        QCOMPARE(treeShape(d), QStringList({"文书档案案卷库", "文书一文一件", "文书档案卷内库"}));
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_template SET link_table_id = 3 WHERE id = 1")));
        d.getAllTemlateDatas();
        // Template 3 exists but has type 2, not the in-volume type 1, so the link to it is
        // ignored.
        QCOMPARE(treeShape(d), QStringList({"文书档案案卷库", "文书一文一件", "文书档案卷内库"}));
        // Two volume templates may show the same in-volume template.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_template SET link_table_id = 2 WHERE id = 1")));
        QVERIFY(SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_template (name, type, link_table_id, \"order\", status) "
                                                "VALUES ('第二案卷', 0, 2, 9, 0)")));
        d.getAllTemlateDatas();
        // Template 2 appears under both volumes, and since it has a parent it is gone from the top
        // level.
        QCOMPARE(treeShape(d), QStringList({"文书档案案卷库(文书档案卷内库)", "文书一文一件", "第二案卷(文书档案卷内库)"}));
        // The columns stay those of the current template after a reload.
        QCOMPARE(d.currentTemplate(), 1);
        QCOMPARE(table(d)->model()->rowCount(), 18);
    }

    void embeddedIsAPage()
    {
        QWidget host;
        // A QDialog is normally a window even with a parent, so the manager has to give up that
        // role when it is embedded. The host owns the page and deletes it.
        auto *page = new ArchiveTempDialog(&host);
        QVERIFY(!page->isWindow());
        QCOMPARE(treeShape(*page).size(), 2);
    }

    void contextMenuByRowKind()
    {
        ArchiveTempDialog d;
        d.resize(1095, 737);
        d.show();
        // Row rectangles are needed for the menu positions, and they are reliable once the window
        // is exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QStringList common{"新增", "修改", "复制", "删除"};
        // Returns the entries offered for a row and hides the menu again, so that the next request
        // starts with no menu open.
        const auto opened = [&d](const QString &row) {
            const QPoint at = row.isEmpty() ? QPoint(5, tree(d)->viewport()->height() - 2)
                                            : tree(d)->visualRect(treeRow(d, row)).center();
            d.do_tv_tree_menu_requested(at);
            const QStringList texts = menuTexts(d);
            d.contextMenu()->hide();
            return texts;
        };
        QCOMPARE(opened(QStringLiteral("文书档案案卷库")), common + QStringList({"", "刷新"}));
        // Template 2 sits under a volume here, so it can be unlinked. At the top level the same
        // place in the menu offers the link entry instead.
        QCOMPARE(opened(QStringLiteral("文书档案卷内库")), common + QStringList({"取消关联", "", "刷新"}));
        QCOMPARE(opened(QString()), QStringList({"新增", "刷新"}));

        // Unlinked, the in-volume template is at the top level and can be linked again.
        QVERIFY(runMenuEntry(d, QStringLiteral("文书档案卷内库"), QStringLiteral("取消关联")));
        // The link is stored on the volume template, so unlinking row 2 changes the record of
        // template 1.
        QCOMPARE(shell(QStringLiteral("SELECT link_table_id FROM t_archive_template WHERE id = 1")), QStringLiteral("0"));
        QCOMPARE(treeShape(d), QStringList({"文书档案案卷库", "文书一文一件", "文书档案卷内库"}));
        QCOMPARE(opened(QStringLiteral("文书档案卷内库")), common + QStringList({"关联案卷", "", "刷新"}));

        // An invalid QVariant stands for closing the choice without picking anything.
        m_home->prompter.answerData(QVariant()); // cancelled: nothing changes
        QVERIFY(runMenuEntry(d, QStringLiteral("文书档案卷内库"), QStringLiteral("关联案卷")));
        QCOMPARE(m_home->prompter.prompts().last().title, QStringLiteral("关联案卷"));
        // Template 3 is not offered, as it is not a volume template.
        QCOMPARE(m_home->prompter.prompts().last().options, QStringList({"文书档案案卷库"}));
        QCOMPARE(treeShape(d).size(), 3);
        // The answer is the id of the volume template, and the link of template 1 becomes 2 again.
        m_home->prompter.answerData(1);
        QVERIFY(runMenuEntry(d, QStringLiteral("文书档案卷内库"), QStringLiteral("关联案卷")));
        QCOMPARE(shell(QStringLiteral("SELECT link_table_id FROM t_archive_template WHERE id = 1")), QStringLiteral("2"));
        QCOMPARE(treeShape(d), QStringList({"文书档案案卷库(文书档案卷内库)", "文书一文一件"}));

        // Deleting asks first; the in-volume template of a deleted volume template goes to the top.
        m_home->prompter.answerQuestion(QMessageBox::Cancel);
        QVERIFY(runMenuEntry(d, QStringLiteral("文书档案案卷库"), QStringLiteral("删除")));
        QCOMPARE(m_home->prompter.prompts().last().title, QStringLiteral("删除模板"));
        QCOMPARE(m_home->prompter.prompts().last().text, QStringLiteral("是否确认删除：文书档案案卷库?"));
        QCOMPARE(treeShape(d).size(), 2);
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        QVERIFY(runMenuEntry(d, QStringLiteral("文书档案案卷库"), QStringLiteral("删除")));
        // Template 2 survives the deletion of its volume and returns to the top level; the columns
        // of template 1 are removed with it.
        QCOMPARE(treeShape(d), QStringList({"文书一文一件", "文书档案卷内库"}));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM t_archive_template_column WHERE template_id = 1")),
                 QStringLiteral("0"));

        // The form entries reload the tree when they are accepted.
        answerModal<TemplateOptDialog>([](TemplateOptDialog *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("修改档案模板"));
            setText(form, "edit_name", QStringLiteral("改名一文一件"));
            click(form, "btn_save");
        });
        // The form is modal, so this call returns after the handler set up above has saved it. The
        // tree can be compared straight away.
        QVERIFY(runMenuEntry(d, QStringLiteral("文书一文一件"), QStringLiteral("修改")));
        QCOMPARE(treeShape(d), QStringList({"改名一文一件", "文书档案卷内库"}));
        answerModal<TemplateOptDialog>([](TemplateOptDialog *form) {
            setText(form, "edit_name", QStringLiteral("新模板"));
            click(form, "btn_save");
        });
        // An empty row name opens the menu on empty space, where adding is possible without a
        // template under the pointer.
        QVERIFY(runMenuEntry(d, QString(), QStringLiteral("新增")));
        QCOMPARE(treeShape(d), QStringList({"改名一文一件", "新模板", "文书档案卷内库"}));
        answerModal<TemplateOptDialog>([](TemplateOptDialog *form) {
            setText(form, "edit_name", QStringLiteral("复本"));
            click(form, "btn_save");
        });
        QVERIFY(runMenuEntry(d, QStringLiteral("改名一文一件"), QStringLiteral("复制")));
        // The in-volume template stays last although its id is lower than those of the two new
        // templates.
        QCOMPARE(treeShape(d), QStringList({"改名一文一件", "新模板", "复本", "文书档案卷内库"}));
        QCOMPARE(m_home->prompter.unanswered(), 0);
    }

    void columnTable()
    {
        auto d = smallTemplateManager();
        QCOMPARE(d->currentTemplate(), 4);
        QCOMPARE(shownFieldNames(*d), QStringList({"A", "B", "C"}));
        // The cast gives null if the table is shown through any other model, and the test then
        // stops before using it.
        auto *model = qobject_cast<TemplateColumnTableModel *>(table(*d)->model());
        QVERIFY(model);
        // Section 11 marks the archive number, property 2, which template 4 gives to A.
        QCOMPARE(model->index(0, 11).data().toString(), QStringLiteral("√"));
        QCOMPARE(model->index(2, 5).data().toString(), QStringLiteral("隐藏"));
        // C has show_mode 0: its row is greyed as well as labelled hidden.
        QCOMPARE(model->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
        for (int section : {0, 3, 10, 14})
            QVERIFY2(table(*d)->isColumnHidden(section), qPrintable(QString::number(section)));
        QVERIFY(!table(*d)->isColumnHidden(11));
        QCOMPARE(table(*d)->verticalHeader()->width(), 35);
        // Only an in-volume template shows the 案卷档号 section.
        tree(*d)->clicked(treeRow(*d, QStringLiteral("文书档案卷内库")));
        QCOMPARE(d->currentTemplate(), 2);
        QVERIFY(!table(*d)->isColumnHidden(10));
        QCOMPARE(table(*d)->model()->rowCount(), 18);
        // Going back to a type 2 template must hide section 10 again, so its visibility has to be
        // set on each switch and not just once.
        tree(*d)->clicked(treeRow(*d, QStringLiteral("文书一文一件")));
        QVERIFY(table(*d)->isColumnHidden(10));
    }

    // Each property 1 to 4 stays on one column; a column holds one property.
    void doubleClickToggles()
    {
        auto d = smallTemplateManager();
        // A real double click makes the row current before the signal arrives, so the helper does
        // the same before calling the slot.
        const auto doubleClick = [&d](int row, int section) {
            selectColumnRow(*d, row);
            d->do_tb_doubleClicked(table(*d)->model()->index(row, section));
        };
        doubleClick(1, 11); // B takes the archive number from A and drops its page count
        QCOMPARE(smallColumns(), QStringLiteral("A=000,B=200,C=011"));
        // The change touched two rows, and the selection must still be on B for the next double
        // click.
        QCOMPARE(table(*d)->currentIndex().row(), 1);
        doubleClick(1, 11); // and gives it up again
        QCOMPARE(smallColumns(), QStringLiteral("A=000,B=000,C=011"));
        // Section 12 is property 3. C takes it first and A then takes it over, so C falls back to
        // 0 and A ends at 3.
        doubleClick(2, 12);
        doubleClick(0, 12);
        QCOMPARE(smallColumns(), QStringLiteral("A=300,B=000,C=011"));
        // Section 6 switches multi_line and section 9 field_code. C goes from 011 to 001 to 000,
        // then A gains the last digit and goes from 300 to 301.
        doubleClick(2, 6);
        doubleClick(2, 9);
        doubleClick(0, 9);
        QCOMPARE(smallColumns(), QStringLiteral("A=301,B=000,C=000"));
        QCOMPARE(table(*d)->model()->index(0, 9).data().toString(), QStringLiteral("√"));
        QCOMPARE(m_home->prompter.prompts().size(), 0);
    }

    void movesAtBothEnds()
    {
        auto d = smallTemplateManager();
        // No row is current yet, so there is nothing to move and the toast asks for a selection.
        d->on_btn_col_up_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请先选中所要移动的字段"));
        selectColumnRow(*d, 0);
        // The first row cannot go higher; the stored order stays as it was, with no wrap to the
        // end.
        d->on_btn_col_up_clicked();
        QCOMPARE(smallColumns(), QStringLiteral("A=200,B=300,C=011"));
        selectColumnRow(*d, 2);
        d->on_btn_col_down_clicked();
        QCOMPARE(smallColumns(), QStringLiteral("A=200,B=300,C=011"));
        QCOMPARE(table(*d)->currentIndex().row(), 2);
        // C at row 2 changes places with B, and the selection follows C to row 1. That is why the
        // next press moves C again, to row 0, without selecting it anew.
        d->on_btn_col_up_clicked();
        QCOMPARE(smallColumns(), QStringLiteral("A=200,C=011,B=300"));
        QCOMPARE(shownFieldNames(*d), QStringList({"A", "C", "B"}));
        QCOMPARE(table(*d)->currentIndex().row(), 1);
        d->on_btn_col_up_clicked();
        QCOMPARE(shownFieldNames(*d), QStringList({"C", "A", "B"}));
        QCOMPARE(table(*d)->currentIndex().row(), 0);
    }

    void columnButtons()
    {
        auto d = smallTemplateManager();
        // Both buttons need a current row and otherwise show their own toast without opening the
        // editor.
        d->on_btn_col_edit_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请先选中所要修改的字段"));
        d->on_btn_col_del_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请先选中所要删除的字段"));

        // Add and continue: each save adds a column and the table follows.
        int added = 0;
        answerModal<TemplateColumnOptDialog>([&](TemplateColumnOptDialog *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("新增字段"));
            // Typed key by key so that the field's input handling takes part: the dash and the
            // space are dropped and the letters turn to capitals, giving ND1X.
            QTest::keyClicks(child<QLineEdit>(editor, "edit_field_name"), QStringLiteral("nd-1 x"));
            QCOMPARE(child<QLineEdit>(editor, "edit_field_name")->text(), QStringLiteral("ND1X"));
            setText(editor, "edit_field_display", QStringLiteral("年度"));
            click(editor, "btn_confirm");
            // Counted while the editor is still open, to show that the table follows each save and
            // does not wait for the editor to close.
            added = table(*d)->model()->rowCount();
            // The editor keeps the entered name after a save, so pressing the button again meets
            // the duplicate check.
            click(editor, "btn_confirm");
            QCOMPARE(m_home->lastToast(), QStringLiteral("字段标识[ND1X]已存在，请重新命名"));
            setText(editor, "edit_field_name", QStringLiteral("ND2"));
            click(editor, "btn_confirm");
            click(editor, "btn_cancel");
        });
        d->on_btn_col_add_clicked();
        QCOMPARE(added, 4);
        QCOMPARE(shownFieldNames(*d), QStringList({"A", "B", "C", "ND1X", "ND2"}));
        // The column added last is current, even though the editor was left through its cancel
        // button.
        QCOMPARE(table(*d)->currentIndex().row(), 4);

        // Edit the current row; accepted, the same row is selected again.
        selectColumnRow(*d, 3);
        answerModal<TemplateColumnOptDialog>([](TemplateColumnOptDialog *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("修改字段"));
            setText(editor, "edit_field_display", QStringLiteral("年度一"));
            click(editor, "btn_confirm");
        });
        d->on_btn_col_edit_clicked();
        QCOMPARE(table(*d)->model()->index(3, 2).data().toString(), QStringLiteral("年度一"));
        QCOMPARE(table(*d)->currentIndex().row(), 3);
        // A double click outside the flag sections edits the row too.
        answerModal<TemplateColumnOptDialog>([](TemplateColumnOptDialog *editor) {
            setText(editor, "edit_field_display", QStringLiteral("年度二"));
            click(editor, "btn_confirm");
        });
        // Section 2 is the display label, so the double click opens the editor instead of
        // switching a value.
        d->do_tb_doubleClicked(table(*d)->model()->index(3, 2));
        QCOMPARE(table(*d)->model()->index(3, 2).data().toString(), QStringLiteral("年度二"));

        // Delete without a question.
        const int prompts = m_home->prompter.prompts().size();
        d->on_btn_col_del_clicked();
        QCOMPARE(shownFieldNames(*d), QStringList({"A", "B", "C", "ND2"}));
        // ND1X was at row 3. ND2 moves up into that row and becomes current, so a second delete
        // needs no new selection.
        QCOMPARE(table(*d)->currentIndex().row(), 3);
        QCOMPARE(m_home->prompter.prompts().size(), prompts);
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM t_archive_template_column WHERE field_name = 'ND1X'")),
                 QStringLiteral("0"));
        d->on_btn_col_del_clicked();
        // ND2 was the last row, so nothing moves into its place and no row stays current.
        QCOMPARE(table(*d)->currentIndex().row(), -1);
    }

    void escapeAndReturnSwallowed()
    {
        ArchiveTempDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // A plain QDialog closes on Escape, and Return or Enter may press its default button. The
        // manager must stay open on all three.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&d, key);
            QVERIFY(d.isVisible());
            // The result is 0 for a rejected dialog too, so it rules out acceptance; the
            // visibility check above is what catches a rejection.
            QCOMPARE(d.result(), 0);
        }
        QTest::keyClick(&d, Qt::Key_A); // other keys take the ordinary road
        QVERIFY(d.isVisible());
    }
};

// Creates the application object that widgets need and runs the private slots as tests. The moc
// include after it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTemplateDialogs)
#include "tst_templatedialogs.moc"
