#include "editor/LiveStatePublisher.h"

#include "engine/VelmoraAudioProcessor.h"

#include <cmath>

namespace velmora::LiveState
{
std::array<float, curvePoints> sampleCurve (const float* table, int mask) noexcept
{
    std::array<float, curvePoints> levels;
    for (int i = 0; i < curvePoints; ++i)
    {
        if (table == nullptr)
        {
            levels[static_cast<size_t> (i)] = 1.0f;
            continue;
        }
        const float position = static_cast<float> (i) / static_cast<float> (curvePoints - 1);
        const float f = position - std::floor (position);
        const float p = static_cast<float> (mask + 1) * f;
        const float whole = std::floor (p);
        const int k = static_cast<int> (whole) & mask;
        const int next = (k + 1) & mask;
        levels[static_cast<size_t> (i)] = table[k] + (table[next] - table[k]) * (p - whole);
    }
    return levels;
}

namespace
{
template <size_t size>
juce::var bins (const std::array<std::atomic<float>, size>& source)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (static_cast<int> (size));
    for (const auto& bin : source)
        values.add (static_cast<double> (bin.load (std::memory_order_relaxed)));
    return values;
}
} // namespace

juce::var build (VelmoraAudioProcessor& processor)
{
    const auto& capture = processor.getLiveCapture();

    auto* state = new juce::DynamicObject();
    state->setProperty ("phase", static_cast<double> (capture.publishedPhase.load()));
    state->setProperty ("gain", static_cast<double> (capture.publishedGain.load()));

    juce::Array<juce::var> curve;
    curve.ensureStorageAllocated (curvePoints);
    for (const float level : sampleCurve (processor.getActiveCurve(), curveTableMask))
        curve.add (static_cast<double> (level));
    state->setProperty ("curve", std::move (curve));

    state->setProperty ("wlo", bins (capture.lowBins));
    state->setProperty ("whi", bins (capture.highBins));
    state->setProperty ("sc", processor.isSidechainConnected());
    state->setProperty ("barQuarters", static_cast<double> (processor.getBarQuarters()));
    return juce::var (state);
}
} // namespace velmora::LiveState
