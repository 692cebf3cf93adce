// Members of existing classes whose behaviour lands with later work: the page scene's editing
// operations that the context menus call (clipboard, z order, layouts, borders), its magnet and
// insert mode, and the report editor it hands to its objects. Each stub does nothing visible;
// this file shrinks as that work lands.
#include "pagedesignintf.h"

namespace Tabulon {

void PageDesignIntf::copy() {}
void PageDesignIntf::paste() {}
void PageDesignIntf::cut() {}
void PageDesignIntf::bringToFront() {}
void PageDesignIntf::sendToBack() {}
void PageDesignIntf::addHLayout() {}
void PageDesignIntf::addVLayout() {}
void PageDesignIntf::setBorders(BaseDesignIntf::BorderLines) {}
void PageDesignIntf::setBordersExt(BaseDesignIntf::BorderLines, double, BaseDesignIntf::BorderStyle,
                                   QString)
{
}

bool PageDesignIntf::isItemInsertMode() const
{
    return false;
}

bool PageDesignIntf::useMagnet() const
{
    return false;
}

void PageDesignIntf::setUseMagnet(bool) {}
void PageDesignIntf::updateMagnet(BaseDesignIntf *) {}

QObject *PageDesignIntf::reportEditor() const
{
    return nullptr;
}

} // namespace Tabulon
