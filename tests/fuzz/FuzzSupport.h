#pragma once

#include "plugin/VelmoraAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz
{
// The processor wants JUCE's message manager on its thread, which is the thread libFuzzer
// runs every input on. Call once, first thing; JUCE is never shut down, because at exit that
// would run after JUCE's own statics are gone.
void startJuce();

// Points HOME at a new empty folder for the rest of the process and removes the folder at
// exit, so the user shape library a target reads and writes is its own, never the user's.
// Call before anything asks JUCE for the user's folders.
juce::File usePrivateHome();

// A broken promise: says which, and aborts so libFuzzer saves the input.
[[noreturn]] void fail (const juce::String& what);

// Strict UTF-8 without zero bytes: what the web view and the page hand over as text.
// juce::String trusts its input to be that (malformed sequences make it read and write past
// its buffers), so targets only build strings from bytes that pass.
bool isWellFormedUtf8 (const uint8_t* bytes, size_t size);

// Where two JSON values differ, or empty when they are the same value: the same types, the
// same array elements and object properties in the same order, the same strings and numbers.
// A number compares as JSON text spells it (to within 1e-12 of its size), and a number JSON
// cannot spell (infinity) matches null, which is what it is written as.
juce::String jsonDifference (const juce::var& expected, const juce::var& actual);

// One prepared processor for a whole run, on the "Custom" curve with the band at its default
// (the whole signal), under a host transport that plays on at 120 bpm so the cycle moves
// through the curve from block to block. Never destroy one: at exit the processor would
// outlive JUCE's own statics.
class PlayingRig
{
public:
    PlayingRig();

    VelmoraAudioProcessor processor;

    // Plays a block of a unit-bounded input and fails unless the output is finite and never
    // louder than the input, and the curve table holds gains in [0, 1].
    void playBlock();

    // Fails unless the curve record is absent or an object with a "nodes" array and an
    // "interp" of "step" or "smooth".
    void checkRecordShape();

    // The record as the state stores it: JSON text, or void.
    juce::var recordText();

private:
    class Transport final : public juce::AudioPlayHead
    {
    public:
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override;
    };

    Transport transport;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace velmora::fuzz
