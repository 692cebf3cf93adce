#pragma once
// Stands in for the script engine manager until scripting lands: one instance for the process,
// bound to a data-source manager, that puts the current value of each $D{source.field} into a text
// and leaves variables and scripts as they are (a script expression evaluates to nothing).

#include "basedesignintf.h"
#include "datasourcemanager.h"

#include <QRegularExpression>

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
    QString substituteFieldReferences(const QString &text, int, QVariant &value, QObject *)
    {
        static const QRegularExpression field(QStringLiteral(R"(\$D\{([^.}]+)\.([^}]+)\})"));
        if (!m_dataManager)
            return text;
        QString result;
        int from = 0;
        auto matches = field.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            IDataSource *source = m_dataManager->dataSource(match.captured(1));
            value = source ? source->data(match.captured(2)) : QVariant();
            result += text.mid(from, match.capturedStart() - from) + value.toString();
            from = match.capturedEnd();
        }
        return result + text.mid(from);
    }
    QString evaluateScriptReferences(const QString &text, QVariant &, QObject *) { return text; }
    // No script runs yet: every script block counts as failed.
    QVariant evaluateScriptExpression(const QString &) { return QVariant(); }
    QString substituteVariableReferences(const QString &text, RenderPass, int, QVariant &)
    {
        return text;
    }

private:
    DataSourceManager *m_dataManager = nullptr;
};

} // namespace Tabulon
