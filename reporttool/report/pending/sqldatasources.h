/*
 * Gives the query, sub-query and proxy holders one common base that answers for all state
 * questions. The query holder adds its text and connection name, and the sub-query holder adds the
 * name of its master on top of that. Running, updating or invalidating a holder changes nothing.
 */
#pragma once
// Stands in for the holders of SQL queries, sub-queries and master-detail proxies until the SQL
// data sources land: they keep what they are built from and hand out no cursor.

#include "datadescriptors.h"
#include "datasourceintf.h"

namespace Tabulon {

class DataSourceManager;

class CursorlessHolder : public IDataSourceHolder
{
public:
    // Null is the regular answer here and comes with no error text and isInvalid() false, so
    // callers must test the pointer itself.
    IDataSource *dataSource(RenderMode = RenderMode::RunMode) override { return nullptr; }
    QString lastError() const override { return QString(); }
    bool isInvalid() const override { return false; }
    bool isOwned() const override { return true; }
    bool isEditable() const override { return true; }
    bool isRemovable() const override { return true; }
    void invalidate(RenderMode, bool = false) override {}
    void update() override {}
    void clearErrors() override {}
};

class QueryHolder : public CursorlessHolder
{
public:
    // The manager is accepted but not stored.
    QueryHolder(const QString &queryText, const QString &connectionName, DataSourceManager *)
        : m_queryText(queryText), m_connectionName(connectionName)
    {
    }
    QString queryText() const { return m_queryText; }
    // Only the text can change later; the connection name is fixed at construction.
    void setQueryText(const QString &text) { m_queryText = text; }
    QString connectionName() const { return m_connectionName; }
    void runQuery(RenderMode) {}

private:
    QString m_queryText;
    QString m_connectionName;
};

// The master is fixed at construction, while the query text can still be replaced through the base
// class.
class SubQueryHolder : public QueryHolder
{
public:
    SubQueryHolder(const QString &queryText, const QString &connectionName, const QString &master,
                   DataSourceManager *manager)
        : QueryHolder(queryText, connectionName, manager), m_master(master)
    {
    }
    QString masterDatasource() const { return m_master; }

private:
    QString m_master;
};

class ProxyHolder : public CursorlessHolder
{
public:
    // Neither argument is kept, so the holder does not depend on how long they live.
    ProxyHolder(const ProxyDesc *, DataSourceManager *) {}
    void filterModel() {}
};

} // namespace Tabulon
