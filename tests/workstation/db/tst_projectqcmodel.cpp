/*
 * Drives ProjectQcModel against a real SQLite database and checks what was stored, both through
 * the model's own getters and by direct SQL. Before each test, init() replaces the program folder
 * held in m_home and lets the model's constructor set up t_project_qc there, so no rows carry over
 * between tests. project(), columns() and entry() build inputs that agree with each other: the
 * field names in the project record are also column names of the sheet and keys of the rows. Tests
 * then spoil one part of that input at a time, and look for leftover tables and records as well as
 * for the returned result.
 */
#include "dbtestsupport.h"
#include "projectqcmodel.h"

// The quality-check project store: whole-project writes in one transaction, identifiers from
// catalogue sheets, and the single-row edits of the quality-check mode.
class TestProjectQcModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshProgramDir> m_home;

    // Leaves id unset. Tests that update or delete a project first read the stored id from
    // getProjects().
    static stQcProjectInfo project(const QString &table, qint64 timestamp = 100)
    {
        stQcProjectInfo p;
        p.name = QStringLiteral("项目");
        p.path = QStringLiteral("/archive/images");
        p.entryTable = table;
        p.fieldDh = QStringLiteral("档号");
        p.fieldYs = QStringLiteral("页数");
        p.matchFields = QStringLiteral("档号");
        p.timestamp = timestamp;
        return p;
    }

    // Sheet order matters here: getTableColumns() is expected to return exactly this list.
    static QStringList columns() { return {"entryId", "档号", "页数", "题名"}; }

    static QVariantMap entry(const QString &id, const QString &dh, const QString &title = QStringLiteral("t"))
    {
        return {{"entryId", id}, {"档号", dh}, {"页数", "3"}, {"题名", title}};
    }

    static int count(const QString &sql) { return scalar(sql).toInt(); }

