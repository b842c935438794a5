// The preset menu's native functions, called as the web view calls them: each completes once,
// a refusal is a result the page reads, and a load from the window is one step of the curve's
// edit history.
#include "engine/store/PresetStore.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/NativeCalls.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

namespace
{
using velmora::test::Arguments;
using velmora::test::json;
using velmora::test::object;
using velmora::test::pair;

juce::var stateOf (const char* name, const char* kind, juce::var file, bool changed, const char* slot = "A", bool comparing = false)
{
    return object ({ { "name", name }, { "kind", kind }, { "file", file }, { "changed", changed }, { "slot", slot }, { "comparing", comparing } });
}

// An argument list as the page sends one.
template <typename... Values>
Arguments args (Values... values)
{
    return Arguments { juce::var (values)... };
}

class PresetCalls : public velmora::test::NativeFunctionCalls, private juce::AudioProcessorListener
{
protected:
    void SetUp() override { processor.addListener (this); }
    void TearDown() override { processor.removeListener (this); }

    // Every pattern's choice and custom curve, as the page reads them.
    juce::String patterns() { return json (call ("getPatterns")["patterns"]); }

    // What every pattern plays: its choice and its table.
    std::vector<std::pair<int, std::vector<float>>> playing()
    {
        std::vector<std::pair<int, std::vector<float>>> all;
        for (int p = 0; p < velmora::numPatterns; ++p)
        {
            const auto* table = processor.getPatterns().chosenTable (p);
            all.emplace_back (processor.getPatternChoice (p), std::vector<float> (table, table + velmora::curveTableSize));
        }
        return all;
    }

    void setMix (float value)
    {
        processor.getParameterState().getParameter ("mix")->setValueNotifyingHost (value);
    }

    int programChanges = 0, gestureBegins = 0, gestureEnds = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { programChanges += details.programChanged; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
};
} // namespace

TEST_F (PresetCalls, AFreshInstanceIsTheFirstProgramUnchanged)
{
    EXPECT_EQ (json (call ("getPresetState")), json (stateOf ("Classic Pump", "factory", {}, false)));
    setMix (0.5f);
    EXPECT_EQ (json (call ("getPresetState")), json (stateOf ("Classic Pump", "factory", {}, true)));
}

TEST_F (PresetCalls, TheListHasTheProgramsAndTheUsersPresets)
{
    ASSERT_TRUE (call ("savePreset", args ("Verse"))["ok"]);
    ASSERT_TRUE (call ("savePreset", args ("Drop"))["ok"]);
    ASSERT_TRUE (velmora::PresetStore::getPresetsFolder().getChildFile ("old.json").replaceWithText ("{\"format\": 1}"));

    const auto list = call ("listPresets");
    EXPECT_EQ (json (list["factory"]), json (Arguments { "Classic Pump", "Long Pump", "Keep the Air", "Pre-Duck", "Subtle Glue",
                                                          "Trance Gate 1/8", "Trance Gate 1/16", "Stutter" }));
    EXPECT_EQ (json (list["user"]), json (Arguments { object ({ { "name", "Drop" }, { "file", "Drop.json" } }),
                                                       object ({ { "name", "old" }, { "file", "old.json" }, { "damaged", true } }),
                                                       object ({ { "name", "Verse" }, { "file", "Verse.json" } }) }));
    EXPECT_EQ (list["folder"].toString(), velmora::PresetStore::getPresetsFolder().getFullPathName());
    EXPECT_EQ (json (list["state"]), json (stateOf ("Drop", "user", "Drop.json", false)));
}

// Loading from the window, a program or a user's preset, is one history step: its undo gives
// every pattern the curve it had, and its redo the preset's again.
TEST_F (PresetCalls, ALoadIsOneStepOfTheCurveHistory)
{
    call ("setPatternCurve", args (2, 4));
    processor.setCustomCurve (Arguments { pair (0, 1), pair (0.5, 0.2), pair (1, 1) }, object ({}), false, 7);
    call ("setPatternCurve", args (7, 6));
    const auto before = playing();
    const auto firstBefore = json (processor.getPatterns().snapshot (0));

    const auto loaded = call ("loadPreset", args ("factory", 5));
    EXPECT_EQ (json (loaded), json (object ({ { "ok", true }, { "state", stateOf ("Trance Gate 1/8", "factory", {}, false) },
                                              { "undo", 1 }, { "redo", 0 } })));
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (programChanges, 1) << "the host is told the program changed";
    const auto gates = playing();
    ASSERT_NE (gates, before);

    const auto undone = call ("undoCurveEdit");
    EXPECT_EQ (playing(), before);
    // The step the page is shown is the edited pattern's.
    EXPECT_EQ (json (undone["applied"]), firstBefore);
    EXPECT_TRUE (call ("getPresetState")["changed"]) << "the curves are back, the program's parameters stay";
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("rate")->load(), 1.0f);
    call ("redoCurveEdit");
    EXPECT_EQ (playing(), gates);

