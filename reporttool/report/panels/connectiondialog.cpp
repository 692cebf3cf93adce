/*
 * Builds the connection form, moves its values to and from a ConnectionDesc and passes the result
 * to the controller. A null descriptor in the constructor means adding, any other means changing
 * that descriptor in place. The fields are filled when the dialog is shown; accepting runs the
 * checks first and writes the descriptor last, so a failed check changes nothing. Failures travel
 * as ReportError from the helpers to the two slots that show them.
 */
#include "connectiondialog.h"

#include "datadescriptors.h"
#include "namedwidget.h"
#include "reporthelpers.h"
#include "tabulondialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tabulon {

// Plain pointers to widgets that belong to the dialog once they are in its layout, so Form itself
// deletes none of them.
struct ConnectionDialog::Form
{
    QLineEdit *leConnectionName, *leServerName, *lePort, *leUserName, *lePassword, *leDataBase;
    QCheckBox *cbbUseDefaultConnection, *cbAutoConnect, *cbbKeepCredentials;
    QComboBox *cbbDrivers;
    QToolButton *toolButton, *toolButton_2;
    QPushButton *pbCheckConnection, *pbCancel, *pbOk;
};

using Panels::named;

// The mode is fixed here from whether a descriptor was given. The descriptor stays with its owner;
// the dialog keeps a bare pointer, so it has to outlive the dialog.
ConnectionDialog::ConnectionDialog(IConnectionController *controller, ConnectionDesc *connection,
                                   QWidget *parent)
    : QDialog(parent), m_form(std::make_unique<Form>()), m_connection(connection),
      m_changeMode(connection != nullptr), m_controller(controller)
{
    // Closing deletes the dialog, so it has to be created with new and not touched after it was
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Connection"));
    setWindowIcon(QIcon(QStringLiteral(":/databrowser/images/database_disconnected")));
    resize(420, 365);

    Form &f = *m_form;
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(named<QLabel>(this, "lbConnection", tr("Connection Name")), 0, 0);
    f.leConnectionName = named<QLineEdit>(this, "leConnectionName");
    grid->addWidget(f.leConnectionName, 0, 1, 1, 2);
    f.cbbUseDefaultConnection = named<QCheckBox>(this, "cbbUseDefaultConnection");
    f.cbbUseDefaultConnection->setText(tr("Use default application connection"));
    grid->addWidget(f.cbbUseDefaultConnection, 1, 0, 1, 3);

    grid->addWidget(named<QLabel>(this, "lbDriver", tr("Driver")), 2, 0);
    f.cbbDrivers = named<QComboBox>(this, "cbbDrivers");
    grid->addWidget(f.cbbDrivers, 2, 1, 1, 2);
    // Each entry holds the address of a Form member, so one loop creates the label and the edit
    // and stores the edit in its place.
    const struct { const char *labelName; QString text; QLineEdit **edit; const char *editName; } rows[] = {
        {"lbServer", tr("Server "), &f.leServerName, "leServerName"},
        {"label", tr("Port"), &f.lePort, "lePort"},
        {"lbUser", tr("User"), &f.leUserName, "leUserName"},
        {"lbPassword", tr("Password"), &f.lePassword, "lePassword"},
        {"lbDatabase", tr("Database"), &f.leDataBase, "leDataBase"},
    };
    // The loop fills rows 3 to 7: server, port, user, password and database. The two tool buttons
    // placed further down in rows 6 and 7 count on that, so a new entry in the table shifts them.
    int row = 3;
    for (const auto &r : rows) {
        grid->addWidget(named<QLabel>(this, r.labelName, r.text), row, 0);
        *r.edit = named<QLineEdit>(this, r.editName);
        grid->addWidget(*r.edit, row, 1);
        ++row;
    }
    f.lePassword->setEchoMode(QLineEdit::Password);
    f.toolButton_2 = named<QToolButton>(this, "toolButton_2");
    // Being checkable, the button keeps its state: the icon follows it by itself through the Off
    // and On pictures, and the toggled signal switches the password's echo mode.
    f.toolButton_2->setCheckable(true);
    QIcon eye;
    eye.addFile(QStringLiteral(":/databrowser/images/closed_eye.png"), QSize(), QIcon::Normal, QIcon::Off);
    eye.addFile(QStringLiteral(":/databrowser/images/eye.png"), QSize(), QIcon::Normal, QIcon::On);
    f.toolButton_2->setIcon(eye);
    grid->addWidget(f.toolButton_2, 6, 2);
    f.toolButton = named<QToolButton>(this, "toolButton");
    f.toolButton->setText(QStringLiteral("..."));
    grid->addWidget(f.toolButton, 7, 2);

    f.cbAutoConnect = named<QCheckBox>(this, "cbAutoConnect");
    f.cbAutoConnect->setText(tr("Auto connect"));
    layout->addWidget(f.cbAutoConnect);
    f.cbbKeepCredentials = named<QCheckBox>(this, "cbbKeepCredentials");
    f.cbbKeepCredentials->setText(tr("Don't keep credentials in tbxml"));
    // A template travels and its password cipher is no secret: a new connection keeps its login
    // out of the template unless the operator asks otherwise.
    f.cbbKeepCredentials->setChecked(true);
    layout->addWidget(f.cbbKeepCredentials);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    f.pbCheckConnection = named<QPushButton>(this, "pbCheckConnection");
    f.pbCheckConnection->setText(tr("Check connection"));
    // Check and Cancel give up auto-default so that Enter in a field does not trigger them and
    // goes to Ok.
    f.pbCheckConnection->setAutoDefault(false);
    f.pbCancel = named<QPushButton>(this, "pbCancel");
    f.pbCancel->setText(tr("Cancel"));
    f.pbCancel->setAutoDefault(false);
    f.pbOk = named<QPushButton>(this, "pbOk");
    f.pbOk->setText(tr("Ok"));
    buttons->addWidget(f.pbCheckConnection);
    buttons->addStretch();
    buttons->addWidget(f.pbCancel);
    buttons->addWidget(f.pbOk);

    QWidget *order[] = {f.leConnectionName, f.cbbUseDefaultConnection, f.cbbDrivers, f.leServerName,
                        f.lePort, f.leUserName, f.lePassword, f.leDataBase, f.cbAutoConnect,
                        f.cbbKeepCredentials, f.pbCheckConnection, f.pbCancel, f.pbOk};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(f.pbOk, &QPushButton::clicked, this, &ConnectionDialog::slotAccept);
    connect(f.pbCancel, &QPushButton::clicked, this, &ConnectionDialog::reject);
    connect(f.pbCheckConnection, &QPushButton::clicked, this, &ConnectionDialog::slotCheckConnection);
    // Uses clicked and not toggled: clicked is emitted for the operator's own action but not for
    // setChecked, so filling the form from a descriptor raises no question.
    connect(f.cbbKeepCredentials, &QCheckBox::clicked, this, &ConnectionDialog::slotKeepCredentialsClicked);
    // Connects the on_... slots by the object names of the children. It has to come after the
    // widgets are created, and renaming toolButton, toolButton_2 or cbbUseDefaultConnection would
    // leave their slots unconnected.
    QMetaObject::connectSlotsByName(this);
}

