#pragma once
// Sources whose rows come from elsewhere in the report: an SQL query on a named connection, a
// sub-query that follows the current row of its master, and a master-detail proxy that filters a
// child source down to the rows matching the master's current row. None of them throws: each keeps
// its error text, which the manager shows with the source's name.

#include "compactcells.h"
#include "datadescriptors.h"
#include "datasourceintf.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <memory>
#include <vector>

class QSqlQuery;

namespace Tabulon {

class DataSourceManager;
class ModelToDataSource;

// The rows of a query, read once to the end and kept compactly, read back as the query gave them
// (the same types and values, a NULL as a null text) under the query's field names; a report may
// read hundreds of thousands of rows before its first page.
class QueryRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Takes every row of an executed query; false, with the query's error, when a row could not be
    // read.
    bool read(QSqlQuery &query);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_fields;
    CompactCells m_rows;
};

class QueryHolder : public IDataSourceHolder
{
public:
    QueryHolder(const QString &queryText, const QString &connectionName, DataSourceManager *manager);
    ~QueryHolder() override;

    IDataSource *dataSource(RenderMode mode = RenderMode::RunMode) override;
    QString lastError() const override { return m_lastError; }
    bool isInvalid() const override { return !m_lastError.isEmpty(); }
    bool isOwned() const override { return true; }
    bool isEditable() const override { return true; }
    bool isRemovable() const override { return true; }
    void invalidate(RenderMode mode, bool connectionClosing = false) override;
    void update() override;
    void clearErrors() override { m_lastError.clear(); }

    // Runs the query and rebuilds the cursor; false leaves the error text (and an earlier cursor,
    // unless the statement itself failed).
    virtual bool runQuery(RenderMode mode);
    virtual void bindParameters(QSqlQuery &query);
    virtual void prepareText();

    QString queryText() const { return m_queryText; }
    // Takes effect at the next run; the current rows stay until then.
    void setQueryText(const QString &text);
    QString connectionName() const { return m_connectionName; }
    // Follows a renamed connection: the rows read through the old one are let go (nothing may
    // keep that connection in use) and the query runs again under the new name when next asked.
    void setConnectionName(const QString &name);
    QString preparedText() const { return m_preparedText; }
    const QMap<QString, QString> &parameters() const { return m_parameters; }
    void setLastError(const QString &text) { m_lastError = text; }

protected:
    DataSourceManager *manager() const { return m_manager; }
    void setPrepared(const QString &preparedText, bool prepared);
    QMap<QString, QString> &parameterTable() { return m_parameters; }

private:
    void releaseCursor();
    QString invalidConnectionText() const;

    QMap<QString, QString> m_parameters; // placeholder key -> variable name or full field name
    QString m_preparedText;
    QString m_queryText;
    QString m_connectionName;
    QString m_lastError;
    std::shared_ptr<ModelToDataSource> m_cursor;
    RenderMode m_mode = RenderMode::RunMode;
    DataSourceManager *m_manager;
    bool m_prepared = true;
    bool m_running = false;
};

class SubQueryHolder : public QueryHolder
{
public:
    SubQueryHolder(const QString &queryText, const QString &connectionName, const QString &masterDatasource,
                   DataSourceManager *manager);
    QString masterDatasource() const { return m_masterDatasource; }
    void prepareText() override;

private:
    QString m_masterDatasource;
};

// The child's rows that match the master's current row on at least one field pair. The filter
// never lets an error escape into Qt's filtering: it rejects the row and keeps the first error
// text, which the holder collects after filtering.
class MasterDetailProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit MasterDetailProxyModel(DataSourceManager *manager) : m_manager(manager) {}
    void setMasterName(const QString &name) { m_masterName = name; }
    QString masterName() const { return m_masterName; }
    void setChildName(const QString &name) { m_childName = name; }
    QString childName() const { return m_childName; }
    void setFields(const std::vector<std::unique_ptr<FieldMapDesc>> *fields) { m_fields = fields; }
    QString takeFilterError();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool matchesMaster(int sourceRow) const;
    QVariant masterValue(const QString &field) const;
    int childColumn(const QString &field) const;

    const std::vector<std::unique_ptr<FieldMapDesc>> *m_fields = nullptr;
    QString m_masterName, m_childName;
    DataSourceManager *m_manager;
    mutable QString m_filterError;
};

class ProxyHolder : public QObject, public IDataSourceHolder
{
    Q_OBJECT
public:
    ProxyHolder(const ProxyDesc *descriptor, DataSourceManager *manager);
    ~ProxyHolder() override;

    IDataSource *dataSource(RenderMode mode = RenderMode::RunMode) override;
    QString lastError() const override { return m_lastError; }
    bool isInvalid() const override { return !m_lastError.isEmpty() || m_invalidated; }
    bool isOwned() const override { return true; }
    bool isEditable() const override { return true; }
    bool isRemovable() const override { return true; }
    void invalidate(RenderMode mode, bool connectionClosing = false) override;
    void update() override {}
    void clearErrors() override { m_lastError.clear(); }

    // Filters the child's rows again for the master's current row.
    void filterModel();

private slots:
    void slotChildModelDestoroyed();

private:
    void build();
    void releaseCursor();
    QString missingSourcesText(bool masterFound, bool childFound) const;

    std::shared_ptr<ModelToDataSource> m_cursor;
    MasterDetailProxyModel *m_proxyModel = nullptr; // owned through the cursor
    QPointer<QAbstractItemModel> m_childModel;
    const ProxyDesc *m_descriptor;
    QString m_lastError;
    RenderMode m_mode = RenderMode::RunMode;
    bool m_invalidated = false;
    DataSourceManager *m_manager;
};

} // namespace Tabulon
