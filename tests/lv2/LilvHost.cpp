// A small LV2 host on lilv, independent of JUCE: loads velmora's LV2 bundle as Linux LV2 hosts
// do (URID map, options, bounded block length) and runs audio through it.
//
//   velmora_lilv_host smoke URI
//       noise through the plug-in with no transport: the cycle stands at its start, where the
//       default curve is fully down, so the output must be finite, never louder than the input
//       and silent once the gain has settled.
//   velmora_lilv_host render URI IN.wav OUT.wav [options]
//       runs IN.wav through the plug-in and writes OUT.wav (32-bit float), with a transport:
//       --bpm B, --meter N/D, --block N, --start-ppq Q, --stopped,
//       --position ardour   bar, barBeat, meter, tempo, speed and frame, no time:beat (as Ardour 7)
//       --position beat     time:beat (in beats of the beat unit), meter, tempo, speed and frame
//       --position once     as ardour, but only in the first block (a host that sends changes only)
//       --position qtractor bar, the beats before it in barBeat and the whole beat within it
//                           (from 1) in time:beat, meter, tempo, speed and frame, once per
//                           beat (as Qtractor 0.9)
//       --position muse     the running beat in time:beat, the bar and the beat within it,
//                           all from the song's position in ticks (384 a quarter note,
//                           rounded down), the frame and frames per second, meter, tempo and
//                           speed, every block (as MusE 4.1)
//       --position frame    the song's frame, meter, tempo and speed, no bar or beat
//       --position none     no position at all
//       --position-port P   the atom port that carries the positions: "time" (default) or "in"
//       --set SYMBOL=VALUE  a control port's value; --preset LABEL restores a preset
//       Prints the latency the plug-in reports.
//   velmora_lilv_host compare A.wav B.wav TOLERANCE [--delay N]
//       the largest difference between A, delayed by N frames, and B; fails above TOLERANCE.
//   velmora_lilv_host unconnected URI
//       hosts that connect little or nothing, blocks longer than promised, bad port values and
//       a nonsensical position: the plug-in must not crash and its output must stay finite.
//   velmora_lilv_host presets URI
//       restores every preset as a host that takes port values only as floats (Qtractor):
//       each must set every parameter's control port.
//   velmora_lilv_host block-lengths URI
//       instantiates the plug-in with the block lengths given every way hosts give them
//       (atom:Int of 4 or 8 bytes, atom:Long) and not at all: each must run.
//   velmora_lilv_host reactivated URI
//       deactivated and activated again after playing, the plug-in must render bit for bit
//       what a fresh instance renders: activation starts it afresh.
//   velmora_lilv_host torture URI [SEED]
//       a hostile host, at every sample rate from 8 to 384 kHz: blocks of 0 samples up to
//       four times the promised maximum, every control port moved every block (across its
//       whole range, and beyond it), positions that jump, loop, stop and change tempo and
//       meter, notes, the sidechain and one main input connected and unconnected between
//       deactivation and activation, state saved on another thread while audio runs and
//       restored between blocks. Every output sample must be finite, and after the torture the
//       instance, deactivated and activated again, must render bit for bit what a fresh one
//       renders. The seed (default 20261213) and the case are printed with any failure;
//       VELMORA_TORTURE_SCALE scales the number of blocks.
//   velmora_lilv_host window URI   (needs an X display)
//       opens velmora's window as an LV2 UI and loads a program on the UI thread: the window
//       must report the program's values to the host's control ports; a change that a control
//       port makes on the audio thread must not come back.
//   velmora_lilv_host unload URI   (needs an X display)
//       opens the window, closes it, unloads the plug-in's library and goes on running for
//       five seconds: the web engine and the library must stay loaded, and nothing may crash.
//
// LV2_PATH must name the folder that holds the bundle.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/lv2plug.in/ns/extensions/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
int fail (const std::string& what)
{
    std::fprintf (stderr, "lilv host: %s\n", what.c_str());
    return 1;
}

std::vector<std::string> uris;

// The torture mode saves state on a thread of its own, and the plug-in maps URIs there.
std::mutex urisLock;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    const std::lock_guard lock (urisLock);
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

LV2_URID urid (const char* uri) { return mapUri (nullptr, uri); }

//==============================================================================
// Interleaved audio and 32-bit float WAV files.
struct Audio
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t> (channels) : 0; }
};

bool readWav (const std::string& path, Audio& audio)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto u16 = [&] (size_t at) { uint16_t v; std::memcpy (&v, bytes.data() + at, 2); return v; };
    const auto u32 = [&] (size_t at) { uint32_t v; std::memcpy (&v, bytes.data() + at, 4); return v; };
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;

    bool isFloat = false;
    for (size_t pos = 12; pos + 8 <= bytes.size();)
    {
        const auto size = static_cast<size_t> (u32 (pos + 4));
        const auto body = pos + 8;
        if (body + size > bytes.size())
            return false;
        if (std::memcmp (bytes.data() + pos, "fmt ", 4) == 0 && size >= 16)
        {
            const auto tag = u16 (body) == 0xFFFE && size >= 26 ? u16 (body + 24) : u16 (body);
            audio.channels = u16 (body + 2);
            audio.sampleRate = static_cast<int> (u32 (body + 4));
            isFloat = tag == 3 && u16 (body + 14) == 32;
        }
        else if (std::memcmp (bytes.data() + pos, "data", 4) == 0 && isFloat && audio.channels > 0)
        {
            audio.samples.resize (size / 4);
            std::memcpy (audio.samples.data(), bytes.data() + body, audio.samples.size() * 4);
            return true;
        }
        pos = body + size + (size & 1);
    }
    return false;
}

bool writeWav (const std::string& path, const Audio& audio)
{
    const auto dataSize = static_cast<uint32_t> (audio.samples.size() * 4);
    const auto channels = static_cast<uint16_t> (audio.channels);
    const auto rate = static_cast<uint32_t> (audio.sampleRate);
    std::ofstream out (path, std::ios::binary);
    const auto put = [&] (const void* data, size_t size) { out.write (static_cast<const char*> (data), static_cast<std::streamsize> (size)); };
    const auto u16 = [&] (uint16_t v) { put (&v, 2); };
    const auto u32 = [&] (uint32_t v) { put (&v, 4); };
    put ("RIFF", 4); u32 (36 + dataSize); put ("WAVE", 4);
    put ("fmt ", 4); u32 (16); u16 (3); u16 (channels); u32 (rate); u32 (rate * channels * 4u);
    u16 (static_cast<uint16_t> (channels * 4)); u16 (32);
    put ("data", 4); u32 (dataSize);
    put (audio.samples.data(), dataSize);
    return static_cast<bool> (out);
}

//==============================================================================
// One plug-in instance and the buffers a host would give it.
struct Host
{
    struct alignas (8) AtomBuffer { uint8_t bytes[8192]; };

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    uint32_t numPorts = 0;
    std::vector<uint32_t> audioInputs, audioOutputs, atomInputs, atomOutputs, controlInputs;
    std::map<std::string, uint32_t> symbols;
    std::vector<float> controls;
    std::vector<AtomBuffer> atoms;
    uint32_t latencyPort = UINT32_MAX;
    LV2_Atom_Forge forge {};

    // How the host gives the block lengths: as LV2 says (atom:Int, 4 bytes), as Audacity 3.2
    // does (atom:Int, 8 bytes), as atom:Long, as options without any block length, or with no
    // options feature at all.
    enum class BlockLengths { int32, int64AsInt, long64, noLengths, noOptions };

