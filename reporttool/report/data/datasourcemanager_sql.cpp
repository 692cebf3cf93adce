// The data source manager's database side: the report's connections opened, checked and closed
// through Qt's SQL module, and the field and variable references of SQL texts turned into bound
// placeholders.
#include "datasourcemanager.h"

#include "modeldatasource.h"
#include "reporthelpers.h"
#include "sqldatasources.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <functional>

namespace Tabulon {

namespace {

// Replacing references may bring new ones into the text (a nested reference); a text that keeps
// producing them is cut off after this many rounds more than it had references to begin with.
constexpr int extraSubstitutionRounds = 64;

int substitutionRoundLimit(const QString &text)
{
    return text.count(QLatin1Char('$')) + extraSubstitutionRounds;
}

QString withoutMarkers(QString text, const QString &opening)
{
    return text.remove(opening).remove(QLatin1Char('}'));
}

// What "nobind" may put into the SQL text itself: a number, a name, or a comma list of numbers.
// Anything else would let the value of a variable change what the statement does.
bool isPlainSqlValue(const QString &value)
{
    static const QRegularExpression plain(
        QStringLiteral(R"(^\s*(?:[-+]?\d+(?:\.\d+)?(?:\s*,\s*[-+]?\d+(?:\.\d+)?)*|[\p{L}_][\p{L}\p{N}_]*)\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(value).hasMatch();
}

QString placeholderOf(const QString &key)
{
    return DataSourceManager::extractFieldName(key);
}

// Whether another key of the map already uses this placeholder.
bool placeholderTaken(const QMap<QString, QString> &aliases, const QString &placeholder)
{
    for (auto alias = aliases.cbegin(); alias != aliases.cend(); ++alias) {
        if (placeholderOf(alias.key()) == placeholder)
            return true;
    }
    return false;
}

} // namespace

// ---- the connection list ----

void DataSourceManager::addConnection(ConnectionDesc *connection)
{
    std::unique_ptr<ConnectionDesc> owned(connection);
    if (connectionIndexByName(connection->name()) != -1)
        throw ReportError(tr("Connection with name \"%1\" already exists!").arg(connection->name()));
    connectDescriptor(connection);
    m_connections.push_back(std::move(owned));
    m_hasChanges = true;
    if (!connection->autoconnect())
        return;
    try {
        connectConnection(connection);
    } catch (const ReportError &error) {
        qCDebug(libraryTrace) << "Tabulon::DataSourceManager::addConnection: connection" << connection->name()
                 << "not opened:" << error.what();
    }
}

void DataSourceManager::connectDescriptor(ConnectionDesc *descriptor)
{
    connect(descriptor, &ConnectionDesc::nameChanged, this, &DataSourceManager::slotConnectionRenamed,
            Qt::UniqueConnection);
}

// The descriptor still carries the old name while this runs.
void DataSourceManager::slotConnectionRenamed(const QString &oldName, const QString &newName)
{
    const auto rename = [&](QueryDesc *query) {
        if (query->connectionName().compare(oldName, Qt::CaseInsensitive) == 0)
            query->setConnectionName(newName);
    };
    for (const auto &query : m_queries)
        rename(query.get());
    for (const auto &query : m_subqueries)
        rename(query.get());

    // The sources made on the old name follow it; they let go of what they read through it first,
    // so that nothing keeps the old connection in use when it is dropped.
    QStringList following;
    for (const QString &source : dataSourceNames()) {
        auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(source));
        if (holder && holder->connectionName().compare(oldName, Qt::CaseInsensitive) == 0) {
            holder->setConnectionName(newName);
            following.append(source);
        }
    }
    // A registration left under the old name would pass for one of the host program's.
    ConnectionDesc *connection = connectionByName(oldName);
    if (!connection || !connection->isInternal() || !QSqlDatabase::contains(oldName))
        return;
    if (!moveRegistration(oldName, newName))
        return;
    for (const QString &source : following) {
        dataSourceHolder(source)->invalidate(mode(), false);
        invalidateChildren(source);
    }
}

// Qt's registration under the old name goes; an open one is opened again under the new name with
// the same settings. True when it is open under the new name.
bool DataSourceManager::moveRegistration(const QString &oldName, const QString &newName)
{
    bool opened = false;
    bool failed = false;
    {
        QSqlDatabase old = QSqlDatabase::database(oldName, false);
        // A name the host program registered stays the host's.
        if (old.isOpen() && !QSqlDatabase::contains(newName)) {
            QSqlDatabase moved = QSqlDatabase::cloneDatabase(old, newName);
            opened = moved.open();
            failed = !opened;
            if (failed)
                setLastError(moved.lastError().text());
        }
        old.close();
    }
    QSqlDatabase::removeDatabase(oldName);
    if (failed)
        QSqlDatabase::removeDatabase(newName);
    return opened;
}

void DataSourceManager::removeConnection(const QString &connectionName)
{
    for (auto connection = m_connections.begin(); connection != m_connections.end();) {
        if ((*connection)->name() != connectionName) {
            ++connection;
            continue;
        }
        if ((*connection)->isInternal())
            QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
        connection = m_connections.erase(connection);
    }
    m_hasChanges = true;
    emit datasourcesChanged();
}

QStringList DataSourceManager::connectionNames() const
{
    QStringList names;
    for (const auto &connection : m_connections)
        names.append(connection->name());
    return names;
}

QString DataSourceManager::connectionName(const QString &datasourceName) const
{
    if (QueryDesc *query = queryByName(datasourceName))
        return query->connectionName();
    if (SubQueryDesc *query = subQueryByName(datasourceName))
        return query->connectionName();
    return QString();
}

// ---- opening and closing ----

bool DataSourceManager::connectConnection(ConnectionDesc *connection)
{
    m_errorsList.clear();
    m_lastError.clear();
    for (const QString &source : dataSourceNames())
        dataSourceHolder(source)->clearErrors();

    const QString name = connection->name();
    bool connected = false;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase database = QSqlDatabase::database(name);
        if (!isSameConnection(connection, database) && connection->isInternal()) {
            database.close();
            connected = initAndOpenDatabase(database, connection);
        } else {
            QSqlQuery probe(database);
            connected = probe.exec(QStringLiteral("Select 1")) && probe.first();
            if (!connected && connection->isInternal())
                connected = initAndOpenDatabase(database, connection);
        }
        if (!connected) {
            if (connection->isInternal()) {
                database = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
            }
            return false;
        }
    } else {
        QSqlDatabase database = QSqlDatabase::addDatabase(connection->driver(), name);
        connection->setInternal(true);
        connected = initAndOpenDatabase(database, connection);
        const QString error = database.lastError().text();
        if (!connected) {
            if (!error.trimmed().isEmpty())
                setLastError(error);
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return false;
        }
    }
    invalidateQueriesAfterConnect();
    if (m_designTime)
        emit datasourcesChanged();
    return true;
}

// Sub-queries follow their masters; proxies are filtered again.
void DataSourceManager::invalidateQueriesAfterConnect()
{
    const QStringList names = dataSourceNames();
    for (const QString &source : names) {
        if (!isQuery(source))
            continue;
        if (auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(source))) {
            holder->invalidate(mode(), false);
            invalidateChildren(source);
        }
    }
    for (const QString &source : names) {
        if (!isProxy(source))
            continue;
        if (auto *holder = dynamic_cast<ProxyHolder *>(dataSourceHolder(source)))
            holder->invalidate(mode(), false);
    }
}

