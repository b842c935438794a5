#pragma once

#include "engine/dsp/OnePole.h"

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

    // The detector's meter: its loudest level and the triggers since the window last took them
    // (takeDetectorPeak, takeTriggerCount), and the threshold at the last block's end.
    std::atomic<float> detectorPeak { 0.0f };
    std::atomic<float> detectorThreshold { 0.0f };
    std::atomic<unsigned> triggerCount { 0 };

    // What else the window shows of the last block, whether capturing or not: the host's bar
    // in quarter notes, the tempo the rhythm ran at, whether a sidechain is connected, and the
    // curve table it played (2048 entries; the processor names the first before any block).
    std::atomic<float> barQuarters { 4.0f };
    std::atomic<float> bpm { 120.0f };
    std::atomic<bool> sidechainConnected { false };
    std::atomic<const float*> activeCurve { nullptr };

    void prepare() noexcept;

    // Block start (capture on): every peak falls to 1/e over 0.18 s of audio.
    void decay (int numSamples, double sampleRate) noexcept;

    // Capture on, per sample in order, before the gains are known: the display's input (the
    // main input's left and right averaged; right null for a mono bus, both null without a
    // main bus), split at the crossover by a one-pole low-pass whose state is lowpass, kept
    // as the magnitudes of its low and high parts.
    static void splitForDisplay (const float* left, const float* right, int i, float crossoverCoeff, float& lowpass,
                                 float& lowMagnitude, float& highMagnitude) noexcept
    {
        const float m = left == nullptr ? 0.0f : (right == nullptr ? left[i] : (left[i] + right[i]) * 0.5f);
        lowMagnitude = std::abs (onePoleLowpass (lowpass, m, crossoverCoeff));
        highMagnitude = std::abs (m - lowpass);
    }

    // Records one block (capture on), after its gains are known: for each sample, the
    // magnitudes splitForDisplay gave, the sample's gain and its bin (from the display phase).
    // The high band takes the gain g + highShare (1 - g), the low band g. lowpassAfter: the
    // display filter's state after the block's last sample.
    void recordBlock (const float* lowMagnitudes, const float* highMagnitudes, const float* gains,
                      const unsigned char* bins, int numSamples, float highShare, float lowpassAfter) noexcept;

    // The bin a display phase in [0, 1] falls in; phase 1 (an idle one-shot) is the last.
    static unsigned char binFor (double displayPhase) noexcept
    {
        return static_cast<unsigned char> (std::min (static_cast<int> (128.0 * displayPhase), numBins - 1));
    }

    // Capture on, once a block's gains are known: its loudest detector level, the threshold
    // the detector compares with now (0 when none is) and its number of triggers.
    void recordDetector (float peak, float threshold, int triggers) noexcept
    {
        // Raised only, so a peak the window has not taken yet is never lowered; the window
        // lowers it to 0 when it takes it. NaN never passes the comparison.
        float seen = detectorPeak.load (std::memory_order_relaxed);
        while (peak > seen && ! detectorPeak.compare_exchange_weak (seen, peak, std::memory_order_relaxed))
        {
        }
        detectorThreshold.store (threshold, std::memory_order_relaxed);
        if (triggers > 0)
            triggerCount.fetch_add (static_cast<unsigned> (triggers), std::memory_order_relaxed);
    }

    // The window (once a frame): what the detector did since the last frame.
    float takeDetectorPeak() noexcept { return detectorPeak.exchange (0.0f, std::memory_order_relaxed); }
    unsigned takeTriggerCount() noexcept { return triggerCount.exchange (0, std::memory_order_relaxed); }

    // Block end, capture or not: the gain and the playhead for the display.
    // Relaxed stores: the window reads each value on its own, and a locked exchange would
    // cost the audio thread a full fence every block.
    void endBlock (float gain, double displayPhase) noexcept
    {
        publishedGain.store (gain, std::memory_order_relaxed);
        publishedPhase.store (static_cast<float> (displayPhase), std::memory_order_relaxed);
    }

private:
    // The audio thread's own copy of the bins: it is their only writer, so it works on plain
    // floats the compiler can take several at a time, and stores each result in its atomic
    // for the message thread.
    std::array<float, numBins> lowPeaks {};
    std::array<float, numBins> highPeaks {};

    // The decay factor and the block length and rate it is for.
    int decayBlockLength = -1;
    double decayRate = 0.0;
    float decayFactor = 1.0f;
};
} // namespace velmora
