/*
 * Keeps quality-check projects in SQLite: one row per project in t_project_qc, which names a
 * separate table holding the imported catalogue rows. Creating, rebuilding or deleting a project
 * touches both tables within one SqlTransaction, whose destructor rolls back on every early
 * return, so the two change together or not at all. Single entries are inserted and updated
 * through writeInTransaction(). Table names are checked before they go into SQL text, column names
 * are quoted, and entry values are bound as text. The constructor sees to it that t_project_qc
 * exists before other calls use it.
 */
#include "projectqcmodel.h"

#include "querysupport.h"
#include "sqlitetool.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString projectTable = QStringLiteral("t_project_qc");

// AUTOINCREMENT keeps the id of a deleted project from being given out again. The columns type and
// field_ajdh are not written by the statements below and stay NULL.
const QString createProjectTableSql = QStringLiteral(
    "CREATE TABLE t_project_qc ("
    "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "name TEXT NOT NULL, "
    "notes TEXT, "
    "type TEXT, "
    "path TEXT NOT NULL, "
    "field_dh TEXT, "
    "field_ajdh TEXT, "
    "field_ys TEXT NOT NULL, "
    "match_fields TEXT NOT NULL, "
    "entry_table TEXT, "
    "timestamp INTEGER)");

// Entry values are stored as their text; a missing value is the empty text, never NULL.
QString textOf(const QVariant &value)
{
    const QString text = value.toString();
    // A null QString would be bound as SQL NULL, which the NOT NULL archive-number column refuses;
    // an empty, non-null text is stored.
    return text.isNull() ? QStringLiteral("") : text;
}

// Call this before the query is used again, since the error is read from the query. The logged SQL
// shows placeholders, not the bound values.
void warnFailure(const QSqlQuery &query, const QString &sql)
{
    qWarning().noquote() << sql;
    qWarning().noquote() << query.lastError().text();
}

// Accepts tb_entry17 but not tb_entry or t_project_qc, so an operation guarded by it cannot drop
// or alter the project table.
bool isEntryTableName(const QString &table)
{
    static const QRegularExpression pattern(QStringLiteral("^tb_entry[0-9]+$"));
    return pattern.match(table).hasMatch();
}

// The entry table, its index and its rows, on the open transaction.
bool createEntryTable(const QString &table, const QString &fieldDh, const QStringList &columns,
                      const QList<QVariantMap> &rows, bool logInserts)
{
    // This query uses the calling thread's default connection, the same one the caller opened its
    // transaction on, so all the statements here belong to that transaction.
    QSqlQuery query = SqliteTool::getQuery();
    QStringList definitions;
    // With the columns dh and ys and fieldDh dh, this gives "dh" TEXT NOT NULL, "ys" TEXT. If
    // fieldDh is not among the columns, the index below names a column the table lacks and fails.
    for (const QString &column : columns)
        definitions << quoteIdentifier(column) + (column == fieldDh ? QStringLiteral(" TEXT NOT NULL") : QStringLiteral(" TEXT"));
    // arg() with several texts replaces all the markers in one pass, so a catalogue header that
    // itself contains %1 stays as it is.
    const QString createSql = QStringLiteral("CREATE TABLE %1 (%2)")
                                  .arg(quoteIdentifier(table), definitions.join(QStringLiteral(", ")));
    if (!query.exec(createSql)) {
        warnFailure(query, createSql);
        return false;
    }
    qDebug().noquote() << QStringLiteral("创建条目表成功") + table;

    // The table name is part of the index name because index names are shared by the whole
    // database, and during a rebuild the old and new tables exist side by side. The index is not
    // unique, so several entries may carry the same archive number.
    const QString indexSql = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                 .arg(quoteIdentifier(QStringLiteral("index_dh_") + table), quoteIdentifier(table),
                                      quoteIdentifier(fieldDh));
    if (!query.exec(indexSql)) {
        qWarning().noquote() << QStringLiteral("创建档号索引失败") + indexSql;
        qWarning().noquote() << QStringLiteral("errmsg -> ") + query.lastError().text();
        return false;
    }

    // The statement is prepared once and executed for each row. Names and bound values both follow
    // the order of columns, which is what pairs them.
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdentifier(table), quotedList(columns), placeholders(columns.size()));
    if (!query.prepare(insertSql)) {
        qWarning().noquote() << query.lastError().text();
        return false;
    }
    for (const QVariantMap &row : rows) {
        // A column the row does not have yields an invalid value and is stored as empty text; keys
        // of the row that are not in columns are ignored.
        for (int i = 0; i < columns.size(); ++i)
            query.bindValue(i, textOf(row.value(columns.at(i))));
        if (logInserts)
            qDebug().noquote() << insertSql;
        // One failing row ends the import. The caller then returns without a commit, which also
        // undoes the table and index created above, as SQLite rolls back schema changes too.
        if (!query.exec()) {
            qWarning().noquote() << query.lastError().text();
            return false;
        }
    }
    return true;
}

