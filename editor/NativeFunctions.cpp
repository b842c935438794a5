#include "editor/NativeFunctions.h"

#include "engine/CurveTable.h"
#include "engine/VelmoraAudioProcessor.h"


namespace velmora::NativeFunctions
{
namespace
{
constexpr std::size_t tilePoints = 64;

// The tile samples of one stock table: the entry each phase j / 63 falls in, no
// interpolation (the tiles are small); the last sample wraps to the first entry.
juce::var tileSamples (const CurveTable& table)
{
    juce::Array<juce::var> pts;
    pts.ensureStorageAllocated (static_cast<int> (tilePoints));
    for (const float level : sampleCycle<tilePoints> (table.data(), curveTableMask, false))
        pts.add (static_cast<double> (level));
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
