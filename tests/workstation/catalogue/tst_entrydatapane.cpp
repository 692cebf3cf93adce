// The entry data pane: its page by catalogue count, rows by archive number, the export of a whole
// library read back with openpyxl, clearing, and which actions reload the tables.
#include "entrytestsupport.h"

#include "entrydatatablewidget.h"
#include "entryimportdialog.h"
#include "fieldmanagedialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

// Loads libraries into an EntryDataTableWidget and checks its tables, the workbooks it writes and
// what its buttons do to the database. init creates two libraries for each test, one with two
// catalogues and one with a single catalogue, and fills their entry tables by SQL. A test then
// calls loadEntry with a library's key, clicks buttons by object name and compares the models with
// the stored rows or with the sheets read back. Paths and answers are queued before the click that
// asks for them.
class TestEntryDataPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntryHome> m_home;
    // Lives as long as the test object, not just one test, so each test writes under a file name
    // of its own. The folder is removed with the object.
    QTemporaryDir m_out;

    QString shell(const QString &sql) const { return m_home->shell(sql); }
    // The first number in a table name is the library key given to loadEntry, the last one the
    // catalogue id. This table and the next share a key and so belong to one library.
    static QString volumeTable() { return QStringLiteral("tb_archive_entry_1700000000_1"); }
    static QString inVolumeTable() { return QStringLiteral("tb_archive_entry_1700000000_2"); }
    static QString singleTable() { return QStringLiteral("tb_archive_entry_1700000001_3"); }

    // Gives null until the first loadEntry has set a model on the table.
    static QAbstractItemModel *model(EntryDataTableWidget &pane, const char *table)
    {
        return child<QTableView>(&pane, table)->model();
    }
    // A table without a model gives an empty list. sectionOf has no such check and may be called
    // only after loadEntry.
    static QStringList column(EntryDataTableWidget &pane, const char *table, int section)
    {
        QStringList texts;
        QAbstractItemModel *m = model(pane, table);
        for (int row = 0; m && row < m->rowCount(); ++row)
            texts << m->index(row, section).data().toString();
        return texts;
    }
    // Looks a column up by its shown label, so the tests do not depend on its position. A label
    // that is not there gives -1, which callers check before they use it as an index.
    static int sectionOf(EntryDataTableWidget &pane, const char *table, const QString &label)
    {
        QAbstractItemModel *m = model(pane, table);
        for (int section = 0; section < m->columnCount(); ++section) {
            if (m->headerData(section, Qt::Horizontal).toString() == label)
                return section;
        }
        return -1;
    }
    // Turns one sheet row into texts. An empty cell arrives as JSON null and becomes "-", which
    // keeps it apart from an empty text; a number such as 0 becomes "0".
    static QStringList texts(const QJsonValue &row)
    {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << (cell.isNull() ? QStringLiteral("-") : cell.toVariant().toString());
        return cells;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<EntryHome>();
        QVERIFY(m_home->ready);
        QVERIFY(m_home->makeTwoLibraries());
        // The rows go in out of order and one has no page count, so the later checks can see the
        // sorting and the handling of NULL. An INSERT prints nothing, hence the comparison with an
        // empty string.
        QCOMPARE(shell(QStringLiteral("INSERT INTO %1 (DH, ZTM, YS) VALUES ('B-2', '乙二', '5'), ('A-1', '甲一', '3'), "
                                      "('B-1', '乙一', NULL)").arg(singleTable())),
                 QString());
        // The item V-1-2 is inserted before V-1-1, again so that insertion order and number order
        // differ.
        QCOMPARE(shell(QStringLiteral("INSERT INTO %1 (DH, AJTM) VALUES ('V-1', '卷一'); "
                                      "INSERT INTO %2 (DH, WJBT) VALUES ('V-1-2', '件二'), ('V-1-1', '件一')")
                           .arg(volumeTable(), inVolumeTable())),
                 QString());
    }

    void cleanup() { m_home.reset(); }

    void form()
    {
        // Made on the heap because the pane deletes itself when closed. It is never closed here,
        // so the test deletes it; the other tests keep theirs on the stack and must not close
        // them.
        EntryDataTableWidget *pane = new EntryDataTableWidget;
        QCOMPARE(pane->windowTitle(), QStringLiteral("条目数据维护"));
        QVERIFY(pane->testAttribute(Qt::WA_DeleteOnClose));
        // isHidden() reports an explicit hide. isVisible() would be false for every button here,
        // as the pane itself is never shown.
        QVERIFY(child<QPushButton>(pane, "btn_jn_export")->isHidden());
        QVERIFY(!child<QPushButton>(pane, "btn_jn_build"));
        QCOMPARE(child<QPushButton>(pane, "btn_aj_build")->text(), QStringLiteral("批量生成案卷档号"));
        QCOMPARE(child<QStackedWidget>(pane, "stackedWidget")->currentIndex(), 0);
        QVERIFY(!model(*pane, "tb_ywyj")); // nothing read before loadEntry
        QCOMPARE(child<QTableView>(pane, "tb_aj")->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(child<QTableView>(pane, "tb_aj")->editTriggers(), QAbstractItemView::NoEditTriggers);
        delete pane;
    }

    void pageByCatalogueCountAndRowsByArchiveNumber()
    {
        EntryDataTableWidget pane;
        auto *pages = child<QStackedWidget>(&pane, "stackedWidget");
        pane.loadEntry(1700000001);
        // A library with one catalogue shows page 1; the one with two, loaded further down, shows
        // page 0.
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(column(pane, "tb_ywyj", 0), QStringList({"A-1", "B-1", "B-2"}));
        const int pages_ = sectionOf(pane, "tb_ywyj", QStringLiteral("页数"));
        QVERIFY(pages_ >= 0);
        // The order follows the archive numbers A-1, B-1, B-2. The NULL page count of B-1 shows as
        // an empty text.
        QCOMPARE(column(pane, "tb_ywyj", pages_), QStringList({"3", "", "5"}));
        QCOMPARE(model(pane, "tb_ywyj")->index(0, pages_).data(Qt::ToolTipRole).toString(), QStringLiteral("3"));

        pane.loadEntry(1700000000);
        QCOMPARE(pages->currentIndex(), 0);
        const int dh = sectionOf(pane, "tb_jn", QStringLiteral("档号"));
        // The column is looked up by its label because the archive number is not the first column
        // in this table.
        QCOMPARE(column(pane, "tb_jn", dh), QStringList({"V-1-1", "V-1-2"}));
        QCOMPARE(model(pane, "tb_aj")->rowCount(), 1);

        // A key without catalogues shows page 1 and keeps every table as it was.
        QAbstractItemModel *single = model(pane, "tb_ywyj");
        pane.loadEntry(42);
        QCOMPARE(pages->currentIndex(), 1);
        // Compares the pointers: the table must still have the same model object, not a new one
        // with equal rows.
        QCOMPARE(model(pane, "tb_ywyj"), single);
        QCOMPARE(model(pane, "tb_ywyj")->rowCount(), 3);
    }

    void exportOfTwoCatalogues()
    {
        // A hidden column and a column named "id" stay out of the workbook, not out of the pane.
        QCOMPARE(shell("UPDATE t_archive_entry_column SET show_mode = 0 WHERE template_id = 1 AND field_name = 'MLH'; "
                       "INSERT INTO t_archive_entry_column (template_id, field_name, display_label, show_mode, "
                       "\"order\", status) VALUES (1, 'id', '编号', 1, 99, 0); "
                       "ALTER TABLE tb_archive_entry_1700000000_1 ADD COLUMN id TEXT"),
                 QString());
        EntryDataTableWidget pane;
        pane.loadEntry(1700000000);
        // show_mode 0 keeps 目录号 out of the workbook only; the pane must still have the column.
        QVERIFY(sectionOf(pane, "tb_aj", QStringLiteral("目录号")) >= 0);

        // The answered path has no suffix. The export has to add .xlsx, which the expected path
        // below includes.
        m_home->prompter.answerPath(m_out.filePath(QStringLiteral("传统库")));
        click(&pane, "btn_aj_export");
        const UiHelper::PromptRecord &asked = m_home->prompter.prompts().last();
        QCOMPARE(asked.title, QStringLiteral("保存"));
        QCOMPARE(asked.options, QStringList({"Excel (*.xlsx)"}));
        const QString path = m_out.filePath(QStringLiteral("传统库.xlsx"));
        QCOMPARE(m_home->lastToast(), QStringLiteral("导出完成：") + path);
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#0000FF"));

        const QJsonObject book = readWithOpenpyxl(path).toObject();
        QCOMPARE(book.value("sheets").toVariant().toStringList(), QStringList({"案卷条目", "卷内条目"}));
        const QJsonArray volume = book.value("rows").toObject().value("案卷条目").toArray();
        // One header row and the single volume V-1.
        QCOMPARE(volume.size(), 2);
        const QStringList header = texts(volume.at(0));
        QCOMPARE(header.mid(0, 4), QStringList({"序号", "档号", "全宗号", "案卷号"}));
        QVERIFY(!header.contains(QStringLiteral("目录号")));
        QVERIFY(!header.contains(QStringLiteral("编号")));
        // The first column is a running number that starts at 0, not at 1.
        QCOMPARE(texts(volume.at(1)).mid(0, 2), QStringList({"0", "V-1"}));
        QCOMPARE(texts(volume.at(1)).at(header.indexOf(QStringLiteral("案卷题名"))), QStringLiteral("卷一"));
        QCOMPARE(texts(volume.at(1)).at(2), QStringLiteral("-")); // no value: an empty cell
        const QJsonArray inVolume = book.value("rows").toObject().value("卷内条目").toArray();
        // indexOf compares whole strings, so 档号 does not match the column 案卷档号 in front of it.
        const int number = texts(inVolume.at(0)).indexOf(QStringLiteral("档号"));
        QCOMPARE(texts(inVolume.at(0)).mid(0, 2), QStringList({"序号", "案卷档号"}));
        // Joins the running number and the archive number to check both at once: "0" and "V-1-1"
        // give "0V-1-1".
        QCOMPARE(texts(inVolume.at(1)).at(0) + texts(inVolume.at(1)).at(number), QStringLiteral("0V-1-1"));
        QCOMPARE(texts(inVolume.at(2)).at(0) + texts(inVolume.at(2)).at(number), QStringLiteral("1V-1-2"));
    }

    // A dictionary field goes out as the panel shows it: the name of its code; a text that is no code as it
    // is. The pane's table shows it alike.
    void exportWritesDictionaryNames()
    {
        // The dictionary entry maps the code 卷一 to the name 第一卷. V-1 holds that code, while 卷二 in
        // the new row V-2 is no code and has to pass through unchanged.
        QCOMPARE(shell(QStringLiteral("UPDATE t_archive_entry_column SET dict_quote = '卷名' WHERE template_id = 1 "
                                      "AND field_name = 'AJTM'; "
                                      "INSERT INTO t_dict (type_name, name, value, \"order\", status) VALUES "
                                      "('卷名', '第一卷', '卷一', 1, 0); "
                                      "INSERT INTO %1 (DH, AJTM) VALUES ('V-2', '卷二')").arg(volumeTable())),
                 QString());
        const QString path = m_out.filePath(QStringLiteral("字典.xlsx"));
        // A static call that needs no pane and asks for no path.
        QVERIFY(EntryDataTableWidget::exportLibrary(1700000000, path));
        const QJsonArray volume =
            readWithOpenpyxl(path).toObject().value("rows").toObject().value("案卷条目").toArray();
        const int column = texts(volume.at(0)).indexOf(QStringLiteral("案卷题名"));
        // Column 0 is the running number, so a found title is above 0; this also rules out the -1
        // of a missing header.
        QVERIFY(column > 0);
        QCOMPARE(texts(volume.at(1)).at(column), QStringLiteral("第一卷"));
        QCOMPARE(texts(volume.at(2)).at(column), QStringLiteral("卷二"));

        // The pane's table shows the same as the sheet.
        EntryDataTableWidget pane;
        pane.loadEntry(1700000000);
        const int section = sectionOf(pane, "tb_aj", QStringLiteral("案卷题名"));
        QVERIFY(section >= 0);
        // The class name is needed because the local variable column hides the static function of
        // that name.
        QCOMPARE(TestEntryDataPane::column(pane, "tb_aj", section), QStringList({"第一卷", "卷二"}));
    }

    void exportOfTwoCataloguesOfOneType()
    {
        // Gives both catalogues of the library the same type. Their sheets would then have the
        // same name, which a workbook does not allow, so the second one gets the suffix 2.
        QCOMPARE(shell("UPDATE t_archive_entry SET type = 1 WHERE id = 1"), QString());
        QVERIFY(EntryDataTableWidget::exportLibrary(1700000000, m_out.filePath(QStringLiteral("同类.xlsx"))));
        const QJsonObject book = readWithOpenpyxl(m_out.filePath(QStringLiteral("同类.xlsx"))).toObject();
        QCOMPARE(book.value("sheets").toVariant().toStringList(), QStringList({"卷内条目", "卷内条目2"}));

        EntryDataTableWidget pane;
        pane.loadEntry(1700000001);
        // The suffix is already there in capitals. Reading the file back under this very path
        // shows that no second suffix was added.
        m_home->prompter.answerPath(m_out.filePath(QStringLiteral("单.XLSX")));
        click(&pane, "btn_ywyj_export");
        const QJsonObject single = readWithOpenpyxl(m_out.filePath(QStringLiteral("单.XLSX"))).toObject();
        QCOMPARE(single.value("sheets").toVariant().toStringList(), QStringList({"一文一件条目"}));
    }

    void exportThatCannotBeWrittenSaysSo()
    {
        EntryDataTableWidget pane;
        pane.loadEntry(1700000001);
        // The folder in this path does not exist, so the file cannot be created and the export has
        // to report it.
        m_home->prompter.answerPath(m_out.filePath(QStringLiteral("没有的目录/导出.xlsx")));
        click(&pane, "btn_ywyj_export");
        QCOMPARE(m_home->lastToast(), QStringLiteral("导出失败"));
        QCOMPARE(m_home->lastToastColor(), QStringLiteral("#FF0000"));
        // Cancelled: nothing at all.
        m_home->prompter.clear();
        click(&pane, "btn_ywyj_export");
        QVERIFY(m_home->prompter.toasts().isEmpty());
    }

    void clearDeletesTheRowsOnly()
    {
        EntryDataTableWidget pane;
        pane.loadEntry(1700000000);
        const QString rows = shell(QStringLiteral("SELECT count(*) FROM %1").arg(inVolumeTable()));
        QVERIFY(rows.toInt() > 0);
        // One click asks first, naming the library and how many rows go; a cancel keeps them.
        m_home->prompter.clear();
        m_home->prompter.answerQuestion(QMessageBox::Cancel);
        click(&pane, "btn_jn_clear");
        QCOMPARE(m_home->prompter.prompts().size(), 1);
        QCOMPARE(m_home->prompter.prompts().last().title, QStringLiteral("清空条目"));
        QVERIFY(m_home->prompter.prompts().last().text.contains(QStringLiteral("卷内级")));
        // The count in the question is the one read from the table before the click; with the two
        // seeded items the text contains 将删除2行.
        QVERIFY(m_home->prompter.prompts().last().text.contains(QStringLiteral("将删除%1行").arg(rows)));
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM %1").arg(inVolumeTable())), rows);
        m_home->prompter.answerQuestion(QMessageBox::Ok);
        click(&pane, "btn_jn_clear");
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM %1").arg(inVolumeTable())), QStringLiteral("0"));
        // The volume table belongs to the same library but to another catalogue, so it keeps its
        // row.
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM %1").arg(volumeTable())), QStringLiteral("1"));
        QCOMPARE(model(pane, "tb_jn")->rowCount(), 0);
        // Clearing removes the entries but leaves the catalogue's column definitions in place.
        QCOMPARE(shell("SELECT count(*) FROM t_archive_entry_column WHERE template_id = 2"), QStringLiteral("18"));

        // With the table gone the clearing cannot work, which forces the failure path.
        QCOMPARE(shell(QStringLiteral("DROP TABLE %1").arg(volumeTable())), QString());
        click(&pane, "btn_aj_clear");
        QCOMPARE(m_home->lastToast(), QStringLiteral("清空条目失败"));
        // The table still shows the row it read before, which tells a skipped reload from one that
        // came back empty.
        QCOMPARE(model(pane, "tb_aj")->rowCount(), 1); // not reloaded
    }

    void importReloadsFieldManagementDoesNot()
    {
        EntryWorkbooks books;
        QVERIFY(books.made);
        EntryDataTableWidget pane;
        pane.loadEntry(1700000001);

        // Field management: a row that appears meanwhile shows only at the next load.
        auto managed = answerModal<FieldManageDialog>([this](FieldManageDialog *d) {
            // 3 is the last number in the name of the single catalogue's table, so the dialog was
            // opened for the right catalogue.
            QCOMPARE(d->catalogueId(), 3);
            // Inserted while the dialog is open, so a reload after it closes would show a fourth
            // row.
            shell(QStringLiteral("INSERT INTO %1 (DH) VALUES ('C-1')").arg(singleTable()));
        });
        click(&pane, "btn_ywyj_field");
        // The flag is set once the handler has met its dialog. Without this check, a button that
        // opened nothing would pass unnoticed.
        QVERIFY(*managed);
        QCOMPARE(model(pane, "tb_ywyj")->rowCount(), 3);

        // A cancelled import keeps the tables; a successful one reloads them.
        auto cancelled = answerModal<EntryImportDialog>([](EntryImportDialog *d) { click(d, "btn_cancel"); });
        click(&pane, "btn_ywyj_import");
        QVERIFY(*cancelled);
        QCOMPARE(model(pane, "tb_ywyj")->rowCount(), 3);
        // Queued before the import dialog opens, because the file is asked for inside the handler,
        // when its Excel button is clicked.
        m_home->prompter.answerPath(books.path("nokey.xlsx"));
        auto imported = answerModal<EntryImportDialog>([](EntryImportDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("导入一文一件条目"));
            child<QToolButton>(d, "btn_import_excel")->click();
            QCOMPARE(d->headers(), QStringList({"档号", "题名"}));
            // Only the archive number is mapped, so the row without one gives nothing.
            for (QComboBox *combo : d->fieldCombos()) {
                // Index 0 leaves a field without a column. The loop resets each field except DH,
                // whatever the dialog had matched by itself.
                if (combo->objectName() != QLatin1String("DH"))
                    combo->setCurrentIndex(0);
            }
            click(d, "btn_confirm");
        });
        click(&pane, "btn_ywyj_import");
        QVERIFY(*imported);
        // The reload reads the whole table, so C-1 from the field management step appears together
        // with the imported K-1 and K-2.
        QCOMPARE(column(pane, "tb_ywyj", 0), QStringList({"A-1", "B-1", "B-2", "C-1", "K-1", "K-2"}));
    }
};

// Generates main() for this one test class. The moc output has to be included after the class, as
// it is declared in this source file.
QTEST_MAIN(TestEntryDataPane)
#include "tst_entrydatapane.moc"
