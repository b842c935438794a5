// Time beyond the Rate control's five: cycles from a 1/128 note to 8 bars through the Cycle
// control (whichever of it and the Rate control moved last decides), a free speed in Hz, gates
// as long as the cycle, and what a trigger does in MIDI and AUDIO mode: a one-shot or a loop,
// restarting the cycle or not while it runs.
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Triggering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::test;

namespace
{
// The cycle's length in quarter notes for a Cycle choice (1 to 11) and a modifier, in a bar of
// barQuarters.
double quartersOf (int cycle, int modifier, double barQuarters)
{
    const double notes[] { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
    const double base = cycle <= 8 ? notes[cycle - 1] : barQuarters * (cycle == 9 ? 2 : cycle == 10 ? 4 : 8);
    return base * (modifier == 1 ? 2.0 / 3.0 : modifier == 2 ? 1.5 : 1.0);
}

// The distance between two phases of a cycle, across its wrap.
double phaseDistance (double a, double b)
{
    const double d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}
} // namespace

// Every cycle of the range, straight, triplet and dotted, at two tempi and two bars: at every
// block's end over more than one whole cycle (nine bars for the longest), the playhead is where
// the host's position puts it, within a sample.
TEST (Cycle, EveryLengthStartsWhereTheHostsPositionSays)
{
    struct Metre { int numerator, denominator; };
    int checked = 0;
    for (const double bpm : { 120.0, 93.75 })
        for (const auto metre : { Metre { 4, 4 }, Metre { 7, 8 } })
            for (int cycle = 1; cycle <= 11; ++cycle)
                for (int modifier = 0; modifier <= 2; ++modifier)
                {
                    SCOPED_TRACE (juce::String (bpm) + " bpm, " + juce::String (metre.numerator) + "/" + juce::String (metre.denominator)
                                  + ", cycle " + juce::String (cycle) + ", modifier " + juce::String (modifier));
                    ProcessorHarness h;
                    h.transport.playing = true;
                    h.transport.bpm = bpm;
                    h.transport.numerator = metre.numerator;
                    h.transport.denominator = metre.denominator;
                    h.transport.ppq = 0.25; // the song starts part-way into a beat
                    h.set ("cycle", static_cast<float> (cycle));
                    h.set ("ratemod", static_cast<float> (modifier));
                    h.prepare (48000.0, 1024);
                    const double bar = 4.0 * metre.numerator / metre.denominator;
                    const double quarters = quartersOf (cycle, modifier, bar);
                    const double samplesPerCycle = quarters * 60.0 / bpm * 48000.0;
                    const int length = static_cast<int> (std::min (9.0 * bar, std::max (quarters * 1.25, 4.0)) * 60.0 / bpm * 48000.0);
                    const auto r = h.render (length, {}, 1024);
                    ASSERT_EQ (h.processor.getShaper().getClock().quartersPerCycle, quarters);
                    for (const auto& b : r.blocks)
                    {
                        const double ppq = 0.25 + static_cast<double> (b.end) * bpm / 60.0 / 48000.0;
                        const double expected = std::fmod (ppq, quarters) / quarters;
                        ASSERT_LE (phaseDistance (b.publishedPhase, expected), 1.0 / samplesPerCycle + 1.0e-6) << "block ending " << b.end;
                        ++checked;
                    }
                }
    EXPECT_GT (checked, 10000);
}

// The Rate and Cycle controls: a project opens with the Cycle control's choice when it has one,
// and after that the one moved last decides; a move of the Cycle control back to "Rate"
// hands the choice back.
TEST (Cycle, TheControlMovedLastDecides)
{
    struct Step
    {
        const char* what;
        const char* id;
        float value;
        double quarters;     // the cycle that plays after the block
        bool overridden;     // the Rate control's cycle plays while the Cycle control chose one
    };
    const Step steps[] {
        { "defaults", nullptr, 0.0f, 1.0, false },
        { "the Cycle control chooses 2 bars", "cycle", 9.0f, 8.0, false },
        { "the Rate control moves to 1/8", "rate", 1.0f, 0.5, true },
        { "the Cycle control chooses 1/128", "cycle", 1.0f, 0.03125, false },
        { "back to the Rate control's", "cycle", 0.0f, 0.5, false },
        { "the Rate control moves to 1/1", "rate", 4.0f, 4.0, false },
    };
    ProcessorHarness h;
    h.transport.playing = true;
    h.prepare();
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        if (s.id != nullptr)
            h.set (s.id, s.value);
        h.render (512, {});
        EXPECT_EQ (h.processor.getShaper().getClock().quartersPerCycle, s.quarters);
        EXPECT_EQ (h.processor.getShaper().rateOverridesCycle.load(), s.overridden);
    }

    // A project saved with a cycle of its own opens playing it.
    ProcessorHarness saved;
    saved.set ("rate", 1.0f);
    saved.set ("cycle", 10.0f);
    juce::MemoryBlock blob;
    saved.processor.getStateInformation (blob);
    ProcessorHarness opened;
    opened.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    opened.prepare();
    opened.render (512, {});
    EXPECT_EQ (opened.processor.getShaper().getClock().quartersPerCycle, 16.0);
}

