#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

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

// The pattern bank as a project keeps it: a "PATTERNS" element after the parameters, with
// "active" (the pattern playing, 1 to 12) and each pattern as "pattern1" to "pattern12": JSON
// text {"curve": the "curve" choice's index, "custom": its custom curve record}, "custom" only
// when it has one. An earlier velmora ignores the element.
inline const juce::Identifier patternsTag { "PATTERNS" };
struct PatternRecord
{
    int curve = 0;
    juce::var custom; // {"interp", "nodes"}, or void
};
juce::Identifier patternAttribute (int pattern); // pattern 0 to 11
juce::String writePatternRecord (const PatternRecord& record);

// A pattern's record as writePatternRecord wrote it, or nothing when it is damaged: not JSON,
// no object, a "curve" that is not a whole number from 0 to numChoices - 1, or a "custom"
// that is not an object with 2 to 1024 nodes.
std::optional<PatternRecord> readPatternRecord (const juce::var& attribute, int numChoices);
} // namespace velmora::StatePersistence
