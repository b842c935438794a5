#include "engine/Parameters.h"

#include "engine/CurveLibrary.h"

namespace velmora
{
juce::StringArray rateChoices()    { return { "1/16", "1/8", "1/4", "1/2", "1/1" }; }
juce::StringArray rateModChoices() { return { "Straight", "Triplet", "Dotted" }; }
juce::StringArray triggerChoices() { return { "SYNC", "MIDI", "AUDIO" }; }

juce::StringArray curveChoices()
{
    auto choices = CurveLibrary::getStockShapeNames();
    // Stays last, so that its index equals the number of stock shapes, the value
    // PatternBank::refresh plays a custom curve for.
    choices.add ("Custom");
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float  = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool   = juce::AudioParameterBool;

    const auto id = [] (const char* name) { return juce::ParameterID { name, parameterVersionHint }; };
    const juce::NormalisableRange<float> unit { 0.0f, 1.0f };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<Float>  (id (ParamID::mix),       "Mix",          unit, 1.0f),
                std::make_unique<Float>  (id (ParamID::depth),     "Depth",        unit, 1.0f),
                std::make_unique<Float>  (id (ParamID::smooth),    "Smooth",       unit, 0.2f),
                std::make_unique<Choice> (id (ParamID::rate),      "Rate",         rateChoices(), 2),
                std::make_unique<Choice> (id (ParamID::rateMod),   "Rate Mod",     rateModChoices(), 0),
                std::make_unique<Float>  (id (ParamID::swing),     "Swing",        unit, 0.0f),
                std::make_unique<Float>  (id (ParamID::nudge),     "Nudge",
                                          juce::NormalisableRange<float> { -0.5f, 0.5f }, 0.0f),
                std::make_unique<Choice> (id (ParamID::curve),     "Curve",        curveChoices(), 0),
                std::make_unique<Float>  (id (ParamID::band),      "Band",         unit, 1.0f),
                std::make_unique<Bool>   (id (ParamID::dynamic),   "Dynamic Mode", false),
                std::make_unique<Choice> (id (ParamID::trigger),   "Trigger",      triggerChoices(), 0),
                std::make_unique<Float>  (id (ParamID::lookahead), "Lookahead",
                                          juce::NormalisableRange<float> { 0.0f, 12.0f, 0.1f }, 0.0f));
    return layout;
}
} // namespace velmora
