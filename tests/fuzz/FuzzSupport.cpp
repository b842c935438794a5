#include "tests/fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// UBSan reports are recoverable in this build (so ubsan.supp works), which without this
// would let an input carry on past undefined behaviour as if nothing had happened.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" VELMORA_UBSAN_SUPPRESSIONS;
}

namespace velmora::fuzz
{
void startJuce()
{
    juce::initialiseJuce_GUI();
}

void fail (const juce::String& what)
{
    std::fprintf (stderr, "velmora fuzz check failed: %s\n", what.toRawUTF8());
    std::abort();
}
} // namespace velmora::fuzz
