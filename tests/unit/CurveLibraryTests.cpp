// Curve tables from node lists, the stock shapes, and the custom curve as the processor
// takes it from the page, a program or a saved project.
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velmora::CurveNode;
using velmora::CurveTable;

// The uniform Catmull-Rom value between y1 and y2, in single precision.
float catmullRom (float y0, float y1, float y2, float y3, float u)
{
    // u runs from 0 at y1 to 1 at y2, and the result is exactly y1 or y2 there. The outer values
    // y0 and y3 only set the slopes, (y2 - y0) / 2 at the start. Where a segment has no outer
    // neighbour, the tests pass its end value twice.
    const float u2 = u * u, u3 = u2 * u;
    return 0.5f * (2.0f * y1 + (y2 - y0) * u + (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) * u2
                   + (3.0f * y1 - y0 - 3.0f * y2 + y3) * u3);
}

// Builds the array form of a node list, [[x, y], ...], in the order given and without sorting or
// clamping, so tests can hand over unsorted and out-of-range nodes.
juce::var pairs (std::initializer_list<std::pair<double, double>> nodes)
{
    juce::Array<juce::var> list;
    for (const auto& [x, y] : nodes)
        list.add (juce::Array<juce::var> { x, y });
    return list;
}

// Wraps the value as the options argument of setCustomCurve. It takes any var, so a test can also
// pass a number or NaN. The returned var holds a reference to the new object and frees it with the
// last one.
juce::var interp (const juce::var& value)
{
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", value);
    return options;
}

// Node k sits at k / 8 with y = k % 2. There is no node at 1, so as a gate the last tower has to
// hold from 0.875 to the end.
const juce::var eightTowers = pairs ({ { 0, 0 }, { 0.125, 1 }, { 0.25, 0 }, { 0.375, 1 },
                                       { 0.5, 0 }, { 0.625, 1 }, { 0.75, 0 }, { 0.875, 1 } });

// A processor that plays its custom curve: "curve" on "Custom", one block run so the
// audio thread picks up whatever was published.
struct CustomCurveFixture
{
    VelmoraAudioProcessor processor;

    CustomCurveFixture()
    {
        auto* curve = processor.getParameterState().getParameter ("curve");
        // setValueNotifyingHost takes a normalised value, so 1.0 is the last choice in the list,
        // "Custom", and not choice number 1.
        curve->setValueNotifyingHost (1.0f);
        processor.prepareToPlay (48000.0, 64);
    }

    // Runs one silent block and returns the processor's own table, not a copy. Tests use the
    // address itself to tell which stock table is playing; contents that must outlast a later
    // change go through playedCopy.
    const float* playedTable()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return processor.getActiveCurve();
    }

    CurveTable playedCopy()
    {
        CurveTable copy {};
        std::copy_n (playedTable(), copy.size(), copy.begin());
        return copy;
    }
};
} // namespace

// A table has 2048 entries and entry i stands for phase i / 2048, so 0.25, 0.5 and 0.75 are
// entries 512, 1024 and 1536. Phase 0.13 falls at 266.24, which makes 266 the last entry before
// that node.
TEST (StockCurves, FiguresOfTheStockTables)
{
    VelmoraAudioProcessor processor;
    const auto& tables = processor.getStockTables();
    // Has to stop the test on a wrong count, because the lines below index up to tables[4].
    ASSERT_EQ (tables.size(), 6u);
    const auto& classic = tables[0];
    const auto& notch = tables[3];
    const auto& mountain = tables[4];

    struct Case { const char* what; float got; float expected; };
    // How far 0.25 lies between Classic's nodes at 0.13 and 0.5: 0.12 / 0.37, about 0.324. That
    // segment rises from 0 to 0.72, with 1 as the value after it.
    const float u = (0.25f - 0.13f) / (0.5f - 0.13f);
    for (const auto& c : { Case { "Classic at 0.5", classic[1024], 0.72f },
                           Case { "Notch at 0.5", notch[1024], 0.0f },
                           Case { "Mountain at 0", mountain[0], 0.2f },
                           Case { "Classic at 0.25", classic[512], catmullRom (0.0f, 0.0f, 0.72f, 1.0f, u) },
                           Case { "Notch at 0.75", notch[1536], 7.0f / 16.0f } })
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (c.got, c.expected, 1.0e-6f);
    }

    // Up to phase 0.13 Classic holds exactly 0: spline undershoot is cut off, not kept.
    for (int i = 0; i <= 266; ++i)
        ASSERT_EQ (classic[static_cast<size_t> (i)], 0.0f) << i;

    for (const auto& table : tables)
        for (float v : table)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
}

