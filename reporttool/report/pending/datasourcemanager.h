#pragma once
// Stands in for the report's data sources until they land: a manager with no data sources and no
// variables that keeps the errors it is given.

#include "basedesignintf.h"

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
    void setReportVariable(const QString &, const QVariant &) {}
    bool containsDatasource(const QString &) const { return false; }
    IDataSource *dataSource(const QString &) const { return nullptr; }

private:
    QStringList m_errors;
};

class ScriptFunctionsManager
{
public:
    QVariant line(const QString &) const { return QVariant(); }
};

} // namespace Tabulon
