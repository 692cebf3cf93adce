/*
 * Stores catalogue field definitions as rows of one of two column tables and, for an entry
 * library, keeps the columns of its data table in step with those rows. The SQL works on whichever
 * table tableName names at the moment of the call, so the selector has to be right before a method
 * is entered. Changes made of several statements run under a SqlTransaction on the thread's
 * default connection, the same one the helper queries use, and an early return undoes them through
 * its destructor. These transactions nest: the save opens one and then calls insert or update,
 * whose own becomes a savepoint inside it. Reads hand rows to readRecord, which relies on the
 * column order of the table.
 */
#include "templatecolumnmapper.h"

#include "entrymapper.h"
#include "querysupport.h"
#include "sqlitetool.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

const QString templateColumnTable = QStringLiteral("t_archive_template_column");
const QString entryColumnTable = QStringLiteral("t_archive_entry_column");

const QString deleteColumnSql = QStringLiteral("DELETE FROM %1 WHERE id = ?");
const QString deleteTemplateColumnsSql = QStringLiteral("DELETE FROM %1 WHERE template_id = ?");
// Takes 18 bound values for 19 columns, because status is the literal 0 that marks a row active;
// memo is therefore bound right after creator. The list in insertColumn must keep this order. The
// column names are quoted because "order" is an SQL keyword.
const QString insertColumnSql = QStringLiteral(
    "INSERT INTO %1 (\"template_id\", \"field_name\", \"display_label\", \"data_size\", \"fill_size\", "
    "\"show_mode\", \"multi_line\", \"default_value\", \"field_code\", \"field_property\", \"dict_quote\", "
    "\"order\", \"use_index\", \"auto_select\", \"font_color\", \"created\", \"creator\", \"status\", \"memo\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
// The order differs from the insert: memo comes before modified and modifier, and the row id is
// bound last. Created, creator and status are not in the list, so an update leaves them as stored.
const QString updateColumnSql = QStringLiteral(
    "UPDATE %1 SET \"template_id\" = ?, \"field_name\" = ?, \"display_label\" = ?, \"data_size\" = ?, "
    "\"fill_size\" = ?, \"show_mode\" = ?, \"multi_line\" = ?, \"default_value\" = ?, \"field_code\" = ?, "
    "\"field_property\" = ?, \"dict_quote\" = ?, \"order\" = ?, \"use_index\" = ?, \"auto_select\" = ?, "
    "\"font_color\" = ?, \"memo\" = ?, \"modified\" = ?, \"modifier\" = ? WHERE id = ?");
// The first placeholder is the new owner and the second the owner copied from. Both "%1" markers
// are filled by a single arg call, so source and target are the same table. Status is copied and
// not filtered on, so inactive columns are copied as inactive ones; the creation and modification
// fields are left out.
const QString copyTemplateColumnsSql = QStringLiteral(
    "INSERT INTO %1 (\"template_id\", \"field_name\", \"display_label\", \"data_size\", \"fill_size\", "
    "\"show_mode\", \"multi_line\", \"default_value\", \"field_code\", \"field_property\", \"dict_quote\", "
    "\"order\", \"use_index\", \"auto_select\", \"font_color\", \"status\", \"memo\") "
    "SELECT ?, \"field_name\", \"display_label\", \"data_size\", \"fill_size\", \"show_mode\", \"multi_line\", "
    "\"default_value\", \"field_code\", \"field_property\", \"dict_quote\", \"order\", \"use_index\", "
    "\"auto_select\", \"font_color\", \"status\", \"memo\" FROM %1 WHERE template_id = ?");

QString TemplateColumnMapper::tableName;

namespace {

// Reads the selector on each call, so a statement built earlier keeps the table that was selected
// then.
QString selectedTable()
{
    return quoteIdentifier(TemplateColumnMapper::tableName);
}

// The declaration of one kept column, as the data table declares it.
QString columnDefinition(const TableColumnInfo &column, bool singleKey)
{
    // The parts follow SQL's fixed order of name, type, constraints. A key column named id of type
    // INTEGER with the not-null flag becomes "id" INTEGER NOT NULL PRIMARY KEY when it is the only
    // key column.
    QString definition = quoteIdentifier(column.name);
    if (!column.type.isEmpty())
        definition += QLatin1Char(' ') + column.type;
    if (column.notNull)
        definition += QStringLiteral(" NOT NULL");
    // With several key columns the clause is left to createTableLike, since SQL accepts one
    // PRIMARY KEY per table.
    if (singleKey && column.primaryKey > 0)
        definition += QStringLiteral(" PRIMARY KEY");
    return definition;
}

// Builds the CREATE TABLE text only; running it is up to the caller. The key columns are collected
// first, because whether a key is written inline or as a table constraint depends on how many
// there are.
QString createTableLike(const QString &table, const QList<TableColumnInfo> &columns)
{
    // The map sorts by position in the key, not by position in the table: column a with primaryKey
    // 2 and column b with primaryKey 1 give a key of b, then a.
    QMap<int, QString> keyColumns;
    for (const TableColumnInfo &column : columns) {
        if (column.primaryKey > 0)
            keyColumns.insert(column.primaryKey, column.name);
    }
    QStringList definitions;
    for (const TableColumnInfo &column : columns)
        definitions << columnDefinition(column, keyColumns.size() == 1);
    if (keyColumns.size() > 1)
        definitions << QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(keyColumns.values()));
    // Passing both texts to one arg call replaces the markers in a single pass, so a "%2" inside a
    // table name is not taken for a marker.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), definitions.join(QStringLiteral(", ")));
}

// For statements that change the schema, where names cannot be bound as values and must arrive
// already quoted. It runs on the default connection and so belongs to the transaction the caller
// has open there.
bool runLogged(const QString &sql, const QString &failureText)
{
    QSqlQuery query = SqliteTool::getQuery();
    if (query.exec(sql))
        return true;
    qWarning().noquote() << failureText + sql << query.lastError().text();
    return false;
}

} // namespace

