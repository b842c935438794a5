#pragma once

#include <juce_core/juce_core.h>


class VelmoraAudioProcessor;

namespace velmora::LiveState
{
// Points of the active curve sent to the page per cycle (sampleCycle, interpolated); the last
// one repeats phase 0.
inline constexpr int curvePoints = 160;

// The page's "liveState" snapshot of the processor, in this key order: "phase", "gain",
// "curve" (160 levels of the curve the active pattern plays as its choice and custom curve
// stand, also before a block has taken them up), "wlo" and "whi" (the 128 waveform bins of
// each band), "sc" (sidechain connected), "barQuarters", and the detector's meter: "det" (its
// loudest level since the last snapshot), "thr" (the threshold it is compared with now) and
// "trig" (triggers since the last snapshot), then the pattern bank's "pattern" (the active
// pattern, 0 to 11) and "edited" (the one the curve tools change). Every other value is read
// once from its atomic, so one snapshot may mix neighbouring audio blocks; "det" and "trig"
// are taken, so each block counts in one snapshot only.
juce::var build (VelmoraAudioProcessor& processor);
} // namespace velmora::LiveState
