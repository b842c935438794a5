#include "tools/ParameterSettings.h"

#include "tools/Numbers.h"
#include "tools/RenderError.h"

#include <algorithm>
#include <cmath>

namespace velmora::render
{
namespace
{
    // Keeps the processor's parameter order and skips parameters without an id and a range. The
    // pointers are not owned, so they are good only while the processor lives.
    std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
    {
        std::vector<juce::RangedAudioParameter*> result;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                result.push_back (ranged);
        return result;
    }

    juce::String rangeText (const juce::NormalisableRange<float>& range)
    {
        return formatNumber (range.start) + " to " + formatNumber (range.end);
    }

    // The value in the parameter's own units (a choice's index, 0 or 1 for a switch).
    float parseValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto id = parameter.getParameterID();

        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        {
            for (const auto* on : { "on", "true", "1" })
                if (text.equalsIgnoreCase (on))
                    return 1.0f;
            for (const auto* off : { "off", "false", "0" })
                if (text.equalsIgnoreCase (off))
                    return 0.0f;
            throw RenderError (id + " takes on/off, true/false or 1/0, got '" + text + "'");
        }

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
            if (const int label = choice->choices.indexOf (text, true); label >= 0)
                return static_cast<float> (label);
            const auto index = parseInteger (text);
            if (! index)
                throw RenderError ("'" + text + "' is not a choice of " + id + " (" + choice->choices.joinIntoString (", ")
                                   + "; or an index from 0 to " + juce::String (choice->choices.size() - 1) + ")");
            if (*index < 0 || *index >= choice->choices.size())
                throw RenderError (id + " index " + text + " is out of range (0 to " + juce::String (choice->choices.size() - 1) + ")");
            return static_cast<float> (*index);
        }

        const auto& range = parameter.getNormalisableRange();
        const auto value = parseNumber (text);
        if (! value)
            throw RenderError (id + " needs a number, got '" + text + "'");
        // Compared as the parameter holds it: "0.05" is the float nearest 0.05, as the range's end is.
        const auto v = static_cast<float> (*value);
        if (! (v >= range.start && v <= range.end))
            throw RenderError (id + "=" + text + " is out of range (" + rangeText (range) + ")");
        if (range.interval > 0.0f && std::abs (range.snapToLegalValue (v) - v) > 0.001f * range.interval)
            throw RenderError (id + "=" + text + " is not a multiple of " + formatNumber (range.interval));
        return v;
    }

    // A value in the parameter's own units as --set takes it: a choice's label, on or off.
    juce::String valueText (const juce::RangedAudioParameter& parameter, float value)
    {
        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return value > 0.5f ? "on" : "off";
        // The value is an index that may have come back from the 0 to 1 scale slightly off a whole
        // number, so it is rounded, not truncated.
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
            return choice->choices[juce::roundToInt (value)];
        return formatNumber (value);
    }
} // namespace

// Settings are applied in list order, so the last of several for one id wins. An error stops at
// the bad setting and leaves the earlier ones applied.
void applyParameterSettings (juce::AudioProcessor& processor, const std::vector<ParameterSetting>& settings)
{
    const auto parameters = rangedParameters (processor);
    for (const auto& setting : settings)
    {
        const auto found = std::find_if (parameters.begin(), parameters.end(),
                                         [&] (const auto* p) { return p->getParameterID() == setting.id; });
        if (found == parameters.end())
        {
            juce::StringArray ids;
            for (const auto* p : parameters)
                ids.add (p->getParameterID());
            throw RenderError ("unknown parameter '" + setting.id + "' (parameters: " + ids.joinIntoString (", ") + ")");
        }

        auto& parameter = **found;
        // The host-facing setter takes the 0 to 1 scale: on a linear range from 0 to 200, "50" is
        // passed on as 0.25.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (parseValue (parameter, setting.value)));
    }
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    juce::String table;
    for (const auto* parameter : rangedParameters (processor))
    {
        const auto& range = parameter->getNormalisableRange();
        const float defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());

        const auto defaultText = valueText (*parameter, defaultValue);
        juce::String values;

        if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr)
            values = "on | off";
        else if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
            values = choice->choices.joinIntoString (" | ");
        else
        {
            values = rangeText (range);
            if (range.interval > 0.0f)
                values << " in steps of " << formatNumber (range.interval);
        }

        table << "  " << parameter->getParameterID().paddedRight (' ', 15) << values << " (default " << defaultText << ")\n";
    }
    return table;
}
// The ids in always come first, in that order and whatever their value; other parameters follow in
// the processor's order, and only if they differ from their default.
juce::StringArray describeSettings (juce::AudioProcessor& processor)
{
    const juce::StringArray always { "trigger", "rate", "curve", "depth", "mix" };
    juce::StringArray first, rest;
    // StringArray::set appends when the index is past the end, so each id needs its slot
    // beforehand; otherwise the result would follow the processor's order.
    for (int i = 0; i < always.size(); ++i)
        first.add ({});
    for (const auto* parameter : rangedParameters (processor))
    {
        const auto id = parameter->getParameterID();
        const float value = parameter->convertFrom0to1 (parameter->getValue());
        const auto text = valueText (*parameter, value);
        if (always.contains (id))
            first.set (always.indexOf (id), id + " " + text);
        else if (text != valueText (*parameter, parameter->convertFrom0to1 (parameter->getDefaultValue())))
            rest.add (id + " " + text);
    }
    // An id the processor doesn't have leaves its slot empty.
    first.removeEmptyStrings();
    first.addArray (rest);
    return first;
}
} // namespace velmora::render
