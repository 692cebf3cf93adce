/*
 * Checks what createMissingDatabaseTables() does on an empty folder, on a database with changed
 * data and on one whose template tables were emptied, and then compares the seed rows with fixed
 * texts. A FreshProgramDir has to exist before that call, because it sets the folder in which the
 * database file is created. The first three tests make one each, while the rows of seedRows()
 * share a single database, since they just read. Results come from SQL on the test's connection or
 * from a full dump made by another process.
 */
#include "databasetables.h"
#include "dbtestsupport.h"
#include "dictmapper.h"
#include "templatecolumnmapper.h"
#include "templatemapper.h"

#include <QFile>
#include <QProcess>

// First start in an empty program folder, later starts, and the seed data the catalogue relies on.
class TestDatabaseTables : public QObject
{
    Q_OBJECT

    // The whole database as the sqlite3 shell dumps it, read from another process.
    static QByteArray dump(const QString &path)
    {
        // The dump holds the schema and the rows as SQL text, including the AUTOINCREMENT
        // counters, so comparing two dumps covers these as well. A shell that does not finish in
        // 30 seconds gives an empty result.
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".dump")});
        if (!shell.waitForFinished(30000))
            return {};
        return shell.readAllStandardOutput();
    }

    // SQLite keeps the highest id given out for each AUTOINCREMENT table in sqlite_sequence. A
    // table without an entry there gives 0.
    static int sequenceOf(const QString &table)
    {
        return scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table)).toInt();
    }

