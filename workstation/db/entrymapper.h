#pragma once

#include "basemapper.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

class QSqlQuery;

// One row of t_archive_entry: one level of an entry library with its own data table.
struct stArchiveEntryInfo
{
    int id = 0;
    qint64 entryId = 0; // the library's creation second, shared by all its rows
    QString name;
    int type = 0; // 0 volume, 1 item within a volume, 2 one document one item
    int mode = 0;
    QString linkTableName; // this row's data table
    QString archiveRule;
    QString orderRule;
    int order = 0;
    int created = 0;
    int creator = 0;
    int modified = 0;
    int modifier = 0;
    int status = 0;
    QString memo;
};

// The content of one data table: archive number -> (column name -> value).
using EntryTableData = QMap<QString, QVariantMap>;

// Register of the entry libraries (the operator's catalogues made from templates). GUI thread only.
class EntryMapper : public BaseMapper
{
    Q_OBJECT
public:
    static EntryMapper *instance();

    bool initTable();
    // Highest row id, 0 when there is none.
    int getMaxId();
    static QString dataTableName(int id, qint64 entryId);
    // The first library key from candidate on that no row uses: two libraries made in one second
    // must not share a key (they would be listed, renamed and deleted as one).
    qint64 freeEntryId(qint64 candidate);
    // entry_id -> name, one pair per library.
    QMap<qint64, QString> getAllEntryInfo();
    QList<stArchiveEntryInfo> getEntryInfoByEntryId(qint64 entryId);
    std::optional<stArchiveEntryInfo> getEntryInfoById(int id);
    bool isNameExist(const QString &name);
    bool isOtherNameExist(const QString &name, qint64 entryId);
    // Writes the record's name and type into its row.
    bool updateEntry(const stArchiveEntryInfo &record);
    // The data table keyed by the archive-number column; empty when that column is missing.
    EntryTableData getEntryTableData(const QString &dataTable, const QString &keyColumn);
    bool readRecord(const QSqlQuery *query, stArchiveEntryInfo &record);

    static const QString tableName;

private:
    EntryMapper();
};
