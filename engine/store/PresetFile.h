#pragma once

#include "engine/handover/PatternTables.h"
#include "engine/model/Parameters.h"
#include "engine/store/CurveRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace velmora::PresetFile
{
// A user's preset: a name and the settings a project keeps of the sound, every parameter and
// the twelve patterns with their curves (not the window's size). One file each, JSON text:
//
//   {"format": "velmora preset", "version": 1, "name": "Verse Pump",
//    "parameters": {"mix": 0.8, "depth": 1, ..., "patternnotes": 0},
//    "patterns": [{"curve": 0}, {"curve": 6, "custom": {"interp": "step", "nodes": [[0, 0], ...]}}, ...]}
//
// Each parameter by its ID, in its own units (a choice as its index, a toggle as 0 or 1); the
// "curve" parameter is the playing pattern's choice, as in a project. "patterns" holds exactly
// twelve records, each with its "curve" choice index and, once it had one, its custom curve
// as a CurveRecord. Keys a later version adds are ignored.

inline constexpr const char* formatName = "velmora preset";
inline constexpr int formatVersion = 1;

// Twelve patterns of the longest curves fit in well under 1 MiB; a larger file is none of ours.
inline constexpr juce::int64 maxBytes = 4 << 20;
inline constexpr int maxNameLength = 64;

inline constexpr const char* notAPreset = "This file is not a velmora preset";
inline constexpr const char* cannotRead = "This preset cannot be read";

struct Pattern
{
    int curve = 0;                     // the "curve" choice's index
    std::optional<CurveRecord> custom; // its custom curve, once it had one
};

struct Settings
{
    std::array<float, numParameters> values {}; // in the parameter table's order, own units
    std::array<Pattern, numPatterns> patterns {};
};

struct Preset
{
    juce::String name;
    Settings settings;
};

// What a file holds: a preset, and the JSON it was read from (keys a later version added
// among it); or why it is none.
struct Contents
{
    std::optional<Preset> preset;
    juce::String error;
    juce::var json;
};

// A name as a preset keeps it: control characters left out, runs of white space one space,
// trimmed, at most maxNameLength characters. Empty when nothing is left.
juce::String cleanName (const juce::String& name);

// A custom curve record as the processor keeps it (nodes read leniently, as they play), in the
// form a preset file holds: each coordinate the shortest number that is the same single-
// precision value. Nothing for fewer than 2 or more than CurveRecord::maxNodes nodes, which no
// file could hold.
std::optional<CurveRecord> curveOf (const juce::var& record);

// The preset as a file holds it.
juce::var toVar (const Preset& preset);

// A file's preset. Refused whole (notAPreset): an empty or larger than maxBytes file, bytes
// that are not UTF-8 text, text that is not JSON, another "format", a "version" that is no
// whole number from 1, a name that is empty once cleaned, "parameters" that is no object or
// holds a value that is not a number (a toggle may be true or false), "patterns" that is not
// a list of twelve records each with a whole "curve" choice index and, if any, a "custom"
// that CurveRecord reads strictly. A parameter the file lacks takes its default; values are
// clamped to the parameter's range, and rounded for whole numbers, choices and toggles. A
// leading byte-order mark is allowed; a file that cannot be opened gives cannotRead.
Contents parse (const void* data, size_t size);
Contents read (const juce::File& file);

// Replaces file whole with the preset, safely (see ShapeFile::write). Returns whether it did.
bool write (const juce::File& file, const Preset& preset);

// Text that is the same for the same settings and differs when any of them differs that plays:
// not the "curve" parameter (the playing pattern's choice, which follows MIDI's pattern
// switches), nor the custom curve a pattern on a stock shape keeps (the window carries a gate
// it shows onto a new rate's grid, a program leaves them as they were).
juce::String digest (const Settings& settings);
} // namespace velmora::PresetFile
