// The page's native functions, called the way the web view calls them: by name, with an
// argument list and a completion. No web view is needed.
#include "editor/NativeFunctions.h"
#include "engine/model/CurveLibrary.h"
#include "engine/store/UserSettings.h"
#include "plugin/VelmoraAudioProcessor.h"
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




TEST_F (NativeFunctionCalls, StockShapesCarryTileSamplesAndNodes)
{
    const auto shapes = call ("getShapes");
    ASSERT_TRUE (shapes.isArray());
    ASSERT_EQ (shapes.size(), 6);

    const auto& stock = velmora::CurveLibrary::getStockShapes();
    for (int i = 0; i < shapes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto* entry = shapes[i].getDynamicObject();
        ASSERT_NE (entry, nullptr);
        const auto& properties = entry->getProperties();
        ASSERT_EQ (properties.size(), 2);
        EXPECT_EQ (properties.getName (0).toString(), "pts");
        EXPECT_EQ (properties.getName (1).toString(), "nodes");

        const auto& pts = properties["pts"];
        const auto& table = processor.getStockTables()[static_cast<size_t> (i)];
        ASSERT_EQ (pts.size(), 64);
        // j = 1 reads entry 32 (2048 / 63 = 32.5) and j = 62 reads entry 2015. At j = 63 the index
        // would be 2048, a whole cycle, so the last point is checked against the first instead.
        for (int j = 0; j < 63; ++j)
        {
            // Entry floor(2048 j / 63), no interpolation; the float widened without rounding.
            const auto index = static_cast<size_t> (2048 * j / 63);
            EXPECT_EQ (static_cast<double> (pts[j]), static_cast<double> (table[index])) << "j " << j;
        }
        EXPECT_EQ (static_cast<double> (pts[63]), static_cast<double> (pts[0]));

        const auto& nodes = properties["nodes"];
        // Nodes are compared with the library's own list, so the page must get them in the same
        // order, each as an [x, y] array.
        const auto& expected = stock[static_cast<size_t> (i)].nodes;
        ASSERT_EQ (nodes.size(), static_cast<int> (expected.size()));
        for (int n = 0; n < nodes.size(); ++n)
        {
            ASSERT_EQ (nodes[n].size(), 2);
            EXPECT_EQ (static_cast<double> (nodes[n][0]), static_cast<double> (expected[static_cast<size_t> (n)].x));
            EXPECT_EQ (static_cast<double> (nodes[n][1]), static_cast<double> (expected[static_cast<size_t> (n)].y));
        }
    }
}

