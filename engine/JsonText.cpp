#include "engine/JsonText.h"

namespace velmora::JsonText
{
namespace
{
    bool isWritable (const juce::var& value)
    {
        if (value.isUndefined() || value.isMethod() || value.isBinaryData())
            return false;
        // An array counts as an object too, without a DynamicObject.
        if (value.isObject() && ! value.isArray())
            return value.getDynamicObject() != nullptr;
        return true;
    }

    // A copy with every value JSON cannot hold replaced by null.
    juce::var writable (const juce::var& value)
    {
        if (! isWritable (value))
            return {};

        if (const auto* elements = value.getArray())
        {
            juce::Array<juce::var> copy;
            copy.ensureStorageAllocated (elements->size());
            for (const auto& element : *elements)
                copy.add (writable (element));
            return copy;
        }

        if (const auto* object = value.getDynamicObject())
        {
            auto* copy = new juce::DynamicObject();
            for (const auto& property : object->getProperties())
                copy->setProperty (property.name, writable (property.value));
            return copy;
        }

        return value;
    }
} // namespace

juce::String write (const juce::var& value, bool allOnOneLine, int maxDecimalPlaces)
{
    return juce::JSON::toString (writable (value), allOnOneLine, maxDecimalPlaces);
}
} // namespace velmora::JsonText
