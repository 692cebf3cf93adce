/*
 * Gives the table mappers their SQLite probes and loads their seed scripts. isTableExist and count
 * turn a standard exception into false and -1, while createTable reports the result of exec.
 * runInitFile goes through readInitFile, which registers the resources before opening the script,
 * and hands the statements to SqliteTool as one transaction.
 */
#include "basemapper.h"

#include "sqlitetool.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>

// Registers the seed scripts compiled into this static library; the linker would otherwise keep
// them out of the program.
static void registerInitDataResources()
{
    // The static local runs the lambda once, on the first call. Q_INIT_RESOURCE must be used
    // outside any namespace, hence the free function.
    static const bool registered = [] {
        Q_INIT_RESOURCE(init_data);
        return true;
    }();
    Q_UNUSED(registered)
}

bool BaseMapper::isTableExist(const QString &tableName)
{
    bool exists = false;
    try {
        exists = SqliteTool::tableExists(tableName);
    } catch (const std::exception &e) {
        qDebug() << "query :" << e.what();
        exists = false;
    }
    qDebug().noquote() << QStringLiteral("%1 %2").arg(tableName, exists ? QStringLiteral(" has exist")
                                                                        : QStringLiteral(" not exist"));
    return exists;
}

int BaseMapper::count(const QString &tableName)
{
    try {
        // SQL cannot bind a table name as a parameter, so it is quoted and joined into the text.
        QSqlQuery q = SqliteTool::query(QStringLiteral("SELECT count(0) FROM ") + quoteIdentifier(tableName));
        if (q.next())
            return q.value(0).toInt();
    } catch (const std::exception &e) {
        qDebug() << "query :" << e.what();
    }
    // Reached after an exception or a result without a row; -1 keeps this apart from the 0 of an
    // empty table.
    return -1;
}

bool BaseMapper::createTable(const QString &sql)
{
    if (sql.isEmpty())
        return false;
    QSqlQuery q = SqliteTool::getQuery();
    const bool ok = q.exec(sql);
    qDebug().noquote() << QStringLiteral("create table %1!, sql:%2")
                              .arg(ok ? QStringLiteral("success") : QStringLiteral("fail"), sql);
    return ok;
}

bool BaseMapper::readInitFile(const QString &path, QStringList &statements)
{
    if (path.isEmpty())
        return false;
    registerInitDataResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << QStringLiteral("read [%1] init file fail.").arg(path);
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // The split knows nothing of SQL, so a ';' inside a string value would cut its statement in
    // two. A line break after the last ';' stays in the list as a part of its own.
    statements = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return true;
}

bool BaseMapper::runInitFile(const QString &path, QString *error)
{
    QStringList statements;
    // When the script cannot be read, the caller's error text stays as it was.
    if (!readInitFile(path, statements))
        return false;
    bool ok = false;
    const QString text = SqliteTool::execTransaction(statements, ok);
    if (error)
        *error = text;
    return ok;
}
