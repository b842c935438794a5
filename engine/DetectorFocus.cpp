#include "engine/DetectorFocus.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace velmora
{
void DetectorFocus::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    computeSections();
    clear();
}

void DetectorFocus::setBand (float focusChoice) noexcept
{
    const int b = std::clamp (static_cast<int> (focusChoice), static_cast<int> (full), static_cast<int> (highs));
    if (b == band)
        return;
    band = b;
    computeSections();
    clear();
}

void DetectorFocus::clear() noexcept
{
    for (auto& channel : state)
        for (auto& section : channel)
            section[0] = section[1] = 0.0f;
}

void DetectorFocus::computeSections() noexcept
{
    if (band == full)
        return;

    // The cookbook biquads, worked out in double precision; the Q of each section is one of a
    // 4th-order Butterworth's pole pairs. The corner stays below Nyquist at any rate.
    const double hz = std::min (band == lows ? lowsHz : highsHz, 0.45 * sampleRate);
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const double cosW = std::cos (w), sinW = std::sin (w);
    const double qs[numSections] { 1.0 / (2.0 * std::cos (juce::MathConstants<double>::pi / 8.0)),
                                   1.0 / (2.0 * std::cos (3.0 * juce::MathConstants<double>::pi / 8.0)) };
    for (int s = 0; s < numSections; ++s)
    {
        const double alpha = sinW / (2.0 * qs[s]);
        const double a0 = 1.0 + alpha;
        const double edge = band == lows ? (1.0 - cosW) / 2.0 : (1.0 + cosW) / 2.0;
        const double middle = band == lows ? 1.0 - cosW : -(1.0 + cosW);
        auto& section = sections[static_cast<size_t> (s)];
        section.b0 = static_cast<float> (edge / a0);
        section.b1 = static_cast<float> (middle / a0);
        section.b2 = static_cast<float> (edge / a0);
        section.a1 = static_cast<float> (-2.0 * cosW / a0);
        section.a2 = static_cast<float> ((1.0 - alpha) / a0);
    }
}

void DetectorFocus::process (const float* in, float* out, int channel, int numSamples) noexcept
{
    auto& channelState = state[std::clamp (channel, 0, maxChannels - 1)];
    const float* source = in;
    for (int s = 0; s < numSections; ++s)
    {
        const auto& c = sections[static_cast<size_t> (s)];
        float s1 = channelState[s][0], s2 = channelState[s][1];
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = source[i];
            const float y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            out[i] = y;
        }
        // Non-finite input must not stick in the filter once the audio is finite again.
        const bool finite = std::isfinite (s1) && std::isfinite (s2);
        channelState[s][0] = finite ? s1 : 0.0f;
        channelState[s][1] = finite ? s2 : 0.0f;
        source = out;
    }
}
} // namespace velmora
