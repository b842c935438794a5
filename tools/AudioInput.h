#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace velmora::render
{
// How a file holds its samples, which decides how the output keeps them.
struct SampleFormat
{
    int bits = 32;             // integer bits, 8 to 32; unused for floating point
    bool floatingPoint = true; // floating-point samples, or a lossy format decoded to them
};

struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader; // gives floating-point samples
    SampleFormat sampleFormat;
    juce::String formatName; // "WAV", "FLAC", "Ogg Vorbis", "MP3"
};

// What openAudio reads, for --help and errors: "WAV, FLAC, Ogg Vorbis and MP3".
extern const char* const readableFormats;

// Opens a WAV, FLAC, Ogg Vorbis or MP3 file through libsndfile; role names it in errors
// ("input", "sidechain"). The reader throws RenderError when the file turns out to be
// damaged part-way through, so a render never passes off a cut-short file as whole.
// Safe to call from several threads at once. Throws RenderError.
AudioInput openAudio (const juce::File& file, const juce::String& role);

// A reader over audio held in memory (the demo loop), so it renders exactly like a file.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace velmora::render
