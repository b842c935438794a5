#include "engine/dsp/GainStage.h"

#include "engine/dsp/OnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora
{
namespace
{
    float onePoleCoeff (double seconds, double sampleRate) noexcept
    {
        return static_cast<float> (onePoleCoefficient (seconds, sampleRate));
    }

    // The ratio at which 1 + 0.55 tanh(20 log10(r) / 9) reaches 1.3.
    double ceilingRatio() noexcept
    {
        return std::pow (10.0, 9.0 * std::atanh (0.3 / 0.55) / 20.0);
    }

    struct LevelFactorTable
    {
        std::array<float, GainStage::levelFactorTableSize + 2> values {};

        LevelFactorTable() noexcept
        {
            const double top = std::sqrt (ceilingRatio());
            for (size_t i = 0; i < values.size(); ++i)
            {
                const double s = top * static_cast<double> (i) / GainStage::levelFactorTableSize;
                values[i] = static_cast<float> (GainStage::levelFactorFormula (s * s));
            }
        }
    };

    const float* levelFactorValues() noexcept
    {
        static const LevelFactorTable table;
        return table.values.data();
    }
} // namespace

const float GainStage::levelFactorCeilingRatio = static_cast<float> (ceilingRatio());
const double GainStage::levelFactorTableScale = levelFactorTableSize / std::sqrt (ceilingRatio());

GainStage::GainStage() noexcept : levelFactorTable (levelFactorValues()) {}

void GainStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    smoothAmount = std::clamp (smoothAmount, 0.0f, 1.0f);
    computeSmoothingCoeff();
    smoothedGain = 1.0f;

    fastAttackCoeff = onePoleCoeff (0.0008, sampleRate);
    fastReleaseCoeff = onePoleCoeff (0.025, sampleRate);
    factorFallCoeff = onePoleCoeff (0.060, sampleRate);
    factorSlowFallCoeff = onePoleCoeff (0.420, sampleRate);
    slowAttackCoeff = onePoleCoeff (0.5, sampleRate);
    slowReleaseCoeff = onePoleCoeff (2.0, sampleRate);

    levelFast = 0.0f;
    levelSlow = 0.0f;
    levelFactor = 1.0f;

    crossoverHz = 250.0f;
    crossoverCoeff = static_cast<float> (onePoleCoefficientAt (crossoverHz, sampleRate));
    lowpassState[0] = lowpassState[1] = 0.0f;
}

void GainStage::computeSmoothingCoeff() noexcept
{
    // Every block asks; the exponential is worked out only when its inputs have moved.
    if (smoothAmount == smoothingCoeffAmount && sampleRate == smoothingCoeffRate)
        return;
    smoothingCoeffAmount = smoothAmount;
    smoothingCoeffRate = sampleRate;

    // A time constant from 0.4 ms (smooth 0) to 22 ms (smooth 1).
    const double seconds = 0.0004 + static_cast<double> (smoothAmount) * (0.022 - 0.0004);
    gainSmoothingCoeff = onePoleCoefficient (seconds, sampleRate);
}

void GainStage::setAmounts (float mix, float depth, float smooth, bool stepGateCurve) noexcept
{
    mixAmount = std::clamp (mix, 0.0f, 1.0f);
    depthAmount = std::clamp (depth, 0.0f, 1.0f);
    // A square gate needs some smoothing, or every tower edge clicks.
    smoothAmount = std::clamp (stepGateCurve ? std::max (0.12f, smooth) : smooth, 0.0f, 1.0f);
    computeSmoothingCoeff();
}

void GainStage::setBand (float band) noexcept
{
    const float b = std::clamp (band, 0.0f, 1.0f);
    highShare = 1.0f - b;
    // The power is worked out only when the control has moved.
    if (b != crossoverBand)
    {
        crossoverBand = b;
        bandFrequency = 60.0f * std::pow (16.666666f, b);
    }
    const float fc = bandFrequency;
    if (std::abs (fc - crossoverHz) > 0.5f)
    {
        crossoverCoeff = static_cast<float> (onePoleCoefficientAt (fc, sampleRate));
        crossoverHz = fc;
    }
}

void GainStage::applyWholeGains (float* const* channels, const float* const* sources, int numChannels,
                                 const float* gains, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (channels[c], sources[c], gains, numSamples);
}
} // namespace velmora
