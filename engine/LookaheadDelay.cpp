#include "engine/LookaheadDelay.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
void LookaheadDelay::prepare (double sampleRate, int numOutputChannels)
{
    delayLength = static_cast<int> (std::ceil (0.012 * sampleRate)) + 2;
    const int channels = std::max (1, numOutputChannels);
    if (delayBuffer.getNumChannels() != channels || delayBuffer.getNumSamples() != delayLength)
        delayBuffer.setSize (channels, delayLength);
    delayBuffer.clear();
    delayWritePos = 0;
    lookaheadSamples = 0;
}

int LookaheadDelay::samplesFor (float milliseconds, double sampleRate) const noexcept
{
    const float a = std::clamp (milliseconds, 0.0f, 12.0f);
    const auto samples = static_cast<int> (std::lround (static_cast<float> (sampleRate) * (a * 0.001f)));
    return std::clamp (samples, 0, delayLength - 1);
}
void LookaheadDelay::delayChannel (float* samples, int channel, int numSamples) noexcept
{
    float* line = delayBuffer.getWritePointer (channel);
    int pos = delayWritePos;
    int read = pos - lookaheadSamples;
    if (read < 0)
        read += delayLength;

    // In runs where neither index wraps, so the inner loop has no branches.
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min ({ numSamples - i, delayLength - pos, delayLength - read });
        for (int j = 0; j < run; ++j)
        {
            line[pos + j] = samples[i + j];
            samples[i + j] = line[read + j];
        }
        i += run;
        pos = pos + run == delayLength ? 0 : pos + run;
        read = read + run == delayLength ? 0 : read + run;
    }
}
} // namespace velmora
