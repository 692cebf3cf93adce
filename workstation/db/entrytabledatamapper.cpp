/*
 * Builds and runs SQL against whichever table the static tableName names at that moment. The
 * statement builders read that name afresh for each statement, so selecting another table also
 * redirects mapper pointers obtained earlier. Table and column names are quoted into the SQL text,
 * while cell values are bound by position as text, which makes the order of placeholders and bound
 * values the central rule here. A failed write statement is logged with its SQL and reported
 * through the return value.
 */
#include "entrytabledatamapper.h"

#include "querysupport.h"
#include "sqlitetool.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

QString EntryTableDataMapper::tableName;

namespace {

QString currentTable()
{
    return quoteIdentifier(EntryTableDataMapper::tableName);
}

QString insertSql(const QString &verb, const QStringList &columns)
{
    // The four-argument arg() fills all places in one pass, so a column name that itself contains
    // "%1" is not expanded again.
    return QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
        .arg(verb, currentTable(), quotedList(columns), placeholders(columns.size()));
}

QString insertOrReplaceSql(const QStringList &columns)
{
    return insertSql(QStringLiteral("INSERT OR REPLACE"), columns);
}

// "a" = ? AND "b" = ? (or the separator given), with the values appended to the bound list.
QString assignments(const QVariantMap &columns, const QString &separator, QVariantList &bound)
{
    // The text and the bound list grow together in key order. Since placeholders are positional, a
    // caller that joins several clauses must build them in the order in which they stand in the
    // SQL.
    QStringList parts;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        parts << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
        bound << it.value().toString();
    }
    return parts.join(separator);
}

QString whereClause(const QVariantMap &conditions, QVariantList &bound)
{
    // No conditions give no WHERE at all, so an UPDATE or DELETE built from this then covers the
    // whole table.
    if (conditions.isEmpty())
        return QString();
    return QStringLiteral(" WHERE ") + assignments(conditions, QStringLiteral(" AND "), bound);
}

// The number of rows the statement changed, -1 when it failed.
int runWriteCounted(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = SqliteTool::getQuery();
    if (execPrepared(query, sql, values))
        return query.numRowsAffected();
    qWarning().noquote() << QStringLiteral("err:") + query.lastError().text() + QStringLiteral(" \n err sql:") + sql;
    return -1;
}

// Counts a statement that ran but changed no row (0) as success; only -1 is a failure.
bool runWrite(const QString &sql, const QVariantList &values)
{
    return runWriteCounted(sql, values) >= 0;
}

// Relies on QVariantMap iterating in the same key order as row.keys(), from which the column list
// was built: the value at position i belongs to column i.
void bindRow(QSqlQuery &query, const QVariantMap &row)
{
    int i = 0;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        query.bindValue(i++, it.value().toString());
}

} // namespace

EntryTableDataMapper *EntryTableDataMapper::instance(const QString &table)
{
    static EntryTableDataMapper *mapper = nullptr;
    if (!mapper)
        mapper = new EntryTableDataMapper; // lives as long as the process
    // Set on every call, not only when the mapper is created, because the one object serves all
    // tables.
    tableName = table;
    return mapper;
}

// When REPLACE meets an existing row with the same unique key, SQLite deletes that row and inserts
// the new one, so columns not named in row do not keep their old values.
bool EntryTableDataMapper::insertOrReplaceRow(const QVariantMap &row)
{
    return writeRow(insertOrReplaceSql(row.keys()), row);
}

bool EntryTableDataMapper::insertRow(const QVariantMap &row)
{
    return writeRow(insertSql(QStringLiteral("INSERT"), row.keys()), row);
}

bool EntryTableDataMapper::writeRow(const QString &sql, const QVariantMap &row)
{
    QSqlQuery query = SqliteTool::getQuery();
    // A failed prepare skips binding and execution and ends in the same log line as a failed exec.
    if (query.prepare(sql)) {
        bindRow(query, row);
        if (query.exec())
            return true;
    }
    qWarning().noquote() << sql + QLatin1Char('\n') + query.lastError().text();
    return false;
}

