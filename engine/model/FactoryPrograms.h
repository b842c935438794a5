#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velmora
{
// One of the fixed programs hosts list. Values are in each parameter's own units; choices
// are indices. A non-empty gate pattern also loads a square gate as the custom curve.
struct FactoryProgram
{
    juce::String name;
    float mix, depth, smooth, band, swing, nudge, lookahead;
    int rate, curve, trigger, rateMod;
    bool dynamic;
    std::vector<int> gatePattern; // tower levels, 0 or 1, spread evenly over one bar
};

// The eight programs in program-number order. Created once, never changed.
const std::vector<FactoryProgram>& getFactoryPrograms();

// A gate pattern of n levels as a custom curve node list: node k at x = k/n with y = level k,
// as an array of [x, y] pairs.
juce::var gateNodes (const std::vector<int>& pattern);
} // namespace velmora
