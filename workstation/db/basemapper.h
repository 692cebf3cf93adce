#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Common base of the table mappers: the probes and operations they share. Each mapper class has
// exactly one process-wide instance and creates its table on start-up when it is missing, from a
// script among the program's resources (":/init-data/<table>.sql").
class BaseMapper : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the table exists and can be read.
    bool isTableExist(const QString &tableName);
    // The table's row count, or -1 when it cannot be read.
    int count(const QString &tableName);
    // Runs a CREATE TABLE text; an empty text fails at once.
    bool createTable(const QString &sql);
    // Reads a script and splits it on ';' (empty parts skipped, parts not trimmed) into
    // statements, which replace the list's contents. False, with the list untouched, when the
    // file cannot be read.
    bool readInitFile(const QString &path, QStringList &statements);
    // Reads a script and runs it as one transaction (SqliteTool::execTransaction); whether it
    // was read and committed. The transaction's error text is handed back.
    bool runInitFile(const QString &path, QString *error = nullptr);
};