private slots:
    // Runs before each test function and each data row. The assignment constructs the new folder
    // object first and destroys the previous one afterwards.
    void init()
    {
        m_home = std::make_unique<FreshProgramDir>();
        ProjectQcModel model;
        QVERIFY(SqliteTool::tableExists(QStringLiteral("t_project_qc")));
    }

    void createAndList()
    {
        ProjectQcModel model;
        // The second row has an empty archive number and is still stored: building a whole project
        // accepts what insertQcEntry refuses.
        QVERIFY(model.createProject(project("tb_entry1", 100), columns(), {entry("1", "A-1"), entry("2", "")}));
        QVERIFY(model.createProject(project("tb_entry2", 200), columns(), {entry("1", "B-1")}));
        const QList<stQcProjectInfo> projects = model.getProjects();
        QCOMPARE(projects.size(), 2);
        // The project with timestamp 200 is listed ahead of the one with 100.
        QCOMPARE(projects.at(0).entryTable, QStringLiteral("tb_entry2"));
        QCOMPARE(projects.at(1).fieldYs, QStringLiteral("页数"));
        QCOMPARE(model.getTableColumns("tb_entry1"), columns());
        QCOMPARE(model.getQcEntries("tb_entry1").size(), 2);
        QCOMPARE(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'index_dh_tb_entry1'"), 1);
        // The archive number column is declared NOT NULL. Empty text satisfies that, which is why
        // the row with "" above gets in.
        QCOMPARE(count("SELECT count(*) FROM pragma_table_info('tb_entry1') WHERE name = '档号' AND \"notnull\" = 1"), 1);
        // A value the row lacks is stored as the empty text.
        QVERIFY(model.createProject(project("tb_entry3"), columns(), {{{"档号", "C-1"}}}));
        // In SQL, joining NULL with text gives NULL, so the result "[]" proves that the title
        // holds empty text and not NULL.
        QCOMPARE(scalar("SELECT '[' || \"题名\" || ']' FROM tb_entry3").toString(), QStringLiteral("[]"));
    }

    void nothingStoredOnFailure_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("no rows") << "tb_entry5" << columns() << 0;
        QTest::newRow("duplicate header") << "tb_entry5" << QStringList({"档号", "档号"}) << 1;
        // The project record names 档号 as its archive number field, but the sheet has no such
        // column.
        QTest::newRow("archive-number column missing") << "tb_entry5" << QStringList({"entryId", "x"}) << 1;
        QTest::newRow("table name not accepted") << "t_dict" << columns() << 1;
        // The name begins like an accepted one, so the check has to cover the whole text and not
        // just its start.
        QTest::newRow("table name with more") << "tb_entry5; DROP TABLE t_project_qc" << columns() << 1;
    }

    void nothingStoredOnFailure()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(int, rows);
        ProjectQcModel model;
        QList<QVariantMap> list;
        if (rows)
            list << entry("1", "A-1");
        QVERIFY(!model.createProject(project(table), columns, list));
        // Neither half may remain: no project record without its table, and no entry table without
        // a record.
        QCOMPARE(count("SELECT count(*) FROM t_project_qc"), 0);
        QCOMPARE(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'tb_entry%'"), 0);
        QVERIFY(SqliteTool::tableExists(QStringLiteral("t_project_qc")));
    }

    void headersAndValuesFromSheetsStayData()
    {
        ProjectQcModel model;
        // Column names come from sheet headers and may contain quotes and SQL text. They must end
        // up as plain names, and the values as plain values.
        const QString evil = QStringLiteral("a\" TEXT); DROP TABLE t_project_qc; --");
        const QStringList sheet{"entryId", "档号", evil, "x\"", "档号.1"};
        const QString value = QStringLiteral("it's \"quoted\"; DROP TABLE t_project_qc; --");
        QVERIFY(model.createProject(project("tb_entry7"), sheet,
                                    {{{"entryId", "1"}, {"档号", "A'1"}, {evil, value}, {"x\"", "q"}, {"档号.1", "d"}}}));
        // Headers come back character for character, including the quotes and the dotted "档号.1",
        // which must stay a column separate from 档号.
        QCOMPARE(model.getTableColumns("tb_entry7"), sheet);
        QVERIFY(SqliteTool::tableExists(QStringLiteral("t_project_qc")));
        const QVariantMap stored = model.getQcEntryByCodeNo(project("tb_entry7"), QStringLiteral("A'1"));
        QCOMPARE(stored.value(evil).toString(), value);
        QCOMPARE(stored.value("x\"").toString(), QStringLiteral("q"));
        // The row is found by an archive number containing a quote, and the column written has one
        // in its name, so the update path gets the same check as creation.
        QVERIFY(model.updateQcEntry(project("tb_entry7"), {{"档号", "A'1"}, {evil, "new"}}));
        QCOMPARE(model.getQcEntryByCodeNo(project("tb_entry7"), "A'1").value(evil).toString(), QStringLiteral("new"));
        QCOMPARE(count("SELECT count(*) FROM t_project_qc"), 1);
    }

    void rebuildReplacesEntryTable()
    {
        ProjectQcModel model;
        stQcProjectInfo p = project("tb_entry1");
        QVERIFY(model.createProject(p, columns(), {entry("1", "A-1")}));
        p.id = model.getProjects().first().id;
        p.name = QStringLiteral("新名");
        QVERIFY(model.updateProject(p, columns(), {entry("1", "A-1"), entry("2", "A-2")}));
        // updateProject builds a table under a new name and writes that name into p, so callers
        // must go on with p and not with the name they passed in.
        QVERIFY(p.entryTable != QStringLiteral("tb_entry1"));
        QVERIFY(ProjectQcModel::isAcceptedTableName(p.entryTable));
        QVERIFY(!SqliteTool::tableExists(QStringLiteral("tb_entry1")));
        const stQcProjectInfo stored = model.getProjects().first();
        QCOMPARE(stored.entryTable, p.entryTable);
        QCOMPARE(stored.name, QStringLiteral("新名"));
        QCOMPARE(model.getQcEntries(p.entryTable).size(), 2);
    }

    void failedRebuildKeepsOldTableAndRecord()
    {
        ProjectQcModel model;
        stQcProjectInfo p = project("tb_entry1");
        QVERIFY(model.createProject(p, columns(), {entry("1", "A-1")}));
        p.id = model.getProjects().first().id;
        // Counts every schema object, indexes included, so a half-built table or a stray index
        // left by a failed rebuild would change the number.
        const int tablesBefore = count("SELECT count(*) FROM sqlite_master");
        QVERIFY(!model.updateProject(p, {"档号", "档号"}, {entry("1", "A-1")}));
        QVERIFY(!model.updateProject(p, columns(), {}));
        // The caller's record takes a new table name only on success; after a failure it still
        // points to the old table, which keeps its one row.
        QCOMPARE(p.entryTable, QStringLiteral("tb_entry1"));
        QCOMPARE(model.getProjects().first().entryTable, QStringLiteral("tb_entry1"));
        QCOMPARE(model.getQcEntries("tb_entry1").size(), 1);
        QCOMPARE(count("SELECT count(*) FROM sqlite_master"), tablesBefore);
    }

    void deleteProject()
    {
        ProjectQcModel model;
        QVERIFY(model.createProject(project("tb_entry1"), columns(), {entry("1", "A-1")}));
        const qint64 id = model.getProjects().first().id;
        QVERIFY(!model.deleteProject(id, "tb_entry999")); // wrong table: both statements undone
        QCOMPARE(model.getProjects().size(), 1);
        QVERIFY(model.deleteProject(id, "tb_entry1"));
        QVERIFY(model.getProjects().isEmpty());
        QVERIFY(!SqliteTool::tableExists(QStringLiteral("tb_entry1")));
    }

    void singleEntries()
    {
        ProjectQcModel model;
        const stQcProjectInfo p = project("tb_entry1");
        QVERIFY(model.createProject(p, columns(), {entry("2", "A-1", "first"), entry("10", "A-1", "second"), entry("9", "A-3")}));
        // Returns the next free number and not the highest one in use. Identifiers compare as
        // numbers: 2, 10 and 9 give 10 + 1 = 11, where comparing as text would pick "9" and return
        // 10, which is taken.
        QCOMPARE(model.getMaxEntryId(p), 11);
        // Two rows share A-1, and the lookup returns the one stored first.
        QCOMPARE(model.getQcEntryByCodeNo(p, "A-1").value("题名").toString(), QStringLiteral("first"));
        QVERIFY(model.getQcEntryByCodeNo(p, "").isEmpty());
        QVERIFY(model.getQcEntryByCodeNo(p, "none").isEmpty());

        // Must exist before the refused inserts, as it collects the warnings they print. A missing
        // archive number and an empty one have separate messages.
        WarningRecorder recorder;
        QVERIFY(!model.insertQcEntry(p, {{"entryId", "12"}}));
        QVERIFY(!model.insertQcEntry(p, {{"档号", ""}}));
        QVERIFY(recorder.warnings.contains("insertQcEntry: 档号为空"));
        QVERIFY(recorder.warnings.contains("insertQcEntry: 档号为空字符串"));
        // A key that is no column of the table is dropped and does not make the insert fail.
        QVERIFY(model.insertQcEntry(p, {{"entryId", "12"}, {"档号", "A-4"}, {"unknown", "ignored"}}));
        // A single insert leaves a column without a value as NULL, unlike createProject, which
        // fills in empty text.
        QVERIFY(scalar("SELECT \"题名\" FROM tb_entry1 WHERE \"档号\" = 'A-4'").isNull());

        QVERIFY(model.updateQcEntryById(p, {{"entryId", "12"}, {"题名", "by id"}}));
        QCOMPARE(model.getQcEntryByCodeNo(p, "A-4").value("题名").toString(), QStringLiteral("by id"));
        QVERIFY(!model.updateQcEntryById(p, {{"entryId", ""}}));
        QVERIFY(!model.updateQcEntry(p, {{"题名", "x"}}));
        // An update that matches no stored row has saved nothing.
        QVERIFY(!model.updateQcEntry(p, {{"档号", "none"}, {"题名", "x"}}));
        QVERIFY(!model.updateQcEntryById(p, {{"entryId", "404"}, {"题名", "x"}}));
        // Reads the database file through sqliteShell and not through the model, to confirm that
        // none of the refused updates stored the title 'x'.
        QCOMPARE(sqliteShell(m_home->dbPath(), "SELECT count(*) FROM tb_entry1 WHERE \"题名\" = 'x'"), QStringLiteral("0"));

        QVERIFY(!model.deleteQcEntry(p, ""));
        // Deleting a number that matches no row counts as success, unlike an update, but an empty
        // number is refused.
        QVERIFY(model.deleteQcEntry(p, "none"));
        QVERIFY(model.deleteQcEntry(p, "A-1"));
        // Three rows at creation plus A-4 make four. Deleting A-1 removes both rows with that
        // number, leaving A-3 and A-4.
        QCOMPARE(model.getQcEntries("tb_entry1").size(), 2);

        QVERIFY(model.createProject(project("tb_entry2"), columns(), {{{"档号", "Z"}}}));
        // The only row has no usable entryId, so numbering starts at 1. A table that does not
        // exist gives the same answer, so a result of 1 does not prove that the table is there.
        QCOMPARE(model.getMaxEntryId(project("tb_entry2")), 1);
        QCOMPARE(model.getMaxEntryId(project("tb_entry404")), 1);
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestProjectQcModel)
#include "tst_projectqcmodel.moc"