TEST (StockCurves, NamesAndNodesForThePage)
{
    EXPECT_EQ (velmora::CurveLibrary::getStockShapeNames(),
               juce::StringArray ({ "Classic", "Long", "Drop", "Notch", "Mountain", "Valley" }));

    VelmoraAudioProcessor processor;
    // Indices outside the list are clamped to its ends: -3 gives the same nodes as shape 0, and 99
    // the same as shape 5.
    struct Case { int index; int nodes; double firstY; double lastY; };
    for (const auto& c : { Case { -3, 4, 0.0, 1.0 }, Case { 0, 4, 0.0, 1.0 }, Case { 4, 3, 0.2, 0.2 },
                           Case { 5, 5, 1.0, 0.9 }, Case { 99, 5, 1.0, 0.9 } })
    {
        SCOPED_TRACE (c.index);
        const auto nodes = processor.getShapeNodes (c.index);
        // Ends the test on a wrong size, since the last node is read at c.nodes - 1 below.
        ASSERT_EQ (nodes.size(), c.nodes);
        EXPECT_EQ (static_cast<double> (nodes[0][1]), static_cast<double> (static_cast<float> (c.firstY)));
        // Doubles widened from the stored floats, not re-typed decimals.
        EXPECT_EQ (static_cast<double> (nodes[c.nodes - 1][1]), static_cast<double> (static_cast<float> (c.lastY)));
    }
    EXPECT_EQ (static_cast<double> (processor.getShapeNodes (0)[1][0]), static_cast<double> (0.13f));
}

TEST (CurveBuilders, StepHoldsEachNodeUntilTheNext)
{
    std::vector<CurveNode> nodes;
    // Nodes an eighth apart cover 256 entries each, so entry i belongs to node i / 256. Eighths, 0
    // and 1 are exact in a float, which allows an exact comparison.
    for (int k = 0; k < 8; ++k)
        nodes.push_back ({ static_cast<float> (k) * 0.125f, static_cast<float> (k % 2) });
    CurveTable table {};
    velmora::CurveLibrary::buildStep (nodes, table);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (table[static_cast<size_t> (i)], static_cast<float> ((i / 256) % 2)) << i;

    // The first node's value also covers the span before it; the last holds to the end.
    velmora::CurveLibrary::buildStep ({ { 0.5f, 0.3f }, { 0.75f, 0.9f } }, table);
    EXPECT_EQ (table[0], 0.3f);
    // 0.75 * 2048 is 1536, so the new value starts on the node's own entry and 1535 still has the
    // old one.
    EXPECT_EQ (table[1535], 0.3f);
    EXPECT_EQ (table[1536], 0.9f);
    EXPECT_EQ (table[2047], 0.9f);
}

TEST (CurveBuilders, SmoothPassesThroughNodesAndHoldsOutsideThem)
{
    CurveTable table {};
    // Two nodes share x = 0.5: the first ends the left segment at 0.4, the second starts the right
    // one at 1.0. Their order in the list therefore decides the direction of the jump.
    velmora::CurveLibrary::buildSmooth ({ { 0.25f, 0.4f }, { 0.5f, 0.4f }, { 0.5f, 1.0f }, { 0.75f, 0.6f } }, table);
    EXPECT_NEAR (table[0], 0.4f, 1.0e-6f);      // before the first node: its y
    EXPECT_NEAR (table[512], 0.4f, 1.0e-6f);    // on a node
    EXPECT_NEAR (table[1024], 0.4f, 1.0e-6f);   // a zero-width segment: a jump right after x
    EXPECT_NEAR (table[1536], 0.6f, 1.0e-6f);   // on the last node
    EXPECT_NEAR (table[2047], 0.6f, 1.0e-6f);   // past the last node: its y
    // Just past the jump the spline overshoots above 1, and is cut off there.
    EXPECT_GT (catmullRom (0.4f, 1.0f, 0.6f, 0.6f, (1025.0f / 2048.0f - 0.5f) / 0.25f), 1.0f);
    // Here u is (1 / 2048) / 0.25, about 0.002, and the spline gives roughly 1.0002. The clamp
    // makes it exactly 1, so no tolerance is needed.
    EXPECT_EQ (table[1025], 1.0f);
    EXPECT_NEAR (table[1300], catmullRom (0.4f, 1.0f, 0.6f, 0.6f, (1300.0f / 2048.0f - 0.5f) / 0.25f), 1.0e-6f);

    // A single node makes no segment. The table becomes 1 throughout, not the node's own y of 0.2.
    velmora::CurveLibrary::buildSmooth ({ { 0.3f, 0.2f } }, table);
    EXPECT_TRUE (std::all_of (table.begin(), table.end(), [] (float v) { return v == 1.0f; }));
}

