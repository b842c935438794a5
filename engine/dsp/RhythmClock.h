#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

namespace velmora
{
enum TriggerMode : int
{
    triggerSync  = 0,
    triggerMidi  = 1,
    triggerAudio = 2,
};

// The tempo without a host's (or with one not above 1 bpm), and the shortest cycle or bar
// anything counts in: a 1/32 note.
inline constexpr double defaultBpm = 120.0;
inline constexpr double shortestCycleQuarters = 0.03125;

// Quarter notes per sample at a host's tempo, or at the default tempo for one not above 1.
inline double quartersPerSample (double hostBpm, double sampleRate) noexcept
{
    const double bpm = hostBpm > 1.0 ? hostBpm : defaultBpm;
    return bpm / 60.0 / sampleRate;
}

// What the host's play head said about this block; each field has its default when the
// host did not say.
struct HostTransport
{
    double bpm = defaultBpm;
    std::optional<double> ppqPosition;
    bool isPlaying = false;
    double barQuarters = 4.0;
};

// Plain values only, so a block can run on a copy held in registers.
// Tells the gain stage where in the curve's cycle each sample lies. In SYNC mode the phase
// is locked to the host's quarter-note position over a pair of cycles (so swing can stretch
// the first and squeeze the second); in MIDI and AUDIO mode it is a one-shot that a trigger
// restarts and that stops at the end of the cycle.
struct RhythmClock
{
    double sampleRate = 44100.0;
    double quartersPerCycle = 1.0;
    double phaseIncrement = 0.0;  // cycles per sample
    double pairIncrement = 0.0;   // pairs of cycles per sample
    double pairPhase = 0.0;       // SYNC position within the current pair, [0, 1)
    double oneShotPhase = 0.0;    // MIDI/AUDIO position within the cycle, [0, 1]
    bool cycleIdle = false;       // the one-shot has run out: no curve until the next trigger
    float nudgeAmount = 0.0f;
    bool hostPlaying = false;
    bool isStandalone = false;
    // Standalone without a song position from its play head: nothing stops the clock. With
    // one (the Standalone's transport strip), it stands still when stopped, as under a host.
    bool freeRunning = false;

    // Where the first cycle of a pair ends, from 0.5 (no swing) to 0.75 (full swing).
    double swingSplit = 0.5;

    // Beyond the Rate control's five: a cycle of whole bars (0: none) times the rate
    // modifier's factor, worked out from the host's bar every block; or, in Hz, a free speed
    // (0: synced), which runs whatever the transport does and takes no host position.
    int cycleBars = 0;
    double cycleFactor = 1.0;
    double freeHz = 0.0;
    // MIDI and AUDIO mode: a cycle that ends starts again (Loop) instead of resting, and a
    // trigger while a cycle runs is ignored (Ignore) instead of restarting it.
    bool loopAfterTrigger = false;
    bool ignoreWhileRunning = false;

    void prepare (double newSampleRate, int triggerMode, bool runsStandalone) noexcept;

    // Block start, before the trigger-mode update. cycleChoice: 0 for the Rate control's, or
    // the Cycle control's choice (1/128 to 8 bars); hz above 0: a free speed instead.
    void setRate (float rateChoice, float rateModChoice, float swing, float nudge, float cycleChoice = 0.0f,
                  float hz = 0.0f) noexcept;

    // std::fmod (x, y) for y > 0, bit for bit, without its long loop in the usual case: the
    // host's position is taken modulo a pair of cycles every block.
    static double remainderOf (double x, double y) noexcept;

    // Block start, after the trigger-mode update. A step-gate curve loops once per bar.
    void followTransport (const HostTransport& transport, bool stepGateLoop, int triggerMode) noexcept;

    // A trigger: the one-shot plays the curve again from its start, unless a cycle runs and
    // triggers wait for its end. Whether it restarted.
    bool restartCycle() noexcept
    {
        if (ignoreWhileRunning && ! cycleIdle)
            return false;
        oneShotPhase = 0.0;
        cycleIdle = false;
        return true;
    }

    // SYNC, per sample: the cycle phase (without nudge, for the display) at the current
    // pair phase.
    double syncCyclePhase() const noexcept { return syncCyclePhaseAt (pairPhase); }

    // The same at any pair phase, so a block's phases can be turned into positions in one pass.
    // Both quotients are taken, so a run of samples can be worked on several at a time.
    double syncCyclePhaseAt (double pair) const noexcept
    {
        const double first = pair / swingSplit;
        const double second = (pair - swingSplit) / (1.0 - swingSplit);
        return pair < swingSplit ? first : second;
    }

    // The same for n pair phases. Without swing the pair splits at one half, where dividing
    // by one half and multiplying by two give the same result exactly, and the product costs
    // far less.
    template <std::size_t n>
    [[gnu::always_inline]] void syncCyclePhasesAt (const double* pair, double* cyclePhase) const noexcept
    {
        if (swingSplit == 0.5)
        {
            for (std::size_t j = 0; j < n; ++j)
            {
                const double first = pair[j] * 2.0;
                const double second = (pair[j] - 0.5) * 2.0;
                cyclePhase[j] = pair[j] < 0.5 ? first : second;
            }
        }
        else
        {
            for (std::size_t j = 0; j < n; ++j)
                cyclePhase[j] = syncCyclePhaseAt (pair[j]);
        }
    }

    // SYNC, per sample: where the curve is read for a cycle phase; nudge reads further on.
    // The shifted phase lies in [-0.5, 1.5], so its whole part is -1, 0 or 1.
    float syncCurvePosition (double cyclePhase) const noexcept
    {
        const double shifted = cyclePhase + static_cast<double> (nudgeAmount);
        const double up = shifted + 1.0;
        const double down = shifted - 1.0;
        return static_cast<float> (shifted < 0.0 ? up : (shifted >= 1.0 ? down : shifted));
    }

    // SYNC, per sample: moves on while the host plays (or always, free running).
    void advanceSync() noexcept
    {
        if (freeRunning || hostPlaying)
        {
            pairPhase += pairIncrement;
            if (pairPhase >= 1.0)
                pairPhase -= 1.0;
        }
    }

    // MIDI/AUDIO, per sample, after the sample's triggers: the phase to read, then the
    // one-shot moves on. Only call while the cycle is not idle.
    double advanceOneShot() noexcept
    {
        const double phase = oneShotPhase;
        oneShotPhase += phaseIncrement;
        if (oneShotPhase >= 1.0)
        {
            if (loopAfterTrigger)
            {
                oneShotPhase -= 1.0;
            }
            else
            {
                oneShotPhase = 1.0;
                cycleIdle = true;
            }
        }
        return phase;
    }

    // MIDI/AUDIO: where the playhead rests. An idle one-shot shows the end of the cycle,
    // also while it waits for its first trigger after preparation or a mode change.
    double oneShotDisplayPhase() const noexcept { return cycleIdle ? 1.0 : oneShotPhase; }

    // The playhead position after the block's last sample.
    double displayPhaseAtBlockEnd (int triggerMode) const noexcept
    {
        return triggerMode == triggerSync ? syncCyclePhase() : oneShotDisplayPhase();
    }
};
} // namespace velmora
