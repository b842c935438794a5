// The gain stage: curve value to gain (depth, mix, smoothing, dynamic factor), the level
// followers behind Dynamic Mode, the band split of the output, and recovery from
// non-finite input.
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;

constexpr double sr = 48000.0;
constexpr float classic = 0.0f, mountain = 4.0f, custom = 6.0f;
constexpr float midiMode = 1.0f, audioMode = 2.0f;

// One-pole coefficient for time constant seconds.
double coeff (double seconds, double sampleRate = sr)
{
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

double crossoverCoeffFor (double hz, double sampleRate = sr)
{
    return 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
}

double crossoverHzFor (float band)
{
    return 60.0 * std::pow (16.666666, static_cast<double> (band));
}

// The curve holds still at the transport's position: a stopped host at quarter ppq reads
// Classic at phase 0 (value 0) for ppq 0 and at phase 0.5 (0.72) for ppq 0.5 at 1/4 rate.
void holdCurveAt (ProcessorHarness& h, float curve, double ppq)
{
    h.set ("curve", curve);
    h.transport.playing = false;
    h.transport.ppq = ppq;
}

float rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * static_cast<double> (x[i]);
    return static_cast<float> (std::sqrt (sum / static_cast<double> (x.size() - from)));
}
} // namespace

// ---------------------------------------------------------------------------------------
// Gain

