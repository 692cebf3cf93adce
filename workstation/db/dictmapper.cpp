/*
 * Stores dictionary items in t_dict and reads them back as stDictInfo records. The reads of items
 * and the duplicate checks see rows with status 0, and insertDict writes that status. Disabling an
 * item sets block_up and leaves status alone, while deleteDict removes the row itself. The item
 * queries select all columns and pass the current row to readRecord, which depends on the column
 * order of the table.
 */
#include "dictmapper.h"

#include "querysupport.h"
#include "sqlitetool.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

const QString DictMapper::tableName = QStringLiteral("t_dict");

DictMapper *DictMapper::instance()
{
    static DictMapper *mapper = nullptr;
    // The check and the assignment are not locked; this relies on the class being used from the
    // GUI thread alone.
    if (!mapper)
        mapper = new DictMapper; // lives as long as the process
    return mapper;
}

DictMapper::DictMapper()
{
    qDebug() << "init DictMapper";
}

bool DictMapper::initTable()
{
    // A probe that throws also counts as a missing table, so the script is then run as well.
    if (isTableExist(tableName))
        return true;
    return initData();
}

bool DictMapper::initData()
{
    QString error;
    const bool ok = runInitFile(QStringLiteral(":/init-data/t_dict.sql"), &error);
    if (!ok)
        qDebug().noquote() << error;
    return ok;
}

QList<stDictInfo> DictMapper::getDictInfoList(const QString &typeName, bool allTypes)
{
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE status = 0").arg(tableName);
    QVariantList values;
    // The filter and its bound value are added together, which keeps the number of placeholders
    // equal to the number of values in both cases.
    if (!allTypes) {
        sql += QStringLiteral(" AND type_name = ?");
        values << typeName;
    }
    // order is an SQL keyword and must be quoted as a column name. The id settles ties, so items
    // with equal order keep a steady sequence.
    sql += QStringLiteral(" ORDER BY \"order\" ASC, id ASC");
    QList<stDictInfo> list;
    QSqlQuery query = runPrepared(sql, values);
    while (query.next()) {
        stDictInfo record;
        readRecord(&query, record);
        list.append(record);
    }
    return list;
}

QStringList DictMapper::getTypeNames()
{
    QStringList names;
    // There is no status filter here, so a type is listed even when none of its rows has status 0.
    QSqlQuery query = SqliteTool::query(QStringLiteral("SELECT DISTINCT type_name from %1").arg(tableName));
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

bool DictMapper::getDictInfo(int id, stDictInfo &record)
{
    QSqlQuery query = SqliteTool::query(
        QStringLiteral("SELECT * FROM %1 WHERE status = 0 AND id = %2").arg(tableName).arg(id));
    // An unknown id and a row with another status both end here, with the record left as it was.
    if (!query.next())
        return false;
    return readRecord(&query, record);
}

bool DictMapper::isTextExist(const char *column, const QString &typeName, const QString &text,
                             int excludedId)
{
    // The column name cannot be bound, so it is joined in; the callers pass the fixed names "name"
    // and "value". Leaving out one id lets an item be saved unchanged: with excludedId 7, item 7
    // does not clash with itself, but item 9 of the same type and text does.
    return countAboveZero(QStringLiteral("SELECT count(0) FROM %1 WHERE status = 0 AND \"%2\" = ? "
                                         "AND type_name = ? AND id != ?")
                              .arg(tableName, QLatin1String(column)),
                          {text, typeName, excludedId});
}

bool DictMapper::isNameExist(const QString &typeName, const QString &name, int excludedId)
{
    return isTextExist("name", typeName, name, excludedId);
}

bool DictMapper::isValueExist(const QString &typeName, const QString &value, int excludedId)
{
    return isTextExist("value", typeName, value, excludedId);
}

bool DictMapper::insertDict(const stDictInfo &record)
{
    const QString sql = QStringLiteral("INSERT INTO ") + tableName
                        + QStringLiteral(" (`type_name`, `name`, `value`, `order`, created, creator, status"
                                         "           ) values (?, ?, ?, ?, ?, ?, 0)");
    // The query is created here and passed in, so that lastError can be read from it after a
    // failure.
    QSqlQuery query = SqliteTool::getQuery();
    // The values must follow the order of the placeholders; the last one, 0, is the creator.
    // Columns not named in the statement, such as block_up and memo, take the table's defaults.
    if (!execPrepared(query, sql, {record.typeName, record.name, record.value, record.order, nowSeconds(), 0})) {
        qDebug().noquote() << query.lastError().text() + QStringLiteral(" insert data fail.");
        return false;
    }
    qDebug().noquote() << QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(" insert sql: ") + sql;
    return true;
}

bool DictMapper::updateDict(const stDictInfo &record)
{
    // order and block_up are not written, so a changed record.order has no effect here; block_up
    // is changed through setBlockUp.
    const QString sql = QStringLiteral("UPDATE ") + tableName
                        + QStringLiteral(" SET type_name = ?, `name` = ?, `value` = ?, modified = ?, modifier = ? WHERE id = ? ");
    QSqlQuery query = SqliteTool::getQuery();
    if (!execPrepared(query, sql, {record.typeName, record.name, record.value, nowSeconds(), 0, record.id})) {
        qDebug().noquote() << query.lastError().text() + QStringLiteral(" update data fail.");
        return false;
    }
    qDebug().noquote() << QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(" update sql: ") + sql;
    return true;
}

bool DictMapper::setBlockUp(int id, bool disabled)
{
    bool ok = false;
    runPrepared(QStringLiteral("UPDATE %1 SET block_up = ? WHERE id = ?").arg(tableName), {disabled ? 1 : 0, id}, &ok);
    return ok;
}

bool DictMapper::deleteDict(int id)
{
    bool ok = false;
    runPrepared(QStringLiteral("DELETE FROM ") + tableName + QStringLiteral(" WHERE id = ?"), {id}, &ok);
    return ok;
}

bool DictMapper::readRecord(const QSqlQuery *query, stDictInfo &record)
{
    if (!query)
        return false;
    // The query must already stand on a row. The numbers are column positions, so a column added
    // to t_dict anywhere but at the end would shift the fields after it. NULL reads as 0 or an
    // empty string.
    record.id = query->value(0).toInt();
    record.typeName = query->value(1).toString();
    record.name = query->value(2).toString();
    record.value = query->value(3).toString();
    record.blockUp = query->value(4).toInt();
    record.order = query->value(5).toInt();
    record.created = query->value(6).toInt();
    record.creator = query->value(7).toInt();
    record.modified = query->value(8).toInt();
    record.modifier = query->value(9).toInt();
    record.status = query->value(10).toInt();
    record.memo = query->value(11).toString();
    return true;
}
