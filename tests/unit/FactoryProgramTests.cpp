// The eight factory programs as a host lists and recalls them, gates included.
#include "plugin/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Reads the value in the parameter's own units, not the 0 to 1 form that setValueNotifyingHost
// takes. The id must be a registered one: an unknown id gives a null pointer, which is
// dereferenced here without a check.
float raw (VelmoraAudioProcessor& p, const char* id)
{
    return p.getParameterState().getRawParameterValue (id)->load();
}

// Plays one block with the curve on "Custom" and returns the custom table that played.
velmora::CurveTable playedCustomTable (VelmoraAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    velmora::CurveTable table {};
    // Copied out so that the result still holds the old values after a later program change, which
    // is how one gate is compared with another below.
    std::copy_n (p.getActiveCurve(), table.size(), table.begin());
    return table;
}

// The value a gate of these eight or sixteen levels holds at table entry i.
float gateLevel (const std::vector<int>& levels, int i)
{
    // Multiplying before dividing keeps the integer result useful. With 8 levels each one spans
    // 256 entries, so i = 255 gives level 0 and i = 256 level 1; with 16 levels each spans 128. i
    // must stay within 0 to 2047, or the index runs past the last level.
    return static_cast<float> (levels[static_cast<size_t> (i * static_cast<int> (levels.size()) / 2048)]);
}

struct ParameterChangeCounter final : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};
} // namespace

