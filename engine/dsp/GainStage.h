#pragma once

#include "engine/dsp/CurveTable.h"
#include "engine/dsp/OnePole.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velmora
{
// std::clamp for the per-sample loop: min and max compile to single instructions, where
// std::clamp may branch, and these values cross their limits unpredictably with the music.
inline float clampTo (float x, float low, float high) noexcept { return std::min (std::max (x, low), high); }
inline float clampUnit (float x) noexcept { return clampTo (x, 0.0f, 1.0f); }

// The gain the high band takes for a full-band gain g, when the highs are spared highShare
// of the duck.
inline float highBandGain (float g, float highShare) noexcept { return g + highShare * (1.0f - g); }

// Plain values only, so a block can run on a copy held in registers.
// Turns the curve into a per-sample gain (depth, dynamic factor, mix, smoothing) and applies
// it to the main channels, split at a crossover so the highs take only a share of the duck.
struct GainStage
{
    float mixAmount = 1.0f;
    float depthAmount = 1.0f;
    float smoothAmount = 0.2f;
    double gainSmoothingCoeff = 0.2;
    float smoothedGain = 1.0f;
    float dynamicFactor = 1.0f;
    float levelFast = 0.0f;
    float levelSlow = 0.0f;
    float levelFactor = 1.0f;

    // One-pole coefficients of the level followers and the dynamic factor.
    float fastAttackCoeff = 0.0f;     // 0.8 ms
    float fastReleaseCoeff = 0.0f;    // 25 ms
    float factorFallCoeff = 0.0f;     // 60 ms
    float factorSlowFallCoeff = 0.0f; // 420 ms
    float slowAttackCoeff = 0.0f;     // 500 ms
    float slowReleaseCoeff = 0.0f;    // 2 s

    float crossoverHz = -1.0f;
    float crossoverCoeff = 0.0f;
    float lowpassState[2] { 0.0f, 0.0f };
    float highShare = 0.0f;           // F = 1 - band: how much of the duck the highs are spared

    double sampleRate = 44100.0;

    GainStage() noexcept;

    void prepare (double newSampleRate);

    // Block start: mix, depth and smoothing (floored for a step gate).
    void setAmounts (float mix, float depth, float smooth, bool stepGateCurve) noexcept;

    // Block start: the crossover follows the band control.
    void setBand (float band) noexcept;

    // Per sample: the fast and slow envelopes of the detector level, each moving towards its
    // input with the attack coefficient when the input is above it, else the release one.
    // Attack coefficients are the larger, so for a step d the right product is always
    // max(d * attack, d * release): the same value as choosing, without a branch that audio
    // would make unpredictable.
    void followLevel (float k) noexcept
    {
        const float fastStep = k - levelFast;
        levelFast += std::max (fastStep * fastAttackCoeff, fastStep * fastReleaseCoeff);
        const float slowStep = levelFast - levelSlow;
        levelSlow += std::max (slowStep * slowAttackCoeff, slowStep * slowReleaseCoeff);
    }

    // Per sample: how much deeper (or shallower) to duck, from the detector level against
    // its own recent average: 1 + 0.55 tanh(20 log10(r) / 9) for the ratio r of the fast to
    // the slow envelope, within [0.35, 1.3]: the ceiling takes over from about 5.5 dB above
    // the average (9 dB would give 1 + 0.55 tanh(1), about 1.42).
    // A log and a tanh per sample would cost more than everything else together, so the
    // curve is read from a table over sqrt(r), where it is smooth enough for linear
    // interpolation to stay within float rounding of the formula. It reaches 1.3 at
    // r = levelFactorCeilingRatio and stays there.
    // For the current envelope values; a block reads its targets with levelFactorTargets.
    float levelFactorTarget() const noexcept
    {
        float target = 1.0f, fall = 0.0f;
        levelFactorTargets<1> (&levelFast, &levelSlow, &target, &fall);
        return target;
    }

    // The level factor formula itself, in double precision; the table is built from it.
    static double levelFactorFormula (double r) noexcept
    {
        const double f = 1.0 + 0.55 * std::tanh (20.0 * std::log10 (std::max (r, 0.0001)) / 9.0);
        return std::max (std::min (f, 1.3), 0.35);
    }

    static constexpr int levelFactorTableSize = 4096;
    static const float levelFactorCeilingRatio;
    static const double levelFactorTableScale;

    // Per sample: the level factor rises fast (0.8 ms) and falls the slower the deeper it
    // falls (60 ms near 1, 420 ms from 0.6 down); the rise coefficient is the larger, as above.
    void followLevelFactor (float f) noexcept { followLevelFactor (f, levelFactorFallCoeff (f)); }

    // n samples' level factor targets (see levelFactorTarget) and fall coefficients from their
    // envelope values, in three loops of a fixed length that the compiler works through several
    // samples at a time; only the table reads between them go one by one. The position and
    // the blend are in double, so the result stays within a float step of the formula. The
    // envelope values must be finite.
    template <std::size_t n>
    [[gnu::always_inline]] void levelFactorTargets (const float* fast, const float* slow, float* target, float* fall) const noexcept
    {
        double u[n];
        int index[n];
        float below[n], above[n];
        float fixed[n]; // the target of a quiet (1) or topped-out (1.3) sample; 0 for the rest

        // A quiet or topped-out sample reads the table at a harmless place, and its fixed
        // value replaces what it read.
        for (std::size_t j = 0; j < n; ++j)
        {
            const bool quiet = slow[j] <= 0.0001f;
            const float r = std::max (fast[j] / (quiet ? 1.0f : slow[j]), 0.0001f);
            fixed[j] = quiet ? 1.0f : (r >= levelFactorCeilingRatio ? 1.3f : 0.0f);
            u[j] = std::sqrt (static_cast<double> (fixed[j] > 0.0f ? 1.0f : r)) * levelFactorTableScale;
            index[j] = static_cast<int> (u[j]);
        }
        for (std::size_t j = 0; j < n; ++j)
        {
            below[j] = levelFactorTable[index[j]];
            above[j] = levelFactorTable[index[j] + 1];
        }
        for (std::size_t j = 0; j < n; ++j)
        {
            const double lower = below[j];
            const auto blended = static_cast<float> (lower + (u[j] - index[j]) * (static_cast<double> (above[j]) - lower));
            target[j] = fixed[j] > 0.0f ? fixed[j] : blended;
            fall[j] = levelFactorFallCoeff (target[j]);
        }
    }

    // The fall coefficient for target f, apart from the recurrence so a block's can be
    // computed in one pass.
    float levelFactorFallCoeff (float f) const noexcept
    {
        const float w = clampUnit (2.5f * (1.0f - f));
        return factorFallCoeff + (factorSlowFallCoeff - factorFallCoeff) * w;
    }

    void followLevelFactor (float f, float fallCoeff) noexcept
    {
        const float step = f - levelFactor;
        levelFactor += std::max (step * fastAttackCoeff, step * fallCoeff);
    }

    // Per sample: the smoothed gain for curve value d.
    float nextGain (float d, float smoothingCoeff) noexcept
    {
        const float a = clampUnit (dynamicFactor * depthAmount);
        const float target = 1.0f - mixAmount * a * (1.0f - d);
        smoothedGain += smoothingCoeff * (target - smoothedGain);
        return smoothedGain;
    }

    // The gain the high band takes for a full-band gain g.
    float highBandGain (float g) const noexcept { return velmora::highBandGain (g, highShare); }

    bool wholeSignal() const noexcept { return highShare < 0.001f; }

    // Output step of a split band, per sample and channel: the low part (a one-pole low-pass
    // of x, whose state is lowpass) takes the gain g, the rest the high-band gain h.
    static float splitBand (float x, float& lowpass, float coeff, float g, float h) noexcept
    {
        onePoleLowpass (lowpass, x, coeff);
        return (x - lowpass) * h + lowpass * g;
    }

    // Output step of the whole signal: each channel is its source (the input itself, or the
    // delayed input) times the block's gains.
    static void applyWholeGains (float* const* channels, const float* const* sources, int numChannels, const float* gains,
                                 int numSamples) noexcept;

private:
    void computeSmoothingCoeff() noexcept;

    // What the last smoothing coefficient and crossover frequency were worked out from.
    float smoothingCoeffAmount = -1.0f;
    double smoothingCoeffRate = 0.0;
    float crossoverBand = -1.0f;
    float bandFrequency = 0.0f;

    const float* levelFactorTable; // levelFactorTableSize + 1 entries over sqrt(r)
};
} // namespace velmora