TemplateColumnMapper *TemplateColumnMapper::instance()
{
    // The check and the assignment take no lock, so they depend on the rule that only the GUI
    // thread calls.
    static TemplateColumnMapper *mapper = nullptr;
    if (!mapper)
        mapper = new TemplateColumnMapper; // lives as long as the process
    return mapper;
}

TemplateColumnMapper::TemplateColumnMapper()
{
    qDebug() << "init TemplateColumnMapper";
}

// Decides whether a change of a definition must also change a data table; with the template table
// selected only rows are touched.
bool TemplateColumnMapper::isEntryColumnTable() const
{
    return tableName == entryColumnTable;
}

bool TemplateColumnMapper::initTable()
{
    if (isTableExist(tableName))
        return true;
    return initData();
}

bool TemplateColumnMapper::initData()
{
    // Any selector value other than the template table's name picks the entry script. The method
    // itself does not check whether the table exists; initTable does.
    const QString script = tableName == templateColumnTable ? QStringLiteral(":/init-data/t_archive_template_column.sql")
                                                            : QStringLiteral(":/init-data/t_archive_entry_column.sql");
    return runInitFile(script);
}

// The query must already stand on a row. Values are fetched by position from a SELECT *, so adding
// or moving a column in the table means renumbering here. An SQL NULL becomes 0 or an empty text.
bool TemplateColumnMapper::readRecord(const QSqlQuery *query, stTemplateColumnInfo &record)
{
    if (!query)
        return false;
    record.id = query->value(0).toInt();
    record.templateId = query->value(1).toInt();
    record.fieldName = query->value(2).toString();
    record.displayLabel = query->value(3).toString();
    record.dataSize = query->value(4).toInt();
    record.fillSize = query->value(5).toInt();
    record.showMode = query->value(6).toInt();
    record.multiLine = query->value(7).toInt();
    record.defaultValue = query->value(8).toString();
    record.fieldCode = query->value(9).toInt();
    record.fieldProperty = query->value(10).toInt();
    record.dictQuote = query->value(11).toString();
    record.order = query->value(12).toInt();
    record.useIndex = query->value(13).toInt();
    record.autoSelect = query->value(14).toInt();
    record.fontColor = query->value(15).toString();
    record.created = query->value(16).toInt();
    record.creator = query->value(17).toInt();
    record.modified = query->value(18).toInt();
    record.modifier = query->value(19).toInt();
    record.status = query->value(20).toInt();
    record.memo = query->value(21).toString();
    return true;
}