private slots:
    // Checks tables, row counts and counters after the first start, then inserts one row of each
    // kind to see that numbering goes on behind the seeds.
    void firstStartCreatesAndSeeds()
    {
        FreshProgramDir home;
        QVERIFY(!QFile::exists(home.dbPath()));
        QVERIFY(createMissingDatabaseTables());
        QVERIFY(QFile::exists(home.dbPath()));

        const QStringList tables{QStringLiteral("t_project_qc"), QStringLiteral("t_dict"),
                                 QStringLiteral("t_archive_template"), QStringLiteral("t_archive_template_column"),
                                 QStringLiteral("t_archive_entry"), QStringLiteral("t_archive_entry_column")};
        for (const QString &table : tables)
            QVERIFY2(SqliteTool::tableExists(table), qPrintable(table));
        // Creating the tables leaves the shared table name on the entry columns, so code that
        // wants template columns has to switch it, as done further down.
        QCOMPARE(TemplateColumnMapper::tableName, entryColumnTable);

        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_dict")).toInt(), 14);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_template")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_template_column")).toInt(), 53);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_entry")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_entry_column")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('t_project_qc')")).toInt(), 11);
        // The counters must equal the seed counts, or the next insert would leave a gap or clash
        // with a seed.
        QCOMPARE(sequenceOf(QStringLiteral("t_dict")), 14);
        QCOMPARE(sequenceOf(QStringLiteral("t_archive_template")), 3);
        QCOMPARE(sequenceOf(QStringLiteral("t_archive_template_column")), 53);
        // The script's declarations replace the built-in ones.
        QCOMPARE(scalar(QStringLiteral("SELECT type FROM pragma_table_info('t_archive_template') WHERE name = 'name'"))
                     .toString(),
                 QStringLiteral("varchar"));
        QCOMPARE(scalar(QStringLiteral("SELECT type FROM pragma_table_info('t_archive_entry_column') "
                                       "WHERE name = 'font_color'")).toString(),
                 QStringLiteral("TEXT"));

        // The next rows continue after the seeds.
        stDictInfo item;
        item.typeName = QStringLiteral("密级");
        item.name = QStringLiteral("新");
        item.value = QStringLiteral("X");
        QVERIFY(DictMapper::instance()->insertDict(item));
        QCOMPARE(scalar(QStringLiteral("SELECT max(id) FROM t_dict")).toInt(), 15);
        stArchiveTemplateInfo templ;
        templ.name = QStringLiteral("新模板");
        QCOMPARE(TemplateMapper::instance()->insertTemplate(templ), 4);
        // No order is given, and the template gets its id, 4, as order.
        QCOMPARE(scalar(QStringLiteral("SELECT \"order\" FROM t_archive_template WHERE id = 4")).toInt(), 4);
        TemplateColumnMapper::tableName = templateColumnTable;
        stTemplateColumnInfo column;
        column.templateId = 4;
        column.fieldName = QStringLiteral("NEW");
        column.displayLabel = QStringLiteral("新");
        // This order is not used: insertColumn() stores the new id as the order, so the row reads
        // 54/54 after 53 seeds.
        column.order = 5;
        QVERIFY(TemplateColumnMapper::instance()->insertColumn(column));
        QCOMPARE(scalar(QStringLiteral("SELECT id || '/' || \"order\" FROM t_archive_template_column "
                                       "WHERE field_name = 'NEW'")).toString(),
                 QStringLiteral("54/54"));
    }

    // Changes the data in three ways, a renamed seed item, deleted seed columns and a new project
    // row, and requires that a second start leaves the dump the same byte for byte.
    void laterStartsChangeNothing()
    {
        FreshProgramDir home;
        QVERIFY(createMissingDatabaseTables());
        QVERIFY(SqliteTool::exec(QStringLiteral("UPDATE t_dict SET name = '永久保存' WHERE id = 1")));
        // Columns of the other two templates remain, so the table is not empty and the deleted
        // rows must not return.
        QVERIFY(SqliteTool::exec(QStringLiteral("DELETE FROM t_archive_template_column WHERE template_id = 3")));
        QVERIFY(SqliteTool::exec(QStringLiteral("INSERT INTO t_project_qc (name, path, field_ys, match_fields) "
                                                "VALUES ('p', '/x', 'YS', 'DH')")));
        const QByteArray before = dump(home.dbPath());
        // Two failed dumps would both be empty and compare equal; this rules that out.
        QVERIFY(!before.isEmpty());
        QVERIFY(createMissingDatabaseTables());
        QCOMPARE(dump(home.dbPath()), before);
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM t_dict WHERE id = 1")).toString(), QStringLiteral("永久保存"));
    }

    // An empty template table gets its three templates back, but the emptied column table stays
    // empty: having no rows is not enough for the columns to be seeded again.
    void emptyTemplateTableIsSeededAgainWithoutColumns()
    {
        FreshProgramDir home;
        QVERIFY(createMissingDatabaseTables());
        QVERIFY(SqliteTool::exec(QStringLiteral("DELETE FROM t_archive_template")));
        QVERIFY(SqliteTool::exec(QStringLiteral("DELETE FROM t_archive_template_column")));
        QVERIFY(createMissingDatabaseTables());
        // The ids are 1 to 3 again although the counter already stood at 3, so the seeds bring
        // their own ids. With ids from the counter they would be 4 to 6.
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(id) FROM t_archive_template")).toString(),
                 QStringLiteral("1,2,3"));
        QCOMPARE(sequenceOf(QStringLiteral("t_archive_template")), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_archive_template_column")).toInt(), 0);
    }

    // Each row pairs a query that yields a single value with the text expected for it. Several
    // columns are joined into one text, so one comparison covers them.
    void seedRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // Rows 1 to 10 have orders 22 to 31 and rows 11 to 14 have 33 to 36, so an order cannot be
        // worked out from the id by one fixed offset.
        QTest::newRow("dictionary order skips 32")
            << "SELECT group_concat(\"order\") FROM (SELECT \"order\" FROM t_dict ORDER BY id)"
            << "22,23,24,25,26,27,28,29,30,31,33,34,35,36";
        // Reads as 密级, 绝密, UM, block_up 0, created 1657245600, status 0 and N for a NULL creator.
        // Without ifnull() that NULL would turn the whole joined text into NULL.
        QTest::newRow("dictionary seed row")
            << "SELECT type_name||name||value||block_up||created||status||ifnull(creator,'N') FROM t_dict WHERE id = 14"
            << "密级绝密UM016572456000N";
        // After the name come type, mode, linked template, order and status: 01210 is type 0, mode
        // 1, link to template 2, order 1, status 0. The other two link to 0.
        QTest::newRow("templates")
            << "SELECT group_concat(id||name||type||mode||link_table_id||\"order\"||status, '|') FROM t_archive_template"
            << "1文书档案案卷库01210|2文书档案卷内库11020|3文书一文一件20030";
        QTest::newRow("column counts per template")
            << "SELECT group_concat(n) FROM (SELECT count(*) n FROM t_archive_template_column GROUP BY template_id "
               "ORDER BY template_id)"
            << "18,18,17";
        QTest::newRow("remark size 2")
            << "SELECT group_concat(data_size) FROM t_archive_template_column WHERE id IN (18, 33)" << "2,2";
        QTest::newRow("in-volume BGQX and MJ without dictionary")
            << "SELECT count(*) FROM t_archive_template_column WHERE id IN (28, 29) AND dict_quote = ''" << "2";
        // NULL and empty text are different values in SQL, so each group is counted by its own
        // test; 33 and 20 make up the 53 rows.
        QTest::newRow("creator null then empty")
            << "SELECT (SELECT count(*) FROM t_archive_template_column WHERE creator IS NULL AND id <= 33) || '/' || "
               "(SELECT count(*) FROM t_archive_template_column WHERE creator = '' AND id >= 34)"
            << "33/20";
        QTest::newRow("template 1 in order")
            << "SELECT group_concat(field_name) FROM (SELECT field_name FROM t_archive_template_column "
               "WHERE template_id = 1 ORDER BY \"order\")"
            << "DH,QZH,MLH,AJH,FLH,XMBH,AJTM,ZRZ,ND,BGQX,MJ,QSSJ,ZZSJ,ZYS,FS,LJR,LJSJ,BZ";
        // The digits are property 4, fill size 4, data size 255 and order 46. Row 35 with order 46
        // also shows that seed orders need not equal ids.
        QTest::newRow("page number column")
            << "SELECT field_name||display_label||field_property||fill_size||data_size||\"order\" "
               "FROM t_archive_template_column WHERE id = 35"
            << "YH页号4425546";
        QTest::newRow("read-only column")
            << "SELECT show_mode||multi_line||font_color FROM t_archive_template_column WHERE id = 16" << "20黑色";
        QTest::newRow("archive-number parts of template 2")
            << "SELECT group_concat(field_name) FROM (SELECT field_name FROM t_archive_template_column "
               "WHERE template_id = 2 AND field_code = 1 ORDER BY \"order\")"
            << "QZH,AJH,MLH";
    }

    // Runs once for each row of seedRows_data() and compares the query's value as text, so counts
    // and joined columns are handled alike.
    void seedRows()
    {
        // Static, so the folder and the database are made once, at the first row, and serve the
        // others. The folder must be declared before the call below, which relies on VORN_HOME.
        // This works as long as the queries change nothing.
        static FreshProgramDir home;
        static const bool created = createMissingDatabaseTables();
        // Checked on each row because the creation runs once: if it failed, every row reports that
        // instead of a misleading difference in values.
        QVERIFY(created);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(scalar(sql).toString(), expected);
    }
};

// Needs no display. The .moc include below belongs to the Q_OBJECT class defined in this source
// file.
QTEST_GUILESS_MAIN(TestDatabaseTables)
#include "tst_databasetables.moc"
