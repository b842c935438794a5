// Cost per stereo frame at 48 kHz of the built plug-ins as a host runs them, through JUCE's own
// VST3 and LV2 hosting, in the same blocks, transport and signal as the in-process benchmark:
//   vst3/  velmora's VST3 in each setting, and a do-nothing VST3 with the same buses and twelve
//          parameters, whose figure is the wrapper's own cost; and the compressor ducker,
//          in-process, as their reference;
//   lv2/   velmora's LV2 and the do-nothing plug-in's, next to two LV2 peers from Debian: LSP's
//          stereo sidechain compressor, keyed by the same sidechain, and Calf's Pulsator, a
//          tempo-synced amplitude modulator.
// Before a row is timed, a fresh instance of its plug-in is checked for doing its job (velmora
// and the Pulsator move the level, the compressor ducks on the sidechain's bursts), so that no
// figure comes from a plug-in left idle by its host; the check's figures go with the row.
#include "bench/BenchSettings.h"
#include "bench/CompressorDucker.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TemporaryHome.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace velmora::bench;
using velmora::test::findParameter;
using velmora::test::loadBundle;

enum class Format { vst3, lv2 };

struct ParameterText
{
    const char* name;
    juce::String text; // as the host shows it
};

using Figures = std::map<std::string, double>;

// Checks a fresh, prepared instance; an empty answer is a pass, figures go with the row.
using Check = std::function<juce::String (juce::AudioPluginInstance&, Figures&)>;

// One plug-in in one configuration: a row of the table, timed at every block size.
struct Hosted
{
    Hosted (std::string nameToUse, std::string labelToUse, Format formatToUse, juce::String pluginToUse,
            bool sidechainToUse = false, std::vector<ParameterText> parametersToUse = {}, Check checkToUse = {})
        : name (std::move (nameToUse)), label (std::move (labelToUse)), format (formatToUse), plugin (std::move (pluginToUse)),
          sidechain (sidechainToUse), parameters (std::move (parametersToUse)), check (std::move (checkToUse))
    {
    }

    std::string name;
    std::string label;
    Format format;
    juce::String plugin; // a bundle, or an LV2 URI
    bool sidechain;      // the second input bus enabled, and fed the burst signal
    std::vector<ParameterText> parameters;
    Check check;
};

// The formats live as long as the program's JUCE; created after HOME points at an empty
// folder, so that a velmora installed in ~/.lv2 is not the one that loads.
struct Formats
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};
Formats* formats = nullptr;

// Sets a hosted parameter to the value its host shows as this text: a choice, On or Off, or a
// number. False when there is no such parameter or it does not take the value.
bool setParameter (juce::AudioPluginInstance& plugin, const ParameterText& wanted)
{
    auto* p = findParameter (plugin, wanted.name);
    if (p == nullptr)
        return false;
    auto value = p->getValueForText (wanted.text);
    // LV2 toggles read text as a number: find the step whose text it is.
    if (const int steps = p->getNumSteps(); p->isDiscrete() && steps > 1)
        for (int i = 0; i < steps; ++i)
            if (const auto v = static_cast<float> (i) / static_cast<float> (steps - 1); p->getText (v, 100) == wanted.text)
                value = v;
    p->setValueNotifyingHost (value);

    const auto shown = p->getCurrentValueAsText();
    if (wanted.text.containsOnly ("0123456789.-"))
        return std::abs (shown.getFloatValue() - wanted.text.getFloatValue()) <= 1.0e-3f * std::max (1.0f, std::abs (wanted.text.getFloatValue()));
    return shown == wanted.text;
}

// A loaded instance, prepared and set for one block size, with the layout, parameters and
// half a second of audio behind it, so that what the first blocks do once stays out of the
// timing.
struct Running
{
    PlayingTransport transport; // outlives the plug-in that reads it
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::optional<SignalLoop> signal;
    juce::MidiBuffer midi;
    juce::String error; // why the row cannot be timed, if it cannot

    void process()
    {
        auto& block = signal->next();
        midi.clear();
        plugin->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        transport.advance (block.getNumSamples());
    }
};

