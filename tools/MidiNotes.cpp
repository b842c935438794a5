#include "tools/MidiNotes.h"

#include "tools/RenderError.h"

#include <algorithm>
#include <cmath>

namespace velmora::render
{
std::vector<TimedMidi> loadMidiNotes (const juce::File& file, double bpm, double sampleRate)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
        throw RenderError ("cannot open MIDI file '" + path + "': no such file");

    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (stream.failedToOpen())
        throw RenderError ("cannot read MIDI file '" + path + "'");
    if (! midiFile.readFrom (stream))
        throw RenderError ("'" + path + "' is not a standard MIDI file");

    // Ticks per quarter note, or for SMPTE timing frames per second times ticks per frame.
    const int timeFormat = midiFile.getTimeFormat();
    if (timeFormat == 0)
        throw RenderError ("MIDI file '" + path + "' has no time division");
    const double secondsPerTick = timeFormat > 0 ? 60.0 / bpm / timeFormat
                                                 : 1.0 / (-(timeFormat >> 8) * (timeFormat & 0xff));

    std::vector<TimedMidi> notes;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* event : *midiFile.getTrack (t))
            if (event->message.isNoteOnOrOff())
                notes.push_back ({ static_cast<juce::int64> (std::llround (event->message.getTimeStamp() * secondsPerTick * sampleRate)),
                                   event->message });

    // Stable, so a note-off and a note-on at the same time keep the file's order.
    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return notes;
}
} // namespace velmora::render
