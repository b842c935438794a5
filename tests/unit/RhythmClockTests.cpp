// Where in the cycle each sample lies: the host-locked SYNC phase with swing and nudge, and
// the one-shot of the triggered modes.
#include "engine/dsp/VolumeShaper.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using velmora::HostTransport;
using velmora::RhythmClock;

constexpr double rate48k = 48000.0;

// A clock prepared at 48 kHz and playing from quarter note ppq.
RhythmClock playingClock (float rate, float rateMod, float swing, float nudge, double ppq = 0.0, double bpm = 120.0)
{
    RhythmClock clock;
    clock.prepare (rate48k, velmora::triggerSync, false);
    clock.setRate (rate, rateMod, swing, nudge);
    HostTransport transport;
    transport.bpm = bpm;
    transport.ppqPosition = ppq;
    transport.isPlaying = true;
    clock.followTransport (transport, false, velmora::triggerSync);
    return clock;
}

// Samples from the start of the run to each wrap of the cycle phase.
std::vector<int> cycleStarts (RhythmClock clock, int samples)
{
    std::vector<int> starts;
    double previous = clock.syncCyclePhase();
    for (int n = 0; n < samples; ++n)
    {
        const double phase = clock.syncCyclePhase();
        if (phase < previous)
            starts.push_back (n);
        previous = phase;
        clock.advanceSync();
    }
    return starts;
}

class TestPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace

TEST (RhythmClock, QuarterNotesAt120BpmFollowTheSongPosition)
{
    auto clock = playingClock (2.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_DOUBLE_EQ (clock.phaseIncrement, 1.0 / 24000.0);
    for (int n = 0; n < 100000; ++n)
    {
        if (n % 997 == 0)
        {
            ASSERT_NEAR (clock.syncCurvePosition (clock.syncCyclePhase()), std::fmod (n / 24000.0, 1.0), 1.0e-6) << n;
        }
        clock.advanceSync();
    }
}

TEST (RhythmClock, RatesAndModifiers)
{
    struct Case { float rate, mod; double quarters; };
    for (const auto& c : { Case { 0, 0, 0.25 }, Case { 1, 0, 0.5 }, Case { 2, 0, 1.0 }, Case { 3, 0, 2.0 }, Case { 4, 0, 4.0 },
                           Case { 1, 1, 0.5 * 2.0 / 3.0 }, Case { 2, 2, 1.5 }, Case { 9, 0, 4.0 }, Case { -3, 0, 0.25 },
                           Case { 2, -1, 1.0 }, Case { 2, 7, 1.5 } })
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " mod " << c.mod);
        const auto clock = playingClock (c.rate, c.mod, 0.0f, 0.0f);
        EXPECT_NEAR (clock.quartersPerCycle, c.quarters, 1.0e-12);
        EXPECT_NEAR (clock.phaseIncrement, 2.0 / rate48k / c.quarters, 1.0e-15);
    }

    // "1/8" triplet at 120 bpm: a cycle is a sixth of a second (within a sample of the
    // phase's rounding).
    const auto starts = cycleStarts (playingClock (1.0f, 1.0f, 0.0f, 0.0f), 48002);
    ASSERT_EQ (starts.size(), 6u);
    for (size_t k = 0; k < starts.size(); ++k)
        EXPECT_NEAR (starts[k], 8000 * static_cast<int> (k + 1), 1);
}

TEST (RhythmClock, SwingStretchesTheFirstCycleOfEachPair)
{
    struct Case { float swing; int first; };
    for (const auto& c : { Case { 0.0f, 24000 }, Case { 1.0f, 36000 }, Case { 0.5f, 30000 } })
    {
        SCOPED_TRACE (c.swing);
        // Start just after a pair boundary so the first wrap is the end of the first cycle.
        const auto starts = cycleStarts (playingClock (2.0f, 0.0f, c.swing, 0.0f), 96001);
        ASSERT_GE (starts.size(), 3u);
        EXPECT_EQ (starts[0], c.first);
        EXPECT_EQ (starts[1], 48000);
        EXPECT_EQ (starts[2], 48000 + c.first);
    }
}

