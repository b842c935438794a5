// What the host's reset (when processing stops) does to an instance that has played: it
// sounds afterwards exactly like a fresh one, and the latency it reported stays true.
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using namespace velmora::test;

void configure (ProcessorHarness& h)
{
    h.transport.playing = true;
    h.set ("band", 0.5f);
    h.set ("dynamic", 1.0f);
    h.set ("lookahead", 5.0f);
    h.set ("trigger", 2.0f);
    h.processor.getShaper().getLiveCapture().captureEnabled = true;
}

TEST (VolumeShaper, ResetSoundsLikeAFreshInstanceAndKeepsTheLatency)
{
    const RenderInputs inputs { noise (0.5f, 7), noise (0.8f, 9) };

    ProcessorHarness played;
    configure (played);
    played.prepare();
    played.render (48000, inputs);
    const int latency = played.processor.getShaper().getLatencySamples();
    ASSERT_EQ (latency, 240);

    played.processor.reset();
    EXPECT_EQ (played.processor.getShaper().getLatencySamples(), latency);
    played.position = 0;
    played.transport.ppq = 0.0;
    const auto afterReset = played.render (24000, inputs, 0, { 512, 7, 300 });

    ProcessorHarness fresh;
    configure (fresh);
    fresh.prepare();
    const auto reference = fresh.render (24000, inputs, 0, { 512, 7, 300 });

    EXPECT_EQ (afterReset.output, reference.output);
    EXPECT_EQ (afterReset.gain, reference.gain);
}
} // namespace
