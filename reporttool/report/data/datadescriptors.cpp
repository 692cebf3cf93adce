/*
 * Holds the parts of the descriptors that do more than store a value: change signals, the two
 * spellings of the default connection's name, and the list of field pairs behind a master-detail
 * link. That list can be filled directly or item by item through the collection methods.
 */
#include "datadescriptors.h"

#include <QCoreApplication>
#include <QSqlDatabase>

namespace Tabulon {

ConnectionDesc::ConnectionDesc(QObject *parent) : QObject(parent) {}

void ConnectionDesc::setName(const QString &name)
{
    // Setting the same name again sends no signal.
    if (name == m_name)
        return;
    // Receivers look the connection up by its old name while they hear of the change.
    emit nameChanged(m_name, name);
    m_name = name;
}

// The display name is a translated text, so it depends on the language in use; a name such as
// "sales" passes through unchanged.
QString ConnectionDesc::toSqlConnectionName(const QString &name)
{
    if (name == tr("defaultConnection"))
        return QString::fromLatin1(QSqlDatabase::defaultConnection);
    return name;
}

QString ConnectionDesc::toDisplayConnectionName(const QString &name)
{
    if (name == QLatin1String(QSqlDatabase::defaultConnection))
        return tr("defaultConnection");
    return name;
}

// One difference is enough to refuse, the user name or password included.
bool isSameConnection(const ConnectionDesc *connection, const QSqlDatabase &database)
{
    return database.databaseName() == connection->databaseName()
        && database.driverName() == connection->driver() && database.hostName() == connection->host()
        && database.connectionName() == connection->name()
        && database.userName() == connection->userName() && database.password() == connection->password();
}

QueryDesc::QueryDesc(const QString &queryName, const QString &queryText, const QString &connectionName)
    : m_queryName(queryName), m_queryText(queryText), m_connectionName(connectionName)
{
}

void QueryDesc::setQueryText(const QString &text)
{
    m_queryText = text;
    // Sent even when the text is the same, with the query name held at this moment.
    emit queryTextChanged(m_queryName, m_queryText);
}

SubQueryDesc::SubQueryDesc(const QString &queryName, const QString &queryText, const QString &connectionName,
                           const QString &master)
    : QueryDesc(queryName, queryText, connectionName), m_master(master)
{
}

FieldMapDesc::FieldMapDesc(const QString &master, const QString &detail) : m_master(master), m_detail(detail) {}

ProxyDesc::~ProxyDesc() = default;

void ProxyDesc::addFieldsCorrelation(const QString &master, const QString &detail)
{
    m_fields.push_back(std::make_unique<FieldMapDesc>(master, detail));
}

// Only "fields" is known here. The pair starts empty for the caller to fill and stays owned by
// m_fields; its address holds when the list grows.
QObject *ProxyDesc::createCollectionItem(const QString &collectionName, const QString &)
{
    if (collectionName != QLatin1String("fields"))
        return nullptr;
    m_fields.push_back(std::make_unique<FieldMapDesc>());
    return m_fields.back().get();
}

int ProxyDesc::collectionItemCount(const QString &)
{
    return int(m_fields.size());
}

// An index outside the list gives null.
QObject *ProxyDesc::collectionItemAt(const QString &, int index)
{
    return index >= 0 && index < int(m_fields.size()) ? m_fields[size_t(index)].get() : nullptr;
}

// Nothing is left to do, as each pair joined the list when it was created.
void ProxyDesc::collectionLoadFinished(const QString &) {}

CSVDesc::CSVDesc(const QString &name, const QString &csvText, const QString &separator, bool firstRowIsHeader)
    : m_name(name), m_csvText(csvText), m_separator(separator), m_firstRowIsHeader(firstRowIsHeader)
{
}

void CSVDesc::setCsvText(const QString &text)
{
    m_csvText = text;
    emit cvsTextChanged(m_name, m_csvText);
}

ExcelDesc::ExcelDesc(const QString &name, const QString &filePath, const QString &sheetName,
                     bool firstRowIsHeader)
    : m_name(name), m_filePath(filePath), m_sheetName(sheetName), m_firstRowIsHeader(firstRowIsHeader)
{
}

} // namespace Tabulon
