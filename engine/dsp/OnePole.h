#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace velmora
{
// The one-pole filter every stage is built from: the followers, the smoothing, the peak
// releases and the crossover. Worked out in double precision; callers that keep a float
// take the result as it is rounded.

// How much of its distance a decaying value keeps after `samples` samples, for a time
// constant in seconds: exp(-samples / (seconds x rate)).
inline double onePoleDecay (double seconds, double sampleRate, double samples = 1.0) noexcept
{
    return std::exp (-samples / (seconds * sampleRate));
}

// The share of the distance to its input that a follower moves each sample, for a time
// constant in seconds: 1 - exp(-1 / (seconds x rate)).
inline double onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0 - onePoleDecay (seconds, sampleRate);
}

// The same for a low-pass with its corner at hz: 1 - exp(-2 pi hz / rate).
inline double onePoleCoefficientAt (double hz, double sampleRate) noexcept
{
    return 1.0 - std::exp (hz * -2.0 * juce::MathConstants<double>::pi / sampleRate);
}

// One sample of the low-pass: the state moves towards x by its distance times coeff.
inline float onePoleLowpass (float& state, float x, float coeff) noexcept
{
    state += (x - state) * coeff;
    return state;
}
} // namespace velmora
