// When a newly chosen pattern takes over: at the next cycle start, the next bar or at once,
// checked against renders of one pattern alone; and a choice made after a program or a
// restore still chooses.
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velmora::test;

namespace
{
using velmora::test::blobOf;
using velmora::test::saveState;
using velmora::test::xmlOf;
constexpr double sr = 48000.0;
constexpr int classic = 0, notch = 3; // two stock shapes far apart at every cycle start

// The gains of a render in which pattern 1 plays `first` and pattern 2 `second`, the
// "Pattern" control moving to 2 (or a note asking for it) at sample `at`. Blocks of 512, but
// a block boundary at `at`, as a sample-accurate host splits a block at an automation point.
struct SwitchCase
{
    const char* what;
    int trigger = 0;                // SYNC, MIDI, AUDIO
    int switchPoint = 0;            // Cycle, Bar, Now
    float rate = 2.0f, swing = 0.0f, nudge = 0.0f;
    int at = 0;                     // where "Pattern" moves to 2 (-1: it does not)
    std::vector<MidiEvent> midi;
    float notesSelectOnly = 0.0f;
    float octave = 1.0f;
};
// Cases leave the MIDI list and what follows it at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

std::vector<float> gainsOf (const SwitchCase& s, int firstCurve, int secondCurve, bool switching, int length)
{
    ProcessorHarness h;
    if (s.trigger == 2)
        h.setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    h.transport.playing = true;
    h.set ("smooth", 0.0f);
    h.set ("trigger", static_cast<float> (s.trigger));
    h.set ("rate", s.rate);
    h.set ("swing", s.swing);
    h.set ("nudge", s.nudge);
    h.set ("patternswitch", static_cast<float> (s.switchPoint));
    h.set ("patternnotes", s.notesSelectOnly);
    h.set ("patternoctave", s.octave);
    h.prepare (sr, 512);
    h.processor.setPatternChoice (0, firstCurve);
    h.processor.setPatternChoice (1, secondCurve);

    // Clicks every 9000 samples for the AUDIO trigger.
    const Signal clicks = [] (int, int64_t n) { return n % 9000 < 8 ? 0.9f : 0.0f; };
    const RenderInputs inputs { {}, s.trigger == 2 ? clicks : Signal {}, s.midi };

    std::vector<float> gains;
    const auto run = [&] (int n)
    {
        if (n <= 0)
            return;
        const auto r = h.render (n, inputs);
        gains.insert (gains.end(), r.gain.begin(), r.gain.end());
    };
    if (switching && s.at >= 0)
    {
        run (s.at);
        h.set ("pattern", 2.0f);
        run (length - s.at);
    }
    else
        run (length);
    return gains;
}

// The first sample at or after `from` at which the curve starts again in SYNC mode: where
// the place it is read at wraps round, worked out from the host's position.
int64_t nextCurveStart (const SwitchCase& s, int64_t from)
{
    const double quartersPerCycle[] { 0.25, 0.5, 1.0, 2.0, 4.0 };
    const double cycle = quartersPerCycle[static_cast<int> (s.rate)];
    const double split = 0.5 + 0.25 * s.swing;
    const auto position = [&] (int64_t n)
    {
        const double ppq = static_cast<double> (n) * 2.0 / sr; // 120 bpm
        const double pair = std::fmod (ppq / (2.0 * cycle), 1.0);
        const double phase = pair < split ? pair / split : (pair - split) / (1.0 - split);
        const double read = phase + s.nudge;
        return read - std::floor (read);
    };
    for (int64_t n = std::max<int64_t> (from, 1);; ++n)
        if (position (n) < position (n - 1))
            return n;
}
} // namespace

