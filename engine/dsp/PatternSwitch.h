#pragma once

#include "engine/dsp/ShaperInputs.h"
#include "engine/handover/PatternTables.h"
#include "engine/dsp/RhythmClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <climits>

namespace velmora
{
// When a newly chosen pattern takes over: at the next cycle start, the next bar, or at once.
enum PatternSwitchPoint : int
{
    switchAtCycle = 0,
    switchAtBar   = 1,
    switchNow     = 2,
};

// Where in one block the patterns change: each switch is the sample from which a pattern
// plays, in sample order. Fixed in size, so the audio thread fills it without allocating; a
// block asking for more switches than that keeps the last pattern asked for at the last place.
struct PatternSwitches
{
    static constexpr int capacity = 32;
    int offsets[capacity] {};
    int patterns[capacity] {};
    int count = 0;

    void add (int offset, int pattern) noexcept
    {
        if (count > 0 && offsets[count - 1] == offset)
            patterns[count - 1] = pattern;
        else if (count < capacity)
        {
            offsets[count] = offset;
            patterns[count] = pattern;
            ++count;
        }
        else
            patterns[capacity - 1] = pattern;
    }

    // The sample the switch after the first `taken` ones starts at, or past any block.
    int offsetAfter (int taken) const noexcept { return taken < count ? offsets[taken] : INT_MAX; }
};

// One block's plan for the gain computation: every pattern's table, the switches known at the
// block's start and, in MIDI and AUDIO mode waiting for a cycle start, the requests that the
// next trigger (which restarts the one-shot) carries out. A trigger is found only while the
// gains are computed, so that case is settled there, at the trigger itself: the per-sample
// loop is untouched.
struct PatternPlan
{
    static constexpr int maxRequests = PatternSwitches::capacity;

    const float* const* tables = nullptr; // each pattern's curve table
    PatternSwitches switches;
    bool switchOnTrigger = false;
    int requestOffsets[maxRequests] {};
    int requestPatterns[maxRequests] {};
    int numRequests = 0;
    int nextRequest = 0;
    int waiting = -1;                     // asked for, not yet switched to
    int playing = 0;                      // the pattern as the switches so far leave it

    // A switch, unless the pattern already plays: the list holds only real changes.
    void switchTo (int offset, int pattern) noexcept
    {
        if (pattern == playing)
            return;
        switches.add (offset, pattern);
        playing = pattern;
    }

    void request (int offset, int pattern) noexcept
    {
        if (numRequests < maxRequests)
        {
            requestOffsets[numRequests] = offset;
            requestPatterns[numRequests] = pattern;
            ++numRequests;
        }
        else
            requestPatterns[maxRequests - 1] = pattern;
    }

    // A trigger restarted the one-shot at sample i: the newest pattern asked for by then
    // plays from here.
    void trigger (int i) noexcept
    {
        for (; nextRequest < numRequests && requestOffsets[nextRequest] <= i; ++nextRequest)
            waiting = requestPatterns[nextRequest];
        if (waiting >= 0)
        {
            switchTo (i, waiting);
            waiting = -1;
        }
    }

    // A block that asks for nothing, with nothing waiting.
    void clear() noexcept
    {
        switches.count = 0;
        switchOnTrigger = false;
        numRequests = 0;
        nextRequest = 0;
        waiting = -1;
    }

    // Still waiting at the block's end: the newest request, or -1.
    int stillWaiting() const noexcept { return numRequests > nextRequest ? requestPatterns[numRequests - 1] : waiting; }
};

// The pattern bank's side of the audio thread: which pattern plays, which one waits, and
// where in a block the change happens.
class PatternSwitch
{
public:
    // The first notes of the pattern octave, or -1 when it is off.
    static int octaveLowNote (float octaveChoice) noexcept
    {
        const int c = std::clamp (static_cast<int> (octaveChoice), 0, 10);
        return c == 0 ? -1 : 12 * (c - 1);
    }

    // Block start, before anything else uses the pattern: a jump, or the first block after
    // construction, chooses the pattern at once.
    void beginBlock (const PatternSettings& settings) noexcept
    {
        if (settings.jumpTo >= 0 || lastParameter < 0)
            choose (settings);
    }

    // Whether a block asks for no pattern and none waits (checked inline at every block
    // start, so such a block, nearly every one, makes no call to plan).
    bool isQuiet (const PatternSettings& settings, const juce::MidiBuffer& midi) const noexcept
    {
        return pending < 0 && settings.pattern == lastParameterValue && settings.select < 0
               && (midi.isEmpty() || octaveLowNote (settings.octave) < 0);
    }

    // Block start, after the clock followed the transport, in a block that is not quiet: plans
    // the block's switches and refreshes the table of every pattern it may switch to
    // (settings.tables is set).
    void plan (const PatternSettings& settings, const juce::MidiBuffer& midi, const RhythmClock& clock,
               const HostTransport& transport, int triggerMode, int numSamples, PatternPlan& out) noexcept;

    // Block end: the pattern the block ended on and what still waits.
    void endBlock (const PatternPlan& plan, int numSamples, const HostTransport& transport, double sampleRate) noexcept
    {
        if (plan.switches.count > 0)
            active = plan.switches.patterns[plan.switches.count - 1];
        pending = plan.stillWaiting();

        if (transport.ppqPosition.has_value())
        {
            ownQuarters = *transport.ppqPosition;
            ownSamples = 0;
        }
        else if (transport.bpm != ownBpm)
        {
            ownQuarters = quartersAt (sampleRate);
            ownSamples = 0;
        }
        ownBpm = transport.bpm;
        ownSamples += numSamples;
    }

    int active = 0;
    int pending = -1;

private:
    void choose (const PatternSettings& settings) noexcept;

    // Every sample of the block at which a curve cycle (SYNC)
    // or a bar starts. Returns how many it wrote; without a running clock, none.
    int cycleStarts (const RhythmClock& clock, int numSamples, int* offsets, int max) const noexcept;
    int barStarts (const RhythmClock& clock, const HostTransport& transport, int numSamples, int* offsets, int max) const noexcept;

    // Bars without a host position: the quarters at the last position the host gave (or 0),
    // then the samples since at the tempo of the latest stretch. Kept as a count, so a block
    // adds one number rather than working out quarters it will most likely never need.
    double quartersAt (double sampleRate) const noexcept;

    int lastParameter = -1;           // the "Pattern" parameter as last seen (0 to 11), -1 before the first block
    float lastParameterValue = -1.0f; // its raw value, so an unmoved control costs one comparison
    double ownQuarters = 0.0;
    double ownBpm = 0.0;
    juce::int64 ownSamples = 0;
};
} // namespace velmora
