#include "engine/LiveCapture.h"

namespace velmora
{
void LiveCapture::prepare() noexcept
{
    for (auto& bin : lowBins)
        bin.store (0.0f);
    for (auto& bin : highBins)
        bin.store (0.0f);
    displayLowpassState = 0.0f;
}

void LiveCapture::decay (int numSamples, double sampleRate) noexcept
{
    const auto d = static_cast<float> (std::exp (-static_cast<double> (numSamples) / (0.18 * sampleRate)));
    for (auto* bins : { &lowBins, &highBins })
        for (auto& bin : *bins)
            bin.store (bin.load (std::memory_order_relaxed) * d, std::memory_order_relaxed);
}
} // namespace velmora
