#include "engine/dsp/PatternSwitch.h"

#include <cmath>

namespace velmora
{
void PatternSwitch::choose (const PatternSettings& settings) noexcept
{
    if (settings.jumpTo >= 0)
    {
        // The parameter as the jump found it; a move since (a host's automation, a render's
        // setting after a program) is a choice like any other, which plan takes up.
        active = PatternTables::index (settings.jumpTo);
        lastParameter = PatternTables::index (settings.jumpParameter);
        lastParameterValue = -1.0f;
    }
    else
    {
        // A new instance starts on the pattern the parameter names.
        lastParameterValue = settings.pattern;
        lastParameter = PatternTables::named (settings.pattern);
        active = lastParameter;
    }
    pending = -1;
}

double PatternSwitch::quartersAt (double sampleRate) const noexcept
{
    return ownQuarters + static_cast<double> (ownSamples) * quartersPerSample (ownBpm, sampleRate);
}

int PatternSwitch::cycleStarts (const RhythmClock& clock, int numSamples, int* offsets, int max) const noexcept
{
    if (! (clock.freeRunning || clock.hostPlaying) || clock.pairIncrement <= 0.0)
        return 0;

    // The curve starts again where the place it is read at wraps round: with nudge that is not
    // where the clock's cycle starts. Worked out by the very arithmetic the gain computation
    // uses, so the switch lands on the sample that reads the curve's start. This runs only in
    // blocks in which a switch waits for a cycle start.
    auto c = clock;
    const auto positionAt = [&c] (double pair) { return c.syncCurvePosition (c.syncCyclePhaseAt (pair)); };
    double before = c.pairPhase - c.pairIncrement;
    float previous = positionAt (before < 0.0 ? before + 1.0 : before);
    int count = 0;
    for (int i = 0; i < numSamples && count < max; ++i)
    {
        const float position = positionAt (c.pairPhase);
        if (position < previous)
            offsets[count++] = i;
        previous = position;
        c.advanceSync();
    }
    return count;
}

int PatternSwitch::barStarts (const RhythmClock& clock, const HostTransport& transport, int numSamples, int* offsets,
                              int max) const noexcept
{
    if (! (clock.freeRunning || transport.isPlaying))
        return 0;

    // Bars count from quarter note 0 of the host's timeline, as the cycles do.
    const double perSample = quartersPerSample (transport.bpm, clock.sampleRate);
    const double bar = std::max (transport.barQuarters, shortestCycleQuarters);
    const double start = transport.ppqPosition.has_value() ? *transport.ppqPosition : quartersAt (clock.sampleRate);
    const double first = std::ceil (start / bar) * bar;
    int count = 0;
    for (double at = first; count < max; at += bar)
    {
        // A start within a millionth of a sample of a sample counts as on it: the host's
        // position is a sum of block lengths, rounded each time.
        const auto offset = static_cast<int> (std::ceil ((at - start) / perSample - 1.0e-6));
        if (offset >= numSamples)
            break;
        offsets[count++] = std::max (0, offset);
    }
    return count;
}

void PatternSwitch::plan (const PatternSettings& settings, const juce::MidiBuffer& midi, const RhythmClock& clock,
                          const HostTransport& transport, int triggerMode, int numSamples, PatternPlan& out) noexcept
{
    out.tables = settings.tables->playingTables();
    out.switches.count = 0;
    out.switchOnTrigger = false;
    out.numRequests = 0;
    out.nextRequest = 0;
    out.waiting = pending;
    out.playing = active;

    // The requests, in sample order: the parameter and a page's choice at the block's start,
    // then every note-on of the pattern octave at its sample.
    if (settings.pattern != lastParameterValue)
    {
        lastParameterValue = settings.pattern;
        if (const int parameter = PatternTables::named (settings.pattern);
            parameter != lastParameter)
        {
            lastParameter = parameter;
            out.request (0, parameter);
        }
    }
    if (settings.select >= 0)
        out.request (0, PatternTables::index (settings.select));
    if (! midi.isEmpty())
    {
        if (const int low = octaveLowNote (settings.octave); low >= 0)
        {
            for (const auto event : midi)
            {
                if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0 && event.data[1] >= low
                    && event.data[1] < low + 12)
                    out.request (std::clamp (event.samplePosition, 0, std::max (0, numSamples - 1)), event.data[1] - low);
            }
        }
    }
    if (out.numRequests == 0 && out.waiting < 0)
        return;

    // Every pattern this block may switch to plays its newest curve; the active one was
    // refreshed at the block's start, and none is refreshed twice.
    unsigned refreshed = 1u << active;
    const auto refresh = [&] (int pattern)
    {
        if ((refreshed & (1u << pattern)) == 0)
        {
            settings.tables->refresh (pattern);
            refreshed |= 1u << pattern;
        }
    };
    if (out.waiting >= 0)
        refresh (out.waiting);
    for (int r = 0; r < out.numRequests; ++r)
        refresh (out.requestPatterns[r]);

    const int point = std::clamp (static_cast<int> (settings.switchPoint), 0, 2);
    if (point == switchAtCycle && triggerMode != triggerSync)
    {
        // A one-shot's cycle starts at a trigger, found only while the gains are computed.
        out.switchOnTrigger = true;
        return;
    }

    int starts[PatternSwitches::capacity];
    int numStarts = 0;
    bool atOnce = point == switchNow;
    if (point == switchAtCycle)
    {
        atOnce = ! (clock.freeRunning || clock.hostPlaying); // a clock standing still starts no cycle
        if (! atOnce)
            numStarts = cycleStarts (clock, numSamples, starts, PatternSwitches::capacity);
    }
    else if (point == switchAtBar)
    {
        atOnce = ! (clock.freeRunning || transport.isPlaying);
        if (! atOnce)
            numStarts = barStarts (clock, transport, numSamples, starts, PatternSwitches::capacity);
    }

    if (atOnce)
    {
        if (out.waiting >= 0)
            out.switchTo (0, out.waiting);
        for (int r = 0; r < out.numRequests; ++r)
            out.switchTo (out.requestOffsets[r], out.requestPatterns[r]);
        out.nextRequest = out.numRequests;
        out.waiting = -1;
        return;
    }

    // At each start the newest pattern asked for by then takes over.
    for (int k = 0; k < numStarts; ++k)
        out.trigger (starts[k]);
}
} // namespace velmora