TEST (GainStage, NeutralSettingsLeaveAudioUnchanged)
{
    struct Case
    {
        const char* what;
        float depth, mix, band, dynamic;
    };
    const Case cases[] {
        { "depth 0", 0.0f, 1.0f, 1.0f, 0.0f },
        { "mix 0", 1.0f, 0.0f, 1.0f, 0.0f },
        { "depth 0, band 0.5", 0.0f, 1.0f, 0.5f, 0.0f },
        { "mix 0, band 0.5", 1.0f, 0.0f, 0.5f, 0.0f },
        { "mix 0, band 0", 1.0f, 0.0f, 0.0f, 0.0f },
        { "depth 0, dynamic on", 0.0f, 1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.set ("depth", c.depth);
        h.set ("mix", c.mix);
        h.set ("band", c.band);
        h.set ("dynamic", c.dynamic);
        h.transport.playing = true;
        h.prepare (sr, 512);
        const auto r = h.render (9600, { noise (0.5f) });
        for (size_t i = 0; i < r.gain.size(); ++i)
        {
            ASSERT_NEAR (r.gain[i], 1.0f, 1e-7f) << "sample " << i;
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (r.output[ch][i], r.input[ch][i], 1e-6f) << "channel " << ch << ", sample " << i;
        }
    }
}

// With the curve held still the gain settles at 1 - mix * depth * (1 - d).
TEST (GainStage, SettledGainAtConstantCurveValue)
{
    struct Case
    {
        const char* what;
        float curve;
        double ppq;
        float mix, depth;
        float gain;
    };
    const Case cases[] {
        { "Classic at 0, full duck: silence", classic, 0.0, 1.0f, 1.0f, 0.0f },
        { "Classic at 0, mix 0.5", classic, 0.0, 0.5f, 1.0f, 0.5f },
        { "Classic at 0, depth 0.6", classic, 0.0, 1.0f, 0.6f, 0.4f },
        { "Classic at 0.5 reads 0.72", classic, 0.5, 1.0f, 1.0f, 0.72f },
        { "Mountain at 0.5 reads 1", mountain, 0.5, 1.0f, 1.0f, 1.0f },
        { "Mountain at 0 reads 0.2", mountain, 0.0, 1.0f, 1.0f, 0.2f },
        { "Mountain at 0, mix 0.5, depth 0.5", mountain, 0.0, 0.5f, 0.5f, 0.8f },
        { "Custom before any custom curve plays Classic, at 0", custom, 0.0, 1.0f, 1.0f, 0.0f },
        { "Custom before any custom curve plays Classic, at 0.5", custom, 0.5, 1.0f, 1.0f, 0.72f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        holdCurveAt (h, c.curve, c.ppq);
        h.set ("mix", c.mix);
        h.set ("depth", c.depth);
        h.set ("smooth", 0.0f);
        h.prepare (sr, 512);
        const auto r = h.render (4800, { noise (0.5f) });
        for (size_t i = 2400; i < r.gain.size(); ++i)
        {
            ASSERT_NEAR (r.gain[i], c.gain, 1e-5f) << "sample " << i;
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (r.output[ch][i], c.gain * r.input[ch][i], 1e-5f) << "channel " << ch << ", sample " << i;
        }
    }
}

// Smooth maps to a time constant from 0.4 ms to 22 ms; a step-mode custom curve in use
// never smooths less than smooth 0.12 would.
TEST (GainStage, SmoothingTimeConstant)
{
    struct Case
    {
        const char* what;
        float smooth;
        float curve;
        const char* customNodes; // JSON, or null for no custom curve
        bool customIsStep;
        double seconds;
    };
    const Case cases[] {
        { "smooth 0", 0.0f, classic, nullptr, false, 0.0004 },
        { "smooth 1", 1.0f, classic, nullptr, false, 0.022 },
        { "smooth 0.5", 0.5f, classic, nullptr, false, 0.0112 },
        { "step custom curve, smooth 0", 0.0f, custom, "[[0, 0], [0.5, 1]]", true, 0.0004 + 0.12 * 0.0216 },
        { "step custom curve, smooth 0.5", 0.5f, custom, "[[0, 0], [0.5, 1]]", true, 0.0112 },
        { "smooth custom curve, smooth 0", 0.0f, custom, "[[0, 0], [0.5, 0], [1, 1]]", false, 0.0004 },
        { "step custom curve not in use, smooth 0", 0.0f, classic, "[[0, 0], [0.5, 1]]", true, 0.0004 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        holdCurveAt (h, c.curve, 0.0); // every curve here reads 0 at phase 0
        h.set ("smooth", c.smooth);
        if (c.customNodes != nullptr)
        {
            auto* options = new juce::DynamicObject();
            options->setProperty ("interp", c.customIsStep ? "step" : "smooth");
            h.processor.setCustomCurve (juce::JSON::parse (c.customNodes), juce::var (options));
        }
        h.prepare (sr, 512);
        const auto r = h.render (2048, { noise (0.5f) });

        EXPECT_NEAR (h.processor.getShaper().getGainStage().gainSmoothingCoeff, coeff (c.seconds), 1e-6 * coeff (c.seconds));

        // From the prepared gain of 1 towards 0: after n samples exp(-n / (tau * sr)).
        for (size_t i = 0; i < r.gain.size(); ++i)
            ASSERT_NEAR (r.gain[i], std::exp (-static_cast<double> (i + 1) / (c.seconds * sr)), 1e-4) << "sample " << i;
    }
}

// A block longer than the host promised is processed like any other, every sample of it,
// with the band split, the lookahead delay or both.
TEST (GainStage, BlockLongerThanPreparedMatchesShortBlocks)
{
    struct Case
    {
        const char* what;
        float band, lookaheadMs;
    };
    const Case cases[] {
        { "band 0.5", 0.5f, 0.0f },
        { "band 0.5, lookahead 5 ms", 0.5f, 5.0f },
        { "whole signal, lookahead 12 ms", 1.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto run = [&c] (int blockSize)
        {
            auto h = std::make_unique<ProcessorHarness>();
            h->set ("band", c.band);
            h->set ("lookahead", c.lookaheadMs);
            h->transport.playing = true;
            h->prepare (sr, 256);
            return h->render (6000, { noise (0.5f) }, blockSize);
        };
        const auto reference = run (256);
        const auto longBlocks = run (1500);
        for (size_t i = 0; i < reference.gain.size(); ++i)
        {
            ASSERT_NEAR (longBlocks.gain[i], reference.gain[i], 1e-6f) << "sample " << i;
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (longBlocks.output[ch][i], reference.output[ch][i], 1e-6f) << "channel " << ch << ", sample " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Band split

// The output against the band split written out: a one-pole low-pass at the crossover
// takes the gain g, the rest h = g + (1 - band)(1 - g); near band 1 the whole signal
// takes g.
TEST (BandSplit, OutputMatchesTheSplit)
{
    struct Case
    {
        const char* what;
        float band;
        Set main, sidechain;
    };
    const Case cases[] {
        { "band 0", 0.0f, Set::stereo(), Set::disabled() },
        { "band 0.25", 0.25f, Set::stereo(), Set::disabled() },
        { "band 0.5", 0.5f, Set::stereo(), Set::disabled() },
        { "band 0.9", 0.9f, Set::stereo(), Set::disabled() },
        { "band 0.998", 0.998f, Set::stereo(), Set::disabled() },
        { "band 0.9995: whole signal", 0.9995f, Set::stereo(), Set::disabled() },
        { "band 1: whole signal", 1.0f, Set::stereo(), Set::disabled() },
        { "band 0.5, mono", 0.5f, Set::mono(), Set::disabled() },
        { "band 0.5, sidechain", 0.5f, Set::stereo(), Set::stereo() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        ASSERT_TRUE (h.setLayout (c.main, c.sidechain));
        h.set ("band", c.band);
        h.transport.playing = true; // the gain sweeps the whole curve
        h.prepare (sr, 512);
        const auto r = h.render (24000, { [] (int ch, int64_t n)
                                          { return ch == 0 ? noise (0.4f) (0, n) : sine (50.0, 0.4f, sr) (0, n) + sine (3000.0, 0.2f, sr) (0, n); },
                                          noise (0.5f, 7) },
                                 300);

        ASSERT_EQ (r.output.size(), static_cast<size_t> (c.main.size()));
        const auto split = 1.0f - c.band;
        const auto lowpassCoeff = static_cast<float> (crossoverCoeffFor (crossoverHzFor (c.band)));
        for (size_t ch = 0; ch < r.output.size(); ++ch)
        {
            float lowpass = 0.0f;
            for (size_t i = 0; i < r.gain.size(); ++i)
            {
                const float x = r.input[ch][i], g = r.gain[i];
                lowpass += (x - lowpass) * lowpassCoeff;
                const float h1 = g + split * (1.0f - g);
                const float expected = split < 0.001f ? g * x : (x - lowpass) * h1 + lowpass * g;
                ASSERT_NEAR (r.output[ch][i], expected, 1e-5f) << "channel " << ch << ", sample " << i;
            }
        }
    }
}

// At a full duck band 0 leaves everything above the 60 Hz crossover nearly untouched.
TEST (BandSplit, LowBandsDuckHighBandsPass)
{
    struct Case
    {
        float band;
        double hz;
        float lowestRatio, highestRatio; // output RMS over input RMS
    };
    const Case cases[] {
        { 0.0f, 5000.0, 0.98f, 1.01f },
        { 0.0f, 30.0, 0.35f, 0.55f }, // the high-pass part of a one-pole split at 60 Hz: about 0.45
        { 1.0f, 5000.0, 0.0f, 1e-3f },
        { 1.0f, 30.0, 0.0f, 1e-3f },
        { 0.5f, 5000.0, 0.48f, 0.51f }, // h = 0.5 at g = 0
        { 0.5f, 30.0, 0.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "band " << c.band << ", " << c.hz << " Hz");
        ProcessorHarness h;
        holdCurveAt (h, classic, 0.0);
        h.set ("band", c.band);
        h.set ("smooth", 0.0f);
        h.prepare (sr, 512);
        const auto r = h.render (48000, { sine (c.hz, 0.5f, sr) });
        const auto ratio = rms (r.output[0], 24000) / rms (r.input[0], 24000);
        EXPECT_GE (ratio, c.lowestRatio);
        EXPECT_LE (ratio, c.highestRatio);
    }
}

// The crossover starts at 250 Hz and only moves when the band asks for more than half a
// hertz of change.
TEST (BandSplit, CrossoverFollowsBand)
{
    ProcessorHarness h;
    h.prepare (sr, 256);
    EXPECT_FLOAT_EQ (h.processor.getShaper().getGainStage().crossoverHz, 250.0f);
    EXPECT_NEAR (h.processor.getShaper().getGainStage().crossoverCoeff, crossoverCoeffFor (250.0), 1e-7);

    struct Step
    {
        float band;
        double hz; // the crossover expected afterwards
    };
    const Step steps[] {
        { 0.5073f, 250.0 },                     // 250.02 Hz: too close to move
        { 0.5f, crossoverHzFor (0.5f) },        // 244.95 Hz
        { 0.5001f, crossoverHzFor (0.5f) },     // 0.07 Hz further: stays
        { 0.0f, 60.0 },
        { 1.0f, 1000.0 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.band);
        h.set ("band", s.band);
        h.render (256, { noise (0.3f) });
        EXPECT_NEAR (h.processor.getShaper().getGainStage().crossoverHz, s.hz, 1e-3);
        EXPECT_NEAR (h.processor.getShaper().getGainStage().crossoverCoeff, crossoverCoeffFor (s.hz), 1e-7);
    }
}

// ---------------------------------------------------------------------------------------
// Level followers and the dynamic factor

// The factor is read from a table instead of computing a log and a tanh per sample. It must
// agree with the formula as closely as the formula itself evaluated in float does.
TEST (LevelFollowers, LevelFactorTableMatchesFormula)
{
    velmora::GainStage stage;
    stage.prepare (sr);
    stage.levelSlow = 1.0f;

    const auto inFloat = [] (float r)
    {
        const float f = 1.0f + 0.55f * std::tanh (20.0f * std::log10 (std::max (r, 0.0001f)) / 9.0f);
        return std::max (std::min (f, 1.3f), 0.35f);
    };

    double worstTable = 0.0, worstFloat = 0.0;
    float worstRatio = 0.0f;
    const auto check = [&] (float r)
    {
        stage.levelFast = r;
        const double exact = velmora::GainStage::levelFactorFormula (static_cast<double> (r));
        const double difference = std::abs (static_cast<double> (stage.levelFactorTarget()) - exact);
        worstFloat = std::max (worstFloat, std::abs (static_cast<double> (inFloat (r)) - exact));
        if (difference > worstTable)
        {
            worstTable = difference;
            worstRatio = r;
        }
    };

    // Log-spaced from far below the ratio floor to far above the ceiling, plus a dense
    // linear sweep where the curve is steepest.
    for (int i = 0; i <= 400000; ++i)
        check (static_cast<float> (std::pow (10.0, -6.0 + 9.0 * i / 400000.0)));
    for (int i = 0; i <= 400000; ++i)
        check (0.25f + 2.0f * static_cast<float> (i) / 400000.0f);
    check (velmora::GainStage::levelFactorCeilingRatio);
    check (std::nextafter (velmora::GainStage::levelFactorCeilingRatio, 0.0f));

    stage.levelFast = worstRatio;
    EXPECT_LE (worstTable, worstFloat) << "worst at r = " << worstRatio << ": table " << stage.levelFactorTarget()
                                       << ", formula " << velmora::GainStage::levelFactorFormula (static_cast<double> (worstRatio));
    // Within two float steps of the largest factor, whatever the float formula does.
    EXPECT_LE (worstTable, 2.0 * std::numeric_limits<float>::epsilon());
}

TEST (LevelFollowers, LevelFactorTarget)
{
    struct Case
    {
        const char* what;
        float levelFast, levelSlow;
        double target;
    };
    const double nineDb = std::pow (10.0, 9.0 / 20.0);
    const Case cases[] {
        { "slow level 0: no factor", 1.0f, 0.0f, 1.0 },
        { "slow level at 0.0001: no factor", 1.0f, 0.0001f, 1.0 },
        { "fast equal to slow", 0.3f, 0.3f, 1.0 },
        { "9 dB above: 1 + 0.55 tanh(1), cut to 1.3", static_cast<float> (0.2 * nineDb), 0.2f, 1.3 },
        { "9 dB below: 1 - 0.55 tanh(1)", static_cast<float> (0.2 / nineDb), 0.2f, 1.0 - 0.55 * std::tanh (1.0) },
        { "3 dB above", static_cast<float> (0.2 * std::pow (10.0, 3.0 / 20.0)), 0.2f, 1.0 + 0.55 * std::tanh (3.0 / 9.0) },
        { "silent fast level: ratio floor 0.0001", 0.0f, 0.2f, 1.0 + 0.55 * std::tanh (-80.0 / 9.0) },
        { "far above", 1.0e6f, 0.2f, 1.3 },
    };

    velmora::GainStage stage;
    stage.prepare (sr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stage.levelFast = c.levelFast;
        stage.levelSlow = c.levelSlow;
        EXPECT_NEAR (stage.levelFactorTarget(), c.target, 2e-7);
    }
}

// One step of each follower, against the attack and release times: the fast level 0.8 ms
// up, 25 ms down; the slow level (after the fast one moved) 500 ms up, 2 s down; the level
// factor 0.8 ms up, 60 ms to 420 ms down.
TEST (LevelFollowers, AttackAndReleaseTimes)
{
    struct LevelCase
    {
        const char* what;
        float fast, slow, k;
        double fastSeconds, slowSeconds;
    };
    const LevelCase levelCases[] {
        { "rising above both", 0.2f, 0.1f, 1.0f, 0.0008, 0.5 },
        { "falling, still above slow", 0.5f, 0.1f, 0.0f, 0.025, 0.5 },
        { "falling below slow", 0.5f, 0.9f, 0.0f, 0.025, 2.0 },
        { "rising, still below slow", 0.1f, 0.2f, 1.0f, 0.0008, 2.0 },
    };

    velmora::GainStage stage;
    stage.prepare (sr);
    for (const auto& c : levelCases)
    {
        SCOPED_TRACE (c.what);
        stage.levelFast = c.fast;
        stage.levelSlow = c.slow;
        stage.followLevel (c.k);
        const double fast = c.fast + (c.k - c.fast) * coeff (c.fastSeconds);
        const double slow = c.slow + (fast - c.slow) * coeff (c.slowSeconds);
        EXPECT_NEAR (stage.levelFast, fast, 1e-7);
        EXPECT_NEAR (stage.levelSlow, slow, 1e-7);
    }

    struct FactorCase
    {
        const char* what;
        float factor, target;
        double expectedCoeff;
    };
    const double fall = coeff (0.060), slowFall = coeff (0.420);
    const FactorCase factorCases[] {
        { "rising", 1.0f, 1.3f, coeff (0.0008) },
        { "rising below 1", 0.5f, 0.7f, coeff (0.0008) },
        { "falling to 1: 60 ms", 1.3f, 1.0f, fall },
        { "falling to 0.8: halfway to 420 ms", 1.0f, 0.8f, fall + (slowFall - fall) * 0.5 },
        { "falling to 0.6: 420 ms", 1.0f, 0.6f, slowFall },
        { "falling to 0.45: 420 ms", 1.0f, 0.45f, slowFall },
    };
    for (const auto& c : factorCases)
    {
        SCOPED_TRACE (c.what);
        stage.levelFactor = c.factor;
        stage.followLevelFactor (c.target);
        EXPECT_NEAR (stage.levelFactor, c.factor + (c.target - c.factor) * c.expectedCoeff, 1e-7);
    }
}

// A detector at a constant level: both envelopes meet, the factor settles at 1 and the
// duck is the plain one. A silent detector gives factor 1 throughout.
TEST (DynamicMode, SteadyOrSilentDetectorGivesThePlainDuck)
{
    struct Case
    {
        const char* what;
        Set sidechain;
        Signal main, detector;
    };
    const Case cases[] {
        { "steady main input", Set::disabled(), constant (0.5f), {} },
        { "steady negative main input", Set::disabled(), constant (-0.25f), {} },
        { "steady sidechain", Set::stereo(), noise (0.5f), constant (0.3f) },
        { "silent main input", Set::disabled(), silence(), {} },
        { "silent sidechain", Set::stereo(), noise (0.5f), silence() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        ASSERT_TRUE (h.setLayout (Set::stereo(), c.sidechain));
        holdCurveAt (h, classic, 0.0);
        h.set ("depth", 0.6f);
        h.set ("smooth", 0.0f);
        h.set ("dynamic", 1.0f);
        h.prepare (sr, 512);
        const auto r = h.render (static_cast<int> (5 * sr), { c.main, c.detector });
        const auto& stage = h.processor.getShaper().getGainStage();
        EXPECT_NEAR (stage.levelFactor, 1.0f, 1e-3f);
        EXPECT_NEAR (stage.levelFast, stage.levelSlow, 2e-3f * std::max (stage.levelSlow, 1e-3f));
        EXPECT_NEAR (r.gain.back(), 0.4f, 1e-3f);
    }
}

// The detector jumps 9 dB above its average: the factor goes to 1.3, so depth 0.9 ducks
// fully; without Dynamic Mode the same duck leaves 0.1.
TEST (DynamicMode, DetectorAboveItsAverageDucksDeeper)
{
    const auto jumpAt = static_cast<int64_t> (4 * sr);
    const auto level = step (jumpAt, 0.1f, static_cast<float> (0.1 * std::pow (10.0, 9.0 / 20.0)));

    for (const bool dynamicOn : { true, false })
    {
        SCOPED_TRACE (dynamicOn ? "dynamic on" : "dynamic off");
        ProcessorHarness h;
        holdCurveAt (h, classic, 0.0);
        h.set ("depth", 0.9f);
        h.set ("smooth", 0.0f);
        h.set ("dynamic", dynamicOn ? 1.0f : 0.0f);
        h.prepare (sr, 480);
        const auto r = h.render (static_cast<int> (jumpAt + 1440), { level });

        const auto before = static_cast<size_t> (jumpAt - 1);
        const auto after = static_cast<size_t> (jumpAt + 1440 - 1); // 30 ms later
        EXPECT_NEAR (r.gain[before], 0.1f, 1e-3f) << "steady level: the plain duck";
        if (dynamicOn)
        {
            EXPECT_NEAR (h.processor.getShaper().getGainStage().levelFactor, 1.3f, 1e-3f);
            EXPECT_NEAR (r.gain[after], 0.0f, 1e-3f);
        }
        else
        {
            EXPECT_NEAR (r.gain[after], 0.1f, 1e-5f);
        }
    }
}

// The followers run with Dynamic Mode off, so switching it on mid-stream changes nothing
// while the level holds.
TEST (DynamicMode, SwitchingOnIsSeamless)
{
    ProcessorHarness h;
    holdCurveAt (h, classic, 0.0);
    h.set ("depth", 0.6f);
    h.set ("smooth", 0.0f);
    h.prepare (sr, 512);
    h.render (static_cast<int> (5 * sr), { constant (0.3f) });
    EXPECT_NEAR (h.processor.getShaper().getGainStage().levelFast, 0.3f, 1e-4f);
    EXPECT_NEAR (h.processor.getShaper().getGainStage().levelSlow, 0.3f, 1e-3f);

    h.set ("dynamic", 1.0f);
    const auto r = h.render (static_cast<int> (0.5 * sr), { constant (0.3f) });
    for (size_t i = 0; i < r.gain.size(); ++i)
        ASSERT_NEAR (r.gain[i], 0.4f, 2e-3f) << "sample " << i;
}

// In MIDI mode the dynamic factor is the note's velocity, whatever the detector does (here
// it jumps, which would take the level factor to 1.3).
TEST (DynamicMode, MidiModeUsesVelocity)
{
    for (const int velocity : { 1, 64, 127 })
    {
        SCOPED_TRACE (velocity);
        ProcessorHarness h;
        h.set ("trigger", midiMode);
        h.set ("depth", 0.5f);
        h.set ("smooth", 0.0f);
        h.set ("dynamic", 1.0f);
        h.prepare (sr, 512);
        const auto r = h.render (4096, { step (2000, 0.01f, 0.5f), {}, { noteOnAt (2000, velocity) } });
        // 1000 samples in, Classic still reads 0.
        const double factor = std::clamp (0.9 * velocity / 127.0 + 0.45, 0.35, 1.3);
        EXPECT_NEAR (r.gain[3000], 1.0 - 0.5 * factor, 1e-4);
    }
}

// ---------------------------------------------------------------------------------------
// Non-finite input

// NaN and infinities in the main input or the sidechain: once finite input returns, the
// output and the gain are finite again within a block (plus the lookahead), and so is
// every follower, filter and display value.
TEST (NonFiniteInput, RecoversWithinOneBlock)
{
    struct Case
    {
        const char* what;
        bool inSidechain;
        float lookaheadMs;
        int64_t burstStart, burstEnd;
    };
    const Case cases[] {
        { "main input", false, 0.0f, 1000, 1100 },
        { "main input, lookahead 5 ms", false, 5.0f, 1000, 1100 },
        { "main input, burst ends late in a block", false, 5.0f, 1000, 1530 },
        { "sidechain", true, 0.0f, 1000, 1100 },
        { "sidechain, lookahead 5 ms", true, 5.0f, 1000, 1300 },
    };
    constexpr int blockSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        ASSERT_TRUE (h.setLayout (Set::stereo(), c.inSidechain ? Set::stereo() : Set::disabled()));
        h.set ("band", 0.5f);
        h.set ("dynamic", 1.0f);
        h.set ("trigger", audioMode);
        h.set ("lookahead", c.lookaheadMs);
        h.processor.getShaper().getLiveCapture().captureEnabled = true;
        h.transport.playing = true;
        h.prepare (sr, blockSize);

        const auto burst = [c] (int channel, int64_t n)
        {
            if (n >= c.burstStart && n < c.burstEnd)
            {
                constexpr float values[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity() };
                return values[static_cast<size_t> (n + channel) % 3];
            }
            return noise (0.5f) (channel, n) + (n % 4000 == 0 ? 0.9f : 0.0f); // with clicks to trigger on
        };
        const RenderInputs in = c.inSidechain ? RenderInputs { noise (0.5f, 3), burst } : RenderInputs { burst };
        const auto r = h.render (static_cast<int> (sr), in);

        const auto latency = static_cast<int64_t> (std::lround (c.lookaheadMs * 0.001 * sr));
        const auto recovered = static_cast<size_t> (c.burstEnd + blockSize + latency);
        for (size_t i = recovered; i < r.gain.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (r.gain[i])) << "gain, sample " << i;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                ASSERT_TRUE (std::isfinite (r.output[ch][i])) << "channel " << ch << ", sample " << i;
                ASSERT_LT (std::abs (r.output[ch][i]), 4.0f) << "channel " << ch << ", sample " << i;
            }
        }
        for (const auto& b : r.blocks)
            if (b.start >= static_cast<int64_t> (recovered))
            {
                ASSERT_TRUE (std::isfinite (b.publishedGain)) << "block at " << b.start;
            }

        const auto& stage = h.processor.getShaper().getGainStage();
        const auto& triggers = h.processor.getShaper().getTriggers();
        const auto& capture = h.processor.getShaper().getLiveCapture();
        for (const float value : { stage.levelFast, stage.levelSlow, stage.levelFactor, stage.smoothedGain,
                                   stage.lowpassState[0], stage.lowpassState[1], triggers.transientPeak,
                                   triggers.transientAverage, capture.displayLowpassState, capture.publishedGain.load() })
            EXPECT_TRUE (std::isfinite (value));
        for (size_t b = 0; b < static_cast<size_t> (velmora::LiveCapture::numBins); ++b)
        {
            ASSERT_TRUE (std::isfinite (capture.lowBins[b].load())) << "low bin " << b;
            ASSERT_TRUE (std::isfinite (capture.highBins[b].load())) << "high bin " << b;
        }
    }
}
