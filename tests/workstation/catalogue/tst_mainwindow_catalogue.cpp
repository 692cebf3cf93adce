// Cataloguing mode in the main window: entering and leaving, the panels built from the columns, the
// folder's records, the record buttons checked in the database file with the sqlite3 shell, the
// double-click paste and the folders made from archive numbers.
#include "cataloguemodefixture.h"

#include "entrytabledatamapper.h"

#include <QApplication>
#include <QMessageBox>
#include <QClipboard>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

namespace {

QString text(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *edit = qobject_cast<QTextEdit *>(editor))
        return edit->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    return QStringLiteral("<none>");
}

// Lists the first column from top to bottom, so a comparison checks both the keys and their order.
// A table without a model gives an empty list, the same as a model without rows.
QStringList column0(QTableView *table)
{
    QStringList cells;
    for (int row = 0; table->model() && row < table->model()->rowCount(); ++row)
        cells << table->model()->index(row, 0).data().toString();
    return cells;
}

// Creates empty files 001.jpg, 002.jpg and so on in a folder that must already exist. Nothing is
// written to them, so a page count taken from them rests on the files being there and not on their
// content.
void writeImages(const QString &folder, int count)
{
    for (int i = 1; i <= count; ++i) {
        // The number is padded with zeros to three digits: 7 becomes 007.jpg and 12 becomes
        // 012.jpg.
        QFile file(QStringLiteral("%1/%2.jpg").arg(folder).arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

} // namespace

// Each test builds its own CataloguingDesk and library, so none relies on rows left by another.
// Changes to the column setup come before enter(), because the panels are built on entering.
// Template 11 holds the volume columns and template 12 the in-volume item columns.
class TestMainWindowCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void cancelledDialogLeavesTheModeOff()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter(false));
        QVERIFY(!desk.ui()->btn_mode_recode->isChecked());
        // indexOf gives -1 for a page the tab widget does not hold, so the record page must be
        // absent, not just unselected.
        QCOMPARE(desk.ui()->widget_right->indexOf(desk.ui()->tab_record), -1);
        // isHidden reads the widget's own hidden flag. A plain visibility test would also be false
        // whenever a parent window is not shown.
        QVERIFY(desk.ui()->btn_folder_new_auto->isHidden());
    }

    // Checks the built panels against the column setup, then leaves and enters once more to show
    // that the second build replaces the first.
    void panelHasOneEditorPerColumnOfTheRightKind()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        QVERIFY(desk.ui()->btn_mode_recode->isChecked());
        QCOMPARE(desk.ui()->widget_right->currentWidget(), desk.ui()->tab_record);
        QCOMPARE(desk.ui()->widget_right->tabText(desk.ui()->widget_right->currentIndex()), QStringLiteral("著录"));
        QVERIFY(!desk.ui()->btn_folder_new_auto->isHidden());
        QCOMPARE(desk.ui()->stackedWidget_entryRecord->currentWidget(), desk.ui()->page_aj);
        // The volume count of eight includes columns whose editor is hidden or disabled, such as
        // BZ and LRR below: they get an editor too, which lets a save carry their values.
        QCOMPARE(desk.window->archiveCache.editors.value(11).size(), 8);
        QCOMPARE(desk.window->archiveCache.editors.value(12).size(), 3);
        // A dictionary column is a combo box even when multi-line; its items carry the codes.
        auto *term = qobject_cast<QComboBox *>(desk.editor(11, "BGQX"));
        QVERIFY(term);
        QCOMPARE(term->property("edit_type").toString(), QStringLiteral("QComboBox"));
        // The item shows the name and keeps the code as its data, here 长期 and C. The save tests
        // below rely on this pair, since the code is what reaches the table.
        QCOMPARE(term->itemData(term->findText(QStringLiteral("长期"))).toString(), QStringLiteral("C"));
        QVERIFY(qobject_cast<QTextEdit *>(desk.editor(11, "FZ")));
        QCOMPARE(desk.editor(11, "FZ")->property("edit_type").toString(), QStringLiteral("QTextEdit"));
        // The editor exists but is hidden; a missing one would be a null pointer here.
        QVERIFY(desk.editor(11, "BZ")->isHidden());
        QVERIFY(!desk.editor(11, "LRR")->isEnabled());
        QCOMPARE(desk.editor(11, "DH")->property("property").toInt(), 2);
        QCOMPARE(desk.editor(11, "DH")->property("fieldName").toString(), QStringLiteral("DH"));

        // Entering again (after leaving) builds the grids afresh: no editor of the first opening stays.
        QPointer<QWidget> old = desk.editor(11, "DH");
        desk.ui()->btn_mode_recode->click();
        QVERIFY(desk.enter());
        // Deferred deletions are normally handled by the event loop, which this test does not
        // return to. Delivering them by hand destroys widgets released with deleteLater, and the
        // QPointer then turns null by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        // Two layout items for each of the eight columns and one more make 17. Items left over
        // from the first opening would push the count above that.
        QCOMPARE(desk.ui()->gridLayout_aj->count(), 8 * 2 + 1);
    }

    // Follows the display through three states: a folder with a volume record and items, a folder
    // with neither, and the mode switched off again.
    void volumeFolderShowsItsRecordAndItsItemsInOrder()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        QCOMPARE(column0(desk.ui()->tb_entry_aj), QStringList{QStringLiteral("A1-2024-0001")});
        // The table stores a code for this column, while the editor shows the dictionary name.
        QCOMPARE(text(desk.editor(11, "BGQX")), QStringLiteral("长期"));
        QCOMPARE(text(desk.editor(11, "FZ")), QStringLiteral("附"));
        QVERIFY(desk.ui()->scrollArea_aj->isEnabled());
        QCOMPARE(column0(desk.ui()->tb_entry_jn),
                 (QStringList{QStringLiteral("A1-2024-0001-001"), QStringLiteral("A1-2024-0001-003")}));
        // The first item is made current without a click, and its record is already in the
        // editors.
        QCOMPARE(desk.ui()->tb_entry_jn->currentIndex().row(), 0);
        QCOMPARE(text(desk.editor(12, "TM")), QStringLiteral("一"));
        // Clicking the second in-volume row shows that record.
        const QModelIndex second = desk.ui()->tb_entry_jn->model()->index(1, 0);
        // Emitting the signal runs the connected slots without needing a laid-out row to aim a
        // mouse click at.
        emit desk.ui()->tb_entry_jn->clicked(second);
        QCOMPARE(text(desk.editor(12, "TM")), QStringLiteral("三"));

        // A folder without record: empty, disabled editors, empty tables.
        desk.open(QStringLiteral("B9"));
        QVERIFY(column0(desk.ui()->tb_entry_aj).isEmpty());
        QVERIFY(column0(desk.ui()->tb_entry_jn).isEmpty());
        QVERIFY(!desk.ui()->scrollArea_aj->isEnabled());
        QVERIFY(!desk.ui()->scrollArea_jn->isEnabled());
        QCOMPARE(text(desk.editor(11, "FZ")), QString());

        // Leaving re-roots the tree at the default data folder and hides the folder button.
        const QString rootPath = desk.folder(QStringLiteral("default"));
        // The setting has to be stored before the click below, because leaving the mode is what
        // points the tree at it.
        SettingsHelper::setSettingsValue(SettingsKey::rootPath, rootPath);
        desk.ui()->btn_mode_recode->click();
        QCOMPARE(desk.ui()->widget_right->indexOf(desk.ui()->tab_record), -1);
        QCOMPARE(desk.ui()->widget_right->currentWidget(), desk.ui()->tab_sanner);
        QCOMPARE(desk.window->folderModel->filePath(desk.ui()->tv_folder->rootIndex()), rootPath);
        QVERIFY(desk.ui()->btn_folder_new_auto->isHidden());
    }

    void doubleClickPastesOnlyIntoEnabledEditors()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        QApplication::clipboard()->setText(QStringLiteral("20240305"));
        auto *title = qobject_cast<QLineEdit *>(desk.editor(12, "TM"));
        // Emptied first, so the text found after the double click can only have come from the
        // clipboard.
        title->clear();
        QTest::mouseDClick(title, Qt::LeftButton);
        QCOMPARE(title->text(), QStringLiteral("20240305"));
        auto *note = qobject_cast<QTextEdit *>(desk.editor(11, "FZ"));
        note->clear();
        // A QTextEdit is a scroll area and gets its mouse events through its viewport, so the
        // double click goes there and not to the editor itself.
        QTest::mouseDClick(note->viewport(), Qt::LeftButton);
        QCOMPARE(note->toPlainText(), QStringLiteral("20240305"));
        auto *readOnly = qobject_cast<QLineEdit *>(desk.editor(11, "LRR"));
        QTest::mouseDClick(readOnly, Qt::LeftButton);
        // The clipboard still holds the date at this point, so the unchanged 王 shows that the
        // disabled editor took no paste.
        QCOMPARE(readOnly->text(), QStringLiteral("王"));
    }

    // Adds a volume record from the folder alone. The name is cut at the hyphens, and the pieces
    // fill the part columns only when their number matches: A1-2024 gives QZH A1 and ND 2024.
    void addingVolumeRecordFillsPartsAndPageCount()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        const QString folder = desk.folder(QStringLiteral("A1-2024"));
        // Twelve images and, below, two subfolders: the expected YS of 12 and not 14 shows that
        // folders are not counted as pages.
        writeImages(folder, 12);
        QDir(folder).mkpath(QStringLiteral("sub1"));
        QDir(folder).mkpath(QStringLiteral("sub2"));
        desk.open(QStringLiteral("A1-2024"));
        // The add, save and delete buttons act on the current tab: index 0 is the volume record,
        // index 1 the in-volume items.
        desk.ui()->tabWidget->setCurrentIndex(0);
        desk.ui()->btn_entry_add->click();
        // The shell separates columns with a bar and prints NULL as nothing, so the closing bar
        // stands for a BZ without a value.
        QCOMPARE(desk.shell(QStringLiteral("SELECT DH, QZH, ND, YS, BZ FROM \"%1\" WHERE DH = 'A1-2024'").arg(desk.volumeTable)),
                 QStringLiteral("A1-2024|A1|2024|12|"));
        QCOMPARE(column0(desk.ui()->tb_entry_aj), QStringList{QStringLiteral("A1-2024")});
        // The folder shows its record now: a second add is refused.
        desk.ui()->btn_entry_add->click();
        QCOMPARE(desk.prompter.toasts().last().message, QStringLiteral("每个案卷只能有一条案卷级条目"));

        // Three pieces for two part columns: no part filled; a folder without images: no page count.
        desk.open(QStringLiteral("A1-2024-0003"));
        // The number still goes in whole as DH although it could not be divided. YS stays empty
        // and does not become 0.
        desk.ui()->btn_entry_add->click();
        QCOMPARE(desk.shell(QStringLiteral("SELECT DH, QZH, ND, YS FROM \"%1\" WHERE DH = 'A1-2024-0003'").arg(desk.volumeTable)),
                 QStringLiteral("A1-2024-0003|||"));
    }

    void addNeverReplacesARecordMadeElsewhere()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        // Made in 条目管理 after the mode was entered: the cache does not know it.
        SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" (DH, FZ) VALUES ('A1-2024-0009', '已录')").arg(desk.volumeTable));
        desk.open(QStringLiteral("A1-2024-0009"));
        desk.ui()->tabWidget->setCurrentIndex(0);
        // The one-record-per-volume check has nothing to find here, so the insert itself has to
        // refuse the duplicate key. That is why the message differs from the one in the test
        // above.
        desk.ui()->btn_entry_add->click();
        QCOMPARE(desk.prompter.toasts().last().message, QStringLiteral("新增条目失败"));
        QCOMPARE(desk.prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
        QCOMPARE(desk.shell(QStringLiteral("SELECT FZ FROM \"%1\" WHERE DH = 'A1-2024-0009'").arg(desk.volumeTable)),
                 QStringLiteral("已录"));
    }

    // Covers an item from its first add to its final number. A new item starts with the volume's
    // own number as its key, and a save then has to move the row, the table selection and the
    // cached record to the number typed.
    void inVolumeAddAndSaveMoveTheKey()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("B9"));
        desk.ui()->tabWidget->setCurrentIndex(1);
        // B9 has no volume record, and an item can't be added without one to belong to.
        desk.ui()->btn_entry_add->click();
        QCOMPARE(desk.prompter.toasts().last().message, QStringLiteral("案卷不存在"));

        desk.open(QStringLiteral("A1-2024-0001"));
        desk.ui()->tabWidget->setCurrentIndex(1);
        desk.ui()->btn_entry_add->click();
        // DH and AJDH both take the volume number, and the title starts empty.
        QCOMPARE(desk.shell(QStringLiteral("SELECT DH, AJDH, TM FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.itemTable)),
                 QStringLiteral("A1-2024-0001|A1-2024-0001|"));
        // The first new item still holds the volume number as its key, so another add collides
        // with it until the operator renumbers that item.
        desk.ui()->btn_entry_add->click();
        QCOMPARE(desk.prompter.toasts().last().message, QStringLiteral("A1-2024-0001已存在"));

        // The operator types the item's own number and a title; saving moves the record to that key.
        QCOMPARE(desk.ui()->tb_entry_jn->currentIndex().data().toString(), QStringLiteral("A1-2024-0001"));
        qobject_cast<QLineEdit *>(desk.editor(12, "DH"))->setText(QStringLiteral("A1-2024-0001-002"));
        qobject_cast<QLineEdit *>(desk.editor(12, "TM"))->setText(QStringLiteral("二"));
        desk.ui()->btn_entry_save->click();
        // Three rows and no A1-2024-0001 among them: the save changed the existing row instead of
        // adding a second one under the new number. The new item also fills the gap between 001
        // and 003.
        QCOMPARE(desk.shell(QStringLiteral("SELECT DH, AJDH, TM FROM \"%1\" WHERE AJDH = 'A1-2024-0001' ORDER BY DH").arg(desk.itemTable)),
                 QStringLiteral("A1-2024-0001-001|A1-2024-0001|一\nA1-2024-0001-002|A1-2024-0001|二\n"
                                "A1-2024-0001-003|A1-2024-0001|三"));
        // The selection follows the record to its new key, so a further save or delete acts on the
        // same item.
        QCOMPARE(desk.ui()->tb_entry_jn->currentIndex().data().toString(), QStringLiteral("A1-2024-0001-002"));
        // The cache is keyed by number, so the old entry has to go when the new one comes. A stale
        // one would describe a row that no longer exists.
        QVERIFY(!desk.window->archiveCache.records.value(12).contains(QStringLiteral("A1-2024-0001")));
        QVERIFY(desk.window->archiveCache.records.value(12).contains(QStringLiteral("A1-2024-0001-002")));
    }

    void saveWritesHiddenColumnsAndReportsAMissingRow()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        desk.ui()->tabWidget->setCurrentIndex(0);
        // setText works on a hidden editor too, which gives the save a changed value that the
        // operator never sees.
        qobject_cast<QLineEdit *>(desk.editor(11, "BZ"))->setText(QStringLiteral("改隐"));
        auto *term = qobject_cast<QComboBox *>(desk.editor(11, "BGQX"));
        // Chosen by code and not by shown name, so the Y expected in the table is this item's
        // data.
        term->setCurrentIndex(term->findData(QStringLiteral("Y")));
        desk.ui()->btn_entry_save->click();
        // LRR has a disabled editor, yet its stored 王 must come through the save unchanged.
        QCOMPARE(desk.shell(QStringLiteral("SELECT BZ, BGQX, LRR FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable)),
                 QStringLiteral("改隐|Y|王"));

        // The row went away behind the window's back: the save matches nothing and says so.
        SqliteTool::exec(QStringLiteral("DELETE FROM \"%1\"").arg(desk.volumeTable));
        const int toasts = desk.prompter.toasts().size();
        desk.ui()->btn_entry_save->click();
        // Exactly one more toast, so the last message belongs to this save and not to the one
        // before it.
        QCOMPARE(desk.prompter.toasts().size(), toasts + 1);
        QCOMPARE(desk.prompter.toasts().last().message, QStringLiteral("保存失败"));
        // Still no row: a save that matches nothing must not turn into an insert.
        QCOMPARE(desk.shell(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(desk.volumeTable)), QStringLiteral("0"));
    }

    // Two workstations on one database: the other saves the record after this one read it. The
    // save here asks before overwriting; declined, the other's edit stays; confirmed, this one's
    // is written. A record nobody else changed is saved without a question.
    void recordChangedByAnotherWorkstationAsksBeforeOverwriting()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        desk.ui()->tabWidget->setCurrentIndex(0);
        // The other workstation, a process of its own on the same database file.
        desk.shell(QStringLiteral("UPDATE \"%1\" SET BZ = '他站所改' WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable));
        qobject_cast<QLineEdit *>(desk.editor(11, "BZ"))->setText(QStringLiteral("本站所改"));
        // Counted before the first save, so the checks below measure only the questions asked from
        // here on.
        const int prompts = desk.prompter.prompts().size();
        // The answer is set before the click because the question comes up while the save is
        // running.
        desk.prompter.answerQuestion(QMessageBox::Cancel);
        desk.ui()->btn_entry_save->click();
        QCOMPARE(desk.prompter.prompts().size(), prompts + 1);
        QCOMPARE(desk.prompter.prompts().last().text, QStringLiteral("该条目已被其他工作站修改，是否用当前内容覆盖其修改"));
        QCOMPARE(desk.shell(QStringLiteral("SELECT BZ FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable)),
                 QStringLiteral("他站所改"));

        desk.prompter.answerQuestion(QMessageBox::Ok);
        // Declining did not settle the conflict, so this save has to ask again; only then does the
        // text typed here replace the other station's.
        desk.ui()->btn_entry_save->click();
        QCOMPARE(desk.shell(QStringLiteral("SELECT BZ FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable)),
                 QStringLiteral("本站所改"));

        // Nobody else touched it since: saved at once.
        qobject_cast<QLineEdit *>(desk.editor(11, "BZ"))->setText(QStringLiteral("再改"));
        desk.ui()->btn_entry_save->click();
        // Two questions for three saves: one declined, one confirmed and none for the last. After
        // the confirmed overwrite, the window compares against what it has just written.
        QCOMPARE(desk.prompter.prompts().size(), prompts + 2);
        QCOMPARE(desk.shell(QStringLiteral("SELECT BZ FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable)),
                 QStringLiteral("再改"));
    }

    // Runs the test below twice, with the dictionary column open to typing and then as read only,
    // because the stored text must survive with both kinds of editor.
    void storedValueOutsideTheDictionarySurvivesSave_data()
    {
        QTest::addColumn<int>("showMode");
        QTest::newRow("typed into") << 1;
        QTest::newRow("read only") << 2;
    }

    // A sheet import stores the name "永久" where the dictionary holds codes: the record shows it and a
    // save writes it back as it was, next to the field the operator did change.
    void storedValueOutsideTheDictionarySurvivesSave()
    {
        QFETCH(int, showMode);
        CataloguingDesk desk;
        desk.makeLibrary();
        // Changed before entering the mode, since the editor takes its kind from the column row
        // when the panel is built.
        SqliteTool::exec(QStringLiteral("UPDATE t_archive_entry_column SET show_mode = %1 WHERE template_id = 11 "
                                        "AND field_name = 'BGQX'").arg(showMode));
        SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" (DH, BGQX, BZ) VALUES ('A1-2024-0005', '永久', '旧')")
                             .arg(desk.volumeTable));
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        // Counted while a record with a proper code is shown, as a baseline for the check after
        // the record with 永久 has been opened.
        const int items = qobject_cast<QComboBox *>(desk.editor(11, "BGQX"))->count();
        desk.open(QStringLiteral("A1-2024-0005"));
        desk.ui()->tabWidget->setCurrentIndex(0);
        QCOMPARE(text(desk.editor(11, "BGQX")), QStringLiteral("永久"));
        qobject_cast<QLineEdit *>(desk.editor(11, "BZ"))->setText(QStringLiteral("新"));
        desk.ui()->btn_entry_save->click();
        QCOMPARE(desk.shell(QStringLiteral("SELECT BGQX, BZ FROM \"%1\" WHERE DH = 'A1-2024-0005'").arg(desk.volumeTable)),
                 QStringLiteral("永久|新"));

        // A record holding a code shows its name again and keeps its code; the stored text is not offered there.
        desk.open(QStringLiteral("A1-2024-0001"));
        auto *term = qobject_cast<QComboBox *>(desk.editor(11, "BGQX"));
        QCOMPARE(term->currentText(), QStringLiteral("长期"));
        // An equal count means that showing 永久 left no extra item in the list for other records to
        // pick.
        QCOMPARE(term->count(), items);
        // Saved without an edit: the code C must be written back, not the shown name 长期.
        desk.ui()->btn_entry_save->click();
        QCOMPARE(desk.shell(QStringLiteral("SELECT BGQX FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable)),
                 QStringLiteral("C"));
    }

    void deletingTheOnlyItemDisablesItsArea()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        // Only the volume record is added; the item A1-2024-0002-001 checked below comes with the
        // library.
        SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" (DH) VALUES ('A1-2024-0002')").arg(desk.volumeTable));
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0002"));
        desk.ui()->tabWidget->setCurrentIndex(1);
        QCOMPARE(column0(desk.ui()->tb_entry_jn), QStringList{QStringLiteral("A1-2024-0002-001")});
        // The click asks first, naming the record; a cancel keeps it.
        desk.prompter.answerQuestion(QMessageBox::Cancel);
        desk.ui()->btn_entry_delete->click();
        QCOMPARE(desk.prompter.prompts().last().title, QStringLiteral("删除条目"));
        QVERIFY(desk.prompter.prompts().last().text.contains(QStringLiteral("A1-2024-0002-001")));
        // The question also gives the number of rows to be deleted, here one.
        QVERIFY(desk.prompter.prompts().last().text.contains(QStringLiteral("1行")));
        QCOMPARE(desk.shell(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE AJDH = 'A1-2024-0002'").arg(desk.itemTable)),
                 QStringLiteral("1"));
        // After a cancel the record stays in the editors as well as in the table.
        QCOMPARE(text(desk.editor(12, "TM")), QStringLiteral("别"));
        desk.prompter.answerQuestion(QMessageBox::Ok);
        desk.ui()->btn_entry_delete->click();
        QCOMPARE(desk.shell(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE AJDH = 'A1-2024-0002'").arg(desk.itemTable)),
                 QStringLiteral("0"));
        // With no item left there is nothing to edit, so the area is disabled and its fields are
        // emptied, as for a folder without records.
        QVERIFY(!desk.ui()->scrollArea_jn->isEnabled());
        QCOMPARE(text(desk.editor(12, "TM")), QString());

        // A delete the database refuses is told in red.
        desk.open(QStringLiteral("A1-2024-0001"));
        desk.ui()->tabWidget->setCurrentIndex(1);
        // The trigger aborts each delete on the item table, so the refusal comes from the database
        // itself after the operator has confirmed.
        SqliteTool::exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, 'kept'); END")
                             .arg(desk.itemTable));
        desk.prompter.answerQuestion(QMessageBox::Ok);
        desk.ui()->btn_entry_delete->click();
        QCOMPARE(desk.prompter.toasts().last().message, QStringLiteral("删除失败"));
        QCOMPARE(desk.prompter.toasts().last().textColor, QStringLiteral("#FF0000"));
    }

    void archiveNumberEditorFillsItsParts()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        auto *number = qobject_cast<QLineEdit *>(desk.editor(11, "DH"));
        number->setText(QStringLiteral("J1-2"));
        // setText alone does not emit editingFinished, which normally follows Enter or loss of
        // focus, so the test emits it to start the split.
        emit number->editingFinished();
        QCOMPARE(text(desk.editor(11, "QZH")), QStringLiteral("J1"));
        QCOMPARE(text(desk.editor(11, "ND")), QStringLiteral("2"));
        // Two hyphens give three empty pieces, or none if empty ones are dropped. Neither fits two
        // part columns, so the parts filled from J1-2 stay.
        number->setText(QStringLiteral("--"));
        emit number->editingFinished();
        QCOMPARE(text(desk.editor(11, "QZH")), QStringLiteral("J1"));
    }

    // Makes folders from the volume numbers, several of which would be paths and not plain names.
    // Only numbers that name a folder directly under the root may produce one.
    void foldersFromArchiveNumbersStayInsideTheRoot()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        // A name beside the root that nothing else makes.
        const QString outside = QStringLiteral("../") + QFileInfo(desk.root.path()).fileName() + QStringLiteral("-out");
        // The list covers the parent, the root itself, a nested path, a sibling of the root and a
        // name with a colon. For a root named abc, the sibling is ../abc-out.
        for (const QString &bad : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"), outside, QStringLiteral("c:d")})
            SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" (DH) VALUES ('%2')").arg(desk.volumeTable, bad));
        SqliteTool::exec(QStringLiteral("INSERT INTO \"%1\" (DH) VALUES ('A1-2024-0005')").arg(desk.volumeTable));
        QVERIFY(desk.enter());
        desk.ui()->btn_folder_new_auto->click();
        QDir root(desk.root.path());
        // The whole list is compared, so a folder named a, left by a/b, would fail the test too.
        // The rejected numbers do not stop A1-2024-0005 from getting its folder.
        QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("A1-2024-0001"), QStringLiteral("A1-2024-0005")}));
        // The listing above sees only the inside of the root, so the sibling has to be looked up
        // by its own path.
        QVERIFY(!QFileInfo::exists(desk.root.path() + QLatin1Char('/') + outside));
    }

    void noCatalogueValueIsLogged()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        // Static because a message handler is a plain function pointer: the lambda can't capture
        // anything, but it can use a static variable.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            logged << m;
        });
        QVERIFY(desk.enter());
        desk.open(QStringLiteral("A1-2024-0001"));
        desk.ui()->tabWidget->setCurrentIndex(0);
        qobject_cast<QTextEdit *>(desk.editor(11, "FZ"))->setPlainText(QStringLiteral("秘值甲"));
        // The steps from here on add, refuse, save and delete, so messages from each of these
        // paths reach the handler while record values are in use.
        desk.ui()->btn_entry_save->click();
        desk.ui()->tabWidget->setCurrentIndex(1);
        desk.ui()->btn_entry_add->click();
        desk.ui()->btn_entry_add->click();
        qobject_cast<QLineEdit *>(desk.editor(12, "TM"))->setText(QStringLiteral("秘值乙"));
        desk.ui()->btn_entry_save->click();
        desk.prompter.answerQuestion(QMessageBox::Ok);
        desk.ui()->btn_entry_delete->click();
        // The earlier handler goes back in before the results are checked, so later messages are
        // no longer collected.
        qInstallMessageHandler(previous);
        // Confirms that the marked value really went through a save; otherwise its absence from
        // the log would prove nothing.
        QCOMPARE(desk.shell(QStringLiteral("SELECT FZ FROM \"%1\" WHERE DH = 'A1-2024-0001'").arg(desk.volumeTable)),
                 QStringLiteral("秘值甲"));
        // With no messages at all the loop below would pass without checking anything.
        QVERIFY(!logged.isEmpty());
        for (const QString &line : qAsConst(logged)) {
            // 秘值 begins both typed values, and 附 is the FZ text stored before the edit, so old and
            // new content are both looked for.
            QVERIFY2(!line.contains(QStringLiteral("秘值")) && !line.contains(QStringLiteral("附")), qPrintable(line));
        }
    }

    // Calls the table mapper directly, without the window. Its return values let a caller tell a
    // written row from a refused or unmatched one.
    void storeInsertAndUpdateReportWhatHappened()
    {
        CataloguingDesk desk;
        desk.makeLibrary();
        EntryTableDataMapper *mapper = EntryTableDataMapper::instance(desk.itemTable);
        QVERIFY(mapper->insertRow({{QStringLiteral("DH"), QStringLiteral("N-1")}, {QStringLiteral("TM"), QStringLiteral("x")}}));
        // The same DH again: the insert reports failure and leaves the first row as it is.
        QVERIFY(!mapper->insertRow({{QStringLiteral("DH"), QStringLiteral("N-1")}, {QStringLiteral("TM"), QStringLiteral("y")}}));
        // The first map holds the new values, the second the condition that picks the row.
        QVERIFY(mapper->updateRow({{QStringLiteral("TM"), QStringLiteral("z")}}, {{QStringLiteral("DH"), QStringLiteral("N-1")}}));
        // An update that matches no row returns false, although SQL itself does not treat that as
        // an error.
        QVERIFY(!mapper->updateRow({{QStringLiteral("TM"), QStringLiteral("z")}}, {{QStringLiteral("DH"), QStringLiteral("none")}}));
        QCOMPARE(desk.shell(QStringLiteral("SELECT TM FROM \"%1\" WHERE DH = 'N-1'").arg(desk.itemTable)), QStringLiteral("z"));
    }
};

// The tests use widgets, so the generated main has to create a QApplication. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowCatalogue)
#include "tst_mainwindow_catalogue.moc"
