/*
 * Builds consecutive archive numbers and inserts them as rows of a catalogue's data table.
 * generate looks up the column names, opens a transaction and hands each number with its
 * components to a RowWriter, which picks one of two INSERT statements. The rows last only once the
 * final commit succeeds; the first failed row ends the run.
 */
#include "archivenumber.h"

#include "entrymapper.h"
#include "querysupport.h"
#include "sqlitetool.h"
#include "templatecolumnmapper.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace ArchiveNumber {

// The width is a minimum: with fixLen 4, 30 becomes 0030 and 12345 stays whole. Prefix and suffix
// are joined outside arg(), so a "%1" typed into them is kept as text.
QString archiveNumber(const stEntryBuildInfo &info, qint64 k)
{
    return info.prefix + QStringLiteral("%1").arg(k, info.fixLen, 10, QLatin1Char('0')) + info.suffix;
}

QStringList components(const QString &archiveNumber)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9a-zA-Z]+"));
    return archiveNumber.split(separators, Qt::SkipEmptyParts);
}

// The last number is startNo + total - 1: start 5 with total 3 ends at 7. Widening to 64 bits
// before the addition keeps large starts from overflowing.
QString preview(const stEntryBuildInfo &info)
{
    return archiveNumber(info, info.startNo) + QStringLiteral("  至  ")
           + archiveNumber(info, qint64(info.startNo) + info.total - 1);
}

namespace {

// Identifiers cannot be bound as values, so they are quoted into the text, while the values get
// placeholders. The three-argument arg() substitutes in one pass, so a "%2" inside a table name is
// not replaced.
QString insertSql(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteIdentifier(table), quotedList(columns), placeholders(columns.size()));
}

// The two statements of a run, each prepared on first use and reused for every later number.
class RowWriter
{
public:
    RowWriter(const QSqlDatabase &db, const QString &table, const QString &numberField,
              const QStringList &componentFields)
        : m_full{QSqlQuery(db), insertSql(table, QStringList{numberField} + componentFields)}
        , m_numberOnly{QSqlQuery(db), insertSql(table, {numberField})}
        , m_componentCount(componentFields.size())
    {
    }

    // Failure: the statement and the database's error text.
    bool write(const QString &number, const QStringList &parts, QString *failure)
    {
        // J110-001-0030 has three parts: with three component columns all are written, with two
        // only the number is.
        const bool full = m_componentCount > 0 && parts.size() == m_componentCount;
        Statement &statement = full ? m_full : m_numberOnly;
        // The assignment inside the condition is intended: a successful prepare sets the flag, and
        // a failed one leaves it false.
        if (!statement.prepared && !(statement.prepared = statement.query.prepare(statement.sql))) {
            *failure = statement.sql + QLatin1Char('\n') + statement.query.lastError().text();
            return false;
        }
        statement.query.bindValue(0, number);
        // Position 0 is the number, so part i goes to i + 1, matching the column order the
        // constructor gave the full statement.
        for (int i = 0; full && i < parts.size(); ++i)
            statement.query.bindValue(i + 1, parts.at(i));
        if (!statement.query.exec()) {
            *failure = statement.sql + QLatin1Char('\n') + statement.query.lastError().text();
            return false;
        }
        return true;
    }

private:
    struct Statement
    {
        QSqlQuery query;
        QString sql;
        bool prepared = false;
    };
    Statement m_full;
    Statement m_numberOnly;
    int m_componentCount;
};

} // namespace

RunResult generate(const stArchiveEntryInfo &catalogue, const stEntryBuildInfo &info)
{
    RunResult result;
    TemplateColumnMapper::tableName = entryColumnTable;
    const QString numberField = TemplateColumnMapper::instance()->getFieldNameByProperty(catalogue.id, 2);
    if (numberField.isEmpty()) {
        qWarning() << "not found AJDH" << catalogue.entryId;
        return result;
    }
    // Set again before the second lookup, because the name is static and shared with other users
    // of the mapper.
    TemplateColumnMapper::tableName = entryColumnTable;
    const QStringList componentFields = TemplateColumnMapper::instance()->getArchiveNoFieldNames(catalogue.id);
    qDebug() << "获取档号关联字段:" << componentFields;

    QSqlDatabase db = SqliteTool::getDatabase();
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        qWarning().noquote() << transaction.errorText();
        return result;
    }
    const QString logWord = catalogue.type == 0 ? QStringLiteral("创建案卷档号：") : QStringLiteral("创建档号：");
    RowWriter writer(db, catalogue.linkTableName, numberField, componentFields);
    // The 64-bit counter can pass the int range without wrapping. With total 0 the loop is skipped
    // and the empty transaction is still committed.
    for (qint64 k = info.startNo; k < qint64(info.startNo) + info.total; ++k) {
        const QString number = archiveNumber(info, k);
        const QStringList parts = components(number);
        QString failure;
        if (!writer.write(number, parts, &failure)) {
            qWarning().noquote() << failure;
            result.failedNumber = number;
            return result; // the transaction rolls back
        }
        if (k == info.startNo)
            qDebug() << logWord << "first of" << info.total << "numbers";
    }
    result.ok = transaction.commit();
    if (!result.ok)
        qWarning().noquote() << transaction.errorText();
    return result;
}

} // namespace ArchiveNumber
