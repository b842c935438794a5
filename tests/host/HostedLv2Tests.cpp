// velmora's LV2 build as a host built on JUCE's own LV2 hosting sees it, with the VST3 build
// loaded into the same host as the reference: what a plug-in validator does with it, the
// parameters the host can automate, and the audio against the VST3's under the same transport.
#include "tests/host/RollingTransport.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
using velmora::test::findParameter;
using velmora::test::loadBundle;

const juce::File lv2Bundle { VELMORA_LV2_BUNDLE };
const juce::File vst3Bundle { VELMORA_VST3_BUNDLE };

class HostedLv2 : public ::testing::Test
{
protected:
    // A home of its own, so that a velmora installed in ~/.lv2 is not the one that loads.
    velmora::test::TemporaryHome home;
    juce::LV2PluginFormat format;
};

struct Setting { const char* name; const char* text; };

// Runs two tones through the plug-in for the given number of blocks under the rolling
// transport, with the given settings, and returns the left output. The settings are made
// after preparation: JUCE's LV2 host reinstantiates the plug-in there and keeps the values of
// the old instance's ports, not those set since its last block.
std::vector<float> play (juce::AudioPluginInstance& plugin, const std::vector<Setting>& settings, int blocks)
{
    constexpr int blockSize = 480;
    velmora::test::RollingTransport transport { 128.0 };
    plugin.setPlayHead (&transport);
    plugin.prepareToPlay (48000.0, blockSize);
    for (const auto& s : settings)
    {
        auto* p = findParameter (plugin, s.name);
        if (p == nullptr)
            return {};
        p->setValueNotifyingHost (p->getValueForText (s.text));
        if (p->getCurrentValueAsText() != s.text)
            return {};
    }
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = static_cast<float> (block * blockSize + i) / 48000.0f;
                buffer.setSample (ch, i, 0.4f * std::sin (6.2831853f * 220.0f * t) + 0.2f * std::sin (6.2831853f * 331.0f * t));
            }
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        transport.advance (blockSize);
    }
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return out;
}
} // namespace

// A plug-in validator on JUCE's LV2 hosting: 44.1 kHz, blocks of 64, the default layout. Such a
// host connects nothing to the audio ports beyond its buffer's channels (the sidechain), and
// velmora's first block used to read through them.
TEST_F (HostedLv2, ValidatorsFirstBlockWithTheDefaultLayout)
{
    auto plugin = loadBundle (format, lv2Bundle.getFullPathName(), 44100.0, 64);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 64);

    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 64);
    juce::Random random { 3 };
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << " channel " << ch;
    }
    plugin->releaseResources();
}

// The parameters are control ports, so the host can automate them, with their names, their
// choices and the lookahead's range in milliseconds.
TEST_F (HostedLv2, ParametersAreAutomatable)
{
    auto plugin = loadBundle (format, lv2Bundle.getFullPathName(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    struct Expected { const char* name; const char* defaultText; };
    const Expected expected[] {
        { "Mix", nullptr }, { "Depth", nullptr }, { "Smooth", nullptr }, { "Rate", "1/4" },
        { "Rate Mod", "Straight" }, { "Swing", nullptr }, { "Nudge", nullptr }, { "Curve", "Classic" },
        { "Band", nullptr }, { "Dynamic Mode", nullptr }, { "Trigger", "SYNC" }, { "Lookahead", nullptr },
        { "Sensitivity", nullptr }, { "Hold-off", nullptr }, { "Detector Focus", "Full" }, { "Listen", nullptr },
        { "Note Low", nullptr }, { "Note High", nullptr }, { "Pattern", nullptr },
        { "Pattern Switch", "Cycle" }, { "Pattern Octave", "C-1" }, { "Pattern Notes", "Select + Trigger" },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        auto* p = findParameter (*plugin, e.name);
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (p->isAutomatable());
        if (e.defaultText != nullptr)
        {
            EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        }
    }
    auto* curve = findParameter (*plugin, "Curve");
    EXPECT_EQ (curve->getText (1.0f, 100), "Custom");
    auto* lookahead = findParameter (*plugin, "Lookahead");
    EXPECT_EQ (lookahead->getText (1.0f, 100).getFloatValue(), 12.0f);
}

// The same transport, input and settings through the LV2 and the VST3: the same audio. The
// host sends the LV2 the song position as time:beat.
TEST_F (HostedLv2, FollowsTheTransportAndItsParametersLikeTheVst3)
{
    auto lv2 = loadBundle (format, lv2Bundle.getFullPathName(), 48000.0, 480);
    juce::VST3PluginFormat vst3Format;
    auto vst3 = loadBundle (vst3Format, vst3Bundle.getFullPathName(), 48000.0, 480);
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);

    const std::vector<Setting> cases[] {
        {},
        { { "Rate", "1/8" }, { "Curve", "Drop" }, { "Rate Mod", "Triplet" } },
        { { "Rate", "1/2" }, { "Curve", "Mountain" }, { "Rate Mod", "Dotted" } },
    };
    for (const auto& settings : cases)
    {
        SCOPED_TRACE (settings.empty() ? "defaults" : juce::String (settings[0].text) + " " + settings[1].text);
        const auto fromLv2 = play (*lv2, settings, 100);
        const auto fromVst3 = play (*vst3, settings, 100);
        ASSERT_FALSE (fromLv2.empty());
        ASSERT_EQ (fromLv2.size(), fromVst3.size());
        float largest = 0.0f, level = 0.0f;
        for (size_t i = 0; i < fromLv2.size(); ++i)
        {
            largest = std::max (largest, std::abs (fromLv2[i] - fromVst3[i]));
            level = std::max (level, std::abs (fromVst3[i]));
        }
        EXPECT_LE (largest, 1.0e-6f);
        EXPECT_GT (level, 0.1f);
    }
}
