// The column editor and the field manager on catalogues of an entry library: the column rows and
// the catalogue's data table change together, checked with the sqlite3 shell on the file.
#include "cataloguetestsupport.h"

#include "fieldmanagedialog.h"
#include "templatecolumnoptdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableView>

// Edits column definitions through TemplateColumnOptDialog and FieldManageDialog and checks that
// the column rows and the physical table in m_table still match. Every slot starts from the same
// state: catalogue 5 with the columns DH, TM and YS and two data rows, and an in-volume catalogue
// 6 for comparison. columnRows() gives the order and properties the user sees, dataColumns() the
// order inside the table, and the two may differ after a move. Steps within a slot build on each
// other, so row numbers and expected strings hold only in the order written.
class TestFieldManage : public QObject
{
    Q_OBJECT

    std::unique_ptr<CatalogueHome> m_home;
    // Data table of catalogue 5, set by init before any helper reads it. The name of catalogue 6's
    // table is not kept, since only its form and list are looked at.
    QString m_table;

    QString shell(const QString &sql) const { return m_home->shell(sql); }
    // Lists the columns in the table's own order. Moving a field changes only its column row, so
    // this string stays the same after a move.
    QString dataColumns() const { return shellColumns(m_home->home.dbPath(), m_table); }
    QString dataRows(const QString &columns) const
    {
        // The text goes into the SELECT unchanged, so expressions such as ifnull(ND, '-') work.
        // Sorting is by the first expression, so put DH first to get a stable result.
        return shell(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1").arg(columns, m_table));
    }
    // Field name and property of catalogue 5's columns in their order.
    QString columnRows() const
    {
        // Sorting happens in the subquery, before group_concat joins the rows, with id breaking
        // ties. In the result 0 is no property, 2 is 档号 and 3 is 页数: "DH=2,TM=0,YS=3" is the
        // starting state.
        return shell(QStringLiteral("SELECT group_concat(field_name || '=' || field_property, ',') FROM (SELECT * FROM "
                                    "t_archive_entry_column WHERE template_id = 5 ORDER BY \"order\", id)"));
    }
    // Looks the id up by the current field name at each call, so it finds nothing once the column
    // is renamed or deleted. The id comes back as text, ready for SQL, and needs toInt() for the
    // editor.
    QString idOf(const QString &fieldName) const
    {
        return shell(QStringLiteral("SELECT id FROM t_archive_entry_column WHERE template_id = 5 AND field_name = '%1'")
                         .arg(fieldName));
    }

    static QStringList comboTexts(QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    static QTableView *table(FieldManageDialog &d) { return child<QTableView>(&d, "tb_columns_list"); }
    // Selects through column 1, because column 0 is hidden in the view.
    static void selectRow(FieldManageDialog &d, int row) { table(d)->setCurrentIndex(table(d)->model()->index(row, 1)); }

private slots:
    void init()
    {
        m_home = std::make_unique<CatalogueHome>();
        QVERIFY(m_home->ready);
        m_table = makeCatalogue(5, 2);
        makeCatalogue(6, 1);
    }

    void cleanup() { m_home.reset(); }

    void editorForm()
    {
        // The second argument is 0 to add and 1 to edit, the third is the catalogue's id, and the
        // last is the column's id, 0 when there is none yet.
        TemplateColumnOptDialog adding(1, 0, 5, 0);
        QCOMPARE(adding.windowTitle(), QStringLiteral("新增字段"));
        QVERIFY(!(adding.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(child<QPushButton>(&adding, "btn_confirm")->text(), QStringLiteral("继续保存"));
        QCOMPARE(child<QPushButton>(&adding, "btn_cancel")->text(), QStringLiteral("关闭"));
        QCOMPARE(comboTexts(child<QComboBox>(&adding, "comboBox_dictQuote")), QStringList({"", "保管期限", "密级"}));
        QCOMPARE(comboTexts(child<QComboBox>(&adding, "comboBox_fieldProperty")), QStringList({"", "档号", "页数", "页号"}));
        QCOMPARE(child<QComboBox>(&adding, "comboBox_showMode")->currentText(), QStringLiteral("读写"));
        QCOMPARE(child<QComboBox>(&adding, "comboBox_showMutilLine")->currentText(), QStringLiteral("单行"));
        QCOMPARE(child<QSpinBox>(&adding, "spinBox_fill_len")->maximum(), 99);

        // Lower case turns upper at once; a hyphen, a space or a Chinese character cannot be typed.
        auto *name = child<QLineEdit>(&adding, "edit_field_name");
        // The hyphen and the space are dropped while the letters around them stay, so "ab-c d"
        // ends as ABCD. insert() then tries the Chinese character on the same input check.
        QTest::keyClicks(name, QStringLiteral("ab-c d"));
        name->insert(QStringLiteral("题"));
        QCOMPARE(name->text(), QStringLiteral("ABCD"));

        // An in-volume owner offers 案卷档号.
        TemplateColumnOptDialog inVolume(1, 0, 6, 0);
        QCOMPARE(comboTexts(child<QComboBox>(&inVolume, "comboBox_fieldProperty")),
                 QStringList({"", "案卷档号", "档号", "页数", "页号"}));

        // Edit mode shows the stored column; a property the owner does not offer stays empty.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_entry_column SET field_property = 1, dict_quote = '密级', "
                                                "fill_size = 4, field_code = 1, multi_line = 1, default_value = 'x' "
                                                "WHERE id = %1").arg(idOf(QStringLiteral("TM")))));
        // The property stored just before is 1, which catalogue 5 does not offer, so the combo
        // falls back to its empty first item.
        TemplateColumnOptDialog editing(1, 1, 5, idOf(QStringLiteral("TM")).toInt());
        QCOMPARE(editing.windowTitle(), QStringLiteral("修改字段"));
        QCOMPARE(child<QPushButton>(&editing, "btn_confirm")->text(), QStringLiteral("保存"));
        QCOMPARE(child<QLineEdit>(&editing, "edit_field_name")->text(), QStringLiteral("TM"));
        QCOMPARE(child<QLineEdit>(&editing, "edit_field_display")->text(), QStringLiteral("题名"));
        QCOMPARE(child<QLineEdit>(&editing, "edit_field_default")->text(), QStringLiteral("x"));
        QCOMPARE(child<QComboBox>(&editing, "comboBox_dictQuote")->currentText(), QStringLiteral("密级"));
        QCOMPARE(child<QComboBox>(&editing, "comboBox_fieldProperty")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>(&editing, "comboBox_showMutilLine")->currentText(), QStringLiteral("多行"));
        QCOMPARE(child<QSpinBox>(&editing, "spinBox_fill_len")->value(), 4);
        QVERIFY(child<QCheckBox>(&editing, "checkBox_fieldCode")->isChecked());
        // Saving writes what the form shows, not what was loaded: the empty property choice turns
        // the stored 1 into 0. Opening and saving such a column is therefore not neutral.
        editing.on_btn_confirm_clicked();
        QCOMPARE(editing.result(), int(QDialog::Accepted));
        QCOMPARE(shell(QStringLiteral("SELECT field_property FROM t_archive_entry_column WHERE id = %1")
                           .arg(idOf(QStringLiteral("TM")))),
                 QStringLiteral("0"));

        // A catalogue that cannot be read is told.
        TemplateColumnOptDialog missing(1, 0, 99, 0);
        // The toast is already there after construction, without show() or a save.
        QCOMPARE(m_home->lastToast(), QStringLiteral("获取著录模板失败"));
    }

    void addedColumnsReachTheDataTable()
    {
        TemplateColumnOptDialog editor(1, 0, 5, 0);
        // Counts the saves that went through. The editor stays open after each one, so its result
        // cannot tell the caller about them.
        QSignalSpy finished(&editor, &TemplateColumnOptDialog::sigOptFinished);
        // Needed for the isVisible() check further down, which would fail for an editor never
        // shown.
        editor.show();
        editor.on_btn_confirm_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("字段标识不能为空"));
        // focusWidget() returns the child that last received the focus within this window, so the
        // check does not need the window to be active on the screen.
        QCOMPARE(editor.focusWidget(), child<QWidget>(&editor, "edit_field_name"));
        setText(&editor, "edit_field_name", QStringLiteral("nd"));
        editor.on_btn_confirm_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("字段名称不能为空"));
        QCOMPARE(editor.focusWidget(), child<QWidget>(&editor, "edit_field_display"));
        setText(&editor, "edit_field_display", QStringLiteral("年度"));
        // Index 2 is 密级, after the empty item and 保管期限.
        child<QComboBox>(&editor, "comboBox_dictQuote")->setCurrentIndex(2);
        // Return saves instead of closing.
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(finished.size(), 1);
        QVERIFY(editor.isVisible());
        QCOMPARE(dataColumns(), QStringLiteral("DH,TM,YS,ND"));
        QCOMPARE(shell(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = 'ND'").arg(m_table)),
                 QStringLiteral("TEXT"));
        // Rows stored before the column existed hold NULL in it; ifnull turns that into "-" so
        // that it can be told from an empty text.
        QCOMPARE(dataRows(QStringLiteral("DH, ifnull(ND, '-')")), QStringLiteral("A-1|-\nA-2|-"));
        // The last part compares order with id and gives 1 when they are equal. A new column takes
        // its own id as its order, which places it behind the existing ones. A NULL in any part
        // would make the whole line empty and fail the test.
        QCOMPARE(shell(QStringLiteral("SELECT data_size || '|' || show_mode || '|' || dict_quote || '|' || (\"order\" = id) "
                                      "FROM t_archive_entry_column WHERE field_name = 'ND'")),
                 QStringLiteral("255|1|密级|1"));

        // The same name again is refused; a new one adds a second column with the other values.
        QTest::keyClick(&editor, Qt::Key_Enter);
        QCOMPARE(m_home->lastToast(), QStringLiteral("字段标识[ND]已存在，请重新命名"));
        // Still one signal: the refused save must not be announced, or a listener would reload for
        // nothing.
        QCOMPARE(finished.size(), 1);
        setText(&editor, "edit_field_name", QStringLiteral("BGQX"));
        // Only the identifier was changed. The display name and the dictionary are still in the
        // form from the first save, which is why BGQX is stored with 密级.
        editor.on_btn_confirm_clicked();
        QCOMPARE(finished.size(), 2);
        QCOMPARE(dataColumns(), QStringLiteral("DH,TM,YS,ND,BGQX"));
        QCOMPARE(columnRows(), QStringLiteral("DH=2,TM=0,YS=3,ND=0,BGQX=0"));
        QCOMPARE(shell(QStringLiteral("SELECT dict_quote FROM t_archive_entry_column WHERE field_name = 'BGQX'")),
                 QStringLiteral("密级"));
        click(&editor, "btn_cancel");
        // Closing gives Rejected although two columns were stored, so a caller must not read this
        // result as "nothing changed".
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }

