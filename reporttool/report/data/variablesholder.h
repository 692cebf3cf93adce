#pragma once
// One store of report variables by exact name; the data source manager keeps two of them (the
// system and template variables, and the variables set from outside) and answers through both.

#include "datadescriptors.h"
#include "datasourceintf.h"

#include <QList>
#include <QMap>
#include <QObject>

namespace Tabulon {

class VariablesHolder : public QObject, public IVariablesContainer
{
    Q_OBJECT
public:
    explicit VariablesHolder(QObject *parent = nullptr);
    ~VariablesHolder() override;

    void addVariable(const QString &name, const QVariant &value, VariableKind kind = UserVariable,
                     RenderPass pass = FirstPass) override;
    void deleteVariable(const QString &name) override;
    void changeVariable(const QString &name, const QVariant &value) override;
    void clearUserVariables() override;
    QVariant variable(const QString &name) override;
    VariableKind variableType(const QString &name) override;
    RenderPass variablePass(const QString &name) override;
    bool containsVariable(const QString &name) override;
    QStringList variableNames() override;
    bool variableIsMandatory(const QString &name) override;
    void setVariableMandatory(const QString &name, bool value) override;
    int variableDataType(const QString &name) override;
    void setVariableDataType(const QString &name, Enums::VariableDataType type) override;

    int userVariablesCount() const { return m_userVariables.size(); }
    VarDesc *userVariableAt(int index) const { return m_userVariables.value(index); }
    VarDesc *variableByName(const QString &name) const { return m_variables.value(name); }

signals:
    void variableHasBeenAdded(const QString &variableName);
    void variableHasBeenChanged(const QString &variableName);
    void variableHasBennDeleted(const QString &variableName);

private:
    VarDesc *existing(const QString &name) const;
    void remove(VarDesc *variable);

    QMap<QString, VarDesc *> m_variables; // owns the descriptors
    QList<VarDesc *> m_userVariables;     // the UserVariable entries in the order they came
};

} // namespace Tabulon
