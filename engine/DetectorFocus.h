#pragma once

#include <array>

namespace velmora
{
// What the detector listens to: the whole band, or only the lows (a kick) or the highs (a
// snare, hats). Each band is a 4th-order Butterworth filter, two cascaded biquads at 24 dB
// per octave, steep enough that in a full drum loop the other instrument stays below the
// detector's threshold. Plain values only; the coefficients are worked out when the rate or
// the choice changes, never per sample.
struct DetectorFocus
{
    enum Band : int
    {
        full  = 0,
        lows  = 1, // low-pass at lowsHz
        highs = 2, // high-pass at highsHz
    };
    static constexpr double lowsHz = 150.0;
    static constexpr double highsHz = 2000.0;

    // One biquad in transposed direct form II; a1 and a2 with the sign the recursion subtracts.
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    static constexpr int numSections = 2;
    static constexpr int maxChannels = 2;

    int band = full;
    double sampleRate = 44100.0;
    std::array<Section, numSections> sections {};
    float state[maxChannels][numSections][2] {};

    void prepare (double newSampleRate) noexcept;

    // Block start: the "focus" choice. A new band starts from silence, so what the old one
    // held cannot fire the detector.
    void setBand (float focusChoice) noexcept;

    bool isActive() const noexcept { return band != full; }

    // One detector channel's block through the filter (out may be in).
    void process (const float* in, float* out, int channel, int numSamples) noexcept;

    void clear() noexcept;

private:
    void computeSections() noexcept;
};
} // namespace velmora
