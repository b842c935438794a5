#pragma once

#include <juce_core/juce_core.h>

#include <deque>

class VelmoraAudioProcessor;

namespace velmora
{
// The undo and redo steps of the curve's edits in one instance: kept while the instance
// lives, so they outlast a closed window, and never saved with the project. Message thread
// only.
//
// A snapshot is what an edit can change: {"curve": the "curve" choice's index, "custom": the
// custom curve record as the processor reports it, or void when there is none}. A step is
// the snapshot before an edit and the one after it.
class CurveEditHistory
{
public:
    // Steps kept; older ones are dropped.
    static constexpr int capacity = 200;

    static juce::var snapshotOf (VelmoraAudioProcessor&);

    // Makes the processor play snapshot: its custom record, when it has one, becomes the
    // custom curve, then the choice moves to the snapshot's as one host gesture.
    static void apply (VelmoraAudioProcessor&, const juce::var& snapshot);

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