    LV2_URID_Map map { nullptr, mapUri };
    int32_t maxBlock = 512;
    int64_t maxBlock64 = 512;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[4] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        if (world != nullptr)
            lilv_world_free (world);
    }

    std::string open (const char* pluginUri, double sampleRate, int32_t maxBlockLength,
                      BlockLengths lengths = BlockLengths::int32)
    {
        world = lilv_world_new();
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return "plug-in not found on LV2_PATH";

        maxBlock = maxBlockLength;
        maxBlock64 = maxBlockLength;
        const bool wide = lengths == BlockLengths::int64AsInt || lengths == BlockLengths::long64;
        const LV2_URID type = urid (lengths == BlockLengths::long64 ? LV2_ATOM__Long : LV2_ATOM__Int);
        const uint32_t size = wide ? sizeof (int64_t) : sizeof (int32_t);
        void* value = wide ? static_cast<void*> (&maxBlock64) : static_cast<void*> (&maxBlock);
        options.clear();
        if (lengths != BlockLengths::noLengths)
            for (const char* key : { LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
                options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urid (key), size, type, value });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        optionsFeature.data = options.data();
        const LV2_Feature* withoutOptions[] { &mapFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, sampleRate, lengths == BlockLengths::noOptions ? withoutOptions : features);
        if (instance == nullptr)
            return "instantiation failed";

        LilvNode* audioClass   = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        LilvNode* atomClass    = lilv_new_uri (world, LILV_URI_ATOM_PORT);
        LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
        LilvNode* inputClass   = lilv_new_uri (world, LILV_URI_INPUT_PORT);

        numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        atoms.resize (numPorts);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        if (lilv_plugin_has_latency (plugin))
            latencyPort = lilv_plugin_get_latency_port_index (plugin);

        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            symbols[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = p;
            if (lilv_port_is_a (plugin, port, audioClass))
                (isInput ? audioInputs : audioOutputs).push_back (p);
            else if (lilv_port_is_a (plugin, port, atomClass))
                (isInput ? atomInputs : atomOutputs).push_back (p);
            else if (lilv_port_is_a (plugin, port, controlClass) && isInput)
            {
                controlInputs.push_back (p);
                controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
            }
        }
        for (auto* node : { audioClass, atomClass, controlClass, inputClass })
            lilv_node_free (node);

        lv2_atom_forge_init (&forge, &map);
        return {};
    }

    // Every control and atom port; audio ports are the caller's.
    void connectControlsAndAtoms()
    {
        for (uint32_t p : controlInputs)
            lilv_instance_connect_port (instance, p, &controls[p]);
        if (latencyPort != UINT32_MAX)
            lilv_instance_connect_port (instance, latencyPort, &controls[latencyPort]);
        for (uint32_t p : atomInputs)
            lilv_instance_connect_port (instance, p, atoms[p].bytes);
        for (uint32_t p : atomOutputs)
            lilv_instance_connect_port (instance, p, atoms[p].bytes);
    }

    // Empty input sequences and room in the outputs, as before every block.
    void resetAtoms()
    {
        for (uint32_t p : atomInputs)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].bytes);
            seq->atom.type = urid (LV2_ATOM__Sequence);
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (uint32_t p : atomOutputs)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].bytes);
            seq->atom.type = urid (LV2_ATOM__Chunk);
            seq->atom.size = sizeof (AtomBuffer) - sizeof (LV2_Atom);
        }
    }

    bool setControl (const std::string& symbol, float value)
    {
        const auto it = symbols.find (symbol);
        if (it == symbols.end() || std::find (controlInputs.begin(), controlInputs.end(), it->second) == controlInputs.end())
            return false;
        controls[it->second] = value;
        return true;
    }

    // As Qtractor does, a port value that is not a float is ignored; the ignored ones are
    // listed, so that a preset that relies on them fails.
    std::vector<std::string> ignoredPortValues, setPortValues;

    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& host = *static_cast<Host*> (self);
        if (type != urid (LV2_ATOM__Float) || size != sizeof (float))
        {
            host.ignoredPortValues.emplace_back (symbol);
            return;
        }
        float v;
        std::memcpy (&v, value, sizeof v);
        host.setControl (symbol, v);
        host.setPortValues.emplace_back (symbol);
    }

    // The labels of the plug-in's presets, in the order lilv lists them.
    std::vector<std::string> presetLabels()
    {
        std::vector<std::string> labels;
        forEachPreset ([&] (const LilvNode*, const std::string& label) { labels.push_back (label); });
        return labels;
    }

    // Restores the preset with the given label as a host does: its state and its port values.
    // Returns what went wrong, or nothing.
    std::string loadPreset (const std::string& label)
    {
        std::string error = "no preset '" + label + "'";
        forEachPreset ([&] (const LilvNode* preset, const std::string& name)
        {
            if (name != label)
                return;
            LilvState* state = lilv_state_new_from_world (world, &map, preset);
            if (state == nullptr)
                return;
            ignoredPortValues.clear();
            setPortValues.clear();
            lilv_state_restore (state, instance, setPortValue, this, 0, nullptr);
            lilv_state_free (state);
            error.clear();
            for (const auto& symbol : ignoredPortValues)
                error += (error.empty() ? "preset '" + label + "' gives these ports values that are not floats:" : "") + " " + symbol;
        });
        return error;
    }

    template <typename Callback>
    void forEachPreset (Callback&& callback)
    {
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* labelPredicate = lilv_new_uri (world, LILV_NS_RDFS "label");
        LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, i, presets)
        {
            const LilvNode* preset = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world, preset);
            LilvNode* name = lilv_world_get (world, preset, labelPredicate, nullptr);
            if (name != nullptr)
                callback (preset, std::string (lilv_node_as_string (name)));
            lilv_node_free (name);
        }
        lilv_nodes_free (presets);
        lilv_node_free (labelPredicate);
        lilv_node_free (presetClass);
    }

    uint32_t port (const char* symbol) const
    {
        const auto it = symbols.find (symbol);
        return it != symbols.end() ? it->second : UINT32_MAX;
    }
};

//==============================================================================
// The host's transport, and the time:Position object a host sends for it.
struct Transport
{
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double startPpq = 0.0;
    bool playing = true;
    std::string style = "ardour";

    double samplesPerQuarter (double sampleRate) const { return sampleRate * 60.0 / bpm; }

    double ppqAt (int64_t frame, double sampleRate) const
    {
        return startPpq + (playing ? static_cast<double> (frame) / samplesPerQuarter (sampleRate) : 0.0);
    }

    // The song's frame, as hosts count it: from the start of the song at this tempo.
    int64_t songFrameAt (int64_t frame, double sampleRate) const
    {
        return std::llround (ppqAt (frame, sampleRate) * samplesPerQuarter (sampleRate));
    }

    // Whole beats since the song's start, in the meter's beat unit.
    int64_t wholeBeatAt (int64_t frame, double sampleRate) const
    {
        return static_cast<int64_t> (std::floor (ppqAt (frame, sampleRate) * denominator / 4.0 + 1.0e-9));
    }
};

// What one time:Position object says. An unset field is left out.
struct Position
{
    bool hasFrame = true, hasBar = false, hasBarBeat = false, hasBeat = false, hasFramesPerSecond = false;
    int64_t frame = 0;
    float framesPerSecond = 0.0f;
    float speed = 0.0f;
    int64_t bar = 0;
    float barBeat = 0.0f;
    double beat = 0.0;
    int32_t beatUnit = 4;
    float beatsPerBar = 4.0f, bpm = 120.0f;
};

