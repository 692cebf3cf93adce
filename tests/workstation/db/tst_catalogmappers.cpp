/*
 * Exercises the catalogue mappers against a real SQLite file and checks results through return
 * values, through SQL on the same connection and through the sqlite3 shell, which sees committed
 * data alone. Before each test and each data row init() builds a new folder and a seeded database,
 * so ids and counts start from the same seeds. The library tests add library 7 with makeLibrary().
 * TemplateColumnMapper::tableName is static state that picks the column table the mapper works on,
 * so a test sets it before its column calls. The failure tests use triggers or clashing names to
 * stop a change halfway and then look for leftovers.
 */
#include "databasetables.h"
#include "dbtestsupport.h"
#include "dictmapper.h"
#include "entrymapper.h"
#include "entrytabledatamapper.h"
#include "templatecolumnmapper.h"
#include "templatemapper.h"

// The catalogue stores: dictionaries, templates and their columns, entry libraries and their data
// tables, on a seeded database of the test's own.
class TestCatalogMappers : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshProgramDir> m_home;

    // An entry library row 7 with a data table of three columns, as the entry dialog makes it.
    static QString makeLibrary()
    {
        // Library id and entry id together give the name, here tb_archive_entry_1657245600_7; the
        // library row below stores it as its link_table_name.
        const QString table = EntryMapper::dataTableName(7, 1657245600);
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry (id, entry_id, name, type, link_table_name, status) "
                                        "VALUES (7, 1657245600, 'lib', 2, '%1', 0)").arg(table));
        TemplateColumnMapper::tableName = entryColumnTable;
        // template_id holds the library's id here. The ids 1 to 3 are used directly by the tests,
        // as are the properties: 2 on DH, none (0) on TM, 3 on YS.
        SqliteTool::exec(QStringLiteral("INSERT INTO t_archive_entry_column (id, template_id, field_name, display_label, "
                                        "field_property, \"order\", status) VALUES (1, 7, 'DH', '档号', 2, 1, 0), "
                                        "(2, 7, 'TM', '题名', 0, 2, 0), (3, 7, 'YS', '页数', 3, 3, 0)"));
        // DH has to be the primary key: insertOrReplaceRow() replaces on a key conflict, and the
        // rebuild and rename tests look for this key and its NOT NULL afterwards.
        SqliteTool::exec(QStringLiteral("CREATE TABLE \"%1\" (\"DH\" TEXT NOT NULL PRIMARY KEY, \"TM\" TEXT, \"YS\" TEXT)")
                             .arg(table));
        return table;
    }

    // A null ys leaves the YS key out of the map instead of storing an empty text, so a row can be
    // written without naming that column. An empty but non-null string would still be inserted.
    static QVariantMap row(const QString &dh, const QString &tm, const QString &ys = QString())
    {
        QVariantMap r{{QStringLiteral("DH"), dh}, {QStringLiteral("TM"), tm}};
        if (!ys.isNull())
            r.insert(QStringLiteral("YS"), ys);
        return r;
    }

