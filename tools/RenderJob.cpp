/*
 * Turns one job into files: configure() prepares the processor, then render() opens the sources,
 * opens the outputs, runs the offline render and draws the picture. The input file and the demo
 * loop both end up as a reader, so the later steps treat them alike. Audio reaches the output file
 * and the optional gain plot through the callbacks in RenderSinks. Each output is entered in a
 * CreatedFiles list that is released only at the very end, so an exception at an earlier step
 * unwinds through it and the files are removed.
 */
#include "tools/RenderJob.h"

#include "tools/AudioInput.h"
#include "tools/AudioOutput.h"
#include "tools/DemoLoop.h"
#include "tools/GainPlot.h"
#include "tools/MidiNotes.h"
#include "tools/Numbers.h"
#include "tools/OfflineRender.h"
#include "tools/OutputFiles.h"
#include "tools/ParameterSettings.h"
#include "tools/ProgramsAndState.h"
#include "tools/RenderError.h"

#include <optional>

namespace velmora::render
{
namespace
{
    // An option or job field that was not set holds a default-constructed File, which stands for
    // "none" throughout.
    bool given (const juce::File& file)
    {
        return file != juce::File();
    }

    void checkChannels (const juce::AudioFormatReader& reader, const juce::String& role, const juce::File& file)
    {
        // The channel count is unsigned, so the lower test catches exactly a reader that reports 0
        // channels.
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
        // Compares the choice's label, not its index, so reordering the choices does no harm but
        // renaming "AUDIO" would. If the parameter is missing or is not a choice, the answer is
        // false.
        const auto* trigger = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterState().getParameter ("trigger"));
        return trigger != nullptr && trigger->getCurrentChoiceName() == "AUDIO";
    }

    // "velmora: song.wav, 128 bpm 4/4 from bar 2, 48 kHz, 30 s"
    juce::String pictureTitle (const RenderOptions& options, const RenderJob& job, double sampleRate, double seconds)
    {
        const auto& transport = options.transport;
        auto title = "velmora: " + (given (job.input) ? job.input.getFileName() : juce::String ("demo loop")) + ", "
                   + formatNumber (transport.bpm) + " bpm " + juce::String (transport.numerator) + "/"
                   + juce::String (transport.denominator);
        if (! juce::exactlyEqual (transport.startPpq, 0.0))
            title << " from quarter " << formatNumber (transport.startPpq);
        if (! transport.playing)
            title << ", transport stopped";
        // The length is rounded to a tenth for the title only: 30.04 s gives round(300.4) / 10 =
        // 30, and a rate of 44100 gives 44.1 kHz.
        return title + ", " + formatNumber (sampleRate / 1000.0) + " kHz, " + formatNumber (std::round (seconds * 10.0) / 10.0) + " s";
    }

    juce::StringArray pictureSettings (VelmoraAudioProcessor& processor, const RenderOptions& options)
    {
        juce::StringArray settings;
        if (given (options.state))
            settings.add ("state " + options.state.getFileName());
        if (options.program.isNotEmpty())
            settings.add ("program " + options.program);
        // Patterns are stored from 0 and shown from 1. Only the last part of a path is kept, so
        // index 1 with "shapes/gate.json" reads "pattern 2=gate.json"; a stock name without a
        // slash stays whole.
        for (const auto& [pattern, shape] : options.patternCurves)
            settings.add ("pattern " + juce::String (pattern + 1) + "=" + shape.fromLastOccurrenceOf ("/", false, false));
        settings.addArray (describeSettings (processor));
        return settings;
    }
} // namespace

// Later steps override earlier ones, so the order is part of the behaviour: a single parameter
// setting must come last to survive the state and program loaded before it.
void configure (VelmoraAudioProcessor& processor, const RenderOptions& options)
{
    if (given (options.state))
        loadState (processor, options.state);
    if (options.program.isNotEmpty())
        selectProgram (processor, options.program);
    for (const auto& [pattern, shape] : options.patternCurves)
        setPatternCurve (processor, pattern, shape);
    applyParameterSettings (processor, options.settings);
}

