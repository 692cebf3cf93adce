#pragma once
// The designer's data panel: the report's connections with the sources that run on them, every
// other source with its fields, and the variables; the editors of all three are opened from here,
// rows are shown in dock windows of the main window, and fields and variables are dragged from
// here onto pages.

#include "connectiondialog.h"
#include "editorsettings.h"
#include "sqleditdialog.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

class QDockWidget;
class QMainWindow;
class QSettings;
class QTreeWidgetItem;

Q_DECLARE_INTERFACE(Tabulon::IConnectionController, "IConnectionController")

namespace Tabulon {

class DataSourceManager;
class ReportDesignWidget;

// The trees' drag source: a field or a variable travels as the text the page turns into a text
// item; nothing else is dragged as text.
class DataBrowserTree : public QTreeWidget
{
    Q_OBJECT
public:
    // The kinds of row the browser's trees hold, as their item types.
    enum Row { Connection = 0, Datasource = 1, Field = 2, VariableFolder = 3, Variable = 4,
               ExternalVariable = 5 };
    explicit DataBrowserTree(QWidget *parent = nullptr);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
};

class DataBrowser : public QWidget, public IConnectionController
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::IConnectionController)

public:
    explicit DataBrowser(QWidget *parent = nullptr);
    ~DataBrowser() override;
    QSize sizeHint() const override { return QSize(100, 200); }

    void setDesignWidget(ReportDesignWidget *widget);
    void setMainWindow(QMainWindow *window) { m_mainWindow = window; }
    void setSettings(QSettings *settings, bool owned = false);
    QSettings *settings();

    void fillConnectionsTree();
    void fillDataSourcesTree();
    void fillVariablesTree();
    void closeDataWindows();

    // IConnectionController
    void addConnectionDesc(ConnectionDesc *connection) override;
    void changeConnectionDesc(ConnectionDesc *connection) override;
    bool checkConnectionDesc(ConnectionDesc *connection) override;
    bool containsDefaultConnection() override;
    QString lastError() const override { return m_lastError; }
    bool containsConnection(const QString &name, const ConnectionDesc *except) override;

public slots:
    void slotDatasourcesChanged();
    void slotAddConnection();
    void slotDeleteConnection();
    void slotAddDataSource();
    void slotViewDatasource();
    void slotEditDatasource();
    void slotDeleteDatasource();
    void slotSQLEditingFinished(const Tabulon::SQLEditResult &result);
    void slotClear();
    void slotDataWindowClosed();
    void slotChangeConnection();
    void slotChangeConnectionState();
    void slotVariableEditorAccept(const QString &variable);
    void on_dataTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_editVariable_clicked();
    void on_deleteVariable_clicked();
    void on_addVariable_clicked();
    void on_variablesTree_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_errorMessage_clicked();
    void on_varToReport_clicked();
    void on_variablesTree_itemDoubleClicked(QTreeWidgetItem *item, int column);

private:
    struct Form;
    DataSourceManager *manager() const;
    // The data-tree row of that kind whose whole name is text (letter case aside, as the manager
    // files names), in tree order; null for an empty text.
    QTreeWidgetItem *findItem(const QString &text, int type) const;
    void makeCurrent(QTreeWidgetItem *item);
    void selectConnection(const QString &connectionName);
    void selectDatasource(const QString &name);
    // The display name of the connection the current data-tree row belongs to, or empty.
    QString currentConnectionName() const;
    QString currentDatasourceName() const;
    // The name of the current variable row (column 1), or empty when no variable row is current.
    QString currentVariableName() const;
    QTreeWidgetItem *addDatasourceItem(const QString &name);
    void addDatasource(const SQLEditResult &result);
    void changeDatasource(const SQLEditResult &result);
    void removeDatasource(const QString &name);
    void openConnectionDialog(ConnectionDesc *connection);
    void openDatasourceDialog(int mode, const QString &name);
    void openVariableDialog(const QString &name);
    QDockWidget *createDataWindow(const QString &name);
    void closeDataWindow(const QString &name);

    std::unique_ptr<Form> m_form;
    QPointer<ReportDesignWidget> m_designWidget;
    QMap<QString, QDockWidget *> m_dataWindows;
    QMainWindow *m_mainWindow = nullptr;
    bool m_closingWindows = false;
    EditorSettings m_settings{nullptr};
    QString m_lastError;
};

} // namespace Tabulon
