#include "editor/NativeFunctions.h"

#include "engine/VelmoraAudioProcessor.h"

#include <cmath>

namespace velmora::NativeFunctions
{
namespace
{
constexpr int tilePoints = 64;

// The tile samples of one stock table: entry floor(2048 f) for f the fractional part of
// j / 63, so the last sample wraps to the first entry. No interpolation: the tiles are small.
juce::var tileSamples (const CurveTable& table)
{
    juce::Array<juce::var> pts;
    pts.ensureStorageAllocated (tilePoints);
    for (int j = 0; j < tilePoints; ++j)
    {
        const float position = static_cast<float> (j) / static_cast<float> (tilePoints - 1);
        const float f = position - std::floor (position);
        const auto index = static_cast<int> (static_cast<float> (curveTableSize) * f) & curveTableMask;
        pts.add (static_cast<double> (table[static_cast<size_t> (index)]));
    }
    return pts;
}
} // namespace

const std::array<Entry, 5>& all()
{
    static const std::array<Entry, 5> functions { {
        { "getShapes", getShapes },
        { "setCustomCurve", setCustomCurve },
        { "getCustomCurve", getCustomCurve },
        { "getUserShapes", getUserShapes },
        { "setUserShapes", setUserShapes },
    } };
    return functions;
}

void getShapes (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    const auto& tables = processor.getStockTables();
    juce::Array<juce::var> shapes;
    for (int i = 0; i < processor.getNumStockTables(); ++i)
    {
        auto* shape = new juce::DynamicObject();
        shape->setProperty ("pts", tileSamples (tables[static_cast<size_t> (i)]));
        shape->setProperty ("nodes", processor.getShapeNodes (i));
        shapes.add (juce::var (shape));
    }
    complete (shapes);
}

void setCustomCurve (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    if (arguments.size() >= 2)
        processor.setCustomCurve (arguments[0], arguments[1], true);
    complete ({});
}

void getCustomCurve (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (processor.getCustomCurve());
}

void getUserShapes (VelmoraAudioProcessor& processor, const Arguments&, Completion complete)
{
    complete (processor.getUserShapes());
}

void setUserShapes (VelmoraAudioProcessor& processor, const Arguments& arguments, Completion complete)
{
    if (! arguments.isEmpty())
        processor.setUserShapes (arguments[0]);
    complete ({});
}
} // namespace velmora::NativeFunctions
