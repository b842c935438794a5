#pragma once

// What the tests of triggered ducks share: the rates and modes they play at, clicks to trigger
// on, and where a one-shot restarted, read back from the blocks a render played.
#include "tests/support/ProcessorHarness.h"

#include <cmath>
#include <utility>
#include <vector>

namespace velmora::test
{
inline constexpr double sr = 48000.0;
inline constexpr int syncMode = 0, midiMode = 1, audioMode = 2;
inline constexpr int rateQuarter = 2;
inline constexpr double quarterCycle = 24000.0; // samples per 1/4 cycle at 120 bpm, 48 kHz

// Where the one-shot restarted, read from its phase at every block end: a block whose
// phase is not the previous one moved on by the block's length (or that leaves an idle
// one-shot running) restarted at end - phase / increment. Finds the last restart of each
// block, so blocks must be shorter than the gap between triggers.
// The one-shot is taken to be idle before the render.
inline std::vector<int64_t> restartsIn (const Render& r, double increment)
{
    std::vector<int64_t> restarts;
    bool wasIdle = true;
    double previousPhase = 0.0;
    for (const auto& b : r.blocks)
    {
        if (! b.cycleIdle)
        {
            const double movedOn = previousPhase + static_cast<double> (b.end - b.start) * increment;
            if (wasIdle || std::abs (b.oneShotPhase - movedOn) > 1e-9)
                restarts.push_back (b.end - std::llround (b.oneShotPhase / increment));
        }
        wasIdle = b.cycleIdle;
        previousPhase = b.oneShotPhase;
    }
    return restarts;
}

// Short bursts of amplitude a starting at each position, on one channel (-1: all).
inline Signal clicks (std::vector<std::pair<int64_t, float>> at, int onChannel = -1, int length = 4)
{
    return [=] (int channel, int64_t n)
    {
        if (onChannel >= 0 && channel != onChannel)
            return 0.0f;
        for (const auto& [start, amplitude] : at)
            if (n >= start && n < start + length)
                return amplitude;
        return 0.0f;
    };
}

// Full duck on the Classic curve, whose first 13 % is 0, with a gain that follows the
// curve within a few samples.
inline void duckSettings (ProcessorHarness& h, int mode)
{
    h.set ("trigger", static_cast<float> (mode));
    h.set ("smooth", 0.0f);
    h.set ("rate", rateQuarter);
}
} // namespace velmora::test
