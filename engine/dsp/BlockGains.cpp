#include "engine/dsp/BlockGains.h"

#include "engine/dsp/CurveTable.h"
#include "engine/handover/LiveCapture.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
 #define VELMORA_HAS_AVX2_PATH 1
#else
 #define VELMORA_HAS_AVX2_PATH 0
#endif

namespace velmora
{
namespace
{
// A detector level far above any real signal; an infinite input is held here so the
// followers stay finite.
constexpr float maxDetectorLevel = 1.0e6f;

// A note-on with a velocity above 0, read from the raw bytes so nothing is allocated.
int noteOnVelocity (const juce::MidiMessageMetadata& event) noexcept
{
    if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90)
        return event.data[2];
    return 0;
}

// The note of an event noteOnVelocity found to be a note-on.
int noteNumber (const juce::MidiMessageMetadata& event) noexcept { return event.data[1]; }

// The middle step for one chunk (see below). Always the whole chunk, so the loops have a
// fixed length; past a short chunk's last sample the lanes hold earlier (or initial) values,
// which are finite and go unused. Settings come from the stages as they were at the block's
// start, which is what they are throughout it.
template <int mode, bool capturing>
[[gnu::always_inline]] inline void middleSteps (const RhythmClock& clock, const GainStage& stage, const float* curve,
                                                BlockGainScratch::Chunk& s, unsigned char* bins, int n) noexcept
{
    constexpr int chunk = BlockGainScratch::chunk;
    stage.levelFactorTargets<chunk> (s.fast, s.slow, s.target, s.fall);

    // The phase the display shows and where the curve is read there.
    if constexpr (mode == triggerSync)
        clock.syncCyclePhasesAt<chunk> (s.phase, s.display);
    else
        std::copy_n (s.phase, chunk, s.display);
    for (int j = 0; j < chunk; ++j)
    {
        if constexpr (mode == triggerSync)
            s.position[j] = clock.syncCurvePosition (s.display[j]);
        else
            s.position[j] = static_cast<float> (s.display[j]);
    }

    // The curve's value there; an idle one-shot does not duck.
    if (curve == nullptr)
    {
        std::fill_n (s.curve, chunk, 1.0f);
    }
    else
    {
        readCurve<chunk> (curve, s.position, s.curve);
        if constexpr (mode != triggerSync)
            for (int j = 0; j < chunk; ++j)
                s.curve[j] = s.idle[j] ? 1.0f : s.curve[j];
    }

    if constexpr (capturing)
        for (int j = 0; j < n; ++j)
            bins[j] = LiveCapture::binFor (s.display[j]);
}

// Compiled once for any processor of the architecture, and on x86-64 once more for
// processors with AVX2, which take twice the samples per instruction. Both do the same
// arithmetic on every lane (no fused multiply-adds), so both give the same bits.
template <int mode, bool capturing>
void middleBaseline (const RhythmClock& clock, const GainStage& stage, const float* curve, BlockGainScratch::Chunk& s,
                     unsigned char* bins, int n) noexcept
{
    middleSteps<mode, capturing> (clock, stage, curve, s, bins, n);
}

#if VELMORA_HAS_AVX2_PATH
template <int mode, bool capturing>
__attribute__ ((target ("avx2"))) void middleAvx2 (const RhythmClock& clock, const GainStage& stage, const float* curve,
                                                  BlockGainScratch::Chunk& s, unsigned char* bins, int n) noexcept
{
    middleSteps<mode, capturing> (clock, stage, curve, s, bins, n);
}
#endif

// Where a sample's gain is computed. A sample takes three steps:
//   front:  in sample order, what depends on the sample before: the detector level, the
//           triggers, the cycle's phase, the level followers and, while capturing, the
//           display's band split;
//   middle: what depends only on the front's values, with no recurrence, so the compiler can
//           work on several samples at once: the level factor's target and the curve's value;
//   back:   in sample order again: the level factor's follower, the smoothed gain and, when
//           the band is split, the output step's crossover filters and the output itself.
// The block goes through in chunks. The front of one chunk runs in the same loop as the back
// of the chunk before: their recurrences do not depend on each other, so the processor
// overlaps them instead of waiting on each in turn.
// Every sample gets exactly the arithmetic it would get alone, in the same order; only the
// work is grouped. One instance per trigger mode, capture state and output step keeps their
// branches out of the loops. The stages are worked on as local copies, so their running
// values stay in registers; anything called out of line gets the originals, whose settings
// are the same.
template <int mode, bool capturing, bool splitting>
void computeGains (const BlockGainInput& in, RhythmClock& clockState, Triggers& triggerState, GainStage& stageState,
                   BlockGainScratch& scratch, float* gains, BlockCapture* capture, const BlockSplitOutput* split,
                   BlockTriggers* fired) noexcept
{
    using Chunk = BlockGainScratch::Chunk;
    constexpr int chunk = BlockGainScratch::chunk;
    if (in.numSamples <= 0)
        return;

    auto clock = clockState;
    auto triggers = triggerState;
    auto stage = stageState;
    const auto smoothingCoeff = static_cast<float> (stage.gainSmoothingCoeff);
    auto midiEvent = in.midi.cbegin();
    const auto midiEnd = in.midi.cend();
    float displayLowpass = capturing ? capture->lowpass : 0.0f;
    float detectorPeak = 0.0f;
    float lowpassLeft = stage.lowpassState[0], lowpassRight = stage.lowpassState[1];

    // Pattern switches: the table a chunk reads is chosen once per chunk. Only the rare chunk a
    // switch falls in is worked out again from the switch on, with the new table; a one-shot
    // waiting for its next cycle start hears of it at the trigger itself.
    const float* curve = in.curve;
    int switchesTaken = 0;
    PatternPlan* const switchOnTrigger = in.patterns != nullptr && in.patterns->switchOnTrigger ? in.patterns : nullptr;

    const auto front = [&] (Chunk& s, int j, int i)
    {
        // Detector level: the loudest detector channel. A NaN never wins the comparison.
        const float k = in.detectorLeft == nullptr
                          ? 0.0f
                          : std::min (std::max (std::max (0.0f, std::abs (in.detectorLeft[i])), std::abs (in.detectorRight[i])),
                                      maxDetectorLevel);

        // Triggers restart the one-shot before this sample reads the curve.
        if constexpr (mode == triggerMidi)
        {
            for (; midiEvent != midiEnd && (*midiEvent).samplePosition <= i; ++midiEvent)
            {
                if (const int velocity = noteOnVelocity (*midiEvent);
                    velocity > 0 && triggers.takesNote (noteNumber (*midiEvent)) && clock.restartCycle())
                {
                    triggers.takeVelocity (velocity);
                    if (fired != nullptr)
                        fired->add (i);
                    if (switchOnTrigger != nullptr)
                        switchOnTrigger->trigger (i);
                }
            }
            s.velocity[j] = triggers.velocityFactor;
        }
        else if constexpr (mode == triggerAudio)
        {
            if (triggers.detectTransient (k) && clock.restartCycle())
            {
                if (fired != nullptr)
                    fired->add (i);
                if (switchOnTrigger != nullptr)
                    switchOnTrigger->trigger (i);
            }
        }
        if constexpr (capturing)
            detectorPeak = std::max (detectorPeak, k);

        // Dynamic mode: the level followers always run, so switching it on is seamless.
        stage.followLevel (k);
        s.fast[j] = stage.levelFast;
        s.slow[j] = stage.levelSlow;

        // The display's band split runs here, beside the other recurrences.
        if constexpr (capturing)
            LiveCapture::splitForDisplay (capture->mainLeft, capture->mainRight, i, stage.crossoverCoeff, displayLowpass,
                                          capture->lowMagnitudes[i], capture->highMagnitudes[i]);

        // This sample's place in the cycle; an idle one-shot rests at its end.
        if constexpr (mode == triggerSync)
        {
            s.phase[j] = clock.pairPhase;
            clock.advanceSync();
        }
        else
        {
            s.idle[j] = clock.cycleIdle;
            s.phase[j] = clock.cycleIdle ? clock.oneShotDisplayPhase() : clock.advanceOneShot();
        }
    };

#if VELMORA_HAS_AVX2_PATH
    const auto middleStep = scratch.useAvx2 ? &middleAvx2<mode, capturing> : &middleBaseline<mode, capturing>;
#else
    const auto middleStep = &middleBaseline<mode, capturing>;
#endif
    const auto middle = [&] (Chunk& s, int start, int n)
    {
        unsigned char* bins = capturing ? capture->bins + start : nullptr;
        if (in.patterns == nullptr || in.patterns->switches.offsetAfter (switchesTaken) >= start + n)
        {
            middleStep (clockState, stageState, curve, s, bins, n);
            return;
        }

        // Each lane keeps the value of the table that plays from the latest switch at or
        // before it.
        const auto& switches = in.patterns->switches;
        float values[chunk];
        middleStep (clockState, stageState, curve, s, bins, n);
        std::copy_n (s.curve, chunk, values);
        for (; switchesTaken < switches.count && switches.offsets[switchesTaken] < start + n; ++switchesTaken)
        {
            curve = in.patterns->tables[switches.patterns[switchesTaken]];
            middleStep (clockState, stageState, curve, s, bins, n);
            for (int j = std::max (0, switches.offsets[switchesTaken] - start); j < chunk; ++j)
                values[j] = s.curve[j];
        }
        std::copy_n (values, chunk, s.curve);
    };

    const auto back = [&] (const Chunk& s, int j, int i)
    {
        stage.followLevelFactor (s.target[j], s.fall[j]);
        stage.dynamicFactor = in.dynamicOn ? clampTo (mode == triggerMidi ? s.velocity[j] : stage.levelFactor, 0.0f, 1.5f)
                                           : 1.0f;
        const float g = stage.nextGain (s.curve[j], smoothingCoeff);
        gains[i] = g;
        if constexpr (splitting)
        {
            const float h = stage.highBandGain (g);
            split->outLeft[i] = GainStage::splitBand (split->sourceLeft[i], lowpassLeft, stage.crossoverCoeff, g, h);
            if (split->sourceRight != nullptr)
                split->outRight[i] = GainStage::splitBand (split->sourceRight[i], lowpassRight, stage.crossoverCoeff, g, h);
        }
    };

    int start = 0;
    int n = std::min (chunk, in.numSamples);
    Chunk* current = &scratch.chunks[0];
    Chunk* next = &scratch.chunks[1];
    for (int j = 0; j < n; ++j)
        front (*current, j, j);
    middle (*current, 0, n);

    for (;;)
    {
        const int nextStart = start + n;
        const int nextN = std::min (chunk, in.numSamples - nextStart);
        if (nextN <= 0)
            break;

        for (int j = 0; j < nextN; ++j)
        {
            front (*next, j, nextStart + j);
            back (*current, j, start + j);
        }
        for (int j = nextN; j < n; ++j)
            back (*current, j, start + j);
        middle (*next, nextStart, nextN);

        std::swap (current, next);
        start = nextStart;
        n = nextN;
    }
    for (int j = 0; j < n; ++j)
        back (*current, j, start + j);

    clockState = clock;
    triggerState = triggers;
    stageState = stage;
    if constexpr (splitting)
    {
        // Non-finite input must not stick in the filters once the audio is finite again.
        stageState.lowpassState[0] = std::isfinite (lowpassLeft) ? lowpassLeft : 0.0f;
        stageState.lowpassState[1] = std::isfinite (lowpassRight) ? lowpassRight : 0.0f;
    }
    if constexpr (capturing)
    {
        capture->lowpass = displayLowpass;
        capture->detectorPeak = detectorPeak;
    }
}
} // namespace

