#pragma once
// Stands in for the series editor until the panels land: an empty widget that changes nothing.

#include <QSettings>
#include <QWidget>

namespace Tabulon {

class ChartItem;
class PageDesignIntf;

class ChartItemEditor : public QWidget
{
public:
    ChartItemEditor(ChartItem *, PageDesignIntf *, QSettings *, QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

} // namespace Tabulon
