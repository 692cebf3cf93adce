/*
 * Registers the page size record with Qt's meta-type system, once per process.
 */
#include "imagerecords.h"

int registerPageSizeInfo()
{
    static const int id = qRegisterMetaType<stPageSizeInfo>("stPageSizeInfo");
    return id;
}
