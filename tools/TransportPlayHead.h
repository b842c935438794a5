#pragma once

#include "tools/RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::render
{
// The host transport of an offline render: a fixed tempo and metre, starting at
// Transport::startPpq and moving on with each block while it plays (a stopped
// transport stays where it is, as a host's does).
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    TransportPlayHead (const Transport& transport, double sampleRate);

    // The render position of the next block's first sample.
    void setBlockStart (juce::int64 samplesFromStart) noexcept { blockStart = samplesFromStart; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    Transport transport;
    double sampleRate;
    juce::int64 blockStart = 0;
};
} // namespace velmora::render
