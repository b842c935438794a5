#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace velmora::render
{
// Opens a WAV file for reading; role names it in errors ("input", "sidechain").
// Throws RenderError.
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file, const juce::String& role);

// A reader over audio held in memory (the demo loop), so it renders exactly like a file.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::AudioBuffer<float>& audio, double sampleRate);

// Creates or truncates a file, making its folder if needed. Throws RenderError.
std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file);

// Writes a WAV file. Floating-point audio goes out as 32-bit float; integer formats (8, 16,
// 24 bits) are rounded and clipped to their own bit depth, so an unchanged sample read from
// such a file is written back bit for bit.
class WavWriter
{
public:
    // Throws RenderError when the file cannot be created.
    WavWriter (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample, bool floatingPoint);

    // The first numChannels channels of audio. Throws RenderError when the write fails.
    void write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    // "2 ch, 48000 Hz, 24-bit", as written.
    juce::String describeFormat() const;

    // Finishes the header; the writer takes no more audio.
    void close();

private:
    juce::File file;
    double sampleRate;
    int numChannels;
    int integerBits; // 0 for float
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> scratch;
};
} // namespace velmora::render
