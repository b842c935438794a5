#pragma once

#include "tools/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora::render
{
inline constexpr double demoSampleRate = 48000.0;
inline constexpr double demoDefaultSeconds = 8.0; // four bars at 120 bpm

struct DemoLoop
{
    juce::AudioBuffer<float> mix;  // stereo
    juce::AudioBuffer<float> kick; // mono: the kick alone, for the sidechain
};

// A small 4/4 groove to hear velmora on without an input file: a four-on-the-floor kick
// with a falling pitch, an eighth-note bass line over four bars (A, A, F, G) and closed hats
// on the off-beats, on the transport's grid at its tempo. Always the same for the same
// tempo, start and length.
DemoLoop renderDemoLoop (const Transport& transport, double seconds);
} // namespace velmora::render
