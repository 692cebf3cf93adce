/*
 * Supplies report rows from SQL queries and from a child source filtered by its master's current
 * row. A query's text goes through the manager's parameter substitution, is prepared, bound and
 * run, and its rows are copied into a QueryRowsModel. The proxy holder puts a filtering model over
 * the child's model instead. Both end in a ModelToDataSource cursor that owns its model and is
 * built when dataSource() first needs it. Failures are kept as text in the holder, and a source
 * that could not be built is a null cursor.
 */
#include "sqldatasources.h"

#include "datasourcemanager.h"
#include "modeldatasource.h"
#include "reporthelpers.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Tabulon {

// ---- queries ----

bool QueryRowsModel::read(QSqlQuery &query)
{
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    // The field names are taken before the first row is read, so a query without rows still has
    // its columns.
    const QSqlRecord record = query.record();
    for (int field = 0; field < record.count(); ++field)
        m_fields.append(record.fieldName(field));
    while (query.next()) {
        m_rows.startRow();
        for (int field = 0; field < m_fields.size(); ++field)
            m_rows.append(query.value(field));
    }
    endResetModel();
    // next() returns false both at the end of the rows and on a failure; only the query's error
    // tells them apart. The rows read before a failure stay in the model, so the caller has to
    // discard it.
    return !query.lastError().isValid();
}

int QueryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int QueryRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fields.size();
}

QVariant QueryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_rows.value(index.row(), index.column());
}

QVariant QueryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other roles go to the base class, which has nothing for Qt::UserRole, so columnNameByIndex()
    // in the cursor falls through to the field name given here.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QueryHolder::QueryHolder(const QString &queryText, const QString &connectionName, DataSourceManager *manager)
    : m_queryText(queryText), m_connectionName(connectionName), m_manager(manager)
{
    // A virtual call in a constructor does not reach a derived class, so SubQueryHolder prepares
    // its own text again in its constructor.
    QueryHolder::prepareText();
}

QueryHolder::~QueryHolder() = default;

void QueryHolder::setQueryText(const QString &text)
{
    m_queryText = text;
    // The old prepared text and parameters stay until prepareText() replaces them, which
    // runQuery() asks for on each run.
    m_prepared = false;
}

void QueryHolder::setConnectionName(const QString &name)
{
    m_connectionName = name;
    releaseCursor();
    m_lastError.clear();
}

void QueryHolder::setPrepared(const QString &preparedText, bool prepared)
{
    m_preparedText = preparedText;
    m_prepared = prepared;
}

void QueryHolder::releaseCursor()
{
    m_cursor.reset();
}

QString QueryHolder::invalidConnectionText() const
{
    return QCoreApplication::translate("Tabulon::QueryHolder", "Invalid connection! %1").arg(m_connectionName);
}

IDataSource *QueryHolder::dataSource(RenderMode mode)
{
    // Rows read in design mode are read again when another mode asks, while rows read in run mode
    // also serve design mode. A failed statement leaves no cursor, so the next call tries again.
    if (!m_cursor || (m_mode == RenderMode::DesignMode && mode != m_mode)) {
        m_mode = mode;
        runQuery(mode);
    }
    return m_cursor.get();
}

void QueryHolder::prepareText()
{
    m_parameters.clear();
    setPrepared(m_manager->substituteVariableParameters(m_queryText, m_parameters), true);
}

void QueryHolder::bindParameters(QSqlQuery &query)
{
    m_manager->bindParameters(query, m_parameters, m_mode == RenderMode::DesignMode);
}

bool QueryHolder::runQuery(RenderMode mode)
{
    // Sub-queries whose masters form a cycle ask for each other's rows while binding; the query
    // already running answers with what it has instead of running again without end.
    if (m_running)
        return false;
    m_running = true;
    // The guard clears the flag on every way out, early returns and exceptions included; a flag
    // left set would block all later runs.
    const auto done = qScopeGuard([this] { m_running = false; });

    m_mode = mode;
    QSqlDatabase database = QSqlDatabase::database(m_connectionName);
    if (!database.isValid()) {
        m_lastError = invalidConnectionText();
        return false;
    }
    // This is the virtual call: a sub-query whose master is missing sets its error here and leaves
    // m_prepared false, which ends the run with the earlier cursor still in place.
    prepareText();
    if (!m_prepared)
        return false;

    QSqlQuery query(database);
    // Read once from first to last, so that the driver keeps no copy of the rows read.
    query.setForwardOnly(true);
    // A statement that does not prepare keeps the driver's reason as the query's error.
    if (query.prepare(m_preparedText)) {
        bindParameters(query);
        query.exec();
    }
    auto model = std::make_unique<QueryRowsModel>();
    // An error from preparing or executing skips the reading, and read() itself may still fail on
    // a later row. In each case the new model is dropped with its partial rows.
    const bool read = !query.lastError().isValid() && model->read(query);
    const QSqlError error = query.lastError();
    if (!read) {
        releaseCursor();
        m_lastError = error.text();
        return false;
    }
    m_lastError.clear();
    // The cursor takes over the model and deletes it later. The assignment destroys the earlier
    // cursor, so a pointer obtained from dataSource() before a new run must not be used after it.
    m_cursor = std::make_shared<ModelToDataSource>(model.release(), true);
    return true;
}

