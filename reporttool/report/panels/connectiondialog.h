#pragma once
// The dialog that enters or changes one database connection of a report and can test it. It hands
// the descriptor to a controller (the data browser) and never touches the data-source manager.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Tabulon {

class ConnectionDesc;

class IConnectionController
{
public:
    virtual ~IConnectionController() = default;
    // Takes the descriptor: the report owns it on success, and it is discarded when this throws
    // (ReportError).
    virtual void addConnectionDesc(ConnectionDesc *connection) = 0;
    // The descriptor, owned by the report, was changed in place.
    virtual void changeConnectionDesc(ConnectionDesc *connection) = 0;
    // Opens a connection with the descriptor without keeping it; the reason of a failure is kept.
    virtual bool checkConnectionDesc(ConnectionDesc *connection) = 0;
    virtual bool containsDefaultConnection() = 0;
    virtual QString lastError() const = 0;
    // Whether another connection of the report than except goes by the name: data sources refer
    // to connections by name, so two of one name must never exist.
    virtual bool containsConnection(const QString &name, const ConnectionDesc *except) = 0;
};

class ConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    ConnectionDialog(IConnectionController *controller, ConnectionDesc *connection,
                     QWidget *parent = nullptr);
    ~ConnectionDialog() override;

public slots:
    void slotAccept();
    void slotCheckConnection();
    void on_toolButton_clicked();
    void on_cbbUseDefaultConnection_toggled(bool checked);
    void on_toolButton_2_toggled(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void slotKeepCredentialsClicked(bool checked);

private:
    struct Form;
    void init();
    void connectionToUi();
    ConnectionDesc *uiToConnection(ConnectionDesc *connection = nullptr) const;
    void checkConnection();
    void checkFieldsFill();

    std::unique_ptr<Form> m_form;
    ConnectionDesc *m_connection = nullptr;
    bool m_changeMode = false;
    IConnectionController *m_controller = nullptr;
    QString m_savedConnectionName;
};

} // namespace Tabulon
