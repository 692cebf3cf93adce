// A dialog's form as a template carries it or the designer adds it from a file: made into its
// widget, as a render and the designer's script browser make it.
#include "fuzztarget.h"
#include "scriptenginecontext.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString refused;
    const std::unique_ptr<QWidget> form = Tabulon::loadDialogForm(FuzzTarget::bytes(data, size), &refused);
    if (form)
        form->findChildren<QObject *>();
    return 0;
}
