#pragma once
// Stands in for the page dialog until the panels land: never shown, always rejected.

#include <QDialog>

namespace Tabulon {

class PageItemDesignIntf;

class PageEditor
{
public:
    PageEditor(QWidget *, PageItemDesignIntf *) {}
    int exec() { return QDialog::Rejected; }
};

} // namespace Tabulon
