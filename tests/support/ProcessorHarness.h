#pragma once

// Drives a VelmoraAudioProcessor the way a host does: a transport the test controls, bus
// layouts, parameters in their own units, and block-wise rendering that keeps what the
// engine publishes after every block. Signals are functions of the absolute sample index,
// so a render gives the same input whatever its block sizes.
#include "engine/dsp/VolumeShaper.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace velmora::test
{
// The host's transport. A playing transport moves on by the length of every block.
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    int numerator = 4;
    int denominator = 4;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        return info;
    }

    void advance (int numSamples, double sampleRate) noexcept
    {
        if (playing)
            ppq += static_cast<double> (numSamples) * bpm / 60.0 / sampleRate;
    }
};

// The value of one channel at an absolute sample index.
using Signal = std::function<float (int channel, int64_t n)>;

inline Signal silence()
{
    return [] (int, int64_t) { return 0.0f; };
}

inline Signal constant (float value)
{
    return [value] (int, int64_t) { return value; };
}

// A level that steps from one constant to another at sample at.
inline Signal step (int64_t at, float before, float after)
{
    return [=] (int, int64_t n) { return n < at ? before : after; };
}

inline Signal sine (double hz, float amplitude, double sampleRate)
{
    return [=] (int, int64_t n)
    {
        return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (n) / sampleRate));
    };
}

// Reproducible white noise in [-amplitude, amplitude], different on every channel.
inline Signal noise (float amplitude, uint32_t seed = 1)
{
    return [=] (int channel, int64_t n)
    {
        const auto index = static_cast<uint64_t> (n);
        const auto lane = static_cast<uint64_t> (static_cast<unsigned> (channel)) + uint64_t { 1 };
        uint64_t x = index * uint64_t { 0x9e3779b97f4a7c15 } + lane * uint64_t { 0xbf58476d1ce4e5b9 } + uint64_t { seed };
        x = (x ^ (x >> 30)) * uint64_t { 0xbf58476d1ce4e5b9 };
        x = (x ^ (x >> 27)) * uint64_t { 0x94d049bb133111eb };
        x ^= x >> 31;
        const auto unit = static_cast<float> (x >> 40) / static_cast<float> (1 << 24); // [0, 1)
        return amplitude * (2.0f * unit - 1.0f);
    };
}

struct MidiEvent
{
    int64_t sample; // absolute sample index
    juce::MidiMessage message;
};

inline MidiEvent noteOnAt (int64_t sample, int velocity, int channel = 1, int note = 60)
{
    return { sample, juce::MidiMessage (0x90 | (channel - 1), note, velocity) };
}

struct RenderInputs
{
    RenderInputs (Signal mainSignal = {}, Signal sidechainSignal = {}, std::vector<MidiEvent> events = {})
        : main (std::move (mainSignal)), sidechain (std::move (sidechainSignal)), midi (std::move (events))
    {
    }

    Signal main;      // empty: silence
    Signal sidechain; // empty: silence
    std::vector<MidiEvent> midi;
};

// What the engine published at the end of one block.
struct BlockRecord
{
    int64_t start = 0; // absolute index of the block's first sample
    int64_t end = 0;   // one past the block's last sample
    float publishedGain = 0.0f;
    float publishedPhase = 0.0f;
    double oneShotPhase = 0.0;
    bool cycleIdle = false;
};

struct Render
{
    std::vector<std::vector<float>> input;  // main channels, as fed in
    std::vector<std::vector<float>> output; // main channels, after processing
    std::vector<float> gain;                // every sample's gain, from the shaper's gain buffer
    std::vector<BlockRecord> blocks;
    std::vector<int64_t> triggers;          // absolute index of every trigger the blocks listed
};

class ProcessorHarness
{
public:
    TestPlayHead transport; // declared first: it outlives the processor that points at it
    VelmoraAudioProcessor processor;
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int64_t position = 0; // absolute index of the next sample to render

    ProcessorHarness() { processor.setPlayHead (&transport); }
    ~ProcessorHarness() { processor.setPlayHead (nullptr); }

