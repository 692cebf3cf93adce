#pragma once
// The template's variables and those set from outside as they stand, to be put back so: a render
// leaves them as it found them (a variable its scripts added goes again), so that every render,
// and the next, counts from the same values and the template keeps the values it was given.

#include "datasourcemanager.h"

#include <QMap>
#include <QVariant>

namespace Tabulon {

class VariablesSnapshot
{
public:
    VariablesSnapshot() = default;
    explicit VariablesSnapshot(DataSourceManager *manager) : m_manager(manager)
    {
        if (!manager)
            return;
        for (const QString &name : manager->variableNames()) {
            if (manager->variableType(name) == UserVariable)
                m_own.insert(name, manager->variable(name));
        }
        for (const QString &name : manager->userVariableNames())
            m_outside.insert(name, manager->variable(name));
    }

    void restore() const
    {
        if (!m_manager)
            return;
        for (const QString &name : m_manager->userVariableNames()) {
            if (!m_outside.contains(name) && !m_own.contains(name))
                m_manager->deleteVariable(name);
        }
        for (const QMap<QString, QVariant> *values : {&m_own, &m_outside}) {
            for (auto it = values->constBegin(); it != values->constEnd(); ++it) {
                if (m_manager->containsVariable(it.key()) && m_manager->variable(it.key()) != it.value())
                    m_manager->changeVariable(it.key(), it.value());
            }
        }
    }

private:
    DataSourceManager *m_manager = nullptr;
    QMap<QString, QVariant> m_own;
    QMap<QString, QVariant> m_outside;
};

} // namespace Tabulon
