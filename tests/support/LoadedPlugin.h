#pragma once

// A built bundle loaded as a host loads it, through JUCE's hosting.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::test
{
// The one plug-in the bundle holds, created for this rate and block size; null when the bundle
// holds none, or more than one, or fails to load.
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (juce::AudioPluginFormat& format, const juce::String& bundle,
                                                              double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

// The parameter a host lists under this name, or null.
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace velmora::test