bool BlockGainScratch::processorHasAvx2() noexcept
{
#if VELMORA_HAS_AVX2_PATH
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

void computeBlockGains (const BlockGainInput& input, const BlockStages& stages, BlockGainScratch& scratch,
                        const BlockGainOutput& output) noexcept
{
    using Run = decltype (&computeGains<triggerSync, false, false>);
    // By trigger mode, then capture, then split.
    static constexpr Run runs[3][2][2] {
        { { &computeGains<triggerSync, false, false>,  &computeGains<triggerSync, false, true> },
          { &computeGains<triggerSync, true, false>,   &computeGains<triggerSync, true, true> } },
        { { &computeGains<triggerMidi, false, false>,  &computeGains<triggerMidi, false, true> },
          { &computeGains<triggerMidi, true, false>,   &computeGains<triggerMidi, true, true> } },
        { { &computeGains<triggerAudio, false, false>, &computeGains<triggerAudio, false, true> },
          { &computeGains<triggerAudio, true, false>,  &computeGains<triggerAudio, true, true> } },
    };
    const int mode = stages.triggers.triggerMode;
    const int m = mode == triggerMidi ? 1 : (mode == triggerAudio ? 2 : 0);
    if (output.triggers != nullptr)
        output.triggers->count = 0;
    runs[m][output.capture != nullptr ? 1 : 0][output.split != nullptr ? 1 : 0] (input, stages.clock, stages.triggers,
                                                                                 stages.stage, scratch, output.gains,
                                                                                 output.capture, output.split,
                                                                                 output.triggers);
}
} // namespace velmora