void QueryHolder::invalidate(RenderMode mode, bool connectionClosing)
{
    // When the connection is closing, the rows are let go and the query is not run again.
    if (connectionClosing || !QSqlDatabase::database(m_connectionName).isValid()) {
        m_lastError = invalidConnectionText();
        releaseCursor();
        return;
    }
    runQuery(mode);
}

void QueryHolder::update()
{
    runQuery(m_mode);
}

SubQueryHolder::SubQueryHolder(const QString &queryText, const QString &connectionName,
                               const QString &masterDatasource, DataSourceManager *manager)
    : QueryHolder(queryText, connectionName, manager), m_masterDatasource(masterDatasource)
{
    SubQueryHolder::prepareText();
}

void SubQueryHolder::prepareText()
{
    if (!manager()->containsDatasource(m_masterDatasource)) {
        // The error and the false flag belong together: the flag stops runQuery(), and the text
        // tells why.
        setLastError(QCoreApplication::translate("Tabulon::SubQueryHolder", "Master datasource \"%1\" not found!")
                         .arg(m_masterDatasource));
        setPrepared(preparedText(), false);
        return;
    }
    // The table is cleared once, before both passes, because variables and master fields share it.
    // The second pass works on the text the first one returned.
    parameterTable().clear();
    const QString withVariables = manager()->substituteVariableParameters(queryText(), parameterTable());
    setPrepared(manager()->substituteFieldParameters(withVariables, parameterTable(), QString()), true);
}

// ---- master-detail proxies ----

QString MasterDetailProxyModel::takeFilterError()
{
    // Reading the error also empties it, so that the next filtering can record its own; only the
    // first error since the last call is kept.
    QString error;
    error.swap(m_filterError);
    return error;
}

bool MasterDetailProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    try {
        return matchesMaster(sourceRow);
    } catch (const ReportError &error) {
        if (m_filterError.isEmpty())
            m_filterError = QString::fromUtf8(error.what());
        return false;
    }
}

// The pairs are alternatives: one that matches is enough.
bool MasterDetailProxyModel::matchesMaster(int sourceRow) const
{
    if (!m_fields)
        return false;
    // The master's value is read again for each child row, at the position of the master's cursor,
    // so the result is out of date once the master moves. A row that matches on an early pair
    // returns before the later pairs are looked at, and a missing field in those goes unreported
    // for it.
    for (const auto &pair : *m_fields) {
        const QVariant master = masterValue(pair->master());
        const int column = childColumn(pair->detail());
        if (master == sourceModel()->index(sourceRow, column).data(Qt::DisplayRole))
            return true;
    }
    return false;
}

QVariant MasterDetailProxyModel::masterValue(const QString &field) const
{
    if (!m_manager->containsDatasource(m_masterName))
        return QVariant();
    IDataSource *master = m_manager->dataSource(m_masterName);
    if (!master)
        return QVariant();
    // The exception travels only as far as filterAcceptsRow(), which turns it into a rejected row
    // and a kept text.
    if (master->columnIndexByName(field) == -1)
        throw ReportError(tr("Field: \"%1\" not found in \"%2\" master datasource").arg(field, m_masterName));
    return master->data(field);
}

