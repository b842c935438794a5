// What velmora's window costs: the built VST3 in a host on JUCE's hosting, playing in real time
// on an audio thread, before, while and after its window is open on a virtual display with the
// real web view. WebKitGTK draws the page in processes of its own, started from the host's, so
// they are counted apart.
#include "WindowTestApp.h"
#include "tests/host/RollingTransport.h"
#include "tests/memory/ProcessMemory.h"
#include "tests/support/LoadedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <iomanip>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using velmora::test::mib;
using velmora::test::onMessageThread;

// Blocks of a steady level through the plug-in at the pace of a 48 kHz / 512 audio device.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), 512);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            while (! stop.load())
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
                plugin.processBlock (buffer, midi);
                transport.advance (512);
                next += std::chrono::microseconds (512 * 1000000LL / 48000);
                std::this_thread::sleep_until (next);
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

    velmora::test::RollingTransport transport { 120.0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct Figures
{
    velmora::test::ResidentMemory host;
    std::vector<velmora::test::ChildProcessMemory> children;

    int64_t childrenRss() const
    {
        int64_t sum = 0;
        for (const auto& child : children)
            sum += child.memory.rssKiB;
        return sum;
    }

    int64_t childrenPss() const
    {
        int64_t sum = 0;
        for (const auto& child : children)
            sum += child.memory.pssKiB;
        return sum;
    }
};

Figures measure()
{
    return { velmora::test::residentMemory(), velmora::test::descendantsMemory() };
}

// Measures until the host and its helpers stop growing: the page keeps loading and drawing for
// a while after it first shows.
Figures measureWhenSettled()
{
    auto figures = measure();
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for (1s);
        auto next = measure();
        // RSS, since PSS moves whenever another program maps the same libraries.
        const auto total = [] (const Figures& f) { return f.host.rssKiB + f.childrenRss(); };
        const bool settled = std::abs (total (next) - total (figures)) < 512;
        figures = std::move (next);
        if (settled)
            break;
    }
    return figures;
}

TEST (EditorMemory, OneInstanceWithAndWithoutItsWindow)
{
    const auto baseline = measure();

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* rate = nullptr;
    onMessageThread ([&]
    {
        juce::VST3PluginFormat format;
        plugin = velmora::test::loadBundle (format, VELMORA_VST3_BUNDLE, 48000.0, 512);
        if (plugin == nullptr)
            return;
        rate = velmora::test::findParameter (*plugin, "Rate");
        plugin->prepareToPlay (48000.0, 512);
    });
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (rate, nullptr);

    auto audio = std::make_unique<AudioThread> (*plugin);
    onMessageThread ([&] { plugin->setPlayHead (&audio->transport); });
    std::this_thread::sleep_for (1s);
    const auto playing = measure();

    // The page proves it is drawn when the host's Rate (1/16) lights its first option; at
    // 1600 x 780 the page is at scale 1, where that option's place is known.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    onMessageThread ([&]
    {
        rate->setValueNotifyingHost (0.0f);
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->setSize (1600, 780);
    });
    ASSERT_NE (editor, nullptr);
    const auto shot = velmora::test::artefactFolder().getChildFile ("editor-open.png");
    bool pageDrawn = false;
    for (const auto end = std::chrono::steady_clock::now() + 30s; ! pageDrawn && std::chrono::steady_clock::now() < end;)
    {
        juce::Thread::sleep (250);
        pageDrawn = velmora::test::screenshot (shot)
                 && velmora::test::accentShare (shot, velmora::test::firstRateOption) > 0.5;
    }
    ASSERT_TRUE (pageDrawn) << "the page never showed the host's Rate; see " << shot.getFullPathName();

    // Measured at the size the window opens at.
    onMessageThread ([&] { editor->setSize (960, 464); });
    const auto open = measureWhenSettled();

    onMessageThread ([&] { editor.reset(); });
    // The web view's processes end with the window; a host opens and closes it all day long.
    for (const auto end = std::chrono::steady_clock::now() + 20s;
         ! velmora::test::descendantsMemory().empty() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for (100ms);
    std::this_thread::sleep_for (1s);
    const auto closed = measure();

    audio.reset();
    onMessageThread ([&]
    {
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
        plugin.reset();
    });

    std::ostringstream report;
    report << std::fixed << std::setprecision (1)
           << "velmora VST3 in a JUCE host with its window, 48 kHz / 512, playing in real time"
              " (RSS and PSS from /proc/<pid>/smaps_rollup)\n"
           << "  host before loading:          RSS " << mib (baseline.host.rssKiB) << " MiB\n"
           << "  1 instance, no window:        RSS " << mib (playing.host.rssKiB) << " MiB  (+"
           << mib (playing.host.rssKiB - baseline.host.rssKiB) << " MiB)\n"
           << "  window open, 960 x 464, host: RSS " << mib (open.host.rssKiB) << " MiB  (+"
           << mib (open.host.rssKiB - playing.host.rssKiB) << " MiB over no window), PSS "
           << mib (open.host.pssKiB) << " MiB, anonymous " << mib (open.host.anonymousKiB) << " MiB (no window: "
           << mib (playing.host.anonymousKiB) << " MiB)\n"
           << "  window open, web view processes (" << open.children.size() << "):\n";
    for (const auto& child : open.children)
        report << "    " << std::left << std::setw (38) << child.name << std::right << " RSS " << std::setw (6)
               << mib (child.memory.rssKiB) << " MiB, PSS " << std::setw (6) << mib (child.memory.pssKiB) << " MiB\n";
    report << "    " << std::left << std::setw (38) << "together" << std::right << " RSS " << std::setw (6)
           << mib (open.childrenRss()) << " MiB, PSS " << std::setw (6) << mib (open.childrenPss())
           << " MiB (RSS counts the libraries they share once per process)\n"
           << "  window open, host and web view together: PSS " << mib (open.host.pssKiB + open.childrenPss()) << " MiB\n"
           << "  window closed again, host:    RSS " << mib (closed.host.rssKiB) << " MiB, web view processes left: "
           << closed.children.size() << "\n";
    velmora::test::publishReport ("vst3-window", report.str());

    // WebKitGTK draws the page in processes of its own; none of them outlives the window.
    EXPECT_FALSE (open.children.empty());
    EXPECT_TRUE (closed.children.empty());
}
} // namespace
