// The built velmora.vst3 and velmora.lv2, loaded through JUCE's hosting, driven the way
// hostile hosts drive plug-ins: every sample rate from 8 kHz to 384 kHz, blocks of 0 to 8192
// samples whose length changes every block (now and then past the prepared size), prepared
// again mid-stream, buses switched between preparations, every parameter automated on
// every block, a transport that jumps, loops, stops and changes tempo and meter, state saved
// on the host's thread while audio runs and restored between blocks. Every output sample
// must be finite; afterwards the same instance, prepared afresh, must render bit for bit what
// a fresh instance renders.
//
// The block script is seeded (VELMORA_TORTURE_SEED replays a failure; the seed and the case
// are printed with it); VELMORA_TORTURE_SCALE scales its length, e.g. for a sanitizer build.
#include "tests/host/TortureScript.h"
#include "tests/support/LoadedPlugin.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{
using namespace velmora::test;

const char* const parameterNames[] { "Mix", "Depth", "Smooth", "Rate", "Rate Mod", "Swing", "Nudge",
                                     "Curve", "Band", "Dynamic Mode", "Trigger", "Lookahead" };
constexpr int numParameters = 12;

struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::File bundle;
};

std::array<juce::AudioProcessorParameter*, numParameters> findParameters (juce::AudioPluginInstance& plugin)
{
    std::array<juce::AudioProcessorParameter*, numParameters> found {};
    for (int i = 0; i < numParameters; ++i)
        found[static_cast<size_t> (i)] = velmora::test::findParameter (plugin, parameterNames[i]);
    return found;
}

struct Layout
{
    bool stereo = true;
    bool sidechain = false;

    std::string describe() const
    {
        return std::string (stereo ? "stereo" : "mono") + (sidechain ? ", sidechain on" : ", sidechain off");
    }
};

