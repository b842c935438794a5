// The lookahead: the audio is delayed, the gains computed from the undelayed input, so the
// duck lands that much ahead of the hit; the delay is the latency the host is told.
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Triggering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;
} // namespace

TEST (Lookahead, SamplesAndReportedLatency)
{
    struct Case
    {
        double sampleRate;
        float milliseconds;
        int samples, delayLength;
    };
    const Case cases[] {
        { 44100.0, 12.0f, 529, 532 },
        { 48000.0, 12.0f, 576, 578 },
        { 48000.0, 5.0f, 240, 578 },
        { 48000.0, 0.0f, 0, 578 },
        { 96000.0, 12.0f, 1152, 1154 },
        { 22050.0, 12.0f, 265, 267 },
        { 44100.0, 0.1f, 4, 532 },
        { 44100.0, 7.3f, 322, 532 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.milliseconds << " ms");
        ProcessorHarness h;
        h.set ("lookahead", c.milliseconds);
        h.prepare (c.sampleRate, 256);
        EXPECT_EQ (h.processor.getShaper().getLookahead().delayLength, c.delayLength);
        h.render (256, { noise (0.3f) });
        EXPECT_EQ (h.processor.getShaper().getLookahead().lookaheadSamples, c.samples);
        EXPECT_EQ (h.processor.getLatencySamples(), c.samples);
    }
}

TEST (Lookahead, LatencyIsZeroAfterEveryPrepare)
{
    ProcessorHarness h;
    h.set ("lookahead", 12.0f);
    h.prepare (44100.0, 256);
    h.render (256, { noise (0.3f) });
    ASSERT_EQ (h.processor.getLatencySamples(), 529);

    h.prepare (48000.0, 256);
    EXPECT_EQ (h.processor.getLatencySamples(), 0);
    h.render (256, { noise (0.3f) });
    EXPECT_EQ (h.processor.getLatencySamples(), 576);
}

// The output is the input 240 samples earlier, times the gain computed for the undelayed
// position (the same gain as without lookahead); blocks shorter than the delay included.
TEST (Lookahead, DelaysTheAudioNotTheGain)
{
    const auto run = [] (float lookaheadMs, int blockSize)
    {
        ProcessorHarness h;
        h.set ("lookahead", lookaheadMs);
        h.set ("smooth", 0.0f);
        h.transport.playing = true; // a moving curve, so a misaligned gain shows
        h.prepare (sr, 1024);
        return h.render (12000, { noise (0.5f) }, blockSize);
    };

    for (const int blockSize : { 512, 100, 1000, 37 })
    {
        SCOPED_TRACE (blockSize);
        const auto r = run (5.0f, blockSize);
        EXPECT_EQ (r.gain, run (0.0f, blockSize).gain);

        constexpr int delay = 240;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < r.gain.size(); ++i)
            {
                const float delayed = i >= delay ? r.input[c][i - delay] : 0.0f;
                ASSERT_NEAR (r.output[c][i], delayed * r.gain[i], 1e-6f) << "channel " << c << ", sample " << i;
            }
    }
}

TEST (Lookahead, SwitchedOffStopsDelaying)
{
    ProcessorHarness h;
    h.set ("lookahead", 5.0f);
    h.transport.playing = true;
    h.prepare (sr, 512);
    h.render (4096, { noise (0.5f) });
    ASSERT_EQ (h.processor.getLatencySamples(), 240);

    h.set ("lookahead", 0.0f);
    const auto r = h.render (4096, { noise (0.5f) });
    EXPECT_EQ (h.processor.getLatencySamples(), 0);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < r.gain.size(); ++i)
            ASSERT_NEAR (r.output[c][i], r.input[c][i] * r.gain[i], 1e-6f) << "channel " << c << ", sample " << i;
}

// Triggers come from the undelayed input: the duck starts at the trigger's own sample while
// the audio that caused it arrives 12 ms later.
TEST (Lookahead, TriggersUseTheUndelayedInput)
{
    for (const int mode : { midiMode, audioMode })
    {
        SCOPED_TRACE (mode);
        ProcessorHarness h;
        duckSettings (h, mode);
        h.set ("mix", 0.5f); // half a duck, so the delayed click still shows
        h.set ("lookahead", 12.0f);
        h.prepare (sr, 64);
        const auto r = h.render (6000, { clicks ({ { 1000, 0.5f } }), {}, { noteOnAt (1000, 100) } });
        EXPECT_EQ (restartsIn (r, 1.0 / quarterCycle), std::vector<int64_t> { 1000 });
        EXPECT_EQ (r.gain[999], 1.0f);
        EXPECT_LT (r.gain[1000], 1.0f);
        EXPECT_EQ (r.output[0][1000], 0.0f) << "the click itself is delayed";
        EXPECT_NE (r.output[0][1000 + 576], 0.0f);
    }
}
