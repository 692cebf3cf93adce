/*
 * Reads and writes the archive template rows through prepared statements, with the values bound.
 * The list, the single read and the name checks see rows of status 0, which is what an insert
 * stores; a delete removes the row outright. Creating a template is a copy: insertTemplate makes
 * the row, then the column store copies the source's columns, both inside one transaction. The
 * column store is told its table through a static before each call made to it here.
 */
#include "templatemapper.h"

#include "querysupport.h"
#include "sqlitetool.h"
#include "templatecolumnmapper.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

const QString TemplateMapper::tableName = QStringLiteral("t_archive_template");

namespace {

// Used when the table is missing; the seed script then replaces it with its own declarations.
const QString builtInTemplateTable = QStringLiteral(
    "CREATE TABLE t_archive_template ("
    "'id' INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "'name' varchar(63) NOT NULL, "
    "'type' INTEGER NOT NULL, "
    "'mode' INTEGER NULL, "
    "'link_table_id' INTEGER NULL, "
    "'archive_rule' varchar(127) NULL, "
    "'order_rule' varchar(127) NULL, "
    "'order' INTEGER NULL, "
    "'created' INTEGER, "
    "'creator' INTEGER, "
    "'modified' INTEGER, "
    "'modifier' INTEGER, "
    "'status' INTEGER NOT NULL, "
    "'memo' varchar(255))");

} // namespace

TemplateMapper *TemplateMapper::instance()
{
    static TemplateMapper *mapper = nullptr;
    if (!mapper)
        mapper = new TemplateMapper; // lives as long as the process
    return mapper;
}

TemplateMapper::TemplateMapper()
{
    qDebug() << "init TemplateMapper";
}

bool TemplateMapper::initTable()
{
    if (!isTableExist(tableName))
        createTable(builtInTemplateTable);
    // A table with rows is left as it is, so stored templates survive a restart; the seed script
    // runs for a table just made and for one found empty.
    if (count(tableName) > 0)
        return true;
    return runInitFile(QStringLiteral(":/init-data/t_archive_template.sql"));
}

// The query must already stand on a row, so next() comes first. False is returned for a null query
// alone, with the record untouched.
bool TemplateMapper::readRecord(const QSqlQuery *query, stArchiveTemplateInfo &record)
{
    if (!query)
        return false;
    // Fields are read by position from SELECT *, so these numbers must match the table's column
    // order; a column put in the middle would shift every field after it. A NULL reads as 0 or an
    // empty string.
    record.id = query->value(0).toInt();
    record.name = query->value(1).toString();
    record.type = query->value(2).toInt();
    record.mode = query->value(3).toInt();
    record.linkTableId = query->value(4).toInt();
    record.archiveRule = query->value(5).toString();
    record.orderRule = query->value(6).toString();
    record.order = query->value(7).toInt();
    record.created = query->value(8).toInt();
    record.creator = query->value(9).toInt();
    record.modified = query->value(10).toInt();
    record.modifier = query->value(11).toInt();
    record.status = query->value(12).toInt();
    record.memo = query->value(13).toString();
    return true;
}

QList<stArchiveTemplateInfo> TemplateMapper::getTemplateInfoList()
{
    QList<stArchiveTemplateInfo> list;
    QSqlQuery query = runPrepared(
        QStringLiteral("SELECT * FROM %1 WHERE status = ? ORDER BY \"order\" ASC, id ASC").arg(tableName), {0});
    while (query.next()) {
        stArchiveTemplateInfo record;
        readRecord(&query, record);
        list.append(record);
    }
    return list;
}

bool TemplateMapper::getTemplateInfo(int id, stArchiveTemplateInfo &record)
{
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE status = 0 AND id = ?").arg(tableName);
    QSqlQuery query = runPrepared(sql, {id});
    // No row means either no active template with this id or a failed statement; both are logged
    // and leave the record untouched.
    if (!query.next()) {
        qWarning().noquote() << sql << query.lastError().text();
        return false;
    }
    return readRecord(&query, record);
}

bool TemplateMapper::isNameExist(const QString &name)
{
    return countAboveZero(QStringLiteral("SELECT count(0) FROM %1 WHERE status = 0 AND name = ?").arg(tableName),
                          {name});
}

