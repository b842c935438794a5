// velmora's window under a restless host: the built VST3 loaded through JUCE's hosting, its
// editor opened and closed a hundred times on a virtual display while the audio thread plays
// and automates it. Every close must be clean (no editor left, nothing left behind: no web
// view process, thread or open file more than before) and every output sample finite.
// VELMORA_TORTURE_SCALE scales the number of openings.
#include "WindowTestApp.h"
#include "tests/host/TortureScript.h"
#include "tests/support/LoadedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using velmora::test::onMessageThread;

// What windows leave behind: child processes (the web view runs in one of its own), threads
// and open files.
struct Footprint
{
    int children = 0, threads = 0, files = 0;

    static Footprint now()
    {
        Footprint f;
        const auto self = juce::String (getpid());
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            if (! entry.getFile().getFileName().containsOnly ("0123456789"))
                continue;
            // pid (name) state ppid ...: the name may hold spaces, so read after its ')'.
            std::ifstream in (entry.getFile().getChildFile ("stat").getFullPathName().toStdString());
            const juce::String stat (std::string { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() });
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
            f.children += fields.size() > 1 && fields[1] == self ? 1 : 0;
        }
        f.threads = juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories, "*");
        f.files = juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
        return f;
    }

    bool noMoreThan (const Footprint& o) const { return children <= o.children && threads <= o.threads && files <= o.files; }

    std::string describe() const
    {
        return std::to_string (children) + " child processes, " + std::to_string (threads) + " threads, "
               + std::to_string (files) + " open files";
    }
};

TEST (HostedEditorTorture, OpenedAndClosedAHundredTimesWhileAudioRuns)
{
    const int openings = velmora::test::scaled (100);
    const auto seed = velmora::test::tortureSeed();
    const auto start = std::chrono::steady_clock::now();

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    onMessageThread ([&]
    {
        juce::VST3PluginFormat format;
        plugin = velmora::test::loadBundle (format, VELMORA_VST3_BUNDLE, 48000.0, 512);
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, 512);
    });
    ASSERT_NE (plugin, nullptr);

    // The host's audio thread: blocks of noise about twice as fast as real time, a rolling
    // transport, the rate and curve automated now and then so the page has news to show.
    std::atomic<bool> playing { true };
    std::atomic<long long> blocks { 0 }, nonFinite { 0 };
    std::thread audio ([&]
    {
        velmora::test::ScriptedTransport transport;
        plugin->setPlayHead (&transport);
        juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        juce::Random random { seed };
        auto* rate = plugin->getParameters()[3];
        auto* curve = plugin->getParameters()[7];
        while (playing)
        {
            velmora::test::fillInput (buffer, buffer.getNumChannels(), 512, random);
            if (random.nextInt (20) == 0)
                rate->setValue (random.nextFloat());
            if (random.nextInt (20) == 0)
                curve->setValue (random.nextFloat());
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < plugin->getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < 512; ++i)
                    nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            transport.advance (512, 48000.0);
            ++blocks;
            std::this_thread::sleep_for (5ms);
        }
        plugin->setPlayHead (nullptr);
    });

    const auto open = [&]
    {
        return onMessageThread ([&]
        {
            editor.reset (plugin->createEditorIfNeeded());
            if (editor == nullptr)
                return false;
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
            return true;
        });
    };
    const auto close = [&]
    {
        return onMessageThread ([&]
        {
            editor.reset();
            return plugin->getActiveEditor() == nullptr;
        });
    };

    // The first window loads the web view's libraries for good; the footprint counts from
    // after it.
    const bool first = open();
    juce::Thread::sleep (1000);
    EXPECT_TRUE (first && close());
    juce::Thread::sleep (500);
    const auto before = Footprint::now();

    // Some windows close at once, before their page has loaded; others stay a while.
    juce::Random random { seed };
    int opened = 0, closedCleanly = 0;
    for (int i = 0; i < openings && first; ++i)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed) + ", opening " + std::to_string (i));
        if (! open())
        {
            ADD_FAILURE() << "the editor did not open";
            break;
        }
        ++opened;
        juce::Thread::sleep (random.nextInt (4) == 0 ? 0 : random.nextInt (150));
        if (! close())
        {
            ADD_FAILURE() << "an editor is still open after the window closed";
            break;
        }
        ++closedCleanly;
    }
    EXPECT_EQ (closedCleanly, openings);

    Footprint after;
    const auto end = std::chrono::steady_clock::now() + 20s;
    do
    {
        juce::Thread::sleep (200);
        after = Footprint::now();
    } while (! after.noMoreThan (before) && std::chrono::steady_clock::now() < end);
    EXPECT_TRUE (after.noMoreThan (before)) << "before: " << before.describe() << "; after: " << after.describe();

    playing = false;
    audio.join();
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (blocks.load(), 0);

    onMessageThread ([&]
    {
        plugin->releaseResources();
        plugin.reset();
    });
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("velmora torture, VST3 window: opened %d times and closed cleanly %d times while %lld blocks of 512 played "
                 "(%.1f s of audio at 48 kHz); %.1f s wall\n",
                 opened + (first ? 1 : 0), closedCleanly + (first ? 1 : 0), blocks.load(), static_cast<double> (blocks.load()) * 512.0 / 48000.0, wall);
}
} // namespace
