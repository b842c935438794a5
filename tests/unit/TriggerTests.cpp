// What starts a duck: the trigger mode, MIDI note-ons, the transient detector of AUDIO
// mode and the one-shot they restart.
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Triggering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;

double expectedVelocityFactor (int velocity)
{
    return std::clamp (0.9 * velocity / 127.0 + 0.45, 0.35, 1.3);
}
} // namespace

// ---------------------------------------------------------------------------------------
// MIDI

TEST (MidiTriggers, WhichEventsRestartTheOneShot)
{
    struct Case
    {
        const char* what;
        std::vector<MidiEvent> events;
        std::vector<int64_t> restarts;
        double velocityFactor;
    };
    const Case cases[] {
        { "note-on restarts at its own sample", { noteOnAt (1000, 100) }, { 1000 }, expectedVelocityFactor (100) },
        { "note-on on a block's first sample", { noteOnAt (1024, 127) }, { 1024 }, 1.3 },
        { "note-on on a block's last sample", { noteOnAt (1087, 64) }, { 1087 }, expectedVelocityFactor (64) },
        { "any channel, any note", { noteOnAt (1000, 64, 16, 0) }, { 1000 }, expectedVelocityFactor (64) },
        { "note-off is ignored", { { 1000, juce::MidiMessage::noteOff (1, 60, static_cast<juce::uint8> (90)) } }, {}, 1.0 },
        { "note-on with velocity 0 is ignored", { noteOnAt (1000, 0) }, {}, 1.0 },
        { "controller is ignored", { { 1000, juce::MidiMessage::controllerEvent (1, 64, 127) } }, {}, 1.0 },
        { "aftertouch is ignored", { { 1000, juce::MidiMessage::aftertouchChange (1, 60, 100) } }, {}, 1.0 },
        { "two note-ons on one sample: last velocity wins", { noteOnAt (1000, 127), noteOnAt (1000, 1) }, { 1000 },
          expectedVelocityFactor (1) },
        { "a note-on mid-cycle restarts again", { noteOnAt (1000, 90), noteOnAt (3000, 30) }, { 1000, 3000 },
          expectedVelocityFactor (30) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        duckSettings (h, midiMode);
        h.prepare (sr, 64);
        const auto r = h.render (6000, { noise (0.3f), {}, c.events });
        EXPECT_EQ (restartsIn (r, 1.0 / quarterCycle), c.restarts);
        EXPECT_NEAR (h.processor.getShaper().getTriggers().velocityFactor, c.velocityFactor, 1e-6);
    }
}

// The velocity factor belongs to the last note-on, not to the mode: it survives mode
// changes and only preparation resets it.
TEST (MidiTriggers, VelocityFactorLastsUntilNextNoteOnOrPrepare)
{
    ProcessorHarness h;
    duckSettings (h, midiMode);
    h.prepare (sr, 512);
    h.render (512, { {}, {}, { noteOnAt (10, 1) } });
    const double factor = expectedVelocityFactor (1);
    ASSERT_NEAR (h.processor.getShaper().getTriggers().velocityFactor, factor, 1e-6);

    for (const int mode : { syncMode, audioMode, midiMode })
    {
        SCOPED_TRACE (mode);
        h.set ("trigger", static_cast<float> (mode));
        h.render (1024, { noise (0.3f) });
        EXPECT_NEAR (h.processor.getShaper().getTriggers().velocityFactor, factor, 1e-6);
    }

    h.prepare (sr, 512);
    EXPECT_FLOAT_EQ (h.processor.getShaper().getTriggers().velocityFactor, 1.0f);
}

// In SYNC and AUDIO mode note-ons neither restart anything nor change the velocity factor.
TEST (MidiTriggers, OtherModesDoNotReadMidi)
{
    for (const int mode : { syncMode, audioMode })
    {
        SCOPED_TRACE (mode);
        ProcessorHarness h;
        duckSettings (h, mode);
        h.prepare (sr, 64);
        const auto r = h.render (4000, { {}, {}, { noteOnAt (1000, 1), noteOnAt (2000, 127) } });
        for (const auto& b : r.blocks)
        {
            EXPECT_EQ (b.oneShotPhase, 0.0);
            if (mode == audioMode)
            {
                EXPECT_TRUE (b.cycleIdle);
            }
        }
        EXPECT_FLOAT_EQ (h.processor.getShaper().getTriggers().velocityFactor, 1.0f);
    }
}

// The note-on's own sample reads the curve at position 0. The curve rises steeply from 0,
// so reading it one sample late would show in the gain.
TEST (MidiTriggers, NoteOnSampleReadsCurveStart)
{
    ProcessorHarness h;
    duckSettings (h, midiMode);
    h.set ("rate", 0.0f); // 1/16: the phase moves 1/6000 per sample
    h.set ("curve", 6.0f);
    h.processor.setCustomCurve (juce::JSON::parse ("[[0, 0], [0.01, 1], [1, 1]]"), juce::var());
    h.prepare (sr, 512);

    const auto r = h.render (2048, { noise (0.3f), {}, { noteOnAt (1000, 100) } });
    const auto c = static_cast<float> (h.processor.getShaper().getGainStage().gainSmoothingCoeff);
    EXPECT_EQ (r.gain[999], 1.0f) << "no duck before the note-on";
    EXPECT_NEAR (r.gain[1000], 1.0f - c, 1e-6) << "the note-on's sample must read curve value 0";
}

// ---------------------------------------------------------------------------------------
// One-shot

TEST (OneShot, LastsOneCycleThenStopsDucking)
{
    struct Case
    {
        const char* what;
        double sampleRate, bpm;
        float rate, rateMod;
        double cycleSamples;
    };
    const Case cases[] {
        { "1/4 at 120 bpm, 48 kHz", 48000.0, 120.0, 2.0f, 0.0f, 24000.0 },
        { "1/8 at 90 bpm, 44.1 kHz", 44100.0, 90.0, 1.0f, 0.0f, 14700.0 },
        { "1/16 triplet at 120 bpm", 48000.0, 120.0, 0.0f, 1.0f, 4000.0 },
        { "1/2 dotted at 100 bpm", 48000.0, 100.0, 3.0f, 2.0f, 86400.0 },
    };

    constexpr int64_t noteAt = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        duckSettings (h, midiMode);
        h.set ("rate", c.rate);
        h.set ("ratemod", c.rateMod);
        h.set ("curve", 2.0f); // Drop: ends at 0.25, so the end of the curve shows in the gain
        h.transport.bpm = c.bpm;
        h.prepare (c.sampleRate, 100);

        const auto length = static_cast<int64_t> (c.cycleSamples);
        const auto r = h.render (static_cast<int> (noteAt + length + 2000), { noise (0.3f), {}, { noteOnAt (noteAt, 127) } });

        for (const auto& b : r.blocks)
        {
            const int64_t elapsed = b.end - noteAt;
            if (elapsed <= 0)
                continue;
            if (elapsed < length)
            {
                ASSERT_FALSE (b.cycleIdle) << "at " << b.end;
                ASSERT_NEAR (b.oneShotPhase, static_cast<double> (elapsed) / c.cycleSamples, 1e-9) << "at " << b.end;
                ASSERT_NEAR (b.publishedPhase, static_cast<double> (elapsed) / c.cycleSamples, 1e-6) << "at " << b.end;
            }
            else if (elapsed > length) // one sample's slack for the sum of the increments
            {
                ASSERT_TRUE (b.cycleIdle) << "at " << b.end;
                ASSERT_EQ (b.oneShotPhase, 1.0) << "at " << b.end;
                ASSERT_EQ (b.publishedPhase, 1.0f) << "at " << b.end;
            }
        }
        EXPECT_LT (r.gain[static_cast<size_t> (noteAt + length - 50)], 0.5f) << "the curve's end ducks";
        EXPECT_GT (r.gain.back(), 0.999f) << "after the cycle nothing ducks";
    }
}

