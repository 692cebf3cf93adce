// Members of existing classes whose behaviour lands with later work: the report editor the page
// scene hands to its objects. Each stub does nothing visible; this file shrinks as that work
// lands.
#include "pagedesignintf.h"

namespace Tabulon {

QObject *PageDesignIntf::reportEditor() const
{
    return nullptr;
}

} // namespace Tabulon
