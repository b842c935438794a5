#include "editor/ParameterRelays.h"

namespace velmora
{
ParameterRelays::ParameterRelays()
{
    for (const auto& p : parameterTable)
    {
        switch (p.kind)
        {
            case ParamKind::number:
            case ParamKind::whole:  sliders.push_back (std::make_unique<juce::WebSliderRelay> (p.id)); break;
            case ParamKind::choice: choices.push_back (std::make_unique<juce::WebComboBoxRelay> (p.id)); break;
            case ParamKind::toggle: toggles.push_back (std::make_unique<juce::WebToggleButtonRelay> (p.id)); break;
        }
    }
}

juce::WebBrowserComponent::Options ParameterRelays::addTo (juce::WebBrowserComponent::Options options) const
{
    for (const auto& relay : sliders)
        options = options.withOptionsFrom (*relay);
    for (const auto& relay : choices)
        options = options.withOptionsFrom (*relay);
    for (const auto& relay : toggles)
        options = options.withOptionsFrom (*relay);
    return options;
}

ParameterAttachments::ParameterAttachments (juce::AudioProcessorValueTreeState& parameters, ParameterRelays& relays)
{
    size_t slider = 0, choice = 0, toggle = 0;
    for (const auto& p : parameterTable)
    {
        auto& parameter = *parameters.getParameter (p.id);
        switch (p.kind)
        {
            case ParamKind::number:
            case ParamKind::whole:
                sliders.push_back (std::make_unique<juce::WebSliderParameterAttachment> (parameter, *relays.sliders[slider++], nullptr));
                break;
            case ParamKind::choice:
                choices.push_back (std::make_unique<juce::WebComboBoxParameterAttachment> (parameter, *relays.choices[choice++], nullptr));
                break;
            case ParamKind::toggle:
                toggles.push_back (std::make_unique<juce::WebToggleButtonParameterAttachment> (parameter, *relays.toggles[toggle++], nullptr));
                break;
        }
    }
}
} // namespace velmora
