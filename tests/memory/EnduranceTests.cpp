// velmora's processor in-process, as a host runs it for a long session: an hour of audio with
// everything moving must not make it grow, and each instance costs what it should. The
// program is a real JUCE application, so the message thread runs its loop (the parameters'
// timers, the editor's work) while an audio thread plays.
#include "WindowTestApp.h"
#include "editor/LiveStatePublisher.h"
#include "engine/model/Parameters.h"
#include "tests/memory/ProcessMemory.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <iomanip>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using velmora::test::onMessageThread;

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 512;

// One second of a beat: a decaying low thump on every quarter note at 120 bpm and noise
// between, on the main bus; the thump alone on the sidechain.
struct BeatLoop
{
    static constexpr int length = 48000;
    std::array<std::vector<float>, 2> main, sidechain;

    BeatLoop()
    {
        const auto hiss = velmora::test::noise (0.2f, 7);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < length; ++n)
            {
                const auto since = static_cast<float> (n % 24000) / 48000.0f;
                const auto kick = 0.8f * std::exp (-since * 9.0f) * std::sin (juce::MathConstants<float>::twoPi * 55.0f * since);
                main[static_cast<size_t> (ch)].push_back (kick + hiss (ch, n));
                sidechain[static_cast<size_t> (ch)].push_back (kick);
            }
    }
};

// The host's automation of all twelve parameters at a moment of the session: the continuous
// ones sweep at rates of their own, the choices step through every value.
float automatedValue (int index, double seconds)
{
    constexpr std::array<double, 7> periods { 7.0, 11.0, 13.0, 17.0, 19.0, 23.0, 29.0 };
    constexpr std::array<std::pair<double, int>, 5> steps { { { 5.0, 5 }, { 7.0, 3 }, { 3.0, 8 }, { 4.0, 2 }, { 9.0, 3 } } };
    if (index < static_cast<int> (periods.size()))
        return 0.5f + 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * seconds / periods[static_cast<size_t> (index)]));
    const auto [period, count] = steps[static_cast<size_t> (index) - periods.size()];
    return static_cast<float> (static_cast<int> (seconds / period) % count) / static_cast<float> (count - 1);
}

// The message thread's share of a session, as the open editor and the host do it: the live
// state for the page 60 times a second, custom curves drawn on the page, the project saved
// and now and then reloaded. The audio thread asks for the curves, saves and reloads at
// points of the audio, and for memory readings taken between the message thread's jobs.
class MessageThreadWork final : private juce::Timer
{
public:
    explicit MessageThreadWork (VelmoraAudioProcessor& p) : processor (p) { startTimerHz (60); }
    ~MessageThreadWork() override { stopTimer(); }

    std::atomic<int> curvesAsked { 0 }, savesAsked { 0 }, reloadsAsked { 0 };
    std::atomic<int> curvesDone { 0 }, savesDone { 0 }, reloadsDone { 0 };
    std::atomic<int> readingsAsked { 0 }, readingsDone { 0 };
    velmora::test::ResidentMemory lastReading;
    int64_t lastHeapReading = 0;
    size_t liveStateBytes = 0;

private:
    void timerCallback() override
    {
        liveStateBytes = juce::JSON::toString (velmora::LiveState::build (processor), true).getNumBytesAsUTF8();

        for (; curvesDone < curvesAsked; ++curvesDone)
            drawCurve();
        for (; savesDone < savesAsked; ++savesDone)
            processor.getStateInformation (saved);
        for (; reloadsDone < reloadsAsked; ++reloadsDone)
            processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        if (readingsDone < readingsAsked)
        {
            lastReading = velmora::test::residentMemory();
            lastHeapReading = velmora::test::heapInUseBytes();
            ++readingsDone;
        }
    }

    // A curve of 2 to 24 points, smooth or a gate, as the page sends it.
    void drawCurve()
    {
        juce::Array<juce::var> nodes;
        const int count = 2 + random.nextInt (23);
        for (int i = 0; i < count; ++i)
            nodes.add (juce::Array<juce::var> { random.nextDouble(), random.nextDouble() });
        auto* options = new juce::DynamicObject();
        options->setProperty ("interp", random.nextBool() ? "step" : "smooth");
        processor.setCustomCurve (nodes, juce::var (options));
    }

    VelmoraAudioProcessor& processor;
    juce::MemoryBlock saved;
    juce::Random random { 42 };
};

struct Reading
{
    double seconds;
    velmora::test::ResidentMemory memory;
    int64_t heapBytes;
};

