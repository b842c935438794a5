// What velmora's plug-in offers its page, written as JSON for the page's tests to check their
// stand-in for it against (tests/page/contract.test.mjs): every parameter as its relay reports
// it (kind, name, index, range or choices, default), the stock shapes' node lists, the native
// functions' names and the factory programs' names.
//   velmora_contract OUT.json
#include "editor/NativeFunctions.h"
#include "plugin/VelmoraAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
juce::var relayOf (const velmora::ParameterInfo& info, juce::RangedAudioParameter& parameter, int index)
{
    auto* relay = new juce::DynamicObject();
    relay->setProperty ("name", parameter.getName (1024));
    relay->setProperty ("parameterIndex", index);
    const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
    switch (info.kind)
    {
        case velmora::ParamKind::number:
        case velmora::ParamKind::whole:
        {
            const auto& range = parameter.getNormalisableRange();
            relay->setProperty ("kind", "slider");
            relay->setProperty ("start", range.start);
            relay->setProperty ("end", range.end);
            relay->setProperty ("skew", range.skew);
            relay->setProperty ("interval", range.interval);
            relay->setProperty ("value", defaultValue);
            break;
        }
        case velmora::ParamKind::choice:
        {
            juce::Array<juce::var> choices;
            for (const auto& label : parameter.getAllValueStrings())
                choices.add (label);
            relay->setProperty ("kind", "comboBox");
            relay->setProperty ("choices", choices);
            relay->setProperty ("index", juce::roundToInt (defaultValue));
            break;
        }
        case velmora::ParamKind::toggle:
            relay->setProperty ("kind", "toggle");
            relay->setProperty ("value", defaultValue > 0.5f);
            break;
    }
    return relay;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora_contract OUT.json\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    VelmoraAudioProcessor processor;

    auto* parameters = new juce::DynamicObject();
    for (const auto& info : velmora::parameterTable)
    {
        const auto index = static_cast<int> (velmora::indexOf (info.param));
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        if (parameter == nullptr || parameter->getParameterID() != info.id)
        {
            std::cerr << "velmora_contract: parameter " << index << " is not " << info.id << "\n";
            return 1;
        }
        parameters->setProperty (info.id, relayOf (info, *parameter, index));
    }

    juce::Array<juce::var> stockNodes;
    for (int shape = 0; shape < processor.getNumStockTables(); ++shape)
        stockNodes.add (processor.getShapeNodes (shape));

    juce::Array<juce::var> functions;
    for (const auto& entry : velmora::NativeFunctions::all())
        functions.add (juce::String (entry.name));

    juce::Array<juce::var> programs;
    for (int program = 0; program < processor.getNumPrograms(); ++program)
        programs.add (processor.getProgramName (program));

    auto* contract = new juce::DynamicObject();
    contract->setProperty ("parameters", juce::var (parameters));
    contract->setProperty ("stockNodes", stockNodes);
    contract->setProperty ("nativeFunctions", functions);
    contract->setProperty ("factoryPrograms", programs);
    if (! juce::File (argv[1]).replaceWithText (juce::JSON::toString (juce::var (contract))))
    {
        std::cerr << "velmora_contract: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