// The position at a frame of the render, in the fields of the transport's host style:
//   ardour    bar (from 0) and the beat within it, no time:beat (as Ardour 7)
//   beat      time:beat, the running beat
//   qtractor  bar (from 0), time:barBeat holding the beats before the bar and time:beat the
//             whole beat within it, counted from 1 (as Qtractor 0.9); the caller sends it once
//             per beat
//   muse      time:beat, bar and barBeat from the song's ticks (384 a quarter note, rounded
//             down), the ticks within a beat counted as quarter notes whatever the beat unit,
//             with the frames per second (as MusE 4.1)
//   frame     the song's frame alone, with tempo and meter
Position positionAt (const Transport& t, int64_t frame, double sampleRate)
{
    const double beats = t.ppqAt (frame, sampleRate) * t.denominator / 4.0;
    Position p;
    p.frame = t.songFrameAt (frame, sampleRate);
    p.speed = t.playing ? 1.0f : 0.0f;
    p.beatUnit = t.denominator;
    p.beatsPerBar = static_cast<float> (t.numerator);
    p.bpm = static_cast<float> (t.bpm);
    p.bar = static_cast<int64_t> (std::floor (beats / t.numerator));
    const double barStart = static_cast<double> (p.bar * t.numerator);
    if (t.style == "beat")
    {
        p.hasBeat = true;
        p.beat = beats;
    }
    else if (t.style == "qtractor")
    {
        p.hasBar = p.hasBarBeat = p.hasBeat = true;
        p.barBeat = static_cast<float> (barStart);
        p.beat = static_cast<double> (t.wholeBeatAt (frame, sampleRate)) - barStart + 1.0;
    }
    else if (t.style == "muse")
    {
        constexpr int64_t ticksPerQuarter = 384;
        const auto ticks = static_cast<int64_t> (std::floor (t.ppqAt (frame, sampleRate) * ticksPerQuarter + 1.0e-9));
        const int64_t ticksPerBeat = ticksPerQuarter * 4 / t.denominator, ticksPerBar = ticksPerBeat * t.numerator;
        const int64_t beatInBar = ticks % ticksPerBar / ticksPerBeat, tick = ticks % ticksPerBeat;
        p.hasBar = p.hasBarBeat = p.hasBeat = p.hasFramesPerSecond = true;
        p.bar = ticks / ticksPerBar;
        p.barBeat = static_cast<float> (beatInBar) + static_cast<float> (tick) / static_cast<float> (ticksPerQuarter);
        p.beat = static_cast<double> (p.bar * t.numerator + beatInBar) + static_cast<double> (tick) / static_cast<double> (ticksPerQuarter);
        p.framesPerSecond = static_cast<float> (sampleRate);
    }
    else if (t.style != "frame")
    {
        p.hasBar = p.hasBarBeat = true;
        p.barBeat = static_cast<float> (beats - barStart);
    }
    return p;
}

// A sequence holding one position at the start of the block.
void writePosition (LV2_Atom_Forge& forge, uint8_t* buffer, const Position& p)
{
    lv2_atom_forge_set_buffer (&forge, buffer, sizeof (Host::AtomBuffer));
    LV2_Atom_Forge_Frame sequenceFrame, objectFrame;
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &objectFrame, 0, urid (LV2_TIME__Position));
    if (p.hasFrame)
    {
        lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, p.frame);
    }
    if (p.hasFramesPerSecond)
    {
        lv2_atom_forge_key (&forge, urid (LV2_TIME__framesPerSecond));
        lv2_atom_forge_float (&forge, p.framesPerSecond);
    }
    lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
    lv2_atom_forge_float (&forge, p.speed);
    if (p.hasBeat)
    {
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beat));
        lv2_atom_forge_double (&forge, p.beat);
    }
    if (p.hasBarBeat)
    {
        lv2_atom_forge_key (&forge, urid (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, p.barBeat);
    }
    if (p.hasBar)
    {
        lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, p.bar);
    }
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
    lv2_atom_forge_int (&forge, p.beatUnit);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
    lv2_atom_forge_float (&forge, p.beatsPerBar);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float (&forge, p.bpm);
    lv2_atom_forge_pop (&forge, &objectFrame);
    lv2_atom_forge_pop (&forge, &sequenceFrame);
}

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

//==============================================================================
int smoke (const char* pluginUri)
{
    constexpr int32_t blockSize = 512;
    Host host;
    if (const auto error = host.open (pluginUri, 48000.0, blockSize); ! error.empty())
        return fail (error);
    if (host.audioInputs.size() != 4 || host.audioOutputs.size() != 2)
        return fail ("expected four audio inputs (main, sidechain) and two outputs");

    std::vector<std::vector<float>> in (4, std::vector<float> (blockSize)), out (2, std::vector<float> (blockSize));
    for (size_t c = 0; c < 4; ++c)
        lilv_instance_connect_port (host.instance, host.audioInputs[c], in[c].data());
    for (size_t c = 0; c < 2; ++c)
        lilv_instance_connect_port (host.instance, host.audioOutputs[c], out[c].data());
    host.connectControlsAndAtoms();
    lilv_instance_activate (host.instance);

    std::mt19937 random { 42 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    int louder = 0, nonFinite = 0;
    float settledPeak = 0.0f;
    for (int block = 0; block < 16; ++block)
    {
        const bool sidechain = block >= 8;
        for (size_t c = 0; c < 4; ++c)
            for (auto& s : in[c])
                s = (c < 2 || sidechain) ? noise (random) : 0.0f;
        host.resetAtoms();
        lilv_instance_run (host.instance, blockSize);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < blockSize; ++i)
            {
                const float y = out[c][i];
                nonFinite += std::isfinite (y) ? 0 : 1;
                louder += std::abs (y) > std::abs (in[c][i]) + 1.0e-6f ? 1 : 0;
                if (block >= 8)
                    settledPeak = std::max (settledPeak, std::abs (y));
            }
    }
    std::printf ("lilv host: 16 blocks of %d frames: %d samples not finite, %d louder than the input, "
                 "settled peak %g\n", blockSize, nonFinite, louder, static_cast<double> (settledPeak));
    return nonFinite == 0 && louder == 0 && settledPeak < 1.0e-3f ? 0 : 1;
}

//==============================================================================
int render (int argc, char** argv)
{
    if (argc < 5)
        return fail ("usage: velmora_lilv_host render URI IN.wav OUT.wav [options]");
    Audio input;
    if (! readWav (argv[3], input) || input.channels < 1 || input.channels > 2)
        return fail (std::string ("cannot read a mono or stereo 32-bit float WAV from ") + argv[3]);

    Transport transport;
    int32_t blockSize = 512;
    std::string positionPort = "time", preset;
    std::vector<std::pair<std::string, float>> settings;
    for (int a = 5; a < argc; ++a)
    {
        const std::string option = argv[a];
        const bool hasValue = a + 1 < argc;
        if (option == "--stopped")
            transport.playing = false;
        else if (! hasValue)
            return fail ("option without a value: " + option);
        else if (option == "--bpm")
            transport.bpm = std::atof (argv[++a]);
        else if (option == "--meter")
        {
            if (std::sscanf (argv[++a], "%d/%d", &transport.numerator, &transport.denominator) != 2)
                return fail ("bad --meter");
        }
        else if (option == "--block")
            blockSize = std::atoi (argv[++a]);
        else if (option == "--start-ppq")
            transport.startPpq = std::atof (argv[++a]);
        else if (option == "--position")
        {
            transport.style = argv[++a];
            const std::string styles[] { "ardour", "beat", "once", "qtractor", "muse", "frame", "none" };
            if (std::find (std::begin (styles), std::end (styles), transport.style) == std::end (styles))
                return fail ("unknown --position style: " + transport.style);
        }
        else if (option == "--position-port")
            positionPort = argv[++a];
        else if (option == "--preset")
            preset = argv[++a];
        else if (option == "--set")
        {
            const std::string setting = argv[++a];
            const auto eq = setting.find ('=');
            if (eq == std::string::npos)
                return fail ("bad --set (want SYMBOL=VALUE): " + setting);
            settings.emplace_back (setting.substr (0, eq), static_cast<float> (std::atof (setting.c_str() + eq + 1)));
        }
        else
            return fail ("unknown option: " + option);
    }
    if (blockSize < 1 || transport.bpm <= 0.0 || transport.numerator < 1 || transport.denominator < 1)
        return fail ("bad block size, tempo or meter");

    Host host;
    if (const auto error = host.open (argv[2], input.sampleRate, blockSize); ! error.empty())
        return fail (error);
    const uint32_t positionTarget = host.port (positionPort.c_str());
    if (std::find (host.atomInputs.begin(), host.atomInputs.end(), positionTarget) == host.atomInputs.end())
        return fail ("no atom input port '" + positionPort + "'");

    const auto block = static_cast<size_t> (blockSize);
    std::vector<std::vector<float>> in (host.audioInputs.size(), std::vector<float> (block, 0.0f));
    std::vector<std::vector<float>> out (host.audioOutputs.size(), std::vector<float> (block, 0.0f));
    for (size_t c = 0; c < in.size(); ++c)
        lilv_instance_connect_port (host.instance, host.audioInputs[c], in[c].data());
    for (size_t c = 0; c < out.size(); ++c)
        lilv_instance_connect_port (host.instance, host.audioOutputs[c], out[c].data());
    host.connectControlsAndAtoms();
    if (! preset.empty())
        if (const auto error = host.loadPreset (preset); ! error.empty())
            return fail (error);
    for (const auto& [symbol, value] : settings)
        if (! host.setControl (symbol, value))
            return fail ("no control port '" + symbol + "'");
    lilv_instance_activate (host.instance);

    Audio output;
    output.channels = input.channels;
    output.sampleRate = input.sampleRate;
    output.samples.assign (input.samples.size(), 0.0f);
    const size_t frames = input.frames();
    const auto channels = static_cast<size_t> (input.channels);
    int64_t lastWholeBeat = 0;
    for (size_t start = 0; start < frames; start += block)
    {
        const size_t n = std::min (block, frames - start);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < n; ++i)
                in[c][i] = input.samples[(start + i) * channels + std::min (c, channels - 1)];
        host.resetAtoms();
        // Qtractor sends a position when a field other than the frame changes: in the first
        // block of every beat.
        const auto wholeBeat = transport.wholeBeatAt (static_cast<int64_t> (start), input.sampleRate);
        const bool send = transport.style == "once" ? start == 0
                        : transport.style == "qtractor" ? start == 0 || wholeBeat != lastWholeBeat
                        : transport.style != "none";
        lastWholeBeat = wholeBeat;
        if (send)
            writePosition (host.forge, host.atoms[positionTarget].bytes,
                           positionAt (transport, static_cast<int64_t> (start), input.sampleRate));
        lilv_instance_run (host.instance, static_cast<uint32_t> (n));
        for (size_t c = 0; c < channels; ++c)
            for (size_t i = 0; i < n; ++i)
                output.samples[(start + i) * channels + c] = out[c][i];
    }
    if (! allFinite (output.samples))
        return fail ("the output holds samples that are not finite");
    // A host reads the latency port on every cycle, and a plug-in may report a change a few
    // cycles late (velmora reports it from its message thread), so empty cycles go on for a
    // moment, as between a host's buffers, before the port is read.
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        lilv_instance_run (host.instance, 0);
    }
    if (! writeWav (argv[4], output))
        return fail (std::string ("cannot write ") + argv[4]);
    std::printf ("lilv host: rendered %zu frames in blocks of %d; latency %g\n", frames, blockSize,
                 host.latencyPort != UINT32_MAX ? static_cast<double> (host.controls[host.latencyPort]) : -1.0);
    return 0;
}

