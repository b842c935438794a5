#pragma once

#include "engine/dsp/ShaperInputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velmora
{
// Which channels of a block's buffer a block processes: the first two of the main bus, in
// place, and of the sidechain while it is enabled. Counted when the layout changes (hosts
// change it only while not processing) rather than in every block.
class BusViews
{
public:
    // The layouts velmora takes: a main input and output, mono or stereo alike, and a
    // sidechain, mono or stereo, or none.
    static bool supports (const juce::AudioProcessor::BusesLayout& layouts);

    // After the processor's layout changed (any thread but the audio thread's block).
    void layoutChanged (juce::AudioProcessor& processor);

    // Audio thread: the block's views.
    ShaperBuses viewsOf (juce::AudioBuffer<float>& buffer) const noexcept;

private:
    std::atomic<int> mainChannelsUsed { 0 };
    std::atomic<int> sidechainChannelsUsed { 0 };
    std::atomic<int> sidechainFirstChannel { 0 };
};
} // namespace velmora
