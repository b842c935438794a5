#include "engine/Triggers.h"

#include "engine/OnePole.h"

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
    holdSamples = static_cast<int> (0.05 * sampleRate);
}
} // namespace velmora
