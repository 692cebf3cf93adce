#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Small pieces shared by the mappers of this folder; every statement runs on the calling thread's
// default connection.

// Seconds since 1970-01-01 UTC, as the audit columns and the keys made from the clock store them.
qint64 nowSeconds();
// Replaces the clock nowSeconds() reads, so tests can make two things happen "in one second";
// an empty function restores the system clock. GUI thread only, like the stores that read it.
void setSecondsClock(std::function<qint64()> clock);

// Prepares the statement on a query of the thread's connection, binds the values by position and
// executes it. The query is returned for reading; ok tells whether it ran.
QSqlQuery runPrepared(const QString &sql, const QVariantList &values, bool *ok = nullptr);
bool execPrepared(QSqlQuery &query, const QString &sql, const QVariantList &values);

// Whether a prepared count statement gives a number above zero (false when it fails).
bool countAboveZero(const QString &sql, const QVariantList &values);

// One column of a table as SQLite's table information reports it.
struct TableColumnInfo
{
    QString name;
    QString type;
    bool notNull = false;
    int primaryKey = 0; // position in the primary key, 0 when not part of it
};

// The table's columns in table order. The statement and, on failure, the error text are handed back
// for the caller's own message.
bool readTableInfo(const QString &table, QList<TableColumnInfo> &columns, QString *statement = nullptr,
                   QString *error = nullptr);
// The table's column names in table order; a failure logs the statement and error text and gives
// an empty list (ok false).
QStringList tableColumnNames(const QString &table, bool *ok = nullptr);

// The current row of a query as a map from each of the names to the value at its position.
QVariantMap rowToMap(const QSqlQuery &query, const QStringList &names);

// Bound values as one line for a log message (ids and settings only, never entry row values).
QString valuesText(const QVariantList &values);

// The names quoted and joined by ", ".
QString quotedList(const QStringList &names);
// "?, ?, ..." with n placeholders.
QString placeholders(int n);
