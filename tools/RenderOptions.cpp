/*
 * Turns the command line into a RenderOptions and supplies the help text. parseArguments() makes
 * one pass over the arguments, in which each option takes its value from the next one, and the
 * helpers above it check form and range. Rules that involve several options are checked after the
 * pass, so the order in which options are typed does not matter to them. Program names, parameter
 * IDs and shapes are only carried along as text here, since judging them takes a processor. A
 * violation throws a RenderError that quotes the offending text.
 */
#include "tools/RenderOptions.h"

#include "tools/Numbers.h"
#include "tools/RenderError.h"

namespace velmora::render
{
namespace
{
    // Both limits are accepted values, so 10 and 999 are valid for --bpm. Text that does not parse
    // and a number out of range give the same message, which states the limits passed in and
    // therefore follows them when they change.
    double numberInRange (const juce::String& option, const juce::String& text, double low, double high)
    {
        const auto value = parseNumber (text);
        if (! value || *value < low || *value > high)
            throw RenderError (option + " needs a number from " + formatNumber (low) + " to " + formatNumber (high)
                               + ", got '" + text + "'");
        return *value;
    }

    // The whole-number twin of numberInRange(), also with inclusive limits. parseInteger() yields
    // an empty optional for text it does not accept, so the value is read only after that test.
    int integerInRange (const juce::String& option, const juce::String& text, int low, int high)
    {
        const auto value = parseInteger (text);
        if (! value || *value < low || *value > high)
            throw RenderError (option + " needs a whole number from " + formatNumber (low) + " to " + formatNumber (high)
                               + ", got '" + text + "'");
        return *value;
    }

    // Splits at the slash and checks both halves before it writes to the transport, so a refused
    // text leaves the signature as it was. "6/8" gives 6 and 8; "4/3" is refused because 3 is not
    // a power of two.
    void parseTimeSignature (const juce::String& text, Transport& transport)
    {
        const auto numerator = parseInteger (text.upToFirstOccurrenceOf ("/", false, false));
        const auto denominator = parseInteger (text.fromFirstOccurrenceOf ("/", false, false));
        // The order of the tests matters: the optional is checked before it is read, and 0 is
        // ruled out before the power-of-two test, which looks at bits and would let it through.
        // What remains is 1, 2, 4, 8, 16, 32 and 64.
        const bool powerOfTwo = denominator && *denominator > 0 && *denominator <= 64 && juce::isPowerOfTwo (*denominator);
        // The slash is tested on its own because the text before a missing slash is the whole
        // text, so "4" would still yield a numerator.
        if (! text.contains ("/") || ! numerator || *numerator < 1 || *numerator > 64 || ! powerOfTwo)
            throw RenderError ("--time-sig needs N/D with N from 1 to 64 and D a power of two up to 64, got '" + text + "'");
        transport.numerator = *numerator;
        transport.denominator = *denominator;
    }