// In Hz the cycle runs at its own speed from wherever it stands, whether the host plays,
// stands or jumps, and without a host position at all.
TEST (Cycle, HzRunsFreelyWhateverTheTransportDoes)
{
    struct Transport { const char* what; bool playing; double jumpBy; bool hasPlayHead; };
    const Transport transports[] {
        { "playing", true, 0.0, true },
        { "stopped", false, 0.0, true },
        { "jumping a bar every block", true, 4.0, true },
        { "no play head", false, 0.0, false },
    };
    for (const double hz : { 0.05, 1.0, 100.0 })
        for (const auto& t : transports)
        {
            SCOPED_TRACE (juce::String (hz) + " Hz, " + t.what);
            ProcessorHarness h;
            h.transport.playing = t.playing;
            h.transport.ppq = 3.7;
            if (! t.hasPlayHead)
                h.processor.setPlayHead (nullptr);
            h.set ("ratemode", 1.0f);
            h.set ("ratehz", static_cast<float> (hz));
            h.prepare (48000.0, 480);
            const float playedHz = h.processor.getParameterState().getRawParameterValue ("ratehz")->load();
            ASSERT_NEAR (playedHz, hz, 1.0e-6 * hz);
            for (int block = 1; block <= 200; ++block)
            {
                h.render (480, {});
                h.transport.ppq += t.jumpBy;
                const double expected = std::fmod (static_cast<double> (playedHz) * block * 480 / 48000.0, 1.0);
                ASSERT_LE (phaseDistance (h.processor.getShaper().getLiveCapture().publishedPhase.load(), expected), 1.0e-5) << block;
            }
        }
}

// A gate drawn over four bars (a tower a beat) with the cycle at 4 bars: each tower opens and
// closes on its own beat's first sample, in 4/4 and 7/8.
TEST (Cycle, AFourBarGatesTowersFallOnTheirBeats)
{
    for (const int numerator : { 4, 7 })
    {
        const int denominator = numerator == 4 ? 4 : 8;
        SCOPED_TRACE (numerator);
        const double bar = 4.0 * numerator / denominator;
        const int towers = static_cast<int> (4 * bar); // a quarter note each
        juce::Array<juce::var> nodes;
        for (int k = 0; k < towers; ++k)
            nodes.add (juce::Array<juce::var> { static_cast<double> (k) / towers, k % 2 == 0 ? 0.0 : 1.0 });
        auto* options = new juce::DynamicObject();
        options->setProperty ("interp", "step");

        ProcessorHarness h;
        h.transport.playing = true;
        h.transport.numerator = numerator;
        h.transport.denominator = denominator;
        h.processor.setCustomCurve (nodes, juce::var (options));
        h.set ("curve", 6.0f);
        h.set ("cycle", 10.0f);
        h.set ("smooth", 0.0f);
        h.prepare (48000.0, 256);
        const auto r = h.render (static_cast<int> (4 * bar * 24000) + 256, {}, 256);
        EXPECT_EQ (h.processor.getShaper().getClock().quartersPerCycle, 4 * bar);
        // The smoothing's floor for a gate takes the edges a few samples; the middle of each
        // tower is at its level, and the level changes between the last sample of one beat
        // and the first of the next.
        for (int k = 0; k < towers; ++k)
        {
            const auto middle = static_cast<size_t> (k * 24000 + 12000);
            EXPECT_NEAR (r.gain[middle], k % 2 == 0 ? 0.0f : 1.0f, 1.0e-3f) << "tower " << k;
            if (k > 0)
            {
                const auto edge = static_cast<size_t> (k * 24000);
                EXPECT_EQ (r.gain[edge] > r.gain[edge - 1], k % 2 == 1) << "edge " << k;
            }
        }
    }
}

// What a trigger does in MIDI mode, with notes closer together than a cycle (1/4 at 120 bpm:
// 24000 samples): a one-shot that restarts (the default), a loop that keeps cycling after a
// cycle's end, and a one-shot that ignores notes while it runs.
TEST (Cycle, OneShotLoopAndIgnoringTriggersWhileACycleRuns)
{
    struct Case
    {
        const char* what;
        float afterTrigger, retrigger;
        std::vector<int64_t> restarts; // where the cycle starts again
    };
    // Notes at 1000, 13000 (half a cycle on) and 61000 (long after the second's cycle ended).
    const Case cases[] {
        { "one-shot, restart", 0.0f, 0.0f, { 1000, 13000, 61000 } },
        { "loop, restart", 1.0f, 0.0f, { 1000, 13000, 37000, 61000, 85000 } },
        { "one-shot, ignore while running", 0.0f, 1.0f, { 1000, 61000 } },
        { "loop, ignore while running", 1.0f, 1.0f, { 1000, 25000, 49000, 73000, 97000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        duckSettings (h, midiMode);
        h.set ("aftertrigger", c.afterTrigger);
        h.set ("retrigger", c.retrigger);
        h.prepare (sr, 100);
        const auto r = h.render (100000, { {}, {}, { noteOnAt (1000, 100), noteOnAt (13000, 100), noteOnAt (61000, 100) } });
        EXPECT_EQ (restartsIn (r, 1.0 / quarterCycle), c.restarts);
    }
}