bool DataSourceManager::initAndOpenDatabase(QSqlDatabase database, ConnectionDesc *connection)
{
    database.setHostName(expandVariablesInText(connection->host()));
    database.setUserName(expandVariablesInText(connection->userName()));
    database.setPassword(expandVariablesInText(connection->password()));
    if (!connection->port().isEmpty())
        database.setPort(expandVariablesInText(connection->port()).toInt());
    if (!connection->keepDBCredentials() && m_credentialsProvider) {
        const QString userName = m_credentialsProvider->getUserName(connection->name());
        if (!userName.isEmpty())
            database.setUserName(userName);
        const QString password = m_credentialsProvider->getPassword(connection->name());
        if (!password.isEmpty())
            database.setPassword(password);
    }

    QString databaseName = expandVariablesInText(connection->databaseName());
    bool found = true;
    if (connection->driver() == QLatin1String("QSQLITE")) {
        // The default path is put in front of the file name as it is: a folder needs its slash.
        if (!m_defaultDatabasePath.isEmpty() && !QFileInfo::exists(databaseName))
            databaseName = m_defaultDatabasePath + QFileInfo(databaseName).fileName();
        found = QFileInfo::exists(databaseName);
    }
    if (!found) {
        setLastError(tr("Database \"%1\" not found").arg(databaseName));
        return false;
    }
    database.setDatabaseName(databaseName);
    if (!database.open()) {
        setLastError(database.lastError().text());
        return false;
    }
    return true;
}