private slots:
    // Qt Test calls this before each test function, and again for each row of a data-driven one,
    // so nothing written by one test is seen by the next.
    void init()
    {
        // The new folder is constructed, and VORN_HOME set to it, before the assignment destroys
        // the previous one. This must come before the tables are created, since the database file
        // is made in the folder that variable names.
        m_home = std::make_unique<FreshProgramDir>();
        QVERIFY(createMissingDatabaseTables());
    }

    // Covers lookup, name checks, insertion, disabling, update and deletion of dictionary items.
    // The 14 seed rows fix the numbers: the first inserted item gets id 15.
    void dictionaries()
    {
        DictMapper *dict = DictMapper::instance();
        QStringList names;
        for (const stDictInfo &item : dict->getDictInfoList(QStringLiteral("密级")))
            names << item.name;
        QCOMPARE(names, QStringList({"公开", "内部", "秘密", "机密", "绝密"}));
        QVERIFY(dict->getDictInfoList(QStringLiteral("无")).isEmpty());
        // An empty type name with true as second argument lists the 14 rows of both types
        // together.
        QCOMPARE(dict->getDictInfoList(QString(), true).size(), 14);
        QCOMPARE(dict->getTypeNames().size(), 2);

        // The last argument is the id of a row to leave out, so that an item being edited does not
        // clash with itself. 内部 is row 11: leaving out 11 finds no other, while 0 leaves out
        // nothing because ids start at 1. The same name under another type is no clash.
        QVERIFY(dict->isNameExist(QStringLiteral("密级"), QStringLiteral("内部"), 0));
        QVERIFY(!dict->isNameExist(QStringLiteral("密级"), QStringLiteral("内部"), 11));
        QVERIFY(!dict->isNameExist(QStringLiteral("保管期限"), QStringLiteral("内部"), 0));
        QVERIFY(dict->isValueExist(QStringLiteral("密级"), QStringLiteral("NB"), 0));

        stDictInfo quoted;
        // Both kinds of quotes, in the type name and the name, must come back unchanged, and the
        // type name must also work as a search value.
        quoted.typeName = QStringLiteral("o'k \"t\"");
        quoted.name = QStringLiteral("it's");
        quoted.value = QStringLiteral("v");
        quoted.order = 1;
        QVERIFY(dict->insertDict(quoted));
        const QList<stDictInfo> stored = dict->getDictInfoList(quoted.typeName);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().name, quoted.name);
        QCOMPARE(stored.first().id, 15);
        // The test sets no creation time, so the positive value comes from the insert.
        QVERIFY(stored.first().created > 0);

        // Same order: by id. Disabled items are still listed.
        stDictInfo second = quoted;
        second.name = QStringLiteral("b");
        QVERIFY(dict->insertDict(second));
        QVERIFY(dict->setBlockUp(15, true));
        const QList<stDictInfo> both = dict->getDictInfoList(quoted.typeName);
        QCOMPARE(both.size(), 2);
        // Items 15 and 16 share order 1, so the id decides which comes first.
        QCOMPARE(both.at(0).id, 15);
        QCOMPARE(both.at(0).blockUp, 1);

        stDictInfo edited = both.at(0);
        edited.name = QStringLiteral("new");
        // updateDict() leaves the order alone: 99 is passed in, and 1 is still read back below.
        edited.order = 99;
        QVERIFY(dict->updateDict(edited));
        stDictInfo read;
        QVERIFY(dict->getDictInfo(15, read));
        QCOMPARE(read.name, QStringLiteral("new"));
        QCOMPARE(read.order, 1);
        QCOMPARE(read.blockUp, 1);
        QVERIFY(dict->deleteDict(15));
        QVERIFY(!dict->getDictInfo(15, read));
        // Deleting an id that does not exist counts as success; the result tells whether the
        // statement ran, not whether a row went away.
        QVERIFY(dict->deleteDict(999));
    }

    // Covers insertion, name checks, sorting and update of templates. Three templates are seeded,
    // so the inserted one is number 4.
    void templates()
    {
        TemplateMapper *templates = TemplateMapper::instance();
        QCOMPARE(templates->getTemplateInfoList().size(), 3);
        stArchiveTemplateInfo info;
        info.name = QStringLiteral("王's");
        const int id = templates->insertTemplate(info);
        QCOMPARE(id, 4);
        QVERIFY(templates->isNameExist(info.name));
        // The second argument leaves out the template itself, so its own name is no clash.
        QVERIFY(!templates->isOtherNameExist(info.name, id));
        // Template 1 is seeded with order 1. Giving template 4 the same order forces a tie, which
        // the list must settle by id: 1, 4, then the others.
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_archive_template SET \"order\" = 1, order_rule = 'r' WHERE id = 4")));
        QList<stArchiveTemplateInfo> list = templates->getTemplateInfoList();
        QCOMPARE(list.at(0).id, 1);
        QCOMPARE(list.at(1).id, 4); // equal order: by id

        QVERIFY(templates->getTemplateInfo(4, info));
        info.memo = QStringLiteral("m");
        // The order passed to updateTemplate() is not stored: 50 goes in and 1 comes back, while
        // the memo set beside it is saved.
        info.order = 50;
        QVERIFY(templates->updateTemplate(info));
        QVERIFY(templates->getTemplateInfo(4, info));
        QCOMPARE(info.order, 1);
        QCOMPARE(info.orderRule, QStringLiteral("r"));
        QCOMPARE(info.memo, QStringLiteral("m"));
        QVERIFY(templates->updateLinkTableId(4, 2));
        QVERIFY(templates->getTemplateInfo(4, info));
        QCOMPARE(info.linkTableId, 2);
        // A read of a missing template reports failure, but deleting one succeeds, as with
        // dictionary items.
        QVERIFY(!templates->getTemplateInfo(99, info));
        QVERIFY(templates->deleteTemplate(99));
    }

    // createTemplate() takes the id in the passed record as the source: it stores a new template
    // under the changed name and copies template 3's 17 columns to it.
    void templateCopyTakesItsColumns()
    {
        stArchiveTemplateInfo source;
        QVERIFY(TemplateMapper::instance()->getTemplateInfo(3, source));
        source.name = QStringLiteral("副本");
        QVERIFY(TemplateMapper::instance()->createTemplate(source));
        // Has to be set before the columns are read, because creating the tables leaves tableName
        // on the entry columns.
        TemplateColumnMapper::tableName = templateColumnTable;
        const QList<stTemplateColumnInfo> copies = TemplateColumnMapper::instance()->getColumnInfoList(4);
        QCOMPARE(copies.size(), 17);
        QCOMPARE(copies.at(9).fieldName, QStringLiteral("YH"));
        QCOMPARE(copies.at(9).fillSize, 4);
        // The copied column has order 46 although its own new id lies above the 53 seeded ones.
        // Copying thus keeps the stored order, while insertColumn() numbers a new column by its
        // id.
        QCOMPARE(copies.at(9).order, 46);
        // The copies do not take over a creator or a creation time; both stay NULL in the 17 rows.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_template_column WHERE template_id = 4 "
                                       "AND creator IS NULL AND created IS NULL")).toInt(), 17);

        // Deleting the copy removes its columns too.
        QVERIFY(TemplateMapper::instance()->deleteTemplate(4));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_template_column WHERE template_id = 4")).toInt(), 0);
    }

    // The new template would get id 4, so the trigger lets its row in t_archive_template be
    // written and refuses its columns. Three templates afterwards show that the row was rolled
    // back with them.
    void failedTemplateCopyLeavesNoTemplate()
    {
        // A column copy that cannot run must take the new template with it.
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TRIGGER no_copies BEFORE INSERT ON t_archive_template_column "
                                                "WHEN NEW.template_id = 4 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        stArchiveTemplateInfo source;
        QVERIFY(TemplateMapper::instance()->getTemplateInfo(1, source));
        source.name = QStringLiteral("副本");
        QVERIFY(!TemplateMapper::instance()->createTemplate(source));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_template")).toInt(), 3);
        QVERIFY(!TemplateMapper::instance()->isNameExist(source.name));
    }

    // Reads seeded template columns by property, name and id, then changes one and swaps two. The
    // column ids used here are those of the seed rows.
    void columnQueries()
    {
        TemplateColumnMapper *columns = TemplateColumnMapper::instance();
        TemplateColumnMapper::tableName = templateColumnTable;
        QCOMPARE(columns->getFieldNameByProperty(3, 3), QStringLiteral("YS"));
        QVERIFY(columns->getFieldNameByProperty(3, 1).isEmpty());
        QCOMPARE(columns->getArchiveNoFieldNames(3), QStringList({"QZH", "DAML", "ND"}));
        QCOMPARE(columns->getFieldLabelMap(1).value(QStringLiteral("AJTM")), QStringLiteral("案卷题名"));
        QVERIFY(columns->isFieldNameExist(1, QStringLiteral("DH")));
        // DH of template 1 is row 2, so leaving out row 2 finds no other column of that name.
        QVERIFY(!columns->isOtherFieldNameExist(1, QStringLiteral("DH"), 2));
        stTemplateColumnInfo record;
        QVERIFY(columns->getColumnInfo(18, record));
        QCOMPARE(record.status, 0);
        QVERIFY(record.memo.isEmpty());
        record.memo = QStringLiteral("note");
        QVERIFY(columns->updateColumn(record));
        QVERIFY(columns->getColumnInfo(18, record));
        QCOMPARE(record.memo, QStringLiteral("note"));
        // updateColumn() stamps the modification time itself; the test sets none.
        QVERIFY(record.modified > 0);

        // Row 1 (QZH) is seeded with order 2 and row 2 (DH) with order 1. After the exchange each
        // order equals its row's id.
        QVERIFY(columns->swapOrder(1, 2));
        stTemplateColumnInfo a, b;
        columns->getColumnInfo(1, a);
        columns->getColumnInfo(2, b);
        QCOMPARE(a.order, 1);
        QCOMPARE(b.order, 2);
        // A swap needs both rows; with one missing it is refused.
        QVERIFY(!columns->swapOrder(1, 999));
        QVERIFY(columns->copyData(77, 78)); // nothing to copy
    }

    // On the entry column table insertColumn() makes two changes, a row in t_archive_entry_column
    // and an ALTER of the library's data table. Both must happen or neither, or the catalogue
    // would list fields the table lacks.
    void entryColumnInsertIsAllOrNothing()
    {
        const QString table = makeLibrary();
        EntryTableDataMapper::instance(table)->insertOrReplaceRow(row("A-1", "t"));
        TemplateColumnMapper::tableName = entryColumnTable;
        stTemplateColumnInfo column;
        // For entry columns templateId is the library's id, from which the data table is found.
        column.templateId = 7;
        column.fieldName = QStringLiteral("ND");
        column.displayLabel = QStringLiteral("年度");
        QVERIFY(TemplateColumnMapper::instance()->insertColumn(column));
        // ALTER TABLE adds at the end, so ND follows YS.
        QCOMPARE(EntryTableDataMapper::instance(table)->getColumnNames(), QStringList({"DH", "TM", "YS", "ND"}));

        // A name the data table already has: the column row goes with the failed ALTER.
        const int rowsBefore = scalar(QStringLiteral("SELECT count(*) FROM t_archive_entry_column")).toInt();
        // The name is valid as such, so the refusal comes from the data table, where a second TM
        // cannot be added.
        column.fieldName = QStringLiteral("TM");
        QVERIFY(!TemplateColumnMapper::instance()->insertColumn(column));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_entry_column")).toInt(), rowsBefore);

        // No library of that id: refused, nothing stored.
        column.templateId = 99;
        column.fieldName = QStringLiteral("X");
        QVERIFY(!TemplateColumnMapper::instance()->insertColumn(column));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_entry_column")).toInt(), rowsBefore);
    }

    // Deleting an entry column also takes the field out of the data table, which is rebuilt
    // through a second table ending in _tmp. The rows, the key and the remaining column must
    // survive, and the helper table must be gone.
    void entryColumnDeleteRebuildsDataTable()
    {
        const QString table = makeLibrary();
        EntryTableDataMapper *data = EntryTableDataMapper::instance(table);
        QVERIFY(data->insertOrReplaceRows({row("A-1", "one", "3"), row("A-2", "two", "4")}));
        TemplateColumnMapper::tableName = entryColumnTable;
        QVERIFY(TemplateColumnMapper::instance()->deleteColumn(2));
        QCOMPARE(data->getColumnNames(), QStringList({"DH", "YS"}));
        // A negative second argument exports the whole table, and the third is then not applied.
        const QList<QVariantMap> rows = data->exportData(QStringLiteral("DH"), -1, 0);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).value(QStringLiteral("YS")).toString(), QStringLiteral("4"));
        QVERIFY(!SqliteTool::tableExists(table + QStringLiteral("_tmp")));
        // The archive number is still the key: writing an existing one replaces the row.
        QVERIFY(data->insertOrReplaceRow({{QStringLiteral("DH"), QStringLiteral("A-1")}, {QStringLiteral("YS"), QStringLiteral("9")}}));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt(), 2);
        // A table made with CREATE TABLE AS SELECT would lose PRIMARY KEY and NOT NULL, so the
        // rebuild has to declare them again. Without the key the write above would add a third
        // row.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') WHERE pk = 1 AND \"notnull\" = 1 "
                                       "AND name = 'DH'").arg(table)).toInt(), 1);
    }

    // The rebuild and the deletion of the column row belong to one transaction. Refusing the
    // second must bring back TM with its value and leave no _tmp table behind.
    void failedEntryColumnDeleteChangesNothing()
    {
        const QString table = makeLibrary();
        QVERIFY(EntryTableDataMapper::instance(table)->insertOrReplaceRow(row("A-1", "one", "3")));
        // The column row cannot be deleted, so the rebuilt data table must be undone as well.
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TRIGGER keep_columns BEFORE DELETE ON t_archive_entry_column "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        TemplateColumnMapper::tableName = entryColumnTable;
        QVERIFY(!TemplateColumnMapper::instance()->deleteColumn(2));
        QCOMPARE(EntryTableDataMapper::instance(table)->getColumnNames(), QStringList({"DH", "TM", "YS"}));
        QCOMPARE(scalar(QStringLiteral("SELECT TM FROM \"%1\"").arg(table)).toString(), QStringLiteral("one"));
        QVERIFY(!SqliteTool::tableExists(table + QStringLiteral("_tmp")));
        // Unlike a missing template or dictionary item, a missing column is an error. The trigger
        // plays no part here, since it fires for each deleted row and there is none.
        QVERIFY(!TemplateColumnMapper::instance()->deleteColumn(999));

        // Template columns touch no data table.
        SqliteTool::exec(QStringLiteral("DROP TRIGGER keep_columns"));
        TemplateColumnMapper::tableName = templateColumnTable;
        // Row 2 of this table is a seeded template column. The library's TM, also row 2 but in the
        // other table, keeps its place.
        QVERIFY(TemplateColumnMapper::instance()->deleteColumn(2));
        QCOMPARE(EntryTableDataMapper::instance(table)->getColumnNames().size(), 3);
    }

    // Field names become data-table columns: only letters and digits pass, in insert and update,
    // on both column tables, whoever calls.
    void fieldNamesAreCheckedByTheStore_data()
    {
        // Each row gives a field name and whether the store must take it; the test function runs
        // once for each, on a new database.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letters and digits") << "ND2" << true;
        QTest::newRow("lower case") << "nd" << true;
        QTest::newRow("quote") << "A\"B" << false;
        // This name would close the quoted column name and start a second statement. The
        // dictionary count checked later shows that no such statement ran.
        QTest::newRow("statement") << "X\" TEXT); DROP TABLE t_dict; --" << false;
        QTest::newRow("space") << "A B" << false;
        QTest::newRow("hyphen") << "A-B" << false;
        // Catches a check that looks at just a part or the end of the name.
        QTest::newRow("ends in a letter") << "-A" << false;
        // Qt counts these characters as letters, so the rule has to be limited to ASCII.
        QTest::newRow("non-ASCII") << "题名" << false;
        QTest::newRow("empty") << "" << false;
    }

    void fieldNamesAreCheckedByTheStore()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const QString table = makeLibrary();
        TemplateColumnMapper *columns = TemplateColumnMapper::instance();
        stTemplateColumnInfo column;
        column.templateId = 7;
        column.fieldName = name;
        column.displayLabel = QStringLiteral("新");
        // One record goes to both column tables. No template 7 exists, so a template column is
        // stored without one, while the entry column needs the library made above.
        for (const QString &columnTable : {templateColumnTable, entryColumnTable}) {
            TemplateColumnMapper::tableName = columnTable;
            QCOMPARE(columns->insertColumn(column), accepted);
        }
        TemplateColumnMapper::tableName = entryColumnTable;
        stTemplateColumnInfo stored;
        QVERIFY(columns->getColumnInfo(2, stored));
        // The inserted column has already taken the plain name, so the rename adds a Z: ND2
        // becomes ND2Z. A refused name stays invalid with the Z, except the empty one, which would
        // turn into the valid name Z and is therefore left as it is.
        stored.fieldName = name.isEmpty() ? name : name + QStringLiteral("Z");
        QCOMPARE(columns->updateColumn(stored), accepted);
        // By now an accepted name is already stored, so this also saves a column whose name does
        // not change.
        QCOMPARE(columns->saveColumn(stored), accepted);

        // A renamed column keeps its position and an inserted one goes last: ND2 gives
        // DH,ND2Z,YS,ND2. After a refusal the three columns are as they were made.
        const QString expected = accepted ? QStringLiteral("DH,%1,YS,%2").arg(stored.fieldName, name)
                                          : QStringLiteral("DH,TM,YS");
        // The shell is another process and reads committed data, so a change left in an open
        // transaction would not show up here.
        QCOMPARE(shellColumns(m_home->dbPath(), table), expected);
        QCOMPARE(sqliteShell(m_home->dbPath(), QStringLiteral("SELECT count(*) FROM t_dict")), QStringLiteral("14"));
        QCOMPARE(sqliteShell(m_home->dbPath(), QStringLiteral("SELECT field_name FROM t_archive_entry_column WHERE id = 2")),
                 accepted ? stored.fieldName : QStringLiteral("TM"));
    }

    // A catalogue column's new field name renames its data-table column, values kept; a rename the
    // data table refuses leaves the column row as it was.
    void catalogueColumnRenameKeepsValues()
    {
        const QString table = makeLibrary();
        QVERIFY(EntryTableDataMapper::instance(table)->insertOrReplaceRows({row("A-1", "一", "3"), row("A-2", "二", "4")}));
        TemplateColumnMapper *columns = TemplateColumnMapper::instance();
        TemplateColumnMapper::tableName = entryColumnTable;
        stTemplateColumnInfo title;
        QVERIFY(columns->getColumnInfo(2, title));
        title.fieldName = QStringLiteral("TITLE");
        QVERIFY(columns->updateColumn(title));
        const QString db = m_home->dbPath();
        QCOMPARE(shellColumns(db, table), QStringLiteral("DH,TITLE,YS"));
        // The shell puts "|" between columns and a line break between rows; ORDER BY keeps the
        // text comparable.
        QCOMPARE(sqliteShell(db, QStringLiteral("SELECT DH, TITLE FROM \"%1\" ORDER BY DH").arg(table)),
                 QStringLiteral("A-1|一\nA-2|二"));

        // The archive number keeps being the key under its new name.
        stTemplateColumnInfo number;
        QVERIFY(columns->getColumnInfo(1, number));
        number.fieldName = QStringLiteral("DANGHAO");
        QVERIFY(columns->updateColumn(number));
        // Joins name, key position and NOT NULL flag, so DANGHAO:1:1 means the renamed column is
        // still the whole key and still required.
        QCOMPARE(sqliteShell(db, QStringLiteral("SELECT name || ':' || pk || ':' || \"notnull\" FROM pragma_table_info('%1') "
                                                "WHERE pk > 0").arg(table)),
                 QStringLiteral("DANGHAO:1:1"));
        QCOMPARE(sqliteShell(db, QStringLiteral("SELECT group_concat(DANGHAO) FROM \"%1\"").arg(table)),
                 QStringLiteral("A-1,A-2"));

        // A name the data table has already: neither the row nor the table changes.
        title.fieldName = QStringLiteral("YS");
        QVERIFY(!columns->updateColumn(title));
        QCOMPARE(sqliteShell(db, QStringLiteral("SELECT field_name FROM t_archive_entry_column WHERE id = 2")),
                 QStringLiteral("TITLE"));
        QCOMPARE(shellColumns(db, table), QStringLiteral("DANGHAO,TITLE,YS"));

        // Template columns have no data table to rename.
        TemplateColumnMapper::tableName = templateColumnTable;
        stTemplateColumnInfo templateColumn;
        QVERIFY(columns->getColumnInfo(2, templateColumn));
        // Template 1 has no TM, and the library has renamed its own, so the name is free in both
        // places.
        templateColumn.fieldName = QStringLiteral("TM");
        QVERIFY(columns->updateColumn(templateColumn));
        QCOMPARE(shellColumns(db, table), QStringLiteral("DANGHAO,TITLE,YS"));
    }

    // The editor's save: the property moves to the saved column with its save, or not at all.
    void savedColumnTakesItsProperty()
    {
        makeLibrary();
        TemplateColumnMapper *columns = TemplateColumnMapper::instance();
        TemplateColumnMapper::tableName = entryColumnTable;
        const QString db = m_home->dbPath();
        // Lists the library's columns as name=property in id order. The inner ORDER BY makes the
        // text stable; it starts as DH=2,TM=0,YS=3.
        const auto properties = [&db] {
            return sqliteShell(db, QStringLiteral("SELECT group_concat(field_name || '=' || field_property) FROM "
                                                  "(SELECT * FROM t_archive_entry_column WHERE template_id = 7 ORDER BY id)"));
        };
        stTemplateColumnInfo title;
        QVERIFY(columns->getColumnInfo(2, title));
        title.fieldProperty = 2;
        // Property 2 belongs to one column of the library at a time, so saving it on TM sets DH to
        // 0. The value 0 means no property and may stand on several columns, as DH and YS show
        // below.
        QVERIFY(columns->saveColumn(title));
        QCOMPARE(properties(), QStringLiteral("DH=0,TM=2,YS=3"));

        // A new column with the page count takes it from YS.
        stTemplateColumnInfo added;
        added.templateId = 7;
        added.fieldName = QStringLiteral("PAGES");
        added.displayLabel = QStringLiteral("页数");
        added.fieldProperty = 3;
        // The record has no id set, so saveColumn() inserts it instead of updating a row.
        QVERIFY(columns->saveColumn(added));
        QCOMPARE(properties(), QStringLiteral("DH=0,TM=2,YS=0,PAGES=3"));

        // The column's own write fails: the property stays where it was.
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TRIGGER keep_dh BEFORE UPDATE ON t_archive_entry_column "
                                                "WHEN NEW.id = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        stTemplateColumnInfo number;
        QVERIFY(columns->getColumnInfo(1, number));
        number.fieldProperty = 2;
        // The trigger stops row 1 alone, so taking property 2 from TM could still go through. TM=2
        // afterwards shows that it was not kept without the save of DH.
        QVERIFY(!columns->saveColumn(number));
        QCOMPARE(properties(), QStringLiteral("DH=0,TM=2,YS=0,PAGES=3"));
        // So does a refused field name.
        title.fieldName = QStringLiteral("T M");
        // Row 2 is not covered by the trigger, so this refusal comes from the space in the name.
        // PAGES must keep property 3.
        title.fieldProperty = 3;
        QVERIFY(!columns->saveColumn(title));
        QCOMPARE(properties(), QStringLiteral("DH=0,TM=2,YS=0,PAGES=3"));
    }

    // One library can have several rows in t_archive_entry that share an entry_id, as rows 1 and 2
    // do here. Names are checked and listed by entry_id, while single rows are read by id.
    void entryLibraries()
    {
        EntryMapper *entries = EntryMapper::instance();
        // With no library stored the highest id is 0, not an error.
        QCOMPARE(entries->getMaxId(), 0);
        QCOMPARE(EntryMapper::dataTableName(7, 1657245600), QStringLiteral("tb_archive_entry_1657245600_7"));
        QVERIFY(SqliteTool::exec(QStringLiteral(
            "INSERT INTO t_archive_entry (id, entry_id, name, type, status) VALUES "
            "(1, 100, 'vol', 0, 0), (2, 100, 'vol', 1, 0), (3, 200, 'o''k', 2, 0)")));
        QCOMPARE(entries->getMaxId(), 3);
        const QMap<qint64, QString> all = entries->getAllEntryInfo();
        // Three rows give two entries, because the map is keyed by entry_id and rows 1 and 2 both
        // have 100.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.value(200), QStringLiteral("o'k"));
        QList<stArchiveEntryInfo> rows = entries->getEntryInfoByEntryId(100);
        QCOMPARE(rows.size(), 2);
        QVERIFY(entries->isNameExist(QStringLiteral("o'k")));
        // The number left out is an entry_id, not a row id: both rows named vol belong to 100, so
        // no other library has the name. Seen from 200 it is taken.
        QVERIFY(!entries->isOtherNameExist(QStringLiteral("vol"), 100));
        QVERIFY(entries->isOtherNameExist(QStringLiteral("vol"), 200));
        for (stArchiveEntryInfo &r : rows) {
            r.name = QStringLiteral("renamed");
            QVERIFY(entries->updateEntry(r));
        }
        const auto first = entries->getEntryInfoById(1);
        QVERIFY(first.has_value());
        QCOMPARE(first->name, QStringLiteral("renamed"));
        QCOMPARE(first->type, 0);
        QCOMPARE(entries->getEntryInfoById(2)->type, 1);
        // A missing row gives an empty optional, so callers must test it before using the value.
        QVERIFY(!entries->getEntryInfoById(42).has_value());
    }

    // getEntryTableData() reads a data table into a map keyed by the archive number field, whose
    // name must match the column's in upper and lower case.
    void entryTableDataKeyedByArchiveNumber()
    {
        const QString table = makeLibrary();
        SqliteTool::exec(QStringLiteral("CREATE TABLE plain (DH TEXT, TM TEXT)"));
        SqliteTool::exec(QStringLiteral("INSERT INTO plain VALUES (NULL, 'a'), ('', 'b'), ('X', 'c')"));
        const EntryTableData data = EntryMapper::instance()->getEntryTableData(QStringLiteral("plain"), QStringLiteral("DH"));
        // A null QString equals an empty one, so the rows with NULL and '' can hold no more than
        // one key between them. With X that makes two, and the value under the empty key is that
        // of row b.
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.value(QString()).value(QStringLiteral("TM")).toString(), QStringLiteral("b"));
        // Must exist before the call, as it records messages from its construction on.
        WarningRecorder recorder;
        QVERIFY(EntryMapper::instance()->getEntryTableData(table, QStringLiteral("dh")).isEmpty());
        QVERIFY(recorder.warnings.contains(QStringLiteral("缺少档号字段")));
    }

    // Walks one data table through replace, update, insert and delete. A write that breaks the key
    // or names an unknown column returns false and leaves the rows alone.
    void entryRows()
    {
        const QString table = makeLibrary();
        EntryTableDataMapper *data = EntryTableDataMapper::instance(table);
        const QString odd = QStringLiteral("it's \"quoted\", a;b");
        QVERIFY(data->insertOrReplaceRow(row("A-1", odd, "3")));
        QVERIFY(data->insertOrReplaceRow(row("A-1", "replaced")));
        QList<QVariantMap> rows = data->exportData(QString(), -1, 0);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("TM")).toString(), QStringLiteral("replaced"));
        // Replacing writes a whole new row: the second call names no YS, so the earlier 3 is gone
        // rather than kept.
        QVERIFY(rows.first().value(QStringLiteral("YS")).isNull());

        QVERIFY(data->updateRow({{QStringLiteral("TM"), odd}}, {{QStringLiteral("DH"), QStringLiteral("A-1")}}));
        QCOMPARE(data->exportData(QString(), -1, 0).first().value(QStringLiteral("TM")).toString(), odd);
        // No row matched: the save it stands for did not happen.
        QVERIFY(!data->updateRow({{QStringLiteral("TM"), QStringLiteral("x")}}, {{QStringLiteral("DH"), QStringLiteral("none")}}));
        // insertRow() does not replace: with A-1 present it fails and the stored row stays.
        QVERIFY(!data->insertRow(row("A-1", "again")));
        QCOMPARE(data->exportData(QString(), -1, 0).first().value(QStringLiteral("TM")).toString(), odd);
        QVERIFY(data->insertOrReplaceRow(row("A-2", "two")));
        // Changing A-2 to the existing key A-1 must fail; were the update to replace, row A-1
        // would be lost.
        QVERIFY(!data->updateRow({{QStringLiteral("DH"), QStringLiteral("A-1")}}, {{QStringLiteral("DH"), QStringLiteral("A-2")}}));

        // Deleting nothing is a success, unlike an update that matches nothing.
        QVERIFY(data->deleteRows({{QStringLiteral("DH"), QStringLiteral("none")}}));
        // A condition on a column the table lacks fails; it is never read as a text constant.
        QVERIFY(!data->deleteRows({{QStringLiteral("nope"), QStringLiteral("nope")}}));
        // The conditions are joined with AND: A-2 matches but the title does not, so both rows
        // remain until the next deletion gives the right title.
        QVERIFY(data->deleteRows({{QStringLiteral("DH"), QStringLiteral("A-2")}, {QStringLiteral("TM"), QStringLiteral("nope")}}));
        QCOMPARE(data->exportData(QString(), -1, 0).size(), 2);
        QVERIFY(data->deleteRows({{QStringLiteral("DH"), QStringLiteral("A-2")}, {QStringLiteral("TM"), QStringLiteral("two")}}));
        QCOMPARE(data->exportData(QString(), -1, 0).size(), 1);
        QVERIFY(data->deleteAll());
        QVERIFY(data->exportData(QString(), -1, 0).isEmpty());
        QVERIFY(!data->insertOrReplaceRow({{QStringLiteral("nope"), QStringLiteral("1")}}));
    }

    // A batch is written in one transaction, and an empty batch is a success.
    void insertOrReplaceRowsIsAllOrNothing()
    {
        const QString table = makeLibrary();
        EntryTableDataMapper *data = EntryTableDataMapper::instance(table);
        QVERIFY(data->insertOrReplaceRows({}));
        QList<QVariantMap> rows;
        for (int i = 0; i < 50; ++i)
            rows << row(QStringLiteral("B-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("t"));
        QList<QVariantMap> broken = rows;
        // Twenty good rows, B-000 to B-019, come before the one with an unknown column. A count of
        // 0 shows that they were undone too.
        broken.insert(20, {{QStringLiteral("DH"), QStringLiteral("C")}, {QStringLiteral("missing"), QStringLiteral("1")}});
        QVERIFY(!data->insertOrReplaceRows(broken));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt(), 0);

        QVERIFY(data->insertOrReplaceRows(rows));
        // The second argument is the number of rows to skip and the third the most to return: 50
        // rows less 10 leave 40, starting at B-010. The zero-padded numbers make text order equal
        // number order.
        const QList<QVariantMap> page = data->exportData(QStringLiteral("DH"), 10, 100);
        QCOMPARE(page.size(), 40);
        QCOMPARE(page.first().value(QStringLiteral("DH")).toString(), QStringLiteral("B-010"));
        // An unknown sort column does not make the export fail or come back empty, and the limit
        // of 5 does not apply with a negative start.
        QCOMPARE(data->exportData(QStringLiteral("nope"), -1, 5).size(), 50);
        QCOMPARE(data->exportData(QStringLiteral("DH"), 0, 5).size(), 5);
    }
};

// Runs the tests with an application object that needs no display. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogMappers)
#include "tst_catalogmappers.moc"
