#pragma once
// Stands in for the script browser until the panels land.

#include <QWidget>

namespace Tabulon {

class ReportDesignWidget;

class ScriptBrowser : public QWidget
{
public:
    explicit ScriptBrowser(QWidget *parent = nullptr) : QWidget(parent) {}
    void setDesignWidget(ReportDesignWidget *widget) { m_designWidget = widget; }
    void fillDialogsTree() {}

private:
    ReportDesignWidget *m_designWidget = nullptr;
};

} // namespace Tabulon
