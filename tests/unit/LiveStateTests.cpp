// The "liveState" snapshot the editor sends the page 30 times a second: its keys, sizes and
// values, from a fresh instance and after audio has run.
#include "editor/LiveStatePublisher.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using velmora::LiveState::curvePoints;

// The active curve as the page is sent it.
std::array<float, curvePoints> sampleCurve (const float* table, int mask)
{
    // The mask is the entry count minus one, 3 for a table of four, so it stands for the table's
    // size here. The tests below expect the last of the points to repeat the first, and a null
    // table to give 1.0 throughout.
    return velmora::sampleCycle<curvePoints> (table, mask, true);
}
using velmora::test::ProcessorHarness;
using velmora::test::RenderInputs;
using velmora::test::noteOnAt;
using Set = juce::AudioChannelSet;

// Numbers travel as the processor's floats widened to double, never rounded to other values.
void expectWidenedFloat (const juce::var& v)
{
    // An ASSERT in a helper leaves only the helper, so the calling test goes on with its other
    // keys.
    ASSERT_TRUE (v.isDouble());
    const auto d = static_cast<double> (v);
    // Narrowing and widening again gives the same number only if it was a float to begin with:
    // 0.1f widened passes, the double 0.1 does not.
    EXPECT_EQ (static_cast<double> (static_cast<float> (d)), d);
}

TEST (LiveStateCurve, InterpolatesBetweenEntriesAndWrapsToTheFirst)
{
    // A four-entry table makes every sample interpolate, and the last quarter of the cycle
    // blend from the last entry back into the first.
    const std::array<float, 4> table { 0.0f, 1.0f, 0.5f, 0.25f };
    const auto levels = sampleCurve (table.data(), 3);

    // The last point is left out because there p would be 4.0 and table[k] would read past the
    // four entries. It is checked on its own below.
    for (int i = 0; i < curvePoints - 1; ++i)
    {
        // Point 20 has p = 80 / 159 = 0.503, between entries 0 and 1, so about 0.503 is expected.
        // Point 158 has p = 3.975, between entry 3 and entry 0 again, so 0.25 has fallen to about
        // 0.006.
        const double p = 4.0 * i / (curvePoints - 1);
        const auto k = static_cast<size_t> (p);
        const double expected = table[k] + (table[(k + 1) % 4] - table[k]) * (p - static_cast<double> (k));
        EXPECT_NEAR (levels[static_cast<size_t> (i)], expected, 1.0e-6) << "i " << i;
    }
    EXPECT_EQ (levels[curvePoints - 1], levels[0]) << "the last point is phase 0 again";
    EXPECT_GT (levels[158], 0.0f) << "wraps towards entry 0, not past the end";
    EXPECT_LT (levels[158], 0.25f);
}

TEST (LiveStateCurve, FullTableIsReadAtPhaseIOver159)
{
    // Entry k holds its own phase, so linear interpolation must give back the phase that was asked
    // for. Point 158 still lies before the last entry, so the drop from the end of the ramp back
    // to 0 touches none of the points in the loop.
    std::array<float, velmora::curveTableSize> ramp {};
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<float> (k) / static_cast<float> (ramp.size());
    const auto levels = sampleCurve (ramp.data(), velmora::curveTableMask);
    for (int i = 0; i < curvePoints - 1; ++i)
        EXPECT_NEAR (levels[static_cast<size_t> (i)], i / 159.0, 1.0e-5) << "i " << i;
    // Phase 1 is read as phase 0, so the ramp ends on exactly 0 and not close to 1.
    EXPECT_EQ (levels[curvePoints - 1], 0.0f);
}

TEST (LiveStateCurve, NoTableIsFlat)
{
    for (const float level : sampleCurve (nullptr, velmora::curveTableMask))
        EXPECT_EQ (level, 1.0f);
}

