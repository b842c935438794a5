#pragma once

#include "plugin/PatternControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::ProjectState
{
// The state a host saves: the parameter tree as XML, the active pattern's curve on its root
// ("curve" and "customCurve", so an earlier velmora plays it) and every pattern's record in a
// "PATTERNS" element after the parameters (see StatePersistence). Holding the state lock.
void save (juce::AudioProcessorValueTreeState& parameters, const PatternControl& patterns, juce::MemoryBlock& destData);

// A saved state, or nothing for a damaged blob. The parameters take their values (a value
// that is not a finite number: its default), every pattern its curve (one without a usable
// record: the root's, as a project from before the bank opens) and the pattern it names plays
// at once. Holding the state lock.
void restore (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, PatternControl& patterns);
} // namespace velmora::ProjectState