// The layout a host asks for; false where the plug-in (or its format) cannot have it.
bool applyLayout (juce::AudioPluginInstance& plugin, const Layout& layout)
{
    const auto main = layout.stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (main);
    if (plugin.getBusCount (true) > 1)
        buses.inputBuses.add (layout.sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    buses.outputBuses.add (main);
    return plugin.setBusesLayout (buses);
}

int bufferChannels (const juce::AudioPluginInstance& plugin)
{
    return std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

// Renders blocks on a thread of its own, as a host's audio thread, and stops between two
// blocks whenever the host's thread wants the plug-in to itself.
class AudioThread
{
public:
    explicit AudioThread (std::function<bool()> renderBlock)
        : thread ([this, render = std::move (renderBlock)]
          {
              for (;;)
              {
                  {
                      std::unique_lock lock (mutex);
                      changed.wait (lock, [this] { return ! pauseWanted; });
                      inBlock = true;
                  }
                  const bool more = render();
                  {
                      std::lock_guard lock (mutex);
                      inBlock = false;
                      finished = ! more;
                  }
                  changed.notify_all();
                  if (! more)
                      return;
              }
          })
    {
    }

    ~AudioThread() { thread.join(); }

    bool isFinished()
    {
        std::lock_guard lock (mutex);
        return finished;
    }

    // Runs fn between two blocks.
    void betweenBlocks (const std::function<void()>& fn)
    {
        {
            std::unique_lock lock (mutex);
            pauseWanted = true;
            changed.wait (lock, [this] { return ! inBlock; });
        }
        fn();
        {
            std::lock_guard lock (mutex);
            pauseWanted = false;
        }
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool pauseWanted = false, inBlock = false, finished = false;
    std::thread thread;
};

// One preparation and the blocks that follow it.
struct Session
{
    double rate = 48000.0;
    int prepared = 512;
    Layout layout;
    bool releaseFirst = true;
    int blockStyle = 0; // 0: always the prepared size, 1: random within it, 2: random with zeros and over-long ones
    int blocks = 0;

    std::string describe() const
    {
        static const char* const styles[] { "every block at the prepared size", "random sizes within it",
                                            "random sizes, empty and over-long blocks" };
        std::ostringstream s;
        s << rate << " Hz, prepared for " << prepared << " samples" << (releaseFirst ? "" : " (without a release)")
          << ", " << layout.describe() << ", " << styles[blockStyle] << ", " << blocks << " blocks";
        return s.str();
    }
};

struct Totals
{
    int sessions = 0;
    juce::int64 blocks = 0, emptyBlocks = 0, overlongBlocks = 0;
    double seconds = 0.0;
    int saves = 0, restores = 0, programs = 0, layoutsRefused = 0;
    int smallestBlock = std::numeric_limits<int>::max(), largestBlock = 0;
};

int nextBlockSize (juce::Random& random, const Session& s)
{
    switch (s.blockStyle)
    {
        case 0: return s.prepared;
        case 1: return 1 + random.nextInt (s.prepared);
        default:
        {
            const int k = random.nextInt (16);
            if (k == 0)
                return 0;
            if (k == 1)
                return s.prepared + 1 + random.nextInt (s.prepared);
            return random.nextInt (s.prepared + 1);
        }
    }
}

// The sessions of one torture run: every rate at least once, prepared block sizes from 1 to
// 8192, both layouts, and a release before most (not all) preparations.
std::vector<Session> makeSessions (juce::Random& random, bool switchesLayouts)
{
    static constexpr int preparedSizes[] { 1, 2, 7, 64, 256, 480, 1000, 2048, 4096, 8192 };
    std::vector<Session> sessions;
    const int count = 28;
    for (int i = 0; i < count; ++i)
    {
        Session s;
        s.rate = i < 7 ? tortureRates[(i * 3) % 7] : tortureRates[random.nextInt (7)];
        s.prepared = i == 0 ? 1 : (i == 1 ? 8192 : preparedSizes[random.nextInt (10)]);
        s.layout = switchesLayouts ? Layout { random.nextBool(), random.nextBool() } : Layout {};
        s.releaseFirst = i == 0 || random.nextInt (4) != 0;
        s.blockStyle = i % 3;
        // Fewer blocks where they are long, so every session costs about the same.
        s.blocks = scaled (s.prepared >= 4096 ? 1500 : (s.prepared >= 1000 ? 4000 : 9000));
        sessions.push_back (s);
    }
    return sessions;
}

// Renders one session's blocks on an audio thread while this (the host's message) thread
// saves the state, restores it between blocks and now and then loads a program. The first
// failure is kept with the seed and the case.
void runSession (juce::AudioPluginInstance& plugin, const Session& session, juce::int64 seed,
                 const std::string& what, Totals& totals, std::string& failure)
{
    const auto params = findParameters (plugin);
    const int channels = bufferChannels (plugin);
    const int outputs = plugin.getTotalNumOutputChannels();
    const int inputs = plugin.getTotalNumInputChannels();
    juce::AudioBuffer<float> storage (std::max (1, channels), 2 * session.prepared + 1);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    ScriptedTransport transport;
    transport.ppq = 3.0;
    plugin.setPlayHead (&transport);

    juce::Random random { seed };
    std::array<float, numParameters> values {};
    for (int i = 0; i < numParameters; ++i)
        values[static_cast<size_t> (i)] = params[static_cast<size_t> (i)]->getValue();

    int block = 0;
    std::string blockFailure;
    Totals local;
    AudioThread audio ([&]
    {
        if (block >= session.blocks || ! blockFailure.empty())
            return false;
        const int n = nextBlockSize (random, session);
        for (int i = 0; i < numParameters; ++i)
        {
            auto& v = values[static_cast<size_t> (i)];
            v = automatedValue (random, v);
            params[static_cast<size_t> (i)]->setValue (v);
        }
        transport.disturb (random);
        fillInput (storage, inputs, n, random);
        midi.clear();
        if (n > 0 && random.nextInt (3) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (24), static_cast<juce::uint8> (1 + random.nextInt (127))),
                           random.nextInt (n));
        if (n > 0 && random.nextInt (5) == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (24)), random.nextInt (n));

        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), std::max (1, channels), n);
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < outputs && blockFailure.empty(); ++ch)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    std::ostringstream s;
                    s << what << ", block " << block << " (" << n << " samples): output channel " << ch
                      << ", sample " << i << " is " << buffer.getSample (ch, i);
                    blockFailure = s.str();
                    break;
                }

        ++local.blocks;
        local.emptyBlocks += n == 0 ? 1 : 0;
        local.overlongBlocks += n > session.prepared ? 1 : 0;
        local.smallestBlock = std::min (local.smallestBlock, n);
        local.largestBlock = std::max (local.largestBlock, n);
        local.seconds += n / session.rate;
        transport.advance (n, session.rate);
        ++block;
        return true;
    });

    juce::Random hostRandom { seed ^ 0x5eed };
    juce::MemoryBlock lastState;
    while (! audio.isFinished())
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        ++totals.saves;
        if (state.isEmpty() && failure.empty())
            failure = what + ": a state saved while audio ran is empty";
        if (! lastState.isEmpty() && hostRandom.nextInt (6) == 0)
        {
            audio.betweenBlocks ([&]
            {
                plugin.setStateInformation (lastState.getData(), static_cast<int> (lastState.getSize()));
                ++totals.restores;
                if (hostRandom.nextInt (4) == 0)
                {
                    plugin.setCurrentProgram (hostRandom.nextInt (plugin.getNumPrograms()));
                    ++totals.programs;
                }
            });
        }
        lastState = std::move (state);
        juce::Thread::sleep (1);
    }
    plugin.setPlayHead (nullptr);

    if (failure.empty() && ! blockFailure.empty())
        failure = blockFailure;
    totals.blocks += local.blocks;
    totals.emptyBlocks += local.emptyBlocks;
    totals.overlongBlocks += local.overlongBlocks;
    totals.seconds += local.seconds;
    totals.smallestBlock = std::min (totals.smallestBlock, local.smallestBlock);
    totals.largestBlock = std::max (totals.largestBlock, local.largestBlock);
}

