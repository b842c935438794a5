#pragma once

#include "engine/CurveTable.h"
#include "engine/LookaheadDelay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace velmora
{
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
    std::vector<float> gainBuffer;

    // The curve table the audio thread reads, also sampled by the editor's display.
    std::atomic<const float*> activeCurve { nullptr };
    int activeCurveIndex = 0;
    std::atomic<bool> sidechainConnected { false };

    double sampleRate = 44100.0;

    void prepare (double newSampleRate, int maximumBlockSize);

    // Block start: mix, depth and smoothing (floored for a step gate).
    void setAmounts (float mix, float depth, float smooth, bool stepGateCurve) noexcept;

    // Block start: the crossover follows the band control.
    void setBand (float band) noexcept;

    // Grows the gain buffer for a block longer than prepared (the only allocation).
    void ensureCapacity (int numSamples)
    {
        if (static_cast<int> (gainBuffer.size()) < numSamples)
            gainBuffer.resize (static_cast<size_t> (numSamples), 1.0f);
    }

    // Per sample: the fast and slow envelopes of the detector level.
    void followLevel (float k) noexcept
    {
        levelFast += (k - levelFast) * (k > levelFast ? fastAttackCoeff : fastReleaseCoeff);
        levelSlow += (levelFast - levelSlow) * (levelFast > levelSlow ? slowAttackCoeff : slowReleaseCoeff);
    }

    // Per sample: how much deeper (or shallower) to duck, from the detector level against
    // its own recent average: 9 dB above it gives 1 + 0.55 tanh(1).
    float levelFactorTarget() const noexcept
    {
        if (levelSlow <= 0.0001f)
            return 1.0f;
        const float r = std::max (levelFast / levelSlow, 0.0001f);
        const float f = 1.0f + 0.55f * std::tanh (20.0f * std::log10 (r) / 9.0f);
        return std::max (std::min (f, 1.3f), 0.35f);
    }

    // Per sample: the level factor rises fast and falls the slower the deeper it falls.
    void followLevelFactor (float f) noexcept
    {
        float coeff = fastAttackCoeff;
        if (f < levelFactor)
        {
            const float w = std::clamp (2.5f * (1.0f - f), 0.0f, 1.0f);
            coeff = factorFallCoeff + (factorSlowFallCoeff - factorFallCoeff) * w;
        }
        levelFactor += (f - levelFactor) * coeff;
    }

    // Per sample: the smoothed gain for curve value d.
    float nextGain (float d, float smoothingCoeff) noexcept
    {
        const float a = std::clamp (dynamicFactor * depthAmount, 0.0f, 1.0f);
        const float target = 1.0f - mixAmount * a * (1.0f - d);
        smoothedGain += smoothingCoeff * (target - smoothedGain);
        return smoothedGain;
    }

    // The gain the high band takes for a full-band gain g.
    float highBandGain (float g) const noexcept { return g + highShare * (1.0f - g); }

    bool wholeSignal() const noexcept { return highShare < 0.001f; }

    // Output step for one channel, in place, with the block's gains; through the lookahead
    // delay line while it is active.
    void applyToChannel (float* samples, int channel, int numSamples, LookaheadDelay& delay) noexcept;

private:
    void computeSmoothingCoeff() noexcept;
};
} // namespace velmora
