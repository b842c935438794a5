#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

namespace velmora
{
// Every parameter, in the order hosts list them (and the LV2 numbers its control ports): a
// parameter's place never changes, new ones come last. Each has one row in parameterTable.
enum class Param : int
{
    mix, depth, smooth, rate, rateMod, swing, nudge, curve, band, dynamic, trigger, lookahead,
    // Version 2: the detector's controls.
    sensitivity, holdoff, focus, listen, noteLow, noteHigh,
    // Version 2: the pattern bank's controls.
    pattern, patternSwitch, patternOctave, patternNotes,
    // Version 2: time beyond the first five rates.
    cycle, rateMode, rateHz, afterTrigger, retrigger,
};
inline constexpr int numParameters = 27;

enum class ParamKind
{
    number,  // a float in a range (the page's slider)
    whole,   // a whole number in a range (a slider too)
    choice,  // one of its labels (the page's segmented choice)
    toggle,  // on or off
};

// A parameter as hosts and saved projects know it. The ID is never renamed; the version hint
// is the version it first shipped in.
struct ParameterInfo
{
    Param param;
    const char* id;
    const char* name;
    ParamKind kind;
    float minimum, maximum, step; // in its own units (a choice's come from its labels)
    float defaultValue;           // a choice's index, a toggle's 0 or 1
    int versionHint;
    juce::StringArray (*choices)() = nullptr; // a choice's labels, in index order
    bool logarithmic = false;     // a number whose travel is even in ratios, not steps
};

juce::StringArray rateChoices();
juce::StringArray rateModChoices();
juce::StringArray curveChoices(); // stock shape names, then "Custom" last
juce::StringArray triggerChoices();
juce::StringArray focusChoices();
juce::StringArray patternSwitchChoices(); // when a new pattern takes over: "Cycle", "Bar", "Now"
juce::StringArray patternOctaveChoices(); // "Off", then "C-1" to "C8": the octave whose notes pick patterns
juce::StringArray patternNotesChoices();  // MIDI mode: a pattern note "Select + Trigger" or "Select Only"
juce::StringArray cycleChoices();         // "Rate" (the Rate control's), then "1/128" to "1/1", "2 Bars", "4 Bars", "8 Bars"
juce::StringArray rateModeChoices();      // "Sync" (to the host's tempo) or "Hz" (free)
juce::StringArray afterTriggerChoices();  // MIDI and AUDIO mode: "One-shot" or "Loop"
juce::StringArray retriggerChoices();     // a trigger while a cycle runs: "Restart" or "Ignore"

// The one place a parameter is declared: the layout, the processor's per-block values, the
// window's relays and the list the page's tests check are all made from it.
inline const std::array<ParameterInfo, numParameters> parameterTable { {
    // param                 id               name              kind                 min   max     step  default  version
    { Param::mix,           "mix",           "Mix",            ParamKind::number,   0.0f, 1.0f,   0.0f, 1.0f,    1 },
    { Param::depth,         "depth",         "Depth",          ParamKind::number,   0.0f, 1.0f,   0.0f, 1.0f,    1 },
    { Param::smooth,        "smooth",        "Smooth",         ParamKind::number,   0.0f, 1.0f,   0.0f, 0.2f,    1 },
    { Param::rate,          "rate",          "Rate",           ParamKind::choice,   0.0f, 0.0f,   0.0f, 2.0f,    1, rateChoices },
    { Param::rateMod,       "ratemod",       "Rate Mod",       ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    1, rateModChoices },
    { Param::swing,         "swing",         "Swing",          ParamKind::number,   0.0f, 1.0f,   0.0f, 0.0f,    1 },
    { Param::nudge,         "nudge",         "Nudge",          ParamKind::number,  -0.5f, 0.5f,   0.0f, 0.0f,    1 },
    { Param::curve,         "curve",         "Curve",          ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    1, curveChoices },
    { Param::band,          "band",          "Band",           ParamKind::number,   0.0f, 1.0f,   0.0f, 1.0f,    1 },
    { Param::dynamic,       "dynamic",       "Dynamic Mode",   ParamKind::toggle,   0.0f, 1.0f,   1.0f, 0.0f,    1 },
    { Param::trigger,       "trigger",       "Trigger",        ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    1, triggerChoices },
    { Param::lookahead,     "lookahead",     "Lookahead",      ParamKind::number,   0.0f, 12.0f,  0.1f, 0.0f,    1 },
    // A percent and milliseconds, in whole steps. Linear: a skewed range hands the processor
    // its default as 49.99999 until a host first sets it, and the defaults must be exact.
    { Param::sensitivity,   "sensitivity",   "Sensitivity",    ParamKind::number,   0.0f, 100.0f, 1.0f, 50.0f,   2 },
    { Param::holdoff,       "holdoff",       "Hold-off",       ParamKind::number,   5.0f, 500.0f, 1.0f, 50.0f,   2 },
    { Param::focus,         "focus",         "Detector Focus", ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, focusChoices },
    { Param::listen,        "listen",        "Listen",         ParamKind::toggle,   0.0f, 1.0f,   1.0f, 0.0f,    2 },
    { Param::noteLow,       "notelow",       "Note Low",       ParamKind::whole,    0.0f, 127.0f, 1.0f, 0.0f,    2 },
    { Param::noteHigh,      "notehigh",      "Note High",      ParamKind::whole,    0.0f, 127.0f, 1.0f, 127.0f,  2 },
    // The pattern bank: which pattern plays, when a new choice takes over, and the MIDI
    // octave (C-1 by default: notes 0 to 11) whose notes pick one.
    { Param::pattern,       "pattern",       "Pattern",        ParamKind::whole,    1.0f, 12.0f,  1.0f, 1.0f,    2 },
    { Param::patternSwitch, "patternswitch", "Pattern Switch", ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, patternSwitchChoices },
    { Param::patternOctave, "patternoctave", "Pattern Octave", ParamKind::choice,   0.0f, 0.0f,   0.0f, 1.0f,    2, patternOctaveChoices },
    { Param::patternNotes,  "patternnotes",  "Pattern Notes",  ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, patternNotesChoices },
    // The cycle from a 1/128 note to 8 bars; "Rate", its default, leaves it to the Rate
    // control, and whichever of the two moved last decides. In Hz the cycle runs freely at
    // its own speed, transport or not.
    { Param::cycle,         "cycle",         "Cycle",          ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, cycleChoices },
    { Param::rateMode,      "ratemode",      "Rate Mode",      ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, rateModeChoices },
    { Param::rateHz,        "ratehz",        "Rate Hz",        ParamKind::number,   0.05f, 100.0f, 0.0f, 2.0f,   2, nullptr, true },
    { Param::afterTrigger,  "aftertrigger",  "After Trigger",  ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, afterTriggerChoices },
    { Param::retrigger,     "retrigger",     "Retrigger",      ParamKind::choice,   0.0f, 0.0f,   0.0f, 0.0f,    2, retriggerChoices },
} };

constexpr std::size_t indexOf (Param p) noexcept { return static_cast<std::size_t> (p); }
inline const ParameterInfo& infoOf (Param p) noexcept { return parameterTable[indexOf (p)]; }
inline const char* idOf (Param p) noexcept { return infoOf (p).id; }

// The parameters a factory program does not set: each program puts them back to their
// defaults.
inline constexpr Param detectorParameters[] { Param::sensitivity, Param::holdoff, Param::focus,
                                              Param::listen, Param::noteLow, Param::noteHigh };
inline constexpr Param patternParameters[] { Param::pattern, Param::patternSwitch, Param::patternOctave,
                                             Param::patternNotes };
inline constexpr Param timeParameters[] { Param::cycle, Param::rateMode, Param::rateHz, Param::afterTrigger,
                                          Param::retrigger };

// Every parameter in the table's order, as hosts list them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The raw values of every parameter, bound once (any thread); read once per block on the
// audio thread, each load an atomic one.
class ParameterValues
{
public:
    explicit ParameterValues (juce::AudioProcessorValueTreeState& state);

    float operator[] (Param p) const noexcept { return raw[indexOf (p)]->load(); }
    bool isOn (Param p) const noexcept { return (*this)[p] > 0.5f; }

private:
    std::array<std::atomic<float>*, numParameters> raw {};
};
} // namespace velmora
