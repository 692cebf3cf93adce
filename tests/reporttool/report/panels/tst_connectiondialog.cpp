// The connection dialog over a report's real data-source manager: SQLite files made in the test's
// folder are opened for real to check, add and change connections; every box and file dialog is
// answered through the test prompter.
#include "connectiondialog.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "reporthelpers.h"
#include "panelfixtures.h"
#include "testprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Tabulon;
using vorn::PromptKind;
using vorn::TestPrompter;

namespace {

// The data browser's part of the bargain, done by a real manager.
class ManagerController : public IConnectionController
{
public:
    void addConnectionDesc(ConnectionDesc *connection) override { manager.addConnection(connection); }
    // Counts the calls, so a test can tell a change from an add and prove that a refused dialog
    // reported nothing. The descriptor is already in the manager here; an auto-connecting one is
    // connected again with its new settings.
    void changeConnectionDesc(ConnectionDesc *connection) override
    {
        ++changes;
        if (connection->autoconnect())
            manager.connectConnection(connection);
    }
    bool checkConnectionDesc(ConnectionDesc *connection) override
    {
        return manager.checkConnectionDesc(connection);
    }
    // The default connection counts as taken if either Qt's global registry or the report's
    // manager has it; defaultConnectionBox goes through both cases.
    bool containsDefaultConnection() override
    {
        return QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))
            || manager.connectionByName(QLatin1String(QSqlDatabase::defaultConnection));
    }
    QString lastError() const override { return manager.lastError(); }
    // Leaves the edited descriptor itself out of the search, so keeping a name is no clash. While
    // changing first, the name "first" gives false and "second" gives true.
    bool containsConnection(const QString &name, const ConnectionDesc *except) override
    {
        const ConnectionDesc *found = manager.connectionByName(name);
        return found && found != except;
    }

    // Public, so that tests can set up connections and look at the result without going through
    // the dialog.
    DataSourceManager manager;
    int changes = 0;
};

using PanelFixtures::child;
using PanelFixtures::sqliteConnection;

// Sets the whole text at once, replacing what was there; no key events are sent.
void type(QWidget *dialog, const char *edit, const QString &text)
{
    child<QLineEdit>(dialog, edit)->setText(text);
}

// A real mouse click at the button's centre, so a disabled button would not react.
void press(QWidget *dialog, const char *button)
{
    QTest::mouseClick(child<QAbstractButton>(dialog, button), Qt::LeftButton);
}

} // namespace

class TestConnectionDialog : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the database file is shared by all tests; the folder is
    // removed with it.
    QTemporaryDir m_dir;
    // Made anew for each test and data row, so added connections and the change count do not carry
    // over.
    std::unique_ptr<ManagerController> m_controller;

    QString goodDatabase() const { return m_dir.filePath(QStringLiteral("good.db")); }
    // SQLite makes a missing file but not a missing folder.
    QString badDatabase() const { return m_dir.filePath(QStringLiteral("missing/bad.db")); }

    // A shown dialog; null descriptor adds.
    ConnectionDialog *open(ConnectionDesc *connection = nullptr)
    {
        auto *dialog = new ConnectionDialog(m_controller.get(), connection);
        dialog->show();
        return dialog;
    }
    // Fills the three fields a SQLite connection needs and leaves the rest of the form as the
    // dialog set it up. The driver is chosen by its text, so the QSQLITE plugin must be in the
    // list.
    void fillSqlite(QWidget *dialog, const QString &name, const QString &database)
    {
        type(dialog, "leConnectionName", name);
        auto *drivers = child<QComboBox>(dialog, "cbbDrivers");
        drivers->setCurrentIndex(drivers->findText(QStringLiteral("QSQLITE")));
        type(dialog, "leDataBase", database);
    }

