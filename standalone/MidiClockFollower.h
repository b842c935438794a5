#pragma once

#include "standalone/StandaloneTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace velmora
{
// Lets the Standalone's transport follow MIDI clock from the enabled MIDI inputs: the tempo
// of the clock's 24 ticks per quarter note, averaged over the last quarter note; start,
// continue and stop; the position a song position pointer names. Everything else passes by.
// Messages arrive on the MIDI thread; switching it on and off is the message thread's.
class MidiClockFollower
{
public:
    explicit MidiClockFollower (StandaloneTransport& t) : transport (t) {}

    void setEnabled (bool shouldFollow) noexcept;
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }

    // One message, stamped in seconds on any steady clock (the framework's MIDI inputs stamp
    // theirs so).
    void handle (const juce::MidiMessage& message, double timeSeconds) noexcept;

    static constexpr int ticksPerQuarter = 24;
    // A gap this long between ticks starts the tempo's average again (under 5 bpm).
    static constexpr double longestTickSeconds = 0.5;

private:
    void restartAverage() noexcept { ticks = 0; }

    StandaloneTransport& transport;
    std::atomic<bool> enabled { false };

    // The MIDI thread's own: the stamps of the last quarter note's ticks, a ring.
    double stamps[ticksPerQuarter + 1] {};
    int ticks = 0, newest = -1;
};
} // namespace velmora
