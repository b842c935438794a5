// Where the framework's wrappers find velmora, and where its window is made: the one place
// the plug-in reaches the editor.
#include "editor/VelmoraAudioProcessorEditor.h"
#include "plugin/VelmoraAudioProcessor.h"

juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new VelmoraAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraAudioProcessor();
}