bool TemplateColumnMapper::getColumnInfo(int id, stTemplateColumnInfo &record)
{
    // Inactive rows are filtered out, so a column with a status other than 0 counts as not found
    // and the record stays untouched. The rename, swap and delete methods inherit this rule.
    QSqlQuery query = runPrepared(QStringLiteral("SELECT * FROM %1 WHERE status = 0 AND id = ?").arg(selectedTable()), {id});
    if (!query.next())
        return false;
    return readRecord(&query, record);
}

QList<stTemplateColumnInfo> TemplateColumnMapper::getColumnInfoList(int templateId)
{
    QList<stTemplateColumnInfo> list;
    QSqlQuery query = runPrepared(
        QStringLiteral("SELECT * FROM %1 WHERE status = 0 AND template_id = ? ORDER BY \"order\" ASC, id ASC")
            .arg(selectedTable()),
        {templateId});
    while (query.next()) {
        stTemplateColumnInfo record;
        readRecord(&query, record);
        list.append(record);
    }
    return list;
}

// Has no status filter, so labels of inactive columns are included. When two rows share a field
// name, the one read later replaces the earlier.
QMap<QString, QString> TemplateColumnMapper::getFieldLabelMap(int templateId)
{
    QMap<QString, QString> labels;
    QSqlQuery query = runPrepared(
        QStringLiteral("SELECT field_name, display_label FROM %1 WHERE template_id = ?").arg(selectedTable()),
        {templateId});
    while (query.next())
        labels.insert(query.value(0).toString(), query.value(1).toString());
    return labels;
}

// Returns the first match whatever its status, and a null string when no column has the property.
// saveColumn is what keeps a property to one active column per owner.
QString TemplateColumnMapper::getFieldNameByProperty(int templateId, int property)
{
    const QString sql =
        QStringLiteral("SELECT field_name FROM %1 WHERE template_id = ? AND field_property = ?").arg(selectedTable());
    qDebug().noquote() << sql;
    QSqlQuery query = runPrepared(sql, {templateId, property});
    return query.next() ? query.value(0).toString() : QString();
}

