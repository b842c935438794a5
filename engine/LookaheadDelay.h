#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora
{
// Delays the main audio by up to 12 ms, so a duck computed from the undelayed signal lands
// that much ahead of the hit once the host compensates the reported latency.
struct LookaheadDelay
{
    juce::AudioBuffer<float> delayBuffer;
    int delayLength = 0;       // ceil(12 ms) + 2 samples
    int delayWritePos = 0;
    int lookaheadSamples = 0;  // equals the latency last reported to the host

    void prepare (double sampleRate, int numOutputChannels);

    // The lookahead in samples for a time in milliseconds, within what the line can hold.
    int samplesFor (float milliseconds, double sampleRate) const noexcept;

    bool isActive() const noexcept { return lookaheadSamples > 0; }

    // Stores x at write position pos of channel ch's line and returns the sample from
    // lookaheadSamples earlier. Channels are run one after another over a block, each from
    // delayWritePos; advance() then moves the write position on by the block length.
    float push (float* line, int pos, float x) const noexcept
    {
        line[pos] = x;
        int r = pos - lookaheadSamples;
        if (r < 0)
            r += delayLength;
        return line[r];
    }

    void advance (int numSamples) noexcept
    {
        delayWritePos = (delayWritePos + numSamples) % delayLength;
    }
};
} // namespace velmora