    // A user's preset the same way.
    call ("setPatternCurve", args (0, 1));
    ASSERT_TRUE (call ("savePreset", args ("Long first"))["ok"]);
    call ("loadPreset", args ("factory", 0));
    const auto undoBefore = static_cast<int> (call ("getCurveHistory")["undo"]);
    const auto user = call ("loadPreset", args ("user", "Long first.json"));
    EXPECT_EQ (json (user["state"]), json (stateOf ("Long first", "user", "Long first.json", false)));
    EXPECT_EQ (static_cast<int> (user["undo"]), undoBefore + 1);
    EXPECT_EQ (processor.getPatternChoice (0), 1);
}

// A user's preset moves each parameter it changes as the user would: one host gesture each.
TEST_F (PresetCalls, AUserPresetMovesEachChangedParameterAsAGesture)
{
    setMix (0.25f);
    processor.getParameterState().getParameter ("swing")->setValueNotifyingHost (0.75f);
    ASSERT_TRUE (call ("savePreset", args ("Two moved"))["ok"]);
    setMix (1.0f);
    processor.getParameterState().getParameter ("swing")->setValueNotifyingHost (0.0f);

    gestureBegins = gestureEnds = 0;
    ASSERT_TRUE (call ("loadPreset", args ("user", "Two moved.json"))["ok"]);
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("mix")->load(), 0.25f);
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("swing")->load(), 0.75f);
    // mix, swing, and the curve control showing the pattern that plays.
    EXPECT_EQ (gestureBegins, 3);
    EXPECT_EQ (gestureEnds, 3);
    EXPECT_FALSE (call ("getPresetState")["changed"]);
}

// Whatever the page sends that names no preset, no name or no slot is refused as a result,
// and changes nothing: not the settings, the history or the folder.
TEST_F (PresetCalls, RefusalsAreResultsThatChangeNothing)
{
    ASSERT_TRUE (call ("savePreset", args ("Kept"))["ok"]);
    ASSERT_TRUE (velmora::PresetStore::getPresetsFolder().getChildFile ("broken.json").replaceWithText ("{\"format\""));
    setMix (0.3f);
    const auto stateBefore = velmora::test::saveState (processor);
    const auto historyBefore = json (call ("getCurveHistory"));

    const struct
    {
        const char* function;
        Arguments arguments;
        const char* error;
    } cases[] {
        { "loadPreset", {}, "There is no such preset" },
        { "loadPreset", args ("factory", 8), "There is no such preset" },
        { "loadPreset", args ("factory", -1), "There is no such preset" },
        { "loadPreset", args ("factory", 1.5), "There is no such preset" },
        { "loadPreset", args ("factory", "1"), "There is no such preset" },
        { "loadPreset", args ("user", 3), "There is no such preset" },
        { "loadPreset", args ("elsewhere", "Kept.json"), "There is no such preset" },
        { "loadPreset", args ("user", "../shapes.json"), "This preset is not there any more" },
        { "loadPreset", args ("user", "gone.json"), "This preset is not there any more" },
        { "loadPreset", args ("user", "broken.json"), "This file is not a velmora preset" },
        { "savePreset", {}, "A preset needs a name" },
        { "savePreset", args (42), "A preset needs a name" },
        { "savePreset", args (" \t "), "A preset needs a name" },
        { "renamePreset", {}, "There is no such preset" },
        { "renamePreset", args ("Kept.json"), "There is no such preset" },
        { "renamePreset", args ("gone.json", "New"), "This preset is not there any more" },
        { "renamePreset", args ("broken.json", "New"), "This file is not a velmora preset" },
        { "renamePreset", args ("Kept.json", ""), "A preset needs a name" },
        { "deletePreset", {}, "There is no such preset" },
        { "deletePreset", args ("gone.json"), "This preset is not there any more" },
        { "deletePreset", args ("/etc/passwd"), "This preset is not there any more" },
        { "switchPresetSlot", {}, "There is no such slot" },
        { "switchPresetSlot", args ("C"), "There is no such slot" },
        { "switchPresetSlot", args (1), "There is no such slot" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.function) + " " + json (c.arguments));
        EXPECT_EQ (json (call (c.function, c.arguments)), json (object ({ { "ok", false }, { "error", c.error } })));
    }
    EXPECT_EQ (velmora::test::saveState (processor), stateBefore);
    EXPECT_EQ (json (call ("getCurveHistory")), historyBefore);
    EXPECT_EQ (velmora::PresetStore::list().size(), 2u);
}

