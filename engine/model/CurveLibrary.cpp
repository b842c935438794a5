#include "engine/model/CurveLibrary.h"

#include <algorithm>

namespace velmora::CurveLibrary
{
const std::vector<StockShape>& getStockShapes()
{
    static const std::vector<StockShape> shapes {
        { "Classic",  { { 0.0f, 0.0f }, { 0.13f, 0.0f }, { 0.5f, 0.72f }, { 1.0f, 1.0f } } },
        { "Long",     { { 0.0f, 0.0f }, { 0.32f, 0.0f }, { 0.62f, 0.6f }, { 1.0f, 1.0f } } },
        { "Drop",     { { 0.0f, 1.0f }, { 0.32f, 1.0f }, { 0.6f, 0.0f }, { 1.0f, 0.25f } } },
        { "Notch",    { { 0.0f, 1.0f }, { 0.42f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } } },
        { "Mountain", { { 0.0f, 0.2f }, { 0.5f, 1.0f }, { 1.0f, 0.2f } } },
        { "Valley",   { { 0.0f, 1.0f }, { 0.4f, 1.0f }, { 0.7f, 0.0f }, { 0.8f, 0.0f }, { 1.0f, 0.9f } } },
    };
    return shapes;
}

juce::StringArray getStockShapeNames()
{
    juce::StringArray names;
    for (const auto& shape : getStockShapes())
        names.add (shape.name);
    return names;
}

void buildSmooth (const std::vector<CurveNode>& nodes, CurveTable& table)
{
    const auto n = static_cast<int> (nodes.size());
    if (n < 2)
    {
        table.fill (1.0f);
        return;
    }

    const auto node = [&nodes] (int i) -> const CurveNode& { return nodes[static_cast<size_t> (i)]; };

    for (int i = 0; i < curveTableSize; ++i)
    {
        const float t = static_cast<float> (i) * (1.0f / static_cast<float> (curveTableSize));

        int j = 0;
        while (j + 1 < n && t > node (j + 1).x)
            ++j;

        const int p0 = std::max (j - 1, 0);
        const int p1 = j;
        const int p2 = std::min (j + 1, n - 1);
        const int p3 = std::min (j + 2, n - 1);

        const float u = std::clamp ((t - node (p1).x) / std::max (node (p2).x - node (p1).x, 0.00001f), 0.0f, 1.0f);
        const float u2 = u * u, u3 = u2 * u;
        const float y0 = node (p0).y, y1 = node (p1).y, y2 = node (p2).y, y3 = node (p3).y;

        const float value = 0.5f * (2.0f * y1
                                    + (y2 - y0) * u
                                    + (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3) * u2
                                    + (3.0f * y1 - y0 - 3.0f * y2 + y3) * u3);
        table[static_cast<size_t> (i)] = std::clamp (value, 0.0f, 1.0f);
    }
}

void buildStep (const std::vector<CurveNode>& nodes, CurveTable& table)
{
    const auto n = nodes.size();
    if (n == 0)
    {
        table.fill (1.0f);
        return;
    }

    size_t i = 0;
    for (int j = 0; j < curveTableSize; ++j)
    {
        const float t = static_cast<float> (j) / static_cast<float> (curveTableSize);
        // Phases only grow, so the node index carries over from the previous entry.
        while (i + 1 < n && t >= nodes[i + 1].x)
            ++i;
        table[static_cast<size_t> (j)] = std::clamp (nodes[i].y, 0.0f, 1.0f);
    }
}
} // namespace velmora::CurveLibrary
