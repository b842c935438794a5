// The curve's edit history: the steps it records, the order it undoes and redoes them in,
// and a processor brought back to exactly the curve a step recorded.
#include "editor/NativeFunctions.h"
#include "engine/store/CurveEditHistory.h"
#include "engine/model/CurveLibrary.h"
#include "plugin/VelmoraAudioProcessor.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

namespace
{
using velmora::test::json;
using velmora::CurveEditHistory;

// A snapshot that differs from every other by n.
juce::var snapshot (int n)
{
    auto* s = new juce::DynamicObject();
    s->setProperty ("curve", n % 7);
    s->setProperty ("custom", n >= 7 ? juce::JSON::parse ("{\"nodes\": [[0, 0], [1, " + juce::String (n) + "]], \"interp\": \"smooth\"}")
                                     : juce::var());
    return s;
}


TEST (CurveEditHistory, EditsUndoAndRedoInOrder)
{
    enum class Op { begin, end, undo, redo };
    struct Case
    {
        Op op;
        int value;       // the snapshot begin or end is given; what undo or redo returns (-1: nothing)
        int undo, redo;  // the counts afterwards
    };
    const Case cases[] {
        { Op::undo, -1, 0, 0 },                            // nothing to undo yet
        { Op::end, 1, 0, 0 },                              // an end without a begin records nothing
        { Op::begin, 0, 0, 0 }, { Op::end, 1, 1, 0 },      // edit 0 -> 1
        { Op::begin, 1, 1, 0 }, { Op::end, 1, 1, 0 },      // an edit that changed nothing
        { Op::begin, 1, 1, 0 }, { Op::end, 8, 2, 0 },      // edit 1 -> 8
        { Op::begin, 5, 2, 0 }, { Op::begin, 8, 2, 0 },    // a second begin replaces the first
        { Op::end, 9, 3, 0 },                              // edit 8 -> 9
        { Op::undo, 8, 2, 1 }, { Op::undo, 1, 1, 2 }, { Op::undo, 0, 0, 3 },
        { Op::undo, -1, 0, 3 },                            // all undone
        { Op::redo, 1, 1, 2 }, { Op::redo, 8, 2, 1 }, { Op::redo, 9, 3, 0 },
        { Op::redo, -1, 3, 0 },                            // all redone
        { Op::undo, 8, 2, 1 }, { Op::undo, 1, 1, 2 },
        { Op::begin, 1, 1, 2 }, { Op::end, 10, 2, 0 },     // a new edit drops what could be redone
        { Op::redo, -1, 2, 0 },
        { Op::undo, 1, 1, 1 }, { Op::undo, 0, 0, 2 },
        { Op::end, 3, 0, 2 },                              // the begin was used up by the last end
    };

    CurveEditHistory history;
    int step = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("step " + std::to_string (step++));
        switch (c.op)
        {
            case Op::begin: history.begin (snapshot (c.value)); break;
            case Op::end: history.end (snapshot (c.value)); break;
            case Op::undo: EXPECT_EQ (json (history.undo()), c.value < 0 ? "null" : json (snapshot (c.value))); break;
            case Op::redo: EXPECT_EQ (json (history.redo()), c.value < 0 ? "null" : json (snapshot (c.value))); break;
        }
        EXPECT_EQ (history.getNumUndo(), c.undo);
        EXPECT_EQ (history.getNumRedo(), c.redo);
    }
}

TEST (CurveEditHistory, KeepsTheLatestTwoHundredSteps)
{
    CurveEditHistory history;
    for (int n = 0; n < 250; ++n)
    {
        history.begin (snapshot (n));
        history.end (snapshot (n + 1));
    }
    EXPECT_EQ (history.getNumUndo(), CurveEditHistory::capacity);
    EXPECT_EQ (CurveEditHistory::capacity, 200);

    juce::var oldest;
    for (juce::var s; ! (s = history.undo()).isVoid();)
        oldest = s;
    EXPECT_EQ (json (oldest), json (snapshot (50)));
    EXPECT_EQ (history.getNumRedo(), 200);
}
} // namespace
