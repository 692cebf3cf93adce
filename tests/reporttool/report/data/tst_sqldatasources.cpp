// The report's SQL side on real SQLite files made in the test's folder: connections opened,
// checked and closed through Qt's SQLite driver, references in SQL texts turned into bound
// placeholders, query, sub-query and master-detail proxy holders, and what bad files and bad SQL
// give. Whatever the holders were asked to leave alone is checked with the sqlite3 shell.
#include "datasourcemanager.h"
#include "modeldatasource.h"
#include "reporthelpers.h"
#include "sqldatasources.h"
#include "thrownerror.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tabulon;

namespace {

// customers(id, name) and orders(id, customer_id, buyer, amount), written through Qt's driver.
void makeDatabase(const QString &path)
{
    {
        // The inner block ends the lives of the QSqlDatabase and QSqlQuery objects before
        // removeDatabase is called. Qt warns that a connection is still in use when copies of it
        // remain.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        database.setDatabaseName(path);
        // A failing QVERIFY returns from this helper only, and the caller goes on. The row count
        // that initTestCase asks for afterwards confirms the result.
        QVERIFY(database.open());
        QSqlQuery query(database);
        // Each statement has its own exec() because Qt's SQLite driver runs one statement at a
        // time. Order 12 belongs to customer 2 but names Anna as its buyer, which the proxy test
        // uses to tell its two field pairs apart.
        for (const char *statement :
             {"CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT)",
              "INSERT INTO customers VALUES (1, 'Anna'), (2, 'O''Brien'), (3, 'Chen')",
              "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer_id INTEGER, buyer TEXT, amount INTEGER)",
              "INSERT INTO orders VALUES (10, 1, 'x', 100), (11, 1, 'x', 110), (12, 2, 'Anna', 120), (13, 3, 'y', 130)",
              "CREATE TABLE log(entry TEXT)"})
            QVERIFY2(query.exec(QString::fromLatin1(statement)), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// The sqlite3 shell's answer to one statement.
QString sqliteShell(const QString &path, const QString &statement)
{
    // A separate process sees only what is really stored in the file, independent of the Qt
    // connections under test.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, statement});
    // -1 waits without a time limit, and a shell that cannot be started counts as a failure too.
    // The failure comes back as text, so the caller's QCOMPARE prints it next to the expected
    // answer.
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(shell.readAllStandardError());
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// Host, port, user and password stay unset. The caller gets a plain pointer and either passes it
// to addConnection or deletes it itself.
ConnectionDesc *sqliteConnection(const QString &name, const QString &databaseName)
{
    auto *connection = new ConnectionDesc;
    connection->setName(name);
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(databaseName);
    return connection;
}

// Reads by row index, without calling first() or next(). A missing source gives a marker text, so
// a comparison fails with a readable message instead of using a null pointer.
QStringList column(IDataSource *source, const QString &name)
{
    QStringList values;
    if (!source)
        return {QStringLiteral("<no source>")};
    for (int row = 0; row < source->model()->rowCount(); ++row)
        values.append(source->dataByRowIndex(name, row).toString());
    return values;
}

// What Qt's SQL module warns about while it is installed: a connection dropped while still in
// use, or registered twice.
class SqlWarnings
{
public:
    // Only one object of this class may exist at a time. A second one would store handle() itself
    // as the previous handler, and the first message would then call it without end.
    SqlWarnings() { s_previous = qInstallMessageHandler(&SqlWarnings::handle); }
    ~SqlWarnings() { qInstallMessageHandler(s_previous); }
    QStringList taken() const { return s_heard; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Qt begins its warnings about connections still in use and about duplicate names with
        // this class name, so other messages are not collected.
        if (text.contains(QLatin1String("QSqlDatabasePrivate")))
            s_heard.append(text);
        // Every message is passed on, so it still reaches the test log.
        s_previous(type, context, text);
    }
    // Both are static because Qt calls the handler as a plain function, without an object.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_heard;
};

} // namespace

class TestSqlDataSources : public QObject
{
    Q_OBJECT

private:
    // One folder and one database file serve all tests and are removed with the test object. The
    // manager, by contrast, is made anew for each test.
    QTemporaryDir m_folder;
    QString m_db;
    std::unique_ptr<DataSourceManager> m_manager;

    DataSourceManager &manager() { return *m_manager; }
    // The manager with the fixture opened as connection "main".
    void openMain()
    {
        // A failure here returns from openMain only, so the calling test would continue without an
        // open connection.
        manager().addConnection(sqliteConnection(QStringLiteral("main"), m_db));
        QVERIFY2(manager().openConnection(QStringLiteral("main")), qPrintable(manager().lastError()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_db = m_folder.filePath(QStringLiteral("data.db"));
        // The database is filled once, and the tests share it. Later checks that orders still
        // holds 4 rows and log holds 0 rely on no test writing to it.
        makeDatabase(m_db);
        QCOMPARE(sqliteShell(m_db, QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("4"));
    }
    void init() { m_manager = std::make_unique<DataSourceManager>(); }
    void cleanup()
    {
        // Qt's list of connections is global to the process. The manager must have taken all of
        // its own out when it is destroyed, or they would leak into the next test.
        m_manager.reset();
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void connectionList()
    {
        manager().addConnection(sqliteConnection(QStringLiteral("Main"), m_db));
        // Clears the mark left by the first connection, so that the check below shows whether the
        // refused one changed anything.
        manager().setHasChanges(false);
        // Names clash regardless of letter case: "MAIN" is refused because "Main" exists. The
        // refusal leaves both the list and the change mark as they were.
        QCOMPARE(thrown([&] { manager().addConnection(sqliteConnection(QStringLiteral("MAIN"), m_db)); }),
                 QStringLiteral("Connection with name \"MAIN\" already exists!"));
        QCOMPARE(manager().connectionNames(), QStringList{QStringLiteral("Main")});
        QVERIFY(!manager().hasChanges());

        // Opening an unknown name, asking whether a never opened one is connected, and checking a
        // descriptor register nothing.
        QVERIFY(!manager().openConnection(QStringLiteral("other")));
        QVERIFY(!manager().isConnected(QStringLiteral("Main")));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
        // This descriptor is never added to the manager, so the test owns and deletes it.
        std::unique_ptr<ConnectionDesc> checked(sqliteConnection(QStringLiteral("check"), m_db));
        QVERIFY(manager().checkConnectionDesc(checked.get()));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());

        // Opening ignores letter case, but Qt's registration uses the descriptor's own spelling,
        // "Main". The lookups below therefore ask Qt for that name.
        QVERIFY(manager().openConnection(QStringLiteral("main")));
        QVERIFY(manager().isConnected(QStringLiteral("Main")));
        QCOMPARE(QSqlDatabase::database(QStringLiteral("Main")).port(), -1); // empty port: driver default

        // Another letter case removes nothing, yet counts as a change.
        QSignalSpy changed(&manager(), &DataSourceManager::datasourcesChanged);
        manager().removeConnection(QStringLiteral("main"));
        QCOMPARE(manager().connectionNames(), QStringList{QStringLiteral("Main")});
        QVERIFY(QSqlDatabase::contains(QStringLiteral("Main")));
        QVERIFY(manager().hasChanges());
        QCOMPARE(changed.count(), 1);
        // With the exact spelling the connection is removed, and its registration in Qt goes with
        // it.
        manager().removeConnection(QStringLiteral("Main"));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    void defaultDatabasePath_data()
    {
        QTest::addColumn<QString>("defaultPath");
        // "%1" stands for the temporary folder, which is known only at run time. An empty error
        // means that opening must succeed.
        QTest::addColumn<QString>("error");
        QTest::newRow("folder with slash") << QStringLiteral("/sub/") << QString();
        // The default path and the file name are joined without a separator: "/sub" and "data.db"
        // become "/subdata.db". A default path therefore has to end with a slash.
        QTest::newRow("folder without slash") << QStringLiteral("/sub")
                                              << QStringLiteral("Database \"%1/subdata.db\" not found");
        // Without a default path the name is used as it stands, so the error shows the bare
        // "data.db".
        QTest::newRow("no default path") << QString() << QStringLiteral("Database \"data.db\" not found");
    }
    void defaultDatabasePath()
    {
        QFETCH(QString, defaultPath);
        QFETCH(QString, error);
        QDir(m_folder.path()).mkpath(QStringLiteral("sub"));
        // QFile::copy does not overwrite an existing file, and this method runs once for each data
        // row, so the earlier copy has to go first.
        QFile::remove(m_folder.filePath(QStringLiteral("sub/data.db")));
        QVERIFY(QFile::copy(m_db, m_folder.filePath(QStringLiteral("sub/data.db"))));
        if (!defaultPath.isEmpty())
            manager().setDefaultDatabasePath(m_folder.path() + defaultPath);
        manager().addConnection(sqliteConnection(QStringLiteral("c"), QStringLiteral("data.db")));
        QCOMPARE(manager().openConnection(QStringLiteral("c")), error.isEmpty());
        // replace() changes its string in place. It works on a copy here because the checks below
        // still ask whether the error is empty.
        QCOMPARE(manager().lastError(), QString(error).replace(QStringLiteral("%1"), m_folder.path()));
        if (error.isEmpty())
            QCOMPARE(QSqlDatabase::database(QStringLiteral("c")).databaseName(),
                     m_folder.filePath(QStringLiteral("sub/data.db")));
        else
            QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // Every failed connection keeps its error, not only the last one; a host's credentials
    // replace the stored ones when the template keeps none.
    void openingSeveral()
    {
        // Neither "a.db" nor "b.db" exists. SQLite by itself would create an empty file on
        // opening, so the "not found" errors show that the manager looks for the file first.
        manager().addConnection(sqliteConnection(QStringLiteral("a"), m_folder.filePath(QStringLiteral("a.db"))));
        manager().addConnection(sqliteConnection(QStringLiteral("b"), m_folder.filePath(QStringLiteral("b.db"))));
        auto *good = sqliteConnection(QStringLiteral("good"), m_db);
        // The stored name is there to be overridden: as the descriptor does not keep its
        // credentials, the provider's answer for "good" has to win.
        good->setUserName(QStringLiteral("stored"));
        good->setKeepDBCredentials(false);
        manager().addConnection(good);
        struct Provider : IDbCredentialsProvider {
            QString getUserName(const QString &name) override { return name + QStringLiteral("-user"); }
            QString getPassword(const QString &) override { return QString(); }
        } provider;
        manager().setCredentialsProvider(&provider);
        manager().openAllConnections();
        // The errors come in the order in which the connections were added. The two failures do
        // not keep the third connection from opening.
        QCOMPARE(manager().errorsList(),
                 QStringList({QStringLiteral("Database \"%1\" not found").arg(m_folder.filePath(QStringLiteral("a.db"))),
                              QStringLiteral("Database \"%1\" not found").arg(m_folder.filePath(QStringLiteral("b.db")))}));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{QStringLiteral("good")});
        // SQLite has no user accounts, so any name opens the file. The test can only look at the
        // name set on the Qt connection.
        QCOMPARE(QSqlDatabase::database(QStringLiteral("good")).userName(), QStringLiteral("good-user"));
    }

    void previewQuery()
    {
        // An unknown connection gives a null model and an error text.
        QVERIFY(!manager().runPreviewQuery(QStringLiteral("nowhere"), QStringLiteral("SELECT 1"), QString()));
        QCOMPARE(manager().lastError(), QStringLiteral("Connection \"nowhere\" is not open"));
        openMain();
        // The quote in the value would end a pasted SQL string early. Finding id 2 shows that the
        // value reached SQLite whole.
        manager().setReportVariable(QStringLiteral("who"), QStringLiteral("O'Brien"));
        auto model = manager().runPreviewQuery(QStringLiteral("main"),
                                               QStringLiteral("SELECT id FROM customers WHERE name = $V{who}"),
                                               QString());
        QVERIFY(model);
        QCOMPARE(model->index(0, 0).data().toInt(), 2);
        QVERIFY(!manager().runPreviewQuery(QStringLiteral("main"), QStringLiteral("SELEC * FRM"), QString()));
        // Only the part written by SQLite is checked, as the rest of the message depends on how
        // the error text is put together.
        QVERIFY2(manager().lastError().contains(QStringLiteral("syntax error")), qPrintable(manager().lastError()));
    }

    void variableParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("prepared");
        QTest::addColumn<QStringList>("aliases"); // key=source, in key order
        // A repeated variable needs a placeholder of its own for each place. The map leads both
        // back to "x", so both receive its value. No variable "x" is set in this test: the
        // substitution does not need it to exist.
        QTest::newRow("repeated") << QStringLiteral("a = $V{x} or b = $V{x}")
                                  << QStringLiteral("a = :x or b = :x_v_alias1")
                                  << QStringList{QStringLiteral("x=x"), QStringLiteral("x_v_alias1=x")};
        // With nobind the value itself goes into the SQL text. It has no placeholder, and so no
        // entry in the alias map.
        QTest::newRow("nobind number") << QStringLiteral("LIMIT $V{n, nobind}") << QStringLiteral("LIMIT 5")
                                       << QStringList();
        // A comma-separated list of numbers is accepted and pasted with its spacing unchanged, "1,
        // 2,3".
        QTest::newRow("nobind list") << QStringLiteral("IN ($V{list, nobind})") << QStringLiteral("IN (1, 2,3)")
                                     << QStringList();
        QTest::newRow("nobind name") << QStringLiteral("FROM $V{table,nobind}") << QStringLiteral("FROM orders")
                                     << QStringList();
        // "1; DROP TABLE orders" is neither a number, a list nor a name. The message takes the
        // place of the reference, so the value never gets into the SQL text.
        QTest::newRow("nobind statement")
            << QStringLiteral("WHERE id = $V{evil, nobind}")
            << QStringLiteral("WHERE id = Variable \"evil\" holds no number or name and cannot stand unbound in the "
                              "query!")
            << QStringList();
        // The variable's value is again a reference to itself. It is refused like any other text
        // that is no number or name and is not expanded once more, so the substitution ends.
        QTest::newRow("nobind refers to itself")
            << QStringLiteral("WHERE id = $V{self, nobind}")
            << QStringLiteral("WHERE id = Variable \"self\" holds no number or name and cannot stand unbound in the "
                              "query!")
            << QStringList();
        QTest::newRow("unknown modifier") << QStringLiteral("a = $V{x, raw}")
                                          << QStringLiteral("a = Unknown parameter \"raw\" for variable \"x\" found!")
                                          << QStringList();
        // With no name before the comma, the message quotes all that stands between the braces.
        QTest::newRow("empty name") << QStringLiteral("a = $V{, nobind}")
                                    << QStringLiteral("a = Variable \", nobind\" not found!") << QStringList();
    }
    void variableParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, prepared);
        QFETCH(QStringList, aliases);
        manager().setReportVariable(QStringLiteral("n"), 5);
        manager().setReportVariable(QStringLiteral("list"), QStringLiteral("1, 2,3"));
        manager().setReportVariable(QStringLiteral("table"), QStringLiteral("orders"));
        manager().setReportVariable(QStringLiteral("evil"), QStringLiteral("1; DROP TABLE orders"));
        manager().setReportVariable(QStringLiteral("self"), QStringLiteral("$V{self, nobind}"));
        QMap<QString, QString> map;
        // The call returns the rewritten SQL and fills the map with one entry for each
        // placeholder.
        QCOMPARE(manager().substituteVariableParameters(sql, map), prepared);
        QStringList pairs;
        // QMap is walked in key order, so the list can be compared directly with the expected one.
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            pairs.append(entry.key() + QLatin1Char('=') + entry.value());
        QCOMPARE(pairs, aliases);
    }

    // A field of a second source gets its own placeholder; a repeated one another.
    void fieldParameters()
    {
        QMap<QString, QString> map;
        // "id" without a source belongs to the source passed last, here "customers". The name :id
        // is already taken by orders.id, so it becomes :id_f_alias1, and the third reference
        // becomes :id_f_alias2.
        QCOMPARE(manager().substituteFieldParameters(QStringLiteral("$D{orders.id} $D{id} $D{orders.id}"), map,
                                                     QStringLiteral("customers")),
                 QStringLiteral(":id :id_f_alias1 :id_f_alias2"));
        // The keys differ in form: a reference written with its source keeps it, as in
        // "orders.id_f_alias2", while a bare field has only the alias, "id_f_alias1". The values
        // always name source and field.
        QCOMPARE(map.value(QStringLiteral("orders.id")), QStringLiteral("orders.id"));
        QCOMPARE(map.value(QStringLiteral("id_f_alias1")), QStringLiteral("customers.id"));
        QCOMPARE(map.value(QStringLiteral("orders.id_f_alias2")), QStringLiteral("orders.id"));
        QCOMPARE(map.size(), 3);

        manager().setReportVariable(QStringLiteral("x"), 1);
        manager().setReportVariable(QStringLiteral("y"), 2);
        // Here the values are written straight into the text. An unknown variable leaves its
        // message in place, and the rest of the text is still expanded.
        QCOMPARE(manager().expandVariablesInText(QStringLiteral("a$V{x}b$V{y}c$V{z}")),
                 QStringLiteral("a1b2cVariable \"z\" not found!"));
    }

    // Values are bound, never pasted: a quote in a value or a statement in a variable is data.
    void boundValues()
    {
        openMain();
        // As a condition, the second half of this value would be true for all 3 customers. Bound,
        // the whole value is one string that matches no name, so the count is 0.
        manager().setReportVariable(QStringLiteral("who"), QStringLiteral("x' OR '1'='1"));
        manager().setReportVariable(QStringLiteral("evil"), QStringLiteral("1; DROP TABLE orders"));
        manager().addQuery(QStringLiteral("q"), QStringLiteral("SELECT count(*) AS n FROM customers WHERE name = $V{who}"),
                           QStringLiteral("main"));
        QCOMPARE(column(manager().dataSource(QStringLiteral("q")), QStringLiteral("n")), QStringList{QStringLiteral("0")});
        manager().addQuery(QStringLiteral("e"), QStringLiteral("SELECT * FROM orders WHERE id = $V{evil, nobind}"),
                           QStringLiteral("main"));
        // The refused value has left a message in the SQL text, which SQLite rejects as a syntax
        // error. The statement hidden in the variable never runs, as the unchanged 4 orders show.
        QVERIFY(!manager().dataSource(QStringLiteral("e")));
        QVERIFY(manager().dataSourceHolder(QStringLiteral("e"))->lastError().contains(QStringLiteral("syntax error")));
        QCOMPARE(sqliteShell(m_db, QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("4"));

        // A missing variable stays unbound while running (an earlier value stays), and is bound
        // null while designing.
        for (bool design : {false, true}) {
            QSqlQuery query(QSqlDatabase::database(QStringLiteral("main")));
            QVERIFY(query.prepare(QStringLiteral("SELECT :missing")));
            // The 7 makes the two modes distinguishable: it survives when nothing is bound and is
            // replaced by null when designing. Without it, both passes would read back an empty
            // value.
            query.bindValue(QStringLiteral(":missing"), 7);
            manager().bindParameters(query, {{QStringLiteral("missing"), QStringLiteral("missing")}}, design);
            QCOMPARE(query.boundValue(QStringLiteral(":missing")), design ? QVariant() : QVariant(7));
        }
    }

    void queryHolders()
    {
        // A query may be added before its connection exists. The missing connection is reported
        // only when the data is asked for.
        manager().addQuery(QStringLiteral("q"), QStringLiteral("SELECT name FROM customers ORDER BY id"),
                           QStringLiteral("nowhere"));
        QVERIFY(!manager().dataSource(QStringLiteral("q")));
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("q"))->lastError(), QStringLiteral("Invalid connection! nowhere"));
        // Asked again, the manager names the failed source.
        QVERIFY(!manager().dataSource(QStringLiteral("q")));
        // The holder's own text lacks the name of the source. The manager puts it in front, "q :
        // ".
        QCOMPARE(manager().lastError(), QStringLiteral("q : Invalid connection! nowhere"));

        openMain();
        manager().addQuery(QStringLiteral("names"), QStringLiteral("SELECT name FROM customers ORDER BY id"),
                           QStringLiteral("main"));
        QCOMPARE(column(manager().dataSource(QStringLiteral("names")), QStringLiteral("name")),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("O'Brien"), QStringLiteral("Chen")}));
        // The cast relies on addQuery having made this holder.
        auto *holder = static_cast<QueryHolder *>(manager().dataSourceHolder(QStringLiteral("names")));
        holder->setQueryText(QStringLiteral("SELECT name FROM nosuchtable"));
        // Setting the text is followed by update(), after which the holder works with the new SQL.
        holder->update();
        // The holder may answer either with null or with a source it marks as invalid. The
        // manager, asked further down, has to return null in both cases.
        QVERIFY(!holder->dataSource(RenderMode::RunMode) || holder->isInvalid());
        QVERIFY2(holder->lastError().contains(QStringLiteral("no such table: nosuchtable")), qPrintable(holder->lastError()));
        QVERIFY(!manager().dataSource(QStringLiteral("names")));

        // Closing the connection marks its queries.
        manager().addQuery(QStringLiteral("orders"), QStringLiteral("SELECT id FROM orders"), QStringLiteral("main"));
        // The query has to be open before the connection is closed, as the next lines check what
        // closing does to it.
        QVERIFY(manager().dataSource(QStringLiteral("orders")));
        // Only the Qt connection goes. The descriptor stays in the manager, which is why it can
        // still be found by name and renamed below.
        manager().disconnectConnection(QStringLiteral("main"));
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("orders"))->lastError(), QStringLiteral("invalid connection"));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());

