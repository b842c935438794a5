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

// Where a sample's gain is computed. A sample takes three steps:
//   front:  in sample order, what depends on the sample before: the detector level, the
//           triggers, the cycle's phase and the level followers;
//   middle: what depends only on the front's values, with no recurrence, so the compiler can
//           work on several samples at once: the level factor's target and the curve's value;
//   back:   in sample order again: the level factor's follower and the smoothed gain.
// The block goes through in chunks. The front of one chunk runs in the same loop as the back
// of the chunk before: their recurrences do not depend on each other, so the processor
// overlaps them instead of waiting on each in turn.
// Every sample gets exactly the arithmetic it would get alone, in the same order; only the
// work is grouped. One instance per trigger mode and capture state keeps their branches out
// of the loops, and the stages are worked on as local copies so their running values stay in
// registers.
template <int mode, bool capturing>
class GainPasses
{
public:
    GainPasses (const BlockGainInput& input, const RhythmClock& c, const Triggers& t, const GainStage& g,
                BlockGainScratch& s, float* gainsOut, unsigned char* binsOut) noexcept
        : in (input), clock (c), triggers (t), stage (g), scratch (s), gains (gainsOut), bins (binsOut),
          smoothingCoeff (static_cast<float> (g.gainSmoothingCoeff)), midiEvent (input.midi.cbegin()),
          midiEnd (input.midi.cend())
    {
    }

    void run() noexcept
    {
        constexpr int chunk = BlockGainScratch::chunk;
        if (in.numSamples <= 0)
            return;

        int start = 0;
        int n = std::min (chunk, in.numSamples);
        auto* current = &scratch.chunks[0];
        auto* next = &scratch.chunks[1];
        for (int j = 0; j < n; ++j)
            front (*current, j, j);
        middle (*current, 0, n);

        for (;;)
        {
            const int nextStart = start + n;
            const int nextN = std::min (chunk, in.numSamples - nextStart);
            if (nextN <= 0)
            {
                for (int j = 0; j < n; ++j)
                    back (*current, j, start + j);
                return;
            }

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
    }

    void storeInto (RhythmClock& c, Triggers& t, GainStage& g) const noexcept
    {
        c = clock;
        t = triggers;
        g = stage;
    }

private:
    using Chunk = BlockGainScratch::Chunk;

    void front (Chunk& s, int j, int i) noexcept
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

    void middle (Chunk& s, int start, int n) noexcept
    {
        stage.levelFactorTargets (s.fast, s.slow, s.target, s.fall, n);

        // The phase the display shows and where the curve is read there.
        if constexpr (mode == triggerSync)
        {
            for (int j = 0; j < n; ++j)
            {
                s.display[j] = clock.syncCyclePhaseAt (s.phase[j]);
                s.position[j] = clock.syncCurvePosition (s.display[j]);
            }
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                s.display[j] = s.phase[j];
                s.position[j] = static_cast<float> (s.phase[j]);
            }
        }

        // The curve's value there; an idle one-shot does not duck.
        if (in.curve == nullptr)
        {
            std::fill_n (s.curve, n, 1.0f);
        }
        else
        {
            readCurve (in.curve, s.position, s.curve, n);
            if constexpr (mode != triggerSync)
                for (int j = 0; j < n; ++j)
                    s.curve[j] = s.idle[j] ? 1.0f : s.curve[j];
        }

        if constexpr (capturing)
            for (int j = 0; j < n; ++j)
                bins[start + j] = LiveCapture::binFor (s.display[j]);
    }

    void back (const Chunk& s, int j, int i) noexcept
    {
        stage.followLevelFactor (s.target[j], s.fall[j]);
        stage.dynamicFactor = in.dynamicOn ? clampTo (mode == triggerMidi ? s.velocity[j] : stage.levelFactor, 0.0f, 1.5f)
                                           : 1.0f;
        gains[i] = stage.nextGain (s.curve[j], smoothingCoeff);
    }

    const BlockGainInput& in;
    RhythmClock clock;
    Triggers triggers;
    GainStage stage;
    BlockGainScratch& scratch;
    float* gains;
    unsigned char* bins;
    const float smoothingCoeff;
    juce::MidiBufferIterator midiEvent;
    const juce::MidiBufferIterator midiEnd;
};

template <int mode, bool capturing>
void computeGains (const BlockGainInput& in, RhythmClock& clock, Triggers& triggers, GainStage& stage,
                   BlockGainScratch& scratch, float* gains, unsigned char* bins) noexcept
{
    GainPasses<mode, capturing> passes (in, clock, triggers, stage, scratch, gains, bins);
    passes.run();
    passes.storeInto (clock, triggers, stage);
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