    // A save the checks refuse moves no property; an accepted one moves it with the column.
    void refusedSaveChangesNoOtherColumn()
    {
        TemplateColumnOptDialog editor(1, 1, 5, idOf(QStringLiteral("TM")).toInt());
        // 档号 belongs to DH at this point. Only one column may hold it, so an accepted save has to
        // take it from DH, and a refused one must leave DH alone.
        child<QComboBox>(&editor, "comboBox_fieldProperty")->setCurrentIndex(1); // 档号
        setText(&editor, "edit_field_name", QStringLiteral("YS"));
        editor.on_btn_confirm_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("字段标识[YS]已存在，请重新命名"));
        QCOMPARE(columnRows(), QStringLiteral("DH=2,TM=0,YS=3"));
        // Now the display name is empty as well; this second refusal must not move the property
        // either.
        setText(&editor, "edit_field_display", QString());
        editor.on_btn_confirm_clicked();
        QCOMPARE(columnRows(), QStringLiteral("DH=2,TM=0,YS=3"));

        // A new field name renames the data-table column, values kept.
        setText(&editor, "edit_field_name", QStringLiteral("TITLE"));
        setText(&editor, "edit_field_display", QStringLiteral("题名"));
        editor.on_btn_confirm_clicked();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // Property 2 has gone from DH, now 0, to the renamed column, in the same save as the
        // rename.
        QCOMPARE(columnRows(), QStringLiteral("DH=0,TITLE=2,YS=3"));
        QCOMPARE(dataColumns(), QStringLiteral("DH,TITLE,YS"));
        QCOMPARE(dataRows(QStringLiteral("DH, TITLE")), QStringLiteral("A-1|一\nA-2|二"));
    }

    void fieldManager()
    {
        FieldManageDialog d;
        // -1 until a catalogue is loaded.
        QCOMPARE(d.catalogueId(), -1);
        QCOMPARE(d.windowTitle(), QStringLiteral("字段管理"));
        QVERIFY(d.windowState() & Qt::WindowMaximized);
        QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        d.loadEntryColumns(5);
        QCOMPARE(d.catalogueId(), 5);
        QCOMPARE(table(d)->model()->rowCount(), 3);
        for (int section : {0, 3, 10, 14})
            QVERIFY(table(d)->isColumnHidden(section));
        QCOMPARE(table(d)->model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
        FieldManageDialog inVolume;
        inVolume.loadEntryColumns(6);
        // Section 10 is hidden for catalogue 5 and visible for the in-volume catalogue 6, so which
        // sections show depends on the type of the catalogue loaded.
        QVERIFY(!table(inVolume)->isColumnHidden(10));

        // Loading selects no row, so each button that needs a field must refuse with its own
        // message.
        d.on_btn_col_edit_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请先选中所要修改的字段"));
        d.on_btn_col_del_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请先选中所要删除的字段"));
        d.on_btn_col_down_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("请先选中所要移动的字段"));

        // Toggles: the archive number moves, the data table keeps its key where it was.
        selectRow(d, 1);
        // Section 11 toggles the archive number. Row 1 is TM, so TM gets 2 and DH falls to 0,
        // because two columns must not carry it together.
        d.onColumnDoubleClicked(table(d)->model()->index(1, 11));
        QCOMPARE(columnRows(), QStringLiteral("DH=0,TM=2,YS=3"));
        QCOMPARE(shell(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk = 1").arg(m_table)),
                 QStringLiteral("DH"));
        QCOMPARE(table(d)->currentIndex().row(), 1);
        // Section 6 toggles the multi-line flag of the row clicked, here DH in row 0, although row
        // 1 is the selected one.
        d.onColumnDoubleClicked(table(d)->model()->index(0, 6));
        QCOMPARE(shell(QStringLiteral("SELECT multi_line FROM t_archive_entry_column WHERE id = %1").arg(idOf("DH"))),
                 QStringLiteral("1"));

        // Moves at both ends change nothing; in between the selection follows the column.
        selectRow(d, 0);
        d.on_btn_col_up_clicked();
        selectRow(d, 2);
        d.on_btn_col_down_clicked();
        QCOMPARE(columnRows(), QStringLiteral("DH=0,TM=2,YS=3"));
        // Row 2 is YS, still selected after the refused move down. It changes places with TM, and
        // the selection goes with it to row 1.
        d.on_btn_col_up_clicked();
        QCOMPARE(columnRows(), QStringLiteral("DH=0,YS=3,TM=2"));
        QCOMPARE(table(d)->currentIndex().row(), 1);

        // Add through the editor; the new column is listed last and selected.
        answerModal<TemplateColumnOptDialog>([](TemplateColumnOptDialog *editor) {
            setText(editor, "edit_field_name", QStringLiteral("ND"));
            setText(editor, "edit_field_display", QStringLiteral("年度"));
            click(editor, "btn_confirm");
            // The editor stays open after saving, so it has to be closed here; otherwise the call
            // that opened it would not return.
            click(editor, "btn_cancel");
        });
        d.on_btn_col_add_clicked();
        QCOMPARE(table(d)->model()->rowCount(), 4);
        QCOMPARE(table(d)->currentIndex().row(), 3);
        // TM still stands before YS here although the list now shows YS first: the move left the
        // table's layout alone, and the new column was appended.
        QCOMPARE(dataColumns(), QStringLiteral("DH,TM,YS,ND"));

        // Delete at once, without a question: the column and its values leave the data table.
        selectRow(d, 2);
        // Counting prompts before and after proves that no question was asked, whatever earlier
        // steps recorded.
        const int prompts = m_home->prompter.prompts().size();
        d.on_btn_col_del_clicked();
        QCOMPARE(m_home->prompter.prompts().size(), prompts);
        QCOMPARE(columnRows(), QStringLiteral("DH=0,YS=3,ND=0"));
        QCOMPARE(dataColumns(), QStringLiteral("DH,YS,ND"));
        QCOMPARE(dataRows(QStringLiteral("DH, YS")), QStringLiteral("A-1|3\nA-2|4"));
        // The row number stays at 2, where ND has moved up into the gap. The next delete acts on
        // it without a new selection.
        QCOMPARE(table(d)->currentIndex().row(), 2);

        // A delete the store refuses is told and changes nothing.
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON t_archive_entry_column "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        d.on_btn_col_del_clicked();
        QCOMPARE(m_home->lastToast(), QStringLiteral("删除字段失败"));
        // ND is still in the data table, so a refused delete of the column row must not leave the
        // table without its column.
        QCOMPARE(dataColumns(), QStringLiteral("DH,YS,ND"));
    }
};

QTEST_MAIN(TestFieldManage)
#include "tst_fieldmanage.moc"
