#pragma once

#include <array>

namespace velmora
{
// What the detector listens to: the whole band, or only the lows (a kick) or the highs (a
// snare, hats). Each band is a 4th-order Butterworth filter, two cascaded biquads at 24 dB
// per octave, steep enough that in a full drum loop the other instrument stays below the
// detector's threshold. The coefficients are worked out when the rate or the choice changes,
// never per sample.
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

    // The detector's two channels side by side (a mono detector fills both with its one):
    // each lane does exactly the scalar arithmetic, in half the instructions.
    using Pair = float __attribute__ ((vector_size (8)));

    // One biquad; a1 and a2 with the sign the recursion subtracts.
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    int band = full;
    double sampleRate = 44100.0;
    std::array<Section, 2> sections {};

    // Direct form I, the two sections chained: the last two inputs, outputs of the first
    // section (the second's inputs) and outputs of the second.
    Pair x1 {}, x2 {}, y1 {}, y2 {}, z1 {}, z2 {};

    void prepare (double newSampleRate) noexcept;

    // Block start: the "focus" choice. A new band starts from silence, so what the old one
    // held cannot fire the detector.
    void setBand (float focusChoice) noexcept;

    bool isActive() const noexcept { return band != full; }

    // A block of both channels through the filter (a mono detector gives its one channel as
    // both); the outputs may be the inputs.
    void process (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept;

    // Per sample: both channels through the filter.
    [[gnu::always_inline]] Pair filter (Pair x) noexcept
    {
        const Section& p = sections[0];
        const Section& q = sections[1];
        // Grouped so each recursion waits on one multiply and one subtraction only.
        const Pair y = ((p.b0 * x + p.b1 * x1) + (p.b2 * x2 - p.a2 * y2)) - p.a1 * y1;
        const Pair z = ((q.b0 * y + q.b1 * y1) + (q.b2 * y2 - q.a2 * z2)) - q.a1 * z1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        z2 = z1;
        z1 = z;
        return z;
    }

    void clear() noexcept;

private:
    void computeSections() noexcept;
};
} // namespace velmora
