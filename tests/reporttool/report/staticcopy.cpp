// Built with its own copy of the prompter, hidden inside the module.
#include "testprompter.h"

extern "C" __attribute__((visibility("default"))) bool staticCopySeesAPrompter()
{
    return vorn::TestPrompter::active() != nullptr;
}