//==============================================================================
int compare (int argc, char** argv)
{
    if (argc != 5 && ! (argc == 7 && std::string (argv[5]) == "--delay"))
        return fail ("usage: velmora_lilv_host compare A.wav B.wav TOLERANCE [--delay N]");
    Audio a, b;
    if (! readWav (argv[2], a) || ! readWav (argv[3], b))
        return fail ("cannot read both files as 32-bit float WAV");
    if (a.channels != b.channels || a.frames() != b.frames())
        return fail ("the files differ in channels or length");
    const double tolerance = std::atof (argv[4]);
    const size_t delay = argc == 7 ? static_cast<size_t> (std::atol (argv[6])) : 0;
    const auto channels = static_cast<size_t> (a.channels);
    double largest = 0.0;
    size_t where = 0;
    for (size_t f = 0; f + delay < a.frames(); ++f)
        for (size_t c = 0; c < channels; ++c)
        {
            const double d = std::abs (static_cast<double> (a.samples[(f + delay) * channels + c]) - b.samples[f * channels + c]);
            if (! (d <= largest))
            {
                largest = std::isnan (d) ? std::numeric_limits<double>::infinity() : d;
                where = f;
            }
        }
    std::printf ("lilv host: largest difference %.3g at frame %zu (tolerance %g)\n", largest, where, tolerance);
    return largest <= tolerance ? 0 : 1;
}

