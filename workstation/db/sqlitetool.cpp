#include "sqlitetool.h"

#include "programpaths.h"

#include <QDebug>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QThreadStorage>

#include <sqlite3.h>

#include <atomic>

namespace {

// The connections one thread has registered. Destroyed when the thread ends (for the main thread
// when the application object goes), which closes and unregisters them, so a later thread never
// meets a connection that belongs to an ended one.
struct ThreadConnections
{
    quint64 token = 0;
    QStringList names;

    ~ThreadConnections()
    {
        for (const QString &name : qAsConst(names)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
};

std::atomic<quint64> lastThreadToken{0};
QThreadStorage<ThreadConnections *> threadConnections;

ThreadConnections &currentThreadConnections()
{
    if (!threadConnections.hasLocalData()) {
        auto *connections = new ThreadConnections;
        connections->token = ++lastThreadToken;
        threadConnections.setLocalData(connections);
    }
    return *threadConnections.localData();
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// SQLite by default reads a double-quoted name that matches no column as a text literal, so a
// condition on a misspelt or foreign column would compare two constants (and a delete could hit
// every row). Identifiers are always double-quoted here, so that fallback is switched off: such
// a statement fails instead.
void refuseQuotedStringLiterals(const QSqlDatabase &db)
{
    if (sqlite3 *connection = sqliteHandle(db)) {
        sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
}

// Readers and writers meet on one file from several threads and processes. With the write-ahead
// log a reader never blocks a writer nor a writer a reader; writers still take turns, and a
// connection waits this long for its turn (a long import batch, or a reader where the file system
// cannot keep the log) before a statement fails.
constexpr int busyTimeoutMs = 60000;

void useWriteAheadLog(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()
        || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qWarning().noquote() << "journal mode WAL not available:" << q.lastError().text() << q.value(0).toString();
}

// Opens a registered connection that is not open yet; a failed open leaves it closed.
void openConnection(QSqlDatabase &db)
{
    if (db.isOpen() || !db.open())
        return;
    refuseQuotedStringLiterals(db);
    useWriteAheadLog(db);
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    if (name.contains(QChar(0)))
        return QString();
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SqliteTool::databasePath(const QString &fileName)
{
    return QDir(vorn::programDir()).filePath(fileName);
}

QSqlDatabase SqliteTool::getDatabase(const QString &tag, const QString &fileName)
{
    ThreadConnections &connections = currentThreadConnections();
    const QString path = databasePath(fileName);
    const QString name = path + tag + QLatin1Char('#') + QString::number(connections.token);
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        connections.names.append(name);
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    openConnection(db);
    return db;
}

QSqlQuery SqliteTool::getQuery(const QString &tag, const QString &fileName)
{
    return QSqlQuery(getDatabase(tag, fileName));
}

bool SqliteTool::exec(const QString &sql, const QString &tag, const QString &fileName)
{
    QSqlQuery q(getDatabase(tag, fileName));
    return q.exec(sql);
}

QSqlQuery SqliteTool::query(const QString &sql, const QString &tag, const QString &fileName)
{
    QSqlQuery q(getDatabase(tag, fileName));
    if (!q.exec(sql))
        qWarning().noquote() << q.lastError().text() + QStringLiteral("\n : ") + sql;
    return q;
}

bool SqliteTool::tableExists(const QString &tableName)
{
    QSqlQuery q = query(QStringLiteral("SELECT count(0) FROM ") + quoteIdentifier(tableName));
    return q.next();
}

QString SqliteTool::execTransaction(const QStringList &sqls, bool &ok, const QString &tag,
                                    const QString &fileName)
{
    ok = false;
    if (sqls.isEmpty())
        return QStringLiteral("执行SQL为空");

    QSqlDatabase db = getDatabase(tag, fileName);
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return transaction.errorText();

    QSqlQuery q(db);
    int executed = 0;
    for (const QString &sql : sqls) {
        if (sql.trimmed().isEmpty())
            continue;
        if (!q.exec(sql)) {
            const QString error = q.lastError().text();
            qWarning().noquote() << "sql err----------------------";
            qWarning().noquote() << sql + QLatin1Char('\n') + error;
            qWarning().noquote() << "------------------------------";
            return error; // the transaction rolls back as it goes
        }
        ++executed;
    }
    if (executed == 0)
        return QString();
    q.finish();
    ok = transaction.commit();
    return ok ? QString() : transaction.errorText();
}

bool SqliteTool::batchExec(const QStringList &sqls, const QString &tag, const QString &fileName)
{
    if (sqls.isEmpty())
        return false;

    QSqlDatabase db = getDatabase(tag, fileName);
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return false;

    QSqlQuery q(db);
    bool failed = false;
    for (const QString &sql : sqls) {
        if (!q.exec(sql)) {
            qWarning().noquote() << q.lastError().text() << sql;
            failed = true;
        }
    }
    if (failed)
        return false;
    q.finish();
    if (!transaction.commit())
        return false; // logged by the transaction
    qDebug().noquote() << "batch insert data size:" + QString::number(sqls.size());
    return true;
}

bool inTransaction(const QSqlDatabase &db)
{
    sqlite3 *connection = sqliteHandle(db);
    return connection && sqlite3_get_autocommit(connection) == 0;
}

SqlTransaction::SqlTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    if (!m_db.isOpen())
        openConnection(m_db);
    if (!m_db.isOpen()) {
        m_error = m_db.lastError().text();
        return;
    }
    if (inTransaction(m_db)) {
        static std::atomic<quint64> lastSavepoint{0};
        m_savepoint = QStringLiteral("vorn_savepoint_") + QString::number(++lastSavepoint);
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SAVEPOINT ") + m_savepoint)) {
            m_error = q.lastError().text();
            return;
        }
    } else {
        // The write lock is taken (waiting for it as long as the busy timeout allows) when the
        // transaction begins: a transaction that read first and wrote later could not wait for
        // it once another connection had written in between.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_error = q.lastError().text();
            return;
        }
    }
    m_active = true;
}

SqlTransaction::~SqlTransaction()
{
    rollback();
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    bool committed;
    if (m_savepoint.isEmpty()) {
        committed = m_db.commit();
        if (!committed)
            m_error = m_db.lastError().text();
    } else {
        QSqlQuery q(m_db);
        committed = q.exec(QStringLiteral("RELEASE ") + m_savepoint);
        if (!committed)
            m_error = q.lastError().text();
    }
    if (!committed) {
        // Every failed commit is logged with SQLite's own message, whoever committed.
        qWarning().noquote() << "commit failed:" + m_error;
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void SqlTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_savepoint.isEmpty()) {
        m_db.rollback();
        return;
    }
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
    q.exec(QStringLiteral("RELEASE ") + m_savepoint);
}