    // Used for option values and for plain inputs; the first argument is only the label in the
    // error. A file whose name does start with a dash can still be given as "./-name.wav".
    juce::File fileArgument (const juce::String& option, const juce::String& text)
    {
        // "-o --quiet" is a forgotten file name, not a file called "--quiet".
        if (text.isEmpty() || text.startsWith ("-"))
            throw RenderError (option + " needs a file name" + (text.isEmpty() ? juce::String() : ", got '" + text + "'"));
        // A relative path is resolved against the working folder, while an absolute path is taken
        // as it is, so the result is a full path in both cases.
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }
} // namespace

RenderOptions parseArguments (const juce::StringArray& args)
{
    RenderOptions options;
    // Looked for before anything is parsed, so help appears even when other arguments are wrong or
    // incomplete. It also wins in the place of a value: "-o --help" shows the help. The options
    // returned have skipped the checks at the end, so a caller must test help first.
    if (args.contains ("-h") || args.contains ("--help"))
    {
        options.help = true;
        return options;
    }

    // Options that hold one value are overwritten when repeated, so the last one counts, while
    // --set, --pattern and inputs pile up in the order given. Where a --set stands relative to
    // --program or --state has no effect, since configure() applies them in its own order.
    for (int i = 0; i < args.size(); ++i)
    {
        // The option's text is kept for the error messages, because i has moved on to the value by
        // the time a helper complains.
        const auto arg = args[i];
        // Takes the next argument and moves i onto it, so the loop's own step then goes past it:
        // with --bpm at index 3 the value comes from index 4 and the loop continues at 5. A branch
        // must call it exactly once, and options without a value must not call it. Text that
        // starts with a dash is handed over unchanged, so "--start-ppq -4" reaches the number
        // check; only fileArgument() refuses it.
        const auto value = [&]
        {
            if (i + 1 >= args.size())
                throw RenderError (arg + " needs a value");
            return args[++i];
        };

        if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else if (arg == "--stopped")
            options.transport.playing = false;
        else if (arg == "-o" || arg == "--output")
            options.output = fileArgument (arg, value());
        else if (arg == "-O" || arg == "--output-dir")
            options.outputFolder = fileArgument (arg, value());
        else if (arg == "--format")
        {
            // Kept in a local because it is compared twice and quoted in the error; each call to
            // value() would consume another argument. The letter case is ignored.
            const auto format = value();
            if (format.equalsIgnoreCase ("wav"))
                options.batchFormat = OutputFormat::wav;
            else if (format.equalsIgnoreCase ("flac"))
                options.batchFormat = OutputFormat::flac;
            else
                throw RenderError ("--format needs wav or flac, got '" + format + "'");
        }
        else if (arg == "--sidechain")
            options.sidechain = fileArgument (arg, value());
        else if (arg == "--midi")
            options.midi = fileArgument (arg, value());
        else if (arg == "--gain-png")
            options.gainPng = fileArgument (arg, value());
        else if (arg == "--state")
            options.state = fileArgument (arg, value());
        else if (arg == "--save-state")
            options.saveState = fileArgument (arg, value());
        else if (arg == "--program")
            options.program = value();
        else if (arg == "--bpm")
            options.transport.bpm = numberInRange (arg, value(), 10.0, 999.0);
        else if (arg == "--time-sig")
            parseTimeSignature (value(), options.transport);
        else if (arg == "--start-ppq")
            options.transport.startPpq = numberInRange (arg, value(), -1.0e6, 1.0e6);
        else if (arg == "--block")
            options.blockSize = integerInRange (arg, value(), 1, 65536);
        else if (arg == "--length")
            options.demoSeconds = numberInRange (arg, value(), 0.1, 600.0);
        else if (arg == "--set")
        {
            const auto setting = value();
            // Split at the first "=", so any further one stays in the value: "rate=1/8" gives
            // "rate" and "1/8". Spaces around both parts are dropped.
            const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            // Without an "=" the ID would be the whole text and so not empty, which is why the
            // sign is tested separately. An empty value, as in "curve=", passes here and is left
            // to applyParameterSettings().
            if (! setting.contains ("=") || id.isEmpty())
                throw RenderError ("--set needs ID=VALUE, got '" + setting + "'");
            options.settings.push_back ({ id, setting.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (arg == "--pattern")
        {
            const auto setting = value();
            const auto number = parseInteger (setting.upToFirstOccurrenceOf ("=", false, false).trim());
            const auto shape = setting.fromFirstOccurrenceOf ("=", false, false).trim();
            // The number is tested for presence before it is read. An empty shape is refused at
            // once, but whether the text names a stock shape or a file is decided later in
            // setPatternCurve().
            if (! setting.contains ("=") || ! number || *number < 1 || *number > 12 || shape.isEmpty())
                throw RenderError ("--pattern needs N=SHAPE with N from 1 to 12, got '" + setting + "'");
            // Users count patterns from 1 and the processor from 0, so "2=Drop" is stored as index
            // 1 with "Drop".
            options.patternCurves.push_back ({ *number - 1, shape });
        }
        else if (arg.startsWith ("-"))
            throw RenderError ("unknown option '" + arg + "' (see --help)");
        else
            options.inputs.push_back (fileArgument ("INPUT", arg));
    }

    // The checks below build on each other. The first two refuse both kinds of output and neither,
    // so from the third on exactly one of toFile and isBatch() is true.
    const bool toFile = options.output != juce::File();
    if (toFile && options.isBatch())
        throw RenderError ("give -o FILE for one input or -O DIR for several, not both");
    if (! toFile && ! options.isBatch())
        throw RenderError ("no output file given (-o OUTPUT.wav, or -O DIR for several inputs)");
    // A single output file can take one input at most. No input is allowed here, as that selects
    // the demo loop, so indexing the first two entries is valid only behind the size test.
    if (toFile && options.inputs.size() > 1)
        throw RenderError ("more than one input file: '" + options.inputs[0].getFullPathName() + "' and '"
                           + options.inputs[1].getFullPathName() + "' (to render several, give an output folder with -O DIR)");
    // The demo loop has no input name from which a file in the folder could be named, so a batch
    // needs at least one input.
    if (options.isBatch() && options.inputs.empty())
        throw RenderError ("-O renders the input files given, and none was (the demo loop needs -o OUTPUT.wav)");
    // batchFormat is optional, so a format that was asked for can be told from none, even if it is
    // the one that would have been used anyway.
    if (options.batchFormat && ! options.isBatch())
        throw RenderError ("--format chooses the format of -O's outputs; with -o, the output's extension chooses it");
    // The returned format is dropped; the call is there for its check of the extension, at a point
    // where no audio has been opened yet.
    if (toFile)
        outputFormatFor (options.output);
    // demoSeconds stays empty unless --length was given, which makes this test possible; render()
    // fills in the default length for the demo loop.
    if (options.demoSeconds && ! options.inputs.empty())
        throw RenderError ("--length only applies to the demo loop, which plays when no INPUT is given");
    return options;
}

// The caller passes in the parameter table and the program list, both read from a live processor,
// so these parts follow the engine. The rest is fixed text: the ranges, defaults and stock shape
// names in it are typed by hand and have to be changed together with the checks in
// parseArguments() and the defaults in RenderOptions.
juce::String usageText (const juce::String& parameterTable, const juce::String& programList)
{
    // Starting from a juce::String makes each + a string join, since two plain character pointers
    // cannot be added. Neighbouring literals are merged by the compiler, so a + is needed only
    // around the inserted values.
    return juce::String ("Usage: velmora-render [options] [INPUT] -o OUTPUT\n"
           "       velmora-render [options] INPUT... -O DIR\n"
           "\n"
           "Runs velmora over INPUT offline and writes OUTPUT with the same sample rate and channel\n"
           "count (mono or stereo), time-aligned with the input (the lookahead latency is\n"
           "compensated). Without INPUT it renders a built-in demo loop (kick, bass, hi-hats;\n"
           "stereo, 48 kHz, 32-bit float) and also writes the unprocessed loop next to OUTPUT as\n"
           "OUTPUT-dry.\n"
           "\n"
           "Files: velmora-render reads ") + readableFormats + " (INPUT and --sidechain).\n"
           "OUTPUT is " + writableFormats + ", chosen by its extension; MP3 and Ogg Vorbis are\n"
           "read, not written. A WAV output keeps the input's bit depth if it is 8, 16 or 24 bits, and is\n"
           "32-bit float otherwise (float, 32-bit, MP3 or Ogg Vorbis input, the demo loop); a FLAC\n"
           "output keeps 8, 16 or 24 bits, and is 24-bit otherwise. A file that cannot be read or\n"
           "written stops the render with one error line and exit status 1, and leaves no output\n"
           "behind.\n"
           "\n"
           "Several inputs: with -O DIR each INPUT is rendered on its own with the same settings, on\n"
           "all of the machine's cores, into DIR under its own name: a WAV or FLAC keeps its\n"
           "extension, an MP3 or Ogg Vorbis input becomes a WAV, and --format sets one format for\n"
           "all. A line per file says how it went; a file that fails leaves no output, the others\n"
           "are still written, and the exit status is 1 if any failed.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE    output file, .wav or .flac (for one INPUT or the demo loop)\n"
           "  -O, --output-dir DIR output folder for one or more INPUTs, made if needed\n"
           "  --format wav|flac    with -O: write every output in this format\n"
           "  --sidechain FILE     mono or stereo audio for the sidechain input (same sample rate);\n"
           "                       with -O, the same file for every INPUT\n"
           "  --midi FILE          standard MIDI file whose notes reach velmora at their times from\n"
           "                       the start of the render, at the --bpm tempo (the file's own tempo\n"
           "                       is ignored); use with --set trigger=MIDI\n"
           "  --set ID=VALUE       set a parameter, repeatable (see Parameters)\n"
           "  --pattern N=SHAPE    pattern N (1 to 12) plays SHAPE: a stock shape by name (Classic,\n"
           "                       Long, Drop, Notch, Mountain, Valley) or a shape file holding one\n"
           "                       shape (as the window exports it); repeatable. Choose the pattern\n"
           "                       with --set pattern=N, or by notes of --set patternoctave in --midi\n"
           "  --program P          start from a factory program, by name or number from 0\n"
           "  --state FILE         start from a saved velmora state (from --save-state)\n"
           "  --save-state FILE    save the state the render used, to render the same again\n"
           "  --bpm N              tempo, 10 to 999 (default 120)\n"
           "  --time-sig N/D       time signature (default 4/4)\n"
           "  --start-ppq Q        transport position at the start, in quarter notes (default 0)\n"
           "  --stopped            transport stopped (default: playing)\n"
           "  --block N            block size in samples, 1 to 65536 (default 512)\n"
           "  --gain-png FILE      draw the gain velmora applied (a 1600x640 PNG): the gain in dB\n"
           "                       over bars and beats (seconds when --stopped), with an orange tick\n"
           "                       at the top for every trigger and a violet one at the bottom for\n"
           "                       every switch to another pattern; the input's and the output's\n"
           "                       waveforms below it; the settings in its title. With -O, FILE is\n"
           "                       a folder that gets one picture per INPUT, named after it (.png)\n"
           "  --length SECONDS     demo length, 0.1 to 600 (default 8); only without INPUT\n"
           "  -q, --quiet          no progress or summary on stderr, only errors; progress shows\n"
           "                       only on a terminal, for renders of 20 s or more and batches\n"
           "  -h, --help           show this text\n"
           "\n"
           "Settings apply in this order: --state, then --program, then every --pattern, then\n"
           "every --set.\n"
           "Programs: " + programList + "\n"
           "\n"
           "Parameters (--set ID=VALUE): numbers in the parameter's own units (lookahead and holdoff\n"
           "in milliseconds, sensitivity in percent, notelow and notehigh as MIDI note numbers);\n"
           "choices by label or by index from 0; dynamic and listen take on/off, true/false or 1/0.\n"
           + parameterTable
           + "\n"
           "The demo loop follows --bpm and --start-ppq. With --set trigger=AUDIO its kick drum\n"
           "also feeds the sidechain (unless --sidechain is given), so every kick starts a duck.\n"
           "\n"
           "Examples:\n"
           "  velmora-render -o demo.wav --gain-png demo-gain.png\n"
           "  velmora-render song.flac -o pumped.flac --set rate=1/8\n"
           "  velmora-render *.mp3 -O pumped --format flac --gain-png pumped/pictures\n"
           "  velmora-render song.wav -o pumped.wav --bpm 128 --set rate=1/8 --set curve=Drop\n"
           "  velmora-render pad.wav --sidechain kick.wav --set trigger=AUDIO --set lookahead=5 -o out.wav\n"
           "  velmora-render synth.wav --program \"Trance Gate 1/8\" --save-state gate.state -o gated.wav\n"
           "  velmora-render song.wav --pattern 2=Drop --pattern 3=gate.json --set patternswitch=Bar\n"
           "                 --midi patterns.mid -o switched.wav\n";
}
} // namespace velmora::render
