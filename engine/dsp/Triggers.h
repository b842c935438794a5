#pragma once

#include <algorithm>

namespace velmora
{
// What starts a one-shot cycle: the trigger mode, MIDI note-ons in the note range and the
// transient detector of AUDIO mode.
struct Triggers
{
    int triggerMode = 0;          // 0 SYNC, 1 MIDI, 2 AUDIO
    float velocityFactor = 1.0f;  // depth factor of the last note-on: about 0.457 at velocity 1, 1.3 from 120
    float transientPeak = 0.0f;
    float transientAverage = 0.0f;
    int transientHold = 0;        // samples until the detector re-arms
    float peakReleaseMultiplier = 0.0f;
    float averageCoeff = 0.0f;

    // The detector's settings (see setDetector); the defaults are those of sensitivity 50 %
    // and a 50 ms hold-off.
    float detectorFloor = 0.02f;  // the level a transient must pass
    float detectorRatio = 1.8f;   // and its multiple of the running average
    double holdSeconds = 0.05;
    int holdSamples = 0;          // re-arm time after a transient

    // The notes that trigger in MIDI mode, both included.
    int noteLow = 0;
    int noteHigh = 127;

    // Pattern notes that only select a pattern (an empty range when they also trigger).
    int selectOnlyLow = 1;
    int selectOnlyHigh = 0;

    void prepare (double sampleRate) noexcept;

    // Block start, when a setting moved: sensitivity (0 to 100 %) moves the floor and the
    // ratio together, t = (s - 50 %) / 50 % from -1 to 1: floor = 0.02 x 2^(-3t) (-16 to
    // -52 dBFS), ratio = 1.8^(2^(-t)) (3.24 to 1.34); at 50 % exactly 0.02 and 1.8. The
    // hold-off (5 to 500 ms) becomes whole samples, truncated.
    void setDetector (float sensitivityPercent, float holdoffMs, double sampleRate) noexcept;

    // Block start: the MIDI note range; a low end above the high end is read the other way
    // round, so no setting of the two silences MIDI mode.
    void setNoteRange (float low, float high) noexcept
    {
        const int a = std::clamp (static_cast<int> (low), 0, 127);
        const int b = std::clamp (static_cast<int> (high), 0, 127);
        noteLow = std::min (a, b);
        noteHigh = std::max (a, b);
    }

    // Block start: the octave from lowNote on selects patterns without triggering, or
    // lowNote -1 for none.
    void setSelectOnlyNotes (int lowNote) noexcept
    {
        selectOnlyLow = lowNote < 0 ? 1 : lowNote;
        selectOnlyHigh = lowNote < 0 ? 0 : lowNote + 11;
    }

    bool takesNote (int note) const noexcept
    {
        return note >= noteLow && note <= noteHigh && ! (note >= selectOnlyLow && note <= selectOnlyHigh);
    }

    // The level the detector's peak must exceed at this moment to fire (hold-off aside).
    float threshold() const noexcept { return std::max (detectorFloor, detectorRatio * transientAverage); }

    // Block start. Returns true when the mode just changed to MIDI or AUDIO, which must
    // wait for its first trigger.
    bool updateMode (float triggerChoice) noexcept
    {
        const int g = std::clamp (static_cast<int> (triggerChoice), 0, 2);
        if (g == triggerMode)
            return false;
        triggerMode = g;
        return g != 0;
    }

    // A note-on's velocity (1..127) as a depth factor, 0.9 v / 127 + 0.45, at most 1.3 (the
    // lower bound, 0.35, is never reached by a note-on).
    void takeVelocity (int velocity) noexcept
    {
        velocityFactor = std::clamp (0.9f * static_cast<float> (velocity) / 127.0f + 0.45f, 0.35f, 1.3f);
    }

    // AUDIO mode, per sample, with the detector level k: true when a transient starts a cycle.
    bool detectTransient (float k) noexcept
    {
        transientPeak = std::max (transientPeak * peakReleaseMultiplier, k);
        transientAverage += (transientPeak - transientAverage) * averageCoeff;
        if (transientHold > 0)
            --transientHold;

        if (transientPeak > detectorFloor && transientPeak > detectorRatio * transientAverage && transientHold <= 0)
        {
            transientHold = holdSamples;
            return true;
        }
        return false;
    }
};
} // namespace velmora
