// velmora-render run the way its users run it: a separate process given arguments, reading
// and writing real files.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace
{
struct ToolRun
{
    int exitCode; // 0 too when the tool dies from a signal
    juce::String output; // stdout and stderr
};

ToolRun runTool (const juce::StringArray& args)
{
    juce::StringArray command { VELMORA_RENDER };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " VELMORA_RENDER };
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { static_cast<int> (process.getExitCode()), output };
}

struct Wav
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

std::optional<Wav> readWav (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    Wav wav { juce::AudioBuffer<float> (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples)),
              reader->sampleRate, static_cast<int> (reader->bitsPerSample), reader->usesFloatingPointData };
    reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true);
    return wav;
}

// Loud noise: values above half scale are where careless integer rounding shows.
juce::AudioBuffer<float> noise (int channels, int samples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            audio.setSample (c, i, 0.95f * (2.0f * random.nextFloat() - 1.0f));
    return audio;
}

// The first sample index where a and b differ on any channel, or -1 when they are equal.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    return a.getNumSamples() == b.getNumSamples() ? -1 : std::min (a.getNumSamples(), b.getNumSamples());
}

// A scratch folder per test; "@name" in an argument list, or after the "=" of one, stands for a
// file in it.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

    ToolRun run (const std::vector<const char*>& args) const
    {
        juce::StringArray resolved;
        for (const juce::String arg : args)
        {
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
    const char* name;
    std::vector<const char*> args;
    const char* message; // part of the one error line
};

void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

class RenderToolErrors : public RenderTool, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    void SetUp() override
    {
        RenderTool::SetUp();
        writeWav (file ("in.wav"), noise (2, 2400, 1), 48000.0, 16);
        writeWav (file ("three.wav"), noise (3, 2400, 2), 48000.0, 16);
        writeWav (file ("rate44.wav"), noise (1, 2400, 3), 44100.0, 16);
        ASSERT_TRUE (file ("notes.txt").replaceWithText ("not audio, not MIDI\n"));
        ASSERT_TRUE (file ("bad.state").replaceWithText ("VC2! but not really a state"));
        ASSERT_TRUE (file ("two.json").replaceWithText (R"([{"nodes": [[0, 0], [1, 1]]}, {"nodes": [[0, 1], [1, 0]]}])"));
    }
};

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
};

TEST_P (RenderToolErrors, OneErrorLineAndStatusOne)
{
    const auto& c = GetParam();
    const auto result = run (c.args);

    EXPECT_EQ (result.exitCode, 1) << result.output;
    const auto line = result.output.trimEnd();
    EXPECT_FALSE (line.containsChar ('\n')) << result.output;
    EXPECT_TRUE (line.startsWith ("velmora-render: error: ")) << result.output;
    EXPECT_TRUE (line.contains (c.message)) << result.output;
    EXPECT_FALSE (file ("out.wav").exists()) << "an error must leave no output behind";
}

INSTANTIATE_TEST_SUITE_P (CommandLine, RenderToolErrors, ::testing::ValuesIn (errorCases),
                          [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
struct TransparentCase
{
    const char* name;
    int channels;
    double sampleRate;
    int bits; // 32: float
    std::vector<const char*> args;
};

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
    writeWav (file ("side.wav"), noise (1, length / 2, 8), c.sampleRate, 16);

    std::vector<const char*> args { "@in.wav", "-o", "@out.wav", "-q", "--set", "mix=0", "--sidechain", "@side.wav" };
    args.insert (args.end(), c.args.begin(), c.args.end());
    const auto result = run (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto in = readWav (file ("in.wav"));
    const auto out = readWav (file ("out.wav"));
    ASSERT_TRUE (in && out);
    EXPECT_EQ (out->sampleRate, in->sampleRate);
    EXPECT_EQ (out->bitsPerSample, in->bitsPerSample);
    EXPECT_EQ (out->isFloat, in->isFloat);
    ASSERT_EQ (out->audio.getNumChannels(), c.channels);
    ASSERT_EQ (out->audio.getNumSamples(), length);
    EXPECT_EQ (firstDifference (in->audio, out->audio), -1);
}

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
        EXPECT_EQ (loop->audio.getNumSamples(), 8 * 48000);
    }
    EXPECT_GT (dry->audio.getMagnitude (0, dry->audio.getNumSamples()), 0.5f);
    EXPECT_NE (firstDifference (wet->audio, dry->audio), -1) << "the demo must come out pumped";

    const auto picture = juce::ImageFileFormat::loadFrom (file ("demo-gain.png"));
    EXPECT_EQ (picture.getWidth(), 1600);
    EXPECT_EQ (picture.getHeight(), 400);
}

// The gain picture marks every trigger with an orange tick at its top: the demo's kick on
// every beat (half a second, 200 columns apart) fires once per kick with a hold-off longer than
// the kick; a focus on the highs hears no kick, and SYNC has no triggers.
TEST_F (RenderTool, GainPictureMarksEachTrigger)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> settings;
        std::vector<int> tickColumns;
    };
    const Case cases[] {
        { "sync", {}, {} },
        { "kicks", { "--set", "trigger=AUDIO", "--set", "holdoff=120" }, { 0, 200, 400, 600, 800, 1000, 1200, 1400 } },
        { "highs", { "--set", "trigger=AUDIO", "--set", "focus=Highs", "--set", "holdoff=120" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = juce::String (c.name) + ".png";
        std::vector<const char*> args { "-q", "--length", "4", "-o", "@out.wav", "--gain-png" };
        const auto picturePath = file (picture).getFullPathName();
        args.push_back (picturePath.toRawUTF8());
        args.insert (args.end(), c.settings.begin(), c.settings.end());
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto image = juce::ImageFileFormat::loadFrom (file (picture));
        ASSERT_TRUE (image.isValid());
        std::vector<int> ticks; // the first column of each run of tick columns
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 2).getARGB() == 0xffffa040 && (x == 0 || image.getPixelAt (x - 1, 2).getARGB() != 0xffffa040))
                ticks.push_back (x);
        EXPECT_EQ (ticks, c.tickColumns);
    }
}