TEST (FactoryPrograms, HostListsEightNamedPrograms)
{
    VelmoraAudioProcessor p;
    const juce::StringArray names { "Classic Pump", "Long Pump", "Keep the Air", "Pre-Duck", "Subtle Glue",
                                    "Trance Gate 1/8", "Trance Gate 1/16", "Stutter" };
    ASSERT_EQ (p.getNumPrograms(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (p.getProgramName (i), names[i]);
    for (int bad : { 8, -1, 100, std::numeric_limits<int>::min() })
        EXPECT_TRUE (p.getProgramName (bad).isEmpty()) << bad;
}

TEST (FactoryPrograms, BadIndicesChangeNothing)
{
    VelmoraAudioProcessor p;
    // Program 4 has a mix of 0.45 while the other seven use 1, so a bad index that landed on
    // another program would show in the mix as well as in the index.
    p.setCurrentProgram (4);
    for (int bad : { 8, -1, std::numeric_limits<int>::min() })
    {
        p.setCurrentProgram (bad);
        EXPECT_EQ (p.getCurrentProgram(), 4);
        EXPECT_FLOAT_EQ (raw (p, "mix"), 0.45f);
    }
}

TEST (FactoryPrograms, EachProgramSetsItsValuesWithHostNotification)
{
    struct Case { int program; float mix, depth, smooth, band, nudge; int rate, curve; };
    const Case cases[] {
        { 0, 1.0f, 1.0f, 0.2f, 1.0f, 0.0f, 2, 0 },     { 1, 1.0f, 1.0f, 0.22f, 1.0f, 0.0f, 2, 1 },
        { 2, 1.0f, 1.0f, 0.2f, 0.35f, 0.0f, 2, 0 },    { 3, 1.0f, 1.0f, 0.2f, 1.0f, 0.15f, 2, 0 },
        { 4, 0.45f, 0.6f, 0.35f, 1.0f, 0.0f, 2, 0 },   { 5, 1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 1, 6 },
        { 6, 1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 0, 6 },     { 7, 1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 1, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        VelmoraAudioProcessor p;
        // Start away from every program's values so each one has to move.
        for (const auto* id : { "mix", "depth", "smooth", "band", "swing", "nudge", "lookahead", "rate", "curve", "trigger",
                                "ratemod", "dynamic", "sensitivity", "holdoff", "focus", "listen", "notelow", "notehigh",
                                "pattern", "patternswitch", "patternoctave", "patternnotes", "cycle", "ratemode", "ratehz",
                                "aftertrigger", "retrigger" })
            p.getParameterState().getParameter (id)->setValueNotifyingHost (0.77f);

        ParameterChangeCounter counter;
        p.addListener (&counter);
        p.setCurrentProgram (c.program);
        p.removeListener (&counter);

        EXPECT_EQ (p.getCurrentProgram(), c.program);
        EXPECT_EQ (counter.changes, 27);
        EXPECT_FLOAT_EQ (raw (p, "mix"), c.mix);
        EXPECT_FLOAT_EQ (raw (p, "depth"), c.depth);
        EXPECT_FLOAT_EQ (raw (p, "smooth"), c.smooth);
        EXPECT_FLOAT_EQ (raw (p, "band"), c.band);
        EXPECT_FLOAT_EQ (raw (p, "nudge"), c.nudge);
        EXPECT_FLOAT_EQ (raw (p, "rate"), static_cast<float> (c.rate));
        EXPECT_FLOAT_EQ (raw (p, "curve"), static_cast<float> (c.curve));
        for (const auto* id : { "swing", "lookahead", "trigger", "ratemod", "dynamic" })
            EXPECT_EQ (raw (p, id), 0.0f) << id;
        // The detector at its defaults, and never left listening.
        for (const auto& [id, value] : { std::pair { "sensitivity", 50.0f }, { "holdoff", 50.0f }, { "focus", 0.0f },
                                         { "listen", 0.0f }, { "notelow", 0.0f }, { "notehigh", 127.0f } })
            EXPECT_EQ (raw (p, id), value) << id;
        // The pattern bank at its defaults, every pattern the program's curve, pattern 1 playing.
        for (const auto& [id, value] : { std::pair { "pattern", 1.0f }, { "patternswitch", 0.0f }, { "patternoctave", 1.0f },
                                         { "patternnotes", 0.0f } })
            EXPECT_EQ (raw (p, id), value) << id;
        // The cycle the Rate control's, synced, a one-shot that restarts.
        for (const auto& [id, value] : { std::pair { "cycle", 0.0f }, { "ratemode", 0.0f }, { "ratehz", 2.0f },
                                         { "aftertrigger", 0.0f }, { "retrigger", 0.0f } })
            EXPECT_EQ (raw (p, id), value) << id;
        for (int pattern = 0; pattern < velmora::numPatterns; ++pattern)
            EXPECT_EQ (p.getPatternChoice (pattern), c.curve) << "pattern " << pattern + 1;
        EXPECT_EQ (p.getActivePattern(), 0);
    }
}

TEST (FactoryPrograms, SubtleGlueLeavesTheCustomCurveAlone)
{
    VelmoraAudioProcessor p;
    p.setCurrentProgram (4);
    EXPECT_TRUE (p.getCustomCurve().isVoid());

    p.setCurrentProgram (7);
    // The text is a snapshot of the record's contents, so it would reveal a record that was edited
    // in place as well as one that was replaced.
    const auto stutter = juce::JSON::toString (p.getCustomCurve());
    p.setCurrentProgram (4);
    EXPECT_EQ (juce::JSON::toString (p.getCustomCurve()), stutter);
}

TEST (FactoryPrograms, GateProgramsPublishTheirGate)
{
    struct Case { int program; std::vector<int> levels; };
    const Case cases[] {
        { 5, { 0, 1, 0, 1, 0, 1, 0, 1 } },
        { 6, { 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1 } },
        { 7, { 1, 0, 1, 1, 0, 1, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        VelmoraAudioProcessor p;
        p.setCurrentProgram (c.program);
        EXPECT_TRUE (p.isCustomCurveStep());

        const auto table = playedCustomTable (p);
        // Exact comparison works because the levels are exactly 0 or 1. A table that ramped
        // between steps would fail near an edge, such as entries 255 and 256 of an eight-step
        // gate.
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (table[static_cast<size_t> (i)], gateLevel (c.levels, i)) << i;

        const auto record = p.getCustomCurve();
        EXPECT_EQ (record["interp"].toString(), "step");
        const auto& nodes = record["nodes"];
        // Must stop the test on a mismatch, since the loop below uses the node index to read the
        // expected levels.
        ASSERT_EQ (nodes.size(), static_cast<int> (c.levels.size()));
        for (int k = 0; k < nodes.size(); ++k)
        {
            // Node k starts step k, so node 3 of 8 sits at 0.375 and the last at 0.875, with no
            // closing node at 1. The step counts are powers of two, so these fractions are exact
            // in double.
            EXPECT_EQ (static_cast<double> (nodes[k][0]), k / static_cast<double> (c.levels.size()));
            EXPECT_EQ (static_cast<double> (nodes[k][1]), c.levels[static_cast<size_t> (k)]);
        }
    }
}

TEST (FactoryPrograms, BackToClassicKeepsTheGatePublished)
{
    VelmoraAudioProcessor p;
    p.setCurrentProgram (5);
    const auto gate = playedCustomTable (p);

    p.setCurrentProgram (0);
    EXPECT_EQ (raw (p, "curve"), 0.0f);
    EXPECT_EQ (p.getCustomCurve()["interp"].toString(), "step");
    // The listener value is normalised: 1 selects the last choice, "Custom". The program change
    // must have left the table itself alone for the old gate to play again.
    p.getParameterState().getParameter ("curve")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (playedCustomTable (p), gate);
}

// The curve switches to "Custom" only once the program's gate is in place, so no block can
// play the previous custom curve in its stead.
TEST (FactoryPrograms, GateIsPublishedBeforeTheCurveSwitchesToCustom)
{
    struct CurveWatcher final : public juce::AudioProcessorParameter::Listener
    {
        explicit CurveWatcher (VelmoraAudioProcessor& p) : processor (p) {}
        void parameterValueChanged (int, float newValue) override
        {
            // newValue is normalised too, so only "Custom" reaches 1. The record is read inside
            // the callback, at the moment of the switch, because reading it after
            // setCurrentProgram returns could not reveal the order.
            if (newValue >= 1.0f)
                recordWhenCustom = juce::JSON::toString (processor.getCustomCurve());
        }
        void parameterGestureChanged (int, bool) override {}
        VelmoraAudioProcessor& processor;
        juce::String recordWhenCustom;
    };

    VelmoraAudioProcessor p;
    // Leaves the Stutter gate as the previous custom curve. Program 0 then takes the curve off
    // "Custom", so that program 5 has a real change to report to the watcher.
    p.setCurrentProgram (7);
    p.setCurrentProgram (0);

    CurveWatcher watcher { p };
    auto* curve = p.getParameterState().getParameter ("curve");
    curve->addListener (&watcher);
    p.setCurrentProgram (5);
    curve->removeListener (&watcher);

    EXPECT_EQ (watcher.recordWhenCustom, juce::JSON::toString (p.getCustomCurve()));
    // The comparison above would also hold if the Stutter record had stayed in place throughout;
    // the first node's level rules that out.
    EXPECT_EQ (static_cast<double> (p.getCustomCurve()["nodes"][0][1]), 0.0); // Trance Gate starts closed, Stutter open
}
