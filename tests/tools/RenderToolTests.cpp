// velmora-render run the way its users run it: a separate process given arguments, reading
// and writing real files.
#include "tools/GainPlot.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <vector>

using velmora::render::GainPlot;

namespace
{
// What one run of velmora-render left behind, whichever of the two launchers ran it. When the
// process can't be started, exitCode is -1 and output holds the reason, so a test that prints
// output on failure shows why.
struct ToolRun
{
    int exitCode; // 0 too when the tool dies from a signal
    juce::String output; // stdout and stderr
};

// Runs the tool with its output going into a pipe, so it sees no terminal. VELMORA_RENDER is a
// string literal holding the path of the executable; the build has to define it. stdout and stderr
// arrive merged in one string, which lets a test check that nothing else was printed beside an
// expected line.
ToolRun runTool (const juce::StringArray& args)
{
    juce::StringArray command { VELMORA_RENDER };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " VELMORA_RENDER };
    // Reading comes before waiting: it goes on until the tool closes its end of the pipe. Waiting
    // first could hang a tool that prints more than the pipe holds, since nobody would be emptying
    // it.
    auto output = process.readAllProcessOutput();
    // The output can end a moment before the process does, and the exit code counts only once the
    // process has ended.
    process.waitForProcessToFinish (60000);
    return { static_cast<int> (process.getExitCode()), output };
}

// The tool run on a terminal of its own, as a user at a shell runs it: stdout and stderr
// both go to the terminal, which turns each "\n" into "\r\n".
ToolRun runOnTerminal (const juce::StringArray& args)
{
    // words owns the characters that argv points at, so it must be complete before the first
    // pointer is taken: adding a word later could move the strings and leave argv dangling.
    std::vector<std::string> words { VELMORA_RENDER };
    for (const auto& arg : args)
        words.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back (nullptr);

    int terminal = -1;
    // forkpty returns twice. The child gets the new terminal as its stdin, stdout and stderr; the
    // parent gets the descriptor of the other end in terminal, through which it reads what the
    // child prints.
    const pid_t child = forkpty (&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        return { -1, "forkpty failed" };
    if (child == 0)
    {
        // execv comes back only if it failed. _exit then ends the forked copy of the test program
        // at once, without running exit handlers or flushing buffers that belong to the parent;
        // 127 is the shell's status for a command it could not run.
        execv (argv[0], argv.data());
        _exit (127);
    }

    // Gathered as raw bytes and decoded as UTF-8 only at the end, because a read may stop in the
    // middle of a multi-byte character.
    std::string output;
    char chunk[4096];
    // The terminal is drained before waitpid for the same reason as the pipe in runTool: a tool
    // blocked on a full terminal buffer would never exit. A read of zero or below ends the loop.
    for (ssize_t got; (got = read (terminal, chunk, sizeof (chunk))) > 0;) // EIO once the tool has exited
        output.append (chunk, static_cast<size_t> (got));
    close (terminal);
    int status = 0;
    waitpid (child, &status, 0);
    // Unlike runTool, a death by signal gives -1 here, so a crash can't pass for exit status 0.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, juce::String::fromUTF8 (output.data(), static_cast<int> (output.size())) };
}

// Audio as libsndfile reads and writes it, in any of the formats velmora-render handles.
struct SoundFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int format = 0; // libsndfile's SF_FORMAT_* of the file
};

// Makes test inputs in formats chosen by libsndfile's flags, such as SF_FORMAT_FLAC |
// SF_FORMAT_PCM_16. Returns false if the file can't be opened, if fewer frames than asked were
// written, or if closing reports an error.
bool writeSoundFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int format)
{
    SF_INFO info {};
    info.samplerate = static_cast<int> (sampleRate);
    info.channels = audio.getNumChannels();
    info.format = format;
    SNDFILE* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (sound == nullptr)
        return false;
    // libsndfile takes the channels interleaved while AudioBuffer keeps them apart, so sample i of
    // channel c goes to i * channels + c: in stereo, sample 3 of channel 1 lands at index 7.
    std::vector<float> interleaved (static_cast<size_t> (audio.getNumSamples() * audio.getNumChannels()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            interleaved[static_cast<size_t> (i * audio.getNumChannels() + c)] = audio.getSample (c, i);
    // sf_writef_float counts frames, one value for each channel, so the result is compared with
    // the sample count of one channel and not with the size of interleaved.
    const bool written = sf_writef_float (sound, interleaved.data(), audio.getNumSamples()) == audio.getNumSamples();
    // sf_close stands first in the condition so that the file is closed after a short write too;
    // with the operands swapped, && would skip it.
    return sf_close (sound) == 0 && written;
}

// The counterpart of writeSoundFile, used on inputs and on the tool's outputs alike so that both
// sides of a comparison go through one decoder. Gives nullopt when the file can't be opened or
// yields fewer frames than it announces.
std::optional<SoundFile> readSoundFile (const juce::File& file)
{
    // For reading, libsndfile wants the format field zero and fills in the whole struct from the
    // file's header.
    SF_INFO info {};
    SNDFILE* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sound == nullptr)
        return std::nullopt;
    std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
    const auto got = sf_readf_float (sound, interleaved.data(), info.frames);
    // Closed before the count is checked, so the early return below leaves no open handle.
    sf_close (sound);
    if (got != info.frames)
        return std::nullopt;
    SoundFile result { juce::AudioBuffer<float> (info.channels, static_cast<int> (info.frames)), static_cast<double> (info.samplerate), info.format };
    for (int i = 0; i < result.audio.getNumSamples(); ++i)
        for (int c = 0; c < info.channels; ++c)
            result.audio.setSample (c, i, interleaved[static_cast<size_t> (i * info.channels + c)]);
    return result;
}

// A file cut off part-way, as an interrupted copy or download leaves it.
bool cutShort (const juce::File& file, juce::int64 bytes)
{
    // Loads the whole file and writes back just its first bytes. The header at the front survives
    // and still announces the full length, which is what the damage tests rely on. bytes must not
    // exceed the file's size, since that many are taken from the loaded block.
    juce::MemoryBlock whole;
    return file.loadFileAsData (whole) && file.replaceWithData (whole.getData(), static_cast<size_t> (bytes));
}

// A WAV as JUCE reads it, with the sample format split into bit depth and a float flag so a test
// can check that the output kept both. SoundFile carries the same facts as a single libsndfile
// format value.
struct Wav
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

// Writes a WAV of the given bit depth, where 32 means float samples. It returns void because
// gtest's ASSERT_ macros need that; a failed one leaves this function and marks the test failed,
// but the caller carries on.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // A writer that was created owns the stream, so the unique_ptr has to let go or the stream
    // would be deleted twice. Releasing before the null check would leak it when no writer was
    // made.
    stream.release();
    // The file is complete when writer goes out of scope at the end of this function: its
    // destructor finishes the header. A test can therefore read the file as soon as writeWav
    // returns.
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

std::optional<Wav> readWav (const juce::File& file)
{
    // The reader takes over the stream, and the true makes it delete the stream as well when the
    // data turns out not to be a WAV; that case ends in nullopt.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    Wav wav { juce::AudioBuffer<float> (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples)),
              reader->sampleRate, static_cast<int> (reader->bitsPerSample), reader->usesFloatingPointData };
    // The samples come out as floats whatever the file's bit depth. The two flags ask for both the
    // left and the right channel; with one of them off, a stereo file would not be read as it is.
    reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true);
    return wav;
}

// Loud noise: values above half scale are where careless integer rounding shows.
juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed)
{
    // Seeded, so a test gets the same samples on each run and a failure can be repeated. Tests
    // give their files different seeds, so audio taken from the wrong file can't match by chance.
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (channels, samples);
    // nextFloat lies in [0, 1), which this maps to [-0.95, 0.95): 0.75 becomes 0.95 * 0.5 = 0.475.
    // Staying short of full scale keeps integer formats from clipping.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            audio.setSample (c, i, 0.95f * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

// The first sample index where a and b differ on any channel, or -1 when they are equal.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Time is the outer loop, so the result is the earliest difference on any channel and not the
    // first one of channel 0. The comparison is exact, with no tolerance. Only channels both
    // buffers have are looked at, so a test that cares about the channel count has to check it
    // separately.
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    // Buffers that agree as far as the shorter one goes but differ in length count as different
    // from its end on: lengths of 100 and 120 give 100, and an empty buffer against a filled one
    // gives 0.
    return a.getNumSamples() == b.getNumSamples() ? -1 : std::min (a.getNumSamples(), b.getNumSamples());
}

