// The parameter set exactly as a host sees it: order, IDs, names, ranges, choices,
// defaults. Saved projects and automation lanes depend on every one of these.
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, interval; // in the parameter's own units
    float defaultValue;
    juce::StringArray choices;   // empty for float, int and bool parameters
    int versionHint = 1;
    bool logarithmic = false;    // even in ratios: the middle of the travel is the range's geometric mean
};

const std::vector<ExpectedParameter>& expectedParameters()
{
    static const std::vector<ExpectedParameter> table {
        { "mix",       "Mix",          0.0f,  1.0f, 0.0f, 1.0f, {} },
        { "depth",     "Depth",        0.0f,  1.0f, 0.0f, 1.0f, {} },
        { "smooth",    "Smooth",       0.0f,  1.0f, 0.0f, 0.2f, {} },
        { "rate",      "Rate",         0.0f,  4.0f, 1.0f, 2.0f, { "1/16", "1/8", "1/4", "1/2", "1/1" } },
        { "ratemod",   "Rate Mod",     0.0f,  2.0f, 1.0f, 0.0f, { "Straight", "Triplet", "Dotted" } },
        { "swing",     "Swing",        0.0f,  1.0f, 0.0f, 0.0f, {} },
        { "nudge",     "Nudge",       -0.5f,  0.5f, 0.0f, 0.0f, {} },
        { "curve",     "Curve",        0.0f,  6.0f, 1.0f, 0.0f,
          { "Classic", "Long", "Drop", "Notch", "Mountain", "Valley", "Custom" } },
        { "band",      "Band",         0.0f,  1.0f, 0.0f, 1.0f, {} },
        { "dynamic",   "Dynamic Mode", 0.0f,  1.0f, 1.0f, 0.0f, {} },
        { "trigger",   "Trigger",      0.0f,  2.0f, 1.0f, 0.0f, { "SYNC", "MIDI", "AUDIO" } },
        { "lookahead", "Lookahead",    0.0f, 12.0f, 0.1f, 0.0f, {} },
        { "sensitivity", "Sensitivity",    0.0f, 100.0f, 1.0f,  50.0f, {}, 2 },
        { "holdoff",     "Hold-off",       5.0f, 500.0f, 1.0f,  50.0f, {}, 2 },
        { "focus",       "Detector Focus", 0.0f,   2.0f, 1.0f,   0.0f, { "Full", "Lows", "Highs" }, 2 },
        { "listen",      "Listen",         0.0f,   1.0f, 1.0f,   0.0f, {}, 2 },
        { "notelow",     "Note Low",       0.0f, 127.0f, 1.0f,   0.0f, {}, 2 },
        { "notehigh",    "Note High",      0.0f, 127.0f, 1.0f, 127.0f, {}, 2 },
        { "pattern",       "Pattern",        1.0f,  12.0f, 1.0f,   1.0f, {}, 2 },
        { "patternswitch", "Pattern Switch", 0.0f,   2.0f, 1.0f,   0.0f, { "Cycle", "Bar", "Now" }, 2 },
        { "patternoctave", "Pattern Octave", 0.0f,  10.0f, 1.0f,   1.0f,
          { "Off", "C-1", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8" }, 2 },
        { "patternnotes",  "Pattern Notes",  0.0f,   1.0f, 1.0f,   0.0f, { "Select + Trigger", "Select Only" }, 2 },
        { "cycle",         "Cycle",          0.0f,  11.0f, 1.0f,   0.0f,
          { "Rate", "1/128", "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2 Bars", "4 Bars", "8 Bars" }, 2 },
        { "ratemode",      "Rate Mode",      0.0f,   1.0f, 1.0f,   0.0f, { "Sync", "Hz" }, 2 },
        { "ratehz",        "Rate Hz",        0.05f, 100.0f, 0.0f,  2.0f, {}, 2, true },
        { "aftertrigger",  "After Trigger",  0.0f,   1.0f, 1.0f,   0.0f, { "One-shot", "Loop" }, 2 },
        { "retrigger",     "Retrigger",      0.0f,   1.0f, 1.0f,   0.0f, { "Restart", "Ignore" }, 2 },
    };
    return table;
}

// Returns a reference, so it throws instead of passing a null on; GoogleTest reports the exception
// as a failure of the running test. An index past the end ends up here too, since a juce::Array of
// pointers yields null for it.
juce::RangedAudioParameter& parameterAt (VelmoraAudioProcessor& p, int index)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
    if (ranged == nullptr)
        throw std::runtime_error ("parameter is not ranged");
    return *ranged;
}
} // namespace

// Each row of velmora's table sits at its own Param's index, so a Param names its row.
TEST (Parameters, EveryRowIsAtItsParamsIndex)
{
    for (size_t i = 0; i < velmora::parameterTable.size(); ++i)
        EXPECT_EQ (velmora::indexOf (velmora::parameterTable[i].param), i) << velmora::parameterTable[i].id;
}