juce::String start (const Hosted& hosted, int blockSize, Running& r)
{
    auto& format = hosted.format == Format::vst3 ? static_cast<juce::AudioPluginFormat&> (formats->vst3)
                                                 : static_cast<juce::AudioPluginFormat&> (formats->lv2);
    r.plugin = loadBundle (format, hosted.plugin, sampleRate, blockSize);
    if (r.plugin == nullptr)
        return "could not load " + hosted.plugin;
    auto& plugin = *r.plugin;

    if (hosted.sidechain)
    {
        auto layout = plugin.getBusesLayout();
        if (layout.inputBuses.size() < 2)
            return "no sidechain bus";
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        if (! plugin.setBusesLayout (layout))
            return "the sidechain bus cannot be enabled";
    }
    plugin.setPlayHead (&r.transport);
    plugin.prepareToPlay (sampleRate, blockSize);
    if (plugin.getTotalNumInputChannels() != (hosted.sidechain ? 4 : 2) || plugin.getTotalNumOutputChannels() != 2)
        return "unexpected channels: " + juce::String (plugin.getTotalNumInputChannels()) + " in, "
             + juce::String (plugin.getTotalNumOutputChannels()) + " out";

    // After preparation: JUCE's LV2 hosting creates the instance afresh there.
    for (const auto& p : hosted.parameters)
        if (! setParameter (plugin, p))
            return "could not set " + juce::String (p.name) + " to " + p.text;

    r.signal.emplace (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    for (int done = 0; done < 24000; done += blockSize)
        r.process();
    return {};
}

//==============================================================================
// What a peer does to steady noise on its main input, the burst signal on its sidechain.

// The gain over successive 600-frame windows (12.5 ms) of two seconds in 512-frame blocks:
// output level over input level.
std::vector<float> windowGains (juce::AudioPluginInstance& plugin)
{
    constexpr int blockSize = 512, window = 600, length = 96000;
    juce::AudioBuffer<float> input (4, length);
    fillSignal (input); // the sidechain's bursts
    juce::Random random { 11 };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            input.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

    PlayingTransport transport;
    plugin.setPlayHead (&transport);
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (2, length), block (channels, blockSize);
    juce::MidiBuffer midi;
    for (int at = 0; at + blockSize <= length; at += blockSize)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, std::min (ch, 3), at, blockSize);
        midi.clear();
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, at, block, ch, 0, blockSize);
        transport.advance (blockSize);
    }
    plugin.setPlayHead (nullptr);

    std::vector<float> gains;
    for (int at = 0; at + window <= length - length % blockSize; at += window)
        gains.push_back (output.getRMSLevel (0, at, window) / input.getRMSLevel (0, at, window));
    return gains;
}

// A sidechain compressor must duck while the sidechain bursts (the main input never does):
// the gain late in each burst, from the second beat on, against the gain between bursts.
juce::String ducksOnTheSidechain (juce::AudioPluginInstance& plugin, Figures& figures)
{
    const auto gains = windowGains (plugin);
    double inBursts = 0.0, between = 0.0;
    int numInBursts = 0, numBetween = 0;
    for (size_t w = 40; w < gains.size(); ++w) // every beat is 40 windows
    {
        const auto inBeat = w % 40;
        if (inBeat == 2 || inBeat == 3)
        {
            inBursts += gains[w];
            ++numInBursts;
        }
        else if (inBeat >= 24)
        {
            between += gains[w];
            ++numBetween;
        }
    }
    figures["gain_in_bursts"] = inBursts / numInBursts;
    figures["gain_between"] = between / numBetween;
    if (figures["gain_in_bursts"] > 0.8 * figures["gain_between"])
        return "does not duck on the sidechain (gain " + juce::String (figures["gain_in_bursts"], 2) + " in bursts, "
             + juce::String (figures["gain_between"], 2) + " between)";
    return {};
}

// A tempo-synced modulator (or velmora ducking on the sidechain's bursts) must move the level.
juce::String modulates (juce::AudioPluginInstance& plugin, Figures& figures)
{
    const auto gains = windowGains (plugin);
    const auto [low, high] = std::minmax_element (gains.begin() + 20, gains.end());
    figures["gain_min"] = *low;
    figures["gain_max"] = *high;
    // A plug-in that passes the noise through holds every window's gain at the same value.
    if (*low > 0.8f * *high)
        return "does not modulate (gain " + juce::String (*low, 2) + " to " + juce::String (*high, 2) + ")";
    return {};
}

//==============================================================================
// Instances live for the whole run, one per row and block size: Google Benchmark calls a
// benchmark several times while it picks the iteration count.
std::map<std::string, Running> running;
std::map<std::string, std::pair<juce::String, Figures>> checks;

