#pragma once

#include "engine/store/PresetFile.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velmora::PresetStore
{
// The user's presets: one file each (see PresetFile) in a folder beside the shape library,
// shared by every project and every instance (~/.config/velmora/presets/ on Linux). A preset
// is known to the window by its file's name, a file by the name it holds. Message thread.
juce::File getPresetsFolder();

inline constexpr const char* noName = "A preset needs a name";
inline constexpr const char* noSuchPreset = "This preset is not there any more";
inline constexpr const char* cannotSave = "velmora could not save the preset";
inline constexpr const char* cannotRename = "velmora could not rename the preset";
inline constexpr const char* cannotDelete = "velmora could not delete the preset";

// More than anyone keeps; files past it (by file name) are not listed.
inline constexpr int maxListed = 1000;

struct Entry
{
    juce::String name; // as the file holds it; a damaged file's is its file name without ".json"
    juce::String file; // the file's name in the folder
    bool damaged = false;
};

// The folder's preset files (*.json, not hidden), by name as people sort them, whatever the
// case; a file that is no preset is listed as damaged.
std::vector<Entry> list();

// The file a name from the window stands for: a file directly in the folder, not hidden, named
// *.json. Nothing for anything else (a path, "..", another folder's file).
std::optional<juce::File> fileNamed (const juce::String& fileName);

// The file name a preset's (cleaned) name is stored under, without ".json": the characters no
// file name may hold on any system, and control characters, as "_"; no leading dots (hidden
// files, "." and ".."), no trailing dots or spaces; a device name Windows reserves prefixed
// with "_"; at most 200 bytes of UTF-8; "preset" when nothing is left. Two names may give the
// same; a preset then takes the first of "stem.json", "stem 2.json", ... that no other file has.
juce::String fileStemFor (const juce::String& name);

struct Result
{
    juce::String error; // empty when it worked
    bool exists = false; // refused because another preset has the name (whatever its case)
    Entry entry;         // the preset afterwards, or the one that has the name
};

// The preset a file holds, or why not (noSuchPreset, or PresetFile's reasons).
PresetFile::Contents load (const juce::String& fileName);

// Saves the settings under a name, cleaned (PresetFile::cleanName). A preset of that name
// already there is replaced only when asked to, in its own file; otherwise it is the error.
Result save (const juce::String& name, const PresetFile::Settings& settings, bool replace);

// Gives a preset another name: written whole under its new file name (which may be the same)
// before the old file goes, so a failure leaves the preset as it was. Keys of a later version
// are kept. A damaged file, or a name another preset has, is refused.
Result rename (const juce::String& fileName, const juce::String& newName);

// Deletes a preset's file (a damaged one too). The error, or empty.
juce::String remove (const juce::String& fileName);
} // namespace velmora::PresetStore
