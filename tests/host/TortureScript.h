#pragma once

// What hostile hosts do to a plug-in, as a replayable script: every choice comes from one
// seeded generator, so a failure's seed and case bring the same blocks back. Shared by the
// torture tests of the built VST3 and LV2 and of their windows.
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::test
{
// VELMORA_TORTURE_SCALE scales every count of the torture (blocks, sessions' length, window
// openings), e.g. 0.1 for a sanitizer build; 1 when unset.
inline double tortureScale()
{
    const auto* text = std::getenv ("VELMORA_TORTURE_SCALE");
    const double value = text != nullptr ? std::atof (text) : 1.0;
    return std::isfinite (value) && value > 0.0 ? std::clamp (value, 0.001, 100.0) : 1.0;
}

inline int scaled (int count)
{
    return std::max (1, static_cast<int> (std::lround (count * tortureScale())));
}

// VELMORA_TORTURE_SEED replays a failure; a fixed seed otherwise.
inline juce::int64 tortureSeed()
{
    const auto* text = std::getenv ("VELMORA_TORTURE_SEED");
    return text != nullptr ? static_cast<juce::int64> (std::atoll (text)) : 20261213;
}

inline constexpr double tortureRates[] { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };

// A host transport the script moves about: tempo, meter, loops, jumps, stop and start.
// Read on the audio thread only, by the plug-in's play head queries inside processBlock.
class ScriptedTransport final : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppq = 0.0;
    juce::int64 samples = 0;
    bool playing = true;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        const double barQuarters = 4.0 * numerator / denominator;
        info.setPpqPositionOfLastBarStart (std::floor (ppq / barQuarters) * barQuarters);
        info.setBarCount (static_cast<juce::int64> (std::floor (ppq / barQuarters)));
        info.setTimeInSamples (samples);
        info.setIsPlaying (playing);
        info.setIsLooping (looping);
        if (looping)
            info.setLoopPoints (LoopPoints { loopStart, loopEnd });
        return info;
    }

    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;
        samples += numSamples;
        ppq += static_cast<double> (numSamples) * bpm / 60.0 / sampleRate;
        if (looping && ppq >= loopEnd && loopEnd > loopStart)
            ppq = loopStart + std::fmod (ppq - loopStart, loopEnd - loopStart);
    }

    // Between two blocks: now and then a new tempo or meter, a jump back or far ahead, a
    // loop, stop or start.
    void disturb (juce::Random& random)
    {
        switch (random.nextInt (24))
        {
            case 0: bpm = 20.0 + random.nextDouble() * 980.0; break;
            case 1: bpm = random.nextBool() ? 20.0 : 999.0; break;
            case 2: numerator = 1 + random.nextInt (16); denominator = 1 << random.nextInt (6); break;
            case 3: ppq = std::max (0.0, ppq - random.nextDouble() * 64.0); samples = std::max<juce::int64> (0, samples - 100000); break;
            case 4: ppq += 1.0e6 * random.nextDouble(); samples += 1000000000; break;
            case 5: ppq = 0.0; samples = 0; break;
            case 6: playing = ! playing; break;
            case 7:
                looping = ! looping;
                loopStart = std::floor (ppq);
                loopEnd = loopStart + 0.25 + random.nextInt (8);
                break;
            case 8: ppq = -random.nextDouble() * 8.0; break; // a pre-roll before the song's start
            default: break;
        }
    }
};

// The parameters as a host automates them, normalised: each block every one is
// set, now to its ends, now jumping across the whole range, now at random.
inline float automatedValue (juce::Random& random, float previous)
{
    switch (random.nextInt (6))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return previous < 0.5f ? 1.0f : 0.0f;
        case 3: return previous;
        default: return random.nextFloat();
    }
}

// A block's input: silence, whispers, music-like levels, or hot (but finite) signals, with
// an occasional click for the transient detector.
inline void fillInput (juce::AudioBuffer<float>& buffer, int channels, int numSamples, juce::Random& random)
{
    static constexpr float levels[] { 0.0f, 1.0e-4f, 0.3f, 1.0f, 40.0f };
    for (int ch = 0; ch < channels; ++ch)
    {
        const float level = levels[random.nextInt (5)];
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            data[i] = level * (random.nextFloat() * 2.0f - 1.0f);
        if (numSamples > 0 && random.nextInt (8) == 0)
            data[random.nextInt (numSamples)] = 1.0f;
    }
}
} // namespace velmora::test
