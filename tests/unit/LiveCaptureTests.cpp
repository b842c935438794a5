// What the audio thread leaves for the editor's display: decaying band-split peaks in 128
// bins over one cycle (only while the editor asks for them), and the gain and playhead
// phase at every block end.
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;

constexpr double sr = 48000.0;
constexpr float midiMode = 1.0f, audioMode = 2.0f;
constexpr size_t numBins = static_cast<size_t> (velmora::LiveCapture::numBins);
constexpr double cycleSamples = 24000.0; // 1/4 at 120 bpm, 48 kHz

struct Bins
{
    std::array<float, numBins> low {}, high {};
};

Bins binsOf (VelmoraAudioProcessor& p)
{
    Bins b;
    auto& capture = p.getShaper().getLiveCapture();
    for (size_t i = 0; i < numBins; ++i)
    {
        b.low[i] = capture.lowBins[i].load();
        b.high[i] = capture.highBins[i].load();
    }
    return b;
}

// Indices of the bins above a threshold, in either band.
std::vector<size_t> binsAbove (const Bins& b, float threshold)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < numBins; ++i)
        if (b.low[i] > threshold || b.high[i] > threshold)
            found.push_back (i);
    return found;
}

// Indices of the bins that grew: only new peaks raise a bin, decay only lowers it.
std::vector<size_t> binsThatGrew (const Bins& before, const Bins& after)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < numBins; ++i)
        if (after.low[i] > before.low[i] || after.high[i] > before.high[i])
            found.push_back (i);
    return found;
}

void enableCapture (ProcessorHarness& h, bool on = true)
{
    h.processor.getShaper().getLiveCapture().captureEnabled = on;
}

double crossoverCoeffFor (float band)
{
    const double hz = 60.0 * std::pow (16.666666, static_cast<double> (band));
    return 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * hz / sr);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Published gain and phase

