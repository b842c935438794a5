#include "engine/store/CurveEditHistory.h"

#include "engine/store/JsonText.h"

namespace velmora
{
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