bool DataSourceManager::openConnection(const QString &connectionName)
{
    ConnectionDesc *connection = connectionByName(connectionName);
    return connection && connectConnection(connection);
}

// Every attempt starts with an empty error list; the errors of all attempts are kept together, so
// that an early failure is not hidden by the connections after it.
void DataSourceManager::openConnections(bool onlyAutoconnect)
{
    QStringList errors;
    std::vector<ConnectionDesc *> connections;
    for (const auto &connection : m_connections)
        connections.push_back(connection.get());
    for (ConnectionDesc *connection : connections) {
        if (onlyAutoconnect && !connection->autoconnect())
            continue;
        try {
            connectConnection(connection);
        } catch (const ReportError &error) {
            const QString text = QString::fromUtf8(error.what());
            putError(text);
            setLastError(text);
            qCDebug(libraryTrace) << "Tabulon::DataSourceManager: connection" << connection->name() << "not opened:" << text;
        }
        for (const QString &error : qAsConst(m_errorsList)) {
            if (!errors.contains(error))
                errors.append(error);
        }
    }
    m_errorsList = errors;
}

void DataSourceManager::openAllConnections()
{
    openConnections(false);
}

void DataSourceManager::openAutoConnections()
{
    openConnections(true);
}

bool DataSourceManager::checkConnectionDesc(ConnectionDesc *connection)
{
    const bool connected = connectConnection(connection);
    if (connection->isInternal()) {
        QSqlDatabase::removeDatabase(connection->name());
        if (connected && m_designTime)
            emit datasourcesChanged();
    }
    return connected;
}

void DataSourceManager::disconnectConnection(const QString &connectionName)
{
    for (const QString &source : dataSourceNames()) {
        if (!isQuery(source) && !isSubQuery(source))
            continue;
        auto *holder = dynamic_cast<QueryHolder *>(dataSourceHolder(source));
        if (holder && holder->connectionName().compare(connectionName, Qt::CaseInsensitive) == 0) {
            holder->invalidate(mode(), true);
            holder->setLastError(tr("invalid connection"));
        }
    }
    ConnectionDesc *connection = connectionByName(connectionName);
    if (!connection || !connection->isInternal())
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        if (database.isOpen())
            database.close();
    }
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
}

bool DataSourceManager::isConnected(const QString &connectionName)
{
    if (connectionIndexByName(connectionName) == -1 || !QSqlDatabase::contains(connectionName))
        return false;
    const QSqlDatabase database = QSqlDatabase::database(connectionName);
    return database.isValid() && database.isOpen();
}

// ---- references in SQL texts ----

QString DataSourceManager::expandVariablesInText(const QString &text)
{
    QString result;
    int from = 0;
    auto matches = variableReferenceRegex().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.mid(from, match.capturedStart() - from);
        const QString name = withoutMarkers(match.captured(0), QStringLiteral("$V{"));
        const QVariant value = variable(name);
        result += value.isValid() ? value.toString() : tr("Variable \"%1\" not found!").arg(name);
        from = match.capturedEnd();
    }
    return result + text.mid(from);
}

