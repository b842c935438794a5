#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

namespace velmora
{
// The Standalone app's own transport: the tempo, metre and play state the strip sets, and
// the song position it advances block by block, given to the processor as a host's play
// head would give it. Bars count from quarter note 0 in the current metre.
//
// Threads: the strip (message thread) and the MIDI clock follower (MIDI thread) set tempo,
// metre and play state and ask for a new position (atomics); each block reads them once, at
// its start, and the position moves on after it (audio thread, plain members); the strip
// reads the position back through atomics for its readout.
class StandaloneTransport final : public juce::AudioPlayHead
{
public:
    static constexpr double minBpm = 20.0, maxBpm = 300.0, defaultBpm = 120.0;
    static constexpr int maxNumerator = 16, maxDenominator = 16;

    // Any tempo becomes one in 20 to 300 bpm; not-a-number, the default.
    static double clampBpm (double bpm) noexcept;
    // 1 to 16 beats; a beat of a whole note to a 1/16, a power of two (otherwise 4).
    static int clampNumerator (int numerator) noexcept;
    static int clampDenominator (int denominator) noexcept;

    // The bar's length in quarter notes, where the bar holding ppq starts, and "bar:beat"
    // as the strip shows it (bar and beat counted from 1).
    static double barQuarters (int numerator, int denominator) noexcept;
    static double barStartOf (double ppq, int numerator, int denominator) noexcept;
    static juce::String barBeatText (double ppq, int numerator, int denominator);

    // Any thread but the audio thread.
    void setBpm (double bpm) noexcept;
    void setMetre (int numerator, int denominator) noexcept;
    void setPlaying (bool shouldPlay) noexcept;
    // The next block starts at quarter note ppq (0 or later; the latest request wins).
    void locate (double ppq) noexcept;
    void returnToStart() noexcept { locate (0.0); }
    double getBpm() const noexcept { return bpmSetting.load (std::memory_order_relaxed); }
    int getNumerator() const noexcept { return numeratorSetting.load (std::memory_order_relaxed); }
    int getDenominator() const noexcept { return denominatorSetting.load (std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return playingSetting.load (std::memory_order_relaxed); }
    // The song position where the next block starts (a requested position while it waits).
    double getPpqPosition() const noexcept;

    // The settings the app keeps between runs; missing or unreadable values keep their
    // defaults (120 bpm, 4/4, playing).
    void restoreFrom (const juce::PropertySet& settings) noexcept;
    void storeIn (juce::PropertySet& settings) const;

    // Audio thread: a new sample rate (the position stays where it is), and the block of
    // numSamples that was just processed; the next block's settings are taken then.
    void prepare (double sampleRate) noexcept;
    void advance (int numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    void takeSettings() noexcept;

    std::atomic<double> bpmSetting { defaultBpm };
    std::atomic<int> numeratorSetting { 4 }, denominatorSetting { 4 };
    std::atomic<bool> playingSetting { true };
    static constexpr double noRequest = -1.0;
    std::atomic<double> locateRequest { noRequest };

    // What the current block plays with, owned by the audio thread.
    struct Block
    {
        double sampleRate = 44100.0;
        double bpm = defaultBpm;
        int numerator = 4, denominator = 4;
        bool playing = true;
        double ppq = 0.0;
        std::int64_t samples = 0;
    };
    Block block;

    std::atomic<double> publishedPpq { 0.0 };
};
} // namespace velmora
