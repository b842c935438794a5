#include "engine/dsp/RhythmClock.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
    constexpr double quartersPerRate[] { 0.25, 0.5, 1.0, 2.0, 4.0 };
    // The Cycle control's choices after "Rate": 1/128 to 1/1 in quarter notes, then bars.
    constexpr double quartersPerCycleChoice[] { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
    constexpr int barsPerCycleChoice[] { 2, 4, 8 };
    constexpr int numCycleChoices = 11;
} // namespace

double RhythmClock::remainderOf (double x, double y) noexcept
{
    // The quotient's whole part and one fused multiply-add, which rounds once: when k is the
    // true whole part, the exact remainder is representable and r is it. A k one off (the
    // division rounded across a whole number) or one too large to be exact leaves r outside
    // the remainder's range, and the library's fmod decides.
    const double k = std::trunc (x / y);
    const double r = std::fma (-k, y, x);
    if (x >= 0.0 ? (r > 0.0 && r < y) : (r < 0.0 && r > -y))
        return r;
    return std::fmod (x, y);
}

void RhythmClock::prepare (double newSampleRate, int triggerMode, bool runsStandalone) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    oneShotPhase = 0.0;
    pairPhase = 0.0;
    cycleIdle = triggerMode == triggerMidi || triggerMode == triggerAudio;
    isStandalone = runsStandalone;
    freeRunning = runsStandalone;
}

void RhythmClock::setRate (float rateChoice, float rateModChoice, float swing, float nudge, float cycleChoice,
                           float hz) noexcept
{
    const int r = std::clamp (static_cast<int> (rateChoice), 0, 4);
    const int m = static_cast<int> (rateModChoice);
    const double factor = m < 0 ? 1.0 : (std::min (m, 2) == 1 ? 2.0 / 3.0 : (std::min (m, 2) == 2 ? 1.5 : 1.0));
    const int c = std::clamp (static_cast<int> (cycleChoice), 0, numCycleChoices);
    cycleFactor = factor;
    cycleBars = c > 8 ? barsPerCycleChoice[c - 9] : 0;
    // The Cycle control's notes reach below the Rate control's shortest: a 1/128 triplet is
    // two thirds of the shortest cycle the Rate control gives.
    quartersPerCycle = c == 0 ? std::max (factor * quartersPerRate[r], shortestCycleQuarters)
                              : factor * (c <= 8 ? quartersPerCycleChoice[c - 1] : 4.0);
    freeHz = std::isfinite (hz) && hz > 0.0f ? static_cast<double> (hz) : 0.0;

    nudgeAmount = std::clamp (nudge, -0.5f, 0.5f);
    swingSplit = static_cast<double> (std::clamp (swing, 0.0f, 1.0f)) * 0.5 * 0.5 + 0.5;
}

void RhythmClock::followTransport (const HostTransport& transport, bool stepGateLoop, int triggerMode) noexcept
{
    // A cycle of bars follows the host's bar; a gate spans one bar, or the cycle where that is
    // longer.
    if (cycleBars > 0)
        quartersPerCycle = std::max (cycleFactor * cycleBars * transport.barQuarters, shortestCycleQuarters);
    else if (stepGateLoop)
        quartersPerCycle = std::max (transport.barQuarters, shortestCycleQuarters);

    hostPlaying = transport.isPlaying;
    if (freeHz > 0.0)
    {
        phaseIncrement = freeHz / sampleRate;
        pairIncrement = 0.5 * phaseIncrement;
        freeRunning = true;
        return;
    }

    phaseIncrement = quartersPerSample (transport.bpm, sampleRate) / quartersPerCycle;
    pairIncrement = 0.5 * phaseIncrement;
    freeRunning = isStandalone && ! transport.ppqPosition.has_value();

    // The grid of cycle pairs counts from quarter note 0 of the host's timeline.
    if (triggerMode == triggerSync && transport.ppqPosition.has_value())
    {
        const double pairQuarters = 2.0 * quartersPerCycle;
        double w = remainderOf (*transport.ppqPosition, pairQuarters);
        if (w < 0.0)
            w += pairQuarters;
        pairPhase = w / pairQuarters;
    }
}
} // namespace velmora