// ---------------------------------------------------------------------------------------
// AUDIO

TEST (AudioTriggers, TransientDetector)
{
    struct Case
    {
        const char* what;
        Set main, sidechain;
        Signal mainSignal, sidechainSignal;
        std::vector<int64_t> restarts;
        int length = 8000;
    };
    const Case cases[] {
        { "a click triggers on its first sample", Set::stereo(), Set::disabled(), clicks ({ { 1000, 0.5f } }), {}, { 1000 } },
        { "a click on the second channel", Set::stereo(), Set::disabled(), clicks ({ { 1000, 0.5f } }, 1), {}, { 1000 } },
        { "a click 30 ms later is held off", Set::stereo(), Set::disabled(),
          clicks ({ { 1000, 0.5f }, { 2440, 0.5f } }), {}, { 1000 } },
        { "a click 60 ms later retriggers", Set::stereo(), Set::disabled(),
          clicks ({ { 1000, 0.5f }, { 3880, 0.5f } }), {}, { 1000, 3880 } },
        { "the hold ends 2400 samples after the trigger", Set::stereo(), Set::disabled(),
          clicks ({ { 1000, 0.5f }, { 3400, 0.5f } }), {}, { 1000, 3400 } },
        { "a click one sample early fires when the hold ends", Set::stereo(), Set::disabled(),
          clicks ({ { 1000, 0.5f }, { 3399, 0.5f } }, -1, 1), {}, { 1000, 3400 } },
        { "a detector never above 0.02 never triggers", Set::stereo(), Set::disabled(),
          clicks ({ { 1000, 0.02f }, { 5000, 0.02f } }), {}, {} },
        { "a quiet sine never triggers", Set::stereo(), Set::disabled(), sine (200.0, 0.0199f, sr), {}, {} },
        { "a small click above 0.02 triggers", Set::stereo(), Set::disabled(), clicks ({ { 1000, 0.03f } }), {}, { 1000 } },
        // A steady level retriggers once the hold ends while the average is still below
        // 1/1.8 of it (at 50 ms, not at 100 ms); later only a step 1.8x above counts.
        { "a step to 1.5x the running average does not trigger", Set::stereo(), Set::disabled(),
          step (48000, 0.1f, 0.15f), {}, { 0, 2400 }, 50000 },
        { "a step to 1.9x the running average triggers", Set::stereo(), Set::disabled(),
          step (48000, 0.1f, 0.19f), {}, { 0, 2400, 48000 }, 50000 },
        { "sidechain connected: clicks in the main input are ignored", Set::stereo(), Set::stereo(),
          clicks ({ { 1000, 0.5f } }), {}, {} },
        { "stereo sidechain, click on its second channel", Set::stereo(), Set::stereo(),
          {}, clicks ({ { 1000, 0.5f } }, 1), { 1000 } },
        { "mono sidechain", Set::stereo(), Set::mono(), {}, clicks ({ { 1000, 0.5f } }), { 1000 } },
        { "mono main, mono sidechain", Set::mono(), Set::mono(), {}, clicks ({ { 1000, 0.5f } }), { 1000 } },
        { "mono main, no sidechain", Set::mono(), Set::disabled(), clicks ({ { 1000, 0.5f } }), {}, { 1000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        ASSERT_TRUE (h.setLayout (c.main, c.sidechain));
        duckSettings (h, audioMode);
        h.prepare (sr, 64);
        const auto r = h.render (c.length, { c.mainSignal, c.sidechainSignal });
        EXPECT_EQ (restartsIn (r, 1.0 / quarterCycle), c.restarts);
        EXPECT_EQ (h.processor.isSidechainConnected(), c.sidechain.size() > 0);
    }
}

// ---------------------------------------------------------------------------------------
// Mode changes

// Leaving SYNC for a triggered mode stops the curve: the gain recovers and waits for the
// first trigger.
TEST (TriggerModes, LeavingSyncMidDuckRecoversUntilFirstTrigger)
{
    for (const int mode : { midiMode, audioMode })
    {
        SCOPED_TRACE (mode);
        ProcessorHarness h;
        duckSettings (h, syncMode); // transport stopped at quarter 0: Classic reads 0, a full duck
        h.prepare (sr, 480);
        const auto ducked = h.render (4800, { constant (0.01f) });
        ASSERT_LT (ducked.gain.back(), 1e-4f);

        h.set ("trigger", static_cast<float> (mode));
        const auto waiting = h.render (4800, { constant (0.01f) });
        EXPECT_TRUE (h.processor.getShaper().getClock().cycleIdle);
        EXPECT_GT (waiting.gain.back(), 0.9999f) << "no curve until the first trigger";
        EXPECT_GT (waiting.gain[479], ducked.gain.back()) << "recovery starts at once";

        // The first trigger ducks again.
        const auto trigger = mode == midiMode ? RenderInputs { constant (0.01f), {}, { noteOnAt (h.position + 1000, 100) } }
                                              : RenderInputs { clicks ({ { h.position + 1000, 0.5f } }) };
        const auto triggered = h.render (4800, trigger);
        EXPECT_GT (triggered.gain[999], 0.9999f);
        EXPECT_LT (triggered.gain[2000], 1e-4f);
    }
}

TEST (TriggerModes, ChangeToTriggeredModeWaitsForTrigger)
{
    struct Step
    {
        int mode;
        bool noteOn;   // a note-on in the block (MIDI mode only reads it)
        int idleAfter; // 1 idle, 0 running, -1 either (SYNC has no one-shot)
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] {
        { "MIDI keeps running from block to block", { { midiMode, true, 0 }, { midiMode, false, 0 } } },
        { "MIDI to AUDIO stops the one-shot", { { midiMode, true, 0 }, { audioMode, false, 1 } } },
        { "AUDIO to MIDI stops it again", { { midiMode, true, 0 }, { audioMode, false, 1 }, { midiMode, true, 0 },
                                            { audioMode, false, 1 }, { midiMode, false, 1 } } },
        { "MIDI to SYNC and back waits again", { { midiMode, true, 0 }, { syncMode, false, -1 }, { midiMode, false, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        duckSettings (h, c.steps.front().mode);
        h.prepare (sr, 480);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& s = c.steps[i];
            h.set ("trigger", static_cast<float> (s.mode));
            RenderInputs in { silence() };
            if (s.noteOn)
                in.midi.push_back (noteOnAt (h.position + 10, 100));
            h.render (480, in);
            if (s.idleAfter >= 0)
            {
                EXPECT_EQ (h.processor.getShaper().getClock().cycleIdle, s.idleAfter == 1);
            }
        }
    }
}
