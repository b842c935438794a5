#pragma once

#include <juce_core/juce_core.h>


class VelmoraAudioProcessor;

namespace velmora::LiveState
{
// Points of the active curve sent to the page per cycle (sampleCycle, interpolated); the last
// one repeats phase 0.
inline constexpr int curvePoints = 160;

// The page's "liveState" snapshot of the processor, in this key order: "phase", "gain",
// "curve" (160 levels), "wlo" and "whi" (the 128 waveform bins of each band), "sc" (sidechain
// connected) and "barQuarters". Every value is read once from its atomic, so one snapshot
// may mix neighbouring audio blocks.
juce::var build (VelmoraAudioProcessor& processor);
} // namespace velmora::LiveState
