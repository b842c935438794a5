#include "engine/store/CurveRecord.h"

#include "engine/store/JsonText.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
    // Numbers only: JSON's true and false, and numeric text, are not coordinates.
    std::optional<double> coordinate (const juce::var& value)
    {
        if (! (value.isInt() || value.isInt64() || value.isDouble()))
            return std::nullopt;
        const auto number = static_cast<double> (value);
        if (! std::isfinite (number))
            return std::nullopt;
        return std::clamp (number, 0.0, 1.0);
    }

    std::optional<CurveRecord::Node> node (const juce::var& value)
    {
        std::optional<double> x, y;
        if (const auto* pair = value.getArray())
        {
            if (pair->size() != 2)
                return std::nullopt;
            x = coordinate (pair->getReference (0));
            y = coordinate (pair->getReference (1));
        }
        else if (const auto* object = value.getDynamicObject())
        {
            x = coordinate (object->getProperty ("x"));
            y = coordinate (object->getProperty ("y"));
        }
        if (! x || ! y)
            return std::nullopt;
        return CurveRecord::Node { *x, *y };
    }
} // namespace

std::optional<CurveRecord> CurveRecord::fromVar (const juce::var& value)
{
    const auto* object = value.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    CurveRecord record;
    if (const auto& interp = object->getProperty ("interp"); interp.isString() && (interp == "step" || interp == "smooth"))
        record.step = interp == "step";
    else if (object->hasProperty ("interp"))
        return std::nullopt;

    const auto* list = object->getProperty ("nodes").getArray();
    if (list == nullptr || list->size() < 2 || list->size() > maxNodes)
        return std::nullopt;

    record.nodes.reserve (static_cast<size_t> (list->size()));
    for (const auto& element : *list)
    {
        const auto n = node (element);
        if (! n)
            return std::nullopt;
        record.nodes.push_back (*n);
    }
    std::stable_sort (record.nodes.begin(), record.nodes.end(), [] (const Node& a, const Node& b) { return a.x < b.x; });
    return record;
}

std::optional<CurveRecord> CurveRecord::parse (const juce::String& text)
{
    if (text.length() > maxTextLength)
        return std::nullopt;
    return fromVar (JsonText::read (text));
}

juce::var CurveRecord::toVar() const
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (static_cast<int> (nodes.size()));
    for (const auto& n : nodes)
        list.add (juce::Array<juce::var> { n.x, n.y });

    auto* record = new juce::DynamicObject();
    record->setProperty ("interp", step ? "step" : "smooth");
    record->setProperty ("nodes", list);
    return record;
}

juce::String CurveRecord::toText() const
{
    return JsonText::write (toVar(), true, 15);
}
} // namespace velmora
