#include "engine/store/PatternBank.h"

namespace velmora
{
void PatternBank::setCustom (int pattern, const std::vector<CurveNode>& sortedNodes, bool step, const juce::String& record)
{
    const auto p = slot (pattern);
    if (exchanges[p] == nullptr)
    {
        exchanges[p] = std::make_unique<CustomCurveExchange>();
        tables.setExchange (pattern, exchanges[p].get());
    }
    auto& exchange = *exchanges[p];
    auto& target = exchange.bufferToWrite();
    if (step)
        CurveLibrary::buildStep (sortedNodes, target.table);
    else
        CurveLibrary::buildSmooth (sortedNodes, target.table);
    target.isStep = step;
    exchange.publish();
    tables.customPublished (pattern, step);
    records[p] = record;
}
} // namespace velmora
