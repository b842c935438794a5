// The editor's live-state tick on the message thread, 30 times a second while the window is
// open: the snapshot built from the processor, and that plus the text the web view turns it
// into before it leaves for the page (the event's JSON, escaped into a script, wrapped in the
// web view's own command message).
#include "editor/LiveStatePublisher.h"
#include "tests/support/ProcessorHarness.h"

#include <benchmark/benchmark.h>

namespace
{
// A processor that has played a few cycles, so every bin holds a real peak.
struct PlayedProcessor
{
    PlayedProcessor()
    {
        harness.setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
        harness.set ("band", 0.5f);
        harness.transport.playing = true;
        harness.processor.getShaper().getLiveCapture().captureEnabled = true;
        harness.prepare (48000.0, 512);
        harness.render (96000, { velmora::test::noise (0.5f), velmora::test::noise (0.2f, 5) });
    }

    velmora::test::ProcessorHarness harness;
};

benchmark::Counter microsecondsPerIteration (const benchmark::State& state)
{
    return benchmark::Counter (static_cast<double> (state.iterations()) * 1.0e-6,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void liveStateBuild (benchmark::State& state)
{
    PlayedProcessor played;
    for (auto _ : state)
        benchmark::DoNotOptimize (velmora::LiveState::build (played.harness.processor));
    state.counters["us_per_tick"] = microsecondsPerIteration (state);
}

void liveStateBuildAndSerialise (benchmark::State& state)
{
    PlayedProcessor played;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const auto event = juce::JSON::toString (velmora::LiveState::build (played.harness.processor), true);
        const auto script = "window.__JUCE__.backend.emitByBackend(\"liveState\", "
                            + event.replace ("\\", "\\\\").replace ("'", "\\'").quoted ('\'') + ");";
        auto* command = new juce::DynamicObject();
        command->setProperty ("cmd", "evaluateJavascript");
        command->setProperty ("params", script);
        const auto message = juce::JSON::toString (juce::var (command));
        bytes = message.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (message);
    }
    state.counters["us_per_tick"] = microsecondsPerIteration (state);
    state.counters["bytes_per_tick"] = static_cast<double> (bytes);
}
} // namespace

BENCHMARK (liveStateBuild);
BENCHMARK (liveStateBuildAndSerialise);
