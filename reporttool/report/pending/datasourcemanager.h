#pragma once
// Stands in for the report's data sources until they land: a manager that keeps the errors it is
// given, the report variables set on it and the data sources handed to it (not owned).

#include "basedesignintf.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

namespace Tabulon {

class IDataSource
{
public:
    virtual ~IDataSource() = default;
    virtual bool first() { return false; }
    virtual bool next() { return false; }
    virtual bool eof() const { return true; }
    virtual int columnIndexByName(const QString &) const { return -1; }
    virtual QVariant data(const QString &) const { return QVariant(); }
};

class IVariablesContainer
{
public:
    virtual ~IVariablesContainer() = default;
    virtual QVariant variable(const QString &) const { return QVariant(); }
};

class DataSourceManager : public IVariablesContainer
{
public:
    void putError(const QString &text)
    {
        if (!m_errors.contains(text))
            m_errors.append(text);
    }
    QStringList errorsList() const { return m_errors; }
    QStringList variableNamesForPass(RenderPass) const { return {}; }
    void setReportVariable(const QString &name, const QVariant &value) { m_variables[name] = value; }
    QVariant variable(const QString &name) const override { return m_variables.value(name); }
    void addDataSource(const QString &name, IDataSource *source) { m_sources[name.toLower()] = source; }
    bool containsDatasource(const QString &name) const { return m_sources.contains(name.toLower()); }
    IDataSource *dataSource(const QString &name) const { return m_sources.value(name.toLower()); }

private:
    QStringList m_errors;
    QMap<QString, QVariant> m_variables;
    QMap<QString, IDataSource *> m_sources;
};

class ScriptFunctionsManager
{
public:
    QVariant line(const QString &) const { return QVariant(); }
};

} // namespace Tabulon
