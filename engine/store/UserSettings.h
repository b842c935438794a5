#pragma once

#include <juce_core/juce_core.h>

namespace velmora::UserSettings
{
// The user's own settings, the same in every project and instance: one JSON object in the
// user's application-data folder, beside the shape library (~/.config/velmora/settings.json
// on Linux). Keys velmora does not know are kept as they are, so what a later version stores
// outlives an earlier version's writes.
juce::File getFile();

// The stored object, or an empty object when the file is missing, unreadable, not JSON or
// not an object.
juce::var read();

// Sets one key of the stored object, keeping the others, and writes the file the safe way
// the shape library is written (see ShapeFile::write): a failing write leaves the previous
// file as it was. Returns whether the file was replaced.
bool set (const juce::Identifier& key, const juce::var& value);

// How much larger than its design the window, and everything on its page, is drawn.
inline constexpr double minZoom = 1.0, maxZoom = 2.0;

// zoom within its limits; 1 for anything that is not a finite number.
double clampedZoom (const juce::var& zoom);

// The stored "zoom", as clampedZoom reads it (1 when none is stored).
double getZoom();

// Stores zoom as clampedZoom reads it. Returns whether the file was replaced.
bool setZoom (double zoom);
} // namespace velmora::UserSettings
