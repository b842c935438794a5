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
    // Version 2: the detector's controls.
    inline constexpr const char* sensitivity = "sensitivity";
    inline constexpr const char* holdoff     = "holdoff";
    inline constexpr const char* focus       = "focus";
    inline constexpr const char* listen      = "listen";
    inline constexpr const char* noteLow     = "notelow";
    inline constexpr const char* noteHigh    = "notehigh";
    // Version 2: the pattern bank's controls.
    inline constexpr const char* pattern       = "pattern";
    inline constexpr const char* patternSwitch = "patternswitch";
    inline constexpr const char* patternOctave = "patternoctave";
    inline constexpr const char* patternNotes  = "patternnotes";
} // namespace ParamID

// Each parameter carries the version hint of the version it first shipped in: the first
// twelve 1, the detector's six and the pattern bank's four 2.
inline constexpr int parameterVersionHint = 1;
inline constexpr int detectorParameterVersionHint = 2;

// The parameters a factory program does not set: each program puts them back to their
// defaults.
inline constexpr const char* detectorParameterIds[] { ParamID::sensitivity, ParamID::holdoff, ParamID::focus,
                                                      ParamID::listen, ParamID::noteLow, ParamID::noteHigh };
inline constexpr const char* patternParameterIds[] { ParamID::pattern, ParamID::patternSwitch, ParamID::patternOctave,
                                                     ParamID::patternNotes };

// The twenty-two parameters in the order a host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::StringArray rateChoices();
juce::StringArray rateModChoices();
juce::StringArray curveChoices(); // stock shape names, then "Custom" last
juce::StringArray triggerChoices();
juce::StringArray focusChoices();
juce::StringArray patternSwitchChoices(); // when a new pattern takes over: "Cycle", "Bar", "Now"
juce::StringArray patternOctaveChoices(); // "Off", then "C-1" to "C8": the octave whose notes pick patterns
juce::StringArray patternNotesChoices();  // MIDI mode: a pattern note "Select + Trigger" or "Select Only"
} // namespace velmora
