#pragma once

#include "sqlitetool.h"

#include <QMutex>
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
