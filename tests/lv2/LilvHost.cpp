// A minimal LV2 host on lilv, independent of JUCE: loads velmora's LV2 bundle as Linux LV2
// hosts do (URID map, options, bounded block length) and runs blocks of noise through it,
// with and without sidechain input. This host sends no transport, so velmora's cycle stands
// at its start, where the default curve is fully down: the output must be finite, never
// louder than the input, and silent once the gain has settled.
// usage: velmora_lilv_host PLUGIN_URI   (LV2_PATH must name the folder holding the bundle)
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> uris;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

int fail (const char* what)
{
    std::fprintf (stderr, "lilv host: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: velmora_lilv_host PLUGIN_URI");

    constexpr double sampleRate = 48000.0;
    constexpr int32_t blockSize = 512;

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
        return fail ("plug-in not found on LV2_PATH");

    LV2_URID_Map map { nullptr, mapUri };
    const LV2_URID atomInt = mapUri (nullptr, LV2_ATOM__Int);
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &blockSize },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &blockSize },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &blockSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
        return fail ("instantiation failed");

    LilvNode* audioClass   = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* atomClass    = lilv_new_uri (world, LILV_URI_ATOM_PORT);
    LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
    LilvNode* inputClass   = lilv_new_uri (world, LILV_URI_INPUT_PORT);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    struct alignas (8) AtomBuffer { uint8_t bytes[8192]; };
    std::vector<AtomBuffer> atoms (numPorts);
    std::vector<uint32_t> atomInputs;

    audioIn.reserve (numPorts);
    audioOut.reserve (numPorts);
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& list = isInput ? audioIn : audioOut;
            list.emplace_back (static_cast<size_t> (blockSize), 0.0f);
            lilv_instance_connect_port (instance, p, list.back().data());
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            if (isInput)
                atomInputs.push_back (p);
            lilv_instance_connect_port (instance, p, atoms[p].bytes);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            controls[p] = isInput ? defaults[p] : 0.0f;
            lilv_instance_connect_port (instance, p, &controls[p]);
        }
    }
    if (audioIn.size() != 4 || audioOut.size() != 2)
        return fail ("expected four audio inputs (main, sidechain) and two outputs");

    const LV2_URID sequenceType = mapUri (nullptr, LV2_ATOM__Sequence);
    const LV2_URID chunkType = mapUri (nullptr, LV2_ATOM__Chunk);

    lilv_instance_activate (instance);
    std::mt19937 random { 42 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    int louder = 0, nonFinite = 0;
    float settledPeak = 0.0f;

    for (int block = 0; block < 16; ++block)
    {
        const bool sidechain = block >= 8;
        for (size_t ch = 0; ch < audioIn.size(); ++ch)
            for (auto& s : audioIn[ch])
                s = (ch < 2 || sidechain) ? noise (random) : 0.0f;

        for (uint32_t p = 0; p < numPorts; ++p)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].bytes);
            const bool isInput = std::find (atomInputs.begin(), atomInputs.end(), p) != atomInputs.end();
            seq->atom.type = isInput ? sequenceType : chunkType;
            seq->atom.size = isInput ? static_cast<uint32_t> (sizeof (LV2_Atom_Sequence_Body))
                                     : static_cast<uint32_t> (sizeof (AtomBuffer) - sizeof (LV2_Atom));
            seq->body.unit = 0;
            seq->body.pad = 0;
        }

        lilv_instance_run (instance, static_cast<uint32_t> (blockSize));

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < static_cast<size_t> (blockSize); ++i)
            {
                const float y = audioOut[ch][i];
                nonFinite += std::isfinite (y) ? 0 : 1;
                louder += std::abs (y) > std::abs (audioIn[ch][i]) + 1.0e-6f ? 1 : 0;
                if (block >= 8)
                    settledPeak = std::max (settledPeak, std::abs (y));
            }
    }

    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    for (auto* node : { uri, audioClass, atomClass, controlClass, inputClass })
        lilv_node_free (node);
    lilv_world_free (world);

    std::printf ("lilv host: 16 blocks of %d frames: %d samples not finite, %d louder than the input, "
                 "settled peak %g\n", blockSize, nonFinite, louder, static_cast<double> (settledPeak));
    return nonFinite == 0 && louder == 0 && settledPeak < 1.0e-3f ? 0 : 1;
}
