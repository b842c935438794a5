/*
 * Builds a pattern's custom curve table on the writer's thread and publishes it for the audio
 * thread to pick up.
 */
#include "engine/PatternBank.h"

namespace velmora
{
void PatternBank::setCustom (int pattern, const std::vector<CurveNode>& sortedNodes, bool step, const juce::String& record)
{
    const auto p = slot (pattern);
    if (ownedCustoms[p] == nullptr)
    {
        ownedCustoms[p] = std::make_unique<CustomCurveExchange>();
        // Pairs with the acquire load in refresh(), which thus sees a fully built exchange.
        customs[p].store (ownedCustoms[p].get(), std::memory_order_release);
    }
    auto& exchange = *ownedCustoms[p];
    auto& target = exchange.bufferToWrite();
    if (step)
        CurveLibrary::buildStep (sortedNodes, target.table);
    else
        CurveLibrary::buildSmooth (sortedNodes, target.table);
    target.isStep = step;
    exchange.publish();
    customIsStep[p].store (step, std::memory_order_relaxed);
    records[p] = record;
    // Comes after publish(): counted earlier, refreshPlaying could note the new count with the old
    // table and then skip the new one.
    changed();
}
} // namespace velmora
