// libFuzzer target: arbitrary text as the JSON of a custom curve, handed to setCustomCurve
// the ways the editor and a restored state do. After every call it checks the curve record
// and plays a block through the "Custom" curve:
//   - the record is absent or an object whose "interp" is "step" or "smooth";
//   - fewer than two nodes change nothing; otherwise the record names the interpolation
//     asked for, and restoring the record reproduces it exactly (after a first restore has
//     settled any number the JSON writer cannot spell);
//   - the curve table holds gains in [0, 1], and the block's output is finite and never
//     louder than its input (full band, so the whole signal takes the gain).
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>

namespace
{
using velmora::fuzz::fail;
using velmora::fuzz::isWellFormedUtf8;

// One prepared processor for the whole run: a custom curve replaces the previous one, which
// is exactly what the checks are about.
struct Rig : velmora::fuzz::PlayingRig
{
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
    // Curve JSON comes from the editor's page: always well-formed UTF-8, without zero bytes.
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
