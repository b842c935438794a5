// velmora's window as a VST3 host opens it: the built bundle loaded through JUCE's hosting, its
// editor in a top-level window on a virtual display, driven by real mouse clicks. The page
// proves it is live by round trips: host automation lights an option on the page, and a click
// on the page changes the parameter the host sees.
#include "WindowTestApp.h"
#include "tests/support/LoadedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using namespace std::chrono_literals;
using velmora::test::onMessageThread;

TEST (HostedWindow, PageOpensAndTalksBothWays)
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::AudioProcessorParameter* rate = nullptr;

    onMessageThread ([&]
    {
        juce::VST3PluginFormat format;
        plugin = velmora::test::loadBundle (format, VELMORA_VST3_BUNDLE, 48000.0, 512);
        if (plugin == nullptr)
            return;
        rate = velmora::test::findParameter (*plugin, "Rate");
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    });
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (rate, nullptr);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (onMessageThread ([&] { return editor->getBounds(); }), juce::Rectangle<int> (0, 0, 960, 464));

    const auto folder = velmora::test::artefactFolder();
    const auto shot = [&] (const juce::String& name)
    {
        const auto file = folder.getChildFile ("vst3-in-host-" + name + ".png");
        EXPECT_TRUE (velmora::test::screenshot (file));
        return file;
    };
    // At 1600 x 780 the page is at scale 1, where its layout is known.
    onMessageThread ([&] { editor->setSize (1600, 780); });
    juce::Thread::sleep (1500);
    EXPECT_EQ (onMessageThread ([&] { return editor->getBounds(); }), juce::Rectangle<int> (0, 0, 1600, 780));

    const auto setRate = [&] (int index)
    { onMessageThread ([&] { rate->setValueNotifyingHost (static_cast<float> (index) / 4.0f); }); };
    const auto rateIndex = [&] { return onMessageThread ([&] { return juce::roundToInt (rate->getValue() * 4.0f); }); };
    // A lit option is mostly accent; an unlit one is glass with dim text. The page redraws
    // when its relay reports, so the look is awaited rather than expected at once.
    const auto firstOptionBecomes = [&] (bool lit, const juce::String& name)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (;;)
        {
            const bool isLit = velmora::test::accentShare (shot (name), velmora::test::firstRateOption) > 0.5;
            if (isLit == lit || std::chrono::steady_clock::now() >= end)
                return isLit == lit;
            juce::Thread::sleep (250);
        }
    };

    // Host automation reaches the page: "1/16" lights up, and goes out again.
    setRate (0);
    EXPECT_TRUE (firstOptionBecomes (true, "1600x780-automated-1-16"));
    setRate (3);
    EXPECT_TRUE (firstOptionBecomes (false, "1600x780-automated-1-2"));
    EXPECT_EQ (rateIndex(), 3);

    // A click on the page reaches the plug-in's parameter, and the page shows what came back.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (rateIndex() != 0 && std::chrono::steady_clock::now() < end)
    {
        ASSERT_TRUE (velmora::test::click (velmora::test::firstRateOption.getCentre())) << "xdotool failed";
        juce::Thread::sleep (500);
    }
    EXPECT_EQ (rateIndex(), 0) << "the click did not reach the plug-in";
    EXPECT_TRUE (firstOptionBecomes (true, "1600x780-clicked-1-16"));

    // Back at the default size, for the picture.
    onMessageThread ([&] { editor->setSize (960, 464); });
    juce::Thread::sleep (1500);
    shot ("960x464");

    onMessageThread ([&]
    {
        editor.reset();
        plugin.reset();
    });
}
} // namespace
