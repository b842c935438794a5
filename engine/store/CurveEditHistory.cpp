#include "engine/store/CurveEditHistory.h"

#include "engine/store/JsonText.h"
#include "engine/model/Parameters.h"
#include "plugin/VelmoraAudioProcessor.h"

namespace velmora
{
juce::var CurveEditHistory::snapshotOf (VelmoraAudioProcessor& processor, int pattern)
{
    const int p = pattern < 0 ? processor.getEditedPattern() : pattern;
    auto* snapshot = new juce::DynamicObject();
    snapshot->setProperty ("pattern", p);
    snapshot->setProperty ("curve", processor.getPatternChoice (p));
    snapshot->setProperty ("custom", processor.getCustomCurve (p));
    return snapshot;
}

void CurveEditHistory::apply (VelmoraAudioProcessor& processor, const juce::var& snapshot)
{
    // The step's own pattern, whichever the page shows now.
    const auto& recorded = snapshot["pattern"];
    const int pattern = recorded.isInt() ? PatternBank::index (static_cast<int> (recorded)) : processor.getEditedPattern();

    // The curve first, so the choice never turns to "Custom" while the old one still plays.
    if (const auto& custom = snapshot["custom"]; custom.isObject())
    {
        auto* options = new juce::DynamicObject();
        options->setProperty ("interp", custom["interp"]);
        processor.setCustomCurve (custom["nodes"], juce::var (options), false, pattern);
    }
    processor.setPatternChoice (pattern, static_cast<int> (snapshot["curve"]));
}

void CurveEditHistory::begin (const juce::var& before)
{
    pendingBefore = before;
}

bool CurveEditHistory::end (const juce::var& after)
{
    const auto before = std::exchange (pendingBefore, {});
    if (before.isVoid() || JsonText::write (before, true, 15) == JsonText::write (after, true, 15))
        return false;

    steps.erase (steps.begin() + static_cast<std::ptrdiff_t> (done), steps.end());
    steps.push_back ({ before, after });
    if (steps.size() > static_cast<size_t> (capacity))
        steps.pop_front();
    done = steps.size();
    return true;
}

juce::var CurveEditHistory::undo()
{
    if (done == 0)
        return {};
    return steps[--done].before;
}

juce::var CurveEditHistory::redo()
{
    if (done == steps.size())
        return {};
    return steps[done++].after;
}
} // namespace velmora