RenderResult render (VelmoraAudioProcessor& processor, const RenderOptions& options, const RenderJob& job,
                     const RenderCallbacks& callbacks)
{
    // Calling an empty std::function throws, so the optional callback is tested here once instead
    // of at each report.
    const auto report = [&callbacks] (const juce::String& line)
    {
        if (callbacks.report)
            callbacks.report (line);
    };

    // Checked before anything is opened for writing, since opening an output that is also a source
    // could destroy the data still to be read. The paths not given are skipped, as two empty File
    // objects compare equal.
    for (const auto& source : { job.input, options.sidechain, options.midi, options.state })
        if (given (source) && (source == job.output || source == job.gainPng || source == job.saveState))
            throw RenderError ("'" + source.getFullPathName() + "' would be overwritten while it is read; choose another output file");

    AudioInput input;
    std::optional<DemoLoop> demo;
    if (given (job.input))
    {
        // openAudio also yields the sample format, which the output writer uses below. For the
        // demo loop that field keeps its default.
        input = openAudio (job.input, "input");
        checkChannels (*input.reader, "input", job.input);
    }
    else
    {
        demo = renderDemoLoop (options.transport, options.demoSeconds.value_or (demoDefaultSeconds));
        input.reader = readerFor (demo->mix, demoSampleRate);
    }
    auto& reader = *input.reader;

    std::unique_ptr<juce::AudioFormatReader> sidechain;
    if (given (options.sidechain))
    {
        sidechain = openAudio (options.sidechain, "sidechain").reader;
        checkChannels (*sidechain, "sidechain", options.sidechain);
        // Both readers feed the same render sample by sample, so a sidechain at another rate would
        // drift against the input; 44100 against 48000 Hz is refused here.
        if (! juce::approximatelyEqual (sidechain->sampleRate, reader.sampleRate))
            throw RenderError ("sidechain '" + options.sidechain.getFullPathName() + "' is at " + formatNumber (sidechain->sampleRate)
                               + " Hz but the input is at " + formatNumber (reader.sampleRate) + " Hz");
    }
    else if (demo && triggersFromAudio (processor))
    {
        // Reached only without a sidechain file, so a given file takes precedence over the demo's
        // own kick. It depends on the trigger parameter, which is why configure() must have run
        // already.
        sidechain = readerFor (demo->kick, demoSampleRate);
    }

    RenderSources sources { reader, sidechain.get(), {} };
    // The tempo and the sample rate are both needed to place notes, which a MIDI file times in
    // ticks, on the render's samples.
    if (given (options.midi))
        sources.midi = loadMidiNotes (options.midi, options.transport.bpm, reader.sampleRate);

    // Declared before the writers, so it outlives them and removes only closed files.
    CreatedFiles created;
    const int numChannels = static_cast<int> (reader.numChannels);
    AudioWriter output (job.output, reader.sampleRate, numChannels, input.sampleFormat);
    created.add (job.output);
    std::unique_ptr<juce::FileOutputStream> png;
    std::optional<GainPlot> plot;
    if (given (job.gainPng))
    {
        png = openForWriting (job.gainPng);
        created.add (job.gainPng);
        plot.emplace (reader.lengthInSamples);
    }

    if (given (job.saveState))
    {
        // Listed before the call, unlike the other outputs: saveState() can create the file and
        // then throw on a failed write, and the partial file must already be known to the cleanup.
        created.add (job.saveState);
        // Saved ahead of the render, so the file holds the state as configured, not whatever
        // processing may change.
        saveState (processor, job.saveState);
    }

    if (demo)
    {
        const auto dryFile = dryFileFor (job.output);
        // The dry loop has its own writer in its own scope and is closed before the report, so the
        // line speaks of a finished file.
        AudioWriter dry (dryFile, demoSampleRate, demo->mix.getNumChannels(), SampleFormat {});
        created.add (dryFile);
        dry.write (demo->mix, 0, demo->mix.getNumSamples());
        dry.close();
        report ("wrote " + dryFile.getFullPathName() + " (the demo loop, unprocessed)");
    }

    const double seconds = static_cast<double> (reader.lengthInSamples) / reader.sampleRate;
    RenderSinks sinks;
    // Counts the samples already delivered, because the audio sink gets no position of its own. If
    // two calls bring 512 samples each, the plot receives them at 0 and 512; the position must
    // advance only after the plot has used it.
    juce::int64 outputPosition = 0;
    sinks.audio = [&] (const juce::AudioBuffer<float>& audio, int start, int count)
    {
        output.write (audio, start, count);
        if (plot)
            plot->addOutput (outputPosition, audio, start, numChannels, count);
        outputPosition += count;
    };
    // Without a picture these sinks stay empty. They refer to the local plot, so they must not be
    // used after this function returns.
    if (plot)
    {
        sinks.input = [&plot] (juce::int64 first, const juce::AudioBuffer<float>& audio, int channels, int count)
        { plot->addInput (first, audio, 0, channels, count); };
        sinks.gains = [&plot] (juce::int64 first, const float* gains, int count) { plot->addGain (first, gains, count); };
        sinks.trigger = [&plot] (juce::int64 sample) { plot->addTrigger (sample); };
        sinks.patternSwitch = [&plot] (juce::int64 sample) { plot->addPatternSwitch (sample); };
    }
    // The length is captured by value, and the sink stays empty when the caller wants no progress.
    if (callbacks.progress)
        sinks.progress = [&callbacks, seconds] (int percent) { callbacks.progress (percent, seconds); };

    const int latency = renderOffline (processor, sources, options.transport, options.blockSize, sinks);
    // Closed before the report, so the line is not printed for a file whose last data is still to
    // be written.
    output.close();
    report ("wrote " + job.output.getFullPathName() + " (" + formatNumber (seconds) + " s, " + output.describeFormat() + "; "
            + juce::String (latency) + " samples of lookahead compensated)");

    if (plot)
    {
        const auto image = plot->draw (options.transport, reader.sampleRate, pictureTitle (options, job, reader.sampleRate, seconds),
                                       pictureSettings (processor, options));
        // Encoding can succeed into a buffer that the disk then refuses, so both the encoder's
        // result and the stream's status after the flush are tested.
        const bool encoded = juce::PNGImageFormat().writeImageToStream (image, *png);
        png->flush();
        if (! encoded || png->getStatus().failed())
            throw RenderError ("cannot write '" + job.gainPng.getFullPathName() + "'");
        report ("wrote " + job.gainPng.getFullPathName());
    }
    // The commit point: from here the created files stay. A step that can fail belongs above this
    // line, or its failure would leave files behind.
    created.keep();
    return { seconds, output.describeFormat() };
}
} // namespace velmora::render
