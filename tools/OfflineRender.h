#pragma once

#include "plugin/VelmoraAudioProcessor.h"
#include "tools/MidiNotes.h"
#include "tools/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace velmora::render
{
struct RenderSources
{
    juce::AudioFormatReader& input;                  // mono or stereo
    juce::AudioFormatReader* sidechain = nullptr;    // mono or stereo at the input's rate, or none
    std::vector<TimedMidi> midi;                     // in time order
};

// Where the render's results go, all in input time (latency already removed) and in order.
struct RenderSinks
{
    std::function<void (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)> audio;
    // optional, the input as it goes in, its numChannels first channels; firstSample counts
    // from the start of the input
    std::function<void (juce::int64 firstSample, const juce::AudioBuffer<float>& audio, int numChannels, int numSamples)> input;
    std::function<void (juce::int64 firstSample, const float* gains, int numSamples)> gains; // optional
    std::function<void (juce::int64 sample)> trigger;                                       // optional, each one-shot restart
    std::function<void (juce::int64 sample)> patternSwitch;                                 // optional, each switch to another pattern
    std::function<void (int percent)> progress;                                             // optional, every 10 %
};

// Runs the processor over the whole input as a host rendering offline would: sets the bus
// layout, prepares it, then feeds fixed-size blocks with the transport and MIDI, plus enough
// silence at the end to flush the lookahead. The parameters must already be set. Returns the
// latency, in samples, that was compensated. Throws RenderError.
int renderOffline (VelmoraAudioProcessor& processor, const RenderSources& sources,
                   const Transport& transport, int blockSize, const RenderSinks& sinks);
} // namespace velmora::render
