#include "engine/CurveLibrary.h"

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
} // namespace velmora::CurveLibrary
