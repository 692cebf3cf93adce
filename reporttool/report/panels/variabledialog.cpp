/*
 * Creates or changes one report variable in a variables container. Without setVariableName() the
 * dialog adds a new variable; with it, the dialog changes or renames the named one. showEvent()
 * fills the fields from the container, so the container and the name must be set before the dialog
 * is shown. accept() stores name and value through storeVariable(), then the mandatory flag and
 * type, and closes only if none of this raised a ReportError.
 */
#include "variabledialog.h"

#include "datasourceintf.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Tabulon;

namespace {

// The keys of Enums::VariableDataType in value order, shown translated.
const char *const dataTypeKeys[] = {
    QT_TRANSLATE_NOOP("TBVariableDialog", "Undefined"), QT_TRANSLATE_NOOP("TBVariableDialog", "String"),
    QT_TRANSLATE_NOOP("TBVariableDialog", "Bool"),      QT_TRANSLATE_NOOP("TBVariableDialog", "Int"),
    QT_TRANSLATE_NOOP("TBVariableDialog", "Real"),      QT_TRANSLATE_NOOP("TBVariableDialog", "Date"),
    QT_TRANSLATE_NOOP("TBVariableDialog", "Time"),      QT_TRANSLATE_NOOP("TBVariableDialog", "DateTime")};

} // namespace

TBVariableDialog::TBVariableDialog(QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Variable"));
    setWindowIcon(QIcon(QStringLiteral(":/databrowser/images/value")));
    resize(328, 222);

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    m_form.leName = new QLineEdit(this);
    m_form.leName->setObjectName(QStringLiteral("leName"));
    m_form.leValue = new QPlainTextEdit(this);
    m_form.leValue->setObjectName(QStringLiteral("leValue"));
    m_form.cbbType = new QComboBox(this);
    m_form.cbbType->setObjectName(QStringLiteral("cbbType"));
    grid->addWidget(new QLabel(tr("Name"), this), 0, 0);
    grid->addWidget(m_form.leName, 0, 1);
    grid->addWidget(new QLabel(tr("Value"), this), 1, 0);
    grid->addWidget(m_form.leValue, 1, 1);
    grid->addWidget(new QLabel(tr("Type"), this), 2, 0);
    grid->addWidget(m_form.cbbType, 2, 1);
    m_form.cbbMandatory = new QCheckBox(tr("Mandatory"), this);
    m_form.cbbMandatory->setObjectName(QStringLiteral("cbbMandatory"));
    layout->addWidget(m_form.cbbMandatory);
    m_form.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                            Qt::Horizontal, this);
    m_form.buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_form.buttonBox);
    connect(m_form.buttonBox, &QDialogButtonBox::accepted, this, &TBVariableDialog::accept);
    connect(m_form.buttonBox, &QDialogButtonBox::rejected, this, &TBVariableDialog::reject);

    // The position in the list is the type's value: "Int" is entry 3. showEvent() and accept()
    // convert between the two without a table, so the entries must not be sorted or filtered.
    for (const char *key : dataTypeKeys)
        m_form.cbbType->addItem(tr(key));
}

void TBVariableDialog::setVariableName(const QString &name)
{
    m_variableName = name;
    // Kept apart from the name field so that storeVariable() can tell a rename from a plain change
    // of value.
    m_oldVariableName = name;
    m_changeMode = true;
}

void TBVariableDialog::showEvent(QShowEvent *event)
{
    m_form.leName->setText(m_variableName);
    // A name the container does not know fills only the name field. As this runs on each show,
    // showing the dialog again replaces unsaved edits of a known variable with the stored values.
    if (!m_variableName.isEmpty() && m_variablesContainer
        && m_variablesContainer->containsVariable(m_variableName)) {
        m_form.leValue->setPlainText(m_variablesContainer->variable(m_variableName).toString());
        m_form.cbbType->setCurrentIndex(m_variablesContainer->variableDataType(m_variableName));
        m_form.cbbMandatory->setChecked(m_variablesContainer->variableIsMandatory(m_variableName));
    }
    QDialog::showEvent(event);
}

void TBVariableDialog::storeVariable(const QString &name, const QString &value)
{
    // Same name: the variable is changed in place, neither deleted nor added again.
    if (m_changeMode && name == m_oldVariableName) {
        m_variablesContainer->changeVariable(m_oldVariableName, value);
        return;
    }
    if (m_changeMode) {
        // The old variable goes only once the new name is known to be free, so a refused rename
        // loses nothing.
        if (m_variablesContainer->containsVariable(name))
            throw ReportError(tr("variable with name ") + name + tr(" already exists!"));
        m_variablesContainer->deleteVariable(m_oldVariableName);
    }
    // Reached for a new variable and for a rename. Renaming "a" to "b" deletes "a" and adds "b"
    // with only name and value; accept() then sets its flag and type.
    m_variablesContainer->addVariable(name, value, UserVariable, FirstPass);
}

void TBVariableDialog::accept()
{
    const QString name = m_form.leName->text();
    // The dialog stays open without a message when the name is empty or no container is set.
    // storeVariable() relies on this check and uses the container unconditionally.
    if (!m_variablesContainer || name.isEmpty())
        return;
    try {
        // Must come first: after a new entry or a rename, the flag and type below refer to a
        // variable that exists only from here on.
        storeVariable(name, m_form.leValue->toPlainText());
        m_variablesContainer->setVariableMandatory(name, m_form.cbbMandatory->isChecked());
        m_variablesContainer->setVariableDataType(
            name, static_cast<Enums::VariableDataType>(m_form.cbbType->currentIndex()));
        // Sent once everything is stored, so a receiver can read the finished variable from the
        // container.
        emit signalVariableAccepted(name);
        QDialog::accept();
    } catch (const ReportError &error) {
        // The dialog is not closed here, so after a refused name the user can correct the input
        // and try again.
        Dialogs::critical(this, tr("Attention"), QString::fromUtf8(error.what()));
    }
}
