#pragma once

#include "engine/model/FactoryPrograms.h"
#include "plugin/PatternControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora
{
// Loads a factory program as if the user had moved each control, so the host records and
// shows the change: every pattern plays the program's curve (its gate published before the
// "curve" control turns to "Custom", so no block in between plays the previous custom curve
// as the gate), the parameters it sets take its values, the others their defaults, and
// pattern 1 plays from the next block. Message thread.
void loadFactoryProgram (const FactoryProgram& program, juce::AudioProcessorValueTreeState& parameters, PatternControl& patterns);
} // namespace velmora
