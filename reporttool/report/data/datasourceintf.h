#pragma once
// The interfaces through which everything that reads report data reaches it: a row cursor over
// named columns, the holder the data source manager files under a source's name, the variables
// container and the manager's outside face. The order of the virtual operations is part of the
// library's binary interface for hosts: keep it.

#include "basedesignintf.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

namespace Tabulon {

// The mode in which the data source manager asks its holders for data: while a report is being
// designed, or while it renders, previews or prints. Scoped, since the item modes of the object
// model already use the plain word DesignMode.
enum class RenderMode { DesignMode = 0, RunMode = 1 };

// A cursor over a table of named columns.
class IDataSource
{
public:
    virtual ~IDataSource() = default;
    virtual bool next() = 0;
    virtual bool hasNext() = 0;
    virtual bool prior() = 0;
    virtual void first() = 0;
    virtual void last() = 0;
    virtual bool bof() = 0;
    virtual bool eof() = 0;
    virtual QVariant data(const QString &columnName) = 0;
    virtual QVariant dataByRowIndex(const QString &columnName, int rowIndex, const QString &roleName) = 0;
    virtual QVariant dataByRowIndex(const QString &columnName, int rowIndex, int role) = 0;
    virtual QVariant dataByRowIndex(const QString &columnName, int rowIndex) = 0;
    virtual QVariant dataByKeyField(const QString &columnName, const QString &keyColumnName,
                                    const QVariant &keyValue) = 0;
    virtual int columnCount() = 0;
    virtual QString columnNameByIndex(int index) = 0;
    virtual QVariant headerData(const QString &columnName, const QString &roleName) = 0;
    virtual int columnIndexByName(const QString &name) = 0;
    virtual bool isInvalid() const = 0;
    virtual QString lastError() = 0;
    virtual QAbstractItemModel *model() = 0;
};

// What the manager files under a data source's name: it builds, keeps and refreshes the cursor and
// reports its errors.
class IDataSourceHolder
{
public:
    virtual ~IDataSourceHolder() = default;
    virtual IDataSource *dataSource(RenderMode mode = RenderMode::RunMode) = 0;
    virtual QString lastError() const = 0;
    virtual bool isInvalid() const = 0;
    virtual bool isOwned() const = 0;
    virtual bool isEditable() const = 0;
    virtual bool isRemovable() const = 0;
    virtual void invalidate(RenderMode mode, bool connectionClosing = false) = 0;
    virtual void update() = 0;
    virtual void clearErrors() = 0;
};

// Built in by the manager, set by the host, or declared in the template.
enum VariableKind { SystemVariable = 0, ReportVariable = 1, UserVariable = 2 };

namespace Enums {
enum VariableDataType { Undefined = 0, String, Bool, Int, Real, Date, Time, DateTime };
}

// Named values of a report.
class IVariablesContainer
{
public:
    virtual ~IVariablesContainer() = default;
    virtual void addVariable(const QString &name, const QVariant &value, VariableKind kind = UserVariable,
                             RenderPass pass = FirstPass) = 0;
    virtual void deleteVariable(const QString &name) = 0;
    virtual void changeVariable(const QString &name, const QVariant &value) = 0;
    virtual void clearUserVariables() = 0;
    virtual QVariant variable(const QString &name) = 0;
    virtual VariableKind variableType(const QString &name) = 0;
    virtual RenderPass variablePass(const QString &name) = 0;
    virtual bool containsVariable(const QString &name) = 0;
    virtual QStringList variableNames() = 0;
    virtual bool variableIsMandatory(const QString &name) = 0;
    virtual void setVariableMandatory(const QString &name, bool value) = 0;
    // An Enums::VariableDataType value; an int, as the manager's outside face gives it.
    virtual int variableDataType(const QString &name) = 0;
    virtual void setVariableDataType(const QString &name, Enums::VariableDataType type) = 0;
};

class CallbackDatasource;

// A host's store of database logins, asked for connections whose template keeps no credentials.
class IDbCredentialsProvider
{
public:
    virtual ~IDbCredentialsProvider() = default;
    virtual QString getUserName(const QString &connectionName) = 0;
    virtual QString getPassword(const QString &connectionName) = 0;
};

// The manager as hosts see it (the template manager registers its sheet through it).
class IDataSourceManager
{
public:
    virtual ~IDataSourceManager() = default;
    virtual void setReportVariable(const QString &name, const QVariant &value) = 0;
    virtual void setDefaultDatabasePath(const QString &path) = 0;
    virtual void deleteVariable(const QString &name) = 0;
    virtual bool containsVariable(const QString &name) = 0;
    virtual QVariant variable(const QString &name) = 0;
    virtual bool addModel(const QString &name, QAbstractItemModel *model, bool owned) = 0;
    virtual void addCSV(const QString &name, const QString &csvText, const QString &separator,
                        bool firstRowIsHeader) = 0;
    virtual void addExcel(const QString &name, const QString &filePath, const QString &sheetName,
                          bool firstRowIsHeader) = 0;
    virtual void removeDatasource(const QString &name) = 0;
    virtual bool containsDatasource(const QString &name) = 0;
    virtual void clearUserVariables() = 0;
    virtual CallbackDatasource *createCallbackDatasource(const QString &name) = 0;
    virtual void setCredentialsProvider(IDbCredentialsProvider *provider) = 0;
    virtual QStringList variableNames() = 0;
    virtual bool variableIsMandatory(const QString &name) = 0;
    virtual int variableDataType(const QString &name) = 0;
    virtual bool variableIsSystem(const QString &name) = 0;
    virtual IDataSource *dataSource(const QString &name) = 0;
    virtual IDataSourceHolder *dataSourceHolder(const QString &name) = 0;
};

} // namespace Tabulon

#include <QtPlugin>
Q_DECLARE_INTERFACE(Tabulon::IVariablesContainer, "IVariablesContainer")
Q_DECLARE_INTERFACE(Tabulon::IDataSourceManager, "IDataSourceManager")