// A configuration that stays put: parameters, layout, and notes and a sidechain to trigger.
struct Steady
{
    const char* name;
    Layout layout;
    float values[numParameters];
};

// The steady configuration as a state, as a host keeps it with a project: a fresh instance
// with the parameters set, one block to take them, then saved. Restoring it, rather than
// setting each parameter, also reaches a plug-in whose control ports apply only what moved
// (the LV2: a port set to its default after a restore reads as unmoved).
juce::MemoryBlock steadyState (juce::AudioPluginInstance& fresh, const Steady& steady, bool switchesLayouts)
{
    if (switchesLayouts)
        applyLayout (fresh, steady.layout);
    fresh.prepareToPlay (48000.0, 480);
    const auto params = findParameters (fresh);
    for (int i = 0; i < numParameters; ++i)
        params[static_cast<size_t> (i)]->setValue (steady.values[i]);
    juce::AudioBuffer<float> buffer (bufferChannels (fresh), 480);
    buffer.clear();
    juce::MidiBuffer midi;
    fresh.processBlock (buffer, midi);
    fresh.releaseResources();
    juce::MemoryBlock state;
    fresh.getStateInformation (state);
    return state;
}

// Renders the steady configuration from a fresh preparation: 48 kHz, blocks of 480, a
// transport rolling from beat 2.5 at 123 bpm, reproducible noise with a note every seventh
// block. Returns every output channel of every block, one after another.
std::vector<float> renderSteady (juce::AudioPluginInstance& plugin, const Steady& steady, const juce::MemoryBlock& state,
                                 bool switchesLayouts, int blocks)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    ScriptedTransport transport;
    transport.bpm = 123.0;
    transport.ppq = 2.5;
    plugin.setPlayHead (&transport);
    plugin.releaseResources();
    if (switchesLayouts && ! applyLayout (plugin, steady.layout))
        return {};
    plugin.prepareToPlay (rate, blockSize);
    // After the preparation: JUCE's LV2 host makes a new instance there, from the old one's
    // state and ports.
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    juce::AudioBuffer<float> buffer (bufferChannels (plugin), blockSize);
    juce::MidiBuffer midi;
    juce::Random random { 77 };
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * (b % 5 == 0 && i < 32 ? 1.0f : 0.2f));
        midi.clear();
        if (b % 7 == 3)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 123);
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < plugin.getTotalNumOutputChannels(); ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        transport.advance (blockSize, rate);
    }
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return out;
}

