#pragma once

#include "engine/dsp/RhythmClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora
{
// The host's transport for a block, as its play head (which may be absent, or say nothing)
// gives it, with defaults for whatever it does not say; a value that is not a finite number
// counts as not given. Audio thread.
HostTransport readHostTransport (juce::AudioPlayHead* playHead);
} // namespace velmora
