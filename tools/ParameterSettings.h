#pragma once

#include "tools/RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velmora::render
{
// Applies --set ID=VALUE settings to the processor's own parameters: numbers in the
// parameter's units, choices by label or index, switches as on/off. A value the parameter
// would clamp or snap to something else is refused, so a typo never renders silently.
// Throws RenderError.
void applyParameterSettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings);

// The settings a render plays, for the gain picture's title: trigger, rate, curve, depth
// and mix always, then every other parameter away from its default, as "id value".
juce::StringArray describeSettings (juce::AudioProcessor& processor);

// One line per parameter (ID, accepted values, default) for --help, read from the processor.
juce::String describeParameters (juce::AudioProcessor& processor);
} // namespace velmora::render
