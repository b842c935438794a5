#pragma once

#include "engine/dsp/BlockGains.h"
#include "engine/dsp/DetectorFocus.h"
#include "engine/dsp/GainStage.h"
#include "engine/handover/LiveCapture.h"
#include "engine/dsp/LookaheadDelay.h"
#include "engine/dsp/PatternSwitch.h"
#include "engine/dsp/ShaperInputs.h"
#include "engine/dsp/RhythmClock.h"
#include "engine/dsp/Triggers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace velmora
{
// velmora's sound: the rhythm clock, the triggers, the gain stage, the lookahead and the live
// capture, run over a block of audio from the block's settings, MIDI and transport. Where a
// sample's gain is computed is BlockGains.cpp. The audio thread calls prepare and process
// (never both at once); reset is for when processing stops.
class VolumeShaper
{
public:
    // Sizes every buffer for blocks of up to maximumBlockSize samples (longer ones make them
    // grow, the one case in which process allocates) and starts afresh.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, bool runsStandalone);

    // Forgets what was played (the cycle, the followers and filters, the delay line, the
    // display's peaks), as a new preparation would; the lookahead keeps its length, so the
    // latency the host was told stays true.
    void reset() noexcept;

    void process (const ShaperBuses& buses, const juce::MidiBuffer& midi, const HostTransport& transport,
                  const ShaperSettings& settings) noexcept;

    // The lookahead in samples: the latency to report.
    int getLatencySamples() const noexcept { return lookahead.lookaheadSamples; }

    // Every sample's gain in the last block.
    const std::vector<float>& getGainBuffer() const noexcept { return gainBuffer; }

    // Where the last block's triggers restarted the one-shot.
    const BlockTriggers& getBlockTriggers() const noexcept { return blockTriggers; }

    // Where the last block switched patterns, and the pattern it ended on (0 to 11).
    const PatternSwitches& getPatternSwitches() const noexcept { return patternPlan.switches; }
    int getActivePattern() const noexcept { return patternSwitch.active; }

    // The pattern playing at the last block's end, for other threads; -1 before the first.
    std::atomic<int> publishedPattern { -1 };

    // The Rate control moved after the Cycle control chose a cycle of its own: the Rate
    // control's cycle plays, and the Cycle control should be set back to "Rate" to show it.
    std::atomic<bool> rateOverridesCycle { false };

    // The stages, as the last block left them.
    const RhythmClock& getClock() const noexcept { return clock; }
    const Triggers& getTriggers() const noexcept { return triggers; }
    const GainStage& getGainStage() const noexcept { return gainStage; }
    const LookaheadDelay& getLookahead() const noexcept { return lookahead; }
    const DetectorFocus& getDetectorFocus() const noexcept { return focus; }

    // What the window is shown, and its switch.
    LiveCapture& getLiveCapture() noexcept { return liveCapture; }
    const LiveCapture& getLiveCapture() const noexcept { return liveCapture; }

private:
    // A block longer than the host promised: the buffers grow to it, the one case in which
    // process allocates.
    void prepareLongerBlock (int numSamples);

    // Listen: the main outputs carry what the detector heard (kept in heardDetector) instead of
    // the audio.
    void replaceWithDetector (float* const* mainChannels, int numMain, bool stereoDetector, int numSamples) noexcept;

    // What the block-start settings were last worked out from; they are worked out again only
    // when one moves (or after a preparation or reset).
    struct BlockStartInputs
    {
        float rate, rateMod, swing, nudge, mix, depth, smooth, band, lookaheadMs, sensitivity, holdoffMs;
        bool curveIsStepGate;
        float cycle, hz;

        bool operator== (const BlockStartInputs& o) const noexcept
        {
            return rate == o.rate && rateMod == o.rateMod && swing == o.swing && nudge == o.nudge && mix == o.mix
                   && depth == o.depth && smooth == o.smooth && band == o.band && lookaheadMs == o.lookaheadMs
                   && sensitivity == o.sensitivity && holdoffMs == o.holdoffMs && curveIsStepGate == o.curveIsStepGate
                   && cycle == o.cycle && hz == o.hz;
        }
        bool operator!= (const BlockStartInputs& o) const noexcept { return ! (*this == o); }
    };
    std::optional<BlockStartInputs> lastBlockStart;

    // Which of the Rate and Cycle controls moved last, from their values a block ago.
    float cycleBefore = -1.0f, rateBefore = -1.0f;
    bool rateDecides = true;

    RhythmClock clock;
    Triggers triggers;
    GainStage gainStage;
    LookaheadDelay lookahead;
    DetectorFocus focus;
    LookaheadDelay listenDelay;                    // Listen: the detector's signal, as late as the audio
    bool listening = false;
    LiveCapture liveCapture;
    BlockTriggers blockTriggers;
    PatternSwitch patternSwitch;
    PatternPlan patternPlan;

    std::vector<float> gainBuffer;                 // the gain of every sample of the block
    BlockGainScratch gainScratch;                  // the gain computation's working values
    std::vector<unsigned char> captureBins;        // the display bin of every sample
    std::vector<float> captureLow, captureHigh;    // and its band split's magnitudes
    std::array<std::vector<float>, 2> delayedMain; // the main channels out of the lookahead
    std::array<std::vector<float>, 2> heardDetector; // the detector's channels through the focus
                                                     // filter, or kept as they came for Listen
};
} // namespace velmora
