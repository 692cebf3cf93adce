#pragma once

#include "sqlitetool.h"

#include <QMutex>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

// A program folder of its own for one test case: the database file is created in it on first use.
struct FreshProgramDir
{
    QTemporaryDir dir;
    FreshProgramDir() { qputenv("VORN_HOME", dir.path().toLocal8Bit()); }
    QString dbPath() const { return dir.filePath(QStringLiteral("vorn_single.db")); }
};

// First column of the first row of a statement on the calling thread's connection.
inline QVariant scalar(const QString &sql)
{
    QSqlQuery q = SqliteTool::getQuery();
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

// What the sqlite3 shell prints for a statement on the database file, read from another process:
// one line per row, columns joined by "|", without the last line break.
inline QString sqliteShell(const QString &dbPath, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {dbPath, sql});
    if (!shell.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// The data table's column names as the sqlite3 shell reads them from the file, joined by ",".
inline QString shellColumns(const QString &dbPath, const QString &table)
{
    return sqliteShell(dbPath, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('%1')").arg(table));
}

// Counts the warnings logged while it lives, and remembers their texts.
class WarningRecorder
{
public:
    WarningRecorder() { s_current = this; s_previous = qInstallMessageHandler(&WarningRecorder::handle); }
    ~WarningRecorder() { qInstallMessageHandler(s_previous); s_current = nullptr; }
    QStringList warnings;
    QStringList all;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        if (!s_current)
            return;
        s_current->all << text;
        if (type == QtWarningMsg)
            s_current->warnings << text;
    }
    static inline WarningRecorder *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};
