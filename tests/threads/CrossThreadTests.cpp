// What the processor shares between threads, exercised the way hosts and the page do it at
// once: blocks on an audio thread, the page's edits and the editor's live state on the
// message thread, and saves on threads of a host's own. Built with ThreadSanitizer, so any
// unsynchronised access fails the run; the checks below catch torn or lost data.
#include "editor/LiveStatePublisher.h"
#include "engine/model/CurveLibrary.h"
#include "engine/model/Parameters.h"
#include "engine/store/StatePersistence.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using namespace velmora::test;

namespace
{
// Blocks of noise, every few of them a click for the AUDIO trigger, until destroyed.
class AudioThread
{
public:
    explicit AudioThread (ProcessorHarness& h) : harness (h)
    {
        harness.transport.playing = true;
        thread = std::thread ([this]
        {
            const RenderInputs inputs { noise (0.5f), noise (0.5f, 9) };
            const std::vector<int> sizes { 512, 1, 300, 64, 511 };
            while (! stop.load())
            {
                harness.render (512, inputs, 0, sizes);
                blocks.fetch_add (1);
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    std::atomic<int> blocks { 0 };

private:
    ProcessorHarness& harness;
    std::atomic<bool> stop { false };
    std::thread thread;
};

juce::var randomNodes (juce::Random& random)
{
    juce::Array<juce::var> nodes;
    const int count = 2 + random.nextInt (30);
    for (int i = 0; i < count; ++i)
        nodes.add (juce::Array<juce::var> { random.nextDouble(), random.nextDouble() });
    return nodes;
}

juce::var interp (bool step)
{
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", step ? "step" : "smooth");
    return juce::var (options);
}

void setParameter (VelmoraAudioProcessor& processor, const char* id, float normalised)
{
    processor.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
}

using velmora::Param;
using velmora::idOf;
const char* const parameterIds[] { idOf (Param::mix), idOf (Param::depth), idOf (Param::smooth), idOf (Param::rate),
                                   idOf (Param::curve), idOf (Param::band), idOf (Param::dynamic), idOf (Param::trigger),
                                   idOf (Param::lookahead), idOf (Param::rateMod), idOf (Param::swing), idOf (Param::nudge) };
} // namespace

// Hosts save from threads of their own, sometimes while the user draws on the page. Every
// save must be a whole state: readable, every parameter present with a value in its range,
// and the custom curve exactly one the page published, which a fresh instance plays again.
TEST (CrossThread, SavesOnHostThreadsAreWholeWhileThePageEdits)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    h.processor.getShaper().getLiveCapture().captureEnabled = true;
    h.prepare();

    juce::Random random (3);
    std::set<juce::String> published; // every custom curve record, as its JSON text
    const auto publish = [&]
    {
        h.processor.setCustomCurve (randomNodes (random), interp (random.nextBool()));
        published.insert (juce::JSON::toString (h.processor.getCustomCurve(), true));
    };
    publish();

    AudioThread audio (h);
    std::atomic<bool> stop { false };
    std::vector<juce::MemoryBlock> saves[2];
    std::vector<std::thread> savers;
    for (auto& list : saves)
        savers.emplace_back ([&]
        {
            // Saves all the while the page edits; a sample of them is kept for the checks.
            for (int n = 0; ! stop.load(); ++n)
            {
                juce::MemoryBlock blob;
                h.processor.getStateInformation (blob);
                if (n % 4 == 0 && list.size() < 500)
                    list.push_back (std::move (blob));
            }
        });

    for (int round = 0; round < 200; ++round)
    {
        publish();
        setParameter (h.processor, parameterIds[round % 12], random.nextFloat());
        if (round % 40 == 0)
        {
            h.processor.setCurrentProgram (round / 40 % h.processor.getNumPrograms());
            published.insert (juce::JSON::toString (h.processor.getCustomCurve(), true)); // a program's gate
        }
        pumpMessages (1);
    }
    stop = true;
    for (auto& saver : savers)
        saver.join();

    int checked = 0;
    for (const auto& list : saves)
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& blob = list[i];
            SCOPED_TRACE ("save " + std::to_string (i));
            const auto xml = velmora::StatePersistence::readBlob (blob.getData(), static_cast<int> (blob.getSize()));
            ASSERT_NE (xml, nullptr);
            const auto tree = juce::ValueTree::fromXml (*xml);
            for (const auto* id : parameterIds)
            {
                const auto value = tree.getChildWithProperty ("id", id).getProperty ("value");
                const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (h.processor.getParameterState().getParameter (id));
                ASSERT_FALSE (value.isVoid()) << id;
                EXPECT_TRUE (parameter->getNormalisableRange().getRange().contains (static_cast<float> (value))
                             || static_cast<float> (value) == parameter->getNormalisableRange().end) << id << " " << value.toString();
            }
            const auto record = juce::JSON::parse (tree.getProperty ("customCurve").toString());
            EXPECT_EQ (published.count (juce::JSON::toString (record, true)), 1u) << tree.getProperty ("customCurve").toString();

            // A sample of them played back by a fresh instance.
            if (i % 50 == 0)
            {
                VelmoraAudioProcessor restored;
                restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
                EXPECT_EQ (juce::JSON::toString (restored.getCustomCurve(), true), juce::JSON::toString (record, true));
            }
            ++checked;
        }
    EXPECT_GT (checked, 100);
    EXPECT_GT (audio.blocks.load(), 10);
}

// The editor's timer builds the page's live state from what blocks publish, while they run,
// with curves changing under it.
TEST (CrossThread, LiveStateIsBuiltWhileBlocksRun)
{
    ProcessorHarness h;
    h.processor.getShaper().getLiveCapture().captureEnabled = true;
    h.prepare();
    AudioThread audio (h);
    juce::Random random (5);

    for (int frame = 0; frame < 150; ++frame)
    {
        if (frame % 10 == 0)
            h.processor.setCustomCurve (randomNodes (random), interp (frame % 20 == 0));
        setParameter (h.processor, "curve", random.nextFloat());
        const auto state = velmora::LiveState::build (h.processor);
        const auto text = juce::JSON::toString (state, true);
        ASSERT_EQ (state["curve"].size(), velmora::LiveState::curvePoints);
        for (const auto& level : *state["curve"].getArray())
            ASSERT_TRUE (std::isfinite (static_cast<double> (level)));
        const auto gain = static_cast<double> (state["gain"]);
        ASSERT_TRUE (gain >= 0.0 && gain <= 2.0) << gain;
        pumpMessages (1);
    }
    EXPECT_GT (audio.blocks.load(), 10);
}

// A host restores a state on its own thread between blocks of a playing instance, while the
// page edits and the parameters move; afterwards the instance holds what was restored.
TEST (CrossThread, RestoreOnAHostThreadWhileThePageEdits)
{
    ProcessorHarness source;
    source.processor.setCurrentProgram (3);
    source.processor.setCustomCurve (juce::JSON::parse ("[[0, 0.2], [0.5, 1], [0.75, 0.4]]"), interp (true));
    juce::MemoryBlock saved;
    source.processor.getStateInformation (saved);

    ProcessorHarness h;
    h.prepare();
    AudioThread audio (h);
    std::thread host ([&]
    {
        for (int i = 0; i < 30; ++i)
            h.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    });
    juce::Random random (11);
    for (int round = 0; round < 60; ++round)
    {
        h.processor.setCustomCurve (randomNodes (random), interp (false));
        pumpMessages (1);
    }
    host.join();

    h.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (juce::JSON::toString (h.processor.getCustomCurve()), juce::JSON::toString (source.processor.getCustomCurve()));
}

// The page redraws one pattern while MIDI notes switch the patterns at once on the audio
// thread, the redrawn one among them; afterwards that pattern plays exactly the last curve
// drawn, and every block's gain was a gain.
TEST (CrossThread, PageEditsAPatternWhileNotesSwitchPatterns)
{
    ProcessorHarness h;
    setParameter (h.processor, velmora::idOf (velmora::Param::patternSwitch), 1.0f); // Now
    h.prepare();
    h.transport.playing = true;
    constexpr int edited = 2;
    for (int p = 0; p < 4; ++p)
        h.processor.setPatternChoice (p, h.processor.getNumStockTables());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, badGains { 0 };
    std::thread audio ([&]
    {
        // Notes 0 to 3 of the pattern octave (C-1) choose patterns 1 to 4, several per block.
        for (int b = 0; ! stop.load(); ++b)
        {
            const RenderInputs inputs { noise (0.5f), {},
                                        { { h.position + 10, juce::MidiMessage::noteOn (1, b % 4, static_cast<juce::uint8> (90)) },
                                          { h.position + 200, juce::MidiMessage::noteOn (1, (b + 2) % 4, static_cast<juce::uint8> (90)) } } };
            const auto r = h.render (512, inputs, 256);
            for (const float g : r.gain)
                if (! (g >= 0.0f && g <= 1.0f))
                    ++badGains;
            ++blocks;
        }
    });

    juce::Random random (13);
    juce::var last;
    for (int round = 0; round < 200; ++round)
    {
        last = randomNodes (random);
        h.processor.setCustomCurve (last, interp (false), true, edited);
        if (round % 10 == 0)
            pumpMessages (1);
    }
    while (blocks.load() < 20)
        pumpMessages (1);
    stop = true;
    audio.join();
    EXPECT_EQ (badGains.load(), 0);
    EXPECT_EQ (juce::JSON::toString (h.processor.getCustomCurve (edited)["nodes"]), juce::JSON::toString (last));

    // One block that switches to the redrawn pattern: the table it plays is the last curve's.
    h.render (512, RenderInputs { {}, {}, { { h.position, juce::MidiMessage::noteOn (1, edited, static_cast<juce::uint8> (90)) } } });
    std::vector<velmora::CurveNode> nodes;
    for (const auto& node : *last.getArray())
        nodes.push_back ({ static_cast<float> (static_cast<double> (node[0])), static_cast<float> (static_cast<double> (node[1])) });
    std::sort (nodes.begin(), nodes.end(), [] (const auto& a, const auto& b) { return a.x < b.x; });
    velmora::CurveTable expected {};
    velmora::CurveLibrary::buildSmooth (nodes, expected);
    ASSERT_EQ (h.processor.getShaper().getActivePattern(), edited);
    const float* playing = h.processor.getActiveCurve();
    ASSERT_NE (playing, nullptr);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), playing));
}

// A lookahead change heard by a host's wrapper: from the message thread, with the value the
// blocks use.
TEST (CrossThread, LatencyReachesTheHostFromTheMessageThread)
{
    struct Listener final : juce::AudioProcessorListener
    {
        std::atomic<int> offMessageThread { 0 };
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged && ! juce::MessageManager::existsAndIsCurrentThread())
                ++offMessageThread;
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    } listener;

    ProcessorHarness h;
    h.prepare();
    h.processor.addListener (&listener);
    {
        AudioThread audio (h);
        for (const float ms : { 5.0f, 0.0f, 12.0f, 1.0f, 12.0f })
        {
            h.processor.getParameterState().getParameter ("lookahead")->setValueNotifyingHost (
                h.processor.getParameterState().getParameter ("lookahead")->convertTo0to1 (ms));
            const int expected = static_cast<int> (std::lround (48000.0f * (ms * 0.001f)));
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (h.processor.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
                pumpMessages (5);
            EXPECT_EQ (h.processor.getLatencySamples(), expected) << ms << " ms";
        }
    }
    h.processor.removeListener (&listener);
    EXPECT_EQ (listener.offMessageThread.load(), 0);
}
