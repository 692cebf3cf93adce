#include "basemapper.h"
#include "dbtestsupport.h"
#include "sqlitetool.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>

namespace {

// Longer than the five seconds a connection used to wait for a lock before failing.
constexpr int readerHoldMs = 6500;

// Steps into a statement over table t and keeps it open, as a long report or export does.
int holdStatement(int milliseconds, const std::function<void()> &holding)
{
    QSqlQuery q = SqliteTool::query(QStringLiteral("SELECT v FROM t"));
    if (!q.next())
        return 1;
    holding();
    QThread::msleep(ulong(milliseconds));
    int rows = 1;
    while (q.next())
        ++rows;
    return rows > 1 ? 0 : 1;
}

} // namespace

// The connection layer: statement lists in one transaction, nesting inside a caller's transaction,
// and per-thread connections that survive the reuse of thread ids by the system.
class TestSqliteTool : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<FreshProgramDir>();
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TABLE t (v TEXT UNIQUE)")));
    }

    void databaseLiesInProgramFolder()
    {
        QCOMPARE(SqliteTool::getDatabase().databaseName(), m_home->dbPath());
        QVERIFY(QFile::exists(m_home->dbPath()));
    }

    void execTransactionEmptyList()
    {
        bool ok = true;
        QCOMPARE(SqliteTool::execTransaction({}, ok), QStringLiteral("执行SQL为空"));
        QVERIFY(!ok);
    }

    void execTransactionStopsAtFirstFailure()
    {
        bool ok = true;
        const QString error = SqliteTool::execTransaction(
            {QStringLiteral("INSERT INTO t VALUES ('a')"), QStringLiteral("INSERT INTO missing VALUES (1)"),
             QStringLiteral("INSERT INTO t VALUES ('c')")},
            ok);
        QVERIFY(!ok);
        QVERIFY(error.contains(QStringLiteral("missing")));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    }

    void execTransactionSkipsBlankStatements()
    {
        bool ok = false;
        QVERIFY(SqliteTool::execTransaction({QStringLiteral("\r\n"), QStringLiteral("INSERT INTO t VALUES ('a')"),
                                             QStringLiteral("  \n")},
                                            ok)
                    .isEmpty());
        QVERIFY(ok);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);

        // Only blank statements: nothing to commit, reported as a failure without error text.
        QVERIFY(SqliteTool::execTransaction({QStringLiteral(" "), QStringLiteral("\n")}, ok).isEmpty());
        QVERIFY(!ok);
    }

    void batchExecTriesEverythingAndKeepsNothingOnFailure()
    {
        QVERIFY(!SqliteTool::batchExec({}));
        WarningRecorder recorder;
        QVERIFY(!SqliteTool::batchExec({QStringLiteral("INSERT INTO t VALUES ('a')"),
                                        QStringLiteral("INSERT INTO missing VALUES (1)"),
                                        QStringLiteral("INSERT INTO t VALUES ('c')"),
                                        QStringLiteral("INSERT INTO t VALUES ('c')")}));
        // The failing statement and the duplicate after it were both attempted and logged.
        QCOMPARE(recorder.warnings.size(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);

        QVERIFY(SqliteTool::batchExec({QStringLiteral("INSERT INTO t VALUES ('a')"),
                                       QStringLiteral("INSERT INTO t VALUES ('b')")}));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }

    void nestedInCallersTransaction()
    {
        QSqlDatabase db = SqliteTool::getDatabase();
        QVERIFY(db.transaction());
        QVERIFY(SqliteTool::exec(QStringLiteral("INSERT INTO t VALUES ('outer')")));
        bool ok = true;
        SqliteTool::execTransaction({QStringLiteral("INSERT INTO t VALUES ('inner')"),
                                     QStringLiteral("INSERT INTO t VALUES ('outer')")},
                                    ok);
        QVERIFY(!ok);
        QVERIFY(inTransaction(db)); // the caller's transaction is still open, its row still there
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(v) FROM t")).toString(), QStringLiteral("outer"));
        SqliteTool::execTransaction({QStringLiteral("INSERT INTO t VALUES ('inner')")}, ok);
        QVERIFY(ok);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
        QVERIFY(db.rollback()); // the caller's rollback undoes the nested work too
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    }

    void probes()
    {
        BaseMapper mapper;
        WarningRecorder recorder;
        QCOMPARE(mapper.count(QStringLiteral("nope")), -1);
        QVERIFY(!mapper.isTableExist(QStringLiteral("nope")));
        QVERIFY(recorder.all.contains(QStringLiteral("nope  not exist")));
        QVERIFY(SqliteTool::exec(QStringLiteral("INSERT INTO t VALUES ('a')")));
        QCOMPARE(mapper.count(QStringLiteral("t")), 1);
        QVERIFY(mapper.isTableExist(QStringLiteral("t")));

        recorder.all.clear();
        QVERIFY(!mapper.createTable(QString()));
        QVERIFY(recorder.all.isEmpty());
        QVERIFY(mapper.createTable(QStringLiteral("CREATE TABLE u (x)")));
    }

    void readInitFileSplitsOnSemicolons()
    {
        const QString path = m_home->dir.filePath(QStringLiteral("script.sql"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("CREATE TABLE a (x);;\r\nINSERT INTO a VALUES ('\xe6\xa1\xa3');");
        file.close();
        BaseMapper mapper;
        QStringList statements{QStringLiteral("old")};
        QVERIFY(mapper.readInitFile(path, statements));
        // Parts keep the line break before them.
        QCOMPARE(statements, QStringList({QStringLiteral("CREATE TABLE a (x)"),
                                          QStringLiteral("\nINSERT INTO a VALUES ('档')")}));
        statements = QStringList{QStringLiteral("kept")};
        QVERIFY(!mapper.readInitFile(m_home->dir.filePath(QStringLiteral("absent.sql")), statements));
        QCOMPARE(statements, QStringList{QStringLiteral("kept")});
        QVERIFY(!mapper.readInitFile(QString(), statements));
    }

    void identifiersAreQuoted()
    {
        QCOMPARE(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        QCOMPARE(quoteIdentifier(QStringLiteral("x\"")), QStringLiteral("\"x\"\"\""));
        QVERIFY(quoteIdentifier(QStringLiteral("a") + QChar(0)).isEmpty());
        const QString evil = QStringLiteral("a\" TEXT); DROP TABLE t; --");
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TABLE e (%1 TEXT)").arg(quoteIdentifier(evil))));
        QVERIFY(SqliteTool::tableExists(QStringLiteral("t")));
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM pragma_table_info('e')")).toString(), evil);
    }

    // Pool threads end after their expiry time and new ones often get the ids of ended ones; each
    // must still get a working connection of its own, and ended threads leave none behind.
    void poolThreadsComeAndGo()
    {
        SqliteTool::getDatabase(); // the GUI thread's own connection stays
        const int baseline = QSqlDatabase::connectionNames().size();
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int expiry = pool.expiryTimeout();
        pool.setMaxThreadCount(4);
        pool.setExpiryTimeout(20);
        WarningRecorder recorder;
        QSet<QString> names;
        QMutex namesMutex;
        for (int round = 0; round < 5; ++round) {
            QList<QFuture<bool>> futures;
            for (int i = 0; i < 8; ++i) {
                futures << QtConcurrent::run(&pool, [&, round, i] {
                    QSqlDatabase db = SqliteTool::getDatabase();
                    {
                        QMutexLocker lock(&namesMutex);
                        names.insert(db.connectionName());
                    }
                    const bool first = db.isOpen() && SqliteTool::exec(
                        QStringLiteral("INSERT INTO t VALUES ('%1-%2')").arg(round).arg(i));
                    // The same thread asking again gets the same connection.
                    return first && SqliteTool::getDatabase().connectionName() == db.connectionName();
                });
            }
            for (auto &future : futures)
                QVERIFY(future.result());
            pool.waitForDone();
            QTRY_COMPARE_WITH_TIMEOUT(pool.activeThreadCount(), 0, 5000);
            QThread::msleep(60); // let the idle threads expire
            QTRY_COMPARE_WITH_TIMEOUT(QSqlDatabase::connectionNames().size(), baseline, 5000);
        }
        pool.setExpiryTimeout(expiry);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 40);
        QVERIFY(names.size() >= 5); // threads of every round had names of their own
        for (const QString &warning : qAsConst(recorder.warnings))
            QVERIFY2(!warning.contains(QStringLiteral("does not belong")), qPrintable(warning));
    }

    // A commit that SQLite refuses (a deferred foreign key left dangling) is logged with SQLite's
    // message, reported as failed, and leaves nothing behind.
    void failedCommitIsLoggedAndReported()
    {
        QVERIFY(SqliteTool::exec(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)")));
        QVERIFY(SqliteTool::exec(QStringLiteral(
            "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")));
        QVERIFY(SqliteTool::exec(QStringLiteral("PRAGMA foreign_keys=ON")));
        const QStringList dangling{QStringLiteral("INSERT INTO child VALUES (7)")};
        WarningRecorder recorder;
        QVERIFY(!SqliteTool::batchExec(dangling));
        bool ok = true;
        const QString error = SqliteTool::execTransaction(dangling, ok);
        QVERIFY(!ok);
        QVERIFY2(error.contains(QStringLiteral("FOREIGN KEY")), qPrintable(error));
        QCOMPARE(recorder.warnings.filter(QStringLiteral("commit failed:")).size(), 2);
        QVERIFY(recorder.warnings.filter(QStringLiteral("commit failed:")).first().contains(QStringLiteral("FOREIGN KEY")));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM child")).toInt(), 0);
        QVERIFY(!inTransaction(SqliteTool::getDatabase()));
    }

    // A writer thread commits batches while a reader in another process and one in another thread
    // hold statements open for longer than the old lock timeout: every batch must land.
    void writersGoOnWhileReadersHoldStatements()
    {
        QStringList seed;
        for (int i = 0; i < 200; ++i)
            seed << QStringLiteral("INSERT INTO t VALUES ('seed-%1')").arg(i);
        QVERIFY(SqliteTool::batchExec(seed));

        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-statement"), QString::number(readerHoldMs)});
        QVERIFY(other.waitForStarted());
        QVERIFY(other.waitForReadyRead(30000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("holding"));

        std::atomic<bool> threadHolding{false};
        std::atomic<bool> threadDone{false};
        std::atomic<int> threadResult{-1};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            threadResult = holdStatement(readerHoldMs, [&] { threadHolding = true; });
            threadDone = true;
        }));
        reader->start();
        QTRY_VERIFY_WITH_TIMEOUT(threadHolding || threadDone, 30000);

        WarningRecorder recorder;
        std::atomic<bool> readersDone{false};
        int batches = 0;
        int failed = 0;
        int whileHeld = 0;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            while (!readersDone || batches < 3) {
                const bool held = !threadDone;
                QStringList rows;
                for (int i = 0; i < 50; ++i)
                    rows << QStringLiteral("INSERT INTO t VALUES ('batch-%1-%2')").arg(batches).arg(i);
                if (SqliteTool::batchExec(rows))
                    whileHeld += held && !threadDone ? 1 : 0;
                else
                    ++failed;
                ++batches;
                QThread::msleep(20);
            }
        }));
        writer->start();
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY(reader->wait(60000));
        QCOMPARE(threadResult.load(), 0);
        readersDone = true;
        QVERIFY(writer->wait(120000));

        QCOMPARE(failed, 0);
        QVERIFY2(whileHeld > 0, "no batch was committed while the readers held their statements");
        for (const QString &warning : qAsConst(recorder.warnings))
            QVERIFY2(!warning.contains(QStringLiteral("locked")), qPrintable(warning));
        // Checked from outside with the sqlite3 shell: the file keeps every row, in WAL mode.
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {m_home->dbPath(), QStringLiteral("PRAGMA journal_mode; SELECT count(*) FROM t;")});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("wal"), QString::number(200 + batches * 50)}));
    }

private:
    std::unique_ptr<FreshProgramDir> m_home;
};

int main(int argc, char **argv)
{
    // The other process of writersGoOnWhileReadersHoldStatements: the same program, reading.
    if (argc == 3 && qstrcmp(argv[1], "--hold-statement") == 0) {
        QCoreApplication app(argc, argv);
        return holdStatement(QByteArray(argv[2]).toInt(), [] {
            std::printf("holding\n");
            std::fflush(stdout);
        });
    }
    QCoreApplication app(argc, argv);
    TestSqliteTool test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sqlitetool.moc"
