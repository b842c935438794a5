#pragma once

#include <juce_core/juce_core.h>

#include <deque>

namespace velmora
{
// The undo and redo steps of the curve's edits in one instance: kept while the instance
// lives, so they outlast a closed window, and never saved with the project. Message thread
// only.
//
// A step is the snapshot of what an edit can change in one pattern (see
// PatternControl::snapshot) before the edit and after it; undoing it changes its own pattern,
// whichever the page shows by then.
class CurveEditHistory
{
public:
    // Steps kept; older ones are dropped.
    static constexpr int capacity = 200;

    // The snapshot before an edit; a second begin without an end replaces it.
    void begin (const juce::var& before);

    // Ends the edit begun last: records a step when there was a begin and after differs from
    // its before, which drops the steps that could be redone. Returns whether it recorded.
    bool end (const juce::var& after);

    // Steps back (or forward) and returns the snapshot to apply, or void when there is none.
    juce::var undo();
    juce::var redo();

    int getNumUndo() const noexcept { return static_cast<int> (done); }
    int getNumRedo() const noexcept { return static_cast<int> (steps.size() - done); }

private:
    struct Step
    {
        juce::var before, after;
    };

    std::deque<Step> steps;
    size_t done = 0; // steps[0, done) can be undone, steps[done, end) redone
    juce::var pendingBefore;
};
} // namespace velmora
