// A report template file: read into a report engine (its pages, bands, items, data sources,
// scripts and translations as stored), as kalvit opens a template and the renderer loads one.
#include "fuzztarget.h"
#include "reportengineprivate.h"
#include "testprompter.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No operator answers: the boxes the library would show (a template of unknown items) are
    // recorded, as the render command has them.
    vorn::TestPrompter prompter;
    Tabulon::ReportEnginePrivate engine;
    engine.setShowProgressDialog(false);
    engine.loadFromFile(FuzzTarget::write(data, size, QStringLiteral("input.tbxml")));
    return 0;
}
