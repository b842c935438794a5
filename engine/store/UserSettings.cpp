#include "engine/store/UserSettings.h"

#include "engine/store/JsonText.h"
#include "engine/store/ShapeFile.h"

#include <algorithm>
#include <cmath>

namespace velmora::UserSettings
{
namespace
{
    const juce::Identifier zoomKey { "zoom" };
} // namespace

juce::File getFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("velmora")
        .getChildFile ("settings.json");
}

juce::var read()
{
    const auto file = getFile();
    if (file.existsAsFile())
        if (auto parsed = JsonText::read (ShapeFile::readText (file)); parsed.getDynamicObject() != nullptr)
            return parsed;
    return new juce::DynamicObject();
}

bool set (const juce::Identifier& key, const juce::var& value)
{
    auto settings = read();
    settings.getDynamicObject()->setProperty (key, value);
    return ShapeFile::write (getFile(), settings);
}

double clampedZoom (const juce::var& zoom)
{
    if (! (zoom.isInt() || zoom.isInt64() || zoom.isDouble()))
        return 1.0;
    const auto number = static_cast<double> (zoom);
    return std::isfinite (number) ? std::clamp (number, minZoom, maxZoom) : 1.0;
}

double getZoom()
{
    return clampedZoom (read()[zoomKey]);
}

bool setZoom (double zoom)
{
    return set (zoomKey, clampedZoom (zoom));
}
} // namespace velmora::UserSettings
