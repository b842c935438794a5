#include "tools/DemoLoop.h"

#include <cmath>

namespace velmora::render
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Fades the last few milliseconds of a note out, so the next one starts without a click.
    double tailFade (double t, double noteSeconds)
    {
        return std::clamp ((noteSeconds - t) / 0.008, 0.0, 1.0);
    }

    // A sine whose pitch falls from 160 Hz to 48 Hz in a few tens of milliseconds; the phase
    // is the integral of that pitch, so it needs no state.
    double kick (double t, double beatSeconds)
    {
        constexpr double startHz = 160.0, endHz = 48.0, sweep = 0.035;
        const double phase = twoPi * (endHz * t + (startHz - endHz) * sweep * (1.0 - std::exp (-t / sweep)));
        const double attack = std::min (1.0, t / 0.0005);
        return 0.8 * std::sin (phase) * attack * std::exp (-t / 0.2) * tailFade (t, beatSeconds);
    }

    // A plucked, saw-like tone: the first four harmonics, decaying.
    double bass (double t, double hz, double noteSeconds)
    {
        const double phase = twoPi * hz * t;
        const double tone = std::sin (phase) + std::sin (2.0 * phase) / 2.0 + std::sin (3.0 * phase) / 3.0
                          + std::sin (4.0 * phase) / 4.0;
        const double attack = std::min (1.0, t / 0.004);
        return 0.16 * tone * attack * std::exp (-t / 0.25) * tailFade (t, noteSeconds);
    }

    // The bass note of an eighth: per 4/4 bar a root (A1, A1, F1, G1) with a short figure over it.
    double bassHz (juce::int64 eighth)
    {
        constexpr int roots[] { 33, 33, 29, 31 };
        constexpr int figure[] { 0, 0, 12, 0, 7, 0, 12, 10 };
        const auto bar = ((eighth / 8) % 4 + 4) % 4;
        const auto step = (eighth % 8 + 8) % 8;
        return juce::MidiMessage::getMidiNoteInHertz (roots[bar] + figure[step]);
    }
} // namespace

DemoLoop renderDemoLoop (const Transport& transport, double seconds)
{
    const int numSamples = juce::roundToInt (seconds * demoSampleRate);
    DemoLoop demo { juce::AudioBuffer<float> (2, numSamples), juce::AudioBuffer<float> (1, numSamples) };

    const double samplesPerQuarter = transport.samplesPerQuarter (demoSampleRate);
    const double beatSeconds = 60.0 / transport.bpm;
    const double eighthSeconds = beatSeconds / 2.0;
    juce::Random noise (0x7e1);
    double previousNoise = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        const double ppq = transport.startPpq + n / samplesPerQuarter;
        const double beatTime = (ppq - std::floor (ppq)) * beatSeconds;
        const double eighths = ppq * 2.0;
        const auto eighth = static_cast<juce::int64> (std::floor (eighths));
        const double eighthTime = (eighths - std::floor (eighths)) * eighthSeconds;

        // Differenced white noise: the hats' brightness without a filter.
        const double white = noise.nextDouble() * 2.0 - 1.0;
        const double bright = 0.5 * (white - previousNoise);
        previousNoise = white;
        const bool offBeat = eighth % 2 != 0;
        const double hat = offBeat ? 0.22 * bright * std::exp (-eighthTime / 0.03) * tailFade (eighthTime, eighthSeconds) : 0.0;

        const double k = kick (beatTime, beatSeconds);
        const double centre = k + bass (eighthTime, bassHz (eighth), eighthSeconds);
        demo.kick.setSample (0, n, static_cast<float> (k));
        demo.mix.setSample (0, n, static_cast<float> (centre + 0.7 * hat));
        demo.mix.setSample (1, n, static_cast<float> (centre + hat));
    }

    // Peaks at -1 dBFS, the kick stem scaled alike so it matches the kick in the mix.
    if (const float peak = demo.mix.getMagnitude (0, numSamples); peak > 0.0f)
    {
        const float gain = juce::Decibels::decibelsToGain (-1.0f) / peak;
        demo.mix.applyGain (gain);
        demo.kick.applyGain (gain);
    }
    return demo;
}
} // namespace velmora::render