TEST (Endurance, AnHourOfAutomatedAudioDoesNotGrow)
{
    // glibc keeps up to seven freed blocks of every small size per thread, which it counts as
    // in use; over a session of varied sizes these caches fill slowly (about 100 KB in the
    // first hour, levelling off after). With them off, what the allocator counts is what the
    // program holds.
    const char* tunables = std::getenv ("GLIBC_TUNABLES");
    ASSERT_TRUE (tunables != nullptr && std::string (tunables).find ("glibc.malloc.tcache_count=0") != std::string::npos)
        << "run with GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as CTest does";

    velmora::test::TemporaryHome home;
    const BeatLoop loop;
    std::unique_ptr<velmora::test::ProcessorHarness> harness;
    std::unique_ptr<MessageThreadWork> messageWork;
    std::array<juce::RangedAudioParameter*, 12> parameters {};
    onMessageThread ([&]
    {
        harness = std::make_unique<velmora::test::ProcessorHarness>();
        harness->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
        harness->prepare (sampleRate, maxBlock);
        harness->transport.playing = true;
        // The window is open: the audio thread records the live picture.
        harness->processor.getShaper().getLiveCapture().captureEnabled = true;
        using velmora::Param;
        const std::array<Param, 12> ids { Param::mix, Param::depth, Param::smooth, Param::swing, Param::nudge, Param::band,
                                          Param::lookahead, Param::rate, Param::rateMod, Param::curve, Param::dynamic,
                                          Param::trigger };
        for (size_t i = 0; i < ids.size(); ++i)
            parameters[i] = harness->processor.getParameterState().getParameter (velmora::idOf (ids[i]));
        messageWork = std::make_unique<MessageThreadWork> (harness->processor);
    });
    for (auto* parameter : parameters)
        ASSERT_NE (parameter, nullptr);

    constexpr int64_t hour = 3600 * 48000;
    constexpr int64_t readingEvery = 180 * 48000;
    std::vector<Reading> readings;
    readings.reserve (static_cast<size_t> (hour / readingEvery + 2)); // the audio thread must not allocate

    std::thread audio ([&]
    {
        auto& transport = harness->transport;
        const int channels = harness->bufferChannels();
        const int sidechainFirst = harness->sidechainChannelIndex (0);
        juce::AudioBuffer<float> buffer (channels, maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        // Host block sizes vary, up to the prepared size.
        constexpr std::array<int, 12> blockSizes { 512, 512, 256, 512, 384, 512, 100, 512, 1, 511, 512, 7 };
        constexpr std::array<double, 4> tempi { 120.0, 128.0, 90.0, 174.0 };
        constexpr std::array<int, 3> numerators { 4, 3, 7 };

        const auto ask = [] (std::atomic<int>& counter) { counter.fetch_add (1); };
        const auto readMemory = [&] (int64_t at)
        {
            auto& work = *messageWork;
            const int want = work.readingsAsked.fetch_add (1) + 1;
            while (work.readingsDone.load() < want)
                std::this_thread::sleep_for (1ms);
            readings.push_back ({ static_cast<double> (at) / sampleRate, work.lastReading, work.lastHeapReading });
        };

        size_t blockIndex = 0;
        for (int64_t done = 0; done < hour;)
        {
            const int n = static_cast<int> (std::min<int64_t> (blockSizes[blockIndex++ % blockSizes.size()], hour - done));
            const double seconds = static_cast<double> (done) / sampleRate;

            for (size_t i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (automatedValue (static_cast<int> (i), seconds));

            // Whole seconds of the session that start in this block: the transport changes,
            // a note plays, the editor draws a curve, the project is saved or reloaded.
            for (int64_t s = (done + 47999) / 48000 * 48000; s < done + n; s += 48000)
            {
                const int64_t second = s / 48000;
                if (second % 17 == 0)
                    transport.ppq = static_cast<double> ((second * 37) % 400); // a jump
                if (second % 60 == 0)
                {
                    transport.bpm = tempi[static_cast<size_t> (second / 60) % tempi.size()];
                    transport.numerator = numerators[static_cast<size_t> (second / 60) % numerators.size()];
                }
                transport.playing = second % 120 < 115; // stopped for five seconds every two minutes
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (40 + second % 80)), static_cast<int> (s - done));
                ask (messageWork->curvesAsked);
                if (second % 30 == 0)
                    ask (messageWork->savesAsked);
                if (second % 300 == 150)
                    ask (messageWork->reloadsAsked);
            }

            // The beat, wrapping round its one-second loop.
            buffer.setSize (channels, n, false, false, true);
            for (int i = 0; i < n;)
            {
                const auto at = static_cast<int> ((done + i) % BeatLoop::length);
                const int length = std::min (n - i, BeatLoop::length - at);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto c = static_cast<size_t> (ch);
                    buffer.copyFrom (ch, i, loop.main[c].data() + at, length);
                    buffer.copyFrom (sidechainFirst + ch, i, loop.sidechain[c].data() + at, length);
                }
                i += length;
            }

            harness->process (buffer, midi);
            midi.clear();
            if (done / readingEvery != (done + n) / readingEvery || done == 0)
                readMemory (done + n);
            done += n;
        }
    });
    audio.join();
    ASSERT_TRUE (velmora::test::waitUntil ([&] { return messageWork->curvesDone == messageWork->curvesAsked; }, 60s));

    const int curves = messageWork->curvesDone, saves = messageWork->savesDone, reloads = messageWork->reloadsDone;
    const auto liveStateBytes = messageWork->liveStateBytes;
    onMessageThread ([&]
    {
        messageWork.reset();
        harness.reset();
    });

    // The first minutes fill caches (the allocator's, the state's strings); after them
    // nothing may grow.
    constexpr double warmUp = 600.0;
    const auto settled = std::find_if (readings.begin(), readings.end(), [] (const Reading& r) { return r.seconds >= warmUp; });
    ASSERT_NE (settled, readings.end());
    int64_t rssGrowthKiB = 0, heapGrowthBytes = 0;
    for (auto r = settled; r != readings.end(); ++r)
    {
        rssGrowthKiB = std::max (rssGrowthKiB, r->memory.rssKiB - settled->memory.rssKiB);
        heapGrowthBytes = std::max (heapGrowthBytes, r->heapBytes - settled->heapBytes);
    }

    std::ostringstream report;
    report << std::fixed << std::setprecision (2)
           << "velmora processor in-process: " << readings.back().seconds / 3600.0 << " h of 48 kHz stereo audio simulated"
              " in blocks of 1 to 512 samples, all 12 parameters automated, the transport jumping, stopping and"
              " changing tempo, MIDI notes, a sidechain, live capture on\n"
           << "  message thread: " << curves << " custom curves published, " << saves << " states saved, " << reloads
           << " reloaded, the live state built 60 times a second (" << liveStateBytes << " bytes of JSON)\n"
           << "  RSS (/proc/self/smaps_rollup) and the C heap in use (mallinfo2, glibc's per-thread caches off),"
              " every 3 simulated minutes:\n";
    for (const auto& r : readings)
        report << "    " << std::setw (6) << std::setprecision (1) << r.seconds / 60.0 << " min  RSS " << std::setw (8)
               << r.memory.rssKiB << " KiB  heap " << std::setw (10) << r.heapBytes << " B\n";
    report << "  growth after " << warmUp / 60.0 << " min of warm-up: RSS " << rssGrowthKiB << " KiB, heap "
           << heapGrowthBytes << " B\n";
    velmora::test::publishReport ("endurance", report.str());

    EXPECT_LT (rssGrowthKiB, 128);
    EXPECT_LT (heapGrowthBytes, 64 * 1024);
}

