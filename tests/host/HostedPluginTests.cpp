// velmora as a VST3 host sees it: the built bundle, loaded through JUCE's VST3 hosting.
#include "tests/host/RollingTransport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
const juce::File bundle { VELMORA_VST3_BUNDLE };

// Google Test builds a new fixture for each test, so every test starts from its own plug-in
// instance and a parameter or program changed in one test can't leak into the next.
class HostedVelmora : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes Google Test skip the test body, which is why the tests
        // use plugin and description without checking them again.
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        // The description is copied because found owns its entries and deletes them when SetUp
        // returns; StateRestoresIntoAnotherInstance needs it later to make further instances.
        description = *found[0];

        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Declared before plugin, so it is destroyed after it: the instance goes while the format that
    // made it still exists.
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// Plays a steady 0.5 through the plug-in for the given number of 512-sample blocks at 120 bpm
// and returns the left output.
std::vector<float> playSteadyLevel (juce::AudioPluginInstance& plugin, int blocks)
{
    velmora::test::RollingTransport transport { 120.0 };
    plugin.setPlayHead (&transport);
    plugin.prepareToPlay (48000.0, 512);
    // The width is that of all input buses, so an enabled sidechain gets channels of its own
    // behind the main pair. Output comes back in the same buffer.
    juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block)
    {
        // Needed on each pass because processBlock has overwritten the buffer with output. Only
        // channels 0 and 1 are then filled, so a sidechain stays silent.
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        // Moved on after the block, so each block is played at the position of its first sample.
        // At 120 bpm a beat is 24000 samples, so 512 samples are about 0.021 beats.
        transport.advance (512);
    }
    plugin.releaseResources();
    // The transport is a local of this function, so the plug-in must drop its pointer to it before
    // returning.
    plugin.setPlayHead (nullptr);
    return out;
}

// Fills every channel with independent noise and returns a copy of it.
juce::AudioBuffer<float> fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    // nextFloat gives 0 up to but not including 1, which this maps to -1 up to but not including
    // 1. The generator carries on from call to call, so successive blocks differ.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}
} // namespace

TEST_F (HostedVelmora, Identity)
{
    EXPECT_EQ (description.name, "velmora");
    EXPECT_EQ (description.manufacturerName, "marrowquintelle");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx|Modulation");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "velmora");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST_F (HostedVelmora, ParameterList)
{
    struct Expected { const char* name; int steps; float defaultNormalised; const char* defaultText; };
    const Expected expected[] {
        { "Mix", 0, 1.0f, nullptr },        { "Depth", 0, 1.0f, nullptr },
        { "Smooth", 0, 0.2f, nullptr },     { "Rate", 5, 0.5f, "1/4" },
        { "Rate Mod", 3, 0.0f, "Straight" }, { "Swing", 0, 0.0f, nullptr },
        { "Nudge", 0, 0.5f, nullptr },      { "Curve", 7, 0.0f, "Classic" },
        { "Band", 0, 1.0f, nullptr },       { "Dynamic Mode", 2, 0.0f, nullptr },
        { "Trigger", 3, 0.0f, "SYNC" },     { "Lookahead", 0, 0.0f, nullptr },
        { "Sensitivity", 0, 0.5f, nullptr }, { "Hold-off", 0, 45.0f / 495.0f, nullptr },
        { "Detector Focus", 3, 0.0f, "Full" }, { "Listen", 2, 0.0f, nullptr },
        { "Note Low", 0, 0.0f, "0" },       { "Note High", 0, 1.0f, "127" },
        { "Pattern", 0, 0.0f, "1" },        { "Pattern Switch", 3, 0.0f, "Cycle" },
        { "Pattern Octave", 11, 0.1f, "C-1" }, { "Pattern Notes", 2, 0.0f, "Select + Trigger" },
        { "Cycle", 12, 0.0f, "Rate" },      { "Rate Mode", 2, 0.0f, "Sync" },
        // Even in ratios from 0.05 to 100 Hz: 2 Hz at log(40) / log(2000) of the travel.
        { "Rate Hz", 0, 0.4853212f, nullptr },   { "After Trigger", 2, 0.0f, "One-shot" },
        { "Retrigger", 2, 0.0f, "Restart" },
    };
    constexpr int ours = static_cast<int> (std::size (expected));

    const auto& params = plugin->getParameters();
    // The wrapper may append parameters of its own (bypass); ours come first, in order.
    ASSERT_GE (params.size(), ours);
    for (int i = 0; i < ours; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto* p = params[i];
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultNormalised, 1.0e-6f);
        EXPECT_NEAR (p->getValue(), e.defaultNormalised, 1.0e-6f);
        EXPECT_TRUE (p->isAutomatable());
        if (e.steps > 0)
        {
            EXPECT_EQ (p->getNumSteps(), e.steps);
        }
        if (e.defaultText != nullptr)
        {
            EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        }
    }

    // "Custom" is the last "curve" choice.
    const auto* curve = params[7];
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->getText (1.0f, 100), "Custom");

    // No MIDI-CC stand-ins: only the wrapper's bypass switch and program selector follow.
    for (int i = ours; i < params.size(); ++i)
        EXPECT_TRUE (params[i]->getName (100) == "Bypass" || params[i]->getName (100) == "Program") << params[i]->getName (100);
    EXPECT_LE (params.size(), ours + 2);
}