    ProcessorHarness (const ProcessorHarness&) = delete;
    ProcessorHarness& operator= (const ProcessorHarness&) = delete;

    // A parameter in its own units (choice index, milliseconds, 0/1 for bools).
    void set (const char* id, float value)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    bool setLayout (const juce::AudioChannelSet& main,
                    const juce::AudioChannelSet& sidechain = juce::AudioChannelSet::disabled())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (main);
        return processor.setBusesLayout (layout);
    }

    void prepare (double newSampleRate = 48000.0, int newMaxBlockSize = 512)
    {
        sampleRate = newSampleRate;
        maxBlockSize = newMaxBlockSize;
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        processor.prepareToPlay (sampleRate, maxBlockSize);
        position = 0;
    }

    int numMain() const { return processor.getMainBusNumInputChannels(); }

    int numSidechain() const
    {
        const auto* bus = processor.getBus (true, 1);
        return bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
    }

    int bufferChannels() const
    {
        return std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    }

    int sidechainChannelIndex (int channel) const
    {
        return processor.getChannelIndexInProcessBlockBuffer (true, 1, channel);
    }

    // One block, in place; the transport then moves on by its length.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
        transport.advance (buffer.getNumSamples(), sampleRate);
        position += buffer.getNumSamples();
    }

    // numSamples from the current position on, in blocks of blockSize (0: the prepared
    // size), or of the sizes in blockPattern taken in turn when it is not empty.
    Render render (int numSamples, const RenderInputs& inputs, int blockSize = 0,
                   const std::vector<int>& blockPattern = {})
    {
        const int mainChannels = numMain();
        const int sidechainChannels = numSidechain();
        const int channels = bufferChannels();
        const int largest = blockPattern.empty() ? (blockSize > 0 ? blockSize : maxBlockSize)
                                                 : *std::max_element (blockPattern.begin(), blockPattern.end());

        Render r;
        r.input.assign (static_cast<size_t> (mainChannels), {});
        r.output.assign (static_cast<size_t> (mainChannels), {});
        juce::AudioBuffer<float> buffer (channels, largest);
        juce::MidiBuffer midi;

        size_t patternIndex = 0;
        for (int done = 0; done < numSamples;)
        {
            const int want = blockPattern.empty() ? largest : blockPattern[patternIndex++ % blockPattern.size()];
            const int n = std::min (want, numSamples - done);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();

            for (int c = 0; c < mainChannels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float x = inputs.main ? inputs.main (c, position + i) : 0.0f;
                    buffer.setSample (c, i, x);
                    r.input[static_cast<size_t> (c)].push_back (x);
                }
            for (int c = 0; c < sidechainChannels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (sidechainChannelIndex (c), i, inputs.sidechain ? inputs.sidechain (c, position + i) : 0.0f);

            midi.clear();
            for (const auto& event : inputs.midi)
                if (event.sample >= position && event.sample < position + n)
                    midi.addEvent (event.message, static_cast<int> (event.sample - position));

            const int64_t start = position;
            process (buffer, midi);

            const auto& gains = processor.getShaper().getGainBuffer();
            for (int i = 0; i < n; ++i)
                r.gain.push_back (gains[static_cast<size_t> (i)]);
            for (int c = 0; c < mainChannels; ++c)
                for (int i = 0; i < n; ++i)
                    r.output[static_cast<size_t> (c)].push_back (buffer.getSample (c, i));

            const auto& fired = processor.getShaper().getBlockTriggers();
            for (int k = 0; k < std::min (fired.count, fired.capacity); ++k)
                r.triggers.push_back (start + fired.offsets[k]);

            auto& capture = processor.getShaper().getLiveCapture();
            r.blocks.push_back ({ start, position, capture.publishedGain.load(), capture.publishedPhase.load(),
                                  processor.getShaper().getClock().oneShotPhase, processor.getShaper().getClock().cycleIdle });
            done += n;
        }
        return r;
    }
};
} // namespace velmora::test
