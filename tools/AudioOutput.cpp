/*
 * Turns floating-point blocks of audio into a WAV or FLAC file, through JUCE for the first and
 * libsndfile for the second. The constructor settles the format and bit depth, then opens one of
 * the two writers. Each write either passes floats straight on or has quantise turn them into
 * integer words first, at the depth held in integerBits. After the last block, close finishes the
 * file and reports a FLAC encoder's failure; no write may follow it.
 */
#include "tools/AudioOutput.h"

#include "tools/Numbers.h"
#include "tools/OutputFiles.h"
#include "tools/QuietLibraries.h"
#include "tools/RenderError.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::render
{
const char* const writableFormats = "WAV (.wav) or FLAC (.flac)";

OutputFormat outputFormatFor (const juce::File& file)
{
    // Lower-casing first lets "Mix.WAV" match; only the name is examined, so the file need not
    // exist yet.
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return OutputFormat::wav;
    if (extension == ".flac")
        return OutputFormat::flac;

    const auto start = "cannot write '" + file.getFullPathName() + "': ";
    if (extension == ".mp3" || extension == ".ogg" || extension == ".oga")
        throw RenderError (start + "velmora-render reads " + (extension == ".mp3" ? "MP3" : "Ogg Vorbis")
                           + " but writes only " + writableFormats);
    throw RenderError (start + "velmora-render writes " + writableFormats + ", chosen by the output's extension");
}

AudioWriter::AudioWriter (const juce::File& f, double rate, int channels, SampleFormat source)
    : file (f),
      format (outputFormatFor (f)),
      sampleRate (rate),
      numChannels (channels)
{
    // A 32-bit integer source does not keep its bits: it becomes a float WAV, because JUCE's
    // 32-bit WAV samples are floats, or a 24-bit FLAC.
    const bool keepsBits = ! source.floatingPoint && source.bits <= 24;
    if (format == OutputFormat::wav)
        integerBits = keepsBits ? source.bits : 0;
    else
        integerBits = keepsBits ? source.bits : 24;

    // describeFormat reads integerBits, so this may be called only once the depth is settled
    // above.
    const auto cannotWrite = [this]
    {
        return RenderError ("cannot write '" + file.getFullPathName() + "' as " + describeFormat());
    };

    auto stream = openForWriting (file);
    if (format == OutputFormat::wav)
    {
        wavWriter.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels),
                                                                 integerBits > 0 ? integerBits : 32, {}, 0));
        // On failure JUCE leaves the stream with its caller, so the unique_ptr still frees it when
        // this throws; release may come only after this check.
        if (wavWriter == nullptr)
            throw cannotWrite();
        stream.release(); // now owned by the writer
    }
    else
    {
        stream.reset(); // the file now exists, empty, in a folder that exists; libsndfile writes it
        SF_INFO info {};
        info.samplerate = juce::roundToInt (sampleRate);
        info.channels = channels;
        info.format = SF_FORMAT_FLAC | (integerBits == 8 ? SF_FORMAT_PCM_S8 : integerBits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
        // libsndfile takes whole sample rates only. A rate of 44100.25 would round to 44100 and
        // change the pitch and length, so it is refused.
        if (! juce::approximatelyEqual (static_cast<double> (info.samplerate), sampleRate) || ! sf_format_check (&info))
            throw cannotWrite();
        const QuietLibraries quiet;
        flacWriter = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        if (flacWriter == nullptr)
            throw RenderError ("cannot write '" + file.getFullPathName() + "': " + sf_strerror (nullptr));
    }
    words.resize (static_cast<size_t> (channels));
}

AudioWriter::~AudioWriter()
{
    // Covers a writer dropped without close, as when an exception unwinds. The result is ignored
    // here because a destructor must not throw.
    if (flacWriter != nullptr)
        sf_close (flacWriter);
}

void AudioWriter::quantise (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    // JUCE's WAV writer keeps the top integerBits of each 32-bit word, and libsndfile's FLAC
    // writer does the same, so round at that depth here rather than let them truncate.
    const double scale = std::ldexp (1.0, integerBits - 1);
    const int shift = 32 - integerBits;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = words[static_cast<size_t> (c)];
        channel.resize (static_cast<size_t> (numSamples));
        const float* samples = audio.getReadPointer (c, startSample);
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = std::isnan (samples[i]) ? 0.0 : static_cast<double> (samples[i]);
            // At 16 bits the scale is 32768: 0.5 becomes 16384, and 1.0 would become 32768, one
            // past the largest value, so it is clipped to 32767. Infinities clip in the same way,
            // while NaN was already turned into silence.
            const double q = std::clamp (std::round (x * scale), -scale, scale - 1.0);
            // Moves the value to the top of the word: at 16 bits, 16384 times 65536 is 1073741824.
            // Working in 64 bits keeps the factor and product in range, and the clip above makes
            // the result fit an int, down to -32768, which gives the lowest one.
            channel[static_cast<size_t> (i)] = static_cast<int> (static_cast<juce::int64> (q) * (juce::int64 { 1 } << shift));
        }
    }
}

void AudioWriter::write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    jassert ((wavWriter != nullptr || flacWriter != nullptr) && audio.getNumChannels() >= numChannels);
    bool written = false;

    // Zero bits happen only for a WAV, since the constructor gives a FLAC 24 bits at this point,
    // so wavWriter is the one in use.
    if (integerBits == 0)
    {
        std::vector<const float*> channels;
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (audio.getReadPointer (c, startSample));
        written = wavWriter->writeFromFloatArrays (channels.data(), numChannels, numSamples);
    }
    else
    {
        quantise (audio, startSample, numSamples);
        if (wavWriter != nullptr)
        {
            std::vector<const int*> channels;
            for (const auto& channel : words)
                channels.push_back (channel.data());
            // JUCE finds the end of the channel list by this null pointer.
            channels.push_back (nullptr);
            written = wavWriter->write (channels.data(), numSamples);
        }
        else
        {
            // libsndfile wants whole frames one after another: in stereo, the right sample of
            // frame 3 goes to index 3 * 2 + 1 = 7.
            interleaved.resize (static_cast<size_t> (numSamples * numChannels));
            for (int i = 0; i < numSamples; ++i)
                for (int c = 0; c < numChannels; ++c)
                    interleaved[static_cast<size_t> (i * numChannels + c)] = words[static_cast<size_t> (c)][static_cast<size_t> (i)];
            // Counts frames, not single samples, so it is compared with numSamples.
            written = sf_writef_int (flacWriter, interleaved.data(), numSamples) == numSamples;
        }
    }

    if (! written)
        throw RenderError ("cannot write '" + file.getFullPathName() + "' (is the disk full?)");
}

juce::String AudioWriter::describeFormat() const
{
    return juce::String (numChannels) + " ch, " + formatNumber (sampleRate) + " Hz, "
         + (integerBits > 0 ? juce::String (integerBits) + "-bit" : juce::String ("32-bit float"))
         + (format == OutputFormat::wav ? " WAV" : " FLAC");
}

void AudioWriter::close()
{
    // JUCE's WAV writer completes the header's lengths as it is destroyed.
    wavWriter.reset();
    if (flacWriter != nullptr)
    {
        // The FLAC encoder writes its last frames and the stream's header on closing.
        const int failed = sf_close (std::exchange (flacWriter, nullptr));
        // The exchange has already cleared flacWriter, so the destructor won't close it again
        // after this throw. The handle is gone too, hence the error text comes from the number.
        if (failed != 0)
            throw RenderError ("cannot write '" + file.getFullPathName() + "': " + sf_error_number (failed));
    }
}
} // namespace velmora::render