TEST_F (HostedVelmora, BusLayouts)
{
    // These two are fatal because getBus returns null for a bus that doesn't exist, and the name
    // checks below dereference it.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    using Set = juce::AudioChannelSet;
    struct Case { const char* what; Set in, sidechain, out; bool accepted; };
    const Case cases[] {
        { "stereo, sidechain off",  Set::stereo(), Set::disabled(), Set::stereo(), true },
        { "stereo, mono sidechain", Set::stereo(), Set::mono(),     Set::stereo(), true },
        { "stereo, stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "mono, sidechain off",    Set::mono(),   Set::disabled(), Set::mono(),   true },
        { "stereo in, mono out",    Set::stereo(), Set::disabled(), Set::mono(),   false },
        { "three-channel sidechain", Set::stereo(), Set::createLCR(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // The order of adding is the bus index: main input 0, sidechain 1. A disabled sidechain
        // still takes its place in the list, so the layout keeps two input buses.
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        // This only asks and leaves the current layout alone, so the cases don't depend on their
        // order.
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
    }
}

// Runs a few blocks of noise through the hosted plug-in with the given sidechain layout and
// returns the largest difference between main input and output, and the output's peak in the
// last block.
struct RunResult { float largestChange = 0.0f; float lastBlockPeak = 0.0f; };

// Sets the layout before preparing and releases at the end, so it can be called again on the same
// instance with another sidechain.
RunResult runNoise (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& sidechain, juce::Random& random)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin.setBusesLayout (layout));

    plugin.prepareToPlay (48000.0, 512);
    const int channels = plugin.getTotalNumInputChannels();
    // Two main channels, plus two for a stereo sidechain. Only disabled and stereo are expected
    // here; a mono sidechain would give 3 and fail.
    EXPECT_EQ (channels, sidechain.isDisabled() ? 2 : 4);

    RunResult result;
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // A copy taken before processBlock, which works in place and would otherwise leave nothing
        // to compare with.
        const auto input = fillWithNoise (buffer, random);
        plugin.processBlock (buffer, midi);
        // Reset for each block, so only the eighth block's peak is returned and any settling in
        // the first seven is ignored. largestChange is not reset and covers all eight.
        result.lastBlockPeak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                result.largestChange = std::max (result.largestChange, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
                result.lastBlockPeak = std::max (result.lastBlockPeak, std::abs (buffer.getSample (ch, i)));
            }
    }
    plugin.releaseResources();
    return result;
}

