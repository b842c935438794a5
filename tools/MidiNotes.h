#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace velmora::render
{
struct TimedMidi
{
    juce::int64 sample; // from the start of the render
    juce::MidiMessage message;
};

// The note-ons and note-offs of every track of a standard MIDI file, in time order, placed
// at bpm (the file's own tempo map is ignored so the notes line up with the render's
// transport). Throws RenderError.
std::vector<TimedMidi> loadMidiNotes (const juce::File& file, double bpm, double sampleRate);
} // namespace velmora::render
