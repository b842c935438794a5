// A curve record read from text from outside (the clipboard, a shape file): exactly a curve
// of velmora's is taken, nothing else.
#include "engine/store/CurveRecord.h"

#include <gtest/gtest.h>

namespace
{
using velmora::CurveRecord;

// Builds a JSON list of count nodes with x spread evenly from 0 to 1 and y fixed at 0.5, so that
// only the number of nodes can decide whether a record is taken. A count of 3 gives x = 0, 0.5 and
// 1.
juce::String nodesText (int count)
{
    juce::StringArray nodes;
    // The max keeps the divisor at 1 for a single node, where count - 1 would divide by zero.
    for (int i = 0; i < count; ++i)
        nodes.add ("[" + juce::String (i / static_cast<double> (std::max (1, count - 1)), 6) + ", 0.5]");
    return "[" + nodes.joinIntoString (", ") + "]";
}

TEST (CurveRecord, ParsesOnlyACurveOfVelmoras)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* expected; // the record as toText writes it, or nullptr when refused
    };
    // Out-of-range values are clamped, not refused: [1.5, -2] becomes [1.0, 0.0] and, having the
    // largest x, is written last. The node limit is tried on both sides, at maxNodes and one
    // above. The last text is a valid record followed by maxTextLength spaces, so its length is
    // the only reason to refuse it.
    const Case cases[] {
        { "a gate", R"({"interp": "step", "nodes": [[0, 0], [0.5, 1]]})", R"({"interp": "step", "nodes": [[0.0, 0.0], [0.5, 1.0]]})" },
        { "no interp is smooth", R"({"nodes": [[0, 0.25], [1, 1]]})", R"({"interp": "smooth", "nodes": [[0.0, 0.25], [1.0, 1.0]]})" },
        { "object nodes, extra keys", R"({"nodes": [{"x": 0.5, "y": 0.1}, {"y": 1, "x": 0}], "interp": "smooth", "name": "mine"})",
          R"({"interp": "smooth", "nodes": [[0.0, 1.0], [0.5, 0.1]]})" },
        { "clamped, ordered by x", R"({"nodes": [[1.5, -2], [0.25, 0.5], [-1, 3]]})", R"({"interp": "smooth", "nodes": [[0.0, 1.0], [0.25, 0.5], [1.0, 0.0]]})" },
        { "the most nodes", "{\"nodes\": " + nodesText (CurveRecord::maxNodes) + "}", "" },
        { "a single node", R"({"nodes": [[0, 1]]})", nullptr },
        { "no nodes", R"({"interp": "step", "nodes": []})", nullptr },
        { "too many nodes", "{\"nodes\": " + nodesText (CurveRecord::maxNodes + 1) + "}", nullptr },
        { "NaN", R"({"nodes": [[0, NaN], [1, 1]]})", nullptr },
        { "infinite", R"({"nodes": [[0, 1e999], [1, 1]]})", nullptr },
        { "null coordinate", R"({"nodes": [[0, null], [1, 1]]})", nullptr },
        { "text coordinate", R"({"nodes": [["0", "1"], [1, 1]]})", nullptr },
        { "true as a coordinate", R"({"nodes": [[0, true], [1, 1]]})", nullptr },
        { "three coordinates", R"({"nodes": [[0, 1, 2], [1, 1]]})", nullptr },
        { "object node without y", R"({"nodes": [{"x": 0}, [1, 1]]})", nullptr },
        { "nodes not a list", R"({"nodes": "[[0, 0], [1, 1]]"})", nullptr },
        { "interp not a word", R"({"interp": 1, "nodes": [[0, 0], [1, 1]]})", nullptr },
        { "another interp", R"({"interp": "linear", "nodes": [[0, 0], [1, 1]]})", nullptr },
        { "a bare node list", "[[0, 0], [1, 1]]", nullptr },
        { "not JSON", "{nodes: [[0, 0], [1, 1]]}", nullptr },
        { "cut short", R"({"nodes": [[0, 0], [1, 1])", nullptr },
        { "empty", "", nullptr },
        { "plain words", "the quick brown fox", nullptr },
        { "deep nesting", juce::String::repeatedString ("[", 100000), nullptr },
        { "longer than any curve", R"({"nodes": [[0, 0], [1, 1]]})" + juce::String::repeatedString (" ", CurveRecord::maxTextLength), nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto record = CurveRecord::parse (c.text);
        // Ends the whole test on a mismatch, so the cases after it do not run. Past this line, a
        // record exists exactly when expected is not nullptr.
        ASSERT_EQ (record.has_value(), c.expected != nullptr);
        // With an empty expected text only acceptance is checked, not the wording.
        if (record && juce::String (c.expected).isNotEmpty())
        {
            EXPECT_EQ (record->toText(), juce::String (c.expected));
        }
    }
}

TEST (CurveRecord, ItsTextReadsBackAsTheSameCurve)
{
    // The nodes are out of order and one y has nine decimals, so rounding in toText would show up
    // in the comparison below. The interp is step because a record without one reads as smooth,
    // which would hide its loss.
    const auto record = CurveRecord::parse (R"({"interp": "step", "nodes": [[0.7, 0.123456789], [0.1, 1], [0.4, 0]]})");
    ASSERT_TRUE (record.has_value());
    const auto again = CurveRecord::parse (record->toText());
    ASSERT_TRUE (again.has_value());
    EXPECT_TRUE (again->step);
    // Must stop the test on failure, since the loop indexes three nodes.
    ASSERT_EQ (again->nodes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ (again->nodes[i].x, record->nodes[i].x);
        EXPECT_DOUBLE_EQ (again->nodes[i].y, record->nodes[i].y);
    }
    // Writing is stable: a second trip through text changes nothing more.
    EXPECT_EQ (again->toText(), record->toText());
}
} // namespace