// Runs one prepared write inside a transaction of its own; nothing remains of a failure.
// With requireRow set, a statement that changed no row is a failure: an update addressed to a row
// that is not there has saved nothing.
bool writeInTransaction(const QString &sql, const QVariantList &values, bool requireRow = false)
{
    // Becomes a savepoint when the caller already has a transaction open, so the write is then
    // final only with the outer commit.
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;
    QSqlQuery query = SqliteTool::getQuery();
    if (!execPrepared(query, sql, values)) {
        warnFailure(query, sql);
        return false;
    }
    // SQLite counts the rows the WHERE clause matched, even where the new values equal the old
    // ones, so saving an unchanged entry still succeeds.
    if (requireRow && query.numRowsAffected() < 1) {
        qWarning() << "no entry row matched the update";
        return false;
    }
    // Releases the statement first, because SQLite refuses to commit while a write statement is
    // still in progress.
    query.finish();
    return transaction.commit();
}

// UPDATE of the given columns (ascending key order) of the rows whose keyColumn equals keyValue;
// false when no row has that key.
bool updateEntryRows(const QString &table, const QVariantMap &row, const QString &keyColumn, const QVariant &keyValue,
                     QString *statement)
{
    QStringList sets;
    QVariantList values;
    // Names and values are collected in the same pass, so each placeholder meets its value. A key
    // that is not a column of the table makes the whole statement fail; insertQcEntry() skips such
    // keys instead.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        sets << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
        values << textOf(it.value());
    }
    // The key goes last, for the WHERE clause: {dh: A1, ys: 12} addressed by dh binds A1, 12, A1.
    values << textOf(keyValue);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(quoteIdentifier(table), sets.join(QStringLiteral(", ")), quoteIdentifier(keyColumn));
    // Handed out before the write runs, so the caller can log the statement after a failure as
    // well.
    if (statement)
        *statement = sql;
    return writeInTransaction(sql, values, true);
}

} // namespace

// Reading column names is allowed for the project table too; dropping tables and updating or
// deleting entries go by the narrower isEntryTableName().
bool ProjectQcModel::isAcceptedTableName(const QString &table)
{
    return table == projectTable || isEntryTableName(table);
}

QString ProjectQcModel::freeEntryTableName(qint64 stamp, const QString &avoid)
{
    QString table = QStringLiteral("tb_entry%1").arg(stamp);
    // With stamp 100, tb_entry100 to be avoided and tb_entry101 present, the result is
    // tb_entry102. tableExists() probes by running a count, so a warning about a missing table in
    // the log is normal here.
    while (table == avoid || SqliteTool::tableExists(table))
        table = QStringLiteral("tb_entry%1").arg(++stamp);
    return table;
}

ProjectQcModel::ProjectQcModel()
{
    initTable();
}

void ProjectQcModel::initTable()
{
    // An existing table is left as it is, so a change to the CREATE statement above does not reach
    // databases that already have it.
    if (SqliteTool::tableExists(projectTable))
        return;
    QSqlQuery query = SqliteTool::getQuery();
    if (query.exec(createProjectTableSql)) {
        qInfo() << "table t_project_qc init successed";
        return;
    }
    qWarning() << "table t_project_qc created failed";
    qWarning().noquote() << createProjectTableSql << query.lastError().text();
}

