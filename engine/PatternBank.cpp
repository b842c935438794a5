#include "engine/PatternBank.h"

namespace velmora
{
void PatternBank::acquire (const std::vector<CurveTable>& stockTables, Tables& tables) noexcept
{
    const int numStock = static_cast<int> (stockTables.size());
    for (size_t p = 0; p < static_cast<size_t> (numPatterns); ++p)
    {
        // Every pattern's exchange is taken every block, so a newly published curve plays
        // from the next block on, whichever pattern it belongs to.
        const auto* custom = customs[p].acquire();
        const int choice = std::clamp (choices[p].load (std::memory_order_relaxed), 0, numStock);
        if (choice < numStock)
        {
            tables.table[p] = stockTables[static_cast<size_t> (choice)].data();
            tables.isStep[p] = false;
        }
        else
        {
            tables.table[p] = custom != nullptr ? custom->table.data() : stockTables[0].data();
            tables.isStep[p] = custom != nullptr && custom->isStep;
        }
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
