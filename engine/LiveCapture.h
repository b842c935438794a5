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

    // Records one block's samples (capture on). Consecutive samples mostly land in the same
    // bin, so the bin's peak is kept here and written back when the phase moves on to
    // another bin, and at the end of the block.
    class Recorder
    {
    public:
        explicit Recorder (LiveCapture& c) noexcept : capture (c), lowpass (c.displayLowpassState) {}
        ~Recorder() { flush(); capture.displayLowpassState = lowpass; }
        Recorder (const Recorder&) = delete;
        Recorder& operator= (const Recorder&) = delete;

        // m is the mono input, g and h the gains of the low and high bands.
        void record (float m, float g, float h, float crossoverCoeff, double displayPhase) noexcept
        {
            lowpass += (m - lowpass) * crossoverCoeff;
            const float low = std::abs (lowpass) * g;
            const float high = std::abs (m - lowpass) * h;
            const int b = std::clamp (static_cast<int> (128.0 * displayPhase), 0, numBins - 1);
            if (b != bin)
            {
                flush();
                bin = b;
                lowPeak = capture.lowBins[static_cast<size_t> (b)].load (std::memory_order_relaxed);
                highPeak = capture.highBins[static_cast<size_t> (b)].load (std::memory_order_relaxed);
            }
            // Only finite peaks enter, so the picture recovers after non-finite input.
            if (low > lowPeak && low <= maxPeak)
                lowPeak = low;
            if (high > highPeak && high <= maxPeak)
                highPeak = high;
        }

    private:
        void flush() noexcept
        {
            if (bin < 0)
                return;
            // The audio thread is the bins' only writer, so plain relaxed stores suffice.
            capture.lowBins[static_cast<size_t> (bin)].store (lowPeak, std::memory_order_relaxed);
            capture.highBins[static_cast<size_t> (bin)].store (highPeak, std::memory_order_relaxed);
        }

        LiveCapture& capture;
        float lowpass;
        int bin = -1;
        float lowPeak = 0.0f, highPeak = 0.0f;
    };

    // Block end: non-finite input must not stick in the display filter.
    void endBlock (float gain, double displayPhase) noexcept
    {
        if (! std::isfinite (displayLowpassState))
            displayLowpassState = 0.0f;
        publishedGain.exchange (gain);
        publishedPhase.exchange (static_cast<float> (displayPhase));
    }

private:
    static constexpr float maxPeak = 3.0e38f;
};
} // namespace velmora
