#pragma once

#include "basemapper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reads and writes the rows of an entry library's data table (one row per catalogued item, one
// text column per catalogue field, keyed by the archive number). The table is the process-wide
// selector tableName, set through instance(table) immediately before each use. GUI thread only.
class EntryTableDataMapper : public BaseMapper
{
    Q_OBJECT
public:
    // Selects the data table and returns the one mapper.
    static EntryTableDataMapper *instance(const QString &table);

    static QString tableName;

    // INSERT OR REPLACE of one row: its keys are the columns, its values are bound as text.
    bool insertOrReplaceRow(const QVariantMap &row);
    // Plain INSERT of one row: fails, changing nothing, when a row with its archive number exists.
    bool insertRow(const QVariantMap &row);
    // Every row in one transaction: all are written or none.
    bool insertOrReplaceRows(const QList<QVariantMap> &rows);
    // Sets the values in every row matching all conditions (column -> required value). False when
    // the statement fails or no row matched.
    bool updateRow(const QVariantMap &values, const QVariantMap &conditions);
    // How a save of a row as it was read went.
    enum class Saved { Written, ChangedElsewhere, Failed };
    // Sets the values in the row matching the conditions only while its columns still hold what
    // they held when it was read (loaded: column -> value as read), checked in the UPDATE itself:
    // a row another workstation changed meanwhile is left as it is (ChangedElsewhere). Failed when
    // the statement fails or no row matches the conditions.
    Saved updateRowAsRead(const QVariantMap &values, const QVariantMap &conditions, const QVariantMap &loaded);
    bool deleteRows(const QVariantMap &conditions);
    bool deleteAll();
    QStringList getColumnNames();
    // Rows ordered by orderColumn when it is a column; offset -1 reads them all, otherwise at most
    // count rows after the first offset.
    QList<QVariantMap> exportData(const QString &orderColumn, int offset, int count);

private:
    EntryTableDataMapper() = default;
    bool writeRow(const QString &sql, const QVariantMap &row);
};