bool TemplateMapper::isOtherNameExist(const QString &name, int id)
{
    // Leaves the template's own row out, so saving it under its present name is no clash: with "A"
    // stored for id 5 alone, this is false for ("A", 5) where isNameExist("A") is true.
    return countAboveZero(
        QStringLiteral("SELECT count(0) FROM %1 WHERE status = 0 AND name = ? AND id != ?").arg(tableName),
        {name, id});
}

// The id in the record is not used, which lets createTemplate pass the source's id in it.
int TemplateMapper::insertTemplate(const stArchiveTemplateInfo &record)
{
    QSqlQuery query = SqliteTool::getQuery();
    const QString sql = QStringLiteral(
        "INSERT INTO %1 (\"name\", \"type\", \"mode\", \"link_table_id\", \"archive_rule\", \"order_rule\", "
        "\"order\", \"created\", \"creator\", \"status\", \"memo\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)")
                            .arg(tableName);
    if (!execPrepared(query, sql, {record.name, record.type, record.mode, record.linkTableId, record.archiveRule,
                                   record.orderRule, record.order, nowSeconds(), record.memo})) {
        qDebug().noquote() << query.lastError().text() + QStringLiteral(" insert data fail.");
        return -1;
    }
    const QVariant lastId = query.lastInsertId();
    if (!lastId.isValid())
        return -1;
    const int id = lastId.toInt();
    // The order can follow the id only once the row exists: new id 12 gets order 12 and so lists
    // after templates of lower order. A failure is logged and the id still returned.
    const QString orderSql = QStringLiteral("UPDATE %1 SET \"order\" = ? WHERE id = ?").arg(tableName);
    bool ok = false;
    runPrepared(orderSql, {id, id}, &ok);
    if (!ok)
        qWarning().noquote() << QStringLiteral("更新order失败:") + orderSql;
    return id;
}

bool TemplateMapper::createTemplate(const stArchiveTemplateInfo &record)
{
    // Opened before the insert, so that the new row and its columns stand or fall together; the
    // returns on failure skip commit().
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;
    const int newId = insertTemplate(record);
    if (newId < 0) {
        qWarning() << "创建失败";
        return false;
    }
    TemplateColumnMapper::tableName = templateColumnTable;
    // record.id still names the source: with 3 in the record and 12 for the new row, the columns
    // of template 3 are copied to 12.
    if (!TemplateColumnMapper::instance()->copyData(record.id, newId))
        return false;
    return transaction.commit();
}

// order_rule, order and status keep their stored values, whatever the record holds.
bool TemplateMapper::updateTemplate(const stArchiveTemplateInfo &record)
{
    QSqlQuery query = SqliteTool::getQuery();
    const QString sql = QStringLiteral(
        "UPDATE %1 SET \"name\" = ?, \"type\" = ?, \"mode\" = ?, \"link_table_id\" = ?, \"archive_rule\" = ?, "
        "\"memo\" = ?, \"modified\" = ?, \"modifier\" = 0 WHERE id = ?")
                            .arg(tableName);
    if (!execPrepared(query, sql, {record.name, record.type, record.mode, record.linkTableId, record.archiveRule,
                                   record.memo, nowSeconds(), record.id})) {
        qDebug().noquote() << query.lastError().text() + QStringLiteral(" update data fail.");
        return false;
    }
    return true;
}

bool TemplateMapper::updateLinkTableId(int id, int linkTableId)
{
    QSqlQuery query = SqliteTool::getQuery();
    const QString sql =
        QStringLiteral("UPDATE %1 SET link_table_id = ?, modified = ? WHERE id = ?").arg(tableName);
    const QVariantList values{linkTableId, nowSeconds(), id};
    if (!execPrepared(query, sql, values)) {
        qDebug().noquote() << query.lastError().text() + QLatin1Char('\n') + sql + QLatin1Char('\n')
                                  + valuesText(values);
        return false;
    }
    return true;
}

bool TemplateMapper::deleteTemplate(int id)
{
    bool ok = false;
    // The row goes first: when that fails, the template is still there and keeps its columns.
    runPrepared(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(tableName), {id}, &ok);
    if (!ok)
        return false;
    TemplateColumnMapper::tableName = templateColumnTable;
    TemplateColumnMapper::instance()->deleteByTemplateId(id);
    return true;
}