// The result is a sequence, not a set: the names come in column order, so swapOrder also changes
// the order of the parts here.
QStringList TemplateColumnMapper::getArchiveNoFieldNames(int templateId)
{
    QStringList names;
    QSqlQuery query = runPrepared(
        QStringLiteral("SELECT field_name FROM %1 WHERE template_id = ? AND field_code = 1 ORDER BY \"order\" ASC")
            .arg(selectedTable()),
        {templateId});
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

bool TemplateColumnMapper::isFieldNameExist(int templateId, const QString &fieldName)
{
    return countAboveZero(
        QStringLiteral("SELECT count(0) FROM %1 WHERE status = 0 AND template_id = ? AND field_name = ?")
            .arg(selectedTable()),
        {templateId, fieldName});
}

// Leaves out the edited row, so that saving a column under its present name is no clash: if only
// row 7 is called title, asking with id 7 gives false and asking with id 8 gives true.
bool TemplateColumnMapper::isOtherFieldNameExist(int templateId, const QString &fieldName, int id)
{
    return countAboveZero(
        QStringLiteral("SELECT count(0) FROM %1 WHERE status = 0 AND template_id = ? AND field_name = ? AND id != ?")
            .arg(selectedTable()),
        {templateId, fieldName, id});
}

// Takes the template_id of an entry column, which holds the row id of the entry library. The
// output is written only on success.
bool TemplateColumnMapper::dataTableOfColumn(int templateId, QString &dataTable)
{
    const std::optional<stArchiveEntryInfo> entry = EntryMapper::instance()->getEntryInfoById(templateId);
    if (!entry) {
        qWarning().noquote() << QStringLiteral("entry library %1 not found").arg(templateId);
        return false;
    }
    dataTable = entry->linkTableName;
    return true;
}

bool TemplateColumnMapper::isValidFieldName(const QString &fieldName)
{
    // The plus sign refuses an empty name as well: title1 passes, archive_no and an empty text do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]+$"));
    return pattern.match(fieldName).hasMatch();
}

namespace {

// True means refused, so callers return false on true.
bool refusedFieldName(const QString &fieldName)
{
    if (TemplateColumnMapper::isValidFieldName(fieldName))
        return false;
    // The name itself may be anything an outside caller passed: its length is enough to trace it.
    qWarning().noquote() << QStringLiteral("字段标识只能由字母和数字组成，已拒绝（长度 %1）").arg(fieldName.size());
    return true;
}

} // namespace

bool TemplateColumnMapper::insertColumn(const stTemplateColumnInfo &record)
{
    if (refusedFieldName(record.fieldName))
        return false;
    // Opened on the default connection, the one getQuery uses below; a transaction on another tag
    // would not cover these statements.
    SqlTransaction transaction(SqliteTool::getDatabase());
    // Without this check, a failed begin would let each statement below take effect by itself,
    // with nothing to roll back.
    if (!transaction.isActive())
        return false;

    QSqlQuery query = SqliteTool::getQuery();
    const QString insertSql = insertColumnSql.arg(selectedTable());
    const QVariantList values{record.templateId, record.fieldName, record.displayLabel, record.dataSize,
                              record.fillSize, record.showMode, record.multiLine, record.defaultValue,
                              record.fieldCode, record.fieldProperty, record.dictQuote, record.order,
                              record.useIndex, record.autoSelect, record.fontColor, nowSeconds(),
                              QStringLiteral(""), record.memo};
    if (!execPrepared(query, insertSql, values)) {
        qWarning().noquote() << query.lastError().text() << insertSql;
        return false;
    }

    // The id exists only after the insert, so the order is set in a second step and replaces the
    // order given in the record. A row stored with id 42 gets order 42. The row is found by owner
    // and field name, so the name should be unique within its owner.
    const QString orderSql =
        QStringLiteral("UPDATE %1 SET \"order\" = id WHERE template_id = ? AND field_name = ?").arg(selectedTable());
    const QVariantList orderValues{record.templateId, record.fieldName};
    if (!execPrepared(query, orderSql, orderValues)) {
        qWarning().noquote() << orderSql + QLatin1Char('\n') + valuesText(orderValues) + QLatin1Char('\n')
                                    + query.lastError().text();
        return false;
    }

    // The definition row is already written here, but a library that is not found or a failed
    // ALTER returns before the commit, which takes the row back too. SQLite rolls back schema
    // changes like row changes.
    if (isEntryColumnTable()) {
        QString dataTable;
        if (!dataTableOfColumn(record.templateId, dataTable))
            return false;
        // The column is declared without NOT NULL or a default, so rows already in the data table
        // hold NULL in it.
        const QString alterSql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT")
                                     .arg(quoteIdentifier(dataTable), quoteIdentifier(record.fieldName));
        if (!query.exec(alterSql)) {
            qWarning().noquote() << alterSql + QLatin1Char('\n') + query.lastError().text();
            return false;
        }
    }
    return transaction.commit();
}

// Compares the given name with the stored one, so it must run before the row is updated. True also
// means there was nothing to rename: the name is unchanged or no active row has this id.
bool TemplateColumnMapper::renameDataTableColumn(const stTemplateColumnInfo &record)
{
    stTemplateColumnInfo stored;
    if (!getColumnInfo(record.id, stored) || stored.fieldName == record.fieldName)
        return true;
    QString dataTable;
    // Uses the stored owner, not the one in the record, because the existing column lies in that
    // library's data table.
    if (!dataTableOfColumn(stored.templateId, dataTable))
        return false;
    return runLogged(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                         .arg(quoteIdentifier(dataTable), quoteIdentifier(stored.fieldName),
                              quoteIdentifier(record.fieldName)),
                     QStringLiteral("重命名字段失败："));
}

bool TemplateColumnMapper::updateColumn(const stTemplateColumnInfo &record)
{
    if (refusedFieldName(record.fieldName))
        return false;
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;
    // Comes before the UPDATE, which overwrites the old name the rename needs. If the UPDATE then
    // fails, the rename is rolled back with it.
    if (isEntryColumnTable() && !renameDataTableColumn(record))
        return false;

    QSqlQuery query = SqliteTool::getQuery();
    const QVariantList values{record.templateId, record.fieldName, record.displayLabel, record.dataSize,
                              record.fillSize, record.showMode, record.multiLine, record.defaultValue,
                              record.fieldCode, record.fieldProperty, record.dictQuote, record.order,
                              record.useIndex, record.autoSelect, record.fontColor, record.memo,
                              nowSeconds(), QStringLiteral(""), record.id};
    if (!execPrepared(query, updateColumnSql.arg(selectedTable()), values)) {
        qWarning().noquote() << query.lastError().text() + QStringLiteral(" update data fail.");
        return false;
    }
    return transaction.commit();
}

// The transaction opened here encloses the one in insertColumn or updateColumn. Their commit only
// finishes a savepoint, so clearing the property and storing the record stand or fall together at
// the last commit.
bool TemplateColumnMapper::saveColumn(const stTemplateColumnInfo &record)
{
    if (refusedFieldName(record.fieldName))
        return false;
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;
    // Property 0 means none and may be shared by many columns, so nothing is cleared for it.
    // Saving column 12 with property 2 while column 9 of the same owner holds it sets column 9 to
    // 0 first, then stores column 12.
    if (record.fieldProperty != 0) {
        const QString sql = QStringLiteral("UPDATE %1 SET field_property = 0, modified = ?, modifier = ? "
                                           "WHERE status = 0 AND template_id = ? AND field_property = ? AND id != ?")
                                .arg(selectedTable());
        const QVariantList values{nowSeconds(), QStringLiteral(""), record.templateId, record.fieldProperty,
                                  record.id};
        QSqlQuery query = SqliteTool::getQuery();
        if (!execPrepared(query, sql, values)) {
            qWarning().noquote() << sql + QLatin1Char('\n') + valuesText(values) + QLatin1Char('\n')
                                        + query.lastError().text();
            return false;
        }
    }
    const bool stored = record.id == 0 ? insertColumn(record) : updateColumn(record);
    // The commit is tried only when the record was stored; otherwise the destructor restores the
    // properties cleared above.
    return stored && transaction.commit();
}

// Both rows are read before either is written, so the second update still has the first row's old
// order. With row 3 at order 5 and row 8 at order 9, row 3 gets 9 and row 8 gets 5. Two equal
// orders stay as they are.
bool TemplateColumnMapper::swapOrder(int idA, int idB)
{
    stTemplateColumnInfo a;
    stTemplateColumnInfo b;
    if (!getColumnInfo(idA, a) || !getColumnInfo(idB, b))
        return false;
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;
    const QString sql = QStringLiteral("UPDATE %1 SET \"order\" = ? WHERE id = ?").arg(selectedTable());
    bool ok = false;
    runPrepared(sql, {b.order, a.id}, &ok);
    // The second update is skipped when the first fails, and ok then stays false, so the commit is
    // not reached.
    if (ok)
        runPrepared(sql, {a.order, b.id}, &ok);
    return ok && transaction.commit();
}

// Adds to whatever columns the target already has, so a second call stores them twice. Only
// definitions are copied; no data table is changed, even with the entry table selected. A single
// statement needs no transaction of its own.
bool TemplateColumnMapper::copyData(int sourceTemplateId, int targetTemplateId)
{
    qDebug() << "TemplateColumnMapper::copyData" << sourceTemplateId << targetTemplateId;
    const QString sql = copyTemplateColumnsSql.arg(selectedTable());
    const QVariantList values{targetTemplateId, sourceTemplateId};
    QSqlQuery query = SqliteTool::getQuery();
    if (!execPrepared(query, sql, values)) {
        qWarning().noquote() << query.lastError().text() + QStringLiteral(" copy data fail.");
        qWarning().noquote() << sql + QLatin1Char('\n') + valuesText(values);
        return false;
    }
    return true;
}

// Removes the owner's rows whatever their status and leaves the data table alone. An owner without
// columns is no failure.
bool TemplateColumnMapper::deleteByTemplateId(int templateId)
{
    bool ok = false;
    runPrepared(deleteTemplateColumnsSql.arg(selectedTable()), {templateId}, &ok);
    return ok;
}

// Creates a table with the kept columns, copies the rows, drops the original and gives the copy
// its name. Removing author from title, author, year creates a "_tmp" table with title and year.
// It opens no transaction itself and must run inside the caller's, since a failure after the drop
// would otherwise lose the data table.
bool TemplateColumnMapper::rebuildDataTableWithout(const QString &dataTable, const QString &fieldName)
{
    QList<TableColumnInfo> columns;
    QString statement;
    QString error;
    if (!readTableInfo(dataTable, columns, &statement, &error)) {
        qWarning().noquote() << QStringLiteral("查询字段失败") + statement << error;
        return false;
    }
    QList<TableColumnInfo> kept;
    QStringList keptNames;
    for (const TableColumnInfo &column : qAsConst(columns)) {
        // The comparison is exact, including case. When no column matches, all are kept and the
        // table is rebuilt with the same columns.
        if (column.name != fieldName) {
            kept << column;
            keptNames << column.name;
        }
    }
    const QString tmpTable = dataTable + QStringLiteral("_tmp");
    // The same name list stands on both sides, so each value lands in the column it came from
    // regardless of table order.
    const QString copySql = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                                .arg(quoteIdentifier(tmpTable), quotedList(keptNames), quoteIdentifier(dataTable));
    // The copy runs only if the table could be created. An existing table with the "_tmp" name
    // makes the creation fail, and the original is still untouched at that point.
    if (!runLogged(createTableLike(tmpTable, kept), QStringLiteral("复制表失败")) ||
        !runLogged(copySql, QStringLiteral("复制表失败")))
        return false;
    // Must follow the copy, which reads from this table, and come before the rename, which needs
    // the name to be free.
    if (!runLogged(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(dataTable)),
                   QStringLiteral("删除原表失败：")))
        return false;
    return runLogged(
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdentifier(tmpTable), quoteIdentifier(dataTable)),
        QString());
}

bool TemplateColumnMapper::deleteColumn(int id)
{
    SqlTransaction transaction(SqliteTool::getDatabase());
    if (!transaction.isActive())
        return false;

    // The definition is read before it is deleted, because it supplies the owner and the field
    // name for the rebuild. With the entry table selected, an inactive or unknown id therefore
    // ends here with false.
    if (isEntryColumnTable()) {
        stTemplateColumnInfo column;
        if (!getColumnInfo(id, column))
            return false;
        QString dataTable;
        if (!dataTableOfColumn(column.templateId, dataTable))
            return false;
        if (!rebuildDataTableWithout(dataTable, column.fieldName))
            return false;
    }

    // The row is removed outright, not marked by its status. If this fails, the rebuilt data table
    // is rolled back as well and keeps its column.
    const QString sql = deleteColumnSql.arg(selectedTable());
    QSqlQuery query = SqliteTool::getQuery();
    if (!execPrepared(query, sql, {id})) {
        qWarning().noquote() << sql << id << QLatin1Char('\n') + query.lastError().text();
        return false;
    }
    return transaction.commit();
}
