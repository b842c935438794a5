#include "engine/PatternBank.h"

namespace velmora
{
void PatternBank::setCustom (int pattern, const std::vector<CurveNode>& sortedNodes, bool step, const juce::String& record)
{
    const auto p = slot (pattern);
    auto& target = customs[p].bufferToWrite();
    if (step)
        CurveLibrary::buildStep (sortedNodes, target.table);
    else
        CurveLibrary::buildSmooth (sortedNodes, target.table);
    target.isStep = step;
    customs[p].publish();
    customIsStep[p].store (step, std::memory_order_relaxed);
    records[p] = record;
}
} // namespace velmora