TEST (RhythmClock, NudgeReadsTheCurveFurtherOn)
{
    auto plain = playingClock (2.0f, 0.0f, 0.0f, 0.0f);
    auto early = playingClock (2.0f, 0.0f, 0.0f, 0.25f);
    auto half = playingClock (2.0f, 0.0f, 0.0f, 0.5f);
    auto halfBack = playingClock (2.0f, 0.0f, 0.0f, -0.5f);
    for (int n = 0; n < 48000; n += 7)
    {
        const double phase = plain.syncCyclePhase();
        ASSERT_EQ (early.syncCyclePhase(), phase); // the display phase ignores nudge
        ASSERT_NEAR (early.syncCurvePosition (phase), std::fmod (phase + 0.25, 1.0), 1.0e-7);
        ASSERT_EQ (half.syncCurvePosition (phase), halfBack.syncCurvePosition (phase));
        for (auto* c : { &plain, &early, &half, &halfBack })
            for (int k = 0; k < 7; ++k)
                c->advanceSync();
    }
}

TEST (RhythmClock, AnchorsToTheHostPositionIncludingPreRoll)
{
    struct Case { double ppq; double pairPhase; double cyclePhase; };
    for (const auto& c : { Case { -0.5, 0.75, 0.5 }, Case { 0.5, 0.25, 0.5 }, Case { 3.0, 0.5, 0.0 }, Case { -4.25, 0.875, 0.75 } })
    {
        SCOPED_TRACE (c.ppq);
        const auto clock = playingClock (2.0f, 0.0f, 0.0f, 0.0f, c.ppq);
        EXPECT_NEAR (clock.pairPhase, c.pairPhase, 1.0e-12);
        EXPECT_NEAR (clock.syncCyclePhase(), c.cyclePhase, 1.0e-12);
    }
}

TEST (RhythmClock, StandsStillWhileTheHostIsStopped)
{
    RhythmClock clock;
    clock.prepare (rate48k, velmora::triggerSync, false);
    clock.setRate (2.0f, 0.0f, 0.0f, 0.0f);
    HostTransport stopped;
    stopped.ppqPosition = 0.3;
    clock.followTransport (stopped, false, velmora::triggerSync);
    const double phase = clock.syncCyclePhase();
    for (int n = 0; n < 1000; ++n)
        clock.advanceSync();
    EXPECT_EQ (clock.syncCyclePhase(), phase);

    // The standalone app has no host transport and runs on its own.
    RhythmClock standalone;
    standalone.prepare (rate48k, velmora::triggerSync, true);
    standalone.setRate (2.0f, 0.0f, 0.0f, 0.0f);
    standalone.followTransport (HostTransport {}, false, velmora::triggerSync);
    for (int n = 0; n < 12000; ++n)
        standalone.advanceSync();
    EXPECT_NEAR (standalone.syncCyclePhase(), 0.5, 1.0e-9);

    // Given a song position by its transport strip, the Standalone stops as under a host, and
    // runs on its own again once the position is gone.
    standalone.followTransport (stopped, false, velmora::triggerSync);
    const double held = standalone.syncCyclePhase();
    for (int n = 0; n < 1000; ++n)
        standalone.advanceSync();
    EXPECT_EQ (standalone.syncCyclePhase(), held);
    standalone.followTransport (HostTransport {}, false, velmora::triggerSync);
    standalone.advanceSync();
    EXPECT_GT (standalone.syncCyclePhase(), held);
}

TEST (RhythmClock, OneShotRunsOnceThroughTheCycle)
{
    RhythmClock clock;
    clock.prepare (rate48k, velmora::triggerMidi, false);
    EXPECT_TRUE (clock.cycleIdle);
    clock.setRate (2.0f, 0.0f, 0.0f, 0.0f);
    clock.followTransport (HostTransport {}, false, velmora::triggerMidi);

    clock.restartCycle();
    int samples = 0;
    while (! clock.cycleIdle && samples < 100000)
    {
        clock.advanceOneShot();
        ++samples;
    }
    EXPECT_EQ (samples, 24000);
    EXPECT_EQ (clock.displayPhaseAtBlockEnd (velmora::triggerMidi), 1.0);
}

