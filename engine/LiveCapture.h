#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace velmora
{
// What the audio thread records for the editor's display: a phase-locked, band-split
// picture of the audio (decaying peaks in 128 bins per band over one cycle), the gain and
// the playhead phase. Every value is a single atomic the message thread reads on its own.
struct LiveCapture
{
    static constexpr int numBins = 128;

    std::atomic<bool> captureEnabled { false };
    std::array<std::atomic<float>, numBins> lowBins {};
    std::array<std::atomic<float>, numBins> highBins {};
    float displayLowpassState = 0.0f;
    std::atomic<float> publishedGain { 1.0f };
    std::atomic<float> publishedPhase { 0.0f };

    void prepare() noexcept;

    // Block start (capture on): every peak falls to 1/e over 0.18 s of audio.
    void decay (int numSamples, double sampleRate) noexcept;

    // Per sample (capture on): m is the mono input, g and h the gains of the low and high bands.
    void record (float m, float g, float h, float crossoverCoeff, double displayPhase) noexcept
    {
        displayLowpassState += (m - displayLowpassState) * crossoverCoeff;
        const float low = std::abs (displayLowpassState) * g;
        const float high = std::abs (m - displayLowpassState) * h;
        const int b = std::clamp (static_cast<int> (128.0 * displayPhase), 0, numBins - 1);
        raise (lowBins[static_cast<size_t> (b)], low);
        raise (highBins[static_cast<size_t> (b)], high);
    }

    // Block end: non-finite input must not stick in the display filter.
    void endBlock (float gain, double displayPhase) noexcept
    {
        if (! std::isfinite (displayLowpassState))
            displayLowpassState = 0.0f;
        publishedGain.exchange (gain);
        publishedPhase.exchange (static_cast<float> (displayPhase));
    }

private:
    // The audio thread is the only writer, so a relaxed load and store suffice. Only finite
    // peaks enter, so the picture recovers after non-finite input.
    static void raise (std::atomic<float>& bin, float value) noexcept
    {
        if (value > bin.load (std::memory_order_relaxed) && value <= maxPeak)
            bin.store (value, std::memory_order_relaxed);
    }

    static constexpr float maxPeak = 3.0e38f;
};
} // namespace velmora