void hostedBench (benchmark::State& state, const Hosted& hosted)
{
    const auto blockSize = static_cast<int> (state.range (0));
    if (hosted.check && checks.count (hosted.name) == 0)
    {
        auto& [error, figures] = checks[hosted.name];
        Running fresh;
        error = start (hosted, 512, fresh);
        if (error.isEmpty())
            error = hosted.check (*fresh.plugin, figures);
    }
    auto [entry, isNew] = running.try_emplace (hosted.name + "/" + std::to_string (blockSize));
    auto& r = entry->second;
    if (isNew)
    {
        r.error = hosted.check ? checks[hosted.name].first : juce::String();
        if (r.error.isEmpty())
            r.error = start (hosted, blockSize, r);
    }
    state.SetLabel (hosted.label);
    if (r.error.isNotEmpty())
    {
        state.SkipWithError (r.error.toRawUTF8());
        return;
    }

    for (auto _ : state)
        r.process();
    setFrameCounter (state, blockSize);
    state.counters["sidechain"] = hosted.sidechain ? 1.0 : 0.0;
    if (hosted.check)
        for (const auto& [name, value] : checks[hosted.name].second)
            state.counters[name] = value;
}

std::vector<ParameterText> velmoraParameters (const Setting& s)
{
    return { { "Band", juce::String (s.band) },
             { "Dynamic Mode", s.dynamic ? "On" : "Off" },
             { "Trigger", s.audioTrigger ? "AUDIO" : "SYNC" },
             { "Lookahead", juce::String (s.lookaheadMs) },
             { "Detector Focus", focusLabels[s.focus] } };
}

std::vector<Hosted> rows()
{
    std::vector<Hosted> list;
    // The wrapper alone, with the sidechain bus off and on, for the settings without and with it.
    list.push_back ({ "vst3/do_nothing", "do-nothing plug-in", Format::vst3, VELMORA_DO_NOTHING_VST3_BUNDLE });
    list.push_back ({ "vst3/do_nothing_sidechain", "do-nothing plug-in + sidechain", Format::vst3, VELMORA_DO_NOTHING_VST3_BUNDLE, true });
    // The live picture is switched on by velmora's window, which a benchmark does not open: the
    // setting that is the live picture alone is left out, and the worst case goes without it.
    for (const auto& s : settings)
        if (const bool captureAlone = s.capture && s.band == 1.0f && ! s.dynamic && ! s.audioTrigger && s.lookaheadMs == 0.0f; ! captureAlone)
            list.push_back ({ std::string ("vst3/") + s.name, s.label + std::string (s.capture ? " but capture" : ""),
                              Format::vst3, VELMORA_VST3_BUNDLE, s.audioTrigger, velmoraParameters (s), modulates });

    const auto& defaults = settings[0];
    auto audio = defaults;
    audio.audioTrigger = true;
    list.push_back ({ "lv2/do_nothing", "do-nothing plug-in", Format::lv2, VELMORA_DO_NOTHING_LV2_BUNDLE });
    list.push_back ({ "lv2/do_nothing_sidechain", "do-nothing plug-in + sidechain", Format::lv2, VELMORA_DO_NOTHING_LV2_BUNDLE, true });
    list.push_back ({ "lv2/velmora_defaults", "velmora, defaults", Format::lv2, VELMORA_LV2_BUNDLE, false, velmoraParameters (defaults),
                      modulates });
    list.push_back ({ "lv2/velmora_audio_sidechain", "velmora, AUDIO trigger + sidechain", Format::lv2, VELMORA_LV2_BUNDLE, true,
                      velmoraParameters (audio), modulates });
    // Keyed by its sidechain, set as the in-process compressor ducker is: -30 dB, 8:1, 1 ms, 120 ms.
    list.push_back ({ "lv2/lsp_sc_compressor_stereo", "LSP Sidechain Compressor Stereo", Format::lv2,
                      "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo", true,
                      { { "Sidechain type", "External" }, { "Attack threshold", "0.0316" }, { "Ratio", "8" },
                        { "Attack time", "1" }, { "Release time", "120" } },
                      ducksOnTheSidechain });
    list.push_back ({ "lv2/calf_pulsator", "Calf Pulsator, Sync at 120 bpm", Format::lv2, "http://calf.sourceforge.net/plugins/Pulsator",
                      false, { { "Timing", "Sync" }, { "Host BPM", "120" } }, modulates });
    return list;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    velmora::test::TemporaryHome home;
    Formats hosts;
    formats = &hosts;

    // The in-process ducker again, interleaved with the hosted rows: their reference.
    auto* ducker = benchmark::RegisterBenchmark ("vst3/ducker", compressorDucker);
    for (int blockSize : blockSizes)
        ducker->Arg (blockSize);
    ducker->UseRealTime();

    const auto list = rows();
    for (const auto& hosted : list)
    {
        auto* b = benchmark::RegisterBenchmark (hosted.name.c_str(), hostedBench, hosted);
        for (int blockSize : blockSizes)
            b->Arg (blockSize);
        b->UseRealTime();
    }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Every instance goes before the formats that loaded it.
    running.clear();
    formats = nullptr;
    return 0;
}
