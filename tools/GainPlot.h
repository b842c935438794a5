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

    // Gain 0 at the bottom, 1 at the top; beat lines, stronger at bars, while the transport plays.
    juce::Image draw (const Transport& transport, double sampleRate) const;

private:
    juce::int64 totalSamples;
    int width, height;
    std::vector<float> low, high, last; // per column; low > high while a column is empty
};
} // namespace velmora::render