TEST_F (PresetCalls, SavingUnderATakenNameAsksToReplace)
{
    const auto saved = call ("savePreset", args ("Mine"));
    EXPECT_EQ (json (saved), json (object ({ { "ok", true }, { "state", stateOf ("Mine", "user", "Mine.json", false) },
                                             { "preset", object ({ { "name", "Mine" }, { "file", "Mine.json" } }) } })));
    setMix (0.5f);
    EXPECT_TRUE (call ("getPresetState")["changed"]);

    EXPECT_EQ (json (call ("savePreset", args ("MINE"))),
               json (object ({ { "ok", false }, { "error", "There is already a preset named \"Mine\"" }, { "exists", true } })));
    EXPECT_EQ (json (call ("savePreset", args ("MINE", "yes"))["exists"]), "true") << "only true replaces";

    const auto replaced = call ("savePreset", args ("MINE", true));
    EXPECT_EQ (json (replaced["state"]), json (stateOf ("MINE", "user", "Mine.json", false)));
}

TEST_F (PresetCalls, RenamingAndDeletingAnswerWithTheState)
{
    ASSERT_TRUE (call ("savePreset", args ("Intro"))["ok"]);
    ASSERT_TRUE (call ("savePreset", args ("Outro"))["ok"]);

    const auto renamed = call ("renamePreset", args ("Outro.json", "Outro: long"));
    EXPECT_EQ (json (renamed["preset"]), json (object ({ { "name", "Outro: long" }, { "file", "Outro_ long.json" } })));
    EXPECT_EQ (json (renamed["state"]), json (stateOf ("Outro: long", "user", "Outro_ long.json", false)));
    EXPECT_EQ (json (call ("renamePreset", args ("Intro.json", "outro: LONG"))["exists"]), "true");

    const auto deleted = call ("deletePreset", args ("Intro.json"));
    EXPECT_EQ (json (deleted), json (object ({ { "ok", true }, { "state", stateOf ("Outro: long", "user", "Outro_ long.json", false) } })));
    EXPECT_EQ (call ("listPresets")["user"].size(), 1);
}

TEST_F (PresetCalls, TheCompareSwitchesAndCopiesSlots)
{
    call ("loadPreset", args ("factory", 1));
    const auto a = patterns();
    const int undo = call ("getCurveHistory")["undo"];

    // B starts as A: no curve changes, so no history step.
    const auto toB = call ("switchPresetSlot", args ("B"));
    EXPECT_EQ (json (toB), json (object ({ { "ok", true }, { "state", stateOf ("Long Pump", "factory", {}, false, "B", true) },
                                           { "undo", undo }, { "redo", 0 } })));
    call ("loadPreset", args ("factory", 7));
    setMix (0.6f);
    const auto b = patterns();

    const auto toA = call ("switchPresetSlot", args ("A"));
    EXPECT_EQ (json (toA["state"]), json (stateOf ("Long Pump", "factory", {}, false, "A", true)));
    EXPECT_EQ (patterns(), a);
    EXPECT_EQ (static_cast<int> (toA["undo"]), undo + 2);
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("mix")->load(), 1.0f);

    EXPECT_EQ (json (call ("switchPresetSlot", args ("B"))["state"]), json (stateOf ("Stutter", "factory", {}, true, "B", true)));
    EXPECT_EQ (patterns(), b);
    EXPECT_EQ (json (call ("copyPresetSlot")), json (object ({ { "ok", true }, { "state", stateOf ("Stutter", "factory", {}, true, "B", true) } })));
    call ("switchPresetSlot", args ("A"));
    EXPECT_EQ (patterns(), b);
    EXPECT_EQ (processor.getParameterState().getRawParameterValue ("mix")->load(), 0.6f);
}
