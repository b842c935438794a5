#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velmora
{
// One point of a gain curve: x is the position within a cycle, y the gain there.
struct CurveNode
{
    float x = 0.0f;
    float y = 0.0f;
};

struct StockShape
{
    juce::String name;
    std::vector<CurveNode> nodes;
};

namespace CurveLibrary
{
    // The built-in shapes, in the order of the "curve" choices. Created once, never changed.
    const std::vector<StockShape>& getStockShapes();

    juce::StringArray getStockShapeNames();
} // namespace CurveLibrary
} // namespace velmora
