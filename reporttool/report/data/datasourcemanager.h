/*
 * Keeps template descriptions (descriptors) apart from the runtime objects made from them
 * (holders), and joins both to Qt's connection registry by connection name. Opening a connection
 * fills in its settings with variables expanded, then invalidates the queries, their dependants
 * and the proxies. An SQL text goes through variable substitution, then field substitution, then
 * binding, and one alias map is carried through all three steps. A connection's internal flag
 * decides whether the manager may reconfigure, close and unregister it or has to leave it to the
 * host program. The last error and the error list are shared by these operations and emptied at
 * each connection attempt, so read them before starting another.
 */
#pragma once
// Everything a report knows about its data: connections, named data sources of every kind,
// variables, group functions and the errors met on the way. One per report engine; sources are
// filed under their names in lower case and looked up without regard to letter case.

#include "collectioncontainer.h"
#include "datadescriptors.h"
#include "datasourceintf.h"
#include "datasourcemodel.h"
#include "groupfunctions.h"
#include "propertymarkers.h"
#include "variablesholder.h"

#include <QHash>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QVector>

#include <map>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QSqlDatabase;
class QSqlQuery;

namespace Tabulon {

class CallbackDatasource;
struct ReportSettings;

// QObject has to stay the first base, because Qt's meta-object compiler requires it there when a
// class has several bases.
class DataSourceManager : public QObject,
                          public ICollectionContainer,
                          public IVariablesContainer,
                          public IDataSourceManager
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::ICollectionContainer Tabulon::IVariablesContainer Tabulon::IDataSourceManager)
    Q_PROPERTY(ACollectionProperty connections READ fakeCollectionReader)
    Q_PROPERTY(ACollectionProperty queries READ fakeCollectionReader)
    Q_PROPERTY(ACollectionProperty subqueries READ fakeCollectionReader)
    Q_PROPERTY(ACollectionProperty subproxies READ fakeCollectionReader)
    Q_PROPERTY(ACollectionProperty variables READ fakeCollectionReader)
    Q_PROPERTY(ACollectionProperty csvs READ fakeCollectionReader)
    Q_PROPERTY(ACollectionProperty excels READ fakeCollectionReader)
