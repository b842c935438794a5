// libFuzzer target: arbitrary text as the JSON of a custom curve, handed to setCustomCurve
// the ways the editor and a restored state do. After every call it checks the curve record
// and plays a block through the "Custom" curve:
//   - the record is absent or an object whose "interp" is "step" or "smooth";
//   - fewer than two nodes change nothing; otherwise the record names the interpolation
//     asked for, and restoring the record reproduces it exactly (after a first restore has
//     settled any number the JSON writer cannot spell);
//   - the curve table holds gains in [0, 1], and the block's output is finite and never
//     louder than its input (full band, so the whole signal takes the gain).
#include "engine/Parameters.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdint>

namespace
{
using velmora::fuzz::fail;

// A host transport that plays on, so the cycle moves through the curve from block to block.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

// One prepared processor for the whole run: a custom curve replaces the previous one, which
// is exactly what the checks are about.
struct Rig
{
    VelmoraAudioProcessor processor;
    PlayingTransport transport;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    Rig()
    {
        processor.setPlayHead (&transport);
        processor.prepareToPlay (sampleRate, blockSize);
        // "Custom" is the last choice; band stays at its default 1 (the whole signal).
        processor.getParameterState().getParameter (velmora::ParamID::curve)->setValueNotifyingHost (1.0f);
        if (processor.getParameterState().getRawParameterValue (velmora::ParamID::curve)->load()
            != static_cast<float> (processor.getNumStockTables()))
            fail ("the curve parameter did not switch to Custom");
    }

    juce::var recordText() { return processor.getParameterState().state.getProperty ("customCurve"); }

    // A unit-bounded input with both extremes in it.
    static float input (int i) noexcept { return static_cast<float> (i % 7 - 3) / 3.0f; }

    void playBlock()
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, input (i));

        processor.processBlock (buffer, midi);
        transport.ppq += blockSize * 120.0 / 60.0 / sampleRate;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = buffer.getSample (c, i);
                if (! std::isfinite (y) || std::abs (y) > std::abs (input (i)))
                    fail ("sample " + juce::String (i) + " of channel " + juce::String (c) + " is " + juce::String (y, 9)
                          + " for input " + juce::String (input (i), 9));
            }
        }

        const float* table = processor.getActiveCurve();
        if (table == nullptr)
            fail ("no curve table after a block");
        for (int k = 0; k < velmora::curveTableSize; ++k)
            if (! (table[k] >= 0.0f && table[k] <= 1.0f))
                fail ("curve table entry " + juce::String (k) + " is " + juce::String (table[k], 9));
    }

    void checkRecordShape()
    {
        const auto record = processor.getCustomCurve();
        if (record.isVoid())
            return;
        const auto interp = record.getProperty ("interp", {});
        if (! record.isObject() || ! interp.isString() || ! (interp.toString() == "step" || interp.toString() == "smooth"))
            fail ("the curve record is '" + juce::JSON::toString (record, true) + "'");
    }

    void setCurve (const juce::var& nodes, const juce::var& options)
    {
        const auto before = recordText();
        processor.setCustomCurve (nodes, options);
        checkRecordShape();

        if (! (nodes.isArray() && nodes.size() >= 2))
        {
            if (! recordText().equalsWithSameType (before))
                fail ("fewer than two nodes changed the curve record to '" + recordText().toString() + "'");
        }
        else
        {
            const bool step = options.isObject() && options.getProperty ("interp", {}).toString() == "step";
            const auto record = processor.getCustomCurve();
            if (record.getProperty ("interp", {}).toString() != (step ? "step" : "smooth")
                || processor.isCustomCurveStep() != step)
                fail ("asked for a " + juce::String (step ? "step" : "smooth") + " curve, the record is '"
                      + recordText().toString() + "'");

            // The way a saved state brings the curve back. The first restore may settle numbers
            // the JSON writer cannot spell exactly (a subnormal such as 1e-308 reads back as
            // 0); from then on the record must come back unchanged.
            processor.setCustomCurve (record.getProperty ("nodes", {}), record);
            const auto text = recordText();
            const auto restored = processor.getCustomCurve();
            processor.setCustomCurve (restored.getProperty ("nodes", {}), restored);
            if (! recordText().equalsWithSameType (text))
                fail ("restoring the record '" + text.toString() + "' gave '" + recordText().toString() + "'");
        }

        playBlock();
    }
};

// Never destroyed: at exit the processor would outlive JUCE's own statics.
Rig& rig()
{
    static auto* instance = new Rig();
    return *instance;
}

// Curve JSON comes from the editor's page: always well-formed UTF-8, without zero bytes.
// juce::String trusts its input to be (malformed sequences make it read and write past its
// buffers) and CharPointer_UTF8::isValidString lets some through, hence this strict check.
bool isWellFormedUtf8 (const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const uint8_t lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const size_t extra = lead >= 0xc2 && lead <= 0xdf ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : 0;
        if (extra == 0 || size - i <= extra)
            return false;

        uint32_t codePoint = lead & (0x3fu >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (bytes[i + k] & 0x3fu);
        }

        constexpr uint32_t shortest[] { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < shortest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

juce::var stepOptions()
{
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", "step");
    return juce::var (options);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    velmora::fuzz::startJuce();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! isWellFormedUtf8 (data, size))
        return -1;

    auto& r = rig();
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));

    // The whole text as a node list, smooth and as a gate, and as a record like a saved state's.
    const auto whole = juce::JSON::parse (text);
    r.setCurve (whole, {});
    r.setCurve (whole, stepOptions());
    if (whole.isObject())
        r.setCurve (whole.getProperty ("nodes", {}), whole);

    // A node list on the first line, its options after it.
    if (const int newline = text.indexOfChar ('\n'); newline >= 0)
        r.setCurve (juce::JSON::parse (text.substring (0, newline)), juce::JSON::parse (text.substring (newline + 1)));

    return 0;
}
