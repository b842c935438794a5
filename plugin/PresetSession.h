#pragma once

#include "engine/store/PresetFile.h"
#include "engine/store/PresetStore.h"
#include "plugin/PatternControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace velmora
{
// The presets as the window shows them: where the settings came from (the factory program or
// the user's preset last loaded or saved) and whether anything changed since, and the A/B
// compare's two slots of settings.
//
// The current preset is a property of the state's root, "preset": JSON text {"name", "kind"
// ("factory" or "user"), "file" (a user preset's), "digest" (PresetFile::digest of the
// settings as they were loaded)}, so a project keeps it and an earlier velmora ignores it. A
// state without one (a fresh instance, which plays the first factory program, or a project
// from before) is the first factory program's, changed when its settings are not a fresh
// instance's; that preset, unchanged, is written as no property, so such a state saves as
// before. The other slot of the compare lives as long as the instance, like the curve's
// edit history, and is not saved.
//
// The message thread calls everything but programLoaded, which hosts may call from theirs; the
// property is read and written holding the state lock.
class PresetSession
{
public:
    PresetSession (juce::AudioProcessorValueTreeState& parameters, PatternControl& patterns, juce::CriticalSection& stateLock);

    inline static const juce::Identifier property { "preset" };

    struct Identity
    {
        juce::String name;
        juce::String kind; // "factory" or "user"
        juce::String file; // a user preset's file, in PresetStore's folder
        juce::String digest;
    };

    struct Status
    {
        Identity current;
        bool changed = false;
        int slot = 0;           // 0 for A, 1 for B
        bool comparing = false; // the other slot holds settings
    };
    Status status() const;

    // Every parameter and every pattern's curve, as they stand.
    PresetFile::Settings capture() const;

    // Makes the settings play, as if the user had moved each control (one host gesture each):
    // every pattern's custom curve published before any choice turns to it (a pattern without
    // one keeps its table but no record, as in a restored project, so the settings read back
    // as given), the parameters, then the pattern the "Pattern" control names plays from the
    // next block, with its choice on the "curve" control.
    void apply (const PresetFile::Settings& settings);

    // A factory program was loaded (loadFactoryProgram): it is the current preset.
    void programLoaded (const juce::String& name);

    // A user's preset by its file (PresetStore) becomes the settings and the current preset.
    // The error, or empty; a refused file changes nothing.
    juce::String loadUser (const juce::String& fileName);

    // The settings saved as a user's preset, which becomes the current one.
    PresetStore::Result save (const juce::String& name, bool replace);

    // A user's preset renamed (PresetStore::rename): the current preset, or the other slot's,
    // keeps being that preset under its new name.
    PresetStore::Result rename (const juce::String& fileName, const juce::String& newName);

    // A/B: switching to the other slot keeps the settings of this one there and plays the other
    // slot's (the first switch finds it a copy of this one's); copying puts this slot's
    // settings in the other one.
    void switchSlot (int slot);
    void copySlot();

private:
    Identity current() const;
    void setCurrent (const Identity& identity);

    juce::AudioProcessorValueTreeState& parameters;
    PatternControl& patterns;
    juce::CriticalSection& stateLock;

    // The settings of a fresh instance, which a state without a "preset" property compares with.
    const juce::String freshDigest;

    struct Slot
    {
        Identity identity;
        PresetFile::Settings settings;
    };
    std::optional<Slot> other;
    int slot = 0;
};
} // namespace velmora
