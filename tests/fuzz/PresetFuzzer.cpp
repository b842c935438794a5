// libFuzzer target: arbitrary bytes as a preset file in the user's presets folder, which
// anything can have written (another version, a text editor, another program, a damaged
// disk). HOME points at a private folder, so the folder is the fuzzer's own. Besides crashes
// and sanitizer reports:
//   - the store reads the file as its bytes parse: the same preset, or the same refusal, which
//     is always "This file is not a velmora preset", and the folder lists it as damaged;
//   - a refused file, loaded into a processor, changes nothing: its state saves byte for byte
//     as before;
//   - a preset read is well formed: a clean name, every value within its parameter's range
//     (whole where the parameter is), twelve patterns each with a choice, their custom curves
//     of 2 to 1024 nodes in [0, 1], ordered by x;
//   - written back, it reads as the same preset, and writing that changes no byte;
//   - loaded into a processor, it is the current preset, unchanged; what the processor then
//     holds, saved as a preset and loaded again, is what it held (nothing drifts from load to
//     load), and a block of sound comes out finite and bounded.
#include "engine/store/PresetFile.h"
#include "engine/store/PresetStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdint>

namespace
{
using velmora::fuzz::fail;
using velmora::fuzz::jsonDifference;
namespace PresetFile = velmora::PresetFile;
namespace PresetStore = velmora::PresetStore;

const juce::String fuzzedName = "fuzzed.json";

// One processor for the whole run, prepared, never destroyed (at exit it would outlive JUCE's
// own statics); every input starts it from the same state, so a finding replays alone.
struct Rig
{
    Rig()
    {
        processor.prepareToPlay (48000.0, 128);
        processor.setCurrentProgram (7);
        processor.getStateInformation (start);
    }

