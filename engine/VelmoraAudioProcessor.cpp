#include "engine/VelmoraAudioProcessor.h"

#include "engine/Parameters.h"

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessor::BusesProperties VelmoraAudioProcessor::makeBuses()
{
    // The sidechain must stay the second input bus: isBusesLayoutSupported and
    // processorLayoutsChanged find it by index 1. It starts disabled.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, "PARAMS", velmora::createParameterLayout())
{
    using namespace velmora;
    mixParam       = parameters.getRawParameterValue (ParamID::mix);
    depthParam     = parameters.getRawParameterValue (ParamID::depth);
    smoothParam    = parameters.getRawParameterValue (ParamID::smooth);
    rateParam      = parameters.getRawParameterValue (ParamID::rate);
    curveParam     = parameters.getRawParameterValue (ParamID::curve);
    bandParam      = parameters.getRawParameterValue (ParamID::band);
    dynamicParam   = parameters.getRawParameterValue (ParamID::dynamic);
    triggerParam   = parameters.getRawParameterValue (ParamID::trigger);
    lookaheadParam = parameters.getRawParameterValue (ParamID::lookahead);
    rateModParam   = parameters.getRawParameterValue (ParamID::rateMod);
    swingParam     = parameters.getRawParameterValue (ParamID::swing);
    nudgeParam     = parameters.getRawParameterValue (ParamID::nudge);
}

bool VelmoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOut))
        return false;

    // The main bus is processed in place, so input and output need the same channel set: mono in
    // with stereo out is refused.
    if (layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        // Size 0 is a disabled sidechain, which is allowed. An enabled one need not match the main
        // bus: a mono sidechain beside a stereo main is accepted.
        if (sidechain.size() > 0 && ! isMonoOrStereo (sidechain))
            return false;
    }

    return true;
}

void VelmoraAudioProcessor::prepareToPlay (double, int)
{
    setLatencySamples (0);
}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // The main bus is processed in place, so leaving it untouched passes audio through.
}

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

// The default settings are the first factory program.
int VelmoraAudioProcessor::getNumPrograms() { return 1; }
int VelmoraAudioProcessor::getCurrentProgram() { return currentProgram; }
void VelmoraAudioProcessor::setCurrentProgram (int) {}

const juce::String VelmoraAudioProcessor::getProgramName (int index)
{
    return index == 0 ? "Classic Pump" : juce::String();
}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

// The plug-in wrapper calls this for each new instance and takes ownership of the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraAudioProcessor();
}
