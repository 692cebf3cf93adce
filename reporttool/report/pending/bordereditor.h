#pragma once
// Stands in for the border dialog until the panels land: it is never shown and always rejected.

#include "basedesignintf.h"

#include <QDialog>

namespace Tabulon {

class BorderEditor
{
public:
    explicit BorderEditor(QWidget * = nullptr) {}
    int exec() { return QDialog::Rejected; }
    void showItemBorders(BaseDesignIntf *item) { m_item = item; }
    BaseDesignIntf::BorderLines borderLines() const
    {
        return m_item ? m_item->borderLines() : BaseDesignIntf::BorderLines();
    }
    int borderStyle() const { return m_item ? int(m_item->borderStyle()) : 1; }
    double borderWidth() const { return m_item ? m_item->borderLineSize() : 1; }
    QString borderColor() const { return m_item ? m_item->borderColor().name() : QString(); }

private:
    BaseDesignIntf *m_item = nullptr;
};

} // namespace Tabulon