// At every block end, capture or not: the gain of the block's last sample and the phase
// after it. SYNC shows the cycle without nudge; an idle one-shot shows 1.
TEST (PublishedState, GainAndPhaseAtEveryBlockEnd)
{
    struct Case
    {
        const char* what;
        float trigger;
        float nudge;
        bool capture;
        RenderInputs inputs;
    };
    const Case cases[] {
        { "SYNC, capture off", 0.0f, 0.0f, false, { noise (0.4f) } },
        { "SYNC, capture on", 0.0f, 0.0f, true, { noise (0.4f) } },
        { "SYNC with nudge: phase without it", 0.0f, 0.25f, false, { noise (0.4f) } },
        { "MIDI, note-on at 1200", midiMode, 0.0f, false, { noise (0.4f), {}, { noteOnAt (1200, 100) } } },
        { "AUDIO, click at 1200", audioMode, 0.0f, true,
          { [] (int, int64_t n) { return n >= 1200 && n < 1204 ? 0.8f : 0.0f; } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.set ("trigger", c.trigger);
        h.set ("nudge", c.nudge);
        h.transport.playing = true;
        enableCapture (h, c.capture);
        h.prepare (sr, 500);
        const auto r = h.render (6000, c.inputs);

        for (const auto& b : r.blocks)
        {
            SCOPED_TRACE (testing::Message() << "block ending at " << b.end);
            EXPECT_EQ (b.publishedGain, r.gain[static_cast<size_t> (b.end - 1)]);
            double phase = 1.0; // an idle one-shot
            if (c.trigger == 0.0f)
                phase = std::fmod (static_cast<double> (b.end), cycleSamples) / cycleSamples;
            else if (b.end > 1200)
                phase = static_cast<double> (b.end - 1200) / cycleSamples;
            EXPECT_NEAR (b.publishedPhase, phase, 1e-5);
        }
        EXPECT_EQ (r.blocks.back().publishedGain, h.processor.getShaper().getGainStage().smoothedGain);
    }
}

// ---------------------------------------------------------------------------------------
// Bins

TEST (LiveCapture, NothingIsRecordedWithoutTheEditor)
{
    ProcessorHarness h;
    h.set ("mix", 0.5f); // a gain of at least 0.5, so every bin gets something to show
    h.transport.playing = true;
    h.prepare (sr, 512);
    h.render (24000, { noise (0.5f) });
    EXPECT_TRUE (binsAbove (binsOf (h.processor), 0.0f).empty());

    // Bins recorded earlier neither decay nor grow while the editor is closed.
    enableCapture (h);
    h.render (24000, { noise (0.2f) });
    const auto recorded = binsOf (h.processor);
    ASSERT_EQ (binsAbove (recorded, 0.0f).size(), numBins);
    enableCapture (h, false);
    const auto r = h.render (24000, { noise (0.5f) });
    const auto after = binsOf (h.processor);
    EXPECT_EQ (after.low, recorded.low);
    EXPECT_EQ (after.high, recorded.high);
    EXPECT_NE (r.blocks.front().publishedPhase, r.blocks.back().publishedPhase) << "the phase is still published";
}

TEST (LiveCapture, PrepareClearsEveryBin)
{
    ProcessorHarness h;
    h.transport.playing = true;
    enableCapture (h);
    h.prepare (sr, 512);
    h.render (24000, { noise (0.5f) });
    ASSERT_FALSE (binsAbove (binsOf (h.processor), 0.0f).empty());

    h.prepare (sr, 512);
    EXPECT_TRUE (binsAbove (binsOf (h.processor), 0.0f).empty());
}

// A bin without new peaks falls to 1/e over 0.18 s of audio, however the audio is cut
// into blocks.
TEST (LiveCapture, PeaksDecayToOneOverEIn180ms)
{
    const std::vector<int> patterns[] { { 64 }, { 480 }, { 8640 }, { 1 }, { 45 }, { 100, 900, 40, 1000, 7 } };
    const int decaySamples = static_cast<int> (0.18 * sr); // 8640

    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE (testing::Message() << "first block size " << pattern.front() << " of " << pattern.size());
        ProcessorHarness h;
        h.set ("depth", 0.0f); // gain 1: the bins hold the input itself
        enableCapture (h);
        h.transport.ppq = 0.5; // stopped at the middle of the cycle: bin 64
        h.prepare (sr, 8640);
        h.render (512, { constant (0.5f) });
        const auto start = binsOf (h.processor);
        ASSERT_GT (start.low[64], 0.4f);
        ASSERT_GT (start.high[64], 0.4f);

        h.transport.ppq = 0.25; // the rest goes to bin 32
        h.render (decaySamples, { silence() }, 0, pattern);
        const auto end = binsOf (h.processor);
        const auto e = static_cast<float> (std::exp (-1.0));
        // Float decay factors compound over thousands of one-sample blocks: 1e-3 is rounding.
        EXPECT_NEAR (end.low[64], start.low[64] * e, 1e-3f * start.low[64]);
        EXPECT_NEAR (end.high[64], start.high[64] * e, 1e-3f * start.high[64]);
    }
}

// The bins against the display written out: the mean of the main input (undelayed, before
// the gain) split at the crossover, the low part times g and the rest times h, every bin
// decaying at block start. A stopped transport at ppq 0 keeps every sample in bin 0.
TEST (LiveCapture, BandsTakeTheirOwnGains)
{
    struct Case
    {
        const char* what;
        float band;
        Set main, sidechain;
        float lookaheadMs;
    };
    const Case cases[] {
        { "band 1: both bands take g", 1.0f, Set::stereo(), Set::disabled(), 0.0f },
        { "band 0: the high band is not ducked", 0.0f, Set::stereo(), Set::disabled(), 0.0f },
        { "band 0.5", 0.5f, Set::stereo(), Set::disabled(), 0.0f },
        { "mono main", 0.5f, Set::mono(), Set::disabled(), 0.0f },
        { "a loud sidechain is not shown", 0.5f, Set::stereo(), Set::stereo(), 0.0f },
        { "lookahead: the input is shown undelayed", 0.5f, Set::stereo(), Set::disabled(), 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        ASSERT_TRUE (h.setLayout (c.main, c.sidechain));
        h.set ("band", c.band);
        h.set ("mix", 0.5f); // the gain falls from 1 to 0.5
        h.set ("lookahead", c.lookaheadMs);
        enableCapture (h);
        h.prepare (sr, 512);
        const auto mainSignal = [] (int ch, int64_t n)
        { return sine (40.0, 0.3f, sr) (0, n) + sine (ch == 0 ? 5000.0 : 7000.0, 0.2f, sr) (0, n); };
        const auto r = h.render (4000, { mainSignal, constant (0.9f) }, 300);

        const auto lowpassCoeff = static_cast<float> (crossoverCoeffFor (c.band));
        const auto split = 1.0f - c.band;
        const auto monoScale = 1.0f / static_cast<float> (r.input.size());
        float lowpass = 0.0f, low = 0.0f, high = 0.0f;
        for (const auto& b : r.blocks)
        {
            const auto decay = static_cast<float> (std::exp (-static_cast<double> (b.end - b.start) / (0.18 * sr)));
            low *= decay;
            high *= decay;
            for (auto i = static_cast<size_t> (b.start); i < static_cast<size_t> (b.end); ++i)
            {
                float m = 0.0f;
                for (const auto& channel : r.input)
                    m += channel[i];
                m *= monoScale;
                lowpass += (m - lowpass) * lowpassCoeff;
                const float g = r.gain[i];
                low = std::max (low, std::abs (lowpass) * g);
                high = std::max (high, std::abs (m - lowpass) * (g + split * (1.0f - g)));
            }
        }

        const auto bins = binsOf (h.processor);
        EXPECT_NEAR (bins.low[0], low, 1e-5f * low);
        EXPECT_NEAR (bins.high[0], high, 1e-5f * high);
        EXPECT_EQ (binsAbove (bins, 0.0f), std::vector<size_t> { 0 });
    }
}

// The picture follows the cycle phase of the undelayed input, without nudge: a burst an
// eighth into the cycle lands in bin 16 whatever the nudge or the lookahead.
TEST (LiveCapture, BinsFollowTheUndelayedPhaseWithoutNudge)
{
    struct Case
    {
        float nudge, lookaheadMs;
    };
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.25f, 0.0f }, Case { -0.3f, 0.0f }, Case { 0.0f, 12.0f } })
    {
        SCOPED_TRACE (testing::Message() << "nudge " << c.nudge << ", lookahead " << c.lookaheadMs);
        ProcessorHarness h;
        h.set ("depth", 0.0f);
        h.set ("nudge", c.nudge);
        h.set ("lookahead", c.lookaheadMs);
        h.transport.playing = true;
        enableCapture (h);
        h.prepare (sr, 256);
        // Samples 3020..3100 of a 24000-sample cycle: bins 16.1 to 16.5.
        h.render (6000, { [] (int, int64_t n) { return n >= 3020 && n < 3100 ? 0.5f : 0.0f; } });
        EXPECT_EQ (binsAbove (binsOf (h.processor), 0.01f), std::vector<size_t> { 16 });
    }
}

