#pragma once

#include "entrymapper.h"
#include "templatecolumnmapper.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QStandardItemModel;
class QWidget;

// The entry library opened in cataloguing mode, read whole when the mode is entered: its catalogue
// rows, each one's active columns and records, and the editors and archive-number models the panel
// built for them. Folder changes work from this copy; the record operations keep it in step with
// their own writes. GUI thread only.
class ArchiveEntryCache
{
public:
    ArchiveEntryCache();
    ~ArchiveEntryCache();

    QString rootPath;
    qint64 entryId = 0;
    QList<stArchiveEntryInfo> entries;
    bool singleItemMode = false;
    QString currentVolumeNo;
    QMap<int, QList<stTemplateColumnInfo>> columns;
    QMap<int, EntryTableData> records;
    QMap<int, QMap<QString, QPointer<QWidget>>> editors;
    QMap<int, std::shared_ptr<QStandardItemModel>> models;

    // Drops everything of the previous opening.
    void clear();
    // Reads the library's catalogue rows, their active columns and every record.
    void load(const QString &root, qint64 libraryKey);

    std::optional<stArchiveEntryInfo> entryOfType(int type) const;
    // The first column (in column order) of the entry with that field property; empty when none.
    QString fieldNameByProperty(int entryRowId, int property) const;
    // The archive-number parts: field names of the columns with field code 1, in column order.
    QStringList archiveNoFieldNames(int entryRowId) const;
};

// The pieces of an archive number: split at every run of characters other than ASCII letters and
// digits, empty pieces dropped.
QStringList archiveNoPieces(const QString &archiveNo);
// Fills the part fields of record with the pieces, only when their numbers agree and are above 0.
void fillArchiveNoParts(QVariantMap &record, const QStringList &partFields, const QStringList &pieces);
// Plain image files directly inside the folder (no sub-folders, no hidden files).
int countImageFiles(const QString &folder);

// Which archive numbers may become sub-folders of the root: names that are valid file names, not
// "." or "..", and stay inside the root. The refused ones are handed back for the log.
QStringList folderNamesInsideRoot(const QStringList &archiveNos, QStringList *refused);
// Creates a sub-folder of root per allowed archive number (existing ones are left alone); the
// number created.
int createArchiveFolders(const QString &root, const QStringList &archiveNos);
