#include "editor/LiveStatePublisher.h"

#include "engine/dsp/VolumeShaper.h"
#include "plugin/VelmoraAudioProcessor.h"

namespace velmora::LiveState
{
namespace
{
template <size_t size>
juce::var bins (const std::array<std::atomic<float>, size>& source)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (static_cast<int> (size));
    // Relaxed loads make each bin whole but set no order between bins.
    for (const auto& bin : source)
        values.add (static_cast<double> (bin.load (std::memory_order_relaxed)));
    return values;
}
} // namespace

juce::var build (VelmoraAudioProcessor& processor)
{
    auto& capture = processor.getShaper().getLiveCapture();

    auto* state = new juce::DynamicObject();
    state->setProperty ("phase", static_cast<double> (capture.publishedPhase.load()));
    state->setProperty ("gain", static_cast<double> (capture.publishedGain.load()));

    juce::Array<juce::var> curve;
    curve.ensureStorageAllocated (curvePoints);
    for (const float level : processor.sampleChosenCurve<curvePoints>())
        curve.add (static_cast<double> (level));
    state->setProperty ("curve", std::move (curve));

    state->setProperty ("wlo", bins (capture.lowBins));
    state->setProperty ("whi", bins (capture.highBins));
    state->setProperty ("sc", processor.isSidechainConnected());
    state->setProperty ("barQuarters", static_cast<double> (processor.getBarQuarters()));
    state->setProperty ("det", static_cast<double> (capture.takeDetectorPeak()));
    state->setProperty ("thr", static_cast<double> (capture.detectorThreshold.load (std::memory_order_relaxed)));
    state->setProperty ("trig", static_cast<int> (capture.takeTriggerCount()));
    state->setProperty ("pattern", processor.getActivePattern());
    state->setProperty ("edited", processor.getEditedPattern());
    state->setProperty ("bpm", static_cast<double> (capture.bpm.load (std::memory_order_relaxed)));
    return juce::var (state);
}
} // namespace velmora::LiveState
