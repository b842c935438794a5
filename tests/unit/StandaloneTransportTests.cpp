// The Standalone app's transport without its window: tempo and metre limits, tap tempo, the
// bar:beat readout, the position it gives the processor block by block, the settings it
// keeps, and the processor's clock under it.
#include "standalone/MidiClockFollower.h"
#include "standalone/StandaloneTransport.h"
#include "standalone/TapTempo.h"
#include "engine/dsp/VolumeShaper.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace
{
using velmora::StandaloneTransport;

// Feeds tables of inputs to a transport and its tap-tempo and MIDI-clock helpers, then drives a
// real processor with that transport as its play head. The tests stand in for the audio callback:
// a block ends with a call to advance, and settings made before that call take effect for the
// block after it. Later steps in a test therefore build on the position left by earlier ones,
// while table rows start from new objects. Expected positions are in quarter notes, worked out
// from frames, sample rate and tempo.
TEST (StandaloneTransport, TempoAndMetreStayInRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Values outside 20 to 300 land exactly on the nearer bound, infinities included, so the
    // comparison can be exact. NaN has no nearer bound and ends at 120, the tempo of a new
    // transport.
    const struct { double in, out; } tempos[] {
        { -5.0, 20.0 }, { 0.0, 20.0 }, { 19.99, 20.0 }, { 20.0, 20.0 }, { 127.5, 127.5 }, { 300.0, 300.0 },
        { 300.01, 300.0 }, { 1.0e9, 300.0 }, { inf, 300.0 }, { -inf, 20.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 },
    };
    for (const auto& c : tempos)
    {
        StandaloneTransport transport;
        transport.setBpm (c.in);
        EXPECT_EQ (transport.getBpm(), c.out) << c.in;
    }

    // The two halves are limited separately. The numerator is clamped to 1..16, while a
    // denominator that is not accepted becomes 4 instead of the nearest accepted one: 3/32 gives
    // 3/4, not 3/16, and 0/2 gives 1/2.
    const struct { int numerator, denominator, wantNumerator, wantDenominator; } metres[] {
        { 4, 4, 4, 4 }, { 7, 8, 7, 8 }, { 1, 1, 1, 1 }, { 16, 16, 16, 16 }, { 0, 2, 1, 2 }, { -3, 4, 1, 4 },
        { 17, 4, 16, 4 }, { 3, 0, 3, 4 }, { 3, 6, 3, 4 }, { 3, 32, 3, 4 }, { 3, -4, 3, 4 },
    };
    for (const auto& c : metres)
    {
        StandaloneTransport transport;
        transport.setMetre (c.numerator, c.denominator);
        EXPECT_EQ (transport.getNumerator(), c.wantNumerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (transport.getDenominator(), c.wantDenominator) << c.numerator << "/" << c.denominator;
    }
}

TEST (StandaloneTransport, TapTempoFromTaps)
{
    // Taps are in milliseconds and the tempo is 60000 divided by the mean interval. A gap of 1900
    // still counts but one of 2500 starts again, and 100 would be 600 bpm, so it is held at 300.
    // In the last row the first of nine taps drops out: 3500 ms over 7 intervals is 500 ms, or 120
    // bpm, where all nine would give about 106.7.
    const struct
    {
        const char* what;
        std::vector<double> taps;
        std::optional<double> bpm;
    } cases[] {
        { "one tap", { 0.0 }, std::nullopt },
        { "two taps", { 0.0, 500.0 }, 120.0 },
        { "the mean interval", { 0.0, 400.0, 900.0, 1400.0 }, 60000.0 / (1400.0 / 3.0) },
        { "a pause starts again", { 0.0, 500.0, 3000.0 }, std::nullopt },
        { "and counts from there", { 0.0, 500.0, 3000.0, 3600.0 }, 100.0 },
        { "too fast", { 0.0, 100.0 }, 300.0 },
        { "slow, within the pause", { 0.0, 1900.0 }, 60000.0 / 1900.0 },
        { "a clock going back", { 1000.0, 500.0 }, std::nullopt },
        { "a bounce", { 0.0, 500.0, 500.0 }, std::nullopt },
        { "only the last eight taps", { 0.0, 1000.0, 1500.0, 2000.0, 2500.0, 3000.0, 3500.0, 4000.0, 4500.0 }, 120.0 },
    };
    for (const auto& c : cases)
    {
        velmora::TapTempo tapTempo;
        // Holds the result of the latest tap, so a row is judged by its final tap and an earlier
        // tempo does not hide a restart.
        std::optional<double> last;
        for (const double t : c.taps)
            last = tapTempo.tap (t);
        // ASSERT leaves the test on a mismatch, which keeps the dereference below from reading an
        // empty optional.
        ASSERT_EQ (last.has_value(), c.bpm.has_value()) << c.what;
        if (c.bpm)
        {
            EXPECT_NEAR (*last, *c.bpm, 1.0e-9) << c.what;
        }
    }
}

TEST (StandaloneTransport, BarBeatTextAcrossMetres)
{
    // A beat is one denominator note, 4 / denominator quarter notes long, even in 6/8: 2.0
    // quarters are 4 eighths, so the text is 1:5. For 12.5 in 5/4, 12 whole beats are 2 bars and 2
    // beats, which counted from one reads 3:3. Positions before zero read as the very start.
    const struct { double ppq; int numerator, denominator; const char* text; } cases[] {
        { 0.0, 4, 4, "1:1" }, { 0.999, 4, 4, "1:1" }, { 1.0, 4, 4, "1:2" }, { 3.99, 4, 4, "1:4" },
        { 4.0, 4, 4, "2:1" }, { 4.0 - 1.0e-12, 4, 4, "2:1" }, // a rounding error short of the bar line
        { 5.0, 3, 4, "2:3" }, { 6.0, 3, 4, "3:1" },
        { 3.0, 7, 8, "1:7" }, { 3.5, 7, 8, "2:1" }, { 0.5, 6, 8, "1:2" }, { 2.0, 6, 8, "1:5" }, { 3.0, 6, 8, "2:1" },
        { 8.0, 2, 2, "3:1" }, { 1.0, 1, 16, "5:1" }, { 12.5, 5, 4, "3:3" }, { 400.0, 4, 4, "101:1" },
        { -1.0, 4, 4, "1:1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StandaloneTransport::barBeatText (c.ppq, c.numerator, c.denominator), c.text)
            << c.ppq << " in " << c.numerator << "/" << c.denominator;
}

// The position as the processor reads it at a block's start.
juce::AudioPlayHead::PositionInfo positionOf (const StandaloneTransport& transport)
{
    const auto position = transport.getPosition();
    // GoogleTest's ASSERT macros need a function returning void, so a missing position is recorded
    // here and an empty one is returned.
    EXPECT_TRUE (position.hasValue());
    return position.hasValue() ? *position : juce::AudioPlayHead::PositionInfo {};
}

TEST (StandaloneTransport, PositionMovesOnBlockByBlockAtTheTempoOfEachBlock)
{
    StandaloneTransport transport;
    transport.prepare (48000.0);

    // The first block starts at 0, playing, at 120 bpm in 4/4.
    auto p = positionOf (transport);
    EXPECT_EQ (*p.getPpqPosition(), 0.0);
    EXPECT_TRUE (p.getIsPlaying());
    EXPECT_EQ (*p.getBpm(), 120.0);
    EXPECT_EQ (p.getTimeSignature()->numerator, 4);
    EXPECT_EQ (p.getTimeSignature()->denominator, 4);

    // Each step: a setting changed during a block, then some blocks of 480 frames. A change
    // applies from the block after the one it was made in.
    const struct
    {
        const char* what;
        double bpm;
        int numerator, denominator, blocks;
        // barStart follows from dividing the whole timeline from zero by the current metre, not
        // from where the metre changed. At 8.22 in 7/8 a bar is 3.5 quarters, so two bars have
        // passed and the current one began at 7.0, although in 4/4 it had begun at 8.0.
        double ppq, barStart;
        // bars counts completed bars, so it is 2 in what the readout calls bar 3. samples is the
        // running total over all steps and does not depend on tempo.
        long long bars, samples;
    } steps[] {
        { "120 bpm, 10 blocks", 120.0, 4, 4, 10, 0.2, 0.0, 0, 4800 },
        // The block the change came in still plays at 120 (0.02); the other 199 at 90 (0.015).
        { "90 bpm", 90.0, 4, 4, 200, 0.2 + 0.02 + 199 * 0.015, 0.0, 0, 4800 + 200 * 480 },
        { "300 bpm into bar 2", 300.0, 4, 4, 100, 3.205 + 0.015 + 99 * 0.05, 8.0, 2, 4800 + 300 * 480 },
        { "7/8", 300.0, 7, 8, 1, 8.17 + 0.05, 7.0, 2, 4800 + 301 * 480 },
    };
    for (const auto& s : steps)
    {
        // Both settings are made before the first advance, as if they arrived while that block was
        // sounding. That advance therefore still moves by the previous step's tempo.
        transport.setBpm (s.bpm);
        transport.setMetre (s.numerator, s.denominator);
        for (int b = 0; b < s.blocks; ++b)
            transport.advance (480);
        p = positionOf (transport);
        EXPECT_NEAR (*p.getPpqPosition(), s.ppq, 1.0e-9) << s.what;
        // The readout has its own getter, checked beside the processor's position because a return
        // to the start shows there before the next block begins.
        EXPECT_NEAR (transport.getPpqPosition(), s.ppq, 1.0e-9) << s.what;
        EXPECT_NEAR (*p.getPpqPositionOfLastBarStart(), s.barStart, 1.0e-9) << s.what;
        EXPECT_EQ (*p.getBarCount(), s.bars) << s.what;
        EXPECT_EQ (*p.getTimeInSamples(), s.samples) << s.what;
        EXPECT_NEAR (*p.getTimeInSeconds(), static_cast<double> (s.samples) / 48000.0, 1.0e-12) << s.what;
        EXPECT_EQ (*p.getBpm(), s.bpm) << s.what;
        EXPECT_EQ (p.getTimeSignature()->numerator, s.numerator) << s.what;
    }

    // A new sample rate keeps the position and moves on at its own pace; no rate at all keeps
    // the last one.
    const double before = transport.getPpqPosition();
    transport.prepare (0.0);
    transport.prepare (96000.0);
    transport.advance (960);
    // The tempo is still 300 bpm, 5 quarters a second, and 960 frames at 96000 are 10 ms, hence
    // 0.05. At the old rate of 48000 the same frames would have added 0.1.
    EXPECT_NEAR (transport.getPpqPosition(), before + 0.05, 1.0e-9);
}

TEST (StandaloneTransport, StopHoldsThePositionAndReturnGoesBackToBarOne)
{
    StandaloneTransport transport;
    transport.prepare (44100.0);
    for (int b = 0; b < 100; ++b)
        transport.advance (441);
    const double ppq = transport.getPpqPosition();
    // A block of 441 frames at 44100 lasts 10 ms, or 0.02 quarters at the default 120 bpm, so 100
    // blocks make 2.0. The rest of the test builds on this, hence ASSERT.
    ASSERT_NEAR (ppq, 2.0, 1.0e-9);

    transport.setPlaying (false);
    transport.advance (441); // the block the stop came in still played
    const double stoppedAt = transport.getPpqPosition();
    EXPECT_NEAR (stoppedAt, 2.02, 1.0e-9);
    for (int b = 0; b < 50; ++b)
        transport.advance (441);
    auto p = positionOf (transport);
    EXPECT_FALSE (p.getIsPlaying());
    // Exact on purpose: a stopped transport must not drift even by rounding, however many blocks
    // go by.
    EXPECT_EQ (*p.getPpqPosition(), stoppedAt);
    // Sample time stands still too: 151 blocks have gone by, but it counts just the 100 before the
    // stop and the one the stop came in.
    EXPECT_EQ (*p.getTimeInSamples(), 101 * 441);

    // Back to bar 1: the readout shows it at once, the next block starts there.
    transport.returnToStart();
    EXPECT_EQ (transport.getPpqPosition(), 0.0);
    transport.advance (441);
    p = positionOf (transport);
    EXPECT_EQ (*p.getPpqPosition(), 0.0);
    EXPECT_EQ (*p.getTimeInSamples(), 0);

    transport.setPlaying (true);
    // This ends a block that was still stopped and brings the start into force. The next advance
    // is the first to move, which is why two calls give 0.02 and not 0.04.
    transport.advance (441);
    transport.advance (441);
    EXPECT_NEAR (transport.getPpqPosition(), 0.02, 1.0e-12);
}

TEST (StandaloneTransport, SettingsSurviveAndBadOnesKeepTheDefaults)
{
    {
        StandaloneTransport transport;
        // These values all differ from the defaults of 120, 4/4 and playing, so a setting that was
        // not stored or not read would show.
        transport.setBpm (87.25);
        transport.setMetre (7, 8);
        transport.setPlaying (false);
        juce::PropertySet settings;
        transport.storeIn (settings);
        StandaloneTransport restored;
        restored.restoreFrom (settings);
        EXPECT_EQ (restored.getBpm(), 87.25);
        EXPECT_EQ (restored.getNumerator(), 7);
        EXPECT_EQ (restored.getDenominator(), 8);
        EXPECT_FALSE (restored.isPlaying());
    }

    const struct
    {
        // Texts as a settings file could hold them; nullptr leaves the key out, which is not the
        // same as an empty text. Text that is not wholly a finite number gives the default, so
        // "140 bpm" is not read as 140. Numbers are then limited as the setters do: "99" becomes
        // 16 and "6" becomes 4. Fractions round, "5.6" to 6, outer spaces are ignored, and for
        // playing "0" means stopped while "2" means playing.
        const char *bpm, *numerator, *denominator, *playing;
        double wantBpm;
        int wantNumerator, wantDenominator;
        bool wantPlaying;
    } cases[] {
        { nullptr, nullptr, nullptr, nullptr, 120.0, 4, 4, true },
        { "abc", "x", "", "yes", 120.0, 4, 4, true },
        { "140 bpm", "3/4", "4th", "1x", 120.0, 4, 4, true },
        { "nan", "inf", "1e400", "-", 120.0, 4, 4, true },
        { "9999", "99", "6", "0", 300.0, 16, 4, false },
        { "-1", "-2", "-4", "1", 20.0, 1, 4, true },
        { " 96.5 ", "5", "16", "0", 96.5, 5, 16, false },
        { "1e2", "5.6", "8.2", "2", 100.0, 6, 8, true },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        const auto put = [&settings] (const char* key, const char* value)
        {
            if (value != nullptr)
                settings.setValue (key, juce::String (value));
        };
        // The keys are spelled out because the round trip above would still pass if storing and
        // restoring both changed a name, while settings already saved would be lost.
        put ("transportBpm", c.bpm);
        put ("transportNumerator", c.numerator);
        put ("transportDenominator", c.denominator);
        put ("transportPlaying", c.playing);
        StandaloneTransport transport;
        transport.restoreFrom (settings);
        const auto what = juce::String (c.bpm != nullptr ? c.bpm : "(none)");
        EXPECT_EQ (transport.getBpm(), c.wantBpm) << what;
        EXPECT_EQ (transport.getNumerator(), c.wantNumerator) << what;
        EXPECT_EQ (transport.getDenominator(), c.wantDenominator) << what;
        EXPECT_EQ (transport.isPlaying(), c.wantPlaying) << what;
    }
}

TEST (StandaloneTransport, MidiClockSetsTempoPlayStateAndPosition)
{
    using Messages = std::vector<std::pair<juce::MidiMessage, double>>;
    // Adds evenly spaced clock ticks, with times in seconds. With jitter, even ticks come late and
    // odd ones early, so neighbouring intervals err in opposite directions and a longer average
    // evens them out.
    const auto ticks = [] (Messages& m, double bpm, int count, double from, double jitter = 0.0)
    {
        const double interval = 60.0 / (bpm * velmora::MidiClockFollower::ticksPerQuarter);
        for (int i = 0; i < count; ++i)
            m.emplace_back (juce::MidiMessage::midiClock(), from + i * interval + (i % 2 == 0 ? jitter : -jitter));
        // The time the next tick would have been due, so runs can be chained. The pause row adds
        // 1.0 to it, leaving a full second of silence between the 60 bpm run and the 140 bpm one.
        return from + count * interval;
    };
    // A song position counts sixteenths in 14 bits, sent as two 7-bit bytes with the low one
    // first. The position in quarters is a quarter of it: 37 gives 9.25, and the largest value,
    // 16383, gives 4095.75.
    const auto songPosition = [] (int sixteenths)
    {
        return juce::MidiMessage (0xf2, sixteenths & 0x7f, (sixteenths >> 7) & 0x7f);
    };

    // From a transport standing at quarter note 5, stopped, at 100 bpm.
    const struct
    {
        const char* what;
        bool enabled;
        std::function<void (Messages&)> send;
        // A tolerance of 0 asks for the exact tempo, which also proves that rows without a usable
        // tempo leave the 100 bpm untouched.
        double bpm, bpmTolerance;
        bool playing;
        double ppq;
    } cases[] {
        { "switched off, nothing follows", false, [&] (Messages& m) { ticks (m, 120.0, 30, 1.0); m.emplace_back (juce::MidiMessage::midiStart(), 2.0); },
          100.0, 0.0, false, 5.0 },
        { "one tick is no tempo yet", true, [&] (Messages& m) { ticks (m, 120.0, 1, 1.0); }, 100.0, 0.0, false, 5.0 },
        { "ticks at 120 bpm", true, [&] (Messages& m) { ticks (m, 120.0, 25, 1.0); }, 120.0, 0.0, false, 5.0 },
        { "ticks at 93.5 bpm", true, [&] (Messages& m) { ticks (m, 93.5, 60, 1.0); }, 93.5, 0.0051, false, 5.0 },
        // A tick 1 ms early or late is 5 % at 128 bpm; over a quarter note it is 0.4 %.
        { "jittery ticks, averaged", true, [&] (Messages& m) { ticks (m, 128.0, 49, 1.0, 0.001); }, 128.0, 0.6, false, 5.0 },
        { "a pause starts the average again", true,
          [&] (Messages& m) { ticks (m, 140.0, 10, ticks (m, 60.0, 30, 1.0) + 1.0); }, 140.0, 0.0051, false, 5.0 },
        { "ticks faster than 300 bpm", true, [&] (Messages& m) { ticks (m, 2500.0, 5, 1.0); }, 300.0, 0.0, false, 5.0 },
        { "start plays from the top", true, [] (Messages& m) { m.emplace_back (juce::MidiMessage::midiStart(), 1.0); },
          100.0, 0.0, true, 0.0 },
        { "continue plays from where it stands", true,
          [] (Messages& m) { m.emplace_back (juce::MidiMessage::midiContinue(), 1.0); }, 100.0, 0.0, true, 5.0 },
        { "stop", true, [] (Messages& m)
          {
              m.emplace_back (juce::MidiMessage::midiStart(), 1.0);
              m.emplace_back (juce::MidiMessage::midiStop(), 1.5);
          },
          100.0, 0.0, false, 0.0 },
        { "song position pointer, then continue", true, [&] (Messages& m)
          {
              m.emplace_back (songPosition (37), 1.0);
              // Continue must keep the position just set; a start message here would have gone
              // back to 0.
              m.emplace_back (juce::MidiMessage::midiContinue(), 1.1);
          },
          100.0, 0.0, true, 9.25 },
        { "the last song position there is", true, [&] (Messages& m) { m.emplace_back (songPosition (16383), 1.0); },
          100.0, 0.0, false, 4095.75 },
        { "notes and controllers pass by", true, [] (Messages& m)
          {
              m.emplace_back (juce::MidiMessage::noteOn (1, 36, 1.0f), 1.0);
              m.emplace_back (juce::MidiMessage::controllerEvent (1, 7, 100), 1.1);
              m.emplace_back (juce::MidiMessage (0xf2, 5), 1.2); // a song position cut short
          },
          100.0, 0.0, false, 5.0 },
    };
    for (const auto& c : cases)
    {
        StandaloneTransport transport;
        transport.prepare (48000.0);
        transport.setBpm (100.0);
        transport.setPlaying (false);
        transport.locate (5.0);
        // Ends a block of no frames, which brings the tempo, stop and position above into force
        // without moving time on.
        transport.advance (0);
        velmora::MidiClockFollower follower (transport);
        follower.setEnabled (c.enabled);
        Messages messages;
        c.send (messages);
        // The follower is given the time with the message, so the tempo comes from these numbers
        // and not from how fast the test runs.
        for (const auto& [message, time] : messages)
            follower.handle (message, time);
        EXPECT_NEAR (transport.getBpm(), c.bpm, c.bpmTolerance) << c.what;
        EXPECT_EQ (transport.isPlaying(), c.playing) << c.what;
        // No block is played after the messages, so start, stop and song position must show in the
        // readout at once, and the comparison can be exact.
        EXPECT_EQ (transport.getPpqPosition(), c.ppq) << c.what;
    }
}

// The processor as the Standalone app makes it, playing blocks of 512 with the transport as
// its play head the way the app's window drives it.
struct StandaloneProcessor
{
    StandaloneProcessor()
    {
        // JUCE reads this type while a processor is being constructed, so it has to be set before
        // make_unique. It is put back afterwards so that processors made by other tests do not
        // come out as Standalone ones.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<VelmoraAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        // Must be the processor's own rate, or a block would cover a different length of music in
        // the transport than in the processor.
        transport.prepare (48000.0);
    }

    // Plays silent blocks with no MIDI. Without the transport as play head the processor gets none
    // at all, but the transport is still advanced, so its own position does not depend on the
    // flag.
    void playBlocks (int blocks, bool withTransport = true)
    {
        processor->setPlayHead (withTransport ? &transport : nullptr);
        juce::AudioBuffer<float> buffer (processor->getTotalNumInputChannels(), 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            // Comes after processBlock because the processor must read the position at the block's
            // start. The order also means that a setting made before playBlocks is first heard in
            // the second block.
            transport.advance (512);
        }
    }

    // Declared before the processor so that it is destroyed after it: the processor holds a plain
    // pointer to it as its play head.
    StandaloneTransport transport;
    std::unique_ptr<VelmoraAudioProcessor> processor;
};

TEST (StandaloneTransport, TheProcessorsClockFollowsItAndStandsStillWhenStopped)
{
    StandaloneProcessor app;
    ASSERT_EQ (app.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    // A reference, not a copy, so the fields read below are those left by the latest block.
    const auto& clock = app.processor->getShaper().getClock();

    // Playing: the clock is where the transport's position puts it, at the last block's end.
    app.playBlocks (50);
    // A pair is two cycles, and its phase runs from 0 to 1 over them. With a cycle of 1 quarter,
    // position 2.5 is 0.5 into a pair of 2 quarters, so the phase is 0.25.
    const auto pairAt = [&clock] (double ppq) { return std::fmod (ppq, 2.0 * clock.quartersPerCycle) / (2.0 * clock.quartersPerCycle); };
    // The transport has already moved past the last block, so its length is taken off again: 512
    // frames at 2 quarters a second and 48000 Hz are about 0.0213 quarters.
    const double blockStart = app.transport.getPpqPosition() - 512 * 2.0 / 48000.0;
    // The expected phase is the one at the block's start plus 512 steps, wrapped because the block
    // may cross the end of a pair.
    EXPECT_NEAR (clock.pairPhase, std::fmod (pairAt (blockStart) + 512 * clock.pairIncrement, 1.0), 1.0e-9);
    EXPECT_TRUE (clock.hostPlaying);

    // Stopped: it stands still, as under a stopped host.
    app.transport.setPlaying (false);
    // Two blocks are needed: the first still plays, and the second is the first one the processor
    // sees as stopped.
    app.playBlocks (2);
    const double held = clock.pairPhase;
    EXPECT_NEAR (held, pairAt (app.transport.getPpqPosition()), 1.0e-9);
    app.playBlocks (20);
    EXPECT_EQ (clock.pairPhase, held);

    // A new tempo reaches the clock from the next block.
    app.transport.setBpm (150.0);
    app.transport.setPlaying (true);
    app.playBlocks (2);
    // The step per sample in cycles: 150 bpm is 2.5 quarters a second, divided by the sample rate
    // and by the quarters in a cycle.
    EXPECT_NEAR (clock.phaseIncrement, 150.0 / 60.0 / 48000.0 / clock.quartersPerCycle, 1.0e-15);

    // Without a play head, the Standalone runs on its own as before.
    app.transport.setPlaying (false);
    // Uses up the block that still plays, so the transport is stopped by the time the phase is
    // noted. Movement after that can come only from the processor running on its own.
    app.playBlocks (1);
    const double before = clock.pairPhase;
    app.playBlocks (1, false);
    EXPECT_GT (clock.pairPhase, before);
}
} // namespace
