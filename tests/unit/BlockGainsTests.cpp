// A block's gains come from a step that is compiled twice on x86-64: for any processor and
// for processors with AVX2. Both must give the same bits, or a project would sound different
// on another machine.
#include "engine/dsp/BlockGains.h"
#include "engine/model/CurveLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace velmora;

// One render configuration. The mode goes to the clock and to the triggers, and capturing decides
// whether computeBlockGains is given a BlockCapture or a null pointer.
struct Setting
{
    const char* what;
    int mode;
    bool dynamic;
    bool capturing;
    float swing;
    float nudge;
};

// What two renders are compared on: the per-sample output of all blocks joined together, and the
// state left after the last block.
struct Result
{
    std::vector<float> gains;
    std::vector<unsigned char> bins;
    float levelFactor, smoothedGain;
    double pairPhase, oneShotPhase;
};

// Three seconds in blocks of uneven length (so chunks end short), noise with a burst every
// beat for the detector, a note every 9000 samples.
Result render (const Setting& setting, bool useAvx2)
{
    // Clock, triggers and stage are built anew for each render, so both runs of a setting start
    // from the same state and differ only in useAvx2.
    constexpr double rate = 48000.0;
    RhythmClock clock;
    Triggers triggers;
    GainStage stage;
    clock.prepare (rate, setting.mode, false);
    triggers.prepare (rate);
    triggers.updateMode (static_cast<float> (setting.mode));
    stage.prepare (rate);
    stage.setAmounts (1.0f, 0.9f, 0.2f, false);
    stage.setBand (1.0f);

    CurveTable curve;
    CurveLibrary::buildSmooth (CurveLibrary::getStockShapes()[1].nodes, curve);

    auto scratch = std::make_unique<BlockGainScratch>();
    scratch->useAvx2 = useAvx2;

    // The fixed seed gives both renders of a setting identical noise; without it their gains could
    // not be compared bit by bit.
    juce::Random random { 3 };
    Result result;
    // One round of the seven sizes is 4779 samples. The loop stops at the first block that reaches
    // 144000, so after 30 rounds (143370) it adds 512, 37, 1 and 100 and ends at 144020 samples.
    const int blockSizes[] { 512, 37, 1, 100, 16, 17, 4096 };
    double ppq = 0.25;
    for (int done = 0, b = 0; done < 3 * 48000; ++b)
    {
        const int n = blockSizes[b % 7];
        std::vector<float> left (static_cast<size_t> (n)), right (static_cast<size_t> (n));
        juce::MidiBuffer midi;
        for (int i = 0; i < n; ++i)
        {
            // The position counts from the start of the render, so bursts and notes fall on the
            // same samples however the blocks are cut. At 120 BPM a beat is 24000 samples, the
            // first 2000 of them loud.
            const int at = done + i;
            const float level = (at % 24000) < 2000 ? 0.9f : 0.05f;
            left[static_cast<size_t> (i)] = level * (random.nextFloat() * 2.0f - 1.0f);
            right[static_cast<size_t> (i)] = level * (random.nextFloat() * 2.0f - 1.0f);
            if (at % 9000 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (30 + at % 90)), i);
        }

        // Rate and transport are set before computeBlockGains gets the clock; ppq is still the
        // position of this block's first sample here.
        clock.setRate (2.0f, 0.0f, setting.swing, setting.nudge);
        clock.followTransport ({ 120.0, ppq, true, 4.0 }, false, setting.mode);
        std::vector<float> gains (static_cast<size_t> (n)), low (static_cast<size_t> (n)), high (static_cast<size_t> (n));
        std::vector<unsigned char> bins (static_cast<size_t> (n));
        const BlockGainInput input { left.data(), right.data(), n, curve.data(), setting.dynamic, midi };
        BlockCapture capture { left.data(), right.data(), bins.data(), low.data(), high.data(), 0.0f };
        computeBlockGains (input, { clock, triggers, stage }, *scratch,
                           { gains.data(), setting.capturing ? &capture : nullptr, nullptr });

        result.gains.insert (result.gains.end(), gains.begin(), gains.end());
        // Without capturing nothing writes to bins, so they are left out and both results stay
        // empty, which sameBits counts as equal.
        if (setting.capturing)
            result.bins.insert (result.bins.end(), bins.begin(), bins.end());
        done += n;
        // 120 BPM is 2 beats a second, so 512 samples move ppq by 512 * 2 / 48000, about 0.0213.
        ppq += n * 2.0 / rate;
    }
    result.levelFactor = stage.levelFactor;
    result.smoothedGain = stage.smoothedGain;
    result.pairPhase = clock.pairPhase;
    result.oneShotPhase = clock.oneShotPhase;
    return result;
}

template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    // Bytes are compared rather than values, so 0.0 and -0.0 differ and a NaN equals its own bit
    // pattern. The empty check keeps memcmp away from data(), which may be null for an empty
    // vector.
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0);
}

TEST (BlockGains, BothInstructionSetsGiveTheSameBits)
{
    // The wide render would need instructions this processor lacks, so the test is skipped rather
    // than failed.
    if (! BlockGainScratch::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";

    const Setting settings[] {
        { "sync, no swing", triggerSync, false, false, 0.0f, 0.0f },
        { "sync, swing and nudge, dynamic, capturing", triggerSync, true, true, 0.6f, -0.2f },
        { "midi, dynamic", triggerMidi, true, false, 0.0f, 0.1f },
        { "audio, dynamic, capturing", triggerAudio, true, true, 0.3f, 0.0f },
    };
    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.what);
        const auto wide = render (setting, true);
        const auto plain = render (setting, false);
        EXPECT_TRUE (sameBits (wide.gains, plain.gains));
        EXPECT_TRUE (sameBits (wide.bins, plain.bins));
        EXPECT_EQ (std::memcmp (&wide.levelFactor, &plain.levelFactor, sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (&wide.smoothedGain, &plain.smoothedGain, sizeof (float)), 0);
        // The phases are compared as values, but without a tolerance: a difference in the last bit
        // still fails.
        EXPECT_EQ (wide.pairPhase, plain.pairPhase);
        EXPECT_EQ (wide.oneShotPhase, plain.oneShotPhase);
        // The render ducks, so the comparison covers real work.
        EXPECT_LT (*std::min_element (wide.gains.begin(), wide.gains.end()), 0.5f);
    }
}
} // namespace