public:
    explicit DataSourceManager(QObject *parent = nullptr);
    ~DataSourceManager() override;
    // Returns a fresh default value whatever the manager holds, so reading one of the properties
    // above says nothing about the stored items.
    ACollectionProperty fakeCollectionReader() const { return ACollectionProperty(); }

    // ---- IDataSourceManager ----
    void setReportVariable(const QString &name, const QVariant &value) override;
    // Used for SQLite only, and only when the expanded database name does not exist as given. The
    // path is joined to the bare file name without a separator: "/data/" with "old/shop.db" gives
    // "/data/shop.db", while "/data" would give "/datashop.db".
    void setDefaultDatabasePath(const QString &path) override { m_defaultDatabasePath = path; }
    bool addModel(const QString &name, QAbstractItemModel *model, bool owned) override;
    void addCSV(const QString &name, const QString &csvText, const QString &separator,
                bool firstRowIsHeader) override;
    void addExcel(const QString &name, const QString &filePath, const QString &sheetName,
                  bool firstRowIsHeader) override;
    void removeDatasource(const QString &name) override;
    bool containsDatasource(const QString &name) override;
    CallbackDatasource *createCallbackDatasource(const QString &name) override;
    // The pointer is kept as it is and used each time a connection is opened, so the provider must
    // stay alive that long. It is asked only for connections that do not keep their own
    // credentials, and an empty answer leaves the descriptor's user name or password in force.
    void setCredentialsProvider(IDbCredentialsProvider *provider) override { m_credentialsProvider = provider; }
    bool variableIsSystem(const QString &name) override;
    IDataSource *dataSource(const QString &name) override;
    IDataSourceHolder *dataSourceHolder(const QString &name) override;

    // ---- IVariablesContainer (shared names serve IDataSourceManager too) ----
    void addVariable(const QString &name, const QVariant &value, VariableKind kind = UserVariable,
                     RenderPass pass = FirstPass) override;
    void deleteVariable(const QString &name) override;
    void changeVariable(const QString &name, const QVariant &value) override;
    void clearUserVariables() override;
    // The SQL code takes an invalid result to mean that there is no value: text expansion writes a
    // "not found" message in its place, and binding skips it unless told to bind invalid values.
    QVariant variable(const QString &name) override;
    VariableKind variableType(const QString &name) override;
    RenderPass variablePass(const QString &name) override;
    bool containsVariable(const QString &name) override;
    QStringList variableNames() override;
    bool variableIsMandatory(const QString &name) override;
    void setVariableMandatory(const QString &name, bool value) override;
    int variableDataType(const QString &name) override;
    void setVariableDataType(const QString &name, Enums::VariableDataType type) override;
    QStringList userVariableNames();
    QStringList variableNamesByRenderPass(RenderPass pass);

    // ---- ICollectionContainer ----
    QObject *createCollectionItem(const QString &collectionName, const QString &typeName) override;
    int collectionItemCount(const QString &collectionName) override;
    QObject *collectionItemAt(const QString &collectionName, int index) override;
    void collectionLoadFinished(const QString &collectionName) override;

    // Template-defined sources; a name already taken throws ReportError and adds nothing.
    void addQuery(const QString &name, const QString &sqlText, const QString &connectionName);
    void addSubQuery(const QString &name, const QString &sqlText, const QString &connectionName,
                     const QString &masterDatasource);
    void addProxy(const QString &name, const QString &master, const QString &child,
                  const QList<QPair<QString, QString>> &fields);
    void eraseDatasource(const QString &key);
    // 0: everything; 1: only the sources the template defines (outside models and callbacks stay).
    void clear(int method);

    QStringList dataSourceNames();
    // Reconnecting relies on this test being false for sub-queries: they are skipped in the loop
    // over the names and reached through invalidateChildren instead.
    bool isQuery(const QString &name) const { return queryIndexByName(name) != -1; }
    bool isSubQuery(const QString &name) const { return subQueryIndexByName(name) != -1; }
    bool isProxy(const QString &name) const { return proxyIndexByName(name) != -1; }
    bool isCSV(const QString &name) const { return csvIndexByName(name) != -1; }
    bool isExcel(const QString &name) const { return excelIndexByName(name) != -1; }
    QueryDesc *queryByName(const QString &name) const;
    SubQueryDesc *subQueryByName(const QString &name) const;
    ProxyDesc *proxyByName(const QString &name) const;
    CSVDesc *csvByName(const QString &name) const;
    ExcelDesc *excelByName(const QString &name) const;
    QString queryText(const QString &name) const;
    int queryIndexByName(const QString &name) const;
    int subQueryIndexByName(const QString &name) const;
    int proxyIndexByName(const QString &name) const;
    int csvIndexByName(const QString &name) const;
    int excelIndexByName(const QString &name) const;
    // The list keeps ownership. A descriptor taken from it is destroyed by removeConnection, so do
    // not hold on to one across that call.
    const std::vector<std::unique_ptr<ConnectionDesc>> &connections() const { return m_connections; }

    // ---- connections (Qt registers each under the descriptor's name as stored) ----
    // Takes the descriptor; a name already listed (in any letter case) throws ReportError.
    void addConnection(ConnectionDesc *connection);
    // Matches the name with its letter case, unlike the duplicate test in addConnection: "sales"
    // does not remove "Sales". The change flag is set and datasourcesChanged emitted even when
    // nothing matched.
    void removeConnection(const QString &connectionName);
    // Callers test the result for null before using it, and an unknown name makes openConnection
    // return false without recording an error.
    ConnectionDesc *connectionByName(const QString &connectionName) const;
    int connectionIndexByName(const QString &connectionName) const;
    QStringList connectionNames() const;
    // An unregistered name is added to Qt, marked internal and opened; on failure the registration
    // is taken out again. For a registered name with matching settings, a "Select 1" probe
    // decides, and an internal connection that fails it is opened anew. An internal one with
    // differing settings is closed and set up again, while a host's connection is only probed. The
    // local handle is reset before removeDatabase, since Qt expects no handle to be in use then.
    bool connectConnection(ConnectionDesc *connection);
    // Unlike the two bulk methods below, this lets a ReportError from the attempt reach the
    // caller.
    bool openConnection(const QString &connectionName);
    void openAllConnections();
    void openAutoConnections();
    // Makes a real attempt through connectConnection, so earlier errors are cleared and a success
    // invalidates the queries. An internal registration is dropped afterwards, so the check does
    // not leave the connection open.
    bool checkConnectionDesc(ConnectionDesc *connection);
    // Queries and sub-queries on the connection are invalidated and marked with an error before it
    // is closed. This also happens for a host's connection, whose registration then stays. The
    // database handle lives in an inner block so that it is gone when removeDatabase runs.
    void disconnectConnection(const QString &connectionName);
    // The name must be both listed here and registered with Qt. The lookup uses Qt's default of
    // opening a closed connection, so asking can itself open it.
    bool isConnected(const QString &connectionName);
    // Gives an empty string for a source that is neither a query nor a sub-query.
    QString connectionName(const QString &datasourceName) const;
    // The handle is passed by value, but copies of a QSqlDatabase share one connection, so the
    // caller's handle sees these settings. Provider credentials are applied after the descriptor's
    // so that they win. An empty port leaves the port unset. A missing SQLite file is refused
    // before opening, because SQLite would otherwise create an empty database.
    bool initAndOpenDatabase(QSqlDatabase database, ConnectionDesc *connection);

    // ---- SQL parameters: references in an SQL text become named placeholders ----
    QString expandVariablesInText(const QString &text);
    // The alias map goes from placeholder key to its source: a variable name, or a full field name.
    QString substituteVariableParameters(const QString &sqlText, QMap<QString, QString> &aliases);
    // A bare field belongs to the master: with master "orders", "$D{id}" is stored as key "id"
    // with source "orders.id", and a second "$D{id}" gets key "id_f_alias1". Run this after
    // substituteVariableParameters on the same map, since this step checks the placeholders
    // already taken while the variable step compares whole keys only.
    QString substituteFieldParameters(const QString &sqlText, QMap<QString, QString> &aliases,
                                      const QString &masterDatasource);
    // Binds every alias in key order; an invalid value is bound (as null) only when bindInvalid.
    void bindParameters(QSqlQuery &query, const QMap<QString, QString> &aliases, bool bindInvalid);
    // Returns null when the connection is not open or the statement does not become active, with
    // the reason in the last error. At design time missing values are bound as null, so a query
    // can be previewed before its variables or master row have values.
    std::shared_ptr<QAbstractItemModel> runPreviewQuery(const QString &connectionName, const QString &sqlText,
                                                        const QString &masterDatasource);

    void invalidateLinkedDatasources(const QString &name);
    QStringList childDatasources(const QString &masterName);
    // Connection code calls this right after invalidating a query's holder, both on reconnecting
    // and after a rename.
    void invalidateChildren(const QString &name);
    void resetDependentSubQueries(const QString &masterName);
    void reopenDatasource(const QString &name);
    void rewindAllDataSources();
    void invalidateQueriesUsingVariable(const QString &name);

    // Field access by full field name: a data-source name, a "." and a field name.
    QStringList fieldNames(const QString &datasourceName);
    bool containsField(const QString &fieldName);
    // bindParameters calls this for an alias source containing a dot and reads any other source as
    // a variable.
    QVariant fieldData(const QString &fieldName);
    // Whether the field exists; if so its current value is put into value.
    bool readField(const QString &fieldName, QVariant &value);
    QVariant fieldDataByRowIndex(const QString &fieldName, int rowIndex);
    QVariant fieldDataByRowIndexAndRole(const QString &fieldName, int rowIndex, int role);
    QVariant fieldDataByRowIndexAndRoleName(const QString &fieldName, int rowIndex, const QString &roleName);
    QVariant headerData(const QString &fieldName, const QString &roleName);
    QVariant fieldDataByKey(const QString &datasourceName, const QString &valueFieldName,
                            const QString &keyFieldName, const QVariant &keyValue);
    int dataSourceColumnCount(const QString &datasourceName);
    QString columnNameByIndex(const QString &datasourceName, int index);
    // Also turns alias keys into placeholder names, both when the SQL text is written and when
    // values are bound. The two must agree, so a change here affects every bound query.
    static QString extractFieldName(const QString &fieldName);

    // Group functions: the registry of creators and the functions made while rendering.
    void registerGroupFunctionCreator(const QString &functionName, GroupFunctionCreator *creator);
    QStringList groupFunctionNames() const;
    GroupFunction *addGroupFunction(const QString &functionName, const QString &expression,
                                    const QString &bandName, const QString &dataBandName);
    QList<GroupFunction *> groupFunctionsByBand(const QString &bandName) const;
    GroupFunction *groupFunction(const QString &functionName, const QString &expression,
                                 const QString &bandName) const;
    void clearGroupFunction();
    void clearGroupFunctionValues(const QString &bandName);
    QString addGroupFunctionExpression(const QString &expression);
    QString groupFunctionExpression(const QString &key) const;
    void clearGroupFunctionsExpressions();

    // Sets the mode handed to holders on invalidation, whether a preview binds missing values as
    // null, and whether a successful connect emits datasourcesChanged.
    void setDesignTime(bool value) { m_designTime = value; }
    bool isDesignTime() const { return m_designTime; }
    void setReportSettings(ReportSettings *settings) { m_reportSettings = settings; }
    ReportSettings *reportSettings() const { return m_reportSettings; }
    QString defaultDatabasePath() const { return m_defaultDatabasePath; }
    IDbCredentialsProvider *credentialsProvider() const { return m_credentialsProvider; }
    DataSourceModel *datasourcesModel() { return &m_datasourcesModel; }
    void updateDatasourceModel();
    bool hasChanges() const { return m_hasChanges; }
    void setHasChanges(bool value) { m_hasChanges = value; }
    bool modelNeedsUpdate() const { return m_modelNeedsUpdate; }

    // Has to accept an empty text: runPreviewQuery passes the model's error text even after a
    // success.
    void setLastError(const QString &text);
    void putError(const QString &text);
    QString lastError() const { return m_lastError; }
    QStringList errorsList() const { return m_errorsList; }
    // Leaves the last error in place; connectConnection clears both.
    void clearErrors() { m_errorsList.clear(); }