// Each case: where the switched render leaves the render of pattern 1 alone, and that it then
// plays what pattern 2 alone plays.
TEST (PatternSwitch, SwitchPointsMatchRendersOfOnePattern)
{
    const int length = 200000;
    const auto note = [] (int64_t at, int number) { return noteOnAt (at, 100, 1, number); };
    const auto audioTriggerAfter = [&] (int64_t from) { return (from + 8999) / 9000 * 9000; };
    struct Case
    {
        SwitchCase setup;
        int64_t expected; // -1: never
    };
    std::vector<Case> cases;
    for (const float rate : { 0.0f, 2.0f, 4.0f })
        for (const auto& [swing, nudge] : { std::pair { 0.0f, 0.0f }, { 0.6f, 0.0f }, { 0.0f, 0.3f }, { 0.3f, -0.2f } })
        {
            SwitchCase s { "SYNC, cycle", 0, 0, rate, swing, nudge, 30000 };
            cases.push_back ({ s, nextCurveStart (s, 30000) });
        }
    cases.push_back ({ { "SYNC, cycle, automation inside a block", 0, 0, 2.0f, 0.0f, 0.0f, 30301 }, -2 });
    cases.push_back ({ { "SYNC, bar", 0, 1, 0.0f, 0.0f, 0.0f, 30000 }, 96000 });
    cases.push_back ({ { "SYNC, bar, swing and nudge", 0, 1, 1.0f, 0.5f, 0.25f, 100001 }, 192000 });
    cases.push_back ({ { "SYNC, now, on a block boundary", 0, 2, 2.0f, 0.0f, 0.0f, 30208 }, 30208 });
    cases.push_back ({ { "SYNC, now, inside a block", 0, 2, 1.0f, 0.3f, 0.1f, 30301 }, 30301 });
    cases.push_back ({ { "SYNC, now, a pattern note", 0, 2, 2.0f, 0.0f, 0.0f, -1, { note (41234, 1) } }, 41234 });
    cases.push_back ({ { "SYNC, cycle, a pattern note", 0, 0, 2.0f, 0.0f, 0.0f, -1, { note (41234, 1) } }, 48000 });
    cases.push_back ({ { "SYNC, a note outside the octave", 0, 2, 2.0f, 0.0f, 0.0f, -1, { note (41234, 13) } }, -1 });
    cases.push_back ({ { "SYNC, octave C0", 0, 2, 2.0f, 0.0f, 0.0f, -1, { note (41234, 13) }, 0.0f, 2.0f }, 41234 });
    cases.push_back ({ { "SYNC, octave off", 0, 2, 2.0f, 0.0f, 0.0f, -1, { note (41234, 1) }, 0.0f, 0.0f }, -1 });
    const std::vector<MidiEvent> hits { note (10000, 60), note (40000, 60), note (70000, 60), note (100000, 60) };
    cases.push_back ({ { "MIDI, cycle: the next trigger", 1, 0, 2.0f, 0.0f, 0.0f, 30000, hits }, 40000 });
    cases.push_back ({ { "MIDI, cycle, triplet rate", 1, 0, 1.0f, 0.0f, 0.0f, 50301, hits }, 70000 });
    cases.push_back ({ { "MIDI, bar, while a one-shot runs", 1, 1, 4.0f, 0.0f, 0.0f, 30000, hits }, 96000 });
    cases.push_back ({ { "MIDI, now", 1, 2, 2.0f, 0.0f, 0.0f, 50301, hits }, 50301 });
    auto withNote = hits;
    withNote.push_back (note (55555, 1));
    cases.push_back ({ { "MIDI, a pattern note selects and triggers", 1, 0, 2.0f, 0.0f, 0.0f, -1, withNote }, 55555 });
    cases.push_back ({ { "MIDI, a pattern note only selects", 1, 0, 2.0f, 0.0f, 0.0f, -1, withNote, 1.0f }, 70000 });
    cases.push_back ({ { "AUDIO, cycle: the next transient", 2, 0, 2.0f, 0.0f, 0.0f, 30000 }, audioTriggerAfter (30000) });
    cases.push_back ({ { "AUDIO, bar", 2, 1, 2.0f, 0.0f, 0.0f, 30000 }, 96000 });
    cases.push_back ({ { "AUDIO, now, a pattern note", 2, 2, 2.0f, 0.0f, 0.0f, -1, { note (40001, 1) } }, 40001 });

    for (const auto& c : cases)
    {
        const auto& s = c.setup;
        SCOPED_TRACE (s.what + juce::String (" rate ") + juce::String (s.rate) + " swing " + juce::String (s.swing) + " nudge "
                      + juce::String (s.nudge));
        const auto alone = gainsOf (s, classic, classic, false, length);
        const auto other = gainsOf (s, notch, notch, false, length);
        const auto switched = gainsOf (s, classic, notch, true, length);
        const int64_t expected = c.expected == -2 ? nextCurveStart (s, s.at) : c.expected;

        int64_t left = -1;
        for (size_t i = 0; i < switched.size(); ++i)
            if (switched[i] != alone[i])
            {
                left = static_cast<int64_t> (i);
                break;
            }
        // The test works the SYNC phase out in double precision; the engine reads the curve at a
        // single-precision place, so a curve start within rounding of a sample boundary may land
        // on the sample beside it.
        if (c.setup.trigger == 0 && c.setup.switchPoint == 0 && expected >= 0 && std::abs (left - expected) == 1)
            left = expected;
        EXPECT_EQ (left, expected);
        if (left < 0 || expected < 0)
            continue;

        // From there on it is pattern 2: the gain smoothing carries the step (no click), and
        // once it has caught up, the same gains (to the last steps of its approach).
        const int settle = 2400;
        int differing = 0;
        for (size_t i = static_cast<size_t> (left + settle); i < switched.size(); ++i)
            differing += std::abs (switched[i] - other[i]) > 1.0e-5f ? 1 : 0;
        EXPECT_EQ (differing, 0) << "samples after the switch that pattern 2 alone does not play";
        float largestStep = 0.0f;
        for (size_t i = static_cast<size_t> (left); i < static_cast<size_t> (left + settle); ++i)
            largestStep = std::max (largestStep, std::abs (switched[i] - switched[i - 1]));
        EXPECT_LT (largestStep, 0.05f) << "the switch steps the gain";
    }
}