// The twelve keys in order, with their types and sizes; returns the object's properties.
const juce::NamedValueSet& expectShape (const juce::var& state)
{
    static const juce::NamedValueSet none;
    const auto* object = state.getDynamicObject();
    EXPECT_NE (object, nullptr);
    if (object == nullptr)
        return none;

    const auto& properties = object->getProperties();
    const char* keys[] { "phase", "gain", "curve", "wlo", "whi", "sc", "barQuarters", "det", "thr", "trig", "pattern", "edited", "bpm" };
    EXPECT_EQ (properties.size(), 13);
    for (int i = 0; i < std::min (13, properties.size()); ++i)
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);

    EXPECT_TRUE (properties["sc"].isBool());
    EXPECT_TRUE (properties["trig"].isInt());
    EXPECT_TRUE (properties["pattern"].isInt());
    EXPECT_TRUE (properties["edited"].isInt());
    expectWidenedFloat (properties["phase"]);
    expectWidenedFloat (properties["gain"]);
    expectWidenedFloat (properties["barQuarters"]);
    expectWidenedFloat (properties["bpm"]);
    expectWidenedFloat (properties["det"]);
    expectWidenedFloat (properties["thr"]);
    for (const auto& [key, size] : { std::pair { "curve", curvePoints }, { "wlo", 128 }, { "whi", 128 } })
    {
        const auto& values = properties[key];
        EXPECT_TRUE (values.isArray()) << key;
        EXPECT_EQ (values.size(), size) << key;
        for (const auto& v : *values.getArray())
            expectWidenedFloat (v);
    }
    return properties;
}

TEST (LiveState, BeforeAnyAudioCarriesTheInitialValues)
{
    VelmoraAudioProcessor processor;
    const auto state = velmora::LiveState::build (processor);
    const auto& p = expectShape (state);

    EXPECT_EQ (static_cast<double> (p["phase"]), 0.0);
    EXPECT_EQ (static_cast<double> (p["gain"]), 1.0);
    EXPECT_FALSE (static_cast<bool> (p["sc"]));
    EXPECT_EQ (static_cast<double> (p["barQuarters"]), 4.0);
    EXPECT_EQ (static_cast<double> (p["bpm"]), 120.0);
    EXPECT_EQ (static_cast<double> (p["det"]), 0.0);
    EXPECT_EQ (static_cast<double> (p["thr"]), 0.0);
    EXPECT_EQ (static_cast<int> (p["trig"]), 0);
    for (const char* band : { "wlo", "whi" })
        for (const auto& v : *p[band].getArray())
            EXPECT_EQ (static_cast<double> (v), 0.0) << band;

    // The curve of the shape selected at construction, the first stock shape.
    const auto expected = sampleCurve (processor.getStockTables()[0].data(), velmora::curveTableMask);
    for (int i = 0; i < curvePoints; ++i)
        EXPECT_EQ (static_cast<double> (p["curve"][i]), static_cast<double> (expected[static_cast<size_t> (i)]));
    EXPECT_EQ (static_cast<double> (p["curve"][159]), static_cast<double> (p["curve"][0]));
}

TEST (LiveState, AfterAudioReportsWhatTheProcessorPublished)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.setLayout (Set::stereo(), Set::stereo()));
    h.set ("curve", 3.0f);
    h.set ("band", 0.5f);
    h.transport.playing = true;
    h.transport.numerator = 7;
    h.transport.denominator = 8;
    h.transport.bpm = 96.5;
    auto& capture = h.processor.getShaper().getLiveCapture();
    capture.captureEnabled = true;
    h.prepare (48000.0, 512);
    h.render (30000, { velmora::test::noise (0.5f), velmora::test::noise (0.1f, 7) });

    const auto state = velmora::LiveState::build (h.processor);
    const auto& p = expectShape (state);

    EXPECT_EQ (static_cast<double> (p["phase"]), static_cast<double> (capture.publishedPhase.load()));
    EXPECT_EQ (static_cast<double> (p["gain"]), static_cast<double> (capture.publishedGain.load()));
    EXPECT_GT (static_cast<double> (p["phase"]), 0.0);
    EXPECT_LT (static_cast<double> (p["gain"]), 1.0);
    EXPECT_TRUE (static_cast<bool> (p["sc"]));
    EXPECT_EQ (static_cast<double> (p["barQuarters"]), 3.5);
    EXPECT_EQ (static_cast<double> (p["bpm"]), 96.5);

    int lit = 0;
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (static_cast<double> (p["wlo"][i]), static_cast<double> (capture.lowBins[static_cast<size_t> (i)].load()));
        EXPECT_EQ (static_cast<double> (p["whi"][i]), static_cast<double> (capture.highBins[static_cast<size_t> (i)].load()));
        lit += static_cast<double> (p["wlo"][i]) > 0.0 ? 1 : 0;
    }
    EXPECT_GT (lit, 64) << "a played cycle fills the picture";

    const auto expected = sampleCurve (h.processor.getStockTables()[3].data(), velmora::curveTableMask);
    for (int i = 0; i < curvePoints; ++i)
        EXPECT_EQ (static_cast<double> (p["curve"][i]), static_cast<double> (expected[static_cast<size_t> (i)]));
}