// Defined here because the unique_ptr needs the complete Form to delete it, and the header just
// declares that type.
ConnectionDialog::~ConnectionDialog() = default;

void ConnectionDialog::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the fields are filled when the dialog
    // appears. It runs on each show event, and a descriptor being changed is then read into the
    // fields again.
    init();
    QDialog::showEvent(event);
}

void ConnectionDialog::init()
{
    // Shown again, the combo keeps the drivers it already lists.
    for (const QString &driver : QSqlDatabase::drivers()) {
        if (m_form->cbbDrivers->findText(driver) < 0)
            m_form->cbbDrivers->addItem(driver);
    }
    // There can be one default connection, so the box is offered while none exists. When the
    // default connection itself is being changed, the box is checked by connectionToUi but stays
    // disabled.
    m_form->cbbUseDefaultConnection->setEnabled(!m_controller->containsDefaultConnection());
    if (m_connection)
        connectionToUi();
}

void ConnectionDialog::connectionToUi()
{
    Form &f = *m_form;
    f.leConnectionName->setText(ConnectionDesc::toDisplayConnectionName(m_connection->name()));
    // Checking the box runs on_cbbUseDefaultConnection_toggled, which saves the name just set
    // above and locks the field. The name therefore has to be set first.
    if (m_connection->name() == QLatin1String(QSqlDatabase::defaultConnection))
        f.cbbUseDefaultConnection->setChecked(true);
    // A driver that is not installed here is not found; the index is then -1 and the combo shows
    // no selection.
    f.cbbDrivers->setCurrentIndex(f.cbbDrivers->findText(m_connection->driver()));
    f.leServerName->setText(m_connection->host());
    f.lePort->setText(m_connection->port());
    f.leUserName->setText(m_connection->userName());
    f.lePassword->setText(m_connection->password());
    f.leDataBase->setText(m_connection->databaseName());
    f.cbAutoConnect->setChecked(m_connection->autoconnect());
    // The box is worded as "Don't keep", so its state is the reverse of the descriptor's flag,
    // here and in uiToConnection.
    f.cbbKeepCredentials->setChecked(!m_connection->keepDBCredentials());
}

