// What velmora's JSON writer does with values JSON has no form for, as the stores meet them
// through the page's calls: each is written as null (as a browser's JSON.stringify does in an
// array), so a record always reads back; nesting deeper than anything stored is cut to null
// where reading would refuse it.
#include "tests/support/NativeCalls.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

namespace
{
using velmora::test::Arguments;
using velmora::test::NativeFunctionCalls;
using velmora::test::json;
using velmora::test::object;
using velmora::test::pair;
} // namespace

// Values the page's JSON never holds but a caller's var can. Each is stored as null, which
// counts as 0 like the value did: the curve record (which a saved state restores from) and
// the library file always read back, and the library keeps every shape.
TEST_F (NativeFunctionCalls, ValuesJsonCannotHoldAreStoredAsNull)
{
    juce::MemoryBlock bytes;
    bytes.append ("\x01\x02", 2);
    const std::pair<const char*, juce::var> cases[] {
        { "undefined", juce::var::undefined() },
        { "method", juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var (1); })) },
        { "binary data", juce::var (bytes) },
    };

    for (const auto& [what, odd] : cases)
    {
        SCOPED_TRACE (what);
        const juce::var nodes = Arguments { pair (0.0, 1.0), Arguments { 0.5, odd }, odd, pair (1.0, 0.5) };
        call ("setCustomCurve", { nodes, object ({ { "interp", "smooth" }, { "extra", odd } }) });
        const auto record = call ("getCustomCurve");
        ASSERT_TRUE (record.isObject());
        EXPECT_EQ (json (record["nodes"]), json (Arguments { pair (0.0, 1.0), Arguments { 0.5, juce::var() }, juce::var(), pair (1.0, 0.5) }));

        const juce::var list = Arguments { object ({ { "nodes", nodes }, { "interp", "step" } }), odd };
        call ("setUserShapes", { list });
        const auto read = call ("getUserShapes");
        ASSERT_EQ (read.size(), 2);
        EXPECT_EQ (json (read[0]["nodes"]), json (record["nodes"]));
        EXPECT_TRUE (read[1].isVoid());
    }

    // Nesting far deeper than anything stored is cut to null where reading would refuse it.
    juce::var deep = 0.5;
    for (int i = 0; i < 100; ++i)
        deep = Arguments { deep };
    call ("setCustomCurve", { Arguments { pair (0.0, 1.0), pair (1.0, 0.5), deep }, object ({ { "interp", "step" } }) });
    EXPECT_EQ (call ("getCustomCurve")["nodes"].size(), 3);
    call ("setUserShapes", { juce::var (Arguments { deep, deep }) });
    EXPECT_EQ (call ("getUserShapes").size(), 2);
}
