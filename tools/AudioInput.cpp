#include "tools/AudioInput.h"

#include "tools/QuietLibraries.h"
#include "tools/RenderError.h"

#include <sndfile.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmora::render
{
const char* const readableFormats = "WAV, FLAC, Ogg Vorbis and MP3";

namespace
{
    // libsndfile's own names for a file's format and encoding: "AIFF (Apple/SGI), Signed 16 bit PCM".
    juce::String formatDescription (int format)
    {
        juce::StringArray names;
        for (const int part : { format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK })
        {
            SF_FORMAT_INFO info {};
            info.format = part;
            if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
                names.add (info.name);
        }
        return names.isEmpty() ? juce::String ("in a format") : names.joinIntoString (", ");
    }

    // The name velmora-render gives a format it reads, or empty for one it does not.
    juce::String readableFormatName (int format)
    {
        switch (format & SF_FORMAT_TYPEMASK)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX:
            case SF_FORMAT_RF64:
                return "WAV";
            case SF_FORMAT_FLAC:
                return "FLAC";
            case SF_FORMAT_OGG:
                return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS ? "Ogg Vorbis" : "";
            case SF_FORMAT_MPEG:
                return "MP3";
            default:
                return {};
        }
    }

    // Whether the file begins as a WAV, FLAC, Ogg or MP3 file does.
    bool startsLikeReadableAudio (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        unsigned char start[4] {};
        if (! stream.openedOk() || stream.read (start, 4) != 4)
            return false;
        const juce::String magic (reinterpret_cast<const char*> (start), 4);
        const bool mpegFrame = start[0] == 0xff && (start[1] & 0xe0) == 0xe0;
        return mpegFrame || juce::StringArray { "RIFF", "RF64", "fLaC", "OggS" }.contains (magic) || magic.startsWith ("ID3");
    }

    // A WAV's header says how much audio follows. A file cut off part-way (an interrupted copy
    // or download) holds less, which libsndfile reads to its end without a word; this says
    // how much is missing, or nothing for a whole file. A data size of 0 or 0xffffffff is a
    // recorder's that never finished the header, and is read to the end.
    std::optional<juce::String> cutShortWav (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char id[4] {};
        const auto readId = [&] { return in.read (id, 4) == 4; };
        const auto is = [&] (const char* name) { return std::equal (id, id + 4, name); };
        if (! in.openedOk() || ! readId() || ! is ("RIFF"))
            return {};
        in.skipNextBytes (4);
        if (! readId() || ! is ("WAVE"))
            return {};
        while (readId())
        {
            const auto size = static_cast<juce::uint32> (in.readInt()); // little-endian
            const auto start = in.getPosition();
            if (is ("data"))
            {
                const auto holds = std::max<juce::int64> (0, in.getTotalLength() - start);
                if (size == 0 || size == 0xffffffffu || holds >= size)
                    return {};
                return "its header promises " + juce::String (size) + " bytes of audio and the file holds "
                       + juce::String (holds);
            }
            if (! in.setPosition (start + size + (size & 1)))
                return {};
        }
        return {};
    }

    SampleFormat sampleFormatOf (int format)
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8: return { 8, false };
            case SF_FORMAT_PCM_16: return { 16, false };
            case SF_FORMAT_PCM_24: return { 24, false };
            case SF_FORMAT_PCM_32: return { 32, false };
            default: return {}; // float, or decoded from a compressed format
        }
    }

    // Reads through libsndfile as floats in [-1, 1) for integer files, which are the same
    // values JUCE's own WAV reader gives, so a WAV renders bit for bit as it always has.
    class SndfileReader final : public juce::AudioFormatReader
    {
    public:
        SndfileReader (SNDFILE* f, const SF_INFO& info, const juce::String& format, const juce::String& description)
            : juce::AudioFormatReader (nullptr, format),
              file (f),
              what (description),
              noisyDecoder ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        {
            sampleRate = info.samplerate;
            numChannels = static_cast<unsigned int> (info.channels);
            lengthInSamples = info.frames;
            bitsPerSample = 32;
            usesFloatingPointData = true;
        }

        ~SndfileReader() override { sf_close (file); }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, numSamples);

            const auto available = static_cast<int> (std::clamp<juce::int64> (lengthInSamples - startSampleInFile, 0, numSamples));
            if (available == 0)
                return true;

            std::optional<QuietLibraries> quiet;
            if (noisyDecoder)
                quiet.emplace();

            if (startSampleInFile != position && sf_seek (file, startSampleInFile, SEEK_SET) < 0)
                throw RenderError (what + " cannot be read from sample " + juce::String (startSampleInFile) + ": " + sf_strerror (file));
            position = startSampleInFile;

            const auto channels = static_cast<int> (numChannels);
            interleaved.resize (static_cast<size_t> (available * channels));
            const auto got = sf_readf_float (file, interleaved.data(), available);
            quiet.reset();
            if (got < available)
            {
                // libsndfile stops at the length the header gives, so a short read is damage,
                // not the end of the file.
                const juce::String reason = sf_error (file) != SF_ERR_NO_ERROR ? sf_strerror (file) : "the file is cut short";
                throw RenderError (what + " is damaged: reading stopped at sample " + juce::String (position + std::max<sf_count_t> (got, 0))
                                   + " of " + juce::String (lengthInSamples) + " (" + reason + ")");
            }
            position += got;

            for (int c = 0; c < std::min (numDestChannels, channels); ++c)
                if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                    for (int i = 0; i < available; ++i)
                        dest[startOffsetInDestBuffer + i] = interleaved[static_cast<size_t> (i * channels + c)];
            return true;
        }

    private:
        SNDFILE* file;
        juce::String what;
        bool noisyDecoder; // MP3: mpg123 writes notes on damaged data to stderr
        juce::int64 position = 0;
        std::vector<float> interleaved;
    };
} // namespace

AudioInput openAudio (const juce::File& file, const juce::String& role)
{
    const auto path = file.getFullPathName();
    const auto what = role + " '" + path + "'";
    if (file.isDirectory())
        throw RenderError ("cannot open " + what + ": it is a folder");
    if (! file.existsAsFile())
        throw RenderError ("cannot open " + what + ": no such file");

    if (! file.hasReadAccess())
        throw RenderError ("cannot read " + what + ": permission denied");

    SF_INFO info {};
    SNDFILE* opened = nullptr;
    {
        const QuietLibraries quiet;
        opened = sf_open (path.toRawUTF8(), SFM_READ, &info);
        if (opened == nullptr)
        {
            // libsndfile tries a file it does not recognise as the format its extension
            // names, and its error then says little; the file's first bytes say more.
            if (sf_error (nullptr) == SF_ERR_UNRECOGNISED_FORMAT || ! startsLikeReadableAudio (file))
                throw RenderError (what + " is not a WAV file, nor any other audio file velmora-render reads ("
                                   + juce::String (readableFormats) + ")");
            throw RenderError (what + " is damaged (" + juce::String (sf_strerror (nullptr)) + ")");
        }
    }

    const auto formatName = readableFormatName (info.format);
    auto reader = std::make_unique<SndfileReader> (opened, info, formatName, what);
    if (formatName.isEmpty())
        throw RenderError (what + " is " + formatDescription (info.format) + ", which velmora-render does not read (it reads "
                           + readableFormats + ")");
    if (const auto missing = cutShortWav (file))
        throw RenderError (what + " is damaged: the file is cut short (" + *missing + ")");
    return { std::move (reader), sampleFormatOf (info.format), formatName };
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock wav;
    {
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
} // namespace velmora::render