bool EntryTableDataMapper::insertOrReplaceRows(const QList<QVariantMap> &rows)
{
    QSqlDatabase db = SqliteTool::getDatabase();
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return false;

    // Rows of an import usually name the same columns: the statement is prepared again only when
    // the column list changes.
    QSqlQuery query(db);
    QStringList preparedColumns;
    bool prepared = false;
    for (const QVariantMap &row : rows) {
        const QStringList columns = row.keys();
        // The placeholders follow the column list, so a statement prepared for columns a and b
        // cannot take a row with a, b and c. With three rows of a, b followed by one of a, b, c,
        // prepare runs twice.
        if (!prepared || columns != preparedColumns) {
            prepared = query.prepare(insertOrReplaceSql(columns));
            preparedColumns = columns;
        }
        if (prepared)
            bindRow(query, row);
        if (!prepared || !query.exec()) {
            qWarning().noquote() << insertOrReplaceSql(columns) + QLatin1Char('\n') + query.lastError().text();
            // Leaves before commit() is reached, so the rows already executed in this transaction
            // are not committed.
            return false;
        }
    }
    // Releases the statement before the commit, so that it is no longer active when the
    // transaction ends.
    query.finish();
    return transaction.commit();
}

bool EntryTableDataMapper::updateRow(const QVariantMap &values, const QVariantMap &conditions)
{
    QVariantList bound;
    // The SET values are bound first and the condition values after them, matching their places in
    // the statement.
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(currentTable()) + assignments(values, QStringLiteral(", "), bound);
    sql += whereClause(conditions, bound);
    const int changed = runWriteCounted(sql, bound);
    qDebug().noquote() << "update entry table data" << sql << "rows" << changed;
    // SQLite counts a matched row as changed even when it already held the same values, so saving
    // identical data still returns true.
    return changed > 0;
}

EntryTableDataMapper::Saved EntryTableDataMapper::updateRowAsRead(const QVariantMap &values,
                                                                  const QVariantMap &conditions,
                                                                  const QVariantMap &loaded)
{
    // Bound in the order SET values, conditions, loaded values. The conditions must not be empty:
    // the checks added below start with AND and continue the WHERE clause.
    QVariantList bound;
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(currentTable()) + assignments(values, QStringLiteral(", "), bound);
    sql += whereClause(conditions, bound);
    // Values are stored and read as text; a column never written reads as empty.
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        // The CAST lets a value stored as a number compare equal to its text, and COALESCE on both
        // sides makes NULL and empty text equal.
        sql += QStringLiteral(" AND CAST(COALESCE(%1, '') AS TEXT) = COALESCE(?, '')").arg(quoteIdentifier(it.key()));
        bound << it.value().toString();
    }
    const int changed = runWriteCounted(sql, bound);
    qDebug().noquote() << "update entry table data as read, rows" << changed;
    if (changed > 0)
        return Saved::Written;
    if (changed < 0)
        return Saved::Failed;
    // No row passed the full check, so the conditions alone are counted to learn why. If the title
    // was read as "A" and is now "B", the UPDATE changes 0 rows but the count is 1:
    // ChangedElsewhere. If the row has been deleted, the count is 0: Failed.
    QVariantList keys;
    QSqlQuery query = SqliteTool::getQuery();
    const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(currentTable()) + whereClause(conditions, keys);
    if (execPrepared(query, count, keys) && query.next() && query.value(0).toInt() > 0)
        return Saved::ChangedElsewhere;
    return Saved::Failed;
}

bool EntryTableDataMapper::deleteRows(const QVariantMap &conditions)
{
    QVariantList bound;
    const QString sql = QStringLiteral("DELETE FROM %1").arg(currentTable()) + whereClause(conditions, bound);
    return runWrite(sql, bound);
}

bool EntryTableDataMapper::deleteAll()
{
    return runWrite(QStringLiteral("DELETE FROM %1").arg(currentTable()), {});
}

QStringList EntryTableDataMapper::getColumnNames()
{
    return tableColumnNames(tableName);
}

// An empty list can mean an empty table, an offset past the end, or a failed column lookup or
// query.
QList<QVariantMap> EntryTableDataMapper::exportData(const QString &orderColumn, int offset, int count)
{
    bool ok = false;
    const QStringList names = tableColumnNames(tableName, &ok);
    if (!ok)
        return {};
    qDebug() << "tab titles is :" << names;

    QString sql = QStringLiteral("SELECT * FROM %1").arg(currentTable());
    // An unknown order column is ignored instead of failing the query; the rows then come in no
    // promised order.
    if (!orderColumn.isEmpty() && names.contains(orderColumn))
        sql += QStringLiteral(" ORDER BY %1 ASC").arg(quoteIdentifier(orderColumn));
    QVariantList bound;
    // Offset 20 with count 10 yields the 21st to the 30th row. The count is bound first because
    // LIMIT stands before OFFSET.
    if (offset != -1) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        bound << count << offset;
    }
    bool ran = false;
    QSqlQuery query = runPrepared(sql, bound, &ran);
    QList<QVariantMap> rows;
    if (!ran)
        return rows;
    while (query.next())
        rows.append(rowToMap(query, names));
    return rows;
}
