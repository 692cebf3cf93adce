// A whole OFD package: the zip, OFD.xml, the documents, resources, pages and signatures as they
// come.
#include "ofdfuzzing.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    OfdFuzzing::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    OfdFuzzing::openPackage(FuzzTarget::write(data, size, QStringLiteral("input.ofd")));
    return 0;
}
