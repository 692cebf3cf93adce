#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Default connection tag and database file of every caller in the workstation.
inline const QString defaultConnectionTag = QStringLiteral("sqlite_tool");
inline const QString defaultDatabaseFile = QStringLiteral("vorn_single.db");

// The only road to the workstation's SQLite file. Every calling thread gets a connection of its own,
// named by a token unique to that thread's life (thread ids are reused on Linux once a thread has
// ended); the connection is closed and removed when its thread ends. Never instantiated.
class SqliteTool : public QObject
{
    Q_OBJECT
public:
    SqliteTool() = delete;

    // Path of a database file: a relative name lies in the program folder, an absolute one is kept.
    static QString databasePath(const QString &fileName = defaultDatabaseFile);

    // The calling thread's connection for this tag and file, registered on first use and opened
    // when it is not open (a failed open leaves it closed; the next call tries again).
    static QSqlDatabase getDatabase(const QString &tag = defaultConnectionTag,
                                    const QString &fileName = defaultDatabaseFile);
    // A query on the thread's connection, neither prepared nor executed.
    static QSqlQuery getQuery(const QString &tag = defaultConnectionTag,
                              const QString &fileName = defaultDatabaseFile);
    // Runs one SQL text; logs nothing.
    static bool exec(const QString &sql, const QString &tag = defaultConnectionTag,
                     const QString &fileName = defaultDatabaseFile);
    // Runs one SQL text and returns the query before its first row; a failure is logged and the
    // returned query is inactive.
    static QSqlQuery query(const QString &sql, const QString &tag = defaultConnectionTag,
                           const QString &fileName = defaultDatabaseFile);
    // Whether the table exists and can be read.
    static bool tableExists(const QString &tableName);

    // Runs the statements as one transaction, skipping blank ones and stopping at the first that
    // fails; nothing of a failed list remains. Returns the failing statement's error text.
    static QString execTransaction(const QStringList &sqls, bool &ok,
                                   const QString &tag = defaultConnectionTag,
                                   const QString &fileName = defaultDatabaseFile);
    // Runs every statement as one transaction, going on after a failure to log them all; any
    // failure rolls the whole list back. True when committed.
    static bool batchExec(const QStringList &sqls, const QString &tag = defaultConnectionTag,
                          const QString &fileName = defaultDatabaseFile);
};

// An SQL identifier written safely into a statement: in double quotes with embedded double quotes
// doubled. Names from outside (sheet headers, field names) go through here and nowhere else. A name
// holding a NUL character cannot be written and gives an empty text, which makes the statement fail.
QString quoteIdentifier(const QString &name);

// One transaction on a connection. When the connection already has a transaction open (a caller
// began one around several mapper calls), this one becomes a savepoint inside it, so its commit and
// rollback touch only its own statements and the caller's transaction decides the rest.
// Rolls back on destruction unless committed.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // Whether the transaction (or savepoint) could be begun and is not finished yet.
    bool isActive() const { return m_active; }
    // A failed commit is logged ("commit failed:" and SQLite's message) and rolled back.
    bool commit();
    void rollback();
    // Error text of the begin or commit that failed.
    QString errorText() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_savepoint; // empty for a transaction of its own
    bool m_active = false;
    QString m_error;
};

// Whether the connection has a transaction open.
bool inTransaction(const QSqlDatabase &db);
