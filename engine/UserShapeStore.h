#pragma once

#include <juce_core/juce_core.h>

namespace velmora::UserShapeStore
{
// The user's shape library: one JSON array in the user's application-data folder, shared
// by every project and every instance (~/.config/velmora/shapes.json on Linux).
juce::File getUserShapesFile();

// The library as stored, or an empty array when the file is missing, unreadable, empty,
// not JSON or not an array.
juce::var getUserShapes();

// Replaces the file whole with list as JSON text. The new text goes to a hidden file beside
// it, which replaces the old file only once it is completely and safely written: a full
// disk or a failing write leaves the previous library as it was. Returns whether the file
// was replaced.
bool setUserShapes (const juce::var& list);
} // namespace velmora::UserShapeStore