// While a triggered mode waits for its trigger the phase reads 1: every sample lands in
// the last bin, whether the wait began when the mode was chosen or when a cycle ran out.
TEST (LiveCapture, IdleOneShotRecordsInLastBin)
{
    struct Case
    {
        const char* what;
        float trigger;
        bool syncFirst;       // play SYNC first, then switch
        int64_t noteOnAt;     // a one-shot that runs out first, or -1
    };
    const Case cases[] {
        { "MIDI from the start", midiMode, false, -1 },
        { "AUDIO from the start", audioMode, false, -1 },
        { "SYNC, then MIDI", midiMode, true, -1 },
        { "SYNC, then AUDIO", audioMode, true, -1 },
        { "MIDI after a cycle ran out", midiMode, false, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.set ("trigger", c.syncFirst ? 0.0f : c.trigger);
        h.transport.ppq = 0.5; // SYNC: stopped at bin 64
        enableCapture (h);
        h.prepare (sr, 512);

        // Quiet enough never to trigger AUDIO mode.
        RenderInputs quiet { constant (0.005f) };
        if (c.noteOnAt >= 0)
            quiet.midi.push_back (noteOnAt (c.noteOnAt, 100));
        h.render (c.noteOnAt >= 0 ? 30000 : 4096, quiet);
        if (c.syncFirst)
            h.set ("trigger", c.trigger);

        const auto before = binsOf (h.processor);
        const auto r = h.render (4096, { constant (0.015f) });
        EXPECT_EQ (binsThatGrew (before, binsOf (h.processor)), std::vector<size_t> { numBins - 1 });
        EXPECT_EQ (r.blocks.back().publishedPhase, 1.0f);
        EXPECT_TRUE (h.processor.getShaper().getClock().cycleIdle);
    }
}

// Opposite channels sum to a silent mono signal: nothing to show.
TEST (LiveCapture, OppositeChannelsShowNothing)
{
    ProcessorHarness h;
    h.transport.playing = true;
    enableCapture (h);
    h.prepare (sr, 512);
    h.render (24000, { [] (int ch, int64_t n) { return ch == 0 ? noise (0.5f) (0, n) : -noise (0.5f) (0, n); } });
    EXPECT_TRUE (binsAbove (binsOf (h.processor), 0.0f).empty());
}
