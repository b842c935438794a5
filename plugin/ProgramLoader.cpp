#include "plugin/ProgramLoader.h"

#include "engine/model/Parameters.h"

namespace velmora
{
void loadFactoryProgram (const FactoryProgram& program, juce::AudioProcessorValueTreeState& parameters, PatternControl& patterns)
{
    juce::var gate;
    if (! program.gatePattern.empty())
    {
        auto* record = new juce::DynamicObject();
        record->setProperty ("nodes", gateNodes (program.gatePattern));
        record->setProperty ("interp", "step");
        gate = juce::var (record);
    }
    patterns.setAllPatterns (program.curve, gate);

    const std::pair<Param, float> values[] {
        { Param::mix, program.mix },
        { Param::depth, program.depth },
        { Param::smooth, program.smooth },
        { Param::band, program.band },
        { Param::swing, program.swing },
        { Param::nudge, program.nudge },
        { Param::lookahead, program.lookahead },
        { Param::rate, static_cast<float> (program.rate) },
        { Param::curve, static_cast<float> (program.curve) },
        { Param::trigger, static_cast<float> (program.trigger) },
        { Param::rateMod, static_cast<float> (program.rateMod) },
        { Param::dynamic, program.dynamic ? 1.0f : 0.0f },
    };
    for (const auto& [param, value] : values)
        if (auto* parameter = parameters.getParameter (idOf (param)))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    for (const auto param : detectorParameters)
        if (auto* parameter = parameters.getParameter (idOf (param)))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    for (const auto param : patternParameters)
        if (auto* parameter = parameters.getParameter (idOf (param)))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    for (const auto param : timeParameters)
        if (auto* parameter = parameters.getParameter (idOf (param)))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    patterns.requestJump (0);
}
} // namespace velmora