int MasterDetailProxyModel::childColumn(const QString &field) const
{
    QAbstractItemModel *child = sourceModel();
    for (int column = 0; child && column < child->columnCount(); ++column) {
        // Names are found by the same rule as in ModelToDataSource: the user-role header first,
        // then the displayed one, ignoring case.
        QVariant header = child->headerData(column, Qt::Horizontal, Qt::UserRole);
        if (!header.isValid())
            header = child->headerData(column, Qt::Horizontal, Qt::DisplayRole);
        if (header.toString().compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    throw ReportError(tr("Field: \"%1\" not found in \"%2\" child datasource").arg(field, m_childName));
}

ProxyHolder::ProxyHolder(const ProxyDesc *descriptor, DataSourceManager *manager)
    : m_descriptor(descriptor), m_manager(manager)
{
}

ProxyHolder::~ProxyHolder()
{
    // The child model belongs to the child source, so it is only disconnected here, not deleted.
    if (m_childModel)
        disconnect(m_childModel, nullptr, this, nullptr);
}

IDataSource *ProxyHolder::dataSource(RenderMode mode)
{
    if (!m_cursor || (m_mode == RenderMode::DesignMode && mode != m_mode)) {
        m_mode = mode;
        // With a cursor in place build() would only filter again, so it is released first to get a
        // new one.
        releaseCursor();
        build();
    }
    return m_cursor.get();
}

void ProxyHolder::releaseCursor()
{
    m_cursor.reset();
    // The cursor owned the proxy model, so this pointer would dangle if it outlived the cursor.
    m_proxyModel = nullptr;
}

void ProxyHolder::slotChildModelDestoroyed()
{
    // The proxy cannot go on filtering a model that is gone. The next dataSource() call builds a
    // new one from whatever the child source then offers.
    m_childModel = nullptr;
    releaseCursor();
}

void ProxyHolder::filterModel()
{
    build();
}

void ProxyHolder::build()
{
    if (!m_manager)
        return;
    if (m_cursor) {
        if (!isInvalid()) {
            m_proxyModel->invalidate();
            const QString error = m_proxyModel->takeFilterError();
            if (!error.isEmpty())
                m_lastError = error;
            // The old position counted rows in the previous master row's list, so reading starts
            // over at row 0. The cursor object stays the same, and pointers to it remain good.
            m_cursor->first();
        }
        return;
    }
    IDataSource *master = m_manager->dataSource(m_descriptor->master());
    IDataSource *child = m_manager->dataSource(m_descriptor->child());
    if (!master || !child) {
        m_lastError = missingSourcesText(master, child);
        return;
    }
    auto proxy = std::make_unique<MasterDetailProxyModel>(m_manager);
    // The connection is changed only when the child gives another model than the one watched, so
    // repeated builds do not stack up connections.
    if (m_childModel != child->model()) {
        if (m_childModel)
            disconnect(m_childModel, nullptr, this, nullptr);
        m_childModel = child->model();
        if (m_childModel)
            connect(m_childModel, &QObject::destroyed, this, &ProxyHolder::slotChildModelDestoroyed);
    }
    proxy->setSourceModel(child->model());
    proxy->setMasterName(m_descriptor->master());
    proxy->setChildName(m_descriptor->child());
    // The proxy keeps a pointer into the descriptor, which therefore has to outlive it. Names and
    // fields must be set before rowCount() below, because without fields the filter rejects each
    // row.
    proxy->setFields(&m_descriptor->fieldsMap());
    // Asking for the count makes the filter run now, so that a missing field is known before a
    // cursor is handed out.
    proxy->rowCount();
    const QString error = proxy->takeFilterError();
    if (!error.isEmpty()) {
        m_lastError = error;
        return;
    }
    // The pointer is saved before release() gives the model to the cursor.
    m_proxyModel = proxy.get();
    m_cursor = std::make_shared<ModelToDataSource>(proxy.release(), true);
    m_invalidated = false;
    m_lastError.clear();
}

// The texts keep their long-standing spellings: translations and callers match them.
QString ProxyHolder::missingSourcesText(bool masterFound, bool childFound) const
{
    QString text;
    if (!masterFound)
        text += tr("Master datasouce \"%1\" not found!").arg(m_descriptor->master());
    // With master M and child C both missing, the text reads: Master datasouce "M" not found! and
    // child datasouce "C" not found!
    if (!childFound) {
        text += text.isEmpty() ? tr("Child") : tr(" and child ");
        text += tr("datasouce \"%1\" not found!").arg(m_descriptor->child());
    }
    return text;
}

void ProxyHolder::invalidate(RenderMode, bool)
{
    if (!m_proxyModel) {
        build();
        return;
    }
    const QString master = m_proxyModel->masterName();
    const QString child = m_proxyModel->childName();
    // The contains checks come first because the holders are then used without a null test.
    if (!master.isEmpty() && !child.isEmpty() && m_manager->containsDatasource(master)
        && m_manager->containsDatasource(child) && !m_manager->dataSourceHolder(master)->isInvalid()
        && !m_manager->dataSourceHolder(child)->isInvalid()) {
        build();
        return;
    }
    // The cursor is kept, but isInvalid() is now true. clearErrors() removes only the text; the
    // flag is reset when build() makes a new cursor.
    m_invalidated = true;
    m_lastError = tr("Datasource has been invalidated");
}

} // namespace Tabulon