// Replaces the first reference left in the text, again and again from the start, until none is
// left: a replacement may complete an enclosing reference.
static QString replaceReferences(const QString &sqlText, const QRegularExpression &reference,
                          const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString text = sqlText;
    const int roundLimit = substitutionRoundLimit(sqlText);
    for (int round = 0;; ++round) {
        const QRegularExpressionMatch match = reference.match(text);
        if (!match.hasMatch())
            return text;
        if (round == roundLimit) {
            qCDebug(libraryTrace) << "Tabulon::DataSourceManager: references in an SQL text keep coming back; left as they are";
            return text;
        }
        text.replace(match.capturedStart(), match.capturedLength(), replacement(match));
    }
}

QString DataSourceManager::substituteVariableParameters(const QString &sqlText, QMap<QString, QString> &aliases)
{
    int counter = 0;
    return replaceReferences(sqlText, variableReferenceRegex(), [&](const QRegularExpressionMatch &match) {
        QString inner = withoutMarkers(match.captured(0), QStringLiteral("$V{"));
        if (!match.captured(1).isEmpty()) {
            if (aliases.contains(inner)) {
                const QString key = inner + QLatin1String("_v_alias") + QString::number(++counter);
                aliases.insert(key, inner);
                inner = key;
            } else {
                aliases.insert(inner, inner);
            }
            return QLatin1Char(':') + inner;
        }
        const QString name = match.captured(2).trimmed();
        const QString modifier = match.captured(3).trimmed();
        if (name.isEmpty())
            return tr("Variable \"%1\" not found!").arg(inner);
        if (modifier != QLatin1String("nobind"))
            return tr("Unknown parameter \"%1\" for variable \"%2\" found!").arg(modifier, name);
        const QString value = variable(name).toString();
        if (isPlainSqlValue(value))
            return value;
        return tr("Variable \"%1\" holds no number or name and cannot stand unbound in the query!").arg(name);
    });
}

QString DataSourceManager::substituteFieldParameters(const QString &sqlText, QMap<QString, QString> &aliases,
                                                     const QString &masterDatasource)
{
    int counter = 0;
    return replaceReferences(sqlText, fieldReferenceRegex(), [&](const QRegularExpressionMatch &match) {
        const QString field = withoutMarkers(match.captured(0), QStringLiteral("$D{"));
        const QString source =
            field.contains(QLatin1Char('.')) ? field : masterDatasource + QLatin1Char('.') + field;
        // A second reference gets a placeholder of its own, and so does a field of another source
        // whose name would share one: one placeholder can hold only one value.
        QString key = field;
        while (aliases.contains(key) || placeholderTaken(aliases, placeholderOf(key)))
            key = field + QLatin1String("_f_alias") + QString::number(++counter);
        aliases.insert(key, source);
        return QLatin1Char(':') + placeholderOf(key);
    });
}

void DataSourceManager::bindParameters(QSqlQuery &query, const QMap<QString, QString> &aliases, bool bindInvalid)
{
    for (auto alias = aliases.cbegin(); alias != aliases.cend(); ++alias) {
        // The source tells a field (a full field name) from a variable, so that a bare field of
        // the master is read from the master's row.
        const QString &source = alias.value();
        const QVariant value = source.contains(QLatin1Char('.')) ? fieldData(source) : variable(source);
        if (value.isValid() || bindInvalid)
            query.bindValue(QLatin1Char(':') + placeholderOf(alias.key()), value, QSql::In);
    }
}

std::shared_ptr<QAbstractItemModel> DataSourceManager::runPreviewQuery(const QString &connectionName,
                                                                       const QString &sqlText,
                                                                       const QString &masterDatasource)
{
    QSqlDatabase database = QSqlDatabase::database(connectionName);
    if (!database.isValid() || !database.isOpen()) {
        setLastError(tr("Connection \"%1\" is not open").arg(connectionName));
        return nullptr;
    }
    auto model = std::make_unique<QSqlQueryModel>();
    QMap<QString, QString> aliases;
    QString text = substituteVariableParameters(sqlText, aliases);
    text = substituteFieldParameters(text, aliases, masterDatasource);
    QSqlQuery query(database);
    if (query.prepare(text)) {
        bindParameters(query, aliases, m_designTime);
        query.exec();
    }
    model->setQuery(query);
    setLastError(model->lastError().text());
    if (!model->query().isActive())
        return nullptr;
    return std::shared_ptr<QAbstractItemModel>(model.release());
}

} // namespace Tabulon
