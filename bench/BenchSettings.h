#pragma once

// What the in-process and the hosted benchmarks share, so that their figures compare: the
// transport, the signal, the block sizes, velmora's settings and the per-frame counter.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace velmora::bench
{
constexpr double sampleRate = 48000.0;

// A host's usual buffer, and the small one of a low-latency set-up, where whatever a plug-in
// or its wrapper does once per block weighs sixteen times as much per frame.
constexpr std::array<int, 2> blockSizes { 512, 32 };

// A host transport that plays at 120 bpm in 4/4 from the top.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (static_cast<double> (samples) * 2.0 / sampleRate);
        info.setTimeInSamples (samples);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
    void advance (int numSamples) { samples += numSamples; }

private:
    juce::int64 samples = 0;
};

// Noise with a kick-like burst every quarter note, so detectors and followers have work.
// Every channel gets it, main input and sidechain alike.
inline void fillSignal (juce::AudioBuffer<float>& buffer)
{
    juce::Random random { 7 };
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float burst = (i % 24000) < 2400 ? 0.9f : 0.1f;
            buffer.setSample (ch, i, burst * (random.nextFloat() * 2.0f - 1.0f));
        }
}

// One second of that signal, replayed block by block; every figure includes copying a block of
// it into the buffer the plug-in processes, the floor as well.
class SignalLoop
{
public:
    SignalLoop (int numChannels, int blockSizeToUse)
        : source (numChannels, 48000), block (numChannels, blockSizeToUse), blockSize (blockSizeToUse)
    {
        fillSignal (source);
    }

    juce::AudioBuffer<float>& next()
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);
        offset = (offset + blockSize) % (source.getNumSamples() - blockSize);
        return block;
    }

private:
    juce::AudioBuffer<float> source, block;
    int blockSize;
    int offset = 0;
};

// Time per stereo frame: wall time per block over frames per block, in nanoseconds (every
// benchmark runs on wall time, so the rate is taken over it).
inline void setFrameCounter (benchmark::State& state, int blockSize)
{
    state.counters["ns_per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A setting of velmora's, in the parameters' own units.
struct Setting
{
    const char* name;  // benchmark name
    const char* label; // row of the table
    float band = 1.0f;
    bool dynamic = false;
    bool audioTrigger = false; // AUDIO trigger, keyed by a stereo sidechain
    float lookaheadMs = 0.0f;
    bool capture = false; // the window's live picture; only the in-process benchmark can switch it
    int focus = 0;        // the detector's focus: 0 Full, 1 Lows, 2 Highs
    float cycle = 0.0f;   // the Cycle control: 0 the Rate control's, 1 1/128 ... 11 8 bars
    float rateHz = 0.0f;  // above 0: Rate Mode Hz at this speed
    bool gate = false;    // the first factory gate as the curve (Trance Gate 1/8's)
};

inline const juce::StringArray focusLabels { "Full", "Lows", "Highs" };

inline const std::array<Setting, 8> settings {
    Setting { "defaults", "defaults (SYNC 1/4, Classic)" },
    Setting { "band_half", "band 0.5", 0.5f },
    Setting { "dynamic", "dynamic", 1.0f, true },
    Setting { "audio_sidechain", "AUDIO trigger + sidechain", 1.0f, false, true },
    Setting { "audio_lows", "AUDIO trigger + sidechain, detector focus Lows", 1.0f, false, true, 0.0f, false, 1 },
    Setting { "lookahead_12ms", "lookahead 12 ms", 1.0f, false, false, 12.0f },
    Setting { "capture", "live capture", 1.0f, false, false, 0.0f, true },
    Setting { "worst_case", "worst case (all of the above)", 0.5f, true, true, 12.0f, true, 1 },
};

// The cycle's extremes, in-process only (a gate is set through the processor): each costs what
// the defaults do, as the cycle's length changes no per-sample work.
inline const std::array<Setting, 3> timeSettings {
    Setting { "cycle_1_128", "Cycle 1/128", 1.0f, false, false, 0.0f, false, 0, 1.0f },
    Setting { "gate_8_bars", "a gate over 8 bars (Cycle 8 Bars)", 1.0f, false, false, 0.0f, false, 0, 11.0f, 0.0f, true },
    Setting { "hz_100", "Rate Mode Hz at 100 Hz", 1.0f, false, false, 0.0f, false, 0, 0.0f, 100.0f },
};
} // namespace velmora::bench
