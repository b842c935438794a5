#include "engine/BlockGains.h"

#include "engine/CurveTable.h"
#include "engine/LiveCapture.h"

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

// A block is worked through in chunks, each in three passes:
//   1. in sample order, what depends on the sample before: the detector level, the
//      triggers, the cycle's phase and the level followers;
//   2. what depends only on pass 1's values, free of any recurrence, so the compiler can
//      work on several samples at once: the level factor's target and the curve's value;
//   3. in sample order again: the level factor's follower and the smoothed gain.
// Every sample gets exactly the arithmetic of one sample at a time, in the same order; only
// the work is grouped. One instance per trigger mode and capture state keeps their branches
// out of the loops, and the stages are worked on as local copies so their running values
// stay in registers.
template <int mode, bool capturing>
void computeGains (const BlockGainInput& in, RhythmClock& clockState, Triggers& triggerState, GainStage& stageState,
                   BlockGainScratch& s, float* gains, unsigned char* captureBins) noexcept
{
    auto clock = clockState;
    auto triggers = triggerState;
    auto stage = stageState;
    const auto smoothingCoeff = static_cast<float> (stage.gainSmoothingCoeff);
    auto midiEvent = in.midi.cbegin();
    const auto midiEnd = in.midi.cend();

    for (int start = 0; start < in.numSamples; start += BlockGainScratch::chunk)
    {
        const int n = std::min (BlockGainScratch::chunk, in.numSamples - start);

        // Pass 1.
        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;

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
                    if (const int velocity = noteOnVelocity (*midiEvent); velocity > 0)
                    {
                        clock.restartCycle();
                        triggers.takeVelocity (velocity);
                    }
                }
                s.velocity[j] = triggers.velocityFactor;
            }
            else if constexpr (mode == triggerAudio)
            {
                if (triggers.detectTransient (k))
                    clock.restartCycle();
            }

            // Dynamic mode: the level followers always run, so switching it on is seamless.
            stage.followLevel (k);
            s.fast[j] = stage.levelFast;
            s.slow[j] = stage.levelSlow;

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
        }

        // Pass 2.
        for (int j = 0; j < n; ++j)
        {
            s.target[j] = stage.levelFactorTargetFor (s.fast[j], s.slow[j]);
            s.fall[j] = stage.levelFactorFallCoeff (s.target[j]);
        }
        for (int j = 0; j < n; ++j)
        {
            // The phase the display shows, and the curve's value there; an idle one-shot does
            // not duck.
            double displayPhase;
            if constexpr (mode == triggerSync)
            {
                displayPhase = clock.syncCyclePhaseAt (s.phase[j]);
                s.curve[j] = readCurve (in.curve, clock.syncCurvePosition (displayPhase));
            }
            else
            {
                displayPhase = s.phase[j];
                s.curve[j] = s.idle[j] ? 1.0f : readCurve (in.curve, static_cast<float> (displayPhase));
            }
            if constexpr (capturing)
                captureBins[start + j] = LiveCapture::binFor (displayPhase);
        }

        // Pass 3.
        for (int j = 0; j < n; ++j)
        {
            stage.followLevelFactor (s.target[j], s.fall[j]);
            stage.dynamicFactor = in.dynamicOn ? clampTo (mode == triggerMidi ? s.velocity[j] : stage.levelFactor, 0.0f, 1.5f)
                                               : 1.0f;
            gains[start + j] = stage.nextGain (s.curve[j], smoothingCoeff);
        }
    }

    clockState = clock;
    triggerState = triggers;
    stageState = stage;
}
} // namespace

void computeBlockGains (int triggerMode, bool capturing, const BlockGainInput& input, RhythmClock& clock,
                        Triggers& triggers, GainStage& stage, BlockGainScratch& scratch, float* gains,
                        unsigned char* captureBins) noexcept
{
    const auto run = triggerMode == triggerMidi  ? (capturing ? &computeGains<triggerMidi, true>  : &computeGains<triggerMidi, false>)
                   : triggerMode == triggerAudio ? (capturing ? &computeGains<triggerAudio, true> : &computeGains<triggerAudio, false>)
                                                 : (capturing ? &computeGains<triggerSync, true>  : &computeGains<triggerSync, false>);
    run (input, clock, triggers, stage, scratch, gains, captureBins);
}
} // namespace velmora
