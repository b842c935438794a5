// processBlock must never touch the heap or take a lock: either can stall the audio thread
// for longer than a block lasts. The probe counts what the audio thread does inside a
// watched block; it replaces the global allocator, hence this program of its own.
#include "editor/LiveStatePublisher.h"
#include "standalone/StandaloneTransport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace velmora::test;

namespace
{
using Set = juce::AudioChannelSet;

constexpr double sr = 48000.0;
constexpr int preparedBlock = 512;

struct Mode
{
    const char* what;
    std::function<void (ProcessorHarness&)> setup;                // runs before prepareToPlay
    std::function<void (ProcessorHarness&, int block)> betweenBlocks = {}; // what the host and the page do between blocks
};

void stepCurve (ProcessorHarness& h)
{
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", "step");
    h.processor.setCustomCurve (juce::JSON::parse ("[[0, 0.1], [0.25, 1], [0.5, 0.3], [0.75, 1]]"), juce::var (options));
    h.set ("curve", 6.0f);
}

void everything (ProcessorHarness& h, float trigger)
{
    ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
    h.set ("band", 0.5f);
    h.set ("dynamic", 1.0f);
    h.set ("trigger", trigger);
    h.set ("lookahead", 12.0f);
    h.set ("swing", 0.4f);
    h.set ("nudge", 0.1f);
    h.processor.getShaper().getLiveCapture().captureEnabled = true;
    stepCurve (h);
}

// Twelve patterns, each a curve of its own, their notes in the octave the blocks' note-ons
// fall in (60, 64 and 67 choose patterns 1, 5 and 8); each block the "Pattern" control moves
// and the page redraws one pattern.
void patterns (ProcessorHarness& h, float switchPoint, float trigger)
{
    h.set ("patternoctave", 6.0f); // C4
    h.set ("patternswitch", switchPoint);
    h.set ("trigger", trigger);
    for (int p = 0; p < 12; ++p)
    {
        if (p % 3 == 0)
            h.processor.setPatternChoice (p, p / 3);
        else
            h.processor.setCustomCurve (juce::JSON::parse ("[[0, 0.1], [0.5, " + juce::String (p / 12.0) + "], [1, 1]]"),
                                        juce::JSON::parse (p % 2 == 0 ? R"({"interp": "step"})" : "{}"), false, p);
    }
}

void movePatterns (ProcessorHarness& h, int block)
{
    h.set ("pattern", static_cast<float> (1 + (block * 7) % 12));
    h.processor.setCustomCurve (juce::JSON::parse ("[[0, 0], [0.3, 1], [1, " + juce::String (block % 5 / 4.0) + "]]"), {}, false,
                                block % 12);
}

// A block of noise with clicks (for AUDIO mode) in every channel of the buffer, main and
// sidechain alike, and note-ons, a note-off and a controller (for MIDI mode).
void fill (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int64_t position)
{
    const auto source = noise (0.4f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, source (c, position + i) + ((position + i) % 3000 < 4 ? 0.9f : 0.0f));

    midi.clear();
    const int n = buffer.getNumSamples();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), n / 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), n / 2);
    midi.addEvent (juce::MidiMessage::noteOn (2, 64, static_cast<juce::uint8> (30)), n / 2);
    midi.addEvent (juce::MidiMessage::noteOn (2, 67, static_cast<juce::uint8> (127)), n - 1);
}
} // namespace

// The hooks see what they are meant to see; without this every other test here could
// pass for nothing.
TEST (RealtimeHooks, CountAllocationsAndLocksOnlyWhileWatching)
{
    // Through volatile pointers: clang may leave out a new and delete pair it can see whole.
    static int* volatile escaped = nullptr;
    static std::aligned_storage_t<64, 64>* volatile alignedEscaped = nullptr;
    std::mutex mutex;
    juce::CriticalSection section;

    const auto counted = watch ([&]
    {
        escaped = new int (1);
        delete escaped;
        alignedEscaped = new std::aligned_storage_t<64, 64>;
        delete alignedEscaped;
        mutex.lock();
        mutex.unlock();
        const juce::ScopedLock held (section);
    });
    EXPECT_EQ (counted.allocations, 2);
    EXPECT_EQ (counted.deallocations, 2);
    EXPECT_EQ (counted.locks, 2);

    escaped = new int (2);
    delete escaped;
    mutex.lock();
    mutex.unlock();
    const auto idle = watch ([] {});
    EXPECT_EQ (idle.allocations + idle.deallocations + idle.locks, 0);
}

