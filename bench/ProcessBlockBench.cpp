// Cost of velmora's processBlock per stereo frame at 48 kHz in 512-frame blocks, next to the
// floor (one vector multiply by a gain array) and to the ducker a user would otherwise build
// from juce::dsp::Compressor keyed by the same sidechain.
#include "engine/VelmoraAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A host transport that plays at 120 bpm from the top.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
    void advance (int samples) { ppq += samples * 2.0 / sampleRate; }

private:
    double ppq = 0.0;
};

// Noise with a kick-like burst every quarter note, so detectors and followers have work.
void fillSignal (juce::AudioBuffer<float>& buffer)
{
    juce::Random random { 7 };
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float burst = (i % 24000) < 2400 ? 0.9f : 0.1f;
            buffer.setSample (ch, i, burst * (random.nextFloat() * 2.0f - 1.0f));
        }
}

// Reports time per stereo frame: the rate of frames, inverted, in nanoseconds.
void setFrameCounter (benchmark::State& state)
{
    state.counters["ns_per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Setting
{
    float band = 1.0f;
    bool dynamic = false;
    bool audioTrigger = false;
    float lookaheadMs = 0.0f;
    bool capture = false;
};

void setParameter (VelmoraAudioProcessor& p, const char* id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void processBlockBench (benchmark::State& state, Setting setting)
{
    VelmoraAudioProcessor processor;
    PlayingTransport transport;
    processor.setPlayHead (&transport);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (setting.audioTrigger ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    setParameter (processor, "band", setting.band);
    setParameter (processor, "dynamic", setting.dynamic ? 1.0f : 0.0f);
    setParameter (processor, "trigger", setting.audioTrigger ? 2.0f : 0.0f);
    setParameter (processor, "lookahead", setting.lookaheadMs);
    processor.getLiveCapture().captureEnabled = setting.capture;
    processor.prepareToPlay (sampleRate, blockSize);

    // One second of source audio, replayed block by block.
    juce::AudioBuffer<float> source (processor.getTotalNumInputChannels(), 48000);
    fillSignal (source);
    juce::AudioBuffer<float> block (source.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        transport.advance (blockSize);
        offset = (offset + blockSize) % (48000 - blockSize);
    }
    setFrameCounter (state);
}

// The floor: what applying any per-sample gain costs at the least.
void floorMultiply (benchmark::State& state)
{
    juce::AudioBuffer<float> source (2, 48000), block (2, blockSize);
    fillSignal (source);
    std::vector<float> gains (blockSize, 0.5f);
    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            block.copyFrom (ch, 0, source, ch, offset, blockSize);
            juce::FloatVectorOperations::multiply (block.getWritePointer (ch), gains.data(), blockSize);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset = (offset + blockSize) % (48000 - blockSize);
    }
    setFrameCounter (state);
}

// The usual alternative: a compressor keyed by the sidechain, its gain applied to the mix.
void compressorDucker (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-30.0f);
    compressor.setRatio (8.0f);
    compressor.setAttack (1.0f);
    compressor.setRelease (120.0f);
    compressor.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 1 });

    juce::AudioBuffer<float> source (4, 48000), block (4, blockSize);
    fillSignal (source);
    float gain = 1.0f;
    int offset = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 4; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        const auto* keyLeft = block.getReadPointer (2);
        const auto* keyRight = block.getReadPointer (3);
        for (int i = 0; i < blockSize; ++i)
        {
            const float key = std::max (std::abs (keyLeft[i]), std::abs (keyRight[i]));
            if (key > 0.0f)
                gain = compressor.processSample (0, key) / key;
            left[i] *= gain;
            right[i] *= gain;
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset = (offset + blockSize) % (48000 - blockSize);
    }
    setFrameCounter (state);
}
} // namespace

BENCHMARK (floorMultiply);
BENCHMARK (compressorDucker);
BENCHMARK_CAPTURE (processBlockBench, defaults, Setting {});
BENCHMARK_CAPTURE (processBlockBench, band_half, Setting { 0.5f });
BENCHMARK_CAPTURE (processBlockBench, dynamic, Setting { 1.0f, true });
BENCHMARK_CAPTURE (processBlockBench, audio_sidechain, Setting { 1.0f, false, true });
BENCHMARK_CAPTURE (processBlockBench, lookahead_12ms, Setting { 1.0f, false, false, 12.0f });
BENCHMARK_CAPTURE (processBlockBench, capture, Setting { 1.0f, false, false, 0.0f, true });
BENCHMARK_CAPTURE (processBlockBench, worst_case, Setting { 0.5f, true, true, 12.0f, true });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