// The new id is not handed back, as the record is const; getProjects() delivers it.
bool ProjectQcModel::createProject(const stQcProjectInfo &project, const QStringList &columns,
                                   const QList<QVariantMap> &rows)
{
    if (!isEntryTableName(project.entryTable))
        return false;
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;

    const QString sql = QStringLiteral(
        "INSERT INTO t_project_qc (name, notes, path, field_dh, field_ys, match_fields, entry_table, timestamp) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery query = SqliteTool::getQuery();
    if (!execPrepared(query, sql, {project.name, project.notes, project.path, project.fieldDh, project.fieldYs,
                                   project.matchFields, project.entryTable, project.timestamp})) {
        warnFailure(query, sql);
        return false;
    }
    // Leaving here rolls back the project row just inserted: a project without entries is not
    // stored.
    if (rows.isEmpty())
        return false;
    if (!createEntryTable(project.entryTable, project.fieldDh, columns, rows, false))
        return false;
    return transaction.commit();
}

bool ProjectQcModel::updateProject(stQcProjectInfo &project, const QStringList &columns, const QList<QVariantMap> &rows)
{
    if (!isEntryTableName(project.entryTable) || rows.isEmpty())
        return false;
    // Opened before a free name is looked for: the write lock it takes keeps other connections
    // from creating a table of that name in between.
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;

    // The current name has to be avoided because the old table is still there while the new one is
    // filled.
    const QString newTable = freeEntryTableName(QDateTime::currentMSecsSinceEpoch(), project.entryTable);
    if (!createEntryTable(newTable, project.fieldDh, columns, rows, true))
        return false;

    QSqlQuery query = SqliteTool::getQuery();
    // Dropping the table removes its index with it. The project row is rewritten only if the drop
    // succeeded.
    const bool dropped = query.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(project.entryTable)));
    const QString updateSql = QStringLiteral(
        "UPDATE t_project_qc SET name = ?, notes = ?, path = ?, match_fields = ?, entry_table = ?, timestamp = ? "
        "WHERE id = ?");
    const bool updated = dropped && execPrepared(query, updateSql, {project.name, project.notes, project.path,
                                                                    project.matchFields, newTable,
                                                                    project.timestamp, project.id});
    if (!updated) {
        warnFailure(query, updateSql);
        return false;
    }
    query.finish();
    if (!transaction.commit())
        return false;
    project.entryTable = newTable;
    return true;
}

bool ProjectQcModel::deleteProject(qint64 id, const QString &entryTable)
{
    if (!isEntryTableName(entryTable))
        return false;
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;
    bool deleted = false;
    // The returned query is discarded at once, which closes its statement before the table is
    // dropped.
    runPrepared(QStringLiteral("DELETE FROM t_project_qc WHERE id = ?"), {id}, &deleted);
    const bool dropped = SqliteTool::exec(QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(entryTable)));
    // If the entry table cannot be dropped, for instance because it does not exist, the project
    // row is kept as well.
    if (!deleted || !dropped)
        return false;
    qDebug() << "start commit" << true;
    const bool committed = transaction.commit();
    if (!committed)
        qWarning().noquote() << transaction.errorText();
    qDebug() << "end commit" << committed;
    return committed;
}

QList<stQcProjectInfo> ProjectQcModel::getProjects()
{
    QList<stQcProjectInfo> projects;
    QSqlQuery query = SqliteTool::getQuery();
    // The value numbers below follow this column list, so change both together. A failed read
    // gives an empty list, just as a store without projects does.
    if (!query.exec(QStringLiteral("SELECT id, name, notes, path, field_dh, field_ys, match_fields, entry_table, "
                                   "timestamp FROM t_project_qc ORDER BY timestamp DESC")))
        return projects;
    while (query.next()) {
        stQcProjectInfo project;
        project.id = query.value(0).toLongLong();
        project.name = query.value(1).toString();
        project.notes = query.value(2).toString();
        project.path = query.value(3).toString();
        project.fieldDh = query.value(4).toString();
        project.fieldYs = query.value(5).toString();
        project.matchFields = query.value(6).toString();
        project.entryTable = query.value(7).toString();
        project.timestamp = query.value(8).toLongLong();
        projects.append(project);
    }
    return projects;
}

QStringList ProjectQcModel::getTableColumns(const QString &table)
{
    // A refused name and a table that does not exist both give an empty list, which callers take
    // as failure.
    if (!isAcceptedTableName(table))
        return {};
    return tableColumnNames(table);
}

QList<QVariantMap> ProjectQcModel::getQcEntries(const QString &table)
{
    const QStringList names = getTableColumns(table);
    if (names.isEmpty())
        return {};
    qDebug().noquote() << QStringLiteral("tab titles is : (%1)").arg(names.join(QStringLiteral(", ")));
    QList<QVariantMap> rows;
    QSqlQuery query = SqliteTool::getQuery();
    if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table))))
        return rows;
    // Names and values pair up by position: SELECT * and the column list both come in table order.
    while (query.next())
        rows.append(rowToMap(query, names));
    return rows;
}

QVariantMap ProjectQcModel::getQcEntryByCodeNo(const stQcProjectInfo &project, const QString &code)
{
    if (code.isEmpty())
        return {};
    const QStringList names = getTableColumns(project.entryTable);
    if (names.isEmpty())
        return {};
    // Among entries sharing the archive number, the one with the lowest rowid is taken.
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid ASC LIMIT 1")
                            .arg(quoteIdentifier(project.entryTable), quoteIdentifier(project.fieldDh));
    bool ok = false;
    QSqlQuery query = runPrepared(sql, {code}, &ok);
    if (!ok) {
        warnFailure(query, sql);
        return {};
    }
    // An empty map means no such entry, the same answer as for a failed query.
    return query.next() ? rowToMap(query, names) : QVariantMap();
}

