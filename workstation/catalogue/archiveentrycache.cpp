/*
 * Reads one library's catalogue into memory and answers lookups on that copy, and turns archive
 * numbers into field values and folders. load works per entry in a fixed order: columns are stored
 * first, because the key field needed to read the records is looked up in them.
 * archiveNoFieldNames and archiveNoPieces yield the two lists that fillArchiveNoParts pairs by
 * position. createArchiveFolders filters names through folderNamesInsideRoot before it touches the
 * disk.
 */
#include "archiveentrycache.h"

#include "staticdata.h"
#include "utils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QWidget>

#include <algorithm>

ArchiveEntryCache::ArchiveEntryCache() = default;
ArchiveEntryCache::~ArchiveEntryCache() = default;

// rootPath and entryId keep their old values here; load overwrites both straight afterwards.
void ArchiveEntryCache::clear()
{
    entries.clear();
    columns.clear();
    records.clear();
    editors.clear();
    models.clear();
    currentVolumeNo.clear();
    singleItemMode = false;
}

void ArchiveEntryCache::load(const QString &root, qint64 libraryKey)
{
    clear();
    rootPath = root;
    entryId = libraryKey;
    entries = EntryMapper::instance()->getEntryInfoByEntryId(libraryKey);
    singleItemMode = entries.size() == 1;
    // The table name is static state shared by all users of the mapper, so it is set here rather
    // than relied on from an earlier call.
    TemplateColumnMapper::tableName = entryColumnTable;
    for (const stArchiveEntryInfo &entry : qAsConst(entries)) {
        QList<stTemplateColumnInfo> list = TemplateColumnMapper::instance()->getColumnInfoList(entry.id);
        // Equal order values fall back to the id, which fixes the sequence: (order 2, id 4),
        // (order 2, id 9), (order 3, id 1). The first-match lookup and the part names depend on
        // it.
        std::stable_sort(list.begin(), list.end(), [](const stTemplateColumnInfo &a, const stTemplateColumnInfo &b) {
            return a.order != b.order ? a.order < b.order : a.id < b.id;
        });
        columns.insert(entry.id, list);
        // Needs the columns inserted just above. Without a column of property 2 the entry still
        // gets an empty record table, so records has a key for each entry.
        const QString keyField = fieldNameByProperty(entry.id, 2);
        records.insert(entry.id, keyField.isEmpty() ? EntryTableData()
                                                    : EntryMapper::instance()->getEntryTableData(entry.linkTableName, keyField));
    }
    qDebug() << "cataloguing library" << libraryKey << "entries" << entries.size();
}

std::optional<stArchiveEntryInfo> ArchiveEntryCache::entryOfType(int type) const
{
    for (const stArchiveEntryInfo &entry : entries) {
        if (entry.type == type)
            return entry;
    }
    return std::nullopt;
}

QString ArchiveEntryCache::fieldNameByProperty(int entryRowId, int property) const
{
    for (const stTemplateColumnInfo &column : columns.value(entryRowId)) {
        if (column.fieldProperty == property)
            return column.fieldName;
    }
    return QString();
}

QStringList ArchiveEntryCache::archiveNoFieldNames(int entryRowId) const
{
    QStringList names;
    for (const stTemplateColumnInfo &column : columns.value(entryRowId)) {
        if (column.fieldCode == 1)
            names << column.fieldName;
    }
    return names;
}

QStringList archiveNoPieces(const QString &archiveNo)
{
    // Non-ASCII letters separate as well: "A-01//档B2" gives A, 01, B2.
    static const QRegularExpression separators(QStringLiteral("[^0-9a-zA-Z]+"));
    return archiveNo.split(separators, Qt::SkipEmptyParts);
}

void fillArchiveNoParts(QVariantMap &record, const QStringList &partFields, const QStringList &pieces)
{
    // Three pieces for two fields leave the record untouched instead of filling parts that may be
    // shifted.
    if (pieces.isEmpty() || pieces.size() != partFields.size())
        return;
    for (int i = 0; i < partFields.size(); ++i)
        record.insert(partFields.at(i), pieces.at(i));
}

int countImageFiles(const QString &folder)
{
    return QDir(folder).entryList(imageFileFilters, QDir::Files | QDir::NoDotAndDotDot).size();
}

QStringList folderNamesInsideRoot(const QStringList &archiveNos, QStringList *refused)
{
    QStringList allowed;
    for (const QString &name : archiveNos) {
        // The name check lets dots and NUL through, hence the extra conditions.
        const bool ok = Utils::isValidFileName(name) && name != QLatin1String(".") && name != QLatin1String("..")
                        && !name.contains(QChar(0));
        if (ok)
            allowed << name;
        else if (refused)
            *refused << name;
    }
    return allowed;
}

int createArchiveFolders(const QString &root, const QStringList &archiveNos)
{
    QStringList refused;
    const QStringList names = folderNamesInsideRoot(archiveNos, &refused);
    for (const QString &name : qAsConst(refused))
        qWarning() << "archive number is no folder name, skipped; length" << name.size();
    const QDir dir(root);
    const QString rootClean = QDir::cleanPath(dir.absolutePath());
    int created = 0;
    for (const QString &name : names) {
        const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
        // Both sides are cleaned absolute paths, so plain text comparison shows whether the folder
        // would lie directly under the root.
        if (QFileInfo(path).absolutePath() != rootClean) {
            qWarning() << "archive number leaves the root, skipped; length" << name.size();
            continue;
        }
        // A taken name or a failed mkdir is not counted, and a number listed twice counts once at
        // most.
        if (!QFileInfo::exists(path) && dir.mkdir(name))
            ++created;
    }
    return created;
}
