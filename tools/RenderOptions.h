#pragma once

#include "tools/AudioOutput.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velmora::render
{
// The transport the render plays under: tempo, metre and the position it starts from.
struct Transport
{
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double startPpq = 0.0;
    bool playing = true;

    double beatQuarters() const noexcept { return 4.0 / denominator; }
    double barQuarters() const noexcept { return numerator * beatQuarters(); }
    double samplesPerQuarter (double sampleRate) const noexcept { return sampleRate * 60.0 / bpm; }
};

struct ParameterSetting
{
    juce::String id, value;
};

// --pattern N=SHAPE: pattern N plays a stock shape (by name) or the one shape of a shape file.
struct PatternCurve
{
    int pattern; // 0 to 11
    juce::String shape;
};

struct RenderOptions
{
    std::vector<juce::File> inputs; // none: render the demo loop; more than one with outputFolder
    juce::File output;              // -o: the output of one input or the demo loop
    juce::File outputFolder;        // -O: where a batch of inputs is written
    std::optional<OutputFormat> batchFormat; // --format: every batch output's format
    juce::File sidechain;
    juce::File midi;
    juce::File gainPng;                     // a picture; with outputFolder, the folder for one per input
    juce::File state;                       // a saved state to start from
    juce::String program;                   // a factory program, by name or number
    juce::File saveState;                   // where to save the state the render used
    std::vector<PatternCurve> patternCurves; // in command-line order; a later one wins
    std::vector<ParameterSetting> settings; // in command-line order; a later one wins
    Transport transport;
    int blockSize = 512;
    std::optional<double> demoSeconds;
    bool quiet = false;
    bool help = false;

    bool isBatch() const { return outputFolder != juce::File(); }
};

// Reads the command line (without the program name). Throws RenderError.
RenderOptions parseArguments (const juce::StringArray& args);

// The --help text; parameterTable lists the processor's parameters, one per line, and
// programList its factory programs.
juce::String usageText (const juce::String& parameterTable, const juce::String& programList);
} // namespace velmora::render