TEST (RhythmClock, StepGateLoopsOncePerBarOfTheHostsTimeSignature)
{
    VelmoraAudioProcessor processor;
    TestPlayHead playHead;
    playHead.info.setBpm (120.0);
    playHead.info.setPpqPosition (0.0);
    playHead.info.setIsPlaying (true);
    playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    processor.setPlayHead (&playHead);

    juce::Array<juce::var> gate;
    for (int k = 0; k < 4; ++k)
        gate.add (juce::Array<juce::var> { k * 0.25, k % 2 });
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", "step");
    processor.setCustomCurve (gate, options);

    auto& state = processor.getParameterState();
    for (const auto& [id, value] : { std::pair { "curve", 6.0f }, std::pair { "rate", 0.0f }, std::pair { "ratemod", 1.0f } })
        state.getParameter (id)->setValueNotifyingHost (state.getParameter (id)->convertTo0to1 (value));

    processor.prepareToPlay (rate48k, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);

    EXPECT_DOUBLE_EQ (processor.getShaper().getClock().quartersPerCycle, 3.5);
    EXPECT_EQ (processor.getBarQuarters(), 3.5f);

    // A stock curve goes back to the rate: "1/16" triplet.
    state.getParameter ("curve")->setValueNotifyingHost (0.0f);
    processor.processBlock (buffer, midi);
    EXPECT_NEAR (processor.getShaper().getClock().quartersPerCycle, 0.25 * 2.0 / 3.0, 1.0e-12);
}

TEST (RhythmClock, WithoutPlayHeadDefaultsTo120BpmInFourFour)
{
    VelmoraAudioProcessor processor;
    processor.prepareToPlay (rate48k, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    for (int block = 0; block < 3; ++block)
        processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.getShaper().getClock().phaseIncrement, 1.0 / 24000.0);
    EXPECT_EQ (processor.getBarQuarters(), 4.0f);
    // A plug-in host that gives no position: the phase does not move.
    EXPECT_EQ (processor.getShaper().getClock().pairPhase, 0.0);
}

TEST (RhythmClock, StoppedHostHoldsThePositionEveryBlock)
{
    VelmoraAudioProcessor processor;
    TestPlayHead playHead;
    playHead.info.setBpm (128.0);
    playHead.info.setPpqPosition (1.3);
    playHead.info.setIsPlaying (false);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (rate48k, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    std::vector<float> phases;
    for (int block = 0; block < 2; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        phases.push_back (processor.getShaper().getLiveCapture().publishedPhase.load());
    }
    EXPECT_EQ (phases[0], phases[1]);
    EXPECT_NEAR (phases[0], 0.3, 1.0e-6);
}

// The position modulo a pair of cycles is taken every block by a shortcut of fmod's; it must
// give fmod's bits for every position a host can send, the hard ones being those next to a
// whole number of pairs, where the quotient rounds across it.
TEST (RhythmClock, PositionRemainderIsFmodBitForBit)
{
    const auto bits = [] (double v)
    {
        std::uint64_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };
    // Every pair length the rates give (a sixteenth triplet's pair up to a dotted bar's), and
    // odd bar lengths of the step gate.
    const double pairs[] { 2.0 * 0.25 * 2.0 / 3.0, 0.5, 0.75, 1.0, 2.0 * 0.5 * 2.0 / 3.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 14.0 };
    const double positions[] { 0.0, -0.0, 1.0e-300, -1.0e-300, 0.1, 0.5, 1.0 / 3.0, 7.999999999, 123.456, -3.75, -0.001,
                               1.0e6 + 0.3, 4.0e9 / 3.0, 1.0e15, 9.0e15 + 1.0, 1.0e300, -1.0e300, -1.0e12 - 0.7 };
    juce::Random random { 11 };
    for (const double pair : pairs)
    {
        std::vector<double> xs (std::begin (positions), std::end (positions));
        for (int k : { 1, 2, 3, 10, 1000, 99999, -1, -7 })
        {
            const double multiple = k * pair;
            xs.insert (xs.end(), { multiple, std::nextafter (multiple, -1.0e308), std::nextafter (multiple, 1.0e308) });
        }
        for (int n = 0; n < 2000; ++n)
            xs.push_back ((random.nextDouble() - 0.25) * std::pow (10.0, random.nextInt (8)));
        for (const double x : xs)
            ASSERT_EQ (bits (RhythmClock::remainderOf (x, pair)), bits (std::fmod (x, pair))) << x << " mod " << pair;
    }
}