const Steady steadyConfigurations[] {
    // Mix, Depth, Smooth, Rate, Rate Mod, Swing, Nudge, Curve, Band, Dynamic, Trigger, Lookahead
    { "SYNC, 1/8 triplet, swing and nudge, band split, dynamic, 5 ms lookahead", { false, false },
      { 0.8f, 0.9f, 0.3f, 0.25f, 0.5f, 0.4f, 0.6f, 3.0f / 7.0f, 0.5f, 1.0f, 0.0f, 5.0f / 12.0f } },
    { "AUDIO from a stereo sidechain", { true, true },
      { 1.0f, 1.0f, 0.1f, 0.5f, 0.0f, 0.0f, 0.5f, 1.0f / 7.0f, 1.0f, 1.0f, 1.0f, 0.0f } },
    { "MIDI, stereo, sidechain off", { true, false },
      { 0.6f, 1.0f, 0.2f, 0.75f, 1.0f, 0.0f, 0.5f, 5.0f / 7.0f, 0.8f, 0.0f, 0.5f, 1.0f } },
};

void torture (const Format& f, int formatIndex)
{
    const auto baseSeed = tortureSeed();
    const auto seedNote = "seed " + std::to_string (baseSeed) + " (VELMORA_TORTURE_SEED)";
    const auto start = std::chrono::steady_clock::now();

    auto format = f.create();
    auto plugin = velmora::test::loadBundle (*format, f.bundle.getFullPathName(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << f.bundle.getFullPathName();
    for (auto* p : findParameters (*plugin))
        ASSERT_NE (p, nullptr);

    // Whether this format lets a host switch the sidechain and the main bus's width.
    const bool switchesLayouts = applyLayout (*plugin, { false, false }) && applyLayout (*plugin, { true, true });

    juce::Random sessionRandom { baseSeed + formatIndex };
    Totals totals;
    std::string failure;
    const auto sessions = makeSessions (sessionRandom, switchesLayouts);
    for (size_t i = 0; i < sessions.size() && failure.empty(); ++i)
    {
        const auto& session = sessions[i];
        const auto what = std::string (f.name) + ", " + seedNote + ", session " + std::to_string (i) + " (" + session.describe() + ")";
        if (session.releaseFirst)
            plugin->releaseResources();
        if (session.releaseFirst && switchesLayouts && ! applyLayout (*plugin, session.layout))
            ++totals.layoutsRefused;
        plugin->prepareToPlay (session.rate, session.prepared);
        runSession (*plugin, session, baseSeed * 1000 + formatIndex * 100 + static_cast<juce::int64> (i), what, totals, failure);
        ++totals.sessions;
    }
    EXPECT_EQ (failure, "");
    EXPECT_EQ (totals.layoutsRefused, 0);

    // Afterwards: a steady configuration renders as from a fresh instance.
    const int steadyBlocks = 120;
    for (const auto& steady : steadyConfigurations)
    {
        SCOPED_TRACE (std::string (f.name) + ", " + seedNote + ", steady: " + steady.name);
        if (steady.layout.stereo == false && ! switchesLayouts)
            continue;
        auto maker = velmora::test::loadBundle (*format, f.bundle.getFullPathName(), 48000.0, 512);
        auto freshPlugin = velmora::test::loadBundle (*format, f.bundle.getFullPathName(), 48000.0, 512);
        ASSERT_NE (maker, nullptr);
        ASSERT_NE (freshPlugin, nullptr);
        const auto state = steadyState (*maker, steady, switchesLayouts);
        const auto tortured = renderSteady (*plugin, steady, state, switchesLayouts, steadyBlocks);
        const auto fresh = renderSteady (*freshPlugin, steady, state, switchesLayouts, steadyBlocks);
        ASSERT_FALSE (fresh.empty());
        ASSERT_EQ (tortured.size(), fresh.size());
        size_t firstDifference = fresh.size();
        for (size_t i = 0; i < fresh.size() && firstDifference == fresh.size(); ++i)
            if (std::memcmp (&fresh[i], &tortured[i], sizeof (float)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, fresh.size())
            << "first difference at value " << firstDifference << ": fresh " << fresh[firstDifference]
            << ", after the torture " << tortured[firstDifference];
        float peak = 0.0f;
        for (auto v : fresh)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.01f) << "the steady render is silent, so it proves nothing";
    }

    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("velmora torture, %s: %d sessions, %lld blocks (%lld empty, %lld longer than prepared; %d to %d samples), "
                 "%.1f s of audio at 8 to 384 kHz, %d states saved while audio ran, %d restored between blocks, "
                 "%d programs loaded; %s; %.1f s wall\n",
                 f.name, totals.sessions, static_cast<long long> (totals.blocks), static_cast<long long> (totals.emptyBlocks),
                 static_cast<long long> (totals.overlongBlocks), totals.smallestBlock, totals.largestBlock, totals.seconds,
                 totals.saves, totals.restores, totals.programs,
                 switchesLayouts ? "mono and stereo, sidechain on and off" : "the declared layout only", wall);
}

// Blocks longer than the host set up, alone: they must sound as if the plug-in had been
// prepared for them. The VST3 wrapper used to copy such a block's input past the end of its
// scratch channels, so one channel read another's samples and the heap was corrupted.
void longerBlocksThanPrepared (const Format& f)
{
    constexpr int prepared = 64, blockSize = 1500, blocks = 12;
    auto format = f.create();
    std::vector<float> outputs[2];
    for (const int preparedFor : { blockSize, prepared })
    {
        auto plugin = velmora::test::loadBundle (*format, f.bundle.getFullPathName(), 48000.0, preparedFor);
        ASSERT_NE (plugin, nullptr);
        ScriptedTransport transport;
        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (48000.0, preparedFor);
        juce::AudioBuffer<float> buffer (bufferChannels (*plugin), blockSize);
        juce::MidiBuffer midi;
        juce::Random random { 5 };
        auto& out = outputs[preparedFor == prepared ? 1 : 0];
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < plugin->getTotalNumOutputChannels(); ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
            transport.advance (blockSize, 48000.0);
        }
        // Released and prepared again: the heap must have come through whole.
        plugin->releaseResources();
        plugin->prepareToPlay (44100.0, prepared);
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);
    }
    EXPECT_EQ (outputs[1], outputs[0]) << f.name;
}

class HostTorture : public ::testing::Test
{
protected:
    // A home of its own, so that a velmora installed in ~/.lv2 or ~/.vst3 is not the one
    // that loads, and the user's shapes are not the machine's.
    TemporaryHome home;
};
} // namespace

TEST_F (HostTorture, Vst3)
{
    torture ({ "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, juce::File (VELMORA_VST3_BUNDLE) }, 0);
}

TEST_F (HostTorture, Lv2)
{
    torture ({ "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, juce::File (VELMORA_LV2_BUNDLE) }, 1);
}

TEST_F (HostTorture, BlocksLongerThanPreparedSoundAsIfPreparedForThem)
{
    longerBlocksThanPrepared ({ "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, juce::File (VELMORA_VST3_BUNDLE) });
    longerBlocksThanPrepared ({ "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, juce::File (VELMORA_LV2_BUNDLE) });
}