// A scratch folder per test; "@name" in an argument list, or after the "=" of one, stands for a
// file in it.
class RenderTool : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }

    // Only builds the path, nothing is created. The name may hold folders, as in "in/a.wav".
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

    // Replaces the "@" names by full paths and hands the list to runTool. Tests that need a path
    // built at run time pass it without "@", and it goes through unchanged.
    ToolRun run (const std::vector<const char*>& args) const
    {
        juce::StringArray resolved;
        for (const juce::String arg : args)
        {
            // "@in.wav" becomes the path of in.wav in the scratch folder, and "2=@two.json"
            // becomes "2=" followed by such a path. Everything else is passed on as written,
            // including absolute paths such as /dev/null/out.wav.
            if (arg.startsWithChar ('@'))
                resolved.add (file (arg.substring (1)).getFullPathName());
            else if (arg.contains ("=@"))
                resolved.add (arg.upToFirstOccurrenceOf ("=@", false, false) + "="
                              + file (arg.fromFirstOccurrenceOf ("=@", false, false)).getFullPathName());
            else
                resolved.add (arg);
        }
        return runTool (resolved);
    }

    // Unique, as CTest runs these tests in parallel processes.
    const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("velmora-render-test-" + juce::Uuid().toString());
};

//==============================================================================
struct ErrorCase
{
    // Becomes part of the gtest test name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    // The whole command line after the program name, with "@" names as RenderTool::run takes them.
    std::vector<const char*> args;
    const char* message; // part of the one error line
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ErrorCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Takes the scratch folder and run from RenderTool and the row of the table from
// WithParamInterface, so each row is a test with a folder of its own.
class RenderToolErrors : public RenderTool, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    void SetUp() override
    {
        // The base class makes the scratch folder, which has to exist before anything is written
        // into it.
        RenderTool::SetUp();
        // The plain good input that most rows start from, so that their one mistake is what the
        // tool complains about. At 2400 samples it lasts 0.05 s.
        writeWav (file ("in.wav"), noise (2, 2400, 1), 48000.0, 16);
        writeWav (file ("three.wav"), noise (3, 2400, 2), 48000.0, 16);
        // Valid in itself; its rate differs from the 48000 Hz of in.wav, which is what
        // SidechainOtherRate needs.
        writeWav (file ("rate44.wav"), noise (1, 2400, 3), 44100.0, 16);
        ASSERT_TRUE (file ("notes.txt").replaceWithText ("not audio, not MIDI\n"));
        ASSERT_TRUE (file ("bad.state").replaceWithText ("VC2! but not really a state"));
        // Two well-formed shapes in one array, so the complaint is about their number and not
        // about the JSON.
        ASSERT_TRUE (file ("two.json").replaceWithText (R"([{"nodes": [[0, 0], [1, 1]]}, {"nodes": [[0, 1], [1, 0]]}])"));
        ASSERT_TRUE (writeSoundFile (file ("cut.flac"), noise (2, 48000, 4), 48000.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        // Half the bytes remain: the file still opens as FLAC and fails only while its audio is
        // being read, which is the error InputCutShort expects.
        ASSERT_TRUE (cutShort (file ("cut.flac"), file ("cut.flac").getSize() / 2));
        ASSERT_TRUE (file ("text.mp3").replaceWithText ("not audio, named as an MP3\n"));
        // An intact file in a format the tool doesn't take, so UnsupportedFormat can expect the
        // format's name in the message and not a report of damage.
        ASSERT_TRUE (writeSoundFile (file ("in.aiff"), noise (1, 2400, 5), 48000.0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16));
        ASSERT_TRUE (writeSoundFile (file ("in.flac"), noise (2, 2400, 6), 48000.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        // As long as cut.flac was before the cut, so a render of it calls for sidechain audio
        // beyond the point where cut.flac ends.
        writeWav (file ("long.wav"), noise (2, 48000, 7), 48000.0, 16);
        // One second of 16-bit stereo is 48000 * 2 * 2 = 192000 bytes of audio, the number
        // WavCutShort expects in the message. Changing the length, channels or bit depth here
        // changes that text.
        writeWav (file ("cut.wav"), noise (2, 48000, 8), 48000.0, 16);
        ASSERT_TRUE (cutShort (file ("cut.wav"), file ("cut.wav").getSize() / 2));
    }
};

// One row for each way to get the command line or a file wrong; message is matched as a substring.
// Values sit just outside what is allowed, such as 12.5 against a limit of 12, or 5.05 for a step
// of 0.1. The batch collisions differ in one point: with --format wav, in.wav and in.flac both
// become in.wav, while without it the audio names stay apart and the two pictures both become
// in.png.
const ErrorCase errorCases[] {
    { "MissingInput",           { "@none.wav", "-o", "@out.wav" },                        "cannot open input" },
    { "InputNotWav",            { "@notes.txt", "-o", "@out.wav" },                       "is not a WAV file" },
    { "ThreeChannelInput",      { "@three.wav", "-o", "@out.wav" },                       "has 3 channels" },
    { "MissingSidechain",       { "@in.wav", "--sidechain", "@none.wav", "-o", "@out.wav" }, "cannot open sidechain" },
    { "ThreeChannelSidechain",  { "@in.wav", "--sidechain", "@three.wav", "-o", "@out.wav" }, "has 3 channels" },
    { "SidechainOtherRate",     { "@in.wav", "--sidechain", "@rate44.wav", "-o", "@out.wav" }, "is at 44100 Hz" },
    { "MissingMidi",            { "@in.wav", "--midi", "@none.mid", "-o", "@out.wav" },   "cannot open MIDI file" },
    { "MidiNotMidi",            { "@in.wav", "--midi", "@notes.txt", "-o", "@out.wav" },  "is not a standard MIDI file" },
    { "UnknownParameter",       { "@in.wav", "--set", "speed=1", "-o", "@out.wav" },      "unknown parameter 'speed'" },
    { "NotAChoice",             { "@in.wav", "--set", "curve=Square", "-o", "@out.wav" }, "'Square' is not a choice of curve" },
    { "ChoiceIndexTooHigh",     { "@in.wav", "--set", "rate=5", "-o", "@out.wav" },       "rate index 5 is out of range" },
    { "AboveRange",             { "@in.wav", "--set", "lookahead=12.5", "-o", "@out.wav" }, "out of range (0 to 12)" },
    { "BelowRange",             { "@in.wav", "--set", "nudge=-0.6", "-o", "@out.wav" },   "out of range (-0.5 to 0.5)" },
    { "OffTheStep",             { "@in.wav", "--set", "lookahead=5.05", "-o", "@out.wav" }, "not a multiple of 0.1" },
    { "NotANumber",             { "@in.wav", "--set", "mix=loud", "-o", "@out.wav" },     "mix needs a number" },
    { "NotASwitch",             { "@in.wav", "--set", "dynamic=maybe", "-o", "@out.wav" }, "dynamic takes on/off" },
    { "SetWithoutEquals",       { "@in.wav", "--set", "depth", "-o", "@out.wav" },        "--set needs ID=VALUE" },
    { "BpmNotANumber",          { "@in.wav", "--bpm", "fast", "-o", "@out.wav" },         "--bpm needs a number" },
    { "BpmZero",                { "@in.wav", "--bpm", "0", "-o", "@out.wav" },            "--bpm needs a number" },
    { "BlockZero",              { "@in.wav", "--block", "0", "-o", "@out.wav" },          "--block needs a whole number" },
    { "BlockFraction",          { "@in.wav", "--block", "12.5", "-o", "@out.wav" },       "--block needs a whole number" },
    { "TimeSigNoSlash",         { "@in.wav", "--time-sig", "4", "-o", "@out.wav" },       "--time-sig needs N/D" },
    { "TimeSigZeroBelow",       { "@in.wav", "--time-sig", "4/0", "-o", "@out.wav" },     "--time-sig needs N/D" },
    { "TimeSigOddBelow",        { "@in.wav", "--time-sig", "7/6", "-o", "@out.wav" },     "--time-sig needs N/D" },
    { "StartPpqNotANumber",     { "@in.wav", "--start-ppq", "one", "-o", "@out.wav" },    "--start-ppq needs a number" },
    { "OutputMissingValue",     { "@in.wav", "-o" },                                      "-o needs a value" },
    { "BpmMissingValue",        { "@in.wav", "-o", "@out.wav", "--bpm" },                 "--bpm needs a value" },
    { "NoOutput",               { "@in.wav" },                                            "no output file" },
    { "UnwritableOutput",       { "@in.wav", "-o", "/dev/null/out.wav" },                 "cannot write" },
    { "UnwritablePicture",      { "@in.wav", "-o", "@out.wav", "--gain-png", "/dev/null/x.png" }, "is not a folder" },
    { "OutputOverInput",        { "@in.wav", "-o", "@in.wav" },                           "would be overwritten" },
    { "UnknownOption",          { "@in.wav", "--loud", "-o", "@out.wav" },                "unknown option '--loud'" },
    { "LengthWithInput",        { "@in.wav", "--length", "2", "-o", "@out.wav" },         "--length only applies" },
    { "UnknownProgram",         { "@in.wav", "--program", "Pumpy", "-o", "@out.wav" },    "no program 'Pumpy'" },
    { "ProgramNumberTooHigh",   { "@in.wav", "--program", "8", "-o", "@out.wav" },        "no program '8'" },
    { "MissingState",           { "@in.wav", "--state", "@none.state", "-o", "@out.wav" }, "does not exist" },
    { "NotAState",              { "@in.wav", "--state", "@bad.state", "-o", "@out.wav" }, "is not a velmora state" },
    { "StateOverOutput",        { "@in.wav", "--save-state", "@in.wav", "-o", "@out.wav" }, "would be overwritten" },
    { "PatternZero",            { "@in.wav", "--pattern", "0=Drop", "-o", "@out.wav" },   "--pattern needs N=SHAPE" },
    { "PatternThirteen",        { "@in.wav", "--pattern", "13=Drop", "-o", "@out.wav" },  "--pattern needs N=SHAPE" },
    { "PatternWithoutShape",    { "@in.wav", "--pattern", "2=", "-o", "@out.wav" },       "--pattern needs N=SHAPE" },
    { "PatternUnknownShape",    { "@in.wav", "--pattern", "2=Square", "-o", "@out.wav" }, "'Square' is neither a stock shape" },
    { "PatternFileNoShape",     { "@in.wav", "--pattern", "2=@notes.txt", "-o", "@out.wav" }, "is not a velmora shape library" },
    { "PatternFileTwoShapes",   { "@in.wav", "--pattern", "2=@two.json", "-o", "@out.wav" }, "holds 2 shapes" },
    { "PatternNumberTooHigh",   { "@in.wav", "--set", "pattern=13", "-o", "@out.wav" },   "out of range (1 to 12)" },
    { "InputCutShort",          { "@cut.flac", "-o", "@out.wav" },                        "cut.flac' is damaged: reading stopped at sample" },
    { "SidechainCutShort",      { "@long.wav", "--sidechain", "@cut.flac", "-o", "@out.wav" }, "cut.flac' is damaged" },
    { "WavCutShort",            { "@cut.wav", "-o", "@out.wav" },                         "cut.wav' is damaged: the file is cut short (its header promises 192000 bytes" },
    { "TextNamedMp3",           { "@text.mp3", "-o", "@out.wav" },                        "is not a WAV file, nor any other audio file" },
    { "UnsupportedFormat",      { "@in.aiff", "-o", "@out.wav" },                         "is AIFF (Apple/SGI)" },
    { "Mp3Output",              { "@in.wav", "-o", "@out.mp3" },                          "reads MP3 but writes only WAV (.wav) or FLAC (.flac)" },
    { "OggOutput",              { "@in.wav", "-o", "@out.ogg" },                          "reads Ogg Vorbis but writes only" },
    { "UnknownOutputExtension", { "@in.wav", "-o", "@out.aiff" },                         "chosen by the output's extension" },
    { "OutputAndFolder",        { "@in.wav", "-o", "@out.wav", "-O", "@outdir" },          "not both" },
    { "FolderWithoutInputs",    { "-O", "@outdir" },                                      "-O renders the input files given" },
    { "FormatWithoutFolder",    { "@in.wav", "--format", "flac", "-o", "@out.wav" },      "--format chooses the format of -O's outputs" },
    { "FormatUnknown",          { "@in.wav", "--format", "mp3", "-O", "@outdir" },        "--format needs wav or flac" },
    { "TwoInputsOneOutput",     { "@in.wav", "@in.flac", "-o", "@out.wav" },              "give an output folder with -O DIR" },
    { "BatchNamesCollide",      { "@in.wav", "@in.flac", "--format", "wav", "-O", "@outdir" }, "would both be written to" },
    { "BatchPicturesCollide",   { "@in.wav", "@in.flac", "--gain-png", "@outdir", "-O", "@outdir" }, "would both be written to" },
    { "BatchFolderIsAFile",     { "@in.wav", "-O", "@in.flac" },                          "it is a file, not a folder" },
    { "BatchOutputIsAnInput",   { "@in.wav", "@outdir/in.wav", "-O", "@outdir" },         "would be overwritten while it is read" },
    { "BatchStateOverInput",    { "@in.wav", "--save-state", "@in.wav", "-O", "@outdir" }, "would be overwritten while it is read" },
};

// Runs each row of errorCases and holds the tool to one form of failure: status 1, a single line
// with a fixed prefix, and no output, even where the mistake lies in a later option such as the
// picture's path.
TEST_P (RenderToolErrors, OneErrorLineAndStatusOne)
{
    const auto& c = GetParam();
    const auto result = run (c.args);

    EXPECT_EQ (result.exitCode, 1) << result.output;
    // The newline that ends the message is cut off first, so any newline still found means a
    // second line was printed.
    const auto line = result.output.trimEnd();
    EXPECT_FALSE (line.containsChar ('\n')) << result.output;
    EXPECT_TRUE (line.startsWith ("velmora-render: error: ")) << result.output;
    EXPECT_TRUE (line.contains (c.message)) << result.output;
    // These are the output names the table uses. A new row that writes to another name needs that
    // name added here, or a left-over file would go unnoticed.
    for (const auto* output : { "out.wav", "out.mp3", "out.ogg", "out.aiff", "outdir" })
        EXPECT_FALSE (file (output).exists()) << output << ": an error must leave no output behind";
}

// The lambda puts the row's name where gtest would put an index, giving names such as
// CommandLine/RenderToolErrors.OneErrorLineAndStatusOne/MissingInput that can be filtered for.
INSTANTIATE_TEST_SUITE_P (CommandLine, RenderToolErrors, ::testing::ValuesIn (errorCases),
                          [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
struct TransparentCase
{
    const char* name;
    int channels;
    double sampleRate;
    int bits; // 32: float
    // Added after the arguments the test itself passes, to vary block size and lookahead.
    std::vector<const char*> args;
};

// Does for this table what the overload for ErrorCase does: failures show the case by name.
void PrintTo (const TransparentCase& c, std::ostream* os) { *os << c.name; }

class RenderToolTransparent : public RenderTool, public ::testing::WithParamInterface<TransparentCase> {};

// With mix at 0 velmora passes its input through untouched, so the output must be the
// input sample for sample: the same format and length, no lookahead delay left over, no
// rounding of integer samples, no sidechain audio mixed in.
TEST_P (RenderToolTransparent, MixZeroGivesBackTheInput)
{
    const auto& c = GetParam();
    constexpr int length = 10007; // not a whole number of blocks
    writeWav (file ("in.wav"), noise (c.channels, length, 7), c.sampleRate, c.bits);
    // Mono, 16-bit and only 10007 / 2 = 5003 samples long, so it runs out half-way through the
    // render. The output's length and format must follow the input and not this file.
    writeWav (file ("side.wav"), noise (1, length / 2, 8), c.sampleRate, 16);

    std::vector<const char*> args { "@in.wav", "-o", "@out.wav", "-q", "--set", "mix=0", "--sidechain", "@side.wav" };
    args.insert (args.end(), c.args.begin(), c.args.end());
    const auto result = run (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The output is compared with the input file read back, not with the noise it was made from:
    // writing to 8 or 16 bits already rounds the noise, and that rounding isn't the tool's.
    const auto in = readWav (file ("in.wav"));
    const auto out = readWav (file ("out.wav"));
    ASSERT_TRUE (in && out);
    EXPECT_EQ (out->sampleRate, in->sampleRate);
    EXPECT_EQ (out->bitsPerSample, in->bitsPerSample);
    EXPECT_EQ (out->isFloat, in->isFloat);
    // Asserted before the samples are compared, because firstDifference would pass over a channel
    // that only one side has.
    ASSERT_EQ (out->audio.getNumChannels(), c.channels);
    ASSERT_EQ (out->audio.getNumSamples(), length);
    EXPECT_EQ (firstDifference (in->audio, out->audio), -1);
}

// The rows vary the sample format, the channel count and how the render is cut into blocks. At
// 48000 Hz a lookahead of 5 ms is 240 samples, and 12 ms is 576 samples or nine blocks of 64, so
// the delay to be made up spans several whole blocks. Blocks of 100 leave a last one of 7 samples
// out of 10007.
const TransparentCase transparentCases[] {
    { "Stereo16Bit",                  2, 48000.0, 16, {} },
    { "Mono24Bit44k",                 1, 44100.0, 24, { "--block", "100" } },
    { "Stereo8Bit",                   2, 48000.0,  8, {} },
    { "Lookahead5ms",                 2, 48000.0, 24, { "--set", "lookahead=5" } },
    { "LookaheadLongerThanABlock",    1, 48000.0, 32, { "--set", "lookahead=12", "--block", "64" } },
};

INSTANTIATE_TEST_SUITE_P (Formats, RenderToolTransparent, ::testing::ValuesIn (transparentCases),
                          [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
TEST_F (RenderTool, DemoWritesTheProcessedAndDryLoopsAndTheGainPicture)
{
    // With no input file the tool renders its built-in demo loop. Besides the named output it
    // writes the unprocessed loop under the same name with "-dry" added, and later tests use that
    // file as their reference.
    const auto result = run ({ "-q", "-o", "@demo.wav", "--gain-png", "@demo-gain.png" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.isEmpty()) << "--quiet: " << result.output;

    const auto wet = readWav (file ("demo.wav"));
    const auto dry = readWav (file ("demo-dry.wav"));
    ASSERT_TRUE (wet && dry);
    for (const auto* loop : { &*wet, &*dry })
    {
        EXPECT_EQ (loop->sampleRate, 48000.0);
        EXPECT_TRUE (loop->isFloat);
        EXPECT_EQ (loop->audio.getNumChannels(), 2);
        // Eight seconds, the length of the demo when --length isn't given.
        EXPECT_EQ (loop->audio.getNumSamples(), 8 * 48000);
    }
    // Shows that the dry loop has real signal in it; otherwise the comparison below could be met
    // by a silent file.
    EXPECT_GT (dry->audio.getMagnitude (0, dry->audio.getNumSamples()), 0.5f);
    EXPECT_NE (firstDifference (wet->audio, dry->audio), -1) << "the demo must come out pumped";

    const auto picture = juce::ImageFileFormat::loadFrom (file ("demo-gain.png"));
    EXPECT_EQ (picture.getWidth(), 1600);
    EXPECT_EQ (picture.getHeight(), 640);
}

// The gain picture marks every trigger with an orange tick at the top of the gain: the demo's
// kick on every beat (half a second, 185 of the 1480 columns of four seconds apart) fires once
// per kick with a hold-off longer than the kick; a focus on the highs hears no kick, and SYNC
// has no triggers.
TEST_F (RenderTool, GainPictureMarksEachTrigger)
{
    struct Case
    {
        // Also names the case's picture, so the pictures of the three cases don't overwrite each
        // other.
        const char* name;
        std::vector<const char*> settings;
        // Counted from the left edge of the plot, not of the image.
        std::vector<int> tickColumns;
    };
    // Four seconds over 1480 columns is 370 columns a second, so kicks half a second apart stand
    // 185 columns apart and the eighth is at 7 * 185 = 1295. The empty lists matter as much: they
    // show that ticks come from triggers and not from the beat.
    const Case cases[] {
        { "sync", {}, {} },
        { "kicks", { "--set", "trigger=AUDIO", "--set", "holdoff=120" }, { 0, 185, 370, 555, 740, 925, 1110, 1295 } },
        { "highs", { "--set", "trigger=AUDIO", "--set", "focus=Highs", "--set", "holdoff=120" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = juce::String (c.name) + ".png";
        // The list ends with --gain-png, so the picture's path has to be the next thing added,
        // ahead of the case's settings.
        std::vector<const char*> args { "-q", "--length", "4", "-o", "@out.wav", "--gain-png" };
        // args holds bare pointers, so the string needs a name of its own that lives until run has
        // returned.
        const auto picturePath = file (picture).getFullPathName();
        args.push_back (picturePath.toRawUTF8());
        args.insert (args.end(), c.settings.begin(), c.settings.end());
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto image = juce::ImageFileFormat::loadFrom (file (picture));
        ASSERT_TRUE (image.isValid());
        std::vector<int> ticks; // the first plot column of each run of tick columns
        // Two rows below the top edge of the gain area, a row that crosses the ticks.
        const int y = GainPlot::gainTop + 2;
        // A tick may be several columns wide, so a column counts only if its left neighbour has
        // another colour. At x = 0 that neighbour is outside the image, where getPixelAt returns a
        // transparent colour, so the edge needs no special case.
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == GainPlot::triggerColour && image.getPixelAt (x - 1, y).getARGB() != GainPlot::triggerColour)
                ticks.push_back (x - GainPlot::plotLeft);
        EXPECT_EQ (ticks, c.tickColumns);
    }
}

TEST_F (RenderTool, ChoicesByLabelAndByIndexRenderAlike)
{
    // The two runs name the same settings in two ways: Drop is index 2 of curve, and 1/8 is index
    // 1 of rate. Reordering either list of choices in the tool breaks this test.
    ASSERT_EQ (run ({ "-q", "--length", "1", "-o", "@label.wav", "--set", "curve=Drop", "--set", "rate=1/8" }).exitCode, 0);
    ASSERT_EQ (run ({ "-q", "--length", "1", "-o", "@index.wav", "--set", "curve=2", "--set", "rate=1" }).exitCode, 0);
    // A run without the settings, needed because the other two would also match if the tool
    // ignored --set altogether.
    ASSERT_EQ (run ({ "-q", "--length", "1", "-o", "@default.wav" }).exitCode, 0);

    const auto byLabel = readWav (file ("label.wav"));
    const auto byIndex = readWav (file ("index.wav"));
    const auto byDefault = readWav (file ("default.wav"));
    ASSERT_TRUE (byLabel && byIndex && byDefault);
    EXPECT_EQ (firstDifference (byLabel->audio, byIndex->audio), -1);
    EXPECT_NE (firstDifference (byLabel->audio, byDefault->audio), -1) << "the settings must take effect";
}

// A program chosen by name or number renders alike, and a saved state brings back exactly
// that setting (gate included) for the next batch.
TEST_F (RenderTool, ProgramsAndSavedStatesRenderAlike)
{
    // This one run both renders the program and saves its state; the third run below then gets its
    // settings from that file alone.
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@byname.wav", "--program", "trance gate 1/8", "--save-state", "@gate.state" }).exitCode, 0);
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@bynumber.wav", "--program", "5" }).exitCode, 0);
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@restored.wav", "--state", "@gate.state" }).exitCode, 0);
    // The default sound as a control: equal renders prove something only if the program changes
    // the audio at all.
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@classic.wav" }).exitCode, 0);
    ASSERT_TRUE (file ("gate.state").getSize() > 8);

    const auto byName = readWav (file ("byname.wav"));
    const auto byNumber = readWav (file ("bynumber.wav"));
    const auto restored = readWav (file ("restored.wav"));
    const auto classic = readWav (file ("classic.wav"));
    ASSERT_TRUE (byName && byNumber && restored && classic);
    EXPECT_EQ (firstDifference (byName->audio, byNumber->audio), -1);
    EXPECT_EQ (firstDifference (byName->audio, restored->audio), -1);
    EXPECT_NE (firstDifference (byName->audio, classic->audio), -1) << "the gate must take effect";

    // --set still wins over the state it starts from.
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@changed.wav", "--state", "@gate.state", "--set", "mix=0" }).exitCode, 0);
    const auto changed = readWav (file ("changed.wav"));
    // With mix at 0 the processed demo equals the dry one that is written beside it. The saved
    // gate would make them differ, so equality means --set was applied after the state was loaded.
    const auto dry = readWav (file ("changed-dry.wav"));
    ASSERT_TRUE (changed && dry);
    EXPECT_EQ (firstDifference (changed->audio, dry->audio), -1);
}

// One note a quarter note in, in a file whose own tempo is 90 bpm: at --bpm 120 it lands
// 0.5 s in, part-way through a block, and velmora stays at unity gain until then.
TEST_F (RenderTool, MidiNotesArriveAtTheirSampleAtTheRenderTempo)
{
    // A steady level has no features of its own, so the first sample that differs from it in the
    // output is the first one where the gain moved.
    juce::AudioBuffer<float> level (1, 48000);
    juce::FloatVectorOperations::fill (level.getWritePointer (0), 0.5f, level.getNumSamples());
    // 32-bit float keeps 0.5 exact and the output in the same format, which the exact comparison
    // below needs.
    writeWav (file ("level.wav"), level, 48000.0, 32);

    juce::MidiMessageSequence track;
    // MIDI tempo is given in microseconds a quarter note: 60000000 / 90 = 666666. If the tool
    // followed it, the note would come at about sample 32000 instead of 24000, so the two tempos
    // can be told apart.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / 90), 0.0);
    // Event times are in ticks. With the 960 ticks to a quarter note set below, 960.0 is one
    // quarter note in.
    track.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (100)), 960.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 36), 1200.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        // The inner block closes the stream, and so flushes it, before the tool opens the file.
        juce::FileOutputStream stream (file ("kick.mid"));
        ASSERT_TRUE (midi.writeTo (stream));
    }

    const auto result = run ({ "@level.wav", "-q", "--midi", "@kick.mid", "--set", "trigger=MIDI", "--bpm", "120",
                               "-o", "@out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto out = readWav (file ("out.wav"));
    ASSERT_TRUE (out);
    // One quarter note at 120 bpm is 0.5 s, which is sample 24000 at 48000 Hz. An exact match
    // rules out both an early gain change and a note moved to the edge of a block.
    EXPECT_EQ (firstDifference (level, out->audio), 24000);
}

// A pattern given a curve plays it once chosen, by --set or by a note of the pattern octave in
// --midi; the picture marks the switch at the bottom of the gain, where the switch point puts
// it. The two-second demo at 120 bpm, 1/4 cycles: a note at 0.75 s switches there at once, or
// at the cycle start 0.25 s later, 555 or 740 of the 1480 columns in.
TEST_F (RenderTool, PatternsGetCurvesAndSwitchByParameterAndByNote)
{
    ASSERT_TRUE (file ("gate.json").replaceWithText (R"({"interp": "step", "nodes": [[0, 0], [0.5, 1], [0.75, 0]]})"));
    // Renders two seconds of the demo with the given extra options and returns the audio. args is
    // taken by value because the common options are added to it. The pointers in it must stay
    // valid for the whole call, which is why callers keep the strings they build in named
    // variables.
    const auto render = [this] (const char* name, std::vector<const char*> args)
    {
        const auto path = file (juce::String (name) + ".wav").getFullPathName();
        // "-o" comes last here because the output path is added right after it.
        args.insert (args.end(), { "-q", "--length", "2", "-o" });
        args.push_back (path.toRawUTF8());
        const auto result = run (args);
        // EXPECT_ and not ASSERT_, which needs a function returning void. A failed run is recorded
        // and the lambda goes on; when no file can be read it returns an empty buffer, which
        // doesn't match a real render.
        EXPECT_EQ (result.exitCode, 0) << name << ": " << result.output;
        auto wav = readWav (juce::File (path));
        return wav ? wav->audio : juce::AudioBuffer<float>();
    };

    const auto classic = render ("classic", {});
    // Drop is reached in two ways, as the curve setting and as the shape of pattern 3 once that is
    // chosen. The lower-case "drop" also shows that case doesn't matter in a shape's name.
    EXPECT_EQ (firstDifference (render ("drop", { "--set", "curve=Drop" }), render ("third", { "--pattern", "3=drop", "--set", "pattern=3" })), -1);
    EXPECT_EQ (firstDifference (classic, render ("unchosen", { "--pattern", "3=Drop" })), -1) << "pattern 1 still plays";
    // Both sides start from the same program, so the only thing compared is how the Drop curve
    // gets in.
    EXPECT_EQ (firstDifference (render ("program", { "--program", "Long Pump", "--pattern", "5=Drop", "--set", "pattern=5" }),
                                render ("drop-long", { "--program", "Long Pump", "--set", "curve=Drop" })), -1)
        << "a pattern chosen after a program plays";
    EXPECT_NE (firstDifference (classic, render ("gate", { "--pattern", "1=@gate.json" })), -1);

    juce::MidiMessageSequence track;
    // Tick 1440 is one and a half quarter notes, and at 0.5 s each that makes 0.75 s, or sample
    // 36000.
    track.addEvent (juce::MidiMessage::noteOn (1, 1, static_cast<juce::uint8> (100)), 1440.0); // C#-1: pattern 2, 0.75 s in
    track.addEvent (juce::MidiMessage::noteOff (1, 1), 1500.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        juce::FileOutputStream stream (file ("switch.mid"));
        ASSERT_TRUE (midi.writeTo (stream));
    }

    struct Case
    {
        // Serves three times: as the value of patternswitch, as the name of the render and as the
        // name of the picture.
        const char* switchPoint;
        // The earliest sample at which the audio may depart from pattern 1's render.
        int sample;
        // The same moment in the picture: sample 36000 of 96000 is 0.375 of the way, and 0.375 *
        // 1480 = 555.
        int column;
    };
    // A cycle of a quarter note is 24000 samples at 120 bpm, so the note at 36000 falls in the
    // middle of one. Now switches there, while Cycle waits for the next start at 48000.
    for (const auto& c : { Case { "Now", 36000, 555 }, Case { "Cycle", 48000, 740 } })
    {
        SCOPED_TRACE (c.switchPoint);
        const auto png = file (juce::String (c.switchPoint) + ".png").getFullPathName();
        const auto setting = juce::String ("patternswitch=") + c.switchPoint;
        const auto switched = render (c.switchPoint, { "--pattern", "2=Notch", "--midi", "@switch.mid", "--set", setting.toRawUTF8(),
                                                       "--gain-png", png.toRawUTF8() });
        // Up to the switch the render is pattern 1's; from it on the smoothed gain heads for
        // the new curve, whose first value may be the old one's.
        const int changed = firstDifference (classic, switched);
        // The lower bound is strict: a difference before the switch point would mean the new
        // pattern was heard too soon.
        EXPECT_GE (changed, c.sample);
        // 48 samples are 1 ms at 48000 Hz, the room left for the smoothed gain to move away from
        // the old curve.
        EXPECT_LT (changed, c.sample + 48);

        const auto image = juce::ImageFileFormat::loadFrom (juce::File (png));
        ASSERT_TRUE (image.isValid());
        std::vector<int> ticks;
        // Near the bottom edge this time, where switches are marked, while
        // GainPictureMarksEachTrigger looks near the top.
        const int y = GainPlot::gainBottom - 2;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == GainPlot::switchColour && image.getPixelAt (x - 1, y).getARGB() != GainPlot::switchColour)
                ticks.push_back (x - GainPlot::plotLeft);
        // The whole list is compared, so a second switch mark anywhere in the picture fails the
        // test as well.
        EXPECT_EQ (ticks, std::vector<int> { c.column });
    }
}

//==============================================================================
struct FormatCase
{
    const char* name;
    // The extension should agree with inputFormat, which alone decides what writeSoundFile puts in
    // the file.
    const char* input;
    int inputFormat;
    const char* output;
    int outputFormat;  // as libsndfile reports the output
    float tolerance;   // 0: sample for sample the input as decoded
};

// Keeps gtest from printing a failing row as bytes, as for the other tables.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

class RenderToolFormats : public RenderTool, public ::testing::WithParamInterface<FormatCase> {};

// A tone per channel, at levels apart, so a lost or swapped channel shows.
juce::AudioBuffer<float> tones (int channels, int samples, double sampleRate)
{
    juce::AudioBuffer<float> audio (channels, samples);
    // Channel 0 is 440 Hz at level 0.5 and channel 1 is 660 Hz at 0.25. Their RMS levels, about
    // 0.354 and 0.177, lie far enough apart that a swap fails the RMS check with its margin of
    // 0.02.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            audio.setSample (c, i, (c == 0 ? 0.5f : 0.25f) * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 220.0 * c) * i / sampleRate)));
    return audio;
}

// With mix at 0 the output is the input as decoded, in the output's format: the whole length,
// every channel, the sample rate, and the bit depth the output keeps.
TEST_P (RenderToolFormats, MixZeroWritesTheDecodedInput)
{
    const auto& c = GetParam();
    const double sampleRate = 44100.0;
    const auto original = tones (2, 30000, sampleRate);
    ASSERT_TRUE (writeSoundFile (file (c.input), original, sampleRate, c.inputFormat));

    // The strings made inside this call live until the full expression ends, so their raw pointers
    // stay valid while the tool runs.
    const auto result = run ({ ("@" + juce::String (c.input)).toRawUTF8(), "-q", "--set", "mix=0", "-o",
                               ("@" + juce::String (c.output)).toRawUTF8() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // Ogg Vorbis and MP3 lose detail when the input is written, so the output is held against the
    // input as decoded and not against the tones it was made from.
    const auto decoded = readSoundFile (file (c.input));
    const auto written = readSoundFile (file (c.output));
    ASSERT_TRUE (decoded && written);
    EXPECT_EQ (written->format, c.outputFormat) << std::hex << written->format;
    EXPECT_EQ (written->sampleRate, sampleRate);
    ASSERT_EQ (written->audio.getNumChannels(), 2);
    // The sample loops below index both buffers with the decoded length, so a mismatch has to stop
    // the test here.
    ASSERT_EQ (written->audio.getNumSamples(), decoded->audio.getNumSamples());
    // The largest deviation over all samples of both channels; taking the maximum reports one
    // number where a check of each sample could print thousands of failures.
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < decoded->audio.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (written->audio.getSample (ch, i) - decoded->audio.getSample (ch, i)));
    EXPECT_LE (worst, c.tolerance);

    // The file holds the tones, not some other decoding of it.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (written->audio.getRMSLevel (ch, 0, written->audio.getNumSamples()), original.getRMSLevel (ch, 0, original.getNumSamples()), 0.02)
            << "channel " << ch;
}

// The size of one step of a 24-bit sample, 1 / 8388608 or about 0.00000012: the most that rounding
// a float into 24-bit FLAC may change it here.
constexpr float oneStepAt24Bits = 1.0f / (1 << 23);

// The third and fifth columns say what should happen to the bit depth. 16 and 24 bits are kept
// from one format to the other. Sources that decode to floats stay float in WAV, but go to 24 bits
// in FLAC, which has no float samples, and only those rows get a tolerance. "out.FLAC" checks that
// the case of the extension doesn't matter.
const FormatCase formatCases[] {
    { "Flac16ToFlac",     "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.0f },
    { "Flac24ToWav",      "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "out.wav",  SF_FORMAT_WAV | SF_FORMAT_PCM_24,  0.0f },
    { "Wav16ToFlac",      "in.wav",  SF_FORMAT_WAV | SF_FORMAT_PCM_16,  "out.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.0f },
    { "FloatWavToFlac",   "in.wav",  SF_FORMAT_WAV | SF_FORMAT_FLOAT,   "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, oneStepAt24Bits },
    { "OggVorbisToWav",   "in.ogg",  SF_FORMAT_OGG | SF_FORMAT_VORBIS,  "out.wav",  SF_FORMAT_WAV | SF_FORMAT_FLOAT,   0.0f },
    { "Mp3ToFlac",        "in.mp3",  SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, oneStepAt24Bits },
};

INSTANTIATE_TEST_SUITE_P (RoundTrip, RenderToolFormats, ::testing::ValuesIn (formatCases),
                          [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
// A batch renders each good file as a render of its own would, whatever its format, and
// names each output after its input; a damaged file and a missing one fail on their own
// lines, leave nothing behind, and make the exit status 1.
TEST_F (RenderTool, BatchWritesTheGoodFilesAndReportsTheBadOnes)
{
    ASSERT_TRUE (file ("in").createDirectory());
    // The three good inputs differ in format, sample rate or channel count, so settings carried
    // over from one file to the next would show in the comparison at the end.
    writeWav (file ("in/a.wav"), noise (2, 30000, 11), 48000.0, 24);
    ASSERT_TRUE (writeSoundFile (file ("in/b.flac"), noise (1, 20000, 12), 44100.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE (writeSoundFile (file ("in/c.ogg"), tones (2, 25000, 48000.0), 48000.0, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    ASSERT_TRUE (writeSoundFile (file ("in/bad.flac"), noise (2, 48000, 13), 48000.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE (cutShort (file ("in/bad.flac"), file ("in/bad.flac").getSize() / 2));

    // Shared by the batch and the single renders below; the comparison holds only as long as both
    // use the same settings.
    const std::vector<const char*> settings { "--bpm", "100", "--set", "rate=1/8", "--set", "curve=Drop" };
    auto args = settings;
    // The bad files stand between good ones, so the test also shows that the batch goes on after a
    // failure.
    args.insert (args.end(), { "@in/a.wav", "@in/bad.flac", "@in/b.flac", "@in/missing.wav", "@in/c.ogg",
                               "-O", "@out", "--gain-png", "@pictures" });
    const auto result = run (args);
    EXPECT_EQ (result.exitCode, 1) << result.output;

    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    // One line for each of the five inputs and one summary at the end. Trimming the output first
    // keeps its last newline from adding an empty line to the count.
    EXPECT_EQ (lines.size(), 6) << result.output;
    // Finds the line about an input by its file name between a slash and a space or colon, so
    // "b.flac" isn't taken for the end of some longer name. If there is no such line the empty
    // string comes back, and the checks on it fail.
    const auto lineFor = [&lines] (const juce::String& input)
    {
        for (const auto& line : lines)
            if (line.contains ("/" + input + " ") || line.contains ("/" + input + ":"))
                return line;
        return juce::String();
    };
    EXPECT_TRUE (lineFor ("a.wav").contains ("out/a.wav: ok")) << result.output;
    EXPECT_TRUE (lineFor ("b.flac").contains ("out/b.flac: ok")) << result.output;
    // An Ogg Vorbis input comes out as WAV, since the tool writes no Ogg, while the WAV and FLAC
    // inputs keep their extension.
    EXPECT_TRUE (lineFor ("c.ogg").contains ("out/c.wav: ok")) << result.output;
    EXPECT_TRUE (lineFor ("bad.flac").contains (": error: ") && lineFor ("bad.flac").contains ("is damaged")) << result.output;
    EXPECT_TRUE (lineFor ("missing.wav").contains (": error: ") && lineFor ("missing.wav").contains ("no such file")) << result.output;
    EXPECT_TRUE (lines[lines.size() - 1].contains ("2 of 5 files failed")) << result.output;

    // Exactly three, so neither bad input left a partial or empty file behind.
    EXPECT_EQ (file ("out").findChildFiles (juce::File::findFiles, false).size(), 3);
    EXPECT_EQ (file ("pictures").findChildFiles (juce::File::findFiles, false).size(), 3);
    for (const auto* name : { "a", "b", "c" })
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file ("pictures").getChildFile (juce::String (name) + ".png")).isValid()) << name;

    // Each output is what rendering its input alone gives.
    for (const auto& [input, output] : { std::pair { "in/a.wav", "out/a.wav" }, std::pair { "in/b.flac", "out/b.flac" },
                                         std::pair { "in/c.ogg", "out/c.wav" } })
    {
        SCOPED_TRACE (input);
        // The single render gets the extension of the batch's output because that is what chooses
        // its format. Two of the rows use alone.wav in turn, each reading it back before the next
        // one writes it.
        const auto alone = file ("alone" + juce::File (output).getFileExtension());
        auto single = settings;
        // Named variables again, because single stores only pointers into these strings.
        const auto inputPath = file (input).getFullPathName();
        const auto alonePath = alone.getFullPathName();
        single.insert (single.end(), { inputPath.toRawUTF8(), "-q", "-o", alonePath.toRawUTF8() });
        ASSERT_EQ (run (single).exitCode, 0);
        const auto batch = readSoundFile (file (output));
        const auto reference = readSoundFile (alone);
        ASSERT_TRUE (batch && reference);
        // Checked apart from the samples, which could be equal in files of different bit depth.
        EXPECT_EQ (batch->format, reference->format);
        EXPECT_EQ (firstDifference (batch->audio, reference->audio), -1);
    }

    // Quiet, only the errors are left.
    const auto quiet = run ({ "-q", "@in/a.wav", "@in/bad.flac", "-O", "@out2" });
    EXPECT_EQ (quiet.exitCode, 1);
    const auto quietLines = juce::StringArray::fromLines (quiet.output.trimEnd());
    // The "ok" line for a.wav is gone, while the error still comes first.
    ASSERT_EQ (quietLines.size(), 2) << quiet.output;
    EXPECT_TRUE (quietLines[0].contains ("bad.flac: error: ")) << quiet.output;
    // --quiet changes what is printed, not what is written, and the good file is rendered although
    // another one failed.
    EXPECT_TRUE (file ("out2/a.wav").existsAsFile());
}

//==============================================================================
// Where the Classic curve's cycles start over a steady input, at the least smoothing. The
// curve only ever rises within a cycle, and its table blends its last entry into its first
// over the cycle's last 1/2048: a cycle starts that much after the first sample of a fall
// (the first two samples aside, where the smoothing leaves its start at unity gain).
std::vector<double> cycleStarts (const juce::AudioBuffer<float>& out, double samplesPerCycle)
{
    std::vector<double> starts;
    const auto falls = [&] (int i) { return out.getSample (0, i) < out.getSample (0, i - 1); };
    for (int i = 2; i < out.getNumSamples(); ++i)
        if (falls (i) && ! falls (i - 1))
            starts.push_back (i + samplesPerCycle / 2048.0 - 0.5); // the fall's sample is the first past that point
    return starts;
}

// Every cycle of the Cycle control, straight, triplet and dotted, at two tempi in 4/4 and 7/8,
// rendered from a quarter of a beat into the song over a whole cycle and then some: each
// cycle starts within a sample of where the transport puts a multiple of its length (bars
// counting from the song's start), also the one 8 bars in.
TEST_F (RenderTool, EveryCycleStartsWhereTheTransportSays)
{
    const char* cycles[] { "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2 Bars", "4 Bars", "8 Bars" };
    const double notes[] { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
    const char* modifiers[] { "Straight", "Triplet", "Dotted" };
    const double factors[] { 1.0, 2.0 / 3.0, 1.5 };
    struct Metre { const char* text; double barQuarters; };
    constexpr double sampleRate = 48000.0, startPpq = 0.25;
    constexpr float level = 0.5f;
    for (const double bpm : { 120.0, 93.75 })
        for (const auto metre : { Metre { "4/4", 4.0 }, Metre { "7/8", 3.5 } })
            for (int c = 0; c < 11; ++c)
                for (int m = 0; m < 3; ++m)
                {
                    const juce::String name = juce::String (bpm) + " bpm " + metre.text + " " + cycles[c] + " " + modifiers[m];
                    SCOPED_TRACE (name);
                    const double quarters = factors[m] * (c < 8 ? notes[c] : metre.barQuarters * (c == 8 ? 2 : c == 9 ? 4 : 8));
                    const double samplesPerQuarter = 60.0 / bpm * sampleRate;
                    const double lengthQuarters = std::max (1.25 * quarters, metre.barQuarters);
                    juce::AudioBuffer<float> steady (1, static_cast<int> (lengthQuarters * samplesPerQuarter));
                    juce::FloatVectorOperations::fill (steady.getWritePointer (0), level, steady.getNumSamples());
                    ASSERT_TRUE (file ("steady.wav").deleteFile());
                    writeWav (file ("steady.wav"), steady, sampleRate, 32);

                    const auto cycle = juce::String ("cycle=") + cycles[c], modifier = juce::String ("ratemod=") + modifiers[m];
                    const auto tempo = juce::String (bpm);
                    const auto result = run ({ "@steady.wav", "-q", "-o", "@out.wav", "--bpm", tempo.toRawUTF8(), "--time-sig", metre.text,
                                               "--start-ppq", "0.25", "--set", "smooth=0", "--set", cycle.toRawUTF8(), "--set",
                                               modifier.toRawUTF8() });
                    ASSERT_EQ (result.exitCode, 0) << result.output;
                    const auto out = readWav (file ("out.wav"));
                    ASSERT_TRUE (out);

                    std::vector<double> expected;
                    for (double k = std::floor (startPpq / quarters) + 1.0; k * quarters < startPpq + lengthQuarters; k += 1.0)
                        expected.push_back ((k * quarters - startPpq) * samplesPerQuarter);
                    // A start at the file's end may or may not show.
                    const double samplesPerCycle = quarters * samplesPerQuarter;
                    while (! expected.empty() && expected.back() > steady.getNumSamples() - 2)
                        expected.pop_back();
                    auto starts = cycleStarts (out->audio, samplesPerCycle);
                    while (! starts.empty() && starts.back() > steady.getNumSamples() - 2)
                        starts.pop_back();
                    ASSERT_EQ (starts.size(), expected.size()) << ::testing::PrintToString (starts);
                    for (size_t i = 0; i < starts.size(); ++i)
                        EXPECT_LE (std::abs (starts[i] - expected[i]), 1.0) << "cycle start " << i;
                }
}

// Rate Mode Hz runs freely from the render's first sample: stopped, playing, or playing from
// elsewhere in the song, the output is the same, a cycle every sample rate / Hz samples.
TEST_F (RenderTool, HzCyclesRunFreeOfTheTransport)
{
    constexpr float level = 0.5f;
    for (const double hz : { 0.05, 1.0, 100.0 })
    {
        SCOPED_TRACE (juce::String (hz) + " Hz");
        const int length = static_cast<int> (48000.0 / hz * 2.5);
        juce::AudioBuffer<float> steady (1, std::min (length, 48000 * 50));
        juce::FloatVectorOperations::fill (steady.getWritePointer (0), level, steady.getNumSamples());
        ASSERT_TRUE (file ("steady.wav").deleteFile());
        writeWav (file ("steady.wav"), steady, 48000.0, 32);
        const auto speed = "ratehz=" + juce::String (hz);

        std::optional<Wav> first;
        for (const std::vector<const char*>& transport : { std::vector<const char*> { "--stopped" }, std::vector<const char*> {},
                                                           std::vector<const char*> { "--start-ppq", "13.7", "--bpm", "87" } })
        {
            std::vector<const char*> args { "@steady.wav", "-q", "-o", "@out.wav", "--set", "smooth=0", "--set", "ratemode=Hz",
                                            "--set", speed.toRawUTF8() };
            args.insert (args.end(), transport.begin(), transport.end());
            const auto result = run (args);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            auto out = readWav (file ("out.wav"));
            ASSERT_TRUE (out);
            if (! first)
            {
                first = std::move (out);
                const auto starts = cycleStarts (first->audio, 48000.0 / hz);
                ASSERT_FALSE (starts.empty());
                for (size_t i = 0; i < starts.size(); ++i)
                    EXPECT_LE (std::abs (starts[i] - static_cast<double> (i + 1) * 48000.0 / hz), 1.0) << "cycle start " << i;
                continue;
            }
            EXPECT_EQ (firstDifference (first->audio, out->audio), -1);
        }
    }
}

//==============================================================================
// The bar and beat lines of the picture, found by their colours in the input's lane, which a
// silent input leaves empty. Four seconds make 1480 columns: 185 to a quarter at 120 bpm; a
// line between two columns lies on either.
TEST_F (RenderTool, PictureTimeAxisFollowsTheTransport)
{
    writeWav (file ("silence.wav"), juce::AudioBuffer<float> (1, 4 * 48000), 48000.0, 16);
    struct Case
    {
        const char* name;
        // Options that set tempo, metre, start position or a stopped transport; the rest of the
        // command line is the same for each case.
        std::vector<const char*> transport;
        std::vector<int> bars, beats; // plot columns
    };
    // A bar of 4/4 is 4 * 185 = 740 columns. In 6/8 the beat is an eighth, 92.5 columns, and six
    // of them make a bar of 555. Starting at quarter 2 leaves two quarters of the first bar, so
    // the next bar begins at 370. At 90 bpm a quarter is 1480 / 6 = 246.7 columns and a bar 986.7,
    // drawn at 987.
    const Case cases[] {
        { "4/4",      {},                         { 0, 740, 1480 },  { 185, 370, 555, 925, 1110, 1295 } },
        { "3/4",      { "--time-sig", "3/4" },    { 0, 555, 1110 },  { 185, 370, 740, 925, 1295, 1480 } },
        { "6/8",      { "--time-sig", "6/8" },    { 0, 555, 1110 },  { 92, 185, 278, 370, 462, 648, 740, 832, 925, 1018, 1202, 1295, 1388, 1480 } },
        { "mid-bar",  { "--start-ppq", "2" },     { 370, 1110 },     { 0, 185, 555, 740, 925, 1295, 1480 } },
        { "90 bpm",   { "--bpm", "90" },          { 0, 987 },        { 247, 493, 740, 1233, 1480 } },
        // Stopped: seconds, every half second labelled.
        { "stopped",  { "--stopped" },            { 0, 185, 370, 555, 740, 925, 1110, 1295, 1480 }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<const char*> args { "@silence.wav", "-q", "-o", "@out.wav", "--gain-png", "@axes.png" };
        args.insert (args.end(), c.transport.begin(), c.transport.end());
        ASSERT_EQ (run (args).exitCode, 0);
        const auto image = juce::ImageFileFormat::loadFrom (file ("axes.png"));
        ASSERT_TRUE (image.isValid());

        std::vector<int> bars, beats;
        const int y = GainPlot::inputTop + 5;
        // The scan reaches two columns beyond the plot on either side: a bar line at 0 has its
        // first column just left of the plot, and a line at the very end lies at 1480, one past
        // its last column.
        for (int x = GainPlot::plotLeft - 2; x <= GainPlot::plotLeft + GainPlot::plotWidth + 2; ++x)
        {
            const auto colour = image.getPixelAt (x, y).getARGB();
            // A bar line is two columns wide, its second column on the bar.
            if (colour == GainPlot::barColour && image.getPixelAt (x + 1, y).getARGB() == GainPlot::barColour)
                bars.push_back (x + 1 - GainPlot::plotLeft);
            // Beat lines are one column wide, so each column of this colour is taken as a line of
            // its own; a wider line would add extra entries and fail.
            if (colour == GainPlot::beatColour)
                beats.push_back (x - GainPlot::plotLeft);
        }
        EXPECT_EQ (bars, c.bars);
        EXPECT_EQ (beats, c.beats);
    }
}

// The gain trace sits on the dB scale the axis shows: for a steady input, the gain the
// output file carries (output over input) lies within each column's trace, read against the
// scale's tick marks; and the output's waveform is the input's scaled by that gain. The
// title's text is there, drawn without a display.
TEST_F (RenderTool, PictureGainScaleAndWaveformsMatchTheOutput)
{
    constexpr int length = 4 * 48000;
    juce::AudioBuffer<float> level (1, length);
    // With a constant input the output divided by 0.5 is the gain itself, at any sample and with
    // no zero crossings to avoid.
    juce::FloatVectorOperations::fill (level.getWritePointer (0), 0.5f, length);
    writeWav (file ("level.wav"), level, 48000.0, 32);
    ASSERT_EQ (run ({ "@level.wav", "-q", "-o", "@out.wav", "--gain-png", "@gain.png", "--set", "curve=Long" }).exitCode, 0);
    const auto out = readWav (file ("out.wav"));
    const auto image = juce::ImageFileFormat::loadFrom (file ("gain.png"));
    ASSERT_TRUE (out && image.isValid());

    // The scale's ticks left of the plot: one every 6 dB from 0 dB down, the 0 dB one doubled.
    std::vector<int> ticks;
    // Looks down one column left of the plot and notes the first row of each run of ink, so the
    // doubled tick at 0 dB counts once, by its upper row.
    for (int y = GainPlot::gainTop; y < GainPlot::gainBottom; ++y)
        if (image.getPixelAt (GainPlot::plotLeft - 4, y).getARGB() == GainPlot::inkColour
            && image.getPixelAt (GainPlot::plotLeft - 4, y - 1).getARGB() != GainPlot::inkColour)
            ticks.push_back (y);
    // Ticks 0 to 6 stand for 0 to -36 dB. The assertion guards the indexing below.
    ASSERT_GE (ticks.size(), 7u);
    // The mean of six steps, which evens out the rounding of single ticks to whole rows.
    const double pixelsPer6Db = (ticks[6] - ticks[0]) / 6.0;
    for (size_t i = 1; i < 7; ++i)
        EXPECT_NEAR (ticks[i] - ticks[i - 1], pixelsPer6Db, 1.0) << "the scale's steps are even";
    const double zeroDbY = ticks[0] + 0.5; // the middle of the doubled tick

    const auto gainAt = [&] (int sample) { return out->audio.getSample (0, sample) / 0.5f; };
    // Counts the columns that were really compared, so the test can't pass by skipping them all.
    int checked = 0;
    // A stride of 37 samples the plot at different phases of the gain cycle without checking each
    // column.
    for (int column = 3; column < GainPlot::plotWidth; column += 37)
    {
        SCOPED_TRACE ("column " + std::to_string (column));
        const int x = GainPlot::plotLeft + column;
        // The sample at the centre of the column: for column 40, 40.5 * 192000 / 1480 gives 5254.
        const int sample = static_cast<int> ((column + 0.5) * length / GainPlot::plotWidth);
        const float gain = gainAt (sample);
        // The floor of 1.0e-6 keeps log10 away from zero; a gain of 0 reads as -120 dB and is then
        // skipped.
        const double db = 20.0 * std::log10 (std::max (gain, 1.0e-6f));
        if (db < -34.0)
            continue; // at the floor
        // Rows count downwards, so a gain below 0 dB gives a larger y: -12 dB lies two tick steps
        // under the 0 dB mark.
        const double expectedY = zeroDbY - db / 6.0 * pixelsPer6Db;

        int top = -1, bottom = -1;
        // Starts below the strip where trigger ticks are drawn, as their colour could cover the
        // trace there.
        for (int y = GainPlot::gainTop + GainPlot::tickHeight; y < GainPlot::gainBottom; ++y)
            if (image.getPixelAt (x, y).getARGB() == GainPlot::gainColour)
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
        ASSERT_GE (top, 0) << "no trace";
        // A column covers about 130 samples, so where the gain moves its trace is a vertical run
        // of pixels and not a point. The gain at the centre has to fall within that run, give or
        // take two rows.
        EXPECT_GE (expectedY, top - 2.0);
        EXPECT_LE (expectedY, bottom + 2.0);

        // The waveforms: a steady level draws one row each, its distance from the lane's
        // middle in proportion to the level.
        const auto rowIn = [&] (int laneTop, juce::uint32 colour)
        {
            for (int y = laneTop; y < laneTop + GainPlot::waveHeight; ++y)
                if (image.getPixelAt (x, y).getARGB() == colour)
                    return y;
            return -1;
        };
        // The zero line of a lane, halfway down; both lanes have the same height, so one value
        // serves for both.
        const double middle = GainPlot::waveHeight / 2.0;
        const int inputRow = rowIn (GainPlot::inputTop, 0xff9aa0a6);
        const int outputRow = rowIn (GainPlot::outputTop, GainPlot::gainColour);
        ASSERT_GE (inputRow, 0);
        ASSERT_GE (outputRow, 0);
        // The ratio of two row distances is meaningful only when the output is loud enough to
        // stand clear of the middle and the gain barely moves across the column. The columns
        // checked begin at sample 454, so sample - 200 stays inside the buffer, and so does sample
        // + 200 at the last one.
        if (db > -12.0 && std::abs (gainAt (sample - 200) - gainAt (sample + 200)) < 0.05f)
        {
            // The distance of each trace from its lane's middle stands for its level, so their
            // quotient is the gain: at a gain of 0.5 the output's row is half as far out as the
            // input's. The margin of 0.08 allows for whole rows.
            EXPECT_NEAR ((GainPlot::outputTop + middle - outputRow) / (GainPlot::inputTop + middle - inputRow), gain, 0.08);
        }
        ++checked;
    }
    EXPECT_GT (checked, 10);

    // Counts dark pixels in the strip above the gain plot. The test reads no words, it only shows
    // that a fair amount of text was drawn there.
    int ink = 0;
    for (int y = 0; y < GainPlot::gainTop - 8; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT (ink, 500) << "the title has no text";
}

//==============================================================================
// Progress shows on a terminal, for a render long enough to want it, and for a batch; not
// in a pipe or a log, and not with --quiet. The summary lines are there either way.
TEST_F (RenderTool, ProgressShowsOnlyOnATerminal)
{
    writeWav (file ("short.wav"), noise (2, 4800, 21), 48000.0, 16);
    struct Case
    {
        const char* name;
        // Picks the launcher: runOnTerminal gives the tool a terminal, runTool a pipe.
        bool terminal;
        std::vector<const char*> args;
        const char* progress; // expected in the output, or nullptr for no progress at all
        // Whether any line with the tool's name in front is expected; with --quiet there should be
        // none.
        bool summary;
    };
    // The same 25-second render runs on a terminal, in a pipe and with --quiet, so only those
    // conditions can account for the difference. The two-second render is too short for progress,
    // while the batch shows it even for a single file of 0.1 s.
    const Case cases[] {
        { "long render",        true,  { "--length", "25", "-o", "@long.wav" },           "velmora-render: 50 %", true },
        { "long render, piped", false, { "--length", "25", "-o", "@long.wav" },           nullptr, true },
        { "long render, quiet", true,  { "--length", "25", "-o", "@long.wav", "-q" },     nullptr, false },
        { "short render",       true,  { "--length", "2", "-o", "@short-demo.wav" },      nullptr, true },
        { "batch",              true,  { "@short.wav", "-O", "@batch" },                  "velmora-render: 1 of 1 files done, 100 %", true },
        { "batch, piped",       false, { "@short.wav", "-O", "@batch" },                  nullptr, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args;
        // RenderTool::run calls runTool directly, so the "@" names are resolved here before either
        // launcher gets them. Only a leading "@" is handled, which is all these cases use.
        for (const juce::String arg : c.args)
            args.add (arg.startsWithChar ('@') ? file (arg.substring (1)).getFullPathName() : arg);
        const auto result = c.terminal ? runOnTerminal (args) : runTool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        if (c.progress != nullptr)
        {
            // The carriage return in front shows that the progress is drawn over the same line
            // again and not printed line by line.
            EXPECT_TRUE (result.output.contains (juce::String ("\r") + c.progress)) << result.output;
            // The progress is wiped off the terminal once the render is done.
            EXPECT_TRUE (result.output.fromLastOccurrenceOf (" %", false, false).contains ("\r\x1b[K")) << result.output;
        }
        else
        {
            // Any percent sign counts as progress, so the summary lines must not contain one
            // either.
            EXPECT_FALSE (result.output.contains ("%")) << result.output;
        }
        EXPECT_EQ (result.output.contains ("velmora-render: "), c.summary) << result.output;
    }
}
} // namespace
