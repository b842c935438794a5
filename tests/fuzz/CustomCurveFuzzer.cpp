// libFuzzer target: arbitrary text as the JSON of a custom curve, handed to setCustomCurve
// the ways the editor and a restored state do. After every call it checks the curve record
// and plays a block through the "Custom" curve:
//   - the record is absent or an object whose "interp" is "step" or "smooth";
//   - fewer than two nodes change nothing; otherwise the record names the interpolation
//     asked for, and restoring the record reproduces it exactly (after a first restore has
//     settled any number the JSON writer cannot spell);
//   - the curve table holds gains in [0, 1], and the block's output is finite and never
//     louder than its input (full band, so the whole signal takes the gain).
// The whole text is also pasted, as the page's paste hands over the clipboard's text:
//   - it is taken exactly when CurveRecord reads it as a curve, and a refused text changes
//     nothing;
//   - a taken curve has 2 to CurveRecord::maxNodes nodes within [0, 1], ordered by x, becomes
//     the custom curve as read, and its own text reads back as the same record.
#include "editor/NativeFunctions.h"
#include "engine/store/CurveRecord.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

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

    void paste (const juce::String& text)
    {
        const auto before = recordText();
        const auto record = velmora::CurveRecord::parse (text);
        int completions = 0;
        juce::var result;
        velmora::NativeFunctions::pasteCurve (processor, { text }, [&] (juce::var value)
        {
            ++completions;
            result = std::move (value);
        });
        if (completions != 1)
            fail ("pasteCurve completed " + juce::String (completions) + " times");
        if (static_cast<bool> (result["ok"]) != record.has_value())
            fail ("pasteCurve answered '" + juce::JSON::toString (result, true) + "' to a text CurveRecord "
                  + (record ? "reads" : "refuses"));
        checkRecordShape();

        if (! record)
        {
            if (! recordText().equalsWithSameType (before))
                fail ("a refused paste changed the curve record to '" + recordText().toString() + "'");
        }
        else
        {
            const auto& nodes = record->nodes;
            if (nodes.size() < 2 || nodes.size() > static_cast<size_t> (velmora::CurveRecord::maxNodes))
                fail ("a pasted curve has " + juce::String (static_cast<int> (nodes.size())) + " nodes");
            for (size_t i = 0; i < nodes.size(); ++i)
                if (! (nodes[i].x >= 0.0 && nodes[i].x <= 1.0 && nodes[i].y >= 0.0 && nodes[i].y <= 1.0)
                    || (i > 0 && nodes[i].x < nodes[i - 1].x))
                    fail ("a pasted node is (" + juce::String (nodes[i].x, 17) + ", " + juce::String (nodes[i].y, 17) + ")");

            const auto recorded = processor.getCustomCurve();
            if (const auto difference = velmora::fuzz::jsonDifference (record->toVar()["nodes"], recorded["nodes"]); difference.isNotEmpty())
                fail ("the pasted curve was recorded differently: " + difference);
            if (recorded["interp"] != record->toVar()["interp"] || processor.isCustomCurveStep() != record->step)
                fail ("the pasted curve was recorded as '" + recorded["interp"].toString() + "'");

            const auto again = velmora::CurveRecord::parse (record->toText());
            if (! again || again->step != record->step || again->nodes.size() != nodes.size())
                fail ("a pasted curve's own text '" + record->toText().substring (0, 300) + "' reads back differently");
            for (size_t i = 0; i < nodes.size(); ++i)
                if (std::abs (again->nodes[i].x - nodes[i].x) > 1e-14 || std::abs (again->nodes[i].y - nodes[i].y) > 1e-14)
                    fail ("a pasted curve's own text moves node " + juce::String (static_cast<int> (i)));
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

    // The whole text pasted, as from the clipboard.
    r.paste (text);

    // A node list on the first line, its options after it.
    if (const int newline = text.indexOfChar ('\n'); newline >= 0)
        r.setCurve (juce::JSON::parse (text.substring (0, newline)), juce::JSON::parse (text.substring (newline + 1)));

    return 0;
}
