// The variable dialog over a report's real variables (the data-source manager): the type list,
// adding, changing and renaming, and a rename onto a taken name, which must lose nothing.
#include "datasourcemanager.h"
#include "panelfixtures.h"
#include "testprompter.h"
#include "variabledialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Tabulon;
using vorn::PromptKind;
using vorn::TestPrompter;

namespace {

using PanelFixtures::child;

// Clicks the button itself instead of calling accept(), so the tests also cover the way from the
// button to the dialog. A disabled button ignores click().
void pressOk(TBVariableDialog &dialog)
{
    child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every row
// starts again from the same two variables, whatever the row before renamed or added.
class TestVariableDialog : public QObject
{
    Q_OBJECT

private:
    // Dialogs get this as a raw pointer. They are locals of the test functions, so they are gone
    // before cleanup() deletes the manager.
    std::unique_ptr<DataSourceManager> m_manager;

    // "kept" differs in value, mandatory flag and data type from what accept() enters, so a lost
    // or overwritten attribute shows up. "other" supplies the name that is already taken.
    void addKept()
    {
        m_manager->addVariable(QStringLiteral("kept"), QStringLiteral("old value"), UserVariable, FirstPass);
        m_manager->setVariableMandatory(QStringLiteral("kept"), true);
        m_manager->setVariableDataType(QStringLiteral("kept"), Enums::Int);
        m_manager->addVariable(QStringLiteral("other"), QStringLiteral("x"), UserVariable, FirstPass);
    }

private slots:
    void init()
    {
        m_manager = std::make_unique<DataSourceManager>();
        addKept();
    }
    void cleanup() { m_manager.reset(); }

    void typeList()
    {
        TBVariableDialog dialog;
        auto *types = child<QComboBox>(&dialog, "cbbType");
        QStringList keys;
        for (int i = 0; i < types->count(); ++i)
            keys << types->itemText(i);
        // The order counts too: accept() compares a variable's data type with the index of its
        // entry here, for example 5 for "Date".
        QCOMPARE(keys, QStringList({"Undefined", "String", "Bool", "Int", "Real", "Date", "Time", "DateTime"}));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Variable"));
    }

    // The form shows the variable being changed.
    void showsVariable()
    {
        TBVariableDialog dialog;
        dialog.setVariableContainer(m_manager.get());
        // Only the name is handed over; value, type and mandatory flag have to come from the
        // container.
        dialog.setVariableName(QStringLiteral("kept"));
        dialog.show();
        QCOMPARE(child<QLineEdit>(&dialog, "leName")->text(), QStringLiteral("kept"));
        QCOMPARE(child<QPlainTextEdit>(&dialog, "leValue")->toPlainText(), QStringLiteral("old value"));
        QCOMPARE(child<QComboBox>(&dialog, "cbbType")->currentText(), QStringLiteral("Int"));
        QVERIFY(child<QCheckBox>(&dialog, "cbbMandatory")->isChecked());
    }

    // "names" holds the user variables expected afterwards, in any order, since accept() sorts
    // both sides.
    void accept_data()
    {
        QTest::addColumn<QString>("edited"); // empty: adding
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::addColumn<QStringList>("names");
        QTest::newRow("add") << QString() << "fresh" << "Date" << QString()
                             << QStringList({"kept", "other", "fresh"});
        QTest::newRow("add a taken name") << QString() << "other" << "Date"
                                          << "variable with name other already exists!"
                                          << QStringList({"kept", "other"});
        // The unchanged name is in the container already, but it is the variable's own and must
        // not be refused as taken.
        QTest::newRow("change") << "kept" << "kept" << "Real" << QString() << QStringList({"kept", "other"});
        QTest::newRow("rename") << "kept" << "renamed" << "Date" << QString()
                                << QStringList({"other", "renamed"});
        QTest::newRow("rename onto a taken name") << "kept" << "other" << "Date"
                                                  << "variable with name other already exists!"
                                                  << QStringList({"kept", "other"});
    }
    void accept()
    {
        QFETCH(QString, edited);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, error);
        QFETCH(QStringList, names);
        TestPrompter prompter;
        TBVariableDialog dialog;
        // A spy records only what is emitted after its creation, so it has to exist before Ok is
        // pressed.
        QSignalSpy accepted(&dialog, &TBVariableDialog::signalVariableAccepted);
        dialog.setVariableContainer(m_manager.get());
        // Adding differs from changing only in that setVariableName() is not called.
        if (!edited.isEmpty())
            dialog.setVariableName(edited);
        dialog.show();
        // Entered after show(), when a variable being changed has its stored values in the form,
        // so the input replaces them.
        child<QLineEdit>(&dialog, "leName")->setText(name);
        child<QPlainTextEdit>(&dialog, "leValue")->setPlainText(QStringLiteral("typed"));
        child<QComboBox>(&dialog, "cbbType")->setCurrentText(type);
        child<QCheckBox>(&dialog, "cbbMandatory")->setChecked(false);
        pressOk(dialog);

        QStringList have;
        for (const QString &variable : m_manager->variableNames()) {
            // Names of other variable types are left out, so the expected lists need only the
            // test's own variables.
            if (m_manager->variableType(variable) == UserVariable)
                have << variable;
        }
        have.sort();
        names.sort();
        QCOMPARE(have, names);
        // A refusal gives exactly one message, keeps the dialog open and emits no signal.
        if (!error.isEmpty()) {
            QCOMPARE(prompter.prompts().size(), 1);
            QCOMPARE(prompter.prompts().first().kind, PromptKind::Info);
            QCOMPARE(prompter.prompts().first().title, QStringLiteral("Attention"));
            QCOMPARE(prompter.prompts().first().text, error);
            QVERIFY(dialog.isVisible());
            QCOMPARE(accepted.count(), 0);
            // Nothing of the refused variable was lost or overwritten.
            QCOMPARE(m_manager->variable(QStringLiteral("kept")).toString(), QStringLiteral("old value"));
            QVERIFY(m_manager->variableIsMandatory(QStringLiteral("kept")));
            QCOMPARE(m_manager->variableDataType(QStringLiteral("kept")), int(Enums::Int));
            QCOMPARE(m_manager->variable(QStringLiteral("other")).toString(), QStringLiteral("x"));
            return;
        }
        QVERIFY(prompter.prompts().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(accepted.count(), 1);
        // After a rename the signal carries the new name, "renamed" and not "kept".
        QCOMPARE(accepted.first().first().toString(), name);
        // "typed" is neither a date nor a number, yet it must be stored unchanged under the types
        // Date and Real.
        QCOMPARE(m_manager->variable(name), QVariant(QStringLiteral("typed")));
        QCOMPARE(m_manager->variablePass(name), FirstPass);
        QVERIFY(!m_manager->variableIsMandatory(name));
        // The stored type number must equal the entry's index: 5 for "Date", 4 for "Real".
        QCOMPARE(m_manager->variableDataType(name), child<QComboBox>(&dialog, "cbbType")->findText(type));
    }

    // No container or no name: Ok does nothing and says nothing.
    void acceptWithoutInput()
    {
        TestPrompter prompter;
        for (bool withContainer : {false, true}) {
            TBVariableDialog dialog;
            if (withContainer)
                dialog.setVariableContainer(m_manager.get());
            dialog.show();
            // Each round lacks just one thing: first the container, with "n" as the name, then the
            // name, with the container set.
            child<QLineEdit>(&dialog, "leName")->setText(withContainer ? QString() : QStringLiteral("n"));
            pressOk(dialog);
            QVERIFY(dialog.isVisible());
        }
        QVERIFY(prompter.prompts().isEmpty());
        QCOMPARE(m_manager->variableNames().contains(QStringLiteral("n")), false);
    }
};

// Supplies main() with the application object that widgets need.
QTEST_MAIN(TestVariableDialog)
#include "tst_variabledialog.moc"