// Writes into the given descriptor, or into a new one that the caller then owns.
ConnectionDesc *ConnectionDialog::uiToConnection(ConnectionDesc *connection) const
{
    ConnectionDesc *result = connection ? connection : new ConnectionDesc;
    const Form &f = *m_form;
    result->setName(ConnectionDesc::toSqlConnectionName(f.leConnectionName->text()));
    result->setDriver(f.cbbDrivers->currentText());
    result->setHost(f.leServerName->text());
    // An empty field leaves the port as the descriptor has it: the initial one of a new
    // descriptor, the former one of a changed one.
    if (!f.lePort->text().isEmpty())
        result->setPort(f.lePort->text());
    result->setUserName(f.leUserName->text());
    result->setPassword(f.lePassword->text());
    result->setDatabaseName(f.leDataBase->text());
    result->setAutoconnect(f.cbAutoConnect->isChecked());
    result->setKeepDBCredentials(!f.cbbKeepCredentials->isChecked());
    return result;
}

void ConnectionDialog::checkConnection()
{
    // The test uses a throwaway descriptor filled from the form, so the report's own one stays
    // untouched whatever the outcome, and the probe is freed even when this throws.
    std::unique_ptr<ConnectionDesc> probe(uiToConnection());
    if (!m_controller->checkConnectionDesc(probe.get()))
        throw ReportError(m_controller->lastError());
}

// Throws on the first rule that is broken, so the caller goes on just when the name can be used.
void ConnectionDialog::checkFieldsFill()
{
    const QString name = m_form->leConnectionName->text();
    if (name.isEmpty())
        throw ReportError(tr("Connection Name is empty"));
    const auto taken = [&] { return tr("Connection with name ") + name + tr(" already exists! "); };
    // When adding, the names registered with Qt are checked, which include connections the host
    // program opened. When changing, the connection may be registered under this very name, so the
    // controller is asked instead and told which one to leave out.
    if (!m_changeMode && QSqlDatabase::connectionNames().contains(name))
        throw ReportError(taken());
    // A rename onto another connection's name would leave two connections of one name.
    if (m_changeMode
        && m_controller->containsConnection(ConnectionDesc::toSqlConnectionName(name), m_connection))
        throw ReportError(taken());
}

void ConnectionDialog::slotCheckConnection()
{
    // The error is caught in the slot because an exception must not pass through Qt's event loop.
    try {
        checkConnection();
        Dialogs::information(this, tr("Connection"), tr("Connection succsesfully established!"));
    } catch (const ReportError &error) {
        Dialogs::critical(this, tr("Error"), QString::fromUtf8(error.what()));
    }
}

void ConnectionDialog::slotAccept()
{
    // The order matters: the name is checked, then the connection if it is to open automatically,
    // and just then is anything written. A throw from any step skips close(), so the dialog stays
    // open with what was typed.
    try {
        checkFieldsFill();
        // A connection that opens by itself must work now; without auto connect it can be saved
        // untested, for example while its server is down.
        if (m_form->cbAutoConnect->isChecked())
            checkConnection();
        if (m_changeMode) {
            // The report's descriptor is changed in place before the controller is told, since the
            // controller receives the same pointer and finds the new values in it.
            uiToConnection(m_connection);
            m_controller->changeConnectionDesc(m_connection);
        } else {
            // The new descriptor is handed over with its ownership, so it is not deleted here, not
            // even when the call throws.
            m_controller->addConnectionDesc(uiToConnection());
        }
        close();
    } catch (const ReportError &error) {
        Dialogs::critical(this, tr("Error"), QString::fromUtf8(error.what()));
    }
}

void ConnectionDialog::on_toolButton_clicked()
{
    const QString path = Dialogs::getOpenFileName(nullptr, QString(), QString(), QString());
    // A cancelled dialog leaves the database the operator had.
    if (!path.isEmpty())
        m_form->leDataBase->setText(path);
}

void ConnectionDialog::on_cbbUseDefaultConnection_toggled(bool checked)
{
    // Keeps the typed name while the fixed one is shown: "sales" gives way to the default name on
    // checking and returns on unchecking. The field is locked meanwhile so that the fixed name
    // cannot be edited.
    QLineEdit *name = m_form->leConnectionName;
    if (checked) {
        m_savedConnectionName = name->text();
        name->setText(tr("defaultConnection"));
    } else {
        name->setText(m_savedConnectionName);
    }
    name->setEnabled(!checked);
}

void ConnectionDialog::on_toolButton_2_toggled(bool checked)
{
    m_form->lePassword->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void ConnectionDialog::slotKeepCredentialsClicked(bool checked)
{
    // Checking the box keeps the login out of the file and needs no question; unchecking it does.
    if (checked)
        return;
    const auto answer = Dialogs::question(
        this, tr("Attention"),
        tr("The user name and the password will be saved in the report file, where anyone who has "
           "the file can read them. Keep them in the file?"));
    // Closing the question without an answer counts as a refusal too. setChecked emits no clicked
    // signal, so this does not call the slot again.
    if (answer != QMessageBox::Yes)
        m_form->cbbKeepCredentials->setChecked(true);
}

} // namespace Tabulon
