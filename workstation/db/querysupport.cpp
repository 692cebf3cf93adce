/*
 * Wraps the steps the database classes repeat: preparing and running statements, reading a table's
 * columns, and building the name and placeholder lists of an SQL text. runPrepared() and
 * countAboveZero() both go through execPrepared(), and tableColumnNames() rests on
 * readTableInfo(). The functions keep no state apart from the replaceable clock behind
 * nowSeconds().
 */
#include "querysupport.h"

#include "sqlitetool.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>

namespace {
std::function<qint64()> &secondsClock()
{
    // A static inside the function is built on first use, so it is ready even if another file's
    // global initialiser asks for the time.
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

qint64 nowSeconds()
{
    const std::function<qint64()> &clock = secondsClock();
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

void setSecondsClock(std::function<qint64()> clock)
{
    secondsClock() = std::move(clock);
}

bool execPrepared(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    // Values fill the placeholders in list order. prepare() has cleared earlier bindings, so a
    // query can be used again for another statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QSqlQuery runPrepared(const QString &sql, const QVariantList &values, bool *ok)
{
    QSqlQuery query = SqliteTool::getQuery();
    const bool ran = execPrepared(query, sql, values);
    if (ok)
        *ok = ran;
    // Returned after a failure too, so the caller can read lastError() from it.
    return query;
}

bool countAboveZero(const QString &sql, const QVariantList &values)
{
    bool ok = false;
    QSqlQuery query = runPrepared(sql, values, &ok);
    return ok && query.next() && query.value(0).toLongLong() > 0;
}

bool readTableInfo(const QString &table, QList<TableColumnInfo> &columns, QString *statement,
                   QString *error)
{
    const QString sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table));
    if (statement)
        *statement = sql;
    QSqlQuery query = SqliteTool::getQuery();
    if (!query.exec(sql)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    // Cleared only after the statement ran: on failure the caller's list stays as it was. For a
    // missing table SQLite reports no rows rather than an error, which gives true and an empty
    // list.
    columns.clear();
    while (query.next()) {
        TableColumnInfo column;
        column.name = query.value(1).toString();
        column.type = query.value(2).toString();
        column.notNull = query.value(3).toInt() != 0;
        // Position 4, the column's default value, is skipped.
        column.primaryKey = query.value(5).toInt();
        columns.append(column);
    }
    return true;
}

QStringList tableColumnNames(const QString &table, bool *ok)
{
    QList<TableColumnInfo> columns;
    QString statement;
    QString error;
    const bool read = readTableInfo(table, columns, &statement, &error);
    if (ok)
        *ok = read;
    if (!read) {
        qWarning().noquote() << statement << error;
        return {};
    }
    QStringList names;
    for (const TableColumnInfo &column : qAsConst(columns))
        names.append(column.name);
    return names;
}

// The query must stand on a row, and names must follow the order of the selected columns. If a
// name occurs twice, the later value wins.
QVariantMap rowToMap(const QSqlQuery &query, const QStringList &names)
{
    QVariantMap row;
    for (int i = 0; i < names.size(); ++i)
        row.insert(names.at(i), query.value(i));
    return row;
}

QString valuesText(const QVariantList &values)
{
    QStringList shown;
    for (const QVariant &value : values)
        shown << value.toString();
    return shown.join(QStringLiteral(", "));
}

// Quotes inside a name are doubled: a"b becomes "a""b".
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

// 3 gives "?, ?, ?", and 0 gives an empty text.
QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}
