#pragma once
// Stands in for the axis editor until the panels land: an empty widget that changes nothing.

#include <QSettings>
#include <QWidget>

namespace Tabulon {

class ChartItem;
class PageDesignIntf;

class ChartAxisEditor : public QWidget
{
public:
    ChartAxisEditor(ChartItem *, PageDesignIntf *, bool, QSettings *, QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

} // namespace Tabulon
