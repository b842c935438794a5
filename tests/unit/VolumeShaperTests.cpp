// What the host's reset (when processing stops) does to an instance that has played: it
// sounds afterwards exactly like a fresh one, and the latency it reported stays true. And what
// a block does to the host's thread: denormals are flushed while it runs, and the
// floating-point flags are as the host left them once it returns.
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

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

#if JUCE_USE_SSE_INTRINSICS
TEST (VolumeShaper, BlocksFlushDenormalsAndLeaveTheHostsFlagsAsTheyWere)
{
    constexpr unsigned flushFlags = 0x8040; // flush to zero, denormals are zero
    const unsigned original = _mm_getcsr();
    for (const bool hostFlushes : { false, true })
    {
        SCOPED_TRACE (hostFlushes ? "the host flushes denormals" : "the host keeps denormals");
        ProcessorHarness h;
        h.transport.playing = true;
        h.prepare();
        const unsigned hostFlags = hostFlushes ? (original | flushFlags) : (original & ~flushFlags);
        _mm_setcsr (hostFlags);
        const auto r = h.render (4096, RenderInputs { [] (int, int64_t) { return 1.0e-40f; } });
        const unsigned after = _mm_getcsr();
        _mm_setcsr (original);

        // The controls as the host set them; the low six bits only record that arithmetic ran.
        constexpr unsigned exceptionFlags = 0x3f;
        EXPECT_EQ (after & ~exceptionFlags, hostFlags & ~exceptionFlags);
        // A denormal input reads as zero inside the block, so the ducked output is zero.
        for (const auto& channel : r.output)
            for (const float y : channel)
                ASSERT_EQ (y, 0.0f);
    }
}
#endif
