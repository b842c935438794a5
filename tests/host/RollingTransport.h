#pragma once

// A host transport playing in 4/4 from the top at a fixed tempo and 48 kHz, moved on block
// by block, for tests that host the built plug-ins.
#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::test
{
class RollingTransport final : public juce::AudioPlayHead
{
public:
    explicit RollingTransport (double bpmToUse) : bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (static_cast<double> (samples) * bpm / 60.0 / 48000.0);
        info.setTimeInSamples (samples);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int numSamples) { samples += numSamples; }

private:
    double bpm;
    juce::int64 samples = 0;
};
} // namespace velmora::test