// velmora's own share of a host's memory, without a plug-in format around it: a hundred
// processors prepared at 48 kHz / 512 and playing.
TEST (InstanceMemory, AHundredProcessors)
{
    const auto heapBefore = velmora::test::heapInUseBytes();
    const auto before = velmora::test::residentMemory();
    std::vector<std::unique_ptr<velmora::test::ProcessorHarness>> processors;
    onMessageThread ([&]
    {
        for (int i = 0; i < 100; ++i)
        {
            auto& harness = *processors.emplace_back (std::make_unique<velmora::test::ProcessorHarness>());
            harness.prepare (sampleRate, maxBlock);
            harness.transport.playing = true;
            juce::AudioBuffer<float> buffer (harness.bufferChannels(), maxBlock);
            juce::MidiBuffer midi;
            for (int block = 0; block < 40; ++block)
            {
                buffer.clear();
                harness.process (buffer, midi);
            }
        }
    });
    const double heapPerInstanceKiB = static_cast<double> (velmora::test::heapInUseBytes() - heapBefore) / 100.0 / 1024.0;
    const double rssPerInstanceKiB = static_cast<double> (velmora::test::residentMemory().rssKiB - before.rssKiB) / 100.0;
    onMessageThread ([&] { processors.clear(); });

    std::ostringstream report;
    report << std::fixed << std::setprecision (1)
           << "velmora processor in-process, 100 instances prepared at 48 kHz / 512 and playing, no plug-in format:\n"
           << "  per instance: RSS " << rssPerInstanceKiB << " KiB, C heap in use " << heapPerInstanceKiB << " KiB\n";
    velmora::test::publishReport ("processor-instances", report.str());

    // The curve tables (8 KiB each, stock and custom), the parameters and the block buffers,
    // about 110 KiB. A copy of the page (72 KiB) or a few more tables per instance would
    // break this.
    EXPECT_LT (heapPerInstanceKiB, 160.0);
}
} // namespace
