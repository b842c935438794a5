// The audio thread of a host with velmora's window open: the page loaded and receiving the
// live state 30 times a second, while the message thread publishes curves, changes programs,
// moves the lookahead and saves and restores state. Not one block may allocate or lock. The
// probe replaces the global allocator, hence a program of its own.
#include "OpenWindow.h"

#include "tests/support/RealtimeProbe.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace
{
// Stands in for a host's wrapper: with a listener attached, a latency report made from the
// audio thread would take the listener lock.
struct HostListener final : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};
} // namespace

TEST (RealtimeWithWindow, AudioThreadNeitherAllocatesNorLocksWhileTheWindowIsOpen)
{
    OpenWindow window;
    ASSERT_TRUE (window.waitForPage());
    auto& h = *window.harness;
    HostListener listener;
    onMessageThread ([&]
    {
        h.processor.addListener (&listener);
        h.set ("band", 0.5f);
        h.set ("dynamic", 1.0f);
    });
    window.evaluate (R"(
        window.velmoraTestFrames = 0;
        window.__JUCE__.backend.addEventListener("liveState", () => window.velmoraTestFrames++);
        true)");

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, allocating { 0 }, locking { 0 };
    h.transport.playing = true;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (h.bufferChannels(), h.maxBlockSize);
        juce::MidiBuffer midi;
        const auto source = noise (0.4f);
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, source (c, h.position + i));
            const auto counts = watch ([&] { h.process (buffer, midi); });
            allocating += counts.allocations + counts.deallocations;
            locking += counts.locks;
            ++blocks;
            next += std::chrono::microseconds (h.maxBlockSize * 1000000LL / 48000);
            std::this_thread::sleep_until (next);
        }
    });

    juce::Random random (5);
    const float lookaheads[] { 0.0f, 5.0f, 12.0f };
    for (int round = 0; round < 60; ++round)
    {
        onMessageThread ([&]
        {
            juce::Array<juce::var> nodes;
            for (int i = 0; i < 8; ++i)
                nodes.add (juce::Array<juce::var> { i / 8.0, random.nextDouble() });
            auto* options = new juce::DynamicObject();
            options->setProperty ("interp", round % 2 == 0 ? "step" : "smooth");
            h.processor.setCustomCurve (nodes, juce::var (options));
            if (round % 15 == 0)
                h.processor.setCurrentProgram (round / 15);
            h.set ("lookahead", lookaheads[round % 3]);
            juce::MemoryBlock state;
            h.processor.getStateInformation (state);
            if (round % 4 == 0)
                h.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        });
        juce::Thread::sleep (30);
    }

    const auto frames = window.evaluate ("window.velmoraTestFrames");
    stop = true;
    audio.join();
    onMessageThread ([&] { h.processor.removeListener (&listener); });

    ASSERT_TRUE (frames.has_value());
    EXPECT_GT (static_cast<int> (*frames), 10) << "the page should have received the live state all along";
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (allocating.load(), 0);
    EXPECT_EQ (locking.load(), 0);
}
