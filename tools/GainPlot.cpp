#include "tools/GainPlot.h"

#include <algorithm>
#include <cmath>

namespace velmora::render
{
namespace
{
    const juce::Colour background { 0xff15151b };
    const juce::Colour guide { 0xff2a2a34 };
    const juce::Colour beatLine { 0x30ffffff };
    const juce::Colour barLine { 0x80ffffff };
    const juce::Colour gainFill { 0x3357d1c9 };
    const juce::Colour gainLine { 0xff57d1c9 };
    constexpr float margin = 10.0f;
} // namespace

GainPlot::GainPlot (juce::int64 total, int w, int h)
    : totalSamples (std::max<juce::int64> (total, 1)),
      width (w),
      height (h),
      low (static_cast<size_t> (w), 1.0f),
      high (static_cast<size_t> (w), 0.0f),
      last (static_cast<size_t> (w), 1.0f),
      triggered (static_cast<size_t> (w), false),
      switched (static_cast<size_t> (w), false)
{
}

size_t GainPlot::columnOf (juce::int64 sample) const
{
    return static_cast<size_t> (std::clamp<juce::int64> (sample * width / totalSamples, 0, width - 1));
}

void GainPlot::addTrigger (juce::int64 sample)
{
    triggered[columnOf (sample)] = true;
}

void GainPlot::addPatternSwitch (juce::int64 sample)
{
    switched[columnOf (sample)] = true;
}

void GainPlot::add (juce::int64 firstSample, const float* gains, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto column = columnOf (firstSample + i);
        low[column] = std::min (low[column], gains[i]);
        high[column] = std::max (high[column], gains[i]);
        last[column] = gains[i];
    }
}

juce::Image GainPlot::draw (const Transport& transport, double sampleRate) const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const float top = margin;
    const float bottom = static_cast<float> (height) - margin;
    const auto yFor = [&] (float gain) { return bottom - std::clamp (gain, 0.0f, 1.0f) * (bottom - top); };

    g.setColour (guide);
    for (const float gain : { 0.0f, 0.5f, 1.0f })
        g.drawHorizontalLine (juce::roundToInt (yFor (gain)), 0.0f, static_cast<float> (width));

    // Each column spans its own lowest to highest gain and reaches back to where the previous
    // column ended, so steep edges stay joined; an empty column holds the previous value.
    std::vector<std::pair<float, float>> spans;
    float previous = low[0] <= high[0] ? high[0] : 1.0f;
    for (size_t c = 0; c < low.size(); ++c)
    {
        const bool empty = low[c] > high[c];
        spans.emplace_back (empty ? previous : std::min (low[c], previous), empty ? previous : std::max (high[c], previous));
        previous = empty ? previous : last[c];
    }

    g.setColour (gainFill);
    for (int x = 0; x < width; ++x)
        g.fillRect (static_cast<float> (x), yFor (spans[static_cast<size_t> (x)].second), 1.0f,
                    bottom - yFor (spans[static_cast<size_t> (x)].second));

    // The beat grid, over the fill and under the trace; a stopped transport has no moving
    // grid to draw.
    if (transport.playing)
    {
        const double pixelsPerQuarter = transport.samplesPerQuarter (sampleRate) * width / static_cast<double> (totalSamples);
        const double beatPixels = transport.beatQuarters() * pixelsPerQuarter;
        const double endPpq = transport.startPpq + width / pixelsPerQuarter;
        for (auto beat = static_cast<juce::int64> (std::ceil (transport.startPpq / transport.beatQuarters()));
             static_cast<double> (beat) * transport.beatQuarters() <= endPpq; ++beat)
        {
            const bool isBar = beat % transport.numerator == 0;
            if (beatPixels * (isBar ? transport.numerator : 1) < 4.0)
                continue; // too dense to read
            const auto x = static_cast<float> ((static_cast<double> (beat) * transport.beatQuarters() - transport.startPpq) * pixelsPerQuarter);
            g.setColour (isBar ? barLine : beatLine);
            g.fillRect (x - (isBar ? 1.0f : 0.5f), top, isBar ? 2.0f : 1.0f, bottom - top);
        }
    }

    g.setColour (gainLine);
    for (int x = 0; x < width; ++x)
    {
        const auto [lo, hi] = spans[static_cast<size_t> (x)];
        g.fillRect (static_cast<float> (x), yFor (hi) - 1.0f, 1.0f, yFor (lo) - yFor (hi) + 2.0f);
    }

    // Triggers over everything, in the top margin and just below it, where the trace of an
    // undisturbed gain runs: a tick is never hidden.
    g.setColour (juce::Colour (triggerColour));
    for (int x = 0; x < width; ++x)
        if (triggered[static_cast<size_t> (x)])
            g.fillRect (x, 0, 2, triggerTickHeight);
    // Switches at the bottom, over everything as the triggers are.
    g.setColour (juce::Colour (switchColour));
    for (int x = 0; x < width; ++x)
        if (switched[static_cast<size_t> (x)])
            g.fillRect (x, height - triggerTickHeight, 2, triggerTickHeight);
    return image;
}
} // namespace velmora::render
