#pragma once

#include "engine/dsp/GainStage.h"
#include "engine/dsp/PatternSwitch.h"
#include "engine/dsp/RhythmClock.h"
#include "engine/dsp/Triggers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora
{
// What one block's gains are computed from.
struct BlockGainInput
{
    const float* detectorLeft;   // the detector's channels (both the same for a mono detector,
    const float* detectorRight;  // both null without one)
    int numSamples;
    const float* curve;          // the curve table in use, or null for no ducking
    bool dynamicOn;
    const juce::MidiBuffer& midi;
    PatternPlan* patterns = nullptr; // where the curve changes to another pattern's; null: nowhere
};

// The output step of a block whose band is split (see GainStage::splitBand): each main
// channel's input to it (the delayed input while the lookahead is on) and where its output
// goes, right null for a mono bus. The output may be the input itself.
struct BlockSplitOutput
{
    const float* sourceLeft;
    const float* sourceRight;
    float* outLeft;
    float* outRight;
};

// What a block gives the live display while capturing: every sample's bin and the magnitudes
// of the display's band split, and the split's filter state, carried from block to block.
struct BlockCapture
{
    const float* mainLeft;       // the main input (right null for a mono bus, both null
    const float* mainRight;      // without one)
    unsigned char* bins;
    float* lowMagnitudes;
    float* highMagnitudes;
    float lowpass;
    float detectorPeak = 0.0f;   // the block's loudest detector level (the block sets it)
};

// Where in a block the one-shot was restarted: the sample offsets of the first `capacity`
// triggers, and how many there were in all. Fixed in size, so the audio thread fills it
// without allocating.
struct BlockTriggers
{
    static constexpr int capacity = 256;
    int offsets[capacity] {};
    int count = 0;

    void add (int offset) noexcept
    {
        if (count < capacity)
            offsets[count] = offset;
        ++count;
    }
};

// Room for two chunks of a block's intermediate values (one being filled while the other is
// used up), kept with the engine so the audio thread never allocates for them.
struct BlockGainScratch
{
    static constexpr int chunk = 16;

    // Zeroed at first: every pass works on whole chunks, and the lanes past a short chunk's
    // end must hold finite values.
    struct Chunk
    {
        float fast[chunk] {};     // the level followers after each sample
        float slow[chunk] {};
        float velocity[chunk] {}; // MIDI: the depth factor of the last note-on
        double phase[chunk] {};   // SYNC: the pair phase; MIDI/AUDIO: the one-shot's phase
        bool idle[chunk] {};      // MIDI/AUDIO: no cycle is running
        double display[chunk] {}; // the phase the display shows
        float position[chunk] {}; // where the curve is read
        float target[chunk] {};   // the level factor's target and fall coefficient
        float fall[chunk] {};
        float curve[chunk] {};    // the curve's value
    };

    Chunk chunks[2];

    // Whether the vectorised step runs in its AVX2 form (x86-64 processors that have it;
    // the results are the same either way).
    bool useAvx2 = processorHasAvx2();
    static bool processorHasAvx2() noexcept;
};

// The stages a block's gains run through; the block leaves them as its last sample did.
struct BlockStages
{
    RhythmClock& clock;
    Triggers& triggers;    // its trigger mode picks the block's kind of cycle
    GainStage& stage;
};

// Where a block's results go: every sample's gain; while capturing, what the display records
// (null otherwise); with the band split, the output, each sample as soon as its gain is known
// (null for the whole signal, which the caller multiplies by the gains); where the block's
// triggers are listed (emptied first; null: nowhere).
struct BlockGainOutput
{
    float* gains;
    BlockCapture* capture;
    const BlockSplitOutput* split;
    BlockTriggers* triggers = nullptr;
};

// Every sample's gain for one block. See BlockGains.cpp for how the work is divided.
void computeBlockGains (const BlockGainInput& input, const BlockStages& stages, BlockGainScratch& scratch,
                        const BlockGainOutput& output) noexcept;
} // namespace velmora