signals:
    void loadCollectionFinished(const QString &collectionName);
    void cleared();
    void datasourcesChanged();

private slots:
    // Updates the query and sub-query descriptors, then the holders, then Qt's registration, the
    // last for internal connections only. Names are compared without letter case, so renaming
    // "Main" also moves a query that refers to "main".
    void slotConnectionRenamed(const QString &oldName, const QString &newName);
    void slotQueryTextChanged(const QString &queryName, const QString &queryText);
    void slotVariableHasBeenAdded(const QString &variableName);
    void slotVariableHasBeenChanged(const QString &variableName);
    void slotCSVTextChanged(const QString &csvName, const QString &csvText);

private:
    RenderMode mode() const { return m_designTime ? RenderMode::DesignMode : RenderMode::RunMode; }
    void putHolder(const QString &name, std::unique_ptr<IDataSourceHolder> holder);
    void throwIfExists(const QString &name);
    void afterTemplateSourceAdded(bool isQuery);
    // Uses a unique connection, so connecting the same descriptor twice does not make the rename
    // slot run twice.
    void connectDescriptor(ConnectionDesc *descriptor);
    void connectDescriptor(QueryDesc *descriptor);
    void connectDescriptor(CSVDesc *descriptor);
    void connectDescriptor(ProxyDesc *descriptor);
    void connectDescriptor(ExcelDesc *descriptor);
    template <typename Descriptor>
    void addTemplateSource(std::vector<std::unique_ptr<Descriptor>> &descriptors,
                           std::unique_ptr<Descriptor> descriptor, const QString &name);
    template <typename Descriptor>
    void buildLoadedHolders(std::vector<std::unique_ptr<Descriptor>> &descriptors);
    void addLoadedVariables();
    std::unique_ptr<IDataSourceHolder> createHolder(QueryDesc *descriptor);
    std::unique_ptr<IDataSourceHolder> createHolder(SubQueryDesc *descriptor);
    std::unique_ptr<IDataSourceHolder> createHolder(ProxyDesc *descriptor);
    std::unique_ptr<IDataSourceHolder> createHolder(CSVDesc *descriptor);
    std::unique_ptr<IDataSourceHolder> createHolder(ExcelDesc *descriptor);
    void deleteHolder(const QString &key);
    // Catches ReportError for each connection so that one failure does not stop the rest. Repeated
    // messages are kept once. The last error speaks only for the latest attempt, so use
    // errorsList() after opening several.
    void openConnections(bool onlyAutoconnect);
    // Also returns false when the old connection was closed, in which case its registration is
    // simply dropped. A failed clone is unregistered again, but an existing registration under the
    // new name is left alone.
    bool moveRegistration(const QString &oldName, const QString &newName);
    // Covers the queries of all connections, not just the one opened. Proxies come last, so they
    // are filtered after the queries have been invalidated.
    void invalidateQueriesAfterConnect();

    // Each descriptor is allocated on its own, so pointers to it stay valid when the vector grows.
    std::vector<std::unique_ptr<ConnectionDesc>> m_connections;
    std::vector<std::unique_ptr<QueryDesc>> m_queries;
    std::vector<std::unique_ptr<SubQueryDesc>> m_subqueries;
    std::vector<std::unique_ptr<ProxyDesc>> m_proxies;
    std::vector<std::unique_ptr<VarDesc>> m_loadedVariables;
    std::vector<std::unique_ptr<CSVDesc>> m_csvs;
    std::vector<std::unique_ptr<ExcelDesc>> m_excels;
    QMultiMap<QString, GroupFunction *> m_groupFunctions; // owned
    std::map<QString, std::unique_ptr<GroupFunctionCreator>> m_groupFunctionCreators;
    VariablesHolder m_varHolder;     // system and template variables
    VariablesHolder m_userVarHolder; // variables set from outside
    QHash<QString, IDataSourceHolder *> m_datasources; // owned, by lower-cased name
    DataSourceModel m_datasourcesModel;
    QString m_lastError;
    QStringList m_errorsList;
    bool m_designTime = false;
    bool m_modelNeedsUpdate = false;
    QString m_defaultDatabasePath;
    ReportSettings *m_reportSettings = nullptr;
    QHash<QString, int> m_groupFunctionsExpressionsMap;
    QVector<QString> m_groupFunctionsExpressions;
    IDbCredentialsProvider *m_credentialsProvider = nullptr;
    QMap<QString, QVector<QString>> m_varToDataSource;
    bool m_hasChanges = false;
};

} // namespace Tabulon
