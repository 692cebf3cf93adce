#pragma once
// Stands in for the report structure panel until the panels land.

#include <QWidget>

class QMainWindow;

namespace Tabulon {

class ReportDesignWidget;

class ObjectBrowser : public QWidget
{
public:
    explicit ObjectBrowser(QWidget *parent = nullptr) : QWidget(parent) {}
    void setMainWindow(QMainWindow *window) { m_window = window; }
    void setDesignWidget(ReportDesignWidget *widget) { m_designWidget = widget; }

private:
    QMainWindow *m_window = nullptr;
    ReportDesignWidget *m_designWidget = nullptr;
};

} // namespace Tabulon
