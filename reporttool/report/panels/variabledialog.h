#pragma once
// The dialog that creates or changes one report variable through the report's variables container.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;

namespace Tabulon {
class IVariablesContainer;
}

class TBVariableDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TBVariableDialog(QWidget *parent = nullptr);
    void setVariableContainer(Tabulon::IVariablesContainer *container) { m_variablesContainer = container; }
    // Switches to change mode for the variable of that name.
    void setVariableName(const QString &name);

signals:
    void signalVariableAccepted(const QString &variable);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Form
    {
        QLineEdit *leName;
        QPlainTextEdit *leValue;
        QComboBox *cbbType;
        QCheckBox *cbbMandatory;
        QDialogButtonBox *buttonBox;
    };
    void storeVariable(const QString &name, const QString &value);

    Form m_form;
    QString m_variableName;
    Tabulon::IVariablesContainer *m_variablesContainer = nullptr;
    bool m_changeMode = false;
    QString m_oldVariableName;
};
