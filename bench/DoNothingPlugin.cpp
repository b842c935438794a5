// A plug-in that does nothing, with velmora's buses (stereo in and out, an optional stereo
// sidechain, MIDI in) and twelve parameters, built as a VST3 and an LV2: hosted beside velmora,
// it measures what JUCE's wrapper of each format and the host's side of it cost on their own.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The IDs run from p1 to p12. Each parameter spans 0 to 1, so its plain and normalised values are
// the same number, and starts at 0.5.
juce::AudioProcessorValueTreeState::ParameterLayout twelveParameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 1; i <= 12; ++i)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (i), 1 },
                                                                 "Parameter " + juce::String (i),
                                                                 juce::NormalisableRange<float> { 0.0f, 1.0f }, 0.5f));
    return layout;
}

// The parameters are published to the host and saved with the state, but no audio code reads them,
// so moving one changes nothing in the output.
class DoNothingProcessor final : public juce::AudioProcessor
{
public:
    // The sidechain is declared but off by default, so a host sees two input channels until it
    // enables the bus, and four afterwards.
    DoNothingProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                    .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
          parameters (*this, nullptr, "PARAMS", twelveParameters())
    {
    }

    const juce::String getName() const override { return "velmora do-nothing"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto stereo = juce::AudioChannelSet::stereo();
        // One input bus, a disabled second bus or a stereo second bus all pass; a mono sidechain
        // is refused. The size is tested first, so index 1 is read only when there is a second
        // bus.
        const bool sidechainFits = layouts.inputBuses.size() < 2 || layouts.inputBuses[1].isDisabled() || layouts.inputBuses[1] == stereo;
        return layouts.getMainOutputChannelSet() == stereo && layouts.getMainInputChannelSet() == stereo && sidechainFits;
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // The input passes through untouched: the figure is the wrapper's and nothing else.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        // Works on a copy of the tree, so the live state is not held while the XML is written. If
        // no XML results, destData is left as it came.
        if (const auto xml = parameters.copyState().createXml())
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        // Data that does not parse, or whose root tag is not the tree's own type, PARAMS, is
        // ignored and the current values stay.
        if (const auto xml = getXmlFromBinary (data, sizeInBytes); xml != nullptr && xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
    }

private:
    juce::AudioProcessorValueTreeState parameters;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new instance.
    return new DoNothingProcessor();
}