// The detector's meter: the loudest detector level and the triggers since the last snapshot
// (each block counted once), and the threshold in force, in every trigger mode.
TEST (LiveState, DetectorMeterCountsEachBlockOnce)
{
    struct Case
    {
        const char* what;
        float trigger;
        RenderInputs inputs;
        float det;
        int trig;
        bool threshold; // AUDIO mode compares with one
    };
    // Three clicks of 0.5 a second apart; in MIDI mode two of the three notes are in range.
    const auto clicks = [] (int channel, int64_t n) { return n % 48000 < 4 ? (channel == 0 ? 0.5f : -0.25f) : 0.0f; };
    // Each click lasts four samples, and three seconds hold the ones at 0, 48000 and 96000. The
    // level expected is 0.5, the louder channel, not a mean with the 0.25 of the other. With
    // notehigh at 40, notes 36 and 38 count and 80 does not, which gives two triggers. The level
    // is reported in MIDI and SYNC mode too, where the clicks trigger nothing.
    const Case cases[] {
        { "AUDIO", 2.0f, { clicks }, 0.5f, 3, true },
        { "MIDI, notes out of range ignored", 1.0f,
          { clicks, {}, { noteOnAt (100, 90, 1, 36), noteOnAt (48100, 90, 1, 80), noteOnAt (96100, 90, 1, 38) } }, 0.5f, 2, false },
        { "SYNC", 0.0f, { clicks }, 0.5f, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so no level or trigger count is carried over from the
        // mode before.
        ProcessorHarness h;
        h.set ("trigger", c.trigger);
        h.set ("notehigh", 40.0f);
        h.processor.getShaper().getLiveCapture().captureEnabled = true;
        h.prepare (48000.0, 512);
        h.render (3 * 48000, c.inputs);

        const auto first = velmora::LiveState::build (h.processor);
        EXPECT_EQ (static_cast<double> (first["det"]), static_cast<double> (c.det));
        EXPECT_EQ (static_cast<int> (first["trig"]), c.trig);
        const auto threshold = static_cast<double> (first["thr"]);
        if (c.threshold)
        {
            const auto& triggers = h.processor.getShaper().getTriggers();
            EXPECT_EQ (threshold, static_cast<double> (triggers.threshold()));
            // The last click ends at sample 96004 of 144000, which leaves almost a second of
            // silence for the threshold to come down.
            EXPECT_EQ (threshold, static_cast<double> (0.02f)) << "long after the last click: the floor";
        }
        else
        {
            EXPECT_EQ (threshold, 0.0);
        }

        // Building a snapshot takes the level and the trigger count with it. With no audio
        // rendered in between, a second one must find both at zero, so two readers would share the
        // triggers between them.
        const auto again = velmora::LiveState::build (h.processor);
        EXPECT_EQ (static_cast<double> (again["det"]), 0.0) << "taken by the first snapshot";
        EXPECT_EQ (static_cast<int> (again["trig"]), 0) << "taken by the first snapshot";
    }
}
} // namespace
