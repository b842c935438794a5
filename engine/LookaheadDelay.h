#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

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
    std::vector<float> scratch; // holds the delayed samples of one piece of a block

    void prepare (double sampleRate, int numOutputChannels);

    // The lookahead in samples for a time in milliseconds, within what the line can hold.
    int samplesFor (float milliseconds, double sampleRate) const noexcept;

    bool isActive() const noexcept { return lookaheadSamples > 0; }

    // Replaces a block of one channel, in place, by the same channel lookaheadSamples
    // earlier. Every channel of a block starts at delayWritePos; advance() then moves it on.
    void delayChannel (float* samples, int channel, int numSamples) noexcept;

    void advance (int numSamples) noexcept
    {
        delayWritePos = (delayWritePos + numSamples) % delayLength;
    }
};
} // namespace velmora
