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

    // Empties the line; the lookahead keeps its length.
    void clear() noexcept;

    // The lookahead in samples for a time in milliseconds, within what the line can hold.
    int samplesFor (float milliseconds, double sampleRate) const noexcept;

    bool isActive() const noexcept { return lookaheadSamples > 0; }

    // Takes a block of one channel into the line and gives out the same channel
    // lookaheadSamples earlier (the two must not overlap). Every channel of a block starts at
    // delayWritePos; advance() then moves it on.
    void delayChannel (const float* input, float* delayed, int channel, int numSamples) noexcept;

    void advance (int numSamples) noexcept
    {
        // A block shorter than the line wraps once at most, and takes no division.
        delayWritePos += numSamples;
        if (delayWritePos >= delayLength)
            delayWritePos = numSamples < delayLength ? delayWritePos - delayLength : delayWritePos % delayLength;
    }
};
} // namespace velmora