TEST_F (NativeFunctionCalls, CustomCurveRoundTripKeepsNodesAsSentAndNormalisesTheMode)
{
    EXPECT_TRUE (call ("getCustomCurve").isVoid()) << "nothing is recorded on a fresh instance";

    // Unsorted, out of range and in both node forms: recorded as sent.
    const juce::var nodes = Arguments { pair (0.8, 1.25), pair (0.1, -0.5), object ({ { "x", 0.5 }, { "y", 0.4 } }) };
    struct Case
    {
        juce::var options;
        const char* interp;
        bool step;
    };
    // Only the exact lower-case text "step" in an object's interp makes a gate. Other case, a
    // missing key or a bare string in place of the options count as smooth. The step case comes
    // first, so the later ones also show that the flag is cleared again.
    const Case cases[] {
        { object ({ { "interp", "step" } }), "step", true },
        { object ({ { "interp", "STEP" } }), "smooth", false },
        { object ({}), "smooth", false },
        { juce::var ("step"), "smooth", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (json (c.options));
        EXPECT_TRUE (call ("setCustomCurve", { nodes, c.options }).isVoid());
        EXPECT_EQ (processor.isCustomCurveStep(), c.step);
        const auto record = call ("getCustomCurve");
        // The record is what was sent, not what plays: 1.25 and -0.5 are not clamped, the nodes
        // are not sorted, and the object form is not turned into a pair.
        EXPECT_EQ (json (record["nodes"]), json (nodes));
        EXPECT_EQ (record["interp"].toString(), c.interp);
    }
}

TEST_F (NativeFunctionCalls, TooFewArgumentsOrNodesLeaveTheCurveAlone)
{
    // The starting curve is a gate, so an ignored call that still let its "smooth" options through
    // would show in isCustomCurveStep.
    const juce::var gate = Arguments { pair (0.0, 0.0), pair (0.5, 1.0) };
    call ("setCustomCurve", { gate, object ({ { "interp", "step" } }) });
    const auto before = json (call ("getCustomCurve"));
    // The whole parameter state is compared as text at the end, which catches a change to anything
    // saved and not just to the curve record.
    const auto stateBefore = processor.getParameterState().copyState().toXmlString();

    const Arguments ignored[] {
        {},
        { juce::var (Arguments { pair (0.0, 1.0), pair (1.0, 0.0) }) }, // nodes without options (a var: clang takes a bare list as a copy)
        { Arguments { pair (0.3, 0.3) }, object ({ { "interp", "smooth" } }) }, // one node
        { juce::var ("not nodes"), object ({}) },
    };
    for (const auto& arguments : ignored)
    {
        SCOPED_TRACE (arguments.size());
        EXPECT_TRUE (call ("setCustomCurve", arguments).isVoid());
        EXPECT_EQ (json (call ("getCustomCurve")), before);
        EXPECT_TRUE (processor.isCustomCurveStep());
    }
    EXPECT_EQ (processor.getParameterState().copyState().toXmlString(), stateBefore);
}

TEST_F (NativeFunctionCalls, UserShapesAreReadAndWrittenWhole)
{
    const auto file = VelmoraAudioProcessor::getUserShapesFile();
    // Fatal on purpose: the calls below overwrite this file, so the test must stop here if the
    // path is not inside the temporary home.
    ASSERT_TRUE (file.isAChildOf (home.folder()));

    // Without a file the answer is an empty array, not null, so the page can treat it as a list
    // either way.
    const auto fresh = call ("getUserShapes");
    EXPECT_TRUE (fresh.isArray());
    EXPECT_EQ (fresh.size(), 0) << "no library file yet";

    EXPECT_TRUE (call ("setUserShapes").isVoid());
    EXPECT_FALSE (file.exists()) << "no argument writes nothing";

    const juce::var list = Arguments { object ({ { "nodes", Arguments { pair (0, 0), pair (1, 1) } }, { "interp", "smooth" } }),
                                       object ({ { "nodes", Arguments { pair (0, 1), pair (0.5, 0) } }, { "interp", "step" } }) };
    EXPECT_TRUE (call ("setUserShapes", { list }).isVoid());
    EXPECT_EQ (json (call ("getUserShapes")), json (list));

    // Whatever the page stores is written; what is not an array reads back as none.
    call ("setUserShapes", { object ({ { "not", "a list" } }) });
    EXPECT_TRUE (file.existsAsFile());
    const auto afterObject = call ("getUserShapes");
    EXPECT_TRUE (afterObject.isArray());
    EXPECT_EQ (afterObject.size(), 0);
}

// The zoom is the user's: stored in the settings file, within its limits, and read back by
// any instance; without a window there is no scaling to tell of.
TEST_F (NativeFunctionCalls, ZoomIsStoredForTheUser)
{
    EXPECT_EQ (json (call ("getZoom")), R"({"zoom": 1.0, "scale": 1.0})");
    EXPECT_FALSE (velmora::UserSettings::getFile().exists()) << "asking writes nothing";

    struct Case
    {
        Arguments given;
        double zoom;
    };
    const Case cases[] {
        { { 1.5 }, 1.5 },
        { {}, 1.5 },
        { { "2" }, 1.5 },
        { { juce::var() }, 1.5 },
        { { 3 }, 2.0 },
        { { 0.25, "extra" }, 1.0 },
        { { 1.25 }, 1.25 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (json (c.given).toStdString());
        EXPECT_EQ (static_cast<double> (call ("setZoom", c.given)["zoom"]), c.zoom);
        EXPECT_EQ (static_cast<double> (call ("getZoom")["zoom"]), c.zoom);
    }
    EXPECT_EQ (velmora::UserSettings::getZoom(), 1.25);

    VelmoraAudioProcessor another;
    EXPECT_EQ (static_cast<double> (callOn (another, "getZoom")["zoom"]), 1.25);
}

TEST_F (NativeFunctionCalls, ExtraArgumentsAreIgnored)
{
    const juce::var extra = "extra";
    EXPECT_EQ (json (call ("getShapes", { extra, 42 })), json (call ("getShapes")));

    const juce::var nodes = Arguments { pair (0.0, 1.0), pair (0.5, 0.2) };
    // The extras stand behind the options, and the gate flag below shows that the options are
    // still taken from the second place.
    call ("setCustomCurve", { nodes, object ({ { "interp", "step" } }), extra, 7 });
    EXPECT_EQ (json (call ("getCustomCurve", { extra })["nodes"]), json (nodes));
    EXPECT_TRUE (processor.isCustomCurveStep());

    const juce::var list = Arguments { object ({ { "nodes", nodes }, { "interp", "step" } }) };
    call ("setUserShapes", { list, extra });
    EXPECT_EQ (json (call ("getUserShapes", { extra })), json (list));
}
} // namespace

namespace
{
// The curve the processor plays: its table after a block, the choice, and whether the custom
// curve plays as a gate (which counts only while it is chosen).
struct Played
{
    // A copy of the table, because the processor may play from other memory after the next block,
    // while these values are compared many steps later.
    std::vector<float> table;
    float choice;
    bool step;

    bool operator== (const Played& o) const { return table == o.table && choice == o.choice && step == o.step; }
};

// Adds to the fixture a processor that is ready to render and a listener that counts gestures on
// the curve parameter alone. Tests change the choice with chooseCurve, make history through the
// native functions, and call played to see what the processor really uses.
class CurveHistoryCalls : public NativeFunctionCalls,
                          private juce::AudioProcessorListener
{
protected:
    void SetUp() override
    {
        // played renders blocks of 32 samples, so the processor has to be prepared for that size
        // before the first one.
        processor.prepareToPlay (48000.0, 32);
        processor.addListener (this);
    }

    // The processor belongs to the base fixture and is destroyed after this class, so it must not
    // keep a pointer to the listener.
    void TearDown() override { processor.removeListener (this); }

    Played played()
    {
        // A silent block is enough: the processor takes up a changed curve or choice while
        // processing, so the active table is read only after that.
        juce::AudioBuffer<float> buffer (2, 32);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        const auto* table = processor.getActiveCurve();
        const auto choice = processor.getParameterState().getRawParameterValue ("curve")->load();
        // The gate flag stays set while a stock shape is chosen. Without the test for choice 6,
        // two states that sound the same would compare as different.
        return { { table, table + velmora::curveTableSize }, choice, choice == 6.0f && processor.isCustomCurveStep() };
    }

    void chooseCurve (int index)
    {
        auto* curve = processor.getParameterState().getParameter ("curve");
        // The host-side setter takes a value from 0 to 1, hence the conversion. It opens no
        // gesture, so choices made here leave the gesture counts alone.
        curve->setValueNotifyingHost (curve->convertTo0to1 (static_cast<float> (index)));
    }

    // Host gestures on the curve choice: begins and ends.
    int gestureBegins = 0, gestureEnds = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestureBegins += isCurve (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestureEnds += isCurve (index); }
    bool isCurve (int index) { return processor.getParameters()[index] == processor.getParameterState().getParameter ("curve"); }
};

TEST_F (CurveHistoryCalls, UndoAndRedoPlayExactlyTheCurveEachStepRecorded)
{
    const auto counts = [] (int undo, int redo) { return json (object ({ { "undo", undo }, { "redo", redo } })); };
    // Entry 0 is the state before any edit, and entry i is the state after edit i. The records run
    // in parallel, so an undo or redo count is also the index to compare with.
    std::vector<Played> steps { played() };
    std::vector<juce::String> records { json (call ("getCustomCurve")) };
    // An edit is whatever happens between begin and end, however many calls that takes. The state
    // is recorded only after the end has been answered.
    const auto edit = [&] (const std::function<void()>& change, int expectedUndo)
    {
        EXPECT_TRUE (call ("beginCurveEdit").isVoid());
        change();
        EXPECT_EQ (json (call ("endCurveEdit")), counts (expectedUndo, 0));
        steps.push_back (played());
        records.push_back (json (call ("getCustomCurve")));
    };

    const juce::var gate = Arguments { pair (0.0, 0.0), pair (0.25, 1.0), pair (0.5, 0.3), pair (0.75, 1.0) };
    const juce::var hill = Arguments { pair (0.0, 0.2), pair (0.4, 1.0), pair (1.0, 0.1) };
    // The three edits cover the kinds of change: record and choice together, the record alone
    // while it plays, and the choice alone. The first makes two changes but must count as one
    // step.
    edit ([&] { call ("setCustomCurve", { gate, object ({ { "interp", "step" } }) }); chooseCurve (6); }, 1);
    edit ([&] { call ("setCustomCurve", { hill, object ({ { "interp", "smooth" } }) }); }, 2);
    edit ([&] { chooseCurve (3); }, 3);
    ASSERT_EQ (steps.size(), 4u);
    // If two neighbouring steps played the same, an undo that did nothing would pass the checks
    // below.
    for (size_t i = 1; i < steps.size(); ++i)
        ASSERT_FALSE (steps[i] == steps[i - 1]) << "every edit changes what plays";

    // i is the step that is landed on. The first pass goes from 3 to 2 and leaves two undos and
    // one redo; the last reaches 0 with none and three.
    for (int i = 2; i >= 0; --i)
    {
        SCOPED_TRACE ("undo to step " + std::to_string (i));
        const auto result = call ("undoCurveEdit");
        EXPECT_EQ (static_cast<int> (result["undo"]), i);
        EXPECT_EQ (static_cast<int> (result["redo"]), 3 - i);
        EXPECT_EQ (static_cast<int> (result["applied"]["curve"]), static_cast<int> (steps[static_cast<size_t> (i)].choice));
        EXPECT_TRUE (played() == steps[static_cast<size_t> (i)]);
        // Before any custom curve there is none to bring back; the last one stays recorded.
        if (i > 0)
        {
            EXPECT_EQ (json (call ("getCustomCurve")), records[static_cast<size_t> (i)]);
        }
    }
    // One gesture for each undo, even for the one from step 2 to step 1, where the choice is 6
    // before and after. The edits themselves added none, since chooseCurve opens no gesture.
    EXPECT_EQ (gestureBegins, 3);
    EXPECT_EQ (gestureEnds, 3);

    // With nothing left to undo, the call must report the same counts and a null applied, and must
    // touch neither the state nor the host.
    const auto stateBefore = processor.getParameterState().copyState().toXmlString();
    const auto nothing = call ("undoCurveEdit");
    EXPECT_TRUE (nothing["applied"].isVoid());
    EXPECT_EQ (json (nothing), json (object ({ { "undo", 0 }, { "redo", 3 }, { "applied", juce::var() } })));
    EXPECT_EQ (processor.getParameterState().copyState().toXmlString(), stateBefore);
    EXPECT_EQ (gestureBegins, 3);

    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE ("redo to step " + std::to_string (i));
        const auto result = call ("redoCurveEdit");
        EXPECT_EQ (static_cast<int> (result["undo"]), i);
        EXPECT_EQ (static_cast<int> (result["redo"]), 3 - i);
        EXPECT_TRUE (played() == steps[static_cast<size_t> (i)]);
        // Every step from 1 on has a custom record, so it is compared without exception here. Step
        // 3 still has the one from step 2, because choosing a stock shape does not erase it.
        EXPECT_EQ (json (call ("getCustomCurve")), records[static_cast<size_t> (i)]);
    }
    EXPECT_TRUE (call ("redoCurveEdit")["applied"].isVoid());
    EXPECT_EQ (json (call ("getCurveHistory")), counts (3, 0));
}

TEST_F (NativeFunctionCalls, EditorPrefsAreHandedBackAsGiven)
{
    EXPECT_EQ (json (call ("getEditorPrefs")), "{}");

    const auto prefs = object ({ { "snap", true }, { "grid", 16 }, { "nested", object ({ { "a", Arguments { 1, "x" } } }) } });
    EXPECT_TRUE (call ("setEditorPrefs", { prefs }).isVoid());
    EXPECT_EQ (json (call ("getEditorPrefs")), json (prefs));

    // A call without an argument is told apart from one that passes a value, so it cannot wipe
    // what is stored.
    call ("setEditorPrefs");
    EXPECT_EQ (json (call ("getEditorPrefs")), json (prefs)) << "no argument changes nothing";

    // The preferences need not be an object: a plain string is kept too and comes back as a
    // string.
    call ("setEditorPrefs", { "text" });
    EXPECT_EQ (json (call ("getEditorPrefs")), "\"text\"");
}
} // namespace

