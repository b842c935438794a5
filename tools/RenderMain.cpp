// velmora-render: runs the real velmora processor over audio files (or a built-in demo loop)
// offline, so velmora can be heard and its gain seen without a DAW.
#include "plugin/VelmoraAudioProcessor.h"
#include "tools/BatchRender.h"
#include "tools/ParameterSettings.h"
#include "tools/ProgramsAndState.h"
#include "tools/ProgressLine.h"
#include "tools/QuietLibraries.h"
#include "tools/RenderError.h"
#include "tools/RenderJob.h"
#include "tools/RenderOptions.h"

#include <iostream>

using namespace velmora::render;

namespace
{
// Shorter renders finish before a progress report would help.
constexpr double progressMinimumSeconds = 20.0;

int run (const juce::StringArray& args)
{
    const auto options = parseArguments (args);
    if (options.help)
    {
        VelmoraAudioProcessor processor;
        std::cout << usageText (describeParameters (processor), describePrograms (processor));
        return 0;
    }

    ProgressLine progress (! options.quiet);
    if (options.isBatch())
        return renderBatch (options, progress) == 0 ? 0 : 1;

    VelmoraAudioProcessor processor;
    configure (processor, options);
    const RenderJob job { options.inputs.empty() ? juce::File() : options.inputs.front(), options.output, options.gainPng,
                          options.saveState };
    RenderCallbacks callbacks;
    if (progress.enabled())
        callbacks.progress = [&progress] (int percent, double seconds)
        {
            if (seconds >= progressMinimumSeconds)
                progress.show ("velmora-render: " + juce::String (percent) + " %");
        };
    if (! options.quiet)
        callbacks.report = [&progress] (const juce::String& line) { progress.print ("velmora-render: " + line); };
    render (processor, options, job, callbacks);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state starts timers, which need a message manager.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    try
    {
        return run (args);
    }
    catch (const std::exception& e)
    {
        printToStderr ("velmora-render: error: " + juce::String::fromUTF8 (e.what()) + "\n");
        return 1;
    }
}