private slots:
    void initTestCase()
    {
        // If anything here fails, Qt Test runs none of the test functions, so they can rely on the
        // database file.
        QVERIFY(m_dir.isValid());
        {
            // The inner block ends the lives of the handle and the query before removeDatabase; Qt
            // warns that the connection is still in use if a copy is left.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            database.setDatabaseName(goodDatabase());
            QVERIFY(database.open());
            // Creating a table makes SQLite write a real database to the file.
            QVERIFY(QSqlQuery(database).exec(QStringLiteral("CREATE TABLE t(x INTEGER)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }
    void init()
    {
        // The starting state the tests count on: two connections, first and second, both on the
        // good file.
        m_controller = std::make_unique<ManagerController>();
        m_controller->manager.addConnection(sqliteConnection(QStringLiteral("first"), goodDatabase()));
        m_controller->manager.addConnection(sqliteConnection(QStringLiteral("second"), goodDatabase()));
    }
    void cleanup()
    {
        m_controller.reset();
        // Qt's registry is global and outlives the controller, so the name that nameChecks
        // registers is taken out here. For tests that did not register it the call does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("registered"));
    }

    void nameChecks_data()
    {
        QTest::addColumn<QString>("edited"); // the connection changed; empty: a new one
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::newRow("empty name") << QString() << QString() << "Connection Name is empty";
        QTest::newRow("empty name when changing") << "first" << QString() << "Connection Name is empty";
        // A name known to Qt's registry alone blocks adding but not changing, as the next row
        // shows. The texts are compared exactly, including the trailing space.
        QTest::newRow("registered with Qt, adding")
            << QString() << "registered" << "Connection with name registered already exists! ";
        QTest::newRow("registered with Qt, changing") << "first" << "registered" << QString();
        QTest::newRow("new name") << QString() << "third" << QString();
        QTest::newRow("kept name when changing") << "first" << "first" << QString();
        QTest::newRow("renamed onto another connection")
            << "first" << "second" << "Connection with name second already exists! ";
        // Adding a name the report already has gives a text with the name in quotes, unlike the
        // two clashes above.
        QTest::newRow("report connection, adding")
            << QString() << "second" << "Connection with name \"second\" already exists!";
    }
    void nameChecks()
    {
        QFETCH(QString, edited);
        QFETCH(QString, name);
        QFETCH(QString, error);
        // Registered for every row, though it matters just to those that use this name. It is not
        // in the manager, which separates the check against Qt from the check against the report.
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("registered"));
        TestPrompter prompter;
        ConnectionDesc *connection = edited.isEmpty() ? nullptr : m_controller->manager.connectionByName(edited);
        QPointer<ConnectionDialog> dialog = open(connection);
        fillSqlite(dialog, name, goodDatabase());
        press(dialog, "pbOk");
        // A deleteLater is carried out by an event loop, and none runs here. Delivering the
        // deferred deletes by hand lets the QPointer show whether the dialog closed for good.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const int before = 2;
        if (error.isEmpty()) {
            QVERIFY(prompter.prompts().isEmpty());
            QVERIFY(dialog.isNull());
            QVERIFY(m_controller->manager.connectionByName(name));
            // Adding raises the count to 3; changing keeps it at 2, even under a new name, as when
            // first becomes registered.
            QCOMPARE(m_controller->manager.connectionNames().size(), before + (edited.isEmpty() ? 1 : 0));
            QCOMPARE(m_controller->changes, edited.isEmpty() ? 0 : 1);
            return;
        }
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().kind, PromptKind::Info);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QCOMPARE(prompter.prompts().first().text, error);
        // The dialog stays with its input and the report is as it was.
        QVERIFY(!dialog.isNull());
        QCOMPARE(child<QLineEdit>(dialog, "leConnectionName")->text(), name);
        QCOMPARE(m_controller->manager.connectionNames(), QStringList({"first", "second"}));
        QCOMPARE(m_controller->changes, 0);
        // A refused dialog is still alive and has no parent to delete it.
        delete dialog;
    }

    void autoConnect_data()
    {
        QTest::addColumn<bool>("good");
        QTest::addColumn<bool>("autoconnect");
        QTest::newRow("good, auto connect") << true << true;
        // The same bad path is refused with auto connect and accepted without it, because a
        // connection that is not opened on saving cannot fail yet.
        QTest::newRow("bad, auto connect") << false << true;
        QTest::newRow("bad, no auto connect") << false << false;
    }
    void autoConnect()
    {
        QFETCH(bool, good);
        QFETCH(bool, autoconnect);
        TestPrompter prompter;
        QPointer<ConnectionDialog> dialog = open();
        fillSqlite(dialog, QStringLiteral("third"), good ? goodDatabase() : badDatabase());
        child<QCheckBox>(dialog, "cbAutoConnect")->setChecked(autoconnect);
        press(dialog, "pbOk");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // True for one row, bad with auto connect. There the dialog must survive, the connection
        // must be missing from the manager and the error must be shown.
        const bool refused = !good && autoconnect;
        QCOMPARE(dialog.isNull(), !refused);
        QCOMPARE(m_controller->manager.connectionByName(QStringLiteral("third")) != nullptr, !refused);
        if (!refused) {
            QVERIFY(prompter.prompts().isEmpty());
            QCOMPARE(m_controller->manager.connectionByName(QStringLiteral("third"))->autoconnect(), autoconnect);
            return;
        }
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Error"));
        QVERIFY(!prompter.prompts().first().text.isEmpty());
        // The box has to pass on the manager's own message, whose wording depends on the driver,
        // so it is compared with lastError and not with a fixed text.
        QCOMPARE(prompter.prompts().first().text, m_controller->manager.lastError());
        QCOMPARE(child<QLineEdit>(dialog, "leDataBase")->text(), badDatabase());
        delete dialog;
    }

    void checkButton_data()
    {
        QTest::addColumn<bool>("good");
        QTest::newRow("opens") << true;
        QTest::newRow("does not open") << false;
    }
    void checkButton()
    {
        QFETCH(bool, good);
        TestPrompter prompter;
        QPointer<ConnectionDialog> dialog = open();
        fillSqlite(dialog, QStringLiteral("probe"), good ? goodDatabase() : badDatabase());
        // Checking reports through one box either way and leaves the dialog open, so the user can
        // go on editing.
        press(dialog, "pbCheckConnection");
        QCOMPARE(prompter.prompts().size(), 1);
        const auto &box = prompter.prompts().first();
        QCOMPARE(box.kind, PromptKind::Info);
        QCOMPARE(box.title, good ? QStringLiteral("Connection") : QStringLiteral("Error"));
        if (good)
            QCOMPARE(box.text, QStringLiteral("Connection succsesfully established!"));
        else
            QCOMPARE(box.text, m_controller->manager.lastError());
        // The probe is not kept: neither the report nor Qt knows the connection afterwards.
        QVERIFY(!m_controller->manager.connectionByName(QStringLiteral("probe")));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("probe")));
        QVERIFY(!dialog.isNull());
        delete dialog;
    }

    void defaultConnectionBox()
    {
        QPointer<ConnectionDialog> dialog = open();
        auto *box = child<QCheckBox>(dialog, "cbbUseDefaultConnection");
        auto *name = child<QLineEdit>(dialog, "leConnectionName");
        QVERIFY(box->isEnabled());
        // The typed name has to survive a round trip: ticking the box shows Qt's default name and
        // locks the field, unticking brings "typed" back and unlocks it.
        name->setText(QStringLiteral("typed"));
        box->click();
        QCOMPARE(name->text(), QStringLiteral("defaultConnection"));
        QVERIFY(!name->isEnabled());
        box->click();
        QCOMPARE(name->text(), QStringLiteral("typed"));
        QVERIFY(name->isEnabled());
        delete dialog;

        // A default connection already registered: the box is off limits.
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        dialog = open();
        QVERIFY(!child<QCheckBox>(dialog, "cbbUseDefaultConnection")->isEnabled());
        delete dialog;
        // Taken out again at once, since cleanup does not remove it and the next step needs a
        // default connection known to the manager alone.
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));

        // A descriptor of the default connection shows the box checked and the name fixed.
        auto *connection = sqliteConnection(QLatin1String(QSqlDatabase::defaultConnection), goodDatabase());
        m_controller->manager.addConnection(connection);
        dialog = open(connection);
        QVERIFY(child<QCheckBox>(dialog, "cbbUseDefaultConnection")->isChecked());
        QCOMPARE(child<QLineEdit>(dialog, "leConnectionName")->text(), QStringLiteral("defaultConnection"));
        QVERIFY(!child<QLineEdit>(dialog, "leConnectionName")->isEnabled());
        // Saving must keep the default name although its field is disabled.
        press(dialog, "pbOk");
        QCOMPARE(connection->name(), QLatin1String(QSqlDatabase::defaultConnection));
    }

    // The form shows the descriptor, the password masked, and writes back what was edited; an
    // empty port leaves the port as it was.
    void changeRoundTrip()
    {
        ConnectionDesc *connection = m_controller->manager.connectionByName(QStringLiteral("first"));
        // Set before the dialog opens, because the form is expected to show these values from the
        // start.
        connection->setHost(QStringLiteral("db.example"));
        connection->setPort(QStringLiteral("5432"));
        connection->setUserName(QStringLiteral("reader"));
        connection->setPassword(QStringLiteral("s3cret"));
        connection->setKeepDBCredentials(true);
        TestPrompter prompter;
        QPointer<ConnectionDialog> dialog = open(connection);
        auto *password = child<QLineEdit>(dialog, "lePassword");
        QCOMPARE(child<QLineEdit>(dialog, "leServerName")->text(), QStringLiteral("db.example"));
        QCOMPARE(child<QLineEdit>(dialog, "lePort")->text(), QStringLiteral("5432"));
        QCOMPARE(child<QLineEdit>(dialog, "leUserName")->text(), QStringLiteral("reader"));
        QCOMPARE(password->text(), QStringLiteral("s3cret"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QComboBox>(dialog, "cbbDrivers")->currentText(), QStringLiteral("QSQLITE"));
        // The box means the opposite of the flag: keepDBCredentials is true, so it is unticked.
        QVERIFY(!child<QCheckBox>(dialog, "cbbKeepCredentials")->isChecked());
        // Each click switches the password between masked and readable, so two clicks end where
        // they began.
        child<QToolButton>(dialog, "toolButton_2")->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        child<QToolButton>(dialog, "toolButton_2")->click();
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        // Clearing the port is the special case: 5432 must remain, while user name and password
        // take the new text.
        type(dialog, "lePort", QString());
        type(dialog, "leUserName", QStringLiteral("writer"));
        type(dialog, "lePassword", QStringLiteral("other"));
        press(dialog, "pbOk");
        QVERIFY(prompter.prompts().isEmpty()); // filling the form asked nothing
        QCOMPARE(connection->port(), QStringLiteral("5432"));
        QCOMPARE(connection->userName(), QStringLiteral("writer"));
        QCOMPARE(connection->password(), QStringLiteral("other"));
        // The credentials box was not touched, so the flag must come through saving unchanged.
        QVERIFY(connection->keepDBCredentials());
        QCOMPARE(m_controller->changes, 1);
    }

    // A new connection keeps its login out of the template; keeping it there is asked first.
    void keepCredentials_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("confirmed") << int(QMessageBox::Yes) << true;
        QTest::newRow("declined") << int(QMessageBox::No) << false;
    }
    void keepCredentials()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        TestPrompter prompter;
        // The answer has to be in place before the click, since the question is asked and answered
        // inside it.
        prompter.answerQuestion(answer);
        QPointer<ConnectionDialog> dialog = open();
        auto *box = child<QCheckBox>(dialog, "cbbKeepCredentials");
        QVERIFY(box->isChecked());
        fillSqlite(dialog, QStringLiteral("third"), goodDatabase());
        // Unticking asks the question. Yes leaves the box unticked and kept is true; No ticks it
        // again and kept is false.
        box->click();
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().kind, PromptKind::Question);
        QCOMPARE(prompter.prompts().first().title, QStringLiteral("Attention"));
        QCOMPARE(box->isChecked(), !kept);
        // Ticking it again needs no question.
        press(dialog, "pbOk");
        // Still the single question from the click: saving asks nothing more.
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(m_controller->manager.connectionByName(QStringLiteral("third"))->keepDBCredentials(), kept);
    }

    void databaseFileDialog_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        // The path need not exist, as the test compares the text of the field and does not press
        // OK.
        QTest::newRow("chosen") << "/data/other.db";
        QTest::newRow("cancelled") << QString();
    }
    void databaseFileDialog()
    {
        QFETCH(QString, chosen);
        TestPrompter prompter;
        // With no path prepared, the file dialog counts as cancelled.
        if (!chosen.isEmpty())
            prompter.answerPath(chosen);
        QPointer<ConnectionDialog> dialog = open();
        type(dialog, "leDataBase", QStringLiteral("/data/kept.db"));
        child<QToolButton>(dialog, "toolButton")->click();
        QCOMPARE(prompter.prompts().size(), 1);
        QCOMPARE(prompter.prompts().first().kind, PromptKind::OpenFileName);
        // Cancelling must leave the earlier path alone and not empty the field.
        QCOMPARE(child<QLineEdit>(dialog, "leDataBase")->text(),
                 chosen.isEmpty() ? QStringLiteral("/data/kept.db") : chosen);
        delete dialog;
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestConnectionDialog)
#include "tst_connectiondialog.moc"
