#pragma once

#include "engine/model/Parameters.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

namespace velmora
{
// One web relay per parameter, named by its ID, of the kind the page's control for it is: a
// slider for a number or a whole number, a choice's segments, a toggle. Made from the
// parameter table, before the web view that takes them.
class ParameterRelays
{
public:
    ParameterRelays();

    // The web view's options with every relay's.
    juce::WebBrowserComponent::Options addTo (juce::WebBrowserComponent::Options options) const;

private:
    friend class ParameterAttachments;

    std::vector<std::unique_ptr<juce::WebSliderRelay>> sliders;
    std::vector<std::unique_ptr<juce::WebComboBoxRelay>> choices;
    std::vector<std::unique_ptr<juce::WebToggleButtonRelay>> toggles;
};

// Every relay attached to its parameter, both ways. Made after the web view and gone before it.
class ParameterAttachments
{
public:
    ParameterAttachments (juce::AudioProcessorValueTreeState& parameters, ParameterRelays& relays);

private:
    std::vector<std::unique_ptr<juce::WebSliderParameterAttachment>> sliders;
    std::vector<std::unique_ptr<juce::WebComboBoxParameterAttachment>> choices;
    std::vector<std::unique_ptr<juce::WebToggleButtonParameterAttachment>> toggles;
};
} // namespace velmora
