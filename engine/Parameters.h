#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora
{
// Parameter IDs as hosts and saved projects know them; never rename.
namespace ParamID
{
    inline constexpr const char* mix       = "mix";
    inline constexpr const char* depth     = "depth";
    inline constexpr const char* smooth    = "smooth";
    inline constexpr const char* rate      = "rate";
    inline constexpr const char* rateMod   = "ratemod";
    inline constexpr const char* swing     = "swing";
    inline constexpr const char* nudge     = "nudge";
    inline constexpr const char* curve     = "curve";
    inline constexpr const char* band      = "band";
    inline constexpr const char* dynamic   = "dynamic";
    inline constexpr const char* trigger   = "trigger";
    inline constexpr const char* lookahead = "lookahead";
} // namespace ParamID

// Every parameter carries version hint 1, the version they first shipped in.
inline constexpr int parameterVersionHint = 1;

// The twelve parameters in the order a host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::StringArray rateChoices();
juce::StringArray rateModChoices();
juce::StringArray curveChoices(); // stock shape names, then "Custom" last
juce::StringArray triggerChoices();
} // namespace velmora
