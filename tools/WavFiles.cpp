/*
 * Reads and writes WAV audio for the renderer, turning failures to open, create or write a file
 * into RenderError with the path in the message. Readers come from a file or from a WAV image
 * built in memory, so callers handle both through one interface. WavWriter opens its file through
 * openForWriting, converts each block to the chosen sample format and completes the file when its
 * writer is destroyed. Streams pass by raw pointer into JUCE readers and writers, so the point
 * where ownership changes hands matters throughout.
 */
#include "tools/WavFiles.h"

#include "tools/Numbers.h"
#include "tools/RenderError.h"

#include <algorithm>
#include <cmath>

namespace velmora::render
{
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file, const juce::String& role)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        throw RenderError ("cannot open " + role + " '" + path + "': no such file");

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw RenderError ("cannot read " + role + " '" + path + "'");

    // The reader takes over the stream; passing true makes JUCE delete it as well when the data is
    // not a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    if (reader == nullptr)
        throw RenderError (role + " '" + path + "' is not a WAV file");
    return reader;
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock wav;
    {
        // The inner scope matters: destroying the writer completes the header and flushes the
        // stream into wav, which has to happen before wav is moved into the reader below. 32 bits
        // makes JUCE write float samples, so nothing is rounded or clipped.
        auto stream = std::make_unique<juce::MemoryOutputStream> (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
        jassert (writer != nullptr);
        stream.release(); // now owned by the writer
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return std::unique_ptr<juce::AudioFormatReader> (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (std::move (wav)), true));
}

std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (file.isDirectory())
        throw RenderError ("cannot write '" + path + "': it is a folder");
    if (const auto parent = file.getParentDirectory(); parent.existsAsFile())
        throw RenderError ("cannot write '" + path + "': '" + parent.getFullPathName() + "' is not a folder");
    if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
        throw RenderError ("cannot write '" + path + "': " + made.getErrorMessage());

    // Truncation cuts at the current position, so the seek to 0 has to come first for old contents
    // to go.
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // FileOutputStream appends to an existing file.
    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
        throw RenderError ("cannot write '" + path + "': " + stream->getStatus().getErrorMessage());
    return stream;
}

// Float audio and depths above 24 bits both set integerBits to 0, which selects the 32-bit float
// path here and in write.
WavWriter::WavWriter (const juce::File& f, double rate, int channels, int bitsPerSample, bool floatingPoint)
    : file (f),
      sampleRate (rate),
      numChannels (channels),
      integerBits (floatingPoint || bitsPerSample > 24 ? 0 : bitsPerSample)
{
    auto stream = openForWriting (file);
    writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels),
                                                          integerBits > 0 ? integerBits : 32, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write '" + file.getFullPathName() + "' as a " + juce::String (channels) + "-channel, "
                           + juce::String (bitsPerSample) + "-bit WAV at " + juce::String (sampleRate) + " Hz");
    // Released only after the null check, because JUCE leaves the stream with the caller when it
    // cannot create a writer.
    stream.release(); // now owned by the writer
    if (integerBits > 0)
        scratch.resize (static_cast<size_t> (channels));
}

void WavWriter::write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    jassert (writer != nullptr && audio.getNumChannels() >= numChannels);
    bool written = false;

    if (integerBits == 0)
    {
        std::vector<const float*> channels;
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (audio.getReadPointer (c, startSample));
        written = writer->writeFromFloatArrays (channels.data(), numChannels, numSamples);
    }
    else
    {
        // The writer keeps the top integerBits of each 32-bit word, so round at that depth
        // here rather than let it truncate a full-scale 32-bit value.
        const double scale = std::ldexp (1.0, integerBits - 1);
        // Moves the rounded value to the top of the word: at 16 bits, 0.5 becomes 16384, then
        // 16384 * 65536 = 1073741824.
        const int shift = 32 - integerBits;
        std::vector<const int*> channels;
        for (int c = 0; c < numChannels; ++c)
        {
            auto& words = scratch[static_cast<size_t> (c)];
            words.resize (static_cast<size_t> (numSamples));
            const float* samples = audio.getReadPointer (c, startSample);
            for (int i = 0; i < numSamples; ++i)
            {
                // NaN would pass through the clamp, and converting it to an integer is undefined,
                // so it becomes silence.
                const double x = std::isnan (samples[i]) ? 0.0 : static_cast<double> (samples[i]);
                // The positive limit is one step short of full scale: at 16 bits, 1.0 rounds to
                // 32768 and is held at 32767, while -1.0 stays at -32768.
                const double q = std::clamp (std::round (x * scale), -scale, scale - 1.0);
                words[static_cast<size_t> (i)] = static_cast<int> (static_cast<juce::int64> (q) * (juce::int64 { 1 } << shift));
            }
            channels.push_back (words.data());
        }
        // JUCE finds the end of the channel list by this null pointer.
        channels.push_back (nullptr);
        written = writer->write (channels.data(), numSamples);
    }

    if (! written)
        throw RenderError ("cannot write '" + file.getFullPathName() + "' (is the disk full?)");
}

juce::String WavWriter::describeFormat() const
{
    return juce::String (numChannels) + " ch, " + formatNumber (sampleRate) + " Hz, "
         + (integerBits > 0 ? juce::String (integerBits) + "-bit" : juce::String ("32-bit float"));
}

void WavWriter::close()
{
    // Destroying the writer completes the header and closes the file; describeFormat still works
    // afterwards, as it reads only stored fields.
    writer.reset();
}
} // namespace velmora::render