namespace
{
// Copy gives the curve shown as text; paste takes such a text as the custom curve, chosen, in
// one history step. The clipboard itself needs a display (see the window tests): here the
// page's own text is pasted.
TEST_F (CurveHistoryCalls, ACopiedCurvePastesAsTheCustomCurveThatPlaysTheSame)
{
    struct Case
    {
        const char* what;
        std::function<void()> show;
        const char* interp;
    };
    // interp is what the copied text must say. The gate's nodes are out of order, so the copy must
    // play the same without depending on sorted input.
    const Case cases[] {
        { "a stock shape", [&] { chooseCurve (2); }, "smooth" },
        { "a custom gate", [&]
          {
              call ("setCustomCurve", { Arguments { pair (0.5, 0.0), pair (0.0, 1.0), pair (0.75, 0.4) }, object ({ { "interp", "step" } }) });
              chooseCurve (6);
          }, "step" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.show();
        const auto shown = played();
        const auto copied = call ("copyCurve");
        ASSERT_TRUE (static_cast<bool> (copied["ok"]));
        const auto text = copied["text"].toString();
        EXPECT_EQ (juce::JSON::parse (text)["interp"].toString(), c.interp);

        // Something else is shown, then the copy pasted over it.
        chooseCurve (4);
        // The custom record is replaced as well as the choice, so the paste cannot pass by finding
        // the copied gate still in place.
        call ("setCustomCurve", { Arguments { pair (0.0, 0.3), pair (1.0, 0.6) }, object ({}) });
        // The history runs on from one case to the next, so the count is taken relative to what is
        // there.
        const auto undoBefore = static_cast<int> (call ("getCurveHistory")["undo"]);
        const auto pasted = call ("pasteCurve", { text });
        ASSERT_TRUE (static_cast<bool> (pasted["ok"])) << json (pasted);
        EXPECT_EQ (static_cast<int> (pasted["undo"]), undoBefore + 1);
        EXPECT_EQ (static_cast<int> (pasted["redo"]), 0);
        EXPECT_EQ (json (pasted["custom"]), json (call ("getCustomCurve")));
        EXPECT_EQ (json (call ("copyCurve")), json (copied)) << "the pasted curve copies as the same text";

        const auto now = played();
        // Only the tables are compared, not the whole Played: a copied stock shape had choice 2
        // and plays from the custom slot, choice 6, after the paste.
        EXPECT_EQ (now.table, shown.table);
        EXPECT_EQ (now.choice, 6.0f);
        EXPECT_EQ (processor.isCustomCurveStep(), juce::String (c.interp) == "step");

        // One step: undo shows what was there before the paste.
        EXPECT_EQ (json (call ("undoCurveEdit")["applied"]["curve"]), "4");
        EXPECT_EQ (played().choice, 4.0f);
    }
    // Two cases with one paste and one undo each make four.
    EXPECT_EQ (gestureBegins, 4) << "each paste and each undo moves the choice as one gesture";
    EXPECT_EQ (gestureEnds, 4);
}

TEST_F (CurveHistoryCalls, PastingAnythingButACurveChangesNothing)
{
    call ("setCustomCurve", { Arguments { pair (0.0, 0.0), pair (0.5, 1.0) }, object ({ { "interp", "step" } }) });
    chooseCurve (6);
    // One real edit goes into the history first, so a refused paste that cleared or extended it
    // would be noticed.
    call ("beginCurveEdit");
    chooseCurve (1);
    call ("endCurveEdit");
    const auto stateBefore = processor.getParameterState().copyState().toXmlString();
    const auto historyBefore = json (call ("getCurveHistory"));
    const auto refused = json (object ({ { "ok", false }, { "error", "The clipboard holds no velmora curve" } }));

    // The refusals cover too few nodes, a coordinate that overflows a double, nodes that are no
    // list, text that is no JSON, and arguments that are not text at all. All of them get the same
    // error.
    const Arguments cases[] {
        {},                                      // the clipboard, which a display-less test has not
        { juce::var() },                         // null: the clipboard too
        { "" },
        { "{\"nodes\": [[0, 1]]}" },
        { "{\"nodes\": [[0, 1e999], [1, 1]]}" },
        { "{\"nodes\": \"none\"}" },
        { "not a curve" },
        { 42 },
        { object ({ { "nodes", Arguments { pair (0.0, 0.0), pair (1.0, 1.0) } } }) }, // a record, but not as text
    };
    for (const auto& arguments : cases)
    {
        SCOPED_TRACE (json (arguments));
        EXPECT_EQ (json (call ("pasteCurve", arguments)), refused);
        EXPECT_EQ (processor.getParameterState().copyState().toXmlString(), stateBefore);
        EXPECT_EQ (json (call ("getCurveHistory")), historyBefore);
    }
    EXPECT_EQ (gestureBegins, 0);
}

// A record only a caller other than the page can set (a node of null) is no curve to copy.
TEST_F (CurveHistoryCalls, ACustomRecordThatIsNoCurveIsNotCopied)
{
    // Setting accepts the null node and records it as sent; it is the copy that refuses, so that
    // no text is handed out which could not be pasted.
    call ("setCustomCurve", { Arguments { pair (0.0, 1.0), juce::var(), pair (1.0, 0.5) }, object ({}) });
    chooseCurve (6);
    EXPECT_EQ (json (call ("copyCurve")), json (object ({ { "ok", false }, { "error", "This curve cannot be copied" } })));
}
} // namespace

namespace
{
// The file dialogs belong to the window: without one, and for anything but the library or a
// shape, the page is answered at once.
TEST_F (NativeFunctionCalls, ShapeFilesWithoutAWindowAnswerAtOnce)
{
    // The argument is judged before the window: a valid request gets the window error, and an
    // invalid one gets the shape error although no window is open either.
    const auto noWindow = json (object ({ { "ok", false }, { "error", "velmora's window is not open" } }));
    const auto noShape = json (object ({ { "ok", false }, { "error", "There is no such shape to export" } }));
    EXPECT_EQ (json (call ("exportShapes", { "library" })), noWindow);
    EXPECT_EQ (json (call ("exportShapes", { object ({ { "nodes", Arguments { pair (0, 0), pair (1, 1) } } }) })), noWindow);
    EXPECT_EQ (json (call ("importShapes")), noWindow);

    // The word "library" must match in case, and a shape needs at least two nodes, so one node is
    // refused like null.
    for (const auto& which : { juce::var(), juce::var ("Library"), juce::var (object ({ { "nodes", Arguments { pair (0, 0) } } })) })
        EXPECT_EQ (json (call ("exportShapes", { which })), noShape) << json (which);
    EXPECT_EQ (json (call ("exportShapes")), noShape);
}
} // namespace

// A node list of more than sixteen nodes with several at the same x (a drawn jump): every way a
// curve arrives keeps such nodes in the order the list gives them, so each plays exactly the
// curve built from the list in that order.
TEST_F (CurveHistoryCalls, EveryPathPlaysNodesOfEqualXInTheirListsOrder)
{
    Arguments nodes;
    std::vector<velmora::CurveNode> inOrder;
    for (int i = 0; i < 24; ++i)
    {
        // Pairs at the same x, the first high, the second low, listed from right to left.
        const double x = 1.0 - static_cast<double> (i / 2) / 11.0;
        const double y = i % 2 == 0 ? 0.9 - 0.02 * i : 0.1 + 0.01 * i;
        nodes.add (pair (x, y));
        inOrder.push_back ({ static_cast<float> (x), static_cast<float> (y) });
    }
    std::stable_sort (inOrder.begin(), inOrder.end(), [] (const auto& a, const auto& b) { return a.x < b.x; });
    velmora::CurveTable expected {};
    velmora::CurveLibrary::buildSmooth (inOrder, expected);
    const std::vector<float> expectedTable (expected.begin(), expected.end());
    const auto record = object ({ { "nodes", nodes }, { "interp", "smooth" } });

    const auto reset = [&]
    {
        call ("setCustomCurve", { Arguments { pair (0.0, 0.5), pair (1.0, 0.5) }, object ({}) });
        chooseCurve (6);
        ASSERT_NE (played().table, expectedTable);
    };
    struct Case
    {
        const char* what;
        std::function<void()> arrive;
    };
    const Case cases[] {
        { "the page's call", [&] { call ("setCustomCurve", { nodes, object ({ { "interp", "smooth" } }) }); } },
        { "a paste", [&] { ASSERT_TRUE (static_cast<bool> (call ("pasteCurve", { juce::JSON::toString (record) })["ok"])); } },
        { "a restored state", [&]
          {
              VelmoraAudioProcessor saved;
              saved.setCustomCurve (nodes, record);
              saved.setPatternChoice (0, saved.getNumStockTables());
              juce::MemoryBlock blob;
              saved.getStateInformation (blob);
              processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
          } },
        { "an undo back to it", [&]
          {
              call ("setCustomCurve", { nodes, object ({}) });
              call ("beginCurveEdit");
              call ("setCustomCurve", { Arguments { pair (0.0, 0.2), pair (1.0, 0.2) }, object ({}) });
              call ("endCurveEdit");
              call ("undoCurveEdit");
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reset();
        c.arrive();
        const auto now = played();
        EXPECT_EQ (now.choice, 6.0f);
        EXPECT_EQ (now.table, expectedTable);
    }
}
