#pragma once

#include "basemapper.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QSqlQuery;

// One catalogue field: a row of t_archive_template_column or t_archive_entry_column.
struct stTemplateColumnInfo
{
    int id = 0;
    int templateId = 0; // owner: template id, or entry library row id
    QString fieldName;  // letters and digits; the data table's column name in an entry library
    QString displayLabel;
    int dataSize = 255;
    int fillSize = 3;
    int showMode = 0; // 0 hidden, 1 read-write, 2 read-only
    int multiLine = 0;
    QString defaultValue;
    int fieldCode = 0;     // 1 = part of the archive number
    int fieldProperty = 0; // 1 volume archive number, 2 archive number, 3 page count, 4 page number
    QString dictQuote;     // type name of the dictionary offered as values
    int useIndex = 0;
    int autoSelect = 0;
    int order = 0;
    QString fontColor;
    int created = 0;
    int creator = 0;
    int modified = 0;
    int modifier = 0;
    int status = 0;
    QString memo;
};

// The two column tables the store can work on.
extern const QString templateColumnTable; // "t_archive_template_column"
extern const QString entryColumnTable;    // "t_archive_entry_column"

// Statements of the store; "%1" is the selected column table.
extern const QString deleteColumnSql;
extern const QString deleteTemplateColumnsSql;
extern const QString insertColumnSql;
extern const QString updateColumnSql;
extern const QString copyTemplateColumnsSql;

// Store of the catalogue fields of templates and entry libraries. One class serves both column
// tables; the process-wide selector tableName names the one every call works on, and each caller
// sets it immediately before its calls. On the entry column table, adding or removing a column
// also changes the library's data table, in the same transaction. GUI thread only.
class TemplateColumnMapper : public BaseMapper
{
    Q_OBJECT
public:
    static TemplateColumnMapper *instance();

    static QString tableName;

    // Creates the selected table from its script when it is missing (never seeds an existing one).
    bool initTable();
    bool initData();
    bool readRecord(const QSqlQuery *query, stTemplateColumnInfo &record);
    bool getColumnInfo(int id, stTemplateColumnInfo &record);
    // Active columns of the owner by order, then id.
    QList<stTemplateColumnInfo> getColumnInfoList(int templateId);
    QMap<QString, QString> getFieldLabelMap(int templateId);
    QString getFieldNameByProperty(int templateId, int property);
    QStringList getArchiveNoFieldNames(int templateId);
    bool isFieldNameExist(int templateId, const QString &fieldName);
    bool isOtherFieldNameExist(int templateId, const QString &fieldName, int id);
    // Field names become column names of data tables: ASCII letters and digits only. Insert and
    // update refuse any other name, whoever calls.
    static bool isValidFieldName(const QString &fieldName);
    // Adds the column and, on the entry column table, the data table's column: both or neither.
    bool insertColumn(const stTemplateColumnInfo &record);
    // Writes the column. On the entry column table a changed field name renames the data table's
    // column too, keeping its values: both or neither.
    bool updateColumn(const stTemplateColumnInfo &record);
    // The column editor's save: the record's property (1 to 4) is taken from every other active
    // column of its owner and the record is stored (added when its id is 0), all in one
    // transaction, so a refused or failed save leaves every column as it was.
    bool saveColumn(const stTemplateColumnInfo &record);
    // Exchanges the order of two active columns, both or neither.
    bool swapOrder(int idA, int idB);
    // Copies every column of one owner to another within the selected table, in one statement.
    bool copyData(int sourceTemplateId, int targetTemplateId);
    bool deleteByTemplateId(int templateId);
    // Removes the column and, on the entry column table, rebuilds the data table without it:
    // both or neither.
    bool deleteColumn(int id);

private:
    TemplateColumnMapper();
    bool isEntryColumnTable() const;
    bool dataTableOfColumn(int templateId, QString &dataTable);
    bool rebuildDataTableWithout(const QString &dataTable, const QString &fieldName);
    bool renameDataTableColumn(const stTemplateColumnInfo &record);
};