//==============================================================================
// Hosts that connect little or nothing. Each case runs a fresh instance for a few blocks.
int unconnected (const char* pluginUri)
{
    struct Case
    {
        const char* name;
        bool mainAudio, sidechain, outputs, atoms, atomOutput;
        int blockScale;          // blocks this many times longer than the host promised
        const char* control;     // a control port to write ("*": all of them), or none
        float value;
        bool badPosition;        // a time:Position no host should send
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] {
        { "sidechain ports unconnected",         true,  false, true,  true,  true,  1, nullptr,   0.0f,    false },
        { "sidechain unconnected, AUDIO mode",   true,  false, true,  true,  true,  1, "trigger", 2.0f,    false },
        { "nothing connected",                   false, false, false, false, false, 1, nullptr,   0.0f,    false },
        { "only the audio connected",            true,  true,  true,  false, false, 1, nullptr,   0.0f,    false },
        { "audio outputs unconnected",           true,  true,  false, true,  true,  1, nullptr,   0.0f,    false },
        { "output atom port unconnected",        true,  true,  true,  true,  false, 1, nullptr,   0.0f,    false },
        { "blocks four times the promised size", true,  true,  true,  true,  true,  4, nullptr,   0.0f,    false },
        { "blocks four times longer, lookahead", true,  true,  true,  true,  true,  4, "lookahead", 12.0f, false },
        { "not-a-number on every control port",  true,  true,  true,  true,  true,  1, "*",       nan,     false },
        { "infinity on every control port",      true,  true,  true,  true,  true,  1, "*",       inf,     false },
        { "huge values on every control port",   true,  true,  true,  true,  true,  1, "*",       -1.0e30f, false },
        { "a nonsensical position",              true,  true,  true,  true,  true,  1, nullptr,   0.0f,    true  },
    };

    constexpr int32_t promised = 256;
    int failures = 0;
    for (const auto& c : cases)
    {
        Host host;
        if (const auto error = host.open (pluginUri, 44100.0, promised); ! error.empty())
            return fail (error);

        const auto block = static_cast<size_t> (promised * c.blockScale);
        std::mt19937 random { 7 };
        std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
        std::vector<std::vector<float>> in (host.audioInputs.size(), std::vector<float> (block));
        std::vector<std::vector<float>> out (host.audioOutputs.size(), std::vector<float> (block, 0.0f));
        for (size_t p = 0; p < in.size(); ++p)
            if (p < 2 ? c.mainAudio : c.sidechain)
                lilv_instance_connect_port (host.instance, host.audioInputs[p], in[p].data());
        if (c.outputs)
            for (size_t p = 0; p < out.size(); ++p)
                lilv_instance_connect_port (host.instance, host.audioOutputs[p], out[p].data());
        if (c.atoms)
        {
            host.connectControlsAndAtoms();
            if (! c.atomOutput)
                for (uint32_t p : host.atomOutputs)
                    lilv_instance_connect_port (host.instance, p, nullptr);
        }
        if (c.control != nullptr && std::string (c.control) == "*")
            for (uint32_t p : host.controlInputs)
                host.controls[p] = c.value;
        else if (c.control != nullptr && ! host.setControl (c.control, c.value))
            return fail (std::string ("no control port ") + c.control);

        lilv_instance_activate (host.instance);
        for (int b = 0; b < 6; ++b)
        {
            for (auto& channel : in)
                for (auto& s : channel)
                    s = noise (random);
            host.resetAtoms();
            if (c.badPosition)
            {
                Position silly;
                silly.speed = -3.0f;
                silly.hasBar = silly.hasBarBeat = silly.hasBeat = true;
                silly.bar = std::numeric_limits<int64_t>::min();
                silly.barBeat = nan;
                silly.beat = -1.0e300;
                silly.beatUnit = 0;
                silly.beatsPerBar = inf;
                silly.bpm = 0.0f;
                writePosition (host.forge, host.atoms[host.port ("time")].bytes, silly);
            }
            lilv_instance_run (host.instance, static_cast<uint32_t> (block));
        }

        bool finite = true;
        for (const auto& channel : out)
            finite = finite && allFinite (channel);
        std::printf ("lilv host: %-40s %s\n", c.name, finite ? "ok" : "OUTPUT NOT FINITE");
        failures += finite ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
//==============================================================================
// Every preset restored by a host that takes port values only as floats (as Qtractor does):
// each must set every parameter's port, and "Subtle Glue" its own values.
int presets (const char* pluginUri)
{
    Host host;
    if (const auto error = host.open (pluginUri, 48000.0, 512); ! error.empty())
        return fail (error);
    host.connectControlsAndAtoms();
    std::vector<std::string> parameterPorts;
    for (const auto& [symbol, index] : host.symbols)
        if (std::find (host.controlInputs.begin(), host.controlInputs.end(), index) != host.controlInputs.end()
            && symbol != "enabled" && symbol != "freeWheeling")
            parameterPorts.push_back (symbol);

    const auto labels = host.presetLabels();
    int failures = labels.size() == 8 ? 0 : 1;
    std::printf ("lilv host: %zu presets, %zu parameter ports\n", labels.size(), parameterPorts.size());
    for (const auto& label : labels)
    {
        const auto error = host.loadPreset (label);
        auto set = host.setPortValues;
        std::sort (set.begin(), set.end());
        const bool everyPort = std::includes (set.begin(), set.end(), parameterPorts.begin(), parameterPorts.end());
        std::printf ("lilv host: %-20s %s\n", label.c_str(),
                     ! error.empty() ? error.c_str() : everyPort ? "every parameter's port set" : "SOME PORTS NOT SET");
        failures += error.empty() && everyPort ? 0 : 1;
    }

    const auto is = [&] (const char* symbol, float value) { return std::abs (host.controls[host.port (symbol)] - value) < 1.0e-6f; };
    const bool glue = host.loadPreset ("Subtle Glue").empty() && is ("mix", 0.45f) && is ("depth", 0.6f)
                      && is ("smooth", 0.35f) && is ("rate", 2.0f) && is ("curve", 0.0f) && is ("trigger", 0.0f);
    std::printf ("lilv host: \"Subtle Glue\" sets mix 0.45, depth 0.6, smooth 0.35, rate 1/4: %s\n", glue ? "ok" : "FAILED");
    return failures == 0 && glue ? 0 : 1;
}

//==============================================================================
// Every way hosts give the block lengths, and none: each must give an instance that runs
// blocks of its promised length and longer, with finite output.
int blockLengths (const char* pluginUri)
{
    struct Case
    {
        const char* name;
        Host::BlockLengths lengths;
    };
    const Case cases[] {
        { "atom:Int of 4 bytes", Host::BlockLengths::int32 },
        { "atom:Int of 8 bytes (Audacity 3.2)", Host::BlockLengths::int64AsInt },
        { "atom:Long", Host::BlockLengths::long64 },
        { "options without a block length", Host::BlockLengths::noLengths },
        { "no options feature", Host::BlockLengths::noOptions },
    };
    int failures = 0;
    for (const auto& c : cases)
    {
        Host host;
        const auto error = host.open (pluginUri, 48000.0, 1024, c.lengths);
        bool finite = error.empty();
        if (finite)
        {
            std::vector<std::vector<float>> in (host.audioInputs.size(), std::vector<float> (16384, 0.25f));
            std::vector<std::vector<float>> out (host.audioOutputs.size(), std::vector<float> (16384, 0.0f));
            for (size_t p = 0; p < in.size(); ++p)
                lilv_instance_connect_port (host.instance, host.audioInputs[p], in[p].data());
            for (size_t p = 0; p < out.size(); ++p)
                lilv_instance_connect_port (host.instance, host.audioOutputs[p], out[p].data());
            host.connectControlsAndAtoms();
            lilv_instance_activate (host.instance);
            for (const uint32_t n : { 64u, 1024u, 16384u, 1u })
            {
                host.resetAtoms();
                lilv_instance_run (host.instance, n);
                for (const auto& channel : out)
                    finite = finite && std::all_of (channel.begin(), channel.begin() + n, [] (float x) { return std::isfinite (x); });
            }
        }
        std::printf ("lilv host: %-40s %s\n", c.name, ! error.empty() ? error.c_str() : finite ? "ok" : "OUTPUT NOT FINITE");
        failures += finite ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

//==============================================================================
// The torture mode. A note-on at a frame of the block, in a sequence of its own.
void writeNote (LV2_Atom_Forge& forge, uint8_t* buffer, uint32_t frame, uint8_t note, uint8_t velocity)
{
    lv2_atom_forge_set_buffer (&forge, buffer, sizeof (Host::AtomBuffer));
    LV2_Atom_Forge_Frame sequenceFrame;
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    lv2_atom_forge_frame_time (&forge, frame);
    const uint8_t bytes[] { 0x90, note, velocity };
    lv2_atom_forge_atom (&forge, 3, urid (LV2_MIDI__MidiEvent));
    lv2_atom_forge_write (&forge, bytes, 3);
    lv2_atom_forge_pop (&forge, &sequenceFrame);
}

// The first main input always; the second and the sidechain as the case has it.
void connectAudio (Host& host, std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                   bool rightInput, bool sidechain)
{
    for (size_t c = 0; c < in.size(); ++c)
    {
        const bool connected = c == 0 || (c == 1 && rightInput) || (c >= 2 && sidechain);
        lilv_instance_connect_port (host.instance, host.audioInputs[c], connected ? in[c].data() : nullptr);
    }
    for (size_t c = 0; c < out.size(); ++c)
        lilv_instance_connect_port (host.instance, host.audioOutputs[c], out[c].data());
}

const void* getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& host = *static_cast<Host*> (self);
    const auto p = host.port (symbol);
    if (std::find (host.controlInputs.begin(), host.controlInputs.end(), p) == host.controlInputs.end())
        return nullptr;
    *size = sizeof (float);
    *type = urid (LV2_ATOM__Float);
    return &host.controls[p];
}

// A configuration that stays put, by control port symbol.
struct SteadyCase
{
    const char* name;
    bool sidechain;
    std::vector<std::pair<const char*, float>> controls;
};

const SteadyCase steadyCases[] {
    { "SYNC, 1/8 triplet, swing, nudge, band split, dynamic, 5 ms lookahead", false,
      { { "mix", 0.8f }, { "depth", 0.9f }, { "smooth", 0.3f }, { "rate", 1.0f }, { "ratemod", 1.0f }, { "swing", 0.4f },
        { "nudge", 0.1f }, { "curve", 3.0f }, { "band", 0.5f }, { "dynamic", 1.0f }, { "trigger", 0.0f }, { "lookahead", 5.0f } } },
    { "AUDIO from the sidechain", true,
      { { "mix", 1.0f }, { "depth", 1.0f }, { "smooth", 0.1f }, { "rate", 2.0f }, { "ratemod", 0.0f }, { "swing", 0.0f },
        { "nudge", 0.0f }, { "curve", 1.0f }, { "band", 1.0f }, { "dynamic", 1.0f }, { "trigger", 2.0f }, { "lookahead", 0.0f } } },
    { "MIDI, 1/2 dotted, 12 ms lookahead", false,
      { { "mix", 0.6f }, { "depth", 1.0f }, { "smooth", 0.2f }, { "rate", 3.0f }, { "ratemod", 2.0f }, { "swing", 0.0f },
        { "nudge", 0.0f }, { "curve", 5.0f }, { "band", 0.8f }, { "dynamic", 0.0f }, { "trigger", 1.0f }, { "lookahead", 12.0f } } },
};

// The steady case as a host keeps it in a project: its control values and the plug-in's own
// state, from an instance that has run one block with them. Restoring it sets the ports
// and the plug-in alike, whatever the ports held before. The state refers to the host's
// world, which must outlive it.
std::shared_ptr<LilvState> steadyState (Host& host, const char* pluginUri, double rate, int32_t promised, const SteadyCase& steady)
{
    if (! host.open (pluginUri, rate, promised).empty())
        return nullptr;
    std::vector<std::vector<float>> in (host.audioInputs.size(), std::vector<float> (static_cast<size_t> (promised), 0.0f));
    std::vector<std::vector<float>> out (host.audioOutputs.size(), std::vector<float> (static_cast<size_t> (promised), 0.0f));
    connectAudio (host, in, out, true, steady.sidechain);
    host.connectControlsAndAtoms();
    for (const auto& [symbol, value] : steady.controls)
        host.setControl (symbol, value);
    lilv_instance_activate (host.instance);
    host.resetAtoms();
    lilv_instance_run (host.instance, static_cast<uint32_t> (promised));
    return { lilv_state_new_from_instance (host.plugin, host.instance, &host.map, nullptr, nullptr, nullptr, nullptr,
                                           getPortValue, &host, 0, nullptr),
             lilv_state_free };
}

// Renders the steady case from activation on: beat positions from beat 2.5 at 123 bpm every
// block, reproducible noise with a note now and then. Returns both outputs, block after block.
std::vector<float> renderSteady (Host& host, const LilvState& state, const SteadyCase& steady, double rate,
                                 size_t block, size_t total)
{
    std::vector<std::vector<float>> in (host.audioInputs.size(), std::vector<float> (block, 0.0f));
    std::vector<std::vector<float>> out (host.audioOutputs.size(), std::vector<float> (block, 0.0f));
    connectAudio (host, in, out, true, steady.sidechain);
    host.connectControlsAndAtoms();
    host.setControl ("enabled", 1.0f);
    host.setControl ("freeWheeling", 0.0f);
    lilv_state_restore (&state, host.instance, Host::setPortValue, &host, 0, nullptr);
    lilv_instance_activate (host.instance);

    Transport transport;
    transport.bpm = 123.0;
    transport.startPpq = 2.5;
    transport.style = "beat";
    std::mt19937 random { 77 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    std::vector<float> result;
    for (size_t start = 0, b = 0; start < total; start += block, ++b)
    {
        for (auto& channel : in)
            for (size_t i = 0; i < block; ++i)
                channel[i] = noise (random) * (b % 5 == 0 && i < 32 ? 1.0f : 0.2f);
        host.resetAtoms();
        writePosition (host.forge, host.atoms[host.port ("time")].bytes, positionAt (transport, static_cast<int64_t> (start), rate));
        if (b % 7 == 3)
            writeNote (host.forge, host.atoms[host.port ("in")].bytes, static_cast<uint32_t> (block / 2), 60, 100);
        lilv_instance_run (host.instance, static_cast<uint32_t> (block));
        for (const auto& channel : out)
            result.insert (result.end(), channel.begin(), channel.end());
    }
    return result;
}

// A host that deactivates and activates the plug-in to start it afresh: after a second of
// playing, the reactivated instance must render bit for bit what a fresh one renders.
int reactivated (const char* pluginUri)
{
    constexpr double rate = 48000.0;
    constexpr int32_t block = 480;
    const auto& steady = steadyCases[0];
    Host maker;
    const auto state = steadyState (maker, pluginUri, rate, block, steady);
    if (state == nullptr)
        return fail ("cannot make the steady state");
    Host played, fresh;
    for (auto* host : { &played, &fresh })
        if (const auto error = host->open (pluginUri, rate, block); ! error.empty())
            return fail (error);

    renderSteady (played, *state, steady, rate, block, 48000);
    lilv_instance_deactivate (played.instance);
    const auto again = renderSteady (played, *state, steady, rate, block, 24000);
    const auto reference = renderSteady (fresh, *state, steady, rate, block, 24000);
    const auto difference = std::mismatch (reference.begin(), reference.end(), again.begin(), again.end(),
                                           [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; });
    const bool same = difference.first == reference.end() && again.size() == reference.size();
    std::printf ("lilv host: reactivated after a second of playing: %s\n", same ? "renders as a fresh instance" : "DIFFERS from a fresh instance");
    return same ? 0 : 1;
}

int torture (const char* pluginUri, uint32_t seed)
{
    const char* scaleText = std::getenv ("VELMORA_TORTURE_SCALE");
    const double scale = scaleText != nullptr && std::atof (scaleText) > 0.0 ? std::min (std::atof (scaleText), 100.0) : 1.0;
    const auto scaled = [scale] (int n) { return std::max (1, static_cast<int> (std::lround (n * scale))); };
    constexpr double rates[] { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    constexpr int32_t promisedBlocks[] { 1, 8192, 64, 4096, 480, 1000, 7 };
    static constexpr float levels[] { 0.0f, 1.0e-4f, 0.3f, 1.0f, 40.0f };

    const auto wallStart = std::chrono::steady_clock::now();
    long long blocks = 0, emptyBlocks = 0, overlongBlocks = 0, restores = 0, activations = 0;
    std::atomic<long long> saves { 0 };
    double seconds = 0.0;
    int failures = 0;
    for (size_t r = 0; r < std::size (rates) && failures == 0; ++r)
    {
        const double rate = rates[r];
        const int32_t promised = promisedBlocks[r];
        const auto what = "seed " + std::to_string (seed) + ", " + std::to_string (static_cast<int> (rate)) + " Hz, blocks of at most "
                          + std::to_string (promised);
        Host host;
        if (const auto error = host.open (pluginUri, rate, promised); ! error.empty())
            return fail (error);
        const auto room = static_cast<size_t> (4 * promised + 1);
        std::vector<std::vector<float>> in (host.audioInputs.size(), std::vector<float> (room, 0.0f));
        std::vector<std::vector<float>> out (host.audioOutputs.size(), std::vector<float> (room, 0.0f));
        std::vector<float> mins (host.numPorts), maxs (host.numPorts);
        lilv_plugin_get_port_ranges_float (host.plugin, mins.data(), maxs.data(), nullptr);
        host.connectControlsAndAtoms();
        const uint32_t timePort = host.port ("time"), notePort = host.port ("in");

        // Saved on a thread of its own while blocks run, restored on the audio thread between
        // blocks; neither may overlap a restore, an activation or a deactivation, which hold
        // the same lock.
        std::mutex stateLock;
        std::shared_ptr<LilvState> lastState;
        std::atomic<bool> saving { true };
        std::thread saver ([&]
        {
            while (saving)
            {
                {
                    const std::lock_guard lock (stateLock);
                    if (auto* state = lilv_state_new_from_instance (host.plugin, host.instance, &host.map, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr, nullptr, 0, nullptr))
                    {
                        lastState.reset (state, lilv_state_free);
                        ++saves;
                    }
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        std::mt19937 random { seed + static_cast<uint32_t> (r) };
        std::uniform_real_distribution<float> unit { 0.0f, 1.0f };
        double bpm = 120.0, ppq = 0.0, loopStart = 0.0, loopEnd = 0.0;
        int numerator = 4, denominator = 4;
        int64_t frame = 0;
        bool playing = true, looping = false;
        for (int cycle = 0; cycle < 6 && failures == 0; ++cycle)
        {
            const bool rightInput = random() % 3 != 0, sidechain = random() % 2 == 0;
            {
                const std::lock_guard lock (stateLock);
                connectAudio (host, in, out, rightInput, sidechain);
                lilv_instance_activate (host.instance);
                ++activations;
            }
            const int count = scaled (promised >= 4096 ? 300 : 3000);
            for (int b = 0; b < count && failures == 0; ++b)
            {
                const auto kind = random() % 16;
                const auto n = static_cast<uint32_t> (kind == 0 ? 0 : (kind == 1 ? promised + 1 + static_cast<int32_t> (random() % static_cast<uint32_t> (3 * promised))
                                                                                : 1 + static_cast<int32_t> (random() % static_cast<uint32_t> (promised))));
                for (uint32_t p : host.controlInputs)
                {
                    const float lo = std::isfinite (mins[p]) ? mins[p] : 0.0f, hi = std::isfinite (maxs[p]) ? maxs[p] : 1.0f;
                    auto& v = host.controls[p];
                    switch (random() % 8)
                    {
                        case 0: v = lo; break;
                        case 1: v = hi; break;
                        case 2: v = v < (lo + hi) / 2.0f ? hi : lo; break;
                        case 3: break;
                        case 4: v = lo - 10.0f * (hi - lo) * unit (random); break;
                        case 5: v = hi + 1000.0f * unit (random); break;
                        default: v = lo + (hi - lo) * unit (random); break;
                    }
                }
                switch (random() % 24)
                {
                    case 0: bpm = 20.0 + 980.0 * unit (random); break;
                    case 1: numerator = 1 + static_cast<int> (random() % 16); denominator = 1 << (random() % 6); break;
                    case 2: ppq = std::max (0.0, ppq - 64.0 * unit (random)); frame = std::max<int64_t> (0, frame - 100000); break;
                    case 3: ppq += 1.0e6 * unit (random); frame += 1000000000; break;
                    case 4: playing = ! playing; break;
                    case 5: looping = ! looping; loopStart = std::floor (ppq); loopEnd = loopStart + 0.25 + static_cast<double> (random() % 8); break;
                    default: break;
                }
                for (auto& channel : in)
                {
                    const float level = levels[random() % 5];
                    for (uint32_t i = 0; i < n; ++i)
                        channel[i] = level * (2.0f * unit (random) - 1.0f);
                }
                host.resetAtoms();
                // Running beats, Ardour's bar and beat, Qtractor's fields, or the frame alone.
                if (const auto style = random() % 5; style < 4)
                {
                    Position p;
                    p.frame = frame;
                    p.speed = playing ? 1.0f : 0.0f;
                    p.beatUnit = denominator;
                    p.beatsPerBar = static_cast<float> (numerator);
                    p.bpm = static_cast<float> (bpm);
                    const double beats = ppq * denominator / 4.0;
                    p.bar = static_cast<int64_t> (std::floor (beats / numerator));
                    const double barStart = static_cast<double> (p.bar) * numerator;
                    p.hasBeat = style == 0 || style == 2;
                    p.beat = style == 0 ? beats : std::floor (beats) - barStart + 1.0;
                    p.hasBar = p.hasBarBeat = style == 1 || style == 2;
                    p.barBeat = static_cast<float> (style == 1 ? beats - barStart : barStart);
                    writePosition (host.forge, host.atoms[timePort].bytes, p);
                }
                if (n > 0 && random() % 3 == 0)
                    writeNote (host.forge, host.atoms[notePort].bytes, static_cast<uint32_t> (random() % n),
                               static_cast<uint8_t> (36 + random() % 24), static_cast<uint8_t> (1 + random() % 127));
                if (random() % 64 == 0)
                {
                    const std::lock_guard lock (stateLock);
                    if (lastState != nullptr)
                    {
                        lilv_state_restore (lastState.get(), host.instance, Host::setPortValue, &host, 0, nullptr);
                        ++restores;
                    }
                }

                lilv_instance_run (host.instance, n);

                for (size_t c = 0; c < out.size() && failures == 0; ++c)
                    for (uint32_t i = 0; i < n; ++i)
                        if (! std::isfinite (out[c][i]))
                        {
                            std::fprintf (stderr, "lilv host: torture, %s, activation %d (%s input, sidechain %s), block %d (%u samples): "
                                          "output %zu, sample %u is %g\n", what.c_str(), cycle, rightInput ? "stereo" : "left-only",
                                          sidechain ? "connected" : "unconnected", b, n, c, i, static_cast<double> (out[c][i]));
                            ++failures;
                            break;
                        }
                ++blocks;
                emptyBlocks += n == 0 ? 1 : 0;
                overlongBlocks += n > static_cast<uint32_t> (promised) ? 1 : 0;
                seconds += n / rate;
                if (playing)
                {
                    frame += n;
                    ppq += n * bpm / 60.0 / rate;
                    if (looping && loopEnd > loopStart && ppq >= loopEnd)
                        ppq = loopStart;
                }
            }
            const std::lock_guard lock (stateLock);
            lilv_instance_deactivate (host.instance);
        }
        saving = false;
        saver.join();
        if (failures > 0)
            break;

        // Activated once more, the tortured instance must sound as a fresh one.
        const auto& steady = steadyCases[r % std::size (steadyCases)];
        Host maker;
        const auto state = steadyState (maker, pluginUri, rate, promised, steady);
        if (state == nullptr)
            return fail ("cannot make the steady state (" + what + ")");
        const size_t block = static_cast<size_t> (std::min (promised, 480));
        const size_t total = block * std::max<size_t> (1, 24000 / block);
        const auto tortured = renderSteady (host, *state, steady, rate, block, total);
        Host fresh;
        if (const auto error = fresh.open (pluginUri, rate, promised); ! error.empty())
            return fail (error);
        const auto reference = renderSteady (fresh, *state, steady, rate, block, total);
        float peak = 0.0f;
        for (float v : reference)
            peak = std::max (peak, std::abs (v));
        const auto difference = std::mismatch (reference.begin(), reference.end(), tortured.begin(), tortured.end(),
                                               [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; });
        if (difference.first != reference.end() || tortured.size() != reference.size() || ! (peak > 0.01f))
        {
            const auto at = static_cast<size_t> (difference.first - reference.begin());
            std::fprintf (stderr, "lilv host: torture, %s, steady \"%s\" after the torture: %s (value %zu: fresh %.9g, tortured %.9g; "
                          "fresh peak %g)\n", what.c_str(), steady.name,
                          ! (peak > 0.01f) ? "silent, so it proves nothing" : "not what a fresh instance renders", at,
                          at < reference.size() ? static_cast<double> (reference[at]) : 0.0,
                          at < tortured.size() ? static_cast<double> (tortured[at]) : 0.0, static_cast<double> (peak));
            ++failures;
        }
    }
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    std::printf ("lilv host: torture, seed %u: 7 rates from 8 to 384 kHz, %lld blocks (%lld empty, %lld longer than promised), "
                 "%.1f s of audio, %lld activations, %lld states saved while audio ran, %lld restored between blocks; %.1f s wall; %s\n",
                 seed, blocks, emptyBlocks, overlongBlocks, seconds, activations, saves.load(), restores, wall,
                 failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}

//==============================================================================
// The plug-in's state as a host saves it, as text: velmora keeps it as the base64 of the
// framework's binary-wrapped XML.
std::string savedState (Host& host, const LV2_State_Interface* state)
{
    std::string text;
    const LV2_State_Store_Function store = [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t type, uint32_t)
    {
        if (type == urid (LV2_ATOM__String))
            static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    };
    state->save (lilv_instance_get_handle (host.instance), store, &text, LV2_STATE_IS_POD, nullptr);

    // JUCE's base64 alphabet: ".ABC...xyz0123456789+" after a decimal length and a dot.
    const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string bytes;
    const auto dot = text.find ('.');
    unsigned bits = 0, count = 0;
    for (size_t i = dot == std::string::npos ? text.size() : dot + 1; i < text.size(); ++i)
    {
        const auto digit = alphabet.find (text[i]);
        if (digit == std::string::npos)
            continue;
        bits |= static_cast<unsigned> (digit) << count;
        count += 6;
        while (count >= 8)
        {
            bytes.push_back (static_cast<char> (bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    }
    return bytes;
}

// velmora's window opened as an LV2 UI in an X window of the host's, with the plug-in's
// library opened by the host as hosts do for a UI.
struct PluginWindow
{
    // What the window writes to the host's ports, by port index.
    struct Writes { std::map<uint32_t, float> values; int count = 0; } writes;

    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    std::string libraryPath;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;

    std::string open (Host& host, const char* pluginUri)
    {
        // X errors are noted, not fatal, as in hosts built on GTK or Qt (Xlib's own handler exits).
        XSetErrorHandler ([] (Display*, XErrorEvent*) { ++xErrors(); return 0; });
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return "no X display";
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 500, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);

        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (host.plugin)), nullptr);
        char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (host.plugin)), nullptr);
        libraryPath = path;
        library = dlopen (path, RTLD_NOW);
        using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);
        auto* entry = library != nullptr ? reinterpret_cast<UiEntry> (dlsym (library, "lv2ui_descriptor")) : nullptr;
        descriptor = entry != nullptr ? entry (0) : nullptr;
        lilv_free (path);
        if (descriptor == nullptr)
        {
            lilv_free (bundlePath);
            return "the plug-in has no LV2 UI";
        }

        const LV2UI_Write_Function write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& w = *static_cast<Writes*> (const_cast<void*> (controller));
            if (protocol == 0 && size == sizeof (float))
            {
                float value;
                std::memcpy (&value, buffer, sizeof value);
                w.values[port] = value;
                ++w.count;
            }
        };

        LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (host.instance) };
        LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* uiFeatures[] { &host.mapFeature, &parentFeature, &instanceFeature, &idleFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, pluginUri, bundlePath, write, &writes, &widget, uiFeatures);
        lilv_free (bundlePath);
        if (ui == nullptr)
            return "the window could not be opened";
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        return {};
    }

    void pump (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            if (idle != nullptr)
                idle->idle (ui);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    // Closes the window and the host's hold on the library.
    void close()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        ui = nullptr;
        if (display != nullptr)
        {
            std::printf ("lilv host: %d X errors noted\n", xErrors());
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
        display = nullptr;
        if (library != nullptr)
            dlclose (library);
        library = nullptr;
    }

    ~PluginWindow() { close(); }

    static int& xErrors()
    {
        static int count = 0;
        return count;
    }
};

int window (const char* pluginUri)
{
    Host host;
    if (const auto error = host.open (pluginUri, 48000.0, 512); ! error.empty())
        return fail (error);
    std::vector<std::vector<float>> audio (host.audioInputs.size() + host.audioOutputs.size(), std::vector<float> (512, 0.0f));
    for (size_t p = 0; p < host.audioInputs.size(); ++p)
        lilv_instance_connect_port (host.instance, host.audioInputs[p], audio[p].data());
    for (size_t p = 0; p < host.audioOutputs.size(); ++p)
        lilv_instance_connect_port (host.instance, host.audioOutputs[p], audio[host.audioInputs.size() + p].data());
    host.connectControlsAndAtoms();
    lilv_instance_activate (host.instance);
    const auto runBlock = [&]
    {
        host.resetAtoms();
        lilv_instance_run (host.instance, 512);
    };
    runBlock();

    PluginWindow window;
    if (const auto error = window.open (host, pluginUri); ! error.empty())
        return fail (error);
    auto& writes = window.writes;
    const auto pump = [&] (int times) { window.pump (times); };
    pump (50);

    int failures = 0;
    const auto expect = [&] (bool condition, const std::string& what)
    {
        std::printf ("lilv host: %-66s %s\n", what.c_str(), condition ? "ok" : "FAILED");
        failures += condition ? 0 : 1;
    };

    // A control port moved by the host: applied on the audio thread, not echoed.
    writes = {};
    host.setControl ("rate", 1.0f);
    std::thread ([&] { runBlock(); }).join();
    pump (10);
    expect (writes.count == 0, "a control port's change is not written back");

    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (host.instance, LV2_STATE__interface));
    if (state == nullptr)
        return fail ("no state interface");

    // A control port moved while no block runs (Qtractor runs none while stopped), told to the
    // window as hosts do: the plug-in takes it at once, and does not write it back.
    writes = {};
    const float dotted = 2.0f;
    host.setControl ("ratemod", dotted);
    window.descriptor->port_event (window.ui, host.port ("ratemod"), sizeof (float), 0, &dotted);
    pump (10);
    expect (writes.count == 0, "a control port's change told to the window is not written back");
    expect (savedState (host, state).find (R"(id="ratemod" value="2.0")") != std::string::npos,
            "and the plug-in has it before any block runs");

    // A program loaded on the UI thread, as a host loads a preset: its values reach the ports.
    struct Program { LV2_URID key; int32_t index; } program { urid ((std::string (pluginUri) + ":Program").c_str()), 4 };
    const LV2_State_Retrieve_Function retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        auto* p = static_cast<Program*> (handle);
        if (key != p->key)
            return nullptr;
        *size = sizeof (int32_t);
        *type = urid (LV2_ATOM__Int);
        *flags = LV2_STATE_IS_POD;
        return &p->index;
    };
    writes = {};
    state->restore (lilv_instance_get_handle (host.instance), retrieve, &program, 0, nullptr);
    pump (10);
    const auto wrote = [&] (const char* symbol, float value)
    {
        const auto it = writes.values.find (host.port (symbol));
        return it != writes.values.end() && std::abs (it->second - value) < 1.0e-6f;
    };
    expect (wrote ("mix", 0.45f) && wrote ("depth", 0.6f) && wrote ("smooth", 0.35f),
            "\"Subtle Glue\" wrote mix 0.45, depth 0.6 and smooth 0.35 to their ports");
    expect (wrote ("rate", 2.0f), "and the rate back to 1/4 over the port's 1/8");

    window.close();
    return failures == 0 ? 0 : 1;
}

// A host that closes the window, unloads the plug-in's library, as hosts do when the last
// instance goes (Audacity, "File › New" in others), and goes on running. The web engine the
// window loaded into the process keeps threads of its own: it, and the plug-in's library with
// it, must stay loaded until the process exits, or the host crashes in their unmapped code.
int unload (const char* pluginUri)
{
    // A GTK host, as Audacity is: its main loop runs throughout.
    void* gtk = dlopen ("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
    using GtkInit = int (*) (int*, char***);
    using Iterate = int (*) (void*, int);
    auto* gtkInit = gtk != nullptr ? reinterpret_cast<GtkInit> (dlsym (gtk, "gtk_init_check")) : nullptr;
    auto* iterate = gtk != nullptr ? reinterpret_cast<Iterate> (dlsym (gtk, "g_main_context_iteration")) : nullptr;
    if (gtkInit == nullptr || iterate == nullptr || gtkInit (nullptr, nullptr) == 0)
        return fail ("cannot start GTK");
    const auto runMainLoop = [&] (int milliseconds)
    {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
             std::chrono::steady_clock::now() < end;)
        {
            while (iterate (nullptr, 0) != 0) {}
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };

    std::string libraryPath;
    {
        Host host;
        if (const auto error = host.open (pluginUri, 48000.0, 512); ! error.empty())
            return fail (error);
        std::vector<std::vector<float>> audio (host.audioInputs.size() + host.audioOutputs.size(), std::vector<float> (512, 0.0f));
        for (size_t p = 0; p < audio.size(); ++p)
            lilv_instance_connect_port (host.instance, p < host.audioInputs.size() ? host.audioInputs[p] : host.audioOutputs[p - host.audioInputs.size()],
                                        audio[p].data());
        host.connectControlsAndAtoms();
        lilv_instance_activate (host.instance);
        host.resetAtoms();
        lilv_instance_run (host.instance, 512);

        PluginWindow window;
        if (const auto error = window.open (host, pluginUri); ! error.empty())
            return fail (error);
        for (int i = 0; i < 150; ++i)
        {
            window.pump (1);
            runMainLoop (5);
        }
        libraryPath = window.libraryPath;
        window.close();
        // The host's instance and world go here, and with them lilv's hold on the library.
    }

    const auto mapped = [] (const char* name)
    {
        std::ifstream maps ("/proc/self/maps");
        for (std::string line; std::getline (maps, line);)
            if (line.find (name) != std::string::npos)
                return true;
        return false;
    };
    const auto library = libraryPath.substr (libraryPath.find_last_of ('/') + 1);
    int failures = 0;
    const auto expect = [&] (bool condition, const std::string& what)
    {
        std::printf ("lilv host: %-60s %s\n", what.c_str(), condition ? "ok" : "FAILED");
        failures += condition ? 0 : 1;
    };
    expect (mapped ("libjavascriptcoregtk"), "the web engine is still loaded after the unload");
    expect (mapped (library.c_str()), "and so is " + library);

    // Long enough for the engine's threads, or the host's main loop, to run into unloaded
    // code, were it unloaded.
    runMainLoop (5000);
    std::printf ("lilv host: still running five seconds after the unload\n");
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "smoke" && argc == 3)
        return smoke (argv[2]);
    if (command == "render")
        return render (argc, argv);
    if (command == "compare")
        return compare (argc, argv);
    if (command == "unconnected" && argc == 3)
        return unconnected (argv[2]);
    if (command == "presets" && argc == 3)
        return presets (argv[2]);
    if (command == "block-lengths" && argc == 3)
        return blockLengths (argv[2]);
    if (command == "window" && argc == 3)
        return window (argv[2]);
    if (command == "unload" && argc == 3)
        return unload (argv[2]);
    if (command == "reactivated" && argc == 3)
        return reactivated (argv[2]);
    if (command == "torture" && (argc == 3 || argc == 4))
        return torture (argv[2], argc == 4 ? static_cast<uint32_t> (std::strtoul (argv[3], nullptr, 10)) : 20261213u);
    return fail ("usage: velmora_lilv_host smoke|render|compare|unconnected|presets|block-lengths|reactivated|torture|window|unload ... (see the source's header)");
}