// Every mode, from the first block after preparation on, in blocks of the prepared size
// and smaller. A block longer than prepared may allocate once; blocks of the prepared size
// after it still may not.
TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    const Mode modes[] {
        { "SYNC defaults", [] (ProcessorHarness&) {} },
        { "band 0.5", [] (ProcessorHarness& h) { h.set ("band", 0.5f); } },
        { "dynamic", [] (ProcessorHarness& h) { h.set ("dynamic", 1.0f); } },
        { "MIDI with note-ons", [] (ProcessorHarness& h) { h.set ("trigger", 1.0f); } },
        { "AUDIO with a stereo sidechain", [] (ProcessorHarness& h)
          {
              ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
              h.set ("trigger", 2.0f);
          } },
        { "lookahead 12 ms", [] (ProcessorHarness& h) { h.set ("lookahead", 12.0f); } },
        { "capture enabled", [] (ProcessorHarness& h) { h.processor.getShaper().getLiveCapture().captureEnabled = true; } },
        { "custom step curve", [] (ProcessorHarness& h) { stepCurve (h); } },
        { "mono main bus", [] (ProcessorHarness& h)
          {
              ASSERT_TRUE (h.setLayout (Set::mono(), Set::mono()));
              h.set ("band", 0.5f);
              h.processor.getShaper().getLiveCapture().captureEnabled = true;
          } },
        { "all at once, MIDI", [] (ProcessorHarness& h) { everything (h, 1.0f); } },
        { "all at once, AUDIO", [] (ProcessorHarness& h) { everything (h, 2.0f); } },
        { "AUDIO, Lows focus", [] (ProcessorHarness& h)
          {
              h.set ("trigger", 2.0f);
              h.set ("focus", 1.0f);
          } },
        { "AUDIO, Highs focus, mono sidechain, short hold-off", [] (ProcessorHarness& h)
          {
              ASSERT_TRUE (h.setLayout (Set::stereo(), Set::mono()));
              h.set ("trigger", 2.0f);
              h.set ("focus", 2.0f);
              h.set ("holdoff", 5.0f);
              h.set ("sensitivity", 100.0f);
          } },
        { "listen, Full", [] (ProcessorHarness& h) { h.set ("listen", 1.0f); } },
        { "listen, Lows, lookahead, mono main, stereo sidechain", [] (ProcessorHarness& h)
          {
              ASSERT_TRUE (h.setLayout (Set::mono(), Set::stereo()));
              h.set ("listen", 1.0f);
              h.set ("focus", 1.0f);
              h.set ("lookahead", 12.0f);
          } },
        { "MIDI, note range", [] (ProcessorHarness& h)
          {
              h.set ("trigger", 1.0f);
              h.set ("notelow", 62.0f);
              h.set ("notehigh", 64.0f);
          } },
        { "all at once, AUDIO, focus, listen", [] (ProcessorHarness& h)
          {
              everything (h, 2.0f);
              h.set ("focus", 2.0f);
              h.set ("listen", 1.0f);
          } },
        { "patterns switched every block, at once", [] (ProcessorHarness& h) { patterns (h, 2.0f, 0.0f); }, movePatterns },
        { "patterns switched every block, at the cycle start", [] (ProcessorHarness& h) { patterns (h, 0.0f, 0.0f); },
          movePatterns },
        { "patterns switched every block, at the bar", [] (ProcessorHarness& h) { patterns (h, 1.0f, 0.0f); }, movePatterns },
        { "patterns switched every block, MIDI one-shots, notes select only", [] (ProcessorHarness& h)
          {
              patterns (h, 0.0f, 1.0f);
              h.set ("patternnotes", 1.0f);
          },
          movePatterns },
        { "patterns switched every block, AUDIO one-shots, everything", [] (ProcessorHarness& h)
          {
              everything (h, 2.0f);
              patterns (h, 0.0f, 2.0f);
          },
          movePatterns },
    };
    const int blockSizes[] { preparedBlock, preparedBlock, 256, 1, preparedBlock - 1, 64, preparedBlock };

    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.what);
        ProcessorHarness h;
        h.transport.playing = true;
        mode.setup (h);
        h.prepare (sr, preparedBlock);

        // Buffers and MIDI are the host's: made before anything is watched.
        juce::AudioBuffer<float> buffer (h.bufferChannels(), preparedBlock);
        juce::AudioBuffer<float> longBuffer (h.bufferChannels(), 4 * preparedBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        int block = 0;
        const auto runBlocks = [&]
        {
            for (const int n : blockSizes)
            {
                buffer.setSize (buffer.getNumChannels(), n, false, false, true);
                fill (buffer, midi, h.position);
                if (mode.betweenBlocks)
                    mode.betweenBlocks (h, block++);
                const auto counts = watch ([&] { h.process (buffer, midi); });
                EXPECT_EQ (counts.allocations, 0) << n << "-sample block at " << h.position - n;
                EXPECT_EQ (counts.deallocations, 0) << n << "-sample block at " << h.position - n;
                EXPECT_EQ (counts.locks, 0) << n << "-sample block at " << h.position - n;
            }
        };

        runBlocks();

        fill (longBuffer, midi, h.position);
        watch ([&] { h.process (longBuffer, midi); }); // allowed either way

        runBlocks();
    }
}

