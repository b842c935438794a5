#include "tools/OfflineRender.h"

#include "engine/dsp/VolumeShaper.h"

#include "tools/RenderError.h"
#include "tools/TransportPlayHead.h"

#include <algorithm>

namespace velmora::render
{
namespace
{
    void setBuses (juce::AudioProcessor& processor, int numMain, int numSidechain)
    {
        using Set = juce::AudioChannelSet;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::canonicalChannelSet (numMain));
        layout.inputBuses.add (numSidechain > 0 ? Set::canonicalChannelSet (numSidechain) : Set::disabled());
        layout.outputBuses.add (Set::canonicalChannelSet (numMain));
        if (! processor.setBusesLayout (layout))
            throw RenderError ("velmora does not accept a " + juce::String (numMain) + "-channel input with a "
                               + juce::String (numSidechain) + "-channel sidechain");
    }

    // Reads numSamples from the reader into consecutive channels of the block, silence past its end.
    void readInto (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& block, int firstChannel,
                   juce::int64 position, int numSamples)
    {
        const int numChannels = static_cast<int> (reader.numChannels);
        std::vector<float*> channels;
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (block.getWritePointer (firstChannel + c));
        if (! reader.read (channels.data(), numChannels, position, numSamples))
            throw RenderError ("reading the audio failed at sample " + juce::String (position));
    }
} // namespace

int renderOffline (VelmoraAudioProcessor& processor, const RenderSources& sources,
                   const Transport& transport, int blockSize, const RenderSinks& sinks)
{
    auto& input = sources.input;
    const double sampleRate = input.sampleRate;
    const juce::int64 length = input.lengthInSamples;
    const int numMain = static_cast<int> (input.numChannels);
    const int numSidechain = sources.sidechain != nullptr ? static_cast<int> (sources.sidechain->numChannels) : 0;

    setBuses (processor, numMain, numSidechain);
    TransportPlayHead playHead (transport, sampleRate);
    processor.setPlayHead (&playHead);
    const juce::ScopeGuard detachPlayHead { [&processor] { processor.setPlayHead (nullptr); } };
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int sidechainChannel = numSidechain > 0 ? processor.getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0;
    juce::AudioBuffer<float> block (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    auto nextNote = sources.midi.begin();

    // The processor reports its lookahead latency from the first block on. The first
    // `latency` output samples are the delay line's silence, so the output written starts
    // that far in, and the input is followed by as much silence to flush the line.
    int latency = -1;
    juce::int64 processed = 0;
    juce::int64 written = 0;
    int nextProgress = 10;

    while (written < length)
    {
        block.clear();
        readInto (input, block, 0, processed, blockSize);
        if (sources.sidechain != nullptr)
            readInto (*sources.sidechain, block, sidechainChannel, processed, blockSize);

        if (sinks.input && processed < length)
            sinks.input (processed, block, numMain, static_cast<int> (std::min<juce::int64> (blockSize, length - processed)));

        midi.clear();
        for (; nextNote != sources.midi.end() && nextNote->sample < processed + blockSize; ++nextNote)
            if (nextNote->sample >= processed)
                midi.addEvent (nextNote->message, static_cast<int> (nextNote->sample - processed));

        playHead.setBlockStart (processed);
        processor.processBlock (block, midi);

        if (latency < 0)
            latency = processor.getLatencySamples();

        // A trigger starts the duck at its sample's gain, which the output carries `latency`
        // samples later: in input time it lies where that gain does.
        if (sinks.trigger)
        {
            const auto& fired = processor.getShaper().getBlockTriggers();
            for (int k = 0; k < std::min (fired.count, fired.capacity); ++k)
                if (const juce::int64 at = processed + fired.offsets[k] - latency; at >= 0 && at < length)
                    sinks.trigger (at);
        }

        // A switch changes the curve from its sample's gain on, which lies in input time as a
        // trigger's does.
        if (sinks.patternSwitch)
        {
            const auto& switches = processor.getShaper().getPatternSwitches();
            for (int k = 0; k < switches.count; ++k)
                if (const juce::int64 at = processed + switches.offsets[k] - latency; at >= 0 && at < length)
                    sinks.patternSwitch (at);
        }

        // This block's part of the output, in input time.
        const juce::int64 first = std::max (written, processed - latency);
        const juce::int64 end = std::min (length, processed + blockSize - latency);
        if (end > first)
        {
            const int offset = static_cast<int> (first - (processed - latency));
            const int count = static_cast<int> (end - first);
            sinks.audio (block, offset, count);
            if (sinks.gains)
                sinks.gains (first, processor.getShaper().getGainBuffer().data() + offset, count);
            written = end;
        }
        processed += blockSize;

        for (; sinks.progress && nextProgress <= 100 && written * 100 >= nextProgress * length; nextProgress += 10)
            sinks.progress (nextProgress);
    }

    processor.releaseResources();
    return std::max (latency, 0);
}
} // namespace velmora::render
