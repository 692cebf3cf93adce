#pragma once
// Stands in for the data browser until the panels land: it counts the refreshes it is asked for.

#include <QWidget>

class QMainWindow;
class QSettings;

namespace Tabulon {

class ReportDesignWidget;

class DataBrowser : public QWidget
{
public:
    explicit DataBrowser(QWidget *parent = nullptr) : QWidget(parent) {}
    void setSettings(QSettings *settings) { m_settings = settings; }
    void setMainWindow(QMainWindow *window) { m_window = window; }
    void setDesignWidget(ReportDesignWidget *widget) { m_designWidget = widget; }
    void closeDataWindows() {}
    void fillConnectionsTree() { ++connectionRefreshes; }
    void fillDataSourcesTree() { ++dataSourceRefreshes; }
    void fillVariablesTree() { ++variableRefreshes; }

    int connectionRefreshes = 0;
    int dataSourceRefreshes = 0;
    int variableRefreshes = 0;

private:
    QSettings *m_settings = nullptr;
    QMainWindow *m_window = nullptr;
    ReportDesignWidget *m_designWidget = nullptr;
};

} // namespace Tabulon
