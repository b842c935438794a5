// The pattern bank: what a project keeps of the twelve patterns, and what a project from
// before the bank, or a damaged record, opens as.
#include "engine/model/Parameters.h"
#include "engine/store/StatePersistence.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velmora::test;

namespace
{
juce::var gate (int towers)
{
    juce::Array<juce::var> nodes;
    for (int i = 0; i < towers; ++i)
        nodes.add (juce::Array<juce::var> { static_cast<double> (i) / towers, i % 2 == 0 ? 1.0 : 0.0 });
    return nodes;
}

juce::var stepOptions()
{
    auto* options = new juce::DynamicObject();
    options->setProperty ("interp", "step");
    return juce::var (options);
}

} // namespace

// Every pattern's choice and custom curve comes back, with the pattern that was playing; the
// root keeps the active pattern's curve, which is what an earlier velmora plays.
TEST (Patterns, StateRoundTripsTwelvePatterns)
{
    ProcessorHarness h;
    auto& source = h.processor;
    for (int p = 0; p < velmora::numPatterns; ++p)
    {
        source.setCustomCurve (gate (2 + p), stepOptions(), false, p);
        source.setPatternChoice (p, p % 2 == 0 ? 6 : p % 6);
    }
    h.set ("patternswitch", 2.0f);
    h.set ("pattern", 5.0f);
    h.prepare();
    h.render (512, {});
    ASSERT_EQ (source.getActivePattern(), 4);

    const auto saved = saveState (source);
    VelmoraAudioProcessor restored;
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (restored.getActivePattern(), 4);
    for (int p = 0; p < velmora::numPatterns; ++p)
    {
        SCOPED_TRACE (p);
        EXPECT_EQ (restored.getPatternChoice (p), source.getPatternChoice (p));
        EXPECT_EQ (juce::JSON::toString (restored.getCustomCurve (p)), juce::JSON::toString (source.getCustomCurve (p)));
    }
    EXPECT_EQ (saveState (restored), saved);

    const auto root = xmlOf (saved);
    EXPECT_EQ (root->getChildByAttribute ("id", "curve")->getDoubleAttribute ("value"), source.getPatternChoice (4));
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (root->getStringAttribute ("customCurve"))),
               juce::JSON::toString (source.getCustomCurve (4)));
}

// A project saved before the bank: every pattern a copy of its curve, pattern 1 playing, and
// the sound bit for bit what the single curve played.
TEST (Patterns, ProjectFromBeforeTheBankPlaysAsBefore)
{
    ProcessorHarness before;
    before.processor.setCustomCurve (gate (6), stepOptions());
    before.set ("curve", 6.0f);
    auto xml = xmlOf (saveState (before.processor));
    xml->deleteAllChildElementsWithTagName ("PATTERNS");
    for (const auto param : velmora::patternParameters)
        xml->removeChildElement (xml->getChildByAttribute ("id", velmora::idOf (param)), true);
    const auto old = blobOf (*xml);

    ProcessorHarness opened;
    opened.processor.setStateInformation (old.getData(), static_cast<int> (old.getSize()));
    for (int p = 0; p < velmora::numPatterns; ++p)
    {
        EXPECT_EQ (opened.processor.getPatternChoice (p), 6);
        EXPECT_EQ (juce::JSON::toString (opened.processor.getCustomCurve (p)),
                   juce::JSON::toString (before.processor.getCustomCurve()));
    }
    EXPECT_EQ (opened.processor.getActivePattern(), 0);

    for (auto* h : { &before, &opened })
    {
        h->transport.playing = true;
        h->prepare();
    }
    const RenderInputs music { noise (0.5f) };
    const auto a = before.render (96000, music);
    const auto b = opened.render (96000, music);
    EXPECT_EQ (a.output, b.output);
}

// A damaged pattern record reads as a copy of the root's curve; the other patterns keep theirs.
TEST (Patterns, DamagedPatternRecordReadsAsTheRootCurve)
{
    VelmoraAudioProcessor source;
    for (int p = 0; p < velmora::numPatterns; ++p)
        source.setPatternChoice (p, p % 6);
    source.setCustomCurve (gate (4), stepOptions(), false, 7);
    source.setPatternChoice (7, 6);
    const auto good = xmlOf (saveState (source));

    const char* damaged[] { "{\"curve\": 9}", "{\"curve\": 2.5}", "not json", "[1, 2]", "{\"curve\": 1, \"custom\": {\"nodes\": [[0, 1]]}}",
                            "{\"custom\": {\"nodes\": [[0, 1], [1, 0]]}}", "" };
    for (const auto* text : damaged)
    {
        SCOPED_TRACE (text);
        auto xml = std::make_unique<juce::XmlElement> (*good);
        xml->getChildByName ("PATTERNS")->setAttribute ("pattern8", text);
        const auto blob = blobOf (*xml);
        VelmoraAudioProcessor restored;
        restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        for (int p = 0; p < velmora::numPatterns; ++p)
            EXPECT_EQ (restored.getPatternChoice (p), p == 7 ? 0 : p % 6) << "pattern " << p + 1;
        EXPECT_TRUE (restored.getCustomCurve (7).isVoid());
    }
}
