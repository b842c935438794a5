#include "engine/store/CurveRecord.h"

#include "engine/store/JsonText.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
    // Strictly, numbers only: JSON's true and false, and numeric text, are not coordinates.
    std::optional<double> strictCoordinate (const juce::var& value)
    {
        if (! (value.isInt() || value.isInt64() || value.isDouble()))
            return std::nullopt;
        const auto number = static_cast<double> (value);
        if (! std::isfinite (number))
            return std::nullopt;
        return std::clamp (number, 0.0, 1.0);
    }

    // Leniently, whatever the value converts to, in the precision the curve is built in. Not-a-
    // number coordinates cannot come from JSON, but any caller's count as 0.
    double lenientCoordinate (const juce::var& value)
    {
        const auto number = static_cast<float> (static_cast<double> (value));
        return std::isfinite (number) ? std::clamp (number, 0.0f, 1.0f) : 0.0f;
    }

    std::optional<CurveRecord::Node> strictNode (const juce::var& value)
    {
        std::optional<double> x, y;
        if (const auto* pair = value.getArray())
        {
            if (pair->size() != 2)
                return std::nullopt;
            x = strictCoordinate (pair->getReference (0));
            y = strictCoordinate (pair->getReference (1));
        }
        else if (const auto* object = value.getDynamicObject())
        {
            x = strictCoordinate (object->getProperty ("x"));
            y = strictCoordinate (object->getProperty ("y"));
        }
        if (! x || ! y)
            return std::nullopt;
        return CurveRecord::Node { *x, *y };
    }

    CurveRecord::Node lenientNode (const juce::var& value)
    {
        if (value.isArray())
            return value.size() >= 2 ? CurveRecord::Node { lenientCoordinate (value[0]), lenientCoordinate (value[1]) }
                                     : CurveRecord::Node {};
        return { lenientCoordinate (value.getProperty ("x", 0.0)), lenientCoordinate (value.getProperty ("y", 0.0)) };
    }
} // namespace

std::optional<std::vector<CurveRecord::Node>> CurveRecord::readNodes (const juce::var& list, Reading reading)
{
    const auto* elements = list.getArray();
    if (reading == Reading::strict && (elements == nullptr || elements->size() < 2 || elements->size() > maxNodes))
        return std::nullopt;

    std::vector<Node> nodes;
    if (elements != nullptr)
    {
        nodes.reserve (static_cast<size_t> (elements->size()));
        for (const auto& element : *elements)
        {
            if (reading == Reading::lenient)
                nodes.push_back (lenientNode (element));
            else if (const auto n = strictNode (element))
                nodes.push_back (*n);
            else
                return std::nullopt;
        }
    }
    std::stable_sort (nodes.begin(), nodes.end(), [] (const Node& a, const Node& b) { return a.x < b.x; });
    return nodes;
}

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

    auto nodes = readNodes (object->getProperty ("nodes"), Reading::strict);
    if (! nodes)
        return std::nullopt;
    record.nodes = std::move (*nodes);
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