// The Standalone app's transport as the processor's play head: reading it in a block and
// moving it on after the block touch neither heap nor lock, whatever the strip changed
// between blocks (tempo, metre, play, stop, back to bar 1).
TEST (RealtimeSafety, StandaloneTransportNeitherAllocatesNorLocks)
{
    ProcessorHarness h;
    h.prepare (sr, preparedBlock);
    velmora::StandaloneTransport transport;
    h.processor.setPlayHead (&transport);
    transport.prepare (sr);

    juce::AudioBuffer<float> buffer (h.bufferChannels(), preparedBlock);
    juce::MidiBuffer midi;
    const std::function<void (int)> changes[] {
        [&] (int) {},
        [&] (int b) { transport.setBpm (60.0 + 10.0 * b); },
        [&] (int b) { transport.setMetre (1 + b % 16, 1 << (b % 5)); },
        [&] (int b) { transport.setPlaying (b % 2 == 0); },
        [&] (int) { transport.returnToStart(); },
    };
    for (int b = 0; b < 40; ++b)
    {
        changes[b % 5] (b);
        buffer.clear();
        const auto counts = watch ([&]
        {
            h.processor.processBlock (buffer, midi);
            transport.advance (preparedBlock);
        });
        EXPECT_EQ (counts.allocations + counts.deallocations + counts.locks, 0) << "block " << b;
    }
    h.processor.setPlayHead (&h.transport);
}

namespace
{
// What a host's wrapper hears from the processor: latency changes, on whichever thread
// reports them.
struct LatencyListener final : juce::AudioProcessorListener
{
    std::atomic<int> reports { 0 };
    std::atomic<bool> offMessageThread { false };

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;
        reports.fetch_add (1);
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};

juce::var randomCurve (juce::Random& random, bool step)
{
    juce::Array<juce::var> nodes;
    const int count = 2 + random.nextInt (14);
    for (int i = 0; i < count; ++i)
        nodes.add (juce::Array<juce::var> { static_cast<double> (i) / count, random.nextDouble() });
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", step ? "step" : "smooth");
    return juce::Array<juce::var> { nodes, juce::var (options) };
}

// Runs the message loop until done() holds or five seconds pass.
template <typename Done>
bool pumpUntil (Done&& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (5);
    return done();
}
} // namespace

// As in a host: blocks on an audio thread of their own, a wrapper listening to the processor,
// and the message thread doing all that the page and the host do to a playing instance
// (curves published, programs changed, latency changed, state saved and restored, the live
// state built and serialised for the page) with its loop and timers running in between.
TEST (RealtimeSafety, AudioThreadStaysLockFreeWhileTheMessageThreadWorks)
{
    ProcessorHarness h;
    h.transport.playing = true;
    everything (h, 2.0f);
    h.prepare (sr, preparedBlock);
    LatencyListener listener;
    h.processor.addListener (&listener);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, allocating { 0 }, locking { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (h.bufferChannels(), preparedBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const int sizes[] { preparedBlock, 1, 200, preparedBlock - 1, 64 };
        for (int b = 0; ! stop.load(); ++b)
        {
            buffer.setSize (buffer.getNumChannels(), sizes[b % 5], false, false, true);
            fill (buffer, midi, h.position);
            const auto counts = watch ([&] { h.process (buffer, midi); });
            allocating += counts.allocations + counts.deallocations;
            locking += counts.locks;
            ++blocks;
        }
    });

    juce::Random random (7);
    const float lookaheads[] { 0.0f, 5.0f, 12.0f, 3.3f };
    for (int round = 0; round < 120; ++round)
    {
        const auto curve = randomCurve (random, round % 2 == 0);
        h.processor.setCustomCurve (curve[0], curve[1]);
        if (round % 10 == 0)
            h.processor.setCurrentProgram (round / 10 % h.processor.getNumPrograms());
        h.set ("lookahead", lookaheads[round % 4]);
        h.set ("curve", 6.0f);
        h.set ("focus", static_cast<float> (round % 3));
        h.set ("listen", round % 4 == 1 ? 1.0f : 0.0f);
        h.set ("sensitivity", static_cast<float> (round % 101));
        h.set ("holdoff", static_cast<float> (5 + round % 300));

        juce::MemoryBlock state;
        h.processor.getStateInformation (state);
        if (round % 3 == 0)
            h.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        [[maybe_unused]] const auto text = juce::JSON::toString (velmora::LiveState::build (h.processor), true);
        pumpMessages (3);
    }

    // The last change must reach the host from the message thread while blocks run on.
    h.set ("lookahead", 12.0f);
    EXPECT_TRUE (pumpUntil ([&] { return h.processor.getLatencySamples() == 576; }))
        << "latency " << h.processor.getLatencySamples();

    stop = true;
    audio.join();
    h.processor.removeListener (&listener);

    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (allocating.load(), 0);
    EXPECT_EQ (locking.load(), 0);
    EXPECT_GT (listener.reports.load(), 0);
    EXPECT_FALSE (listener.offMessageThread.load()) << "the host heard of a latency change off the message thread";
}