TEST (CustomCurve, EightTowerGateFromThePage)
{
    CustomCurveFixture f;
    // setCustomCurve updates the step flag and the record at once, but the table is read only
    // after playedTable has run a block.
    f.processor.setCustomCurve (eightTowers, interp ("step"));
    EXPECT_TRUE (f.processor.isCustomCurveStep());

    const auto* table = f.playedTable();
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (table[i], static_cast<float> ((i / 256) % 2)) << i;
    EXPECT_EQ (table[2047], 1.0f);

    const auto record = f.processor.getCustomCurve();
    EXPECT_EQ (record["interp"].toString(), "step");
    EXPECT_EQ (record["nodes"].size(), 8);
    EXPECT_EQ (static_cast<double> (record["nodes"][1][0]), 0.125);
}

// Everything but the exact text "step" falls back to smooth. Entry 128 tells the two apart: it is
// phase 0.0625, halfway between the nodes (0, 0) and (0.125, 1). The gate still holds 0 there,
// while the spline has risen to about 0.56.
TEST (CustomCurve, OnlyExactlyStepSelectsTheGate)
{
    juce::var noInterp { new juce::DynamicObject() };
    struct Case { const char* what; juce::var options; bool step; };
    const Case cases[] {
        { "\"step\"", interp ("step"), true },
        { "\"Step\"", interp ("Step"), false },
        { "\"STEP\"", interp ("STEP"), false },
        { "\"smooth\"", interp ("smooth"), false },
        { "no interp", noInterp, false },
        { "a number", interp (1.0), false },
        { "not a number, which has no text form", interp (std::numeric_limits<double>::quiet_NaN()), false },
        { "not an object", juce::var ("step"), false },
        { "void", juce::var(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so a step curve from an earlier case cannot decide the
        // result.
        CustomCurveFixture f;
        f.processor.setCustomCurve (eightTowers, c.options);
        EXPECT_EQ (f.processor.isCustomCurveStep(), c.step);
        // The record holds the mode that was chosen, not the text that was passed: "STEP" or a
        // number is recorded as "smooth".
        EXPECT_EQ (f.processor.getCustomCurve()["interp"].toString(), c.step ? "step" : "smooth");
        // A smooth curve through the towers swings between them rather than holding.
        EXPECT_EQ (f.playedTable()[128] == 0.0f, c.step);
    }
}

TEST (CustomCurve, UnsortedNodesBuildTheSortedCurveAndAreRecordedAsGiven)
{
    CustomCurveFixture sorted, unsorted;
    sorted.processor.setCustomCurve (pairs ({ { 0, 1 }, { 0.3, 0.2 }, { 0.6, 0.9 }, { 1, 1 } }), juce::var());
    const auto given = pairs ({ { 0.6, 0.9 }, { 1, 1 }, { 0, 1 }, { 0.3, 0.2 } });
    unsorted.processor.setCustomCurve (given, juce::var());
    // Compares all 2048 entries exactly, so the same nodes must give the same floats whatever
    // order they arrive in.
    EXPECT_EQ (sorted.playedCopy(), unsorted.playedCopy());
    EXPECT_EQ (juce::JSON::toString (unsorted.processor.getCustomCurve()["nodes"]), juce::JSON::toString (given));

    // Values outside [0, 1] are clamped for the table only.
    CustomCurveFixture wide, clamped;
    // For the table these become (0, 1), (0.5, 0) and (1, 0.5), each coordinate clamped on its
    // own; the record keeps -0.5 and 2.0 as passed.
    const auto outside = pairs ({ { -0.5, 2.0 }, { 0.5, -1.0 }, { 1.5, 0.5 } });
    wide.processor.setCustomCurve (outside, juce::var());
    clamped.processor.setCustomCurve (pairs ({ { 0, 1 }, { 0.5, 0 }, { 1, 0.5 } }), juce::var());
    EXPECT_EQ (wide.playedCopy(), clamped.playedCopy());
    EXPECT_EQ (juce::JSON::toString (wide.processor.getCustomCurve()["nodes"]), juce::JSON::toString (outside));
}

TEST (CustomCurve, NodeFormsMixAndShortElementsCountAsOrigin)
{
    // A node may also be an object with "x" and "y"; here one sits between two array nodes in the
    // same list.
    auto* objectNode = new juce::DynamicObject();
    objectNode->setProperty ("x", 0.5);
    objectNode->setProperty ("y", 1.0);
    juce::Array<juce::var> mixed { juce::Array<juce::var> { 0.0, 0.0 }, juce::var (objectNode),
                                   juce::Array<juce::var> { 1.0, 0.0 } };
    CustomCurveFixture a, b;
    a.processor.setCustomCurve (mixed, interp ("step"));
    b.processor.setCustomCurve (pairs ({ { 0, 0 }, { 0.5, 1 }, { 1, 0 } }), interp ("step"));
    EXPECT_EQ (a.playedCopy(), b.playedCopy());

    // [0.3] is (0, 0), and a number element reads as an object without "x" and "y": (0, 0).
    juce::Array<juce::var> odd { juce::Array<juce::var> { 0.3 }, juce::var (7), juce::Array<juce::var> { 0.5, 1.0 } };
    CustomCurveFixture c, d;
    c.processor.setCustomCurve (odd, interp ("step"));
    // The odd elements count as nodes at the origin rather than being dropped. Dropped, they would
    // leave one node, which is too few, and the custom curve would not change at all.
    d.processor.setCustomCurve (pairs ({ { 0, 0 }, { 0, 0 }, { 0.5, 1 } }), interp ("step"));
    EXPECT_EQ (c.playedCopy(), d.playedCopy());
}

TEST (CustomCurve, TooFewNodesChangeNothing)
{
    CustomCurveFixture f;
    EXPECT_TRUE (f.processor.getCustomCurve().isVoid());
    // Custom chosen before any custom curve: the first stock shape plays.
    EXPECT_EQ (f.playedTable(), f.processor.getStockTables()[0].data());

    // A valid step curve goes in first, so the loop can show that a refused list leaves the table,
    // the mode and the saved text as they were.
    f.processor.setCustomCurve (eightTowers, interp ("step"));
    const auto table = f.playedCopy();
    const auto text = f.processor.getParameterState().state.getProperty ("customCurve").toString();

    for (const auto& nodes : { pairs ({ { 0.5, 0.5 } }), juce::var (juce::Array<juce::var>()), juce::var ("nodes"), juce::var() })
    {
        // The void options would select smooth if the call were accepted, so the step flag staying
        // true shows that the options are ignored along with the nodes.
        f.processor.setCustomCurve (nodes, juce::var());
        EXPECT_EQ (f.playedCopy(), table);
        EXPECT_TRUE (f.processor.isCustomCurveStep());
        EXPECT_EQ (f.processor.getParameterState().state.getProperty ("customCurve").toString(), text);
    }
}

TEST (CustomCurve, StockChoiceLeavesTheCustomCurveAlone)
{
    CustomCurveFixture f;
    f.processor.setCustomCurve (eightTowers, interp ("step"));
    const auto table = f.playedCopy();

    auto* curve = f.processor.getParameterState().getParameter ("curve");
    // convertTo0to1 turns choice index 2 into the normalised value the parameter expects; the next
    // check then finds stock table 2 itself playing, by address.
    curve->setValueNotifyingHost (curve->convertTo0to1 (2.0f));
    EXPECT_EQ (f.playedTable(), f.processor.getStockTables()[2].data());

    // Back to "Custom" without another setCustomCurve: the processor must have kept the curve
    // while a stock shape was playing.
    curve->setValueNotifyingHost (1.0f);
    EXPECT_EQ (f.playedCopy(), table);
}
