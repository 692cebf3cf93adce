#pragma once
// Stands in for the text editor until the panels land: an empty widget that changes nothing.

#include <QSettings>
#include <QWidget>

namespace Tabulon {

class PageDesignIntf;
class TextItem;

class TextItemEditor : public QWidget
{
public:
    TextItemEditor(TextItem *, PageDesignIntf *, QSettings *, QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

} // namespace Tabulon
