#include "engine/handover/LiveCapture.h"

#include "engine/dsp/GainStage.h"
#include "engine/dsp/OnePole.h"

#include <limits>

namespace velmora
{
void LiveCapture::prepare() noexcept
{
    for (auto& bin : lowBins)
        bin.store (0.0f);
    for (auto& bin : highBins)
        bin.store (0.0f);
    lowPeaks.fill (0.0f);
    highPeaks.fill (0.0f);
    displayLowpassState = 0.0f;
    detectorPeak.store (0.0f);
    detectorThreshold.store (0.0f);
    triggerCount.store (0);
}

void LiveCapture::decay (int numSamples, double sampleRate) noexcept
{
    // Blocks mostly keep their length, so the factor is worked out only when it changes.
    if (numSamples != decayBlockLength || sampleRate != decayRate)
    {
        decayBlockLength = numSamples;
        decayRate = sampleRate;
        decayFactor = static_cast<float> (onePoleDecay (0.18, sampleRate, static_cast<double> (numSamples)));
    }
    const float d = decayFactor;
    for (size_t b = 0; b < numBins; ++b)
    {
        lowPeaks[b] *= d;
        highPeaks[b] *= d;
    }
    for (size_t b = 0; b < numBins; ++b)
    {
        lowBins[b].store (lowPeaks[b], std::memory_order_relaxed);
        highBins[b].store (highPeaks[b], std::memory_order_relaxed);
    }
}

void LiveCapture::recordBlock (const float* lowMagnitudes, const float* highMagnitudes, const float* gains,
                               const unsigned char* bins, int numSamples, float highShare, float lowpassAfter) noexcept
{
    // Consecutive samples mostly land in the same bin, so its peaks are held here and
    // written back when the phase moves on; the audio thread is the bins' only writer, so
    // relaxed stores suffice.
    int bin = -1;
    float lowPeak = 0.0f, highPeak = 0.0f;
    const auto flush = [&]
    {
        if (bin >= 0)
        {
            const auto b = static_cast<size_t> (bin);
            lowPeaks[b] = lowPeak;
            highPeaks[b] = highPeak;
            lowBins[b].store (lowPeak, std::memory_order_relaxed);
            highBins[b].store (highPeak, std::memory_order_relaxed);
        }
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gains[i];
        const float low = lowMagnitudes[i] * g;
        const float high = highMagnitudes[i] * highBandGain (g, highShare);

        if (bins[i] != bin)
        {
            flush();
            bin = bins[i];
            lowPeak = lowPeaks[static_cast<size_t> (bin)];
            highPeak = highPeaks[static_cast<size_t> (bin)];
        }
        // Only finite peaks enter, so the picture recovers after non-finite input (a
        // non-finite value counts as 0, which never beats a peak). Selections, not branches:
        // which sample sets a new peak is as unpredictable as the music.
        constexpr float largest = std::numeric_limits<float>::max();
        lowPeak = std::max (lowPeak, low <= largest ? low : 0.0f);
        highPeak = std::max (highPeak, high <= largest ? high : 0.0f);
    }
    flush();

    // Non-finite input must not stick in the display filter.
    displayLowpassState = std::isfinite (lowpassAfter) ? lowpassAfter : 0.0f;
}
} // namespace velmora
