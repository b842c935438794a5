// velmora-render: runs the real velmora processor over a WAV file (or a built-in demo loop)
// offline, so velmora can be heard and its gain seen without a DAW.
#include "engine/VelmoraAudioProcessor.h"
#include "tools/DemoLoop.h"
#include "tools/GainPlot.h"
#include "tools/Numbers.h"
#include "tools/OfflineRender.h"
#include "tools/ParameterSettings.h"
#include "tools/ProgramsAndState.h"
#include "tools/RenderError.h"
#include "tools/RenderOptions.h"
#include "tools/WavFiles.h"

#include <iostream>
#include <optional>
#include <vector>

using namespace velmora::render;

namespace
{
// Shorter renders finish before a progress report would help.
constexpr double progressMinimumSeconds = 20.0;

void report (const RenderOptions& options, const juce::String& line)
{
    if (! options.quiet)
        std::cerr << "velmora-render: " << line << std::endl;
}

void checkChannels (const juce::AudioFormatReader& reader, const juce::String& role, const juce::File& file)
{
    if (reader.numChannels < 1 || reader.numChannels > 2)
        throw RenderError (role + " '" + file.getFullPathName() + "' has " + juce::String (reader.numChannels)
                           + " channels; velmora takes mono or stereo");
}

// OUTPUT.wav -> OUTPUT-dry.wav, for the unprocessed demo loop.
juce::File dryFileFor (const juce::File& output)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + "-dry" + output.getFileExtension());
}

bool triggersFromAudio (VelmoraAudioProcessor& processor)
{
    const auto* trigger = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterState().getParameter ("trigger"));
    return trigger != nullptr && trigger->getCurrentChoiceName() == "AUDIO";
}

// The files a render creates; unless it finishes, they are removed again, so a failed run
// never leaves a truncated WAV or an empty picture that looks like a result.
class CreatedFiles
{
public:
    CreatedFiles() = default;
    CreatedFiles (const CreatedFiles&) = delete;
    CreatedFiles& operator= (const CreatedFiles&) = delete;
    ~CreatedFiles()
    {
        if (! finished)
            for (const auto& file : files)
                file.deleteFile();
    }

    void add (const juce::File& file) { files.push_back (file); }
    void keep() noexcept { finished = true; }

private:
    std::vector<juce::File> files;
    bool finished = false;
};

int run (const juce::StringArray& args)
{
    const auto options = parseArguments (args);
    VelmoraAudioProcessor processor;
    if (options.help)
    {
        std::cout << usageText (describeParameters (processor), describePrograms (processor));
        return 0;
    }
    if (options.state != juce::File())
        loadState (processor, options.state);
    if (options.program.isNotEmpty())
        selectProgram (processor, options.program);
    for (const auto& [pattern, shape] : options.patternCurves)
        setPatternCurve (processor, pattern, shape);
    applyParameterSettings (processor, options.settings);

    const auto given = [] (const juce::File& file) { return file != juce::File(); };
    for (const auto& source : { options.input, options.sidechain, options.midi, options.state })
        if (given (source) && (source == options.output || source == options.gainPng || source == options.saveState))
            throw RenderError ("'" + source.getFullPathName() + "' would be overwritten while it is read; choose another output file");

    std::unique_ptr<juce::AudioFormatReader> input;
    std::optional<DemoLoop> demo;
    if (given (options.input))
    {
        input = openWav (options.input, "input");
        checkChannels (*input, "input", options.input);
    }
    else
    {
        demo = renderDemoLoop (options.transport, options.demoSeconds.value_or (demoDefaultSeconds));
        input = readerFor (demo->mix, demoSampleRate);
    }

    std::unique_ptr<juce::AudioFormatReader> sidechain;
    if (given (options.sidechain))
    {
        sidechain = openWav (options.sidechain, "sidechain");
        checkChannels (*sidechain, "sidechain", options.sidechain);
        if (! juce::approximatelyEqual (sidechain->sampleRate, input->sampleRate))
            throw RenderError ("sidechain '" + options.sidechain.getFullPathName() + "' is at " + formatNumber (sidechain->sampleRate)
                               + " Hz but the input is at " + formatNumber (input->sampleRate) + " Hz");
    }
    else if (demo && triggersFromAudio (processor))
    {
        sidechain = readerFor (demo->kick, demoSampleRate);
    }

    RenderSources sources { *input, sidechain.get(), {} };
    if (given (options.midi))
        sources.midi = loadMidiNotes (options.midi, options.transport.bpm, input->sampleRate);

    // Declared before the writers, so it outlives them and removes only closed files.
    CreatedFiles created;
    WavWriter output (options.output, input->sampleRate, static_cast<int> (input->numChannels),
                      static_cast<int> (input->bitsPerSample), input->usesFloatingPointData);
    created.add (options.output);
    std::unique_ptr<juce::FileOutputStream> png;
    std::optional<GainPlot> plot;
    if (given (options.gainPng))
    {
        png = openForWriting (options.gainPng);
        created.add (options.gainPng);
        plot.emplace (input->lengthInSamples);
    }

    if (given (options.saveState))
    {
        created.add (options.saveState);
        saveState (processor, options.saveState);
    }

    if (demo)
    {
        const auto dryFile = dryFileFor (options.output);
        WavWriter dry (dryFile, demoSampleRate, demo->mix.getNumChannels(), 32, true);
        created.add (dryFile);
        dry.write (demo->mix, 0, demo->mix.getNumSamples());
        dry.close();
        report (options, "wrote " + dryFile.getFullPathName() + " (the demo loop, unprocessed)");
    }

    const double seconds = static_cast<double> (input->lengthInSamples) / input->sampleRate;
    RenderSinks sinks;
    sinks.audio = [&output] (const juce::AudioBuffer<float>& audio, int start, int count) { output.write (audio, start, count); };
    if (plot)
    {
        sinks.gains = [&plot] (juce::int64 first, const float* gains, int count) { plot->add (first, gains, count); };
        sinks.trigger = [&plot] (juce::int64 sample) { plot->addTrigger (sample); };
        sinks.patternSwitch = [&plot] (juce::int64 sample) { plot->addPatternSwitch (sample); };
    }
    if (! options.quiet && seconds >= progressMinimumSeconds)
        sinks.progress = [] (int percent) { std::cerr << "velmora-render: " << percent << " %" << std::endl; };

    const int latency = renderOffline (processor, sources, options.transport, options.blockSize, sinks);
    output.close();
    report (options, "wrote " + options.output.getFullPathName() + " (" + formatNumber (seconds) + " s, "
                     + output.describeFormat() + "; " + juce::String (latency) + " samples of lookahead compensated)");

    if (plot)
    {
        const auto image = plot->draw (options.transport, input->sampleRate);
        const bool encoded = juce::PNGImageFormat().writeImageToStream (image, *png);
        png->flush();
        if (! encoded || png->getStatus().failed())
            throw RenderError ("cannot write '" + options.gainPng.getFullPathName() + "'");
        report (options, "wrote " + options.gainPng.getFullPathName());
    }
    created.keep();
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
        std::cerr << "velmora-render: error: " << e.what() << std::endl;
        return 1;
    }
}
