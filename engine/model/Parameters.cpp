#include "engine/model/Parameters.h"

#include "engine/model/CurveLibrary.h"

namespace velmora
{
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
    using Float  = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool   = juce::AudioParameterBool;
    using Int    = juce::AudioParameterInt;

    const auto id = [] (const char* name) { return juce::ParameterID { name, parameterVersionHint }; };
    const auto id2 = [] (const char* name) { return juce::ParameterID { name, detectorParameterVersionHint }; };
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

    // A percent and milliseconds, in whole steps. Linear: a skewed range hands the processor
    // its default as 49.99999 until a host first sets it, and the defaults must be exact.
    layout.add (std::make_unique<Float>  (id2 (ParamID::sensitivity), "Sensitivity",
                                          juce::NormalisableRange<float> { 0.0f, 100.0f, 1.0f }, 50.0f),
                std::make_unique<Float>  (id2 (ParamID::holdoff),     "Hold-off",
                                          juce::NormalisableRange<float> { 5.0f, 500.0f, 1.0f }, 50.0f),
                std::make_unique<Choice> (id2 (ParamID::focus),       "Detector Focus", focusChoices(), 0),
                std::make_unique<Bool>   (id2 (ParamID::listen),      "Listen",         false),
                std::make_unique<Int>    (id2 (ParamID::noteLow),     "Note Low",       0, 127, 0),
                std::make_unique<Int>    (id2 (ParamID::noteHigh),    "Note High",      0, 127, 127));

    // The pattern bank: which pattern plays, when a new choice takes over, and the MIDI
    // octave (C-1 by default: notes 0 to 11) whose notes pick one.
    layout.add (std::make_unique<Int>    (id2 (ParamID::pattern),       "Pattern",        1, 12, 1),
                std::make_unique<Choice> (id2 (ParamID::patternSwitch), "Pattern Switch", patternSwitchChoices(), 0),
                std::make_unique<Choice> (id2 (ParamID::patternOctave), "Pattern Octave", patternOctaveChoices(), 1),
                std::make_unique<Choice> (id2 (ParamID::patternNotes),  "Pattern Notes",  patternNotesChoices(), 0));
    return layout;
}
} // namespace velmora
