#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One quality-check project: an imported catalogue bound to the image folder it is checked against.
struct stQcProjectInfo
{
    qint64 id = 0;
    QString name;
    QString notes;
    QString path;        // the image folder the project checks
    QString entryTable;  // "tb_entry" + digits
    QString fieldDh;     // archive-number column of the entry table
    QString fieldYs;     // page-count column
    QString matchFields; // entry fields locating an entry's images, joined by "/"
    qint64 timestamp = 0;
};

// Store of the quality-check projects (t_project_qc) and their entry tables. Keeps no state: every
// operation works on the calling thread's connection. Table names other than t_project_qc and
// "tb_entry" + digits are refused; catalogue headers become quoted identifiers and values are bound.
class ProjectQcModel
{
public:
    // Creates t_project_qc when it is missing.
    ProjectQcModel();

    void initTable();
    bool createProject(const stQcProjectInfo &project, const QStringList &columns, const QList<QVariantMap> &rows);
    // Replaces the project's entry table by a new one with these rows. The record takes the new
    // table name only once the rebuild is committed.
    bool updateProject(stQcProjectInfo &project, const QStringList &columns, const QList<QVariantMap> &rows);
    bool deleteProject(qint64 id, const QString &entryTable);
    // Newest timestamp first.
    QList<stQcProjectInfo> getProjects();
    QStringList getTableColumns(const QString &table);
    QList<QVariantMap> getQcEntries(const QString &table);
    QVariantMap getQcEntryByCodeNo(const stQcProjectInfo &project, const QString &code);
    qint64 getMaxEntryId(const stQcProjectInfo &project);
    bool insertQcEntry(const stQcProjectInfo &project, const QVariantMap &row);
    bool deleteQcEntry(const stQcProjectInfo &project, const QString &code);
    // Write every column of the map to the row addressed by its archive number, or by its entryId;
    // false also when no stored row has that key.
    bool updateQcEntry(const stQcProjectInfo &project, const QVariantMap &row);
    bool updateQcEntryById(const stQcProjectInfo &project, const QVariantMap &row);

    // Whether the store accepts this table name.
    static bool isAcceptedTableName(const QString &table);
    // "tb_entry" + stamp, or + the next stamp whose table does not exist and is not avoid: two
    // tables made in one millisecond never share a name.
    static QString freeEntryTableName(qint64 stamp, const QString &avoid = QString());
};
