#include "engine/PatternBank.h"

namespace velmora
{
void PatternBank::refresh (int pattern) noexcept
{
    const auto p = slot (pattern);
    const auto* custom = customs[p].acquire();
    const int numStock = static_cast<int> (stockTables.size());
    const int choice = std::clamp (choices[p].load (std::memory_order_relaxed), 0, numStock);
    if (choice < numStock)
    {
        playing[p] = stockTables[static_cast<size_t> (choice)].data();
        playingIsStep[p] = false;
    }
    else
    {
        playing[p] = custom != nullptr ? custom->table.data() : stockTables[0].data();
        playingIsStep[p] = custom != nullptr && custom->isStep;
    }
}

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
