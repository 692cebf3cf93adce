/*
 * Reads and updates the records of t_archive_entry and loads the data tables that belong to them.
 * Several rows may share one entry_id: getAllEntryInfo reduces them to one name,
 * getEntryInfoByEntryId returns them all, and getEntryInfoById picks a single row by its own id.
 * Full rows pass through readRecord, which depends on the column order. getEntryTableData works on
 * a data table instead, whose columns it finds out at run time.
 */
#include "entrymapper.h"

#include "querysupport.h"
#include "sqlitetool.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

const QString EntryMapper::tableName = QStringLiteral("t_archive_entry");

EntryMapper *EntryMapper::instance()
{
    static EntryMapper *mapper = nullptr;
    if (!mapper)
        mapper = new EntryMapper; // lives as long as the process
    return mapper;
}

EntryMapper::EntryMapper() = default;

bool EntryMapper::initTable()
{
    if (isTableExist(tableName))
        return true;
    QStringList statements;
    // An unreadable script ends the set-up before any statement is run.
    if (!readInitFile(QStringLiteral(":/init-data/t_archive_entry.sql"), statements))
        return false;
    return SqliteTool::batchExec(statements);
}

int EntryMapper::getMaxId()
{
    QSqlQuery query = SqliteTool::query(QStringLiteral("SELECT MAX(id) FROM %1").arg(tableName));
    if (!query.next())
        return 0;
    // MAX over an empty table still gives one row, holding NULL, which toInt makes 0. qMax also
    // raises a negative maximum to 0.
    return qMax(0, query.value(0).toInt());
}

QString EntryMapper::dataTableName(int id, qint64 entryId)
{
    // The entry id comes first in the name although it is the second argument: id 3 of entry 1001
    // gives tb_archive_entry_1001_3.
    return QStringLiteral("tb_archive_entry_%1_%2").arg(entryId).arg(id);
}

qint64 EntryMapper::freeEntryId(qint64 candidate)
{
    const QString sql = QStringLiteral("SELECT count(0) FROM %1 WHERE entry_id = ?").arg(tableName);
    // Counts upwards with one query per step: with 5 and 6 taken, candidate 5 ends as 7. Nothing
    // is reserved, so the result holds only until a row with that id is inserted.
    while (countAboveZero(sql, {candidate}))
        ++candidate;
    return candidate;
}

QMap<qint64, QString> EntryMapper::getAllEntryInfo()
{
    // SQLite takes name from one row of each group, so a library whose rows differ in name shows
    // just one of those names.
    const QString sql =
        QStringLiteral("SELECT entry_id,name FROM %1 GROUP BY entry_id ORDER BY `entry_id` ASC").arg(tableName);
    QMap<qint64, QString> libraries;
    QSqlQuery query = SqliteTool::query(sql);
    while (query.next())
        libraries.insert(query.value(0).toLongLong(), query.value(1).toString());
    qDebug() << "EntryMapper::getAllEntryInfo" << sql << libraries;
    return libraries;
}

QList<stArchiveEntryInfo> EntryMapper::getEntryInfoByEntryId(qint64 entryId)
{
    QList<stArchiveEntryInfo> list;
    // Without an ORDER BY the sequence of the rows is up to SQLite, so callers must not rely on
    // it.
    QSqlQuery query = runPrepared(QStringLiteral("SELECT * FROM %1 WHERE `entry_id` = ?").arg(tableName), {entryId});
    while (query.next()) {
        stArchiveEntryInfo record;
        readRecord(&query, record);
        list.append(record);
    }
    return list;
}

std::optional<stArchiveEntryInfo> EntryMapper::getEntryInfoById(int id)
{
    QSqlQuery query = runPrepared(QStringLiteral("SELECT * FROM %1 WHERE `id` = ?").arg(tableName), {id});
    if (!query.next())
        return std::nullopt;
    stArchiveEntryInfo record;
    readRecord(&query, record);
    return record;
}

bool EntryMapper::isNameExist(const QString &name)
{
    return countAboveZero(QStringLiteral("SELECT count(0) FROM %1 WHERE name = ?").arg(tableName), {name});
}

bool EntryMapper::isOtherNameExist(const QString &name, qint64 entryId)
{
    // Compares entry_id and not id, so all rows of one library may carry the same name; a clash
    // needs a row of another library.
    return countAboveZero(QStringLiteral("SELECT count(0) FROM %1 WHERE name = ? AND entry_id != ?").arg(tableName),
                          {name, entryId});
}

bool EntryMapper::updateEntry(const stArchiveEntryInfo &record)
{
    // Just the name, the type and the modification stamp are written; changes to other fields of
    // the record are not stored.
    const QString sql =
        QStringLiteral("UPDATE %1 SET `name` = ?, `type` = ?, `modified` = ?, `modifier` = 0 WHERE `id` = ?")
            .arg(tableName);
    QSqlQuery query = SqliteTool::getQuery();
    if (!execPrepared(query, sql, {record.name, record.type, nowSeconds(), record.id})) {
        qWarning().noquote() << query.lastError().text() + QStringLiteral(" update data fail.") << sql;
        return false;
    }
    qDebug().noquote() << QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(" update sql: ") + sql;
    qDebug() << "id" << record.id << "type" << record.type;
    return true;
}

EntryTableData EntryMapper::getEntryTableData(const QString &dataTable, const QString &keyColumn)
{
    bool ok = false;
    const QStringList names = tableColumnNames(dataTable, &ok);
    // An empty result can mean unreadable columns, a missing key column or a table without rows;
    // the caller cannot tell these apart from the return value.
    if (!ok)
        return {};
    // The match is case-sensitive. The position found here is used below to read the key from
    // SELECT * rows, so names must be in table order.
    const int keyIndex = names.indexOf(keyColumn);
    if (keyIndex < 0) {
        qWarning() << "缺少档号字段";
        return {};
    }
    qDebug() << "tab titles is :" << names;
    EntryTableData data;
    QSqlQuery query = SqliteTool::query(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(dataTable)));
    while (query.next())
        data.insert(query.value(keyIndex).toString(), rowToMap(query, names));
    return data;
}

bool EntryMapper::readRecord(const QSqlQuery *query, stArchiveEntryInfo &record)
{
    if (!query)
        return false;
    // The query must stand on a row, and the positions must follow the table's column order.
    // entry_id is read as 64 bits because its values may exceed the range of int, 2147483647.
    record.id = query->value(0).toInt();
    record.entryId = query->value(1).toLongLong();
    record.name = query->value(2).toString();
    record.type = query->value(3).toInt();
    record.mode = query->value(4).toInt();
    record.linkTableName = query->value(5).toString();
    record.archiveRule = query->value(6).toString();
    record.orderRule = query->value(7).toString();
    record.order = query->value(8).toInt();
    record.created = query->value(9).toInt();
    record.creator = query->value(10).toInt();
    record.modified = query->value(11).toInt();
    record.modifier = query->value(12).toInt();
    record.status = query->value(13).toInt();
    record.memo = query->value(14).toString();
    return true;
}
