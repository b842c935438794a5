#include "engine/dsp/DetectorFocus.h"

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
    x1 = x2 = y1 = y2 = z1 = z2 = Pair {};
}

void DetectorFocus::process (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    // On a copy, so the history stays in registers rather than being reloaded after every
    // store to the outputs, which could be it as far as the compiler knows.
    auto focus = *this;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto heard = focus.filter (Pair { left[i], right[i] });
        outLeft[i] = heard[0];
        outRight[i] = heard[1];
    }
    *this = focus;

    // Non-finite input must not stick in the filter once the audio is finite again.
    bool finite = true;
    for (const Pair* v : { &x1, &x2, &y1, &y2, &z1, &z2 })
        finite = finite && std::isfinite ((*v)[0]) && std::isfinite ((*v)[1]);
    if (! finite)
        clear();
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
    const double qs[2] { 1.0 / (2.0 * std::cos (juce::MathConstants<double>::pi / 8.0)),
                         1.0 / (2.0 * std::cos (3.0 * juce::MathConstants<double>::pi / 8.0)) };
    for (size_t s = 0; s < sections.size(); ++s)
    {
        const double alpha = sinW / (2.0 * qs[s]);
        const double a0 = 1.0 + alpha;
        const double edge = band == lows ? (1.0 - cosW) / 2.0 : (1.0 + cosW) / 2.0;
        const double middle = band == lows ? 1.0 - cosW : -(1.0 + cosW);
        auto& section = sections[s];
        section.b0 = static_cast<float> (edge / a0);
        section.b1 = static_cast<float> (middle / a0);
        section.b2 = static_cast<float> (edge / a0);
        section.a1 = static_cast<float> (-2.0 * cosW / a0);
        section.a2 = static_cast<float> ((1.0 - alpha) / a0);
    }
}
} // namespace velmora
