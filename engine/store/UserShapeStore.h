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

// Replaces the file whole with list as JSON text, safely (see ShapeFile::write): a full disk
// or a failing write leaves the previous library as it was. Returns whether the file was
// replaced.
bool setUserShapes (const juce::var& list);

struct Merge
{
    juce::var library;  // the library afterwards (as it was, when the write failed)
    int added = 0;
    bool written = false; // false: the library file could not be replaced
};

// Adds to the end of the library, and writes, the shapes it does not hold yet: two shapes are
// the same when CurveRecord reads them as the same interp and nodes, whatever their names.
// Shapes that are no CurveRecord are left out; an added shape keeps its name (see
// ShapeFile::shapeOf), and the library's own entries stay as they are.
Merge addShapes (const juce::Array<juce::var>& shapes);

struct Import
{
    juce::String error; // empty when the file was taken
    juce::var library;  // the library afterwards
    int added = 0;
};

// Reads file as a shape file (see ShapeFile::read) and adds its shapes to the library. A file
// that is refused, or a library that cannot be written, changes nothing and says why in
// one plain sentence.
Import importFile (const juce::File& file);
} // namespace velmora::UserShapeStore
