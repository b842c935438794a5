#pragma once

#include <algorithm>

namespace velmora
{
// What starts a one-shot cycle: the trigger mode, MIDI note-ons and the transient detector
// of AUDIO mode.
struct Triggers
{
    int triggerMode = 0;          // 0 SYNC, 1 MIDI, 2 AUDIO
    float velocityFactor = 1.0f;  // depth factor of the last note-on, [0.35, 1.3]
    float transientPeak = 0.0f;
    float transientAverage = 0.0f;
    int transientHold = 0;        // samples until the detector re-arms
    float peakReleaseMultiplier = 0.0f;
    float averageCoeff = 0.0f;
    int holdSamples = 0;          // re-arm time after a transient (50 ms)

    void prepare (double sampleRate) noexcept;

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

    // A note-on's velocity (1..127) as a depth factor.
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

        if (transientPeak > 0.02f && transientPeak > 1.8f * transientAverage && transientHold <= 0)
        {
            transientHold = holdSamples;
            return true;
        }
        return false;
    }
};
} // namespace velmora
