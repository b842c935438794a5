#include "engine/model/FactoryPrograms.h"

namespace velmora
{
const std::vector<FactoryProgram>& getFactoryPrograms()
{
    static const std::vector<FactoryProgram> programs {
        //  name                 mix    depth  smooth band   swing nudge  look  rate curve trig mod  dyn    gate
        { "Classic Pump",     1.0f,  1.0f,  0.2f,  1.0f,  0.0f, 0.0f,  0.0f, 2,   0,    0,   0,   false, {} },
        { "Long Pump",        1.0f,  1.0f,  0.22f, 1.0f,  0.0f, 0.0f,  0.0f, 2,   1,    0,   0,   false, {} },
        { "Keep the Air",     1.0f,  1.0f,  0.2f,  0.35f, 0.0f, 0.0f,  0.0f, 2,   0,    0,   0,   false, {} },
        { "Pre-Duck",         1.0f,  1.0f,  0.2f,  1.0f,  0.0f, 0.15f, 0.0f, 2,   0,    0,   0,   false, {} },
        { "Subtle Glue",      0.45f, 0.6f,  0.35f, 1.0f,  0.0f, 0.0f,  0.0f, 2,   0,    0,   0,   false, {} },
        { "Trance Gate 1/8",  1.0f,  1.0f,  0.1f,  1.0f,  0.0f, 0.0f,  0.0f, 1,   6,    0,   0,   false, { 0, 1, 0, 1, 0, 1, 0, 1 } },
        { "Trance Gate 1/16", 1.0f,  1.0f,  0.1f,  1.0f,  0.0f, 0.0f,  0.0f, 0,   6,    0,   0,   false,
          { 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1 } },
        { "Stutter",          1.0f,  1.0f,  0.1f,  1.0f,  0.0f, 0.0f,  0.0f, 1,   6,    0,   0,   false, { 1, 0, 1, 1, 0, 1, 0, 1 } },
    };
    return programs;
}

juce::var gateNodes (const std::vector<int>& pattern)
{
    juce::Array<juce::var> nodes;
    const float step = 1.0f / static_cast<float> (pattern.size());
    for (size_t k = 0; k < pattern.size(); ++k)
        nodes.add (juce::Array<juce::var> { static_cast<double> (static_cast<float> (k) * step),
                                            static_cast<double> (static_cast<float> (pattern[k])) });
    return nodes;
}
} // namespace velmora
