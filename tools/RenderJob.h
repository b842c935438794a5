#pragma once

#include "plugin/VelmoraAudioProcessor.h"
#include "tools/RenderOptions.h"

#include <functional>

namespace velmora::render
{
// One render: an input file (or the demo loop) through velmora into an output file, and the
// gain picture if one is asked for.
struct RenderJob
{
    juce::File input; // none: the demo loop
    juce::File output;
    juce::File gainPng;   // optional
    juce::File saveState; // optional: the state the render used
};

struct RenderCallbacks
{
    // optional, every 10 %; seconds is the render's length
    std::function<void (int percent, double seconds)> progress;
    // optional, a line for each file written: "wrote out.wav (...)"
    std::function<void (const juce::String& line)> report;
};

struct RenderResult
{
    double seconds = 0.0;  // the audio's length
    juce::String format;   // the output's, as written: "2 ch, 48000 Hz, 24-bit WAV"
};

// Sets the processor up as the options say: the state, the program, the patterns' curves,
// then the parameters. Throws RenderError.
void configure (VelmoraAudioProcessor& processor, const RenderOptions& options);

// Renders the job with a processor that configure() has set up, which it uses once. The
// options give everything but the files. Throws RenderError; a render that fails leaves none
// of the files it made behind.
RenderResult render (VelmoraAudioProcessor& processor, const RenderOptions& options, const RenderJob& job,
                     const RenderCallbacks& callbacks);
} // namespace velmora::render
