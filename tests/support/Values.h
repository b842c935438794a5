#pragma once

// Small helpers the tests share for the values velmora exchanges: JSON to compare and print,
// objects to pass, and state blobs as hosts keep them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <utility>

namespace velmora::test
{
// A value as indented JSON, to compare and to print.
inline juce::String json (const juce::var& value) { return juce::JSON::toString (value, true); }

// An object with these properties, in this order.
inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return o;
}

// The state a host would save now.
inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// A blob's XML document, and a document as a blob, in the framework's binary wrapping.
inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
}

inline juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}
} // namespace velmora::test
