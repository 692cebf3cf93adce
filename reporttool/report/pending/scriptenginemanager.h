#pragma once
// Stands in for the script engine manager until scripting lands: one instance for the process,
// bound to a data-source manager, that leaves every text as it is.

#include "basedesignintf.h"

#include <QString>
#include <QVariant>

namespace Tabulon {

class DataSourceManager;

class ScriptEngineManager
{
public:
    static ScriptEngineManager &instance()
    {
        static ScriptEngineManager manager;
        return manager;
    }
    DataSourceManager *dataManager() const { return m_dataManager; }
    void setDataManager(DataSourceManager *manager) { m_dataManager = manager; }
    QString substituteFieldReferences(const QString &text, int, QVariant &, QObject *) { return text; }
    QString evaluateScriptReferences(const QString &text, QVariant &, QObject *) { return text; }
    QString substituteVariableReferences(const QString &text, RenderPass, int, QVariant &)
    {
        return text;
    }

private:
    DataSourceManager *m_dataManager = nullptr;
};

} // namespace Tabulon
