#include "engine/model/Parameters.h"

#include "engine/model/CurveLibrary.h"

namespace velmora
{
namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterInfo& p)
{
    const juce::ParameterID id { p.id, p.versionHint };
    switch (p.kind)
    {
        case ParamKind::number:
            return std::make_unique<juce::AudioParameterFloat> (id, p.name, juce::NormalisableRange<float> { p.minimum, p.maximum, p.step },
                                                                p.defaultValue);
        case ParamKind::whole:
            return std::make_unique<juce::AudioParameterInt> (id, p.name, static_cast<int> (p.minimum), static_cast<int> (p.maximum),
                                                              static_cast<int> (p.defaultValue));
        case ParamKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, p.name, p.choices(), static_cast<int> (p.defaultValue));
        case ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue > 0.5f);
    }
    return {};
}
} // namespace

juce::StringArray rateChoices()    { return { "1/16", "1/8", "1/4", "1/2", "1/1" }; }
juce::StringArray rateModChoices() { return { "Straight", "Triplet", "Dotted" }; }
juce::StringArray triggerChoices() { return { "SYNC", "MIDI", "AUDIO" }; }
juce::StringArray focusChoices()   { return { "Full", "Lows", "Highs" }; }
juce::StringArray patternSwitchChoices() { return { "Cycle", "Bar", "Now" }; }
juce::StringArray patternNotesChoices()  { return { "Select + Trigger", "Select Only" }; }

juce::StringArray patternOctaveChoices()
{
    juce::StringArray choices { "Off" };
    for (int octave = -1; octave <= 8; ++octave)
        choices.add ("C" + juce::String (octave));
    return choices;
}

juce::StringArray curveChoices()
{
    auto choices = CurveLibrary::getStockShapeNames();
    choices.add ("Custom");
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& p : parameterTable)
        layout.add (makeParameter (p));
    return layout;
}

ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& p : parameterTable)
        raw[indexOf (p.param)] = state.getRawParameterValue (p.id);
}
} // namespace velmora