// Gives the next number to use, not the highest one stored: 41 leads to 42. In an empty table MAX
// is NULL, which reads as 0 and gives 1. A refused name or a failed query also gives 1.
qint64 ProjectQcModel::getMaxEntryId(const stQcProjectInfo &project)
{
    if (!isEntryTableName(project.entryTable))
        return 1;
    // Entry values are stored as text, where "9" would sort above "10"; the cast makes MAX compare
    // numbers.
    const QString sql = QStringLiteral("SELECT MAX(CAST(\"entryId\" AS INTEGER)) FROM %1")
                            .arg(quoteIdentifier(project.entryTable));
    QSqlQuery query = SqliteTool::getQuery();
    if (!query.exec(sql)) {
        warnFailure(query, sql);
        return 1;
    }
    return query.next() ? query.value(0).toLongLong() + 1 : 1;
}

bool ProjectQcModel::insertQcEntry(const stQcProjectInfo &project, const QVariantMap &row)
{
    if (!row.contains(project.fieldDh)) {
        qWarning() << "insertQcEntry: 档号为空";
        return false;
    }
    if (row.value(project.fieldDh).toString().isEmpty()) {
        qWarning() << "insertQcEntry: 档号为空字符串";
        return false;
    }
    const QStringList tableColumns = getTableColumns(project.entryTable);
    if (tableColumns.isEmpty()) {
        qWarning() << "insertQcEntry: 获取表字段失败";
        return false;
    }
    QStringList columns;
    QVariantList values;
    // Going through the table's columns rather than the map drops keys the table does not know.
    for (const QString &column : tableColumns) {
        if (row.contains(column)) {
            columns << column;
            values << textOf(row.value(column));
        }
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(project.entryTable), quotedList(columns), placeholders(columns.size()));
    // No row check is needed, since an INSERT that succeeds has added its row.
    const bool ok = writeInTransaction(sql, values);
    qDebug().noquote() << "ProjectQcModel::insertQcEntry" << ok << QStringLiteral("\n") + sql;
    return ok;
}

bool ProjectQcModel::deleteQcEntry(const stQcProjectInfo &project, const QString &code)
{
    if (code.isEmpty()) {
        qWarning() << "deleteQcEntry: 档号为空";
        return false;
    }
    if (!isEntryTableName(project.entryTable))
        return false;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                            .arg(quoteIdentifier(project.entryTable), quoteIdentifier(project.fieldDh));
    bool ok = false;
    // Removes every entry with this archive number. The result tells that the statement ran, so it
    // is true even when nothing matched.
    QSqlQuery query = runPrepared(sql, {code}, &ok);
    if (!ok)
        qWarning().noquote() << QStringLiteral("质检条目删除失败") + sql << query.lastError().text();
    qDebug().noquote() << "ProjectQcModel::deleteQcEntry" << sql;
    return ok;
}

bool ProjectQcModel::updateQcEntry(const stQcProjectInfo &project, const QVariantMap &row)
{
    if (!row.contains(project.fieldDh)) {
        qWarning() << "档号为空";
        return false;
    }
    if (!isEntryTableName(project.entryTable))
        return false;
    QString sql;
    // The archive number is both the key and one of the values written, so this call cannot change
    // it; updateQcEntryById() can.
    const bool ok = updateEntryRows(project.entryTable, row, project.fieldDh, row.value(project.fieldDh), &sql);
    qDebug().noquote() << "ProjectQcModel::updateQcEntry" << ok << QStringLiteral("\n") + sql;
    return ok;
}

bool ProjectQcModel::updateQcEntryById(const stQcProjectInfo &project, const QVariantMap &row)
{
    const QString idKey = QStringLiteral("entryId");
    if (!row.contains(idKey)) {
        qWarning() << "updateQcEntryById: entryId为空";
        return false;
    }
    // Missing values are stored as empty text, so an empty key could match every entry that has no
    // entryId.
    if (row.value(idKey).toString().isEmpty()) {
        qWarning() << "updateQcEntryById: entryId为空字符串";
        return false;
    }
    if (!isEntryTableName(project.entryTable))
        return false;
    return updateEntryRows(project.entryTable, row, idKey, row.value(idKey), nullptr);
}
