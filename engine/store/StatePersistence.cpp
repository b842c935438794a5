#include "engine/store/StatePersistence.h"

#include "engine/store/CurveRecord.h"

#include <cmath>
#include "engine/store/JsonText.h"
#include "engine/store/Utf8Text.h"

namespace velmora::StatePersistence
{
namespace
{
    constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

    // The framework's XML parser never returns from a processing instruction inside the
    // document, and a saved state never holds one: only the declaration may use "<?".
    bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
    {
        const auto body = text.trimStart().startsWith ("<?xml") ? text.fromFirstOccurrenceOf ("?>", false, false) : text;
        return body.contains ("<?");
    }
} // namespace

std::unique_ptr<juce::XmlElement> readBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const auto textSize = static_cast<size_t> (std::min (length, sizeInBytes - 8));
    if (! Utf8Text::isWellFormed (bytes + 8, textSize))
        return {};

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (textSize));
    if (hasProcessingInstructionAfterDeclaration (text))
        return {};
    return juce::parseXML (text);
}

void cleanRestoredTree (juce::ValueTree& node)
{
    // An XML element can repeat an attribute; the tree would keep both, the parameters use
    // the first and the next save writes the last. Only the first is kept.
    juce::NamedValueSet unique;
    for (int i = 0; i < node.getNumProperties(); ++i)
        if (const auto name = node.getPropertyName (i); ! unique.contains (name))
            unique.set (name, node.getProperty (name));

    node.removeAllProperties (nullptr);
    for (const auto& property : unique)
    {
        // A parameter value that is not a finite number counts as missing.
        if (property.name == juce::Identifier ("value") && ! std::isfinite (static_cast<double> (property.value)))
            continue;
        node.setProperty (property.name, property.value, nullptr);
    }

    for (auto child : node)
        cleanRestoredTree (child);
}

void writeBackParameterValues (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            auto child = parameters.state.getChildWithProperty ("id", id);
            if (child.isValid())
                child.setProperty ("value", parameters.getRawParameterValue (id)->load(), nullptr);
        }
}

juce::Identifier patternAttribute (int pattern)
{
    return juce::Identifier ("pattern" + juce::String (pattern + 1));
}

juce::String writePatternRecord (const PatternRecord& record)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("curve", record.curve);
    if (record.custom.isObject())
        object->setProperty ("custom", record.custom);
    return JsonText::write (juce::var (object), true, 15);
}

std::optional<PatternRecord> readPatternRecord (const juce::var& attribute, int numChoices)
{
    if (! attribute.isString() || attribute.toString().length() > CurveRecord::maxTextLength)
        return {};
    const auto value = JsonText::read (attribute.toString());
    if (! value.isObject())
        return {};

    const auto& curve = value["curve"];
    if (! (curve.isInt() || curve.isInt64() || curve.isDouble()))
        return {};
    const auto number = static_cast<double> (curve);
    if (! (number >= 0.0 && number < numChoices && number == std::floor (number)))
        return {};

    PatternRecord record;
    record.curve = static_cast<int> (number);
    // Read as the root's record always was: any node list the processor takes.
    if (const auto& custom = value["custom"]; ! custom.isVoid())
    {
        const auto* nodes = custom["nodes"].getArray();
        if (! custom.isObject() || nodes == nullptr || nodes->size() < 2 || nodes->size() > CurveRecord::maxNodes)
            return {};
        record.custom = custom;
    }
    return record;
}
} // namespace velmora::StatePersistence
