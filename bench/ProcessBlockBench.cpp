// Cost of velmora's processBlock per stereo frame at 48 kHz, called in-process in 512- and
// 32-frame blocks, next to the floor (one vector multiply by a gain array) and to the ducker a
// user would otherwise build from juce::dsp::Compressor keyed by the same sidechain.
#include "bench/BenchSettings.h"
#include "bench/CompressorDucker.h"
#include "engine/dsp/VolumeShaper.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <string>
#include <vector>

namespace
{
using namespace velmora::bench;

// Takes the value in the parameter's own units and normalises it, because the host-side setter
// expects 0 to 1. The id must be one the processor declares, as the pointer is used without a
// test.
void setParameter (VelmoraAudioProcessor& p, const char* id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void processBlockBench (benchmark::State& state, Setting setting)
{
    const auto blockSize = static_cast<int> (state.range (0));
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
    setParameter (processor, "focus", static_cast<float> (setting.focus));
    if (setting.gate)
        processor.setCurrentProgram (5);
    setParameter (processor, "cycle", setting.cycle);
    if (setting.rateHz > 0.0f)
    {
        setParameter (processor, "ratemode", 1.0f);
        setParameter (processor, "ratehz", setting.rateHz);
    }
    processor.getShaper().getLiveCapture().captureEnabled = setting.capture;
    processor.prepareToPlay (sampleRate, blockSize);

    SignalLoop signal (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        auto& block = signal.next();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        transport.advance (blockSize);
    }
    setFrameCounter (state, blockSize);
    state.SetLabel (setting.label);
}

// The floor: what applying any per-sample gain costs at the least.
void floorMultiply (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    SignalLoop signal (2, blockSize);
    std::vector<float> gains (static_cast<size_t> (blockSize), 0.5f);
    for (auto _ : state)
    {
        // The block is refilled from the source each time, so the 0.5 gain does not pile up over
        // iterations and shrink the signal towards zero.
        auto& block = signal.next();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::multiply (block.getWritePointer (ch), gains.data(), blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    setFrameCounter (state, blockSize);
    state.SetLabel ("floor (vector multiply)");
}

// Captured is empty for the floor and the ducker, and Setting for the processor benchmark. The
// arguments are copied at registration, since the functions run only later, from main.
template <typename... Captured>
void add (const std::string& name, void (*function) (benchmark::State&, Captured...), Captured... captured)
{
    auto* b = benchmark::RegisterBenchmark (("in_process/" + name).c_str(), function, captured...);
    for (int blockSize : blockSizes)
        b->Arg (blockSize);
    b->UseRealTime();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    add ("floor", floorMultiply);
    add ("ducker", compressorDucker);
    for (const auto& setting : settings)
        add (setting.name, processBlockBench, setting);
    for (const auto& setting : timeSettings)
        add (setting.name, processBlockBench, setting);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
