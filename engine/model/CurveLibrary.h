#pragma once

#include "engine/dsp/CurveTable.h"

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

// Builds curve tables from node lists. Stateless; safe to call from any thread, and only
// getStockShapes allocates (once, on first use).
namespace CurveLibrary
{
    // The built-in shapes, in the order of the "curve" choices. Created once, never changed.
    const std::vector<StockShape>& getStockShapes();

    juce::StringArray getStockShapeNames();

    // Catmull-Rom spline through nodes sorted by x; fewer than two nodes give a flat 1.
    void buildSmooth (const std::vector<CurveNode>& nodes, CurveTable& table);

    // Each node's gain holds until the next node's x (square towers of a gate).
    void buildStep (const std::vector<CurveNode>& nodes, CurveTable& table);
} // namespace CurveLibrary
} // namespace velmora
