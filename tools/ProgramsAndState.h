#pragma once

#include "plugin/VelmoraAudioProcessor.h"

namespace velmora::render
{
// Loads a state blob saved by velmora (a host project's plug-in state, or --save-state).
// Unlike a host restore, which ignores a damaged blob, this refuses it. Throws RenderError.
void loadState (VelmoraAudioProcessor& processor, const juce::File& file);

// Selects a factory program by its name (any letter case) or its number from 0.
// Throws RenderError.
void selectProgram (VelmoraAudioProcessor& processor, const juce::String& nameOrNumber);

// Gives a pattern (0 to 11) a curve: a stock shape by its name (any letter case), or the one
// shape of a shape file (a path from the working folder). Throws RenderError.
void setPatternCurve (VelmoraAudioProcessor& processor, int pattern, const juce::String& shape);

// Writes the processor's state blob, as a host would store it. Throws RenderError.
void saveState (VelmoraAudioProcessor& processor, const juce::File& file);

// The program list for --help: "0 Classic Pump, 1 Long Pump, ...".
juce::String describePrograms (VelmoraAudioProcessor& processor);
} // namespace velmora::render
