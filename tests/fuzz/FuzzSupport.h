#pragma once

#include <juce_core/juce_core.h>

namespace velmora::fuzz
{
// The processor wants JUCE's message manager on its thread, which is the thread libFuzzer
// runs every input on. Call once, first thing; JUCE is never shut down, because at exit that
// would run after JUCE's own statics are gone.
void startJuce();

// A broken promise: says which, and aborts so libFuzzer saves the input.
[[noreturn]] void fail (const juce::String& what);
} // namespace velmora::fuzz