        // A renamed connection carries its queries along.
        manager().connectionByName(QStringLiteral("main"))->setName(QStringLiteral("renamed"));
        // The query follows the new name even though its connection is closed at this moment.
        QCOMPARE(manager().connectionName(QStringLiteral("orders")), QStringLiteral("renamed"));
    }

    void subQueries()
    {
        openMain();
        // The INSERT serves as a trace: had the sub-query run without its master, the log table
        // would hold a row.
        manager().addSubQuery(QStringLiteral("orphan"), QStringLiteral("INSERT INTO log VALUES ('ran')"),
                              QStringLiteral("main"), QStringLiteral("nomaster"));
        auto *orphan = static_cast<QueryHolder *>(manager().dataSourceHolder(QStringLiteral("orphan")));
        // The error is there right after adding, before any data has been asked for.
        QCOMPARE(orphan->lastError(), QStringLiteral("Master datasource \"nomaster\" not found!"));
        // Running it directly is refused as well, and the shell confirms that the statement did
        // not reach the file.
        QVERIFY(!orphan->runQuery(RenderMode::RunMode));
        QCOMPARE(orphan->lastError(), QStringLiteral("Master datasource \"nomaster\" not found!"));
        QCOMPARE(sqliteShell(m_db, QStringLiteral("SELECT count(*) FROM log")), QStringLiteral("0"));

        manager().addQuery(QStringLiteral("customers"), QStringLiteral("SELECT id, name FROM customers ORDER BY id"),
                           QStringLiteral("main"));
        manager().addSubQuery(QStringLiteral("orders"),
                              QStringLiteral("SELECT amount FROM orders WHERE customer_id = $D{customers.id} ORDER BY id"),
                              QStringLiteral("main"), QStringLiteral("customers"));
        IDataSource *customers = manager().dataSource(QStringLiteral("customers"));
        // The sub-query takes customers.id from the master's current row, so the master must stand
        // on a row first. Customer 1 has the orders 10 and 11, with the amounts 100 and 110.
        customers->first();
        QCOMPARE(column(manager().dataSource(QStringLiteral("orders")), QStringLiteral("amount")),
                 QStringList({QStringLiteral("100"), QStringLiteral("110")}));
        // On customer 2 only order 12 matches, with the amount 120. The sub-query is reset after
        // the move, so that the next request runs with the new id.
        customers->next();
        manager().resetDependentSubQueries(QStringLiteral("customers"));
        QCOMPARE(column(manager().dataSource(QStringLiteral("orders")), QStringLiteral("amount")),
                 QStringList{QStringLiteral("120")});

        // Masters in a cycle: invalidating and asking end.
        manager().addSubQuery(QStringLiteral("a"), QStringLiteral("SELECT $D{b.x} AS x"), QStringLiteral("main"),
                              QStringLiteral("b"));
        manager().addSubQuery(QStringLiteral("b"), QStringLiteral("SELECT $D{a.x} AS x"), QStringLiteral("main"),
                              QStringLiteral("a"));
        // "a" was added while its master "b" did not exist yet, which leaves an error just as it
        // did for the orphan. The errors are cleared so that the cycle itself is tested.
        manager().clearErrors();
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")})
            manager().dataSourceHolder(name)->clearErrors();
        // "b" depends on "a" and "a" on "b", so following the children without a stop would never
        // return. That the test gets past these calls is the main check.
        manager().invalidateChildren(QStringLiteral("a"));
        manager().reopenDatasource(QStringLiteral("b"));
        QVERIFY(manager().dataSource(QStringLiteral("a")));
    }

    void proxies()
    {
        openMain();
        manager().addQuery(QStringLiteral("customers"), QStringLiteral("SELECT id, name FROM customers ORDER BY id"),
                           QStringLiteral("main"));
        manager().addQuery(QStringLiteral("orders"), QStringLiteral("SELECT id, customer_id, buyer FROM orders ORDER BY id"),
                           QStringLiteral("main"));
        // Either pair is enough: Anna's own orders and the one bought under her name.
        manager().addProxy(QStringLiteral("detail"), QStringLiteral("customers"), QStringLiteral("orders"),
                           {{QStringLiteral("id"), QStringLiteral("CUSTOMER_ID")},
                            {QStringLiteral("name"), QStringLiteral("buyer")}});
        // For Anna, orders 10 and 11 match by customer_id and order 12 by its buyer. The field is
        // written "CUSTOMER_ID" in the pair, so letter case does not matter there.
        manager().dataSource(QStringLiteral("customers"))->first();
        IDataSource *detail = manager().dataSource(QStringLiteral("detail"));
        QCOMPARE(column(detail, QStringLiteral("id")),
                 QStringList({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
        // O'Brien has the id 2 and is nobody's buyer, so order 12 now matches through the first
        // pair alone.
        manager().dataSource(QStringLiteral("customers"))->next();
        // Despite its name, the reset covers proxies as well as sub-queries.
        manager().resetDependentSubQueries(QStringLiteral("customers"));
        QCOMPARE(column(manager().dataSource(QStringLiteral("detail")), QStringLiteral("id")),
                 QStringList{QStringLiteral("12")});

        // A child model that goes releases the cursor; the next request builds on the new one.
        manager().reopenDatasource(QStringLiteral("orders"));
        IDataSource *rebuilt = manager().dataSource(QStringLiteral("detail"));
        QVERIFY(rebuilt);
        // The filter must sit on the model that "orders" has now and not on the one that was
        // replaced.
        QCOMPARE(static_cast<QSortFilterProxyModel *>(rebuilt->model())->sourceModel(),
                 manager().dataSource(QStringLiteral("orders"))->model());
        // Reopening the child leaves the master on O'Brien's row, so the filter gives the same
        // order as before.
        QCOMPARE(column(rebuilt, QStringLiteral("id")), QStringList{QStringLiteral("12")});

        manager().addProxy(QStringLiteral("misspelt"), QStringLiteral("customers"), QStringLiteral("orders"),
                           {{QStringLiteral("idd"), QStringLiteral("customer_id")}});
        // The holder is asked directly, so its own answer and error are seen without the manager's
        // prefix.
        QVERIFY(!manager().dataSourceHolder(QStringLiteral("misspelt"))->dataSource(RenderMode::RunMode));
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("misspelt"))->lastError(),
                 QStringLiteral("Field: \"idd\" not found in \"customers\" master datasource"));
        // The left field of a pair is looked up in the master and the right one in the child, and
        // each has its own message.
        manager().addProxy(QStringLiteral("nochildfield"), QStringLiteral("customers"), QStringLiteral("orders"),
                           {{QStringLiteral("id"), QStringLiteral("nofield")}});
        QVERIFY(!manager().dataSourceHolder(QStringLiteral("nochildfield"))->dataSource(RenderMode::RunMode));
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("nochildfield"))->lastError(),
                 QStringLiteral("Field: \"nofield\" not found in \"orders\" child datasource"));

        // There are no field pairs here, so only the missing child can cause the error.
        manager().addProxy(QStringLiteral("nochild"), QStringLiteral("customers"), QStringLiteral("gone"), {});
        manager().dataSourceHolder(QStringLiteral("nochild"))->dataSource(RenderMode::RunMode);
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("nochild"))->lastError(),
                 QStringLiteral("Childdatasouce \"gone\" not found!"));
        // When both sides are missing, one message names both instead of stopping at the master.
        manager().addProxy(QStringLiteral("neither"), QStringLiteral("lost"), QStringLiteral("gone"), {});
        manager().dataSourceHolder(QStringLiteral("neither"))->dataSource(RenderMode::RunMode);
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("neither"))->lastError(),
                 QStringLiteral("Master datasouce \"lost\" not found! and child datasouce \"gone\" not found!"));
    }

    // Renaming an open connection moves Qt's registration to the new name: the queries, the
    // sub-query and the proxy on it read their rows through the new one, and nothing is left
    // registered under the old name.
    void renamedConnectionMovesItsRegistration_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("another name") << QStringLiteral("renamed");
        // This name differs from "main" in letter case alone. addConnection would treat that as a
        // clash, so the rename must not take the connection for a duplicate of itself.
        QTest::newRow("another letter case") << QStringLiteral("Main");
    }
    void renamedConnectionMovesItsRegistration()
    {
        QFETCH(QString, newName);
        // Created before the connection is opened, so that warnings from opening, renaming and
        // closing are all heard. It goes out of scope before cleanup() destroys the manager.
        SqlWarnings warnings;
        openMain();
        manager().addQuery(QStringLiteral("customers"), QStringLiteral("SELECT id, name FROM customers ORDER BY id"),
                           QStringLiteral("main"));
        manager().addSubQuery(QStringLiteral("orders"),
                              QStringLiteral("SELECT amount FROM orders WHERE customer_id = $D{customers.id} ORDER BY id"),
                              QStringLiteral("main"), QStringLiteral("customers"));
        manager().addQuery(QStringLiteral("all"), QStringLiteral("SELECT id, customer_id, buyer FROM orders ORDER BY id"),
                           QStringLiteral("main"));
        manager().addProxy(QStringLiteral("detail"), QStringLiteral("customers"), QStringLiteral("all"),
                           {{QStringLiteral("id"), QStringLiteral("customer_id")}});
        // All the sources are read once before the rename, so the connection is renamed while
        // their results are in use.
        manager().dataSource(QStringLiteral("customers"))->first();
        QCOMPARE(column(manager().dataSource(QStringLiteral("orders")), QStringLiteral("amount")),
                 QStringList({QStringLiteral("100"), QStringLiteral("110")}));
        QCOMPARE(column(manager().dataSource(QStringLiteral("detail")), QStringLiteral("id")),
                 QStringList({QStringLiteral("10"), QStringLiteral("11")}));

        manager().connectionByName(QStringLiteral("main"))->setName(newName);
        // Comparing the whole list checks both sides at once: the new name is registered and the
        // old one is gone.
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{newName});
        QVERIFY(manager().isConnected(newName));
        // The name is kept in the holder as well as in the manager's own records, and both have to
        // change. "detail" is left out because a proxy is added without a connection.
        for (const char *name : {"customers", "orders", "all"}) {
            auto *holder = static_cast<QueryHolder *>(manager().dataSourceHolder(QString::fromLatin1(name)));
            QCOMPARE(holder->connectionName(), newName);
            QCOMPARE(manager().connectionName(QString::fromLatin1(name)), newName);
        }
        QCOMPARE(column(manager().dataSource(QStringLiteral("customers")), QStringLiteral("name")),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("O'Brien"), QStringLiteral("Chen")}));
        // The master is put back on customer 1 before the reset, so the sub-query and the proxy
        // must give the same rows as before the rename.
        manager().dataSource(QStringLiteral("customers"))->first();
        manager().resetDependentSubQueries(QStringLiteral("customers"));
        QCOMPARE(column(manager().dataSource(QStringLiteral("orders")), QStringLiteral("amount")),
                 QStringList({QStringLiteral("100"), QStringLiteral("110")}));
        QCOMPARE(column(manager().dataSource(QStringLiteral("detail")), QStringLiteral("id")),
                 QStringList({QStringLiteral("10"), QStringLiteral("11")}));
        // Closing a connection marks its queries with an error, as queryHolders shows. A rename
        // must not leave such a mark behind.
        QCOMPARE(manager().dataSourceHolder(QStringLiteral("customers"))->lastError(), QString());

        // A closed connection renamed registers nothing; opened, it reads under its new name.
        manager().disconnectConnection(newName);
        manager().connectionByName(newName)->setName(QStringLiteral("closed"));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
        QVERIFY(manager().openConnection(QStringLiteral("closed")));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{QStringLiteral("closed")});
        // Closing had made the query invalid. Opening the connection again is enough for it to
        // deliver its rows.
        QCOMPARE(column(manager().dataSource(QStringLiteral("customers")), QStringLiteral("id")),
                 QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        // Qt would have warned here if the old registration had been dropped with queries still on
        // it, or if a name had been registered twice.
        QCOMPARE(warnings.taken(), QStringList());
    }

    // A connection read from a template is renamed like one added: its queries follow.
    void readConnectionRenamedCarriesItsQueries()
    {
        // Items read from a template are created empty, filled through their setters and announced
        // by collectionLoadFinished. Giving the name here is therefore the first naming, not a
        // rename.
        auto *connection = qobject_cast<ConnectionDesc *>(
            manager().createCollectionItem(QStringLiteral("connections"), QStringLiteral("ConnectionDesc")));
        QVERIFY(connection);
        connection->setName(QStringLiteral("main"));
        connection->setDriver(QStringLiteral("QSQLITE"));
        connection->setDatabaseName(m_db);
        manager().collectionLoadFinished(QStringLiteral("connections"));
        // The query goes through the same three steps and refers to its connection by name only.
        auto *query = qobject_cast<QueryDesc *>(
            manager().createCollectionItem(QStringLiteral("queries"), QStringLiteral("QueryDesc")));
        QVERIFY(query);
        query->setQueryName(QStringLiteral("customers"));
        query->setQueryText(QStringLiteral("SELECT name FROM customers ORDER BY id"));
        query->setConnectionName(QStringLiteral("main"));
        manager().collectionLoadFinished(QStringLiteral("queries"));
        QVERIFY(manager().openConnection(QStringLiteral("main")));

        // Both collections are loaded and the connection is open, so this time the new name must
        // reach the query and Qt's registration.
        connection->setName(QStringLiteral("archive"));
        QCOMPARE(manager().connectionName(QStringLiteral("customers")), QStringLiteral("archive"));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{QStringLiteral("archive")});
        QCOMPARE(column(manager().dataSource(QStringLiteral("customers")), QStringLiteral("name")),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("O'Brien"), QStringLiteral("Chen")}));
    }

    // Bad files and a locked database give the holder's error text.
    void badDatabases()
    {
        const QString text = m_folder.filePath(QStringLiteral("text.db"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists, so it passes the search for a missing database, but its content has no
        // SQLite header.
        file.write("these are not the pages of a database\n");
        file.close();
        manager().addConnection(sqliteConnection(QStringLiteral("text"), text));
        // The result is not checked because SQLite reads the file only when it first needs it. The
        // error is expected from the query.
        manager().openConnection(QStringLiteral("text"));
        manager().addQuery(QStringLiteral("q"), QStringLiteral("SELECT * FROM orders"), QStringLiteral("text"));
        QVERIFY(!manager().dataSource(QStringLiteral("q")));
        const QString notDatabase = manager().dataSourceHolder(QStringLiteral("q"))->lastError();
        QVERIFY2(notDatabase.contains(QStringLiteral("file is not a database")), qPrintable(notDatabase));

        openMain();
        {
            // A second connection to the same file plays the part of another program. The block
            // ends the lives of its objects before removeDatabase is called.
            QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            locker.setDatabaseName(m_db);
            QVERIFY(locker.open());
            QSqlQuery lock(locker);
            // An exclusive transaction keeps other connections from reading the file, so even a
            // plain SELECT fails.
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            manager().addQuery(QStringLiteral("locked"), QStringLiteral("SELECT * FROM orders"), QStringLiteral("main"));
            // Qt's SQLite driver waits for the lock before it gives up, five seconds by default,
            // so this line takes noticeable time.
            QVERIFY(!manager().dataSource(QStringLiteral("locked")));
            const QString locked = manager().dataSourceHolder(QStringLiteral("locked"))->lastError();
            QVERIFY2(locked.contains(QStringLiteral("database is locked")), qPrintable(locked));
            // Ends the transaction and releases the lock on the file the tests share.
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }
};

// The macro supplies main(), which runs initTestCase once and init and cleanup around each test
// and data row.
QTEST_MAIN(TestSqlDataSources)
#include "tst_sqldatasources.moc"
