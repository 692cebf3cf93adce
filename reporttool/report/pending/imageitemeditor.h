#pragma once
// Stands in for the picture editor until the panels land: an empty widget that changes nothing.

#include <QWidget>

namespace Tabulon {

class IEditableImageItem;

class ImageItemEditor : public QWidget
{
public:
    explicit ImageItemEditor(IEditableImageItem *, QWidget *parent = nullptr) : QWidget(parent) {}
};

} // namespace Tabulon