// Which pattern the first block after a program or a restore plays: the one they name, unless
// the Pattern control moved after them, which is then a choice like any other. A save before
// that block holds the pattern the block starts on.
TEST (PatternSwitch, ControlMovedAfterAProgramOrARestoreStillChooses)
{
    // A project whose pattern 6 plays while its control names pattern 1 (notes chose it).
    ProcessorHarness notes;
    notes.set ("patternswitch", 2.0f);
    notes.prepare();
    notes.render (512, RenderInputs { {}, {}, { { 100, juce::MidiMessage::noteOn (1, 5, static_cast<juce::uint8> (90)) } } });
    ASSERT_EQ (notes.processor.getActivePattern(), 5);
    const auto chosenByNotes = saveState (notes.processor);

    struct Case
    {
        const char* what;
        std::function<void (ProcessorHarness&)> before;
        int control; // 0: left alone
        int saved;   // "active" in a save before the block: the control's move still waits for it
        int plays;   // 0 to 11
    };
    const auto program = [] (ProcessorHarness& h) { h.processor.setCurrentProgram (2); };
    const auto restore = [&chosenByNotes] (ProcessorHarness& h)
    { h.processor.setStateInformation (chosenByNotes.getData(), static_cast<int> (chosenByNotes.getSize())); };
    const Case cases[] {
        { "fresh instance", [] (ProcessorHarness&) {}, 4, 4, 3 },
        { "program", program, 0, 1, 0 },
        { "program, then the control", program, 7, 1, 6 },
        { "restore", restore, 0, 6, 5 },
        { "restore, then the control", restore, 9, 6, 8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.set ("patternswitch", 2.0f);
        c.before (h);
        if (c.control > 0)
            h.set ("pattern", static_cast<float> (c.control));
        EXPECT_EQ (xmlOf (saveState (h.processor))->getChildByName ("PATTERNS")->getIntAttribute ("active"), c.saved);
        h.prepare();
        h.render (512, {});
        EXPECT_EQ (h.processor.getActivePattern(), c.plays);
    }
}