TEST_F (RenderTool, ChoicesByLabelAndByIndexRenderAlike)
{
    ASSERT_EQ (run ({ "-q", "--length", "1", "-o", "@label.wav", "--set", "curve=Drop", "--set", "rate=1/8" }).exitCode, 0);
    ASSERT_EQ (run ({ "-q", "--length", "1", "-o", "@index.wav", "--set", "curve=2", "--set", "rate=1" }).exitCode, 0);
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
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@byname.wav", "--program", "trance gate 1/8", "--save-state", "@gate.state" }).exitCode, 0);
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@bynumber.wav", "--program", "5" }).exitCode, 0);
    ASSERT_EQ (run ({ "-q", "--length", "2", "-o", "@restored.wav", "--state", "@gate.state" }).exitCode, 0);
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
    const auto dry = readWav (file ("changed-dry.wav"));
    ASSERT_TRUE (changed && dry);
    EXPECT_EQ (firstDifference (changed->audio, dry->audio), -1);
}

// One note a quarter note in, in a file whose own tempo is 90 bpm: at --bpm 120 it lands
// 0.5 s in, part-way through a block, and velmora stays at unity gain until then.
TEST_F (RenderTool, MidiNotesArriveAtTheirSampleAtTheRenderTempo)
{
    juce::AudioBuffer<float> level (1, 48000);
    juce::FloatVectorOperations::fill (level.getWritePointer (0), 0.5f, level.getNumSamples());
    writeWav (file ("level.wav"), level, 48000.0, 32);

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / 90), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (100)), 960.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 36), 1200.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    {
        juce::FileOutputStream stream (file ("kick.mid"));
        ASSERT_TRUE (midi.writeTo (stream));
    }

    const auto result = run ({ "@level.wav", "-q", "--midi", "@kick.mid", "--set", "trigger=MIDI", "--bpm", "120",
                               "-o", "@out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto out = readWav (file ("out.wav"));
    ASSERT_TRUE (out);
    EXPECT_EQ (firstDifference (level, out->audio), 24000);
}

// A pattern given a curve plays it once chosen, by --set or by a note of the pattern octave in
// --midi; the picture marks the switch at the bottom, where the switch point puts it. The
// two-second demo at 120 bpm, 1/4 cycles: a note at 0.75 s switches there at once, or at the
// cycle start 0.25 s later, 600 or 800 columns in.
TEST_F (RenderTool, PatternsGetCurvesAndSwitchByParameterAndByNote)
{
    ASSERT_TRUE (file ("gate.json").replaceWithText (R"({"interp": "step", "nodes": [[0, 0], [0.5, 1], [0.75, 0]]})"));
    const auto render = [this] (const char* name, std::vector<const char*> args)
    {
        const auto path = file (juce::String (name) + ".wav").getFullPathName();
        args.insert (args.end(), { "-q", "--length", "2", "-o" });
        args.push_back (path.toRawUTF8());
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, 0) << name << ": " << result.output;
        auto wav = readWav (juce::File (path));
        return wav ? wav->audio : juce::AudioBuffer<float>();
    };

    const auto classic = render ("classic", {});
    EXPECT_EQ (firstDifference (render ("drop", { "--set", "curve=Drop" }), render ("third", { "--pattern", "3=drop", "--set", "pattern=3" })), -1);
    EXPECT_EQ (firstDifference (classic, render ("unchosen", { "--pattern", "3=Drop" })), -1) << "pattern 1 still plays";
    EXPECT_EQ (firstDifference (render ("program", { "--program", "Long Pump", "--pattern", "5=Drop", "--set", "pattern=5" }),
                                render ("drop-long", { "--program", "Long Pump", "--set", "curve=Drop" })), -1)
        << "a pattern chosen after a program plays";
    EXPECT_NE (firstDifference (classic, render ("gate", { "--pattern", "1=@gate.json" })), -1);

    juce::MidiMessageSequence track;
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
        const char* switchPoint;
        int sample;
        int column;
    };
    for (const auto& c : { Case { "Now", 36000, 600 }, Case { "Cycle", 48000, 800 } })
    {
        SCOPED_TRACE (c.switchPoint);
        const auto png = file (juce::String (c.switchPoint) + ".png").getFullPathName();
        const auto setting = juce::String ("patternswitch=") + c.switchPoint;
        const auto switched = render (c.switchPoint, { "--pattern", "2=Notch", "--midi", "@switch.mid", "--set", setting.toRawUTF8(),
                                                       "--gain-png", png.toRawUTF8() });
        // Up to the switch the render is pattern 1's; from it on the smoothed gain heads for
        // the new curve, whose first value may be the old one's.
        const int changed = firstDifference (classic, switched);
        EXPECT_GE (changed, c.sample);
        EXPECT_LT (changed, c.sample + 48);

        const auto image = juce::ImageFileFormat::loadFrom (juce::File (png));
        ASSERT_TRUE (image.isValid());
        std::vector<int> ticks;
        const int y = image.getHeight() - 2;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == 0xffb070ff && (x == 0 || image.getPixelAt (x - 1, y).getARGB() != 0xffb070ff))
                ticks.push_back (x);
        EXPECT_EQ (ticks, std::vector<int> { c.column });
    }
}
} // namespace
