#include "engine/dsp/LookaheadDelay.h"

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
    clear();
    lookaheadSamples = 0;
}

void LookaheadDelay::clear() noexcept
{
    delayBuffer.clear();
    delayWritePos = 0;
}

int LookaheadDelay::samplesFor (float milliseconds, double sampleRate) const noexcept
{
    const float a = std::clamp (milliseconds, 0.0f, 12.0f);
    const auto samples = static_cast<int> (std::lround (static_cast<float> (sampleRate) * (a * 0.001f)));
    return std::clamp (samples, 0, delayLength - 1);
}

void LookaheadDelay::delayChannel (const float* input, float* delayed, int channel, int numSamples) noexcept
{
    float* line = delayBuffer.getWritePointer (channel);

    // Copies count samples out of (or into) the line from position start, wrapping once.
    const auto fromLine = [this, line] (float* destination, int start, int count)
    {
        const int first = std::min (count, delayLength - start);
        std::copy_n (line + start, first, destination);
        std::copy_n (line, count - first, destination + first);
    };
    const auto intoLine = [this, line] (const float* source, int start, int count)
    {
        const int first = std::min (count, delayLength - start);
        std::copy_n (source, first, line + start);
        std::copy_n (source + first, count - first, line);
    };

    // In pieces no longer than the delay, every sample a piece reads was written before it,
    // so each piece is two plain copies: take the delayed samples out, put the new ones in.
    int pos = delayWritePos;
    for (int i = 0; i < numSamples;)
    {
        const int count = std::min (numSamples - i, lookaheadSamples);
        int read = pos - lookaheadSamples;
        if (read < 0)
            read += delayLength;
        fromLine (delayed + i, read, count);
        intoLine (input + i, pos, count);
        i += count;
        // A piece is shorter than the line, so one wrap at most; no division in a block's path.
        pos += count;
        if (pos >= delayLength)
            pos -= delayLength;
    }
}
} // namespace velmora
