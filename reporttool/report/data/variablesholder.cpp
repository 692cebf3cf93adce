/*
 * Keeps variables in a map that owns one descriptor per name and, beside it, a list of those added
 * as UserVariable. Both hold the same pointers, so an entry has to leave both before it is
 * deleted. Adding a name that is taken throws, as does changing an unknown one or asking its type
 * or pass; the other calls answer an unknown name with a default or do nothing.
 */
#include "variablesholder.h"

#include "reporthelpers.h"

namespace Tabulon {

namespace {

// The ending is translated here, so callers pass the bare literal, marked with QT_TR_NOOP for the
// translation tools.
ReportError variableError(const QString &name, const char *ending)
{
    return ReportError(VariablesHolder::tr("variable with name ") + name + VariablesHolder::tr(ending));
}

} // namespace

VariablesHolder::VariablesHolder(QObject *parent) : QObject(parent) {}

VariablesHolder::~VariablesHolder()
{
    qDeleteAll(m_variables);
}

void VariablesHolder::addVariable(const QString &name, const QVariant &value, VariableKind kind, RenderPass pass)
{
    // Checked before anything is allocated, so a refused add leaves the store as it was and emits
    // nothing.
    if (m_variables.contains(name))
        throw variableError(name, QT_TR_NOOP(" already exists!"));
    auto *variable = new VarDesc;
    variable->setName(name);
    variable->setValue(value);
    variable->setVarType(kind);
    variable->setRenderPass(pass);
    m_variables.insert(name, variable);
    if (kind == UserVariable)
        m_userVariables.append(variable);
    emit variableHasBeenAdded(name);
}

void VariablesHolder::remove(VarDesc *variable)
{
    // Does nothing for a variable of another kind. The next line still reads the name from the
    // descriptor, so the delete comes last.
    m_userVariables.removeOne(variable);
    m_variables.remove(variable->name());
    delete variable;
}

void VariablesHolder::deleteVariable(const QString &name)
{
    VarDesc *variable = m_variables.value(name);
    if (!variable)
        return;
    remove(variable);
    emit variableHasBennDeleted(name);
}

VarDesc *VariablesHolder::existing(const QString &name) const
{
    VarDesc *variable = m_variables.value(name);
    if (!variable)
        throw variableError(name, QT_TR_NOOP(" does not exists!"));
    return variable;
}

void VariablesHolder::changeVariable(const QString &name, const QVariant &value)
{
    existing(name)->setValue(value);
    emit variableHasBeenChanged(name);
}

void VariablesHolder::clearUserVariables()
{
    // values() returns a copy, so remove() can take entries out of the map during the loop.
    for (VarDesc *variable : m_variables.values()) {
        if (variable->varType() == ReportVariable || variable->varType() == UserVariable)
            remove(variable);
    }
}

QVariant VariablesHolder::variable(const QString &name)
{
    VarDesc *variable = m_variables.value(name);
    // containsVariable tells an unknown name from a variable that holds an invalid value.
    return variable ? variable->value() : QVariant();
}

VariableKind VariablesHolder::variableType(const QString &name)
{
    return existing(name)->varType();
}

RenderPass VariablesHolder::variablePass(const QString &name)
{
    return existing(name)->renderPass();
}

bool VariablesHolder::containsVariable(const QString &name)
{
    return m_variables.contains(name);
}

QStringList VariablesHolder::variableNames()
{
    return m_variables.keys();
}

bool VariablesHolder::variableIsMandatory(const QString &name)
{
    VarDesc *variable = m_variables.value(name);
    return variable && variable->isMandatory();
}

void VariablesHolder::setVariableMandatory(const QString &name, bool value)
{
    if (VarDesc *variable = m_variables.value(name))
        variable->setMandatory(value);
}

int VariablesHolder::variableDataType(const QString &name)
{
    VarDesc *variable = m_variables.value(name);
    return variable ? variable->dataType() : Enums::Undefined;
}

void VariablesHolder::setVariableDataType(const QString &name, Enums::VariableDataType type)
{
    if (VarDesc *variable = m_variables.value(name))
        variable->setDataType(type);
}

} // namespace Tabulon
