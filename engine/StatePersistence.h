#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::StatePersistence
{
// The XML document inside a state blob as hosts store it ("VC2!", a little-endian length,
// the UTF-8 text, a zero byte), or null when the blob is not one: 8 bytes or fewer, another
// magic number, a length that is not positive, text that is not well-formed UTF-8, or text
// that is not an XML document. A length beyond the data uses the bytes present.
std::unique_ptr<juce::XmlElement> readBlob (const void* data, int sizeInBytes);

// Makes a restored tree safe to apply: an attribute the XML repeats keeps its first value
// only, and a parameter value that is not a finite number counts as missing, so the
// parameter takes its default instead of poisoning the audio.
void cleanRestoredTree (juce::ValueTree& state);

// After a restore, writes every parameter's value back into the state tree as the
// parameter actually holds it, so the next save stores what is playing (a blob can name a
// value twice, or one the parameter rounds).
void writeBackParameterValues (juce::AudioProcessorValueTreeState& parameters);
} // namespace velmora::StatePersistence
