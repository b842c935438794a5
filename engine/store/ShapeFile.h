#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velmora::ShapeFile
{
// A file of shapes: the user's library, or one a user exported to keep or share. Its text is
// JSON, a list of shape records or a single one ({"interp", "nodes"}, see CurveRecord), each
// with the name the user gave it, if any ("name"). Versions before names ignore the key.

// Far more than a library a user builds up; a larger file is not read as one.
inline constexpr juce::int64 maxBytes = 16 << 20;
inline constexpr int maxShapes = 10000;

// Longer than any name a tile's tooltip shows.
inline constexpr int maxNameLength = 64;

inline constexpr const char* notAShapeFile = "This file is not a velmora shape library";
inline constexpr const char* cannotRead = "This file cannot be read";

// The shape element holds, as CurveRecord writes it, with its name: element's "name" when it
// is text, its control characters made spaces, trimmed and cut to maxNameLength characters
// (none when nothing is left). Nothing when element is no CurveRecord.
std::optional<juce::var> shapeOf (const juce::var& element);

// What a file holds: its shapes as shapeOf writes them, in the file's order; or, when it
// is not a shape file, why not (and no shapes).
struct Contents
{
    juce::Array<juce::var> shapes;
    juce::String error;
};

// A shape file's contents: a list of at most maxShapes records, each one CurveRecord reads,
// or a single such record. Anything else is refused whole (notAShapeFile): an empty or
// larger than maxBytes file, bytes that are not UTF-8 text, text that is not JSON, a list
// with anything but such records in it. A leading byte-order mark is allowed. A file that
// cannot be opened gives cannotRead.
Contents read (const juce::File& file);

// The same for bytes already read.
Contents parse (const void* data, size_t size);

// The shapes of list, as shapeOf writes them; elements that are none are left out.
juce::Array<juce::var> shapesOf (const juce::var& list);

// The whole text of a file, read to its end, without a leading byte-order mark; empty when
// it cannot be opened.
juce::String readText (const juce::File& file);

// Replaces file whole with value as JSON text. The new text goes to a hidden file beside it,
// which replaces the old file only once it is completely and safely written: a full disk or
// a failing write leaves the previous file as it was. Returns whether the file was replaced.
bool write (const juce::File& file, const juce::var& value);
} // namespace velmora::ShapeFile
