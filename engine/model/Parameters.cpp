#include "engine/model/Parameters.h"

#include "engine/model/CurveLibrary.h"

#include <cmath>

namespace velmora
{
namespace
{
// Even in ratios: each doubling takes the same travel. Values come back rounded to six
// significant digits, so a value such as the default survives the trip to the host's 0 to 1
// and back exactly, as the processor must read it.
juce::NormalisableRange<float> logarithmicRange (const ParameterInfo& p)
{
    const double low = p.minimum, high = p.maximum, ratio = high / low;
    return { p.minimum, p.maximum,
             [low, ratio] (float, float, float proportion)
             {
                 const double value = low * std::pow (ratio, std::clamp (static_cast<double> (proportion), 0.0, 1.0));
                 const double scale = std::pow (10.0, 5.0 - std::floor (std::log10 (value)));
                 return static_cast<float> (std::round (value * scale) / scale);
             },
             [low, high, ratio] (float, float, float value)
             {
                 // Anything outside the range, or not a number, counts as the nearer end.
                 const double v = std::isfinite (value) ? std::clamp (static_cast<double> (value), low, high) : low;
                 return static_cast<float> (std::log (v / low) / std::log (ratio));
             } };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterInfo& p)
{
    const juce::ParameterID id { p.id, p.versionHint };
    switch (p.kind)
    {
        case ParamKind::number:
            return std::make_unique<juce::AudioParameterFloat> (id, p.name, p.logarithmic ? logarithmicRange (p)
                                                                                          : juce::NormalisableRange<float> { p.minimum, p.maximum, p.step },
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
juce::StringArray cycleChoices()
{
    return { "Rate", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2 Bars", "4 Bars", "8 Bars" };
}
juce::StringArray rateModeChoices()      { return { "Sync", "Hz" }; }
juce::StringArray afterTriggerChoices()  { return { "One-shot", "Loop" }; }
juce::StringArray retriggerChoices()     { return { "Restart", "Ignore" }; }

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