TEST (Parameters, HostSeesTheTableInOrder)
{
    VelmoraAudioProcessor processor;
    const auto& expected = expectedParameters();
    ASSERT_EQ (processor.getParameters().size(), static_cast<int> (expected.size()));

    for (int i = 0; i < static_cast<int> (expected.size()); ++i)
    {
        const auto& e = expected[static_cast<size_t> (i)];
        SCOPED_TRACE (e.id);
        auto& p = parameterAt (processor, i);
        const auto& range = p.getNormalisableRange();

        EXPECT_EQ (p.getParameterID(), e.id);
        EXPECT_EQ (p.getName (100), e.name);
        EXPECT_EQ (p.getVersionHint(), e.versionHint);
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        if (e.logarithmic)
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), std::sqrt (e.start * e.end), 1.0e-4f);
        else
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), e.interval > 0.0f ? range.snapToLegalValue ((e.start + e.end) / 2.0f)
                                                                      : (e.start + e.end) / 2.0f, 1.0e-5f);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), e.defaultValue);
        // Exactly, as the processor reads it: the detector's defaults must be today's, bit for bit.
        EXPECT_EQ (processor.getParameterState().getRawParameterValue (e.id)->load(), e.defaultValue);
        EXPECT_TRUE (p.getLabel().isEmpty());
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        EXPECT_FALSE (p.isOrientationInverted());
        EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);

        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p);
        EXPECT_EQ (choice != nullptr, ! e.choices.isEmpty());
        if (choice != nullptr)
        {
            EXPECT_EQ (choice->choices, e.choices);
        }
    }

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameterAt (processor, 9)), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameterAt (processor, 15)), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (&parameterAt (processor, 16)), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (&parameterAt (processor, 17)), nullptr);
}

TEST (Parameters, SteppedParametersSnap)
{
    VelmoraAudioProcessor processor;
    auto& state = processor.getParameterState();

    struct Case { const char* id; float set; float expected; };
    // Steps count from the start of the range: Hold-off at 12.6 is 7.6 steps above 5, rounds to 8
    // and gives 13. Mix, Nudge and Swing have interval 0 and must come back unsnapped.
    for (const auto& c : { Case { "lookahead", 3.14f, 3.1f }, Case { "lookahead", 11.96f, 12.0f },
                           Case { "mix", 0.123f, 0.123f }, Case { "nudge", -0.3333f, -0.3333f },
                           Case { "swing", 0.777f, 0.777f }, Case { "sensitivity", 62.4f, 62.0f },
                           Case { "holdoff", 12.6f, 13.0f }, Case { "notelow", 35.7f, 36.0f } })
    {
        SCOPED_TRACE (c.id);
        auto* p = state.getParameter (c.id);
        // The setter takes a normalised value, so the plain one is converted first. The check
        // covers the whole round trip, whichever conversion does the snapping.
        p->setValueNotifyingHost (p->convertTo0to1 (c.set));
        EXPECT_NEAR (state.getRawParameterValue (c.id)->load(), c.expected, 1.0e-5f);
    }
}

TEST (Parameters, FreshInstanceDefaults)
{
    VelmoraAudioProcessor processor;
    auto& state = processor.getParameterState();

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getName(), "velmora");

    // A null text skips the text check. The pattern parameters are not listed here; their defaults
    // are checked through the table above.
    struct Case { const char* id; float raw; const char* text; };
    for (const auto& c : { Case { "mix", 1.0f, nullptr },      Case { "depth", 1.0f, nullptr },
                           Case { "smooth", 0.2f, nullptr },   Case { "rate", 2.0f, "1/4" },
                           Case { "ratemod", 0.0f, "Straight" }, Case { "swing", 0.0f, nullptr },
                           Case { "nudge", 0.0f, nullptr },    Case { "curve", 0.0f, "Classic" },
                           Case { "band", 1.0f, nullptr },     Case { "dynamic", 0.0f, nullptr },
                           Case { "trigger", 0.0f, "SYNC" },   Case { "lookahead", 0.0f, nullptr },
                           Case { "sensitivity", 50.0f, nullptr }, Case { "holdoff", 50.0f, nullptr },
                           Case { "focus", 0.0f, "Full" },     Case { "listen", 0.0f, nullptr },
                           Case { "notelow", 0.0f, "0" },      Case { "notehigh", 127.0f, "127" } })
    {
        SCOPED_TRACE (c.id);
        EXPECT_FLOAT_EQ (state.getRawParameterValue (c.id)->load(), c.raw);
        if (c.text != nullptr)
        {
            EXPECT_EQ (state.getParameter (c.id)->getCurrentValueAsText(), c.text);
        }
    }
}

TEST (Processor, FixedProperties)
{
    VelmoraAudioProcessor processor;
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // A ValueTree's type becomes the tag name when the tree is written as XML, so renaming it
    // would change that tag.
    EXPECT_EQ (processor.getParameterState().state.getType().toString(), "PARAMS");
}
