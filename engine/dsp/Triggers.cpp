#include "engine/dsp/Triggers.h"

#include "engine/dsp/OnePole.h"

#include <cmath>

namespace velmora
{
void Triggers::prepare (double sampleRate) noexcept
{
    velocityFactor = 1.0f;
    transientPeak = 0.0f;
    transientAverage = 0.0f;
    transientHold = 0;
    peakReleaseMultiplier = static_cast<float> (onePoleDecay (0.003, sampleRate));
    averageCoeff = static_cast<float> (onePoleCoefficient (0.1, sampleRate));
    holdSamples = static_cast<int> (holdSeconds * sampleRate);
}

void Triggers::setDetector (float sensitivityPercent, float holdoffMs, double sampleRate) noexcept
{
    // Worked out in double precision and rounded once, so 50 % gives the float constants
    // 0.02f and 1.8f exactly (2^0 is 1, and 1.8^1 is 1.8).
    const double t = (std::clamp (static_cast<double> (sensitivityPercent), 0.0, 100.0) / 100.0 - 0.5) * 2.0;
    detectorFloor = static_cast<float> (0.02 * std::exp2 (-3.0 * t));
    detectorRatio = static_cast<float> (std::pow (1.8, std::exp2 (-t)));
    // Milliseconds over 1000 rounds to the same double as the seconds written out (0.05).
    holdSeconds = std::clamp (static_cast<double> (holdoffMs), 5.0, 500.0) / 1000.0;
    holdSamples = static_cast<int> (holdSeconds * sampleRate);
}
} // namespace velmora
