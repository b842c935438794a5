#pragma once

#include "tools/RenderOptions.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velmora::render
{
// The gain velmora applied over a render, kept as the lowest and highest value of each pixel
// column as the blocks arrive (so a long render costs no more memory than a short one), then
// drawn over the beat grid.
class GainPlot
{
public:
    GainPlot (juce::int64 totalSamples, int width = 1600, int height = 400);

    // Gains in render order; firstSample counts from the start of the output.
    void add (juce::int64 firstSample, const float* gains, int numSamples);

    // A trigger (a restart of the one-shot) at this sample of the output.
    void addTrigger (juce::int64 sample);

    // A switch to another pattern at this sample of the output.
    void addPatternSwitch (juce::int64 sample);

    // Gain 0 at the bottom, 1 at the top; beat lines, stronger at bars, while the transport
    // plays; a tick at the top of each column that holds a trigger, and one at the bottom of
    // each column that holds a pattern switch.
    juce::Image draw (const Transport& transport, double sampleRate) const;

    static constexpr juce::uint32 triggerColour = 0xffffa040;
    static constexpr juce::uint32 switchColour = 0xffb070ff;
    static constexpr int triggerTickHeight = 12;

private:
    size_t columnOf (juce::int64 sample) const;

    juce::int64 totalSamples;
    int width, height;
    std::vector<float> low, high, last; // per column; low > high while a column is empty
    std::vector<bool> triggered;        // per column
    std::vector<bool> switched;         // per column
};
} // namespace velmora::render
