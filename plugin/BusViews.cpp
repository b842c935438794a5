#include "plugin/BusViews.h"

namespace velmora
{
namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

bool BusViews::supports (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOut))
        return false;

    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        if (sidechain.size() > 0 && ! isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}

void BusViews::layoutChanged (juce::AudioProcessor& processor)
{
    mainChannelsUsed.store (std::min (2, processor.getMainBusNumInputChannels()), std::memory_order_relaxed);
    const auto* sidechainBus = processor.getBusCount (true) > 1 ? processor.getBus (true, 1) : nullptr;
    const bool sidechainOn = sidechainBus != nullptr && sidechainBus->isEnabled();
    sidechainChannelsUsed.store (sidechainOn ? std::min (2, sidechainBus->getNumberOfChannels()) : 0, std::memory_order_relaxed);
    sidechainFirstChannel.store (sidechainOn ? processor.getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0,
                                 std::memory_order_relaxed);
}

ShaperBuses BusViews::viewsOf (juce::AudioBuffer<float>& buffer) const noexcept
{
    const int bufferChannels = buffer.getNumChannels();
    ShaperBuses views;
    views.numSamples = buffer.getNumSamples();
    views.numMain = std::min (mainChannelsUsed.load (std::memory_order_relaxed), bufferChannels);
    for (int c = 0; c < views.numMain; ++c)
        views.main[static_cast<size_t> (c)] = buffer.getWritePointer (c);

    if (const int sidechainChannels = sidechainChannelsUsed.load (std::memory_order_relaxed); sidechainChannels > 0)
    {
        const int first = sidechainFirstChannel.load (std::memory_order_relaxed);
        views.numSidechain = std::clamp (sidechainChannels, 0, bufferChannels - first);
        for (int c = 0; c < views.numSidechain; ++c)
            views.sidechain[static_cast<size_t> (c)] = buffer.getReadPointer (first + c);
    }
    return views;
}
} // namespace velmora
