#pragma once

// The ducker a user would otherwise build: a juce::dsp::Compressor keyed by the sidechain, its
// gain applied to the mix. Both benchmark programs time it, so that each program's figures are
// set against a reference measured in the same process and the same spell of machine load.
#include "bench/BenchSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace velmora::bench
{
inline void compressorDucker (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-30.0f);
    compressor.setRatio (8.0f);
    compressor.setAttack (1.0f);
    compressor.setRelease (120.0f);
    compressor.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 1 });

    SignalLoop signal (4, blockSize);
    float gain = 1.0f;
    for (auto _ : state)
    {
        auto& block = signal.next();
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
    }
    setFrameCounter (state, blockSize);
    state.SetLabel ("compressor ducker (juce::dsp::Compressor)");
}
} // namespace velmora::bench
