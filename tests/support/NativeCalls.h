#pragma once

// The page's native functions called as the web view calls them, by name, with an argument
// list and a completion, on a processor of the test's own (no web view needed).
#include "editor/NativeFunctions.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace velmora::test
{
using Arguments = juce::Array<juce::var>;

// A node as the page sends one.
inline juce::var pair (double x, double y) { return Arguments { x, y }; }

class NativeFunctionCalls : public ::testing::Test
{
protected:
    // Calls a function by its registered name; every call must complete exactly once, before
    // it returns.
    juce::var call (const char* name, const Arguments& arguments = {}) { return callOn (processor, name, arguments); }

    // The same on another processor, e.g. a second instance.
    static juce::var callOn (VelmoraAudioProcessor& target, const char* name, const Arguments& arguments = {})
    {
        for (const auto& entry : velmora::NativeFunctions::all())
        {
            if (juce::String (entry.name) != name)
                continue;
            int completions = 0;
            juce::var result;
            entry.function (target, arguments, [&] (juce::var value)
            {
                ++completions;
                result = std::move (value);
            });
            EXPECT_EQ (completions, 1) << name;
            return result;
        }
        ADD_FAILURE() << "no native function " << name;
        return {};
    }

    TemporaryHome home;
    VelmoraAudioProcessor processor;
};
} // namespace velmora::test
