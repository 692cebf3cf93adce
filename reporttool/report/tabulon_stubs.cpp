// Members of existing classes whose behaviour lands with later work: the report editor the page
// scene hands to its objects and the designer window the engine opens. Each stub does nothing
// visible; this file shrinks as that work lands.
#include "pagedesignintf.h"
#include "reportengineprivate.h"

namespace Tabulon {

QObject *PageDesignIntf::reportEditor() const
{
    return nullptr;
}

// No designer window yet: openDesigner only says so in the debug log.
QWidget *ReportEnginePrivate::designerWindowInstance()
{
    return nullptr;
}

} // namespace Tabulon
