#include "engine/store/JsonText.h"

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

    // A copy with every value JSON cannot hold, and everything nested too deep, as null.
    juce::var writable (const juce::var& value, int depth)
    {
        if (! isWritable (value) || (value.isObject() && depth > maxDepth))
            return {};

        if (const auto* elements = value.getArray())
        {
            juce::Array<juce::var> copy;
            copy.ensureStorageAllocated (elements->size());
            for (const auto& element : *elements)
                copy.add (writable (element, depth + 1));
            return copy;
        }

        if (const auto* object = value.getDynamicObject())
        {
            auto* copy = new juce::DynamicObject();
            for (const auto& property : object->getProperties())
                copy->setProperty (property.name, writable (property.value, depth + 1));
            return copy;
        }

        return value;
    }

    // Counts levels as the framework's parser meets them: not inside strings, which it also
    // takes in single quotes.
    bool nestsTooDeep (const juce::String& text)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (quote != 0)
            {
                if (c == '\\' && ! p.isEmpty())
                    p.getAndAdvance();
                else if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return true;
            }
            else if ((c == ']' || c == '}') && depth > 0)
                --depth;
        }
        return false;
    }
} // namespace

juce::String write (const juce::var& value, bool allOnOneLine, int maxDecimalPlaces)
{
    return juce::JSON::toString (writable (value, 1), allOnOneLine, maxDecimalPlaces);
}

juce::var read (const juce::String& text)
{
    return nestsTooDeep (text) ? juce::var() : juce::JSON::parse (text);
}
} // namespace velmora::JsonText