    VelmoraAudioProcessor processor;
    juce::MemoryBlock start;
    juce::AudioBuffer<float> buffer { 2, 128 };
    juce::MidiBuffer midi;
};

Rig& rig()
{
    static auto* instance = new Rig();
    return *instance;
}

juce::MemoryBlock stateOf (VelmoraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::var asVar (const PresetFile::Preset& preset) { return PresetFile::toVar (preset); }

void checkWellFormed (const PresetFile::Preset& preset)
{
    if (preset.name.isEmpty() || PresetFile::cleanName (preset.name) != preset.name)
        fail ("the preset's name '" + preset.name + "' is not a clean one");
    for (const auto& info : velmora::parameterTable)
    {
        const auto value = preset.settings.values[velmora::indexOf (info.param)];
        const auto maximum = info.kind == velmora::ParamKind::choice ? static_cast<float> (info.choices().size() - 1) : info.maximum;
        if (! (value >= info.minimum && value <= maximum) || (info.kind != velmora::ParamKind::number && value != std::round (value)))
            fail (juce::String (info.id) + " is " + juce::String (value, 9));
    }
    const int numChoices = velmora::curveChoices().size();
    for (const auto& pattern : preset.settings.patterns)
    {
        if (pattern.curve < 0 || pattern.curve >= numChoices)
            fail ("a pattern's choice is " + juce::String (pattern.curve));
        if (! pattern.custom)
            continue;
        const auto& nodes = pattern.custom->nodes;
        if (nodes.size() < 2 || nodes.size() > static_cast<size_t> (velmora::CurveRecord::maxNodes))
            fail ("a custom curve has " + juce::String (static_cast<int> (nodes.size())) + " nodes");
        for (size_t k = 0; k < nodes.size(); ++k)
            if (! (nodes[k].x >= 0.0 && nodes[k].x <= 1.0 && nodes[k].y >= 0.0 && nodes[k].y <= 1.0) || (k > 0 && nodes[k].x < nodes[k - 1].x))
                fail ("node " + juce::String (static_cast<int> (k)) + " of a custom curve is out of place");
    }
}

void playBlock (Rig& r)
{
    for (int c = 0; c < r.buffer.getNumChannels(); ++c)
        for (int i = 0; i < r.buffer.getNumSamples(); ++i)
            r.buffer.setSample (c, i, static_cast<float> (i % 7 - 3) / 3.0f);
    r.processor.processBlock (r.buffer, r.midi);
    // Listen sends what the detector's filter hears, which may ring a little past the input.
    for (int c = 0; c < r.buffer.getNumChannels(); ++c)
        for (int i = 0; i < r.buffer.getNumSamples(); ++i)
            if (const float y = r.buffer.getSample (c, i); ! std::isfinite (y) || std::abs (y) > 2.0f)
                fail ("sample " + juce::String (i) + " of channel " + juce::String (c) + " is " + juce::String (y, 9));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = velmora::fuzz::usePrivateHome();
    velmora::fuzz::startJuce();
    const auto folder = PresetStore::getPresetsFolder();
    if (! folder.isAChildOf (home) || ! folder.createDirectory())
        fail ("the presets folder " + folder.getFullPathName() + " is not in the private home " + home.getFullPathName());
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();
    r.processor.setStateInformation (r.start.getData(), static_cast<int> (r.start.getSize()));
    const auto stateBefore = stateOf (r.processor);

    const auto file = PresetStore::getPresetsFolder().getChildFile (fuzzedName);
    file.deleteFile();
    if (! file.create() || ! file.appendData (data, size))
        fail ("cannot write the preset file");

    const auto parsed = PresetFile::parse (data, size);
    const auto loaded = PresetStore::load (fuzzedName);
    const auto listed = PresetStore::list();
    if (listed.size() != 1 || listed.front().file != fuzzedName || listed.front().damaged != ! parsed.preset.has_value())
        fail ("the folder lists " + juce::String (static_cast<int> (listed.size())) + " presets, not the one file as it reads");

    if (! parsed.preset)
    {
        if (parsed.error != PresetFile::notAPreset || loaded.error != parsed.error || loaded.preset)
            fail ("a refused file said '" + parsed.error + "', and the store '" + loaded.error + "'");
        if (r.processor.getPresetSession().loadUser (fuzzedName) != PresetFile::notAPreset)
            fail ("the processor took a refused file");
        if (stateOf (r.processor) != stateBefore)
            fail ("a refused file changed the processor's state");
        return 0;
    }

    if (! loaded.preset)
        fail ("the store refused what the bytes parse as: " + loaded.error);
    if (const auto difference = jsonDifference (asVar (*parsed.preset), asVar (*loaded.preset)); difference.isNotEmpty())
        fail ("the store read another preset than the bytes hold: " + difference);
    checkWellFormed (*parsed.preset);

    // Written back, the same preset; written again, the same bytes.
    if (! PresetFile::write (file, *parsed.preset))
        fail ("cannot write the preset back");
    const auto back = PresetStore::load (fuzzedName);
    if (! back.preset)
        fail ("the preset written back is refused: " + back.error);
    if (const auto difference = jsonDifference (asVar (*parsed.preset), asVar (*back.preset)); difference.isNotEmpty())
        fail ("the preset read back differently: " + difference);
    const auto written = bytesOf (file);
    if (! PresetFile::write (file, *back.preset) || bytesOf (file) != written)
        fail ("writing the preset read back changed its bytes");

    // Into the processor: the current preset, unchanged; saved and loaded again, the same.
    auto& session = r.processor.getPresetSession();
    if (const auto error = session.loadUser (fuzzedName); error.isNotEmpty())
        fail ("the processor refused the preset: " + error);
    const auto status = session.status();
    if (status.current.name != parsed.preset->name || status.current.file != fuzzedName || status.changed)
        fail ("after loading, the current preset is '" + status.current.name + "'" + (status.changed ? ", changed" : ""));
    const auto held = session.capture();
    const auto saved = session.save ("fuzz round trip", true);
    if (saved.error.isNotEmpty())
        fail ("the processor's settings could not be saved: " + saved.error);
    if (const auto error = session.loadUser (saved.entry.file); error.isNotEmpty())
        fail ("the saved settings are refused: " + error);
    if (const auto difference = jsonDifference (asVar ({ "same", held }), asVar ({ "same", session.capture() })); difference.isNotEmpty())
        fail ("the settings drifted from one load to the next: " + difference);
    PresetStore::remove (saved.entry.file);
    playBlock (r);
    return 0;
}