TEST_F (HostedVelmora, MixZeroPassesAudioThroughWithAndWithoutSidechain)
{
    auto* mix = plugin->getParameters()[0];
    ASSERT_EQ (mix->getName (100), "Mix");
    mix->setValueNotifyingHost (0.0f);

    juce::Random random { 1234 };
    for (const auto& sidechain : { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (sidechain.isDisabled() ? "sidechain off" : "stereo sidechain");
        // Exact equality from the very first sample: the mix was set before preparation, so not
        // even a short ramp down from its default of 1 is tolerated, nor a delay of one sample.
        EXPECT_EQ (runNoise (*plugin, sidechain, random).largestChange, 0.0f);
    }
}

TEST_F (HostedVelmora, DefaultsDuckWhereTheCurveIsDown)
{
    // This host gives no transport, so the cycle stands at its start, where "Classic" is 0.
    juce::Random random { 99 };
    const auto result = runNoise (*plugin, juce::AudioChannelSet::disabled(), random);
    // The noise peaks near 1, so this asks for a drop of about 60 dB by the last block.
    EXPECT_LT (result.lastBlockPeak, 1.0e-3f);
}

TEST_F (HostedVelmora, HostListsTheFactoryPrograms)
{
    // The order matters as well as the names: the tests below load programs by index, 5 for
    // "Trance Gate 1/8" and 7 for "Stutter".
    const juce::StringArray names { "Classic Pump", "Long Pump", "Keep the Air", "Pre-Duck", "Subtle Glue",
                                    "Trance Gate 1/8", "Trance Gate 1/16", "Stutter" };
    ASSERT_EQ (plugin->getNumPrograms(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (plugin->getProgramName (i), names[i]);
}

// "Trance Gate 1/8" at 120 bpm in 4/4: over each bar, eighth notes (12000 samples) closed,
// open, closed, open...
TEST_F (HostedVelmora, TranceGateProgramGatesInEighthNotes)
{
    plugin->setCurrentProgram (5);
    EXPECT_EQ (plugin->getCurrentProgram(), 5);
    // 376 blocks are 192512 samples and two bars are 192000; the last sample read below is 15 *
    // 12000 + 6000 = 186000.
    const auto out = playSteadyLevel (*plugin, 376); // just over two bars
    for (int eighth = 0; eighth < 16; ++eighth)
    {
        SCOPED_TRACE (eighth);
        // Read 6000 samples (125 ms) from either edge of the eighth, so smoothed gate edges don't
        // affect the result. Eighth 0 is read at 6000, eighth 1 at 18000.
        const float middle = out.at (static_cast<size_t> (eighth * 12000 + 6000));
        EXPECT_NEAR (middle, eighth % 2 == 0 ? 0.0f : 0.5f, 1.0e-3f);
    }
}

// A project saved with one instance and opened in another sounds the same.
TEST_F (HostedVelmora, StateRestoresIntoAnotherInstance)
{
    plugin->setCurrentProgram (7);
    // Mix, Swing and Band are moved after the program is loaded, so the state has to carry changes
    // made on top of a program and not just its number.
    for (const auto& [index, value] : { std::pair { 0, 0.8f }, std::pair { 5, 0.3f }, std::pair { 8, 0.6f } })
        plugin->getParameters()[index]->setValueNotifyingHost (value);
    juce::MemoryBlock state;
    // No block is processed between the changes and this call, so the state must already hold
    // them.
    plugin->getStateInformation (state);
    const auto original = playSteadyLevel (*plugin, 100);

    juce::String error;
    auto other = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (other, nullptr) << error;
    other->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const auto restored = playSteadyLevel (*other, 100);

    // All 51200 samples must be equal, with no tolerance.
    EXPECT_EQ (restored, original);
    // The control: an untouched instance must sound different, otherwise a restore that did
    // nothing could pass the check above. The temporary instance lives until the end of this
    // statement, long enough to be played.
    EXPECT_NE (original, playSteadyLevel (*format.createInstanceFromDescription (description, 48000.0, 512, error), 100));
}
