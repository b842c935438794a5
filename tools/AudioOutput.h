#pragma once

#include "tools/AudioInput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

struct sf_private_tag; // libsndfile's SNDFILE

namespace velmora::render
{
enum class OutputFormat
{
    wav,
    flac
};

// What AudioWriter writes, for --help: "WAV (.wav) or FLAC (.flac)".
extern const char* const writableFormats;

// The format an output file's extension (any letter case) asks for. Throws RenderError for
// any other extension, MP3 and Ogg Vorbis among them: velmora-render reads those but does not
// write them.
OutputFormat outputFormatFor (const juce::File& file);

// Writes a WAV or FLAC file, as outputFormatFor chooses. A WAV keeps the input's integer bit
// depth (8, 16, 24 bits) and holds anything else as 32-bit float; a FLAC keeps 8, 16 or 24
// bits and holds anything else at 24 bits. Integer samples are rounded and clipped at their
// own depth, so an unchanged sample read from such a file is written back bit for bit.
class AudioWriter
{
public:
    // Throws RenderError when the file cannot be created.
    AudioWriter (const juce::File& file, double sampleRate, int numChannels, SampleFormat source);
    ~AudioWriter();

    AudioWriter (const AudioWriter&) = delete;
    AudioWriter& operator= (const AudioWriter&) = delete;

    // The first numChannels channels of audio. Throws RenderError when the write fails.
    void write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    // "2 ch, 48000 Hz, 24-bit FLAC", as written.
    juce::String describeFormat() const;

    // Finishes the file; the writer takes no more audio. Throws RenderError when that fails.
    void close();

private:
    // Each sample rounded to integerBits and placed in the top bits of a 32-bit word.
    void quantise (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    juce::File file;
    OutputFormat format;
    double sampleRate;
    int numChannels;
    int integerBits; // 0 for float
    std::unique_ptr<juce::AudioFormatWriter> wavWriter;
    sf_private_tag* flacWriter = nullptr;
    std::vector<std::vector<int>> words; // per channel
    std::vector<int> interleaved;
};
} // namespace velmora::render
