#include "standalone/StandaloneTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora
{
namespace
{
    // Slack for a position that lands a rounding error short of a beat or bar line.
    constexpr double lineSlack = 1.0e-9;

    const juce::Identifier bpmKey { "transportBpm" }, numeratorKey { "transportNumerator" },
        denominatorKey { "transportDenominator" }, playingKey { "transportPlaying" };

    // A settings value read as a number only when all of it is one.
    bool readNumber (const juce::PropertySet& settings, const juce::Identifier& key, double& value)
    {
        const auto text = settings.getValue (key.toString()).trim();
        if (text.isEmpty())
            return false;
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        const double parsed = std::strtod (utf8.c_str(), &end);
        if (end != utf8.c_str() + utf8.size() || ! std::isfinite (parsed))
            return false;
        value = parsed;
        return true;
    }

    int toInt (double value) noexcept
    {
        return static_cast<int> (std::clamp (std::round (value), -1.0e6, 1.0e6));
    }
} // namespace

double StandaloneTransport::clampBpm (double bpm) noexcept
{
    return std::isnan (bpm) ? defaultBpm : std::clamp (bpm, minBpm, maxBpm);
}

int StandaloneTransport::clampNumerator (int numerator) noexcept
{
    return std::clamp (numerator, 1, maxNumerator);
}

int StandaloneTransport::clampDenominator (int denominator) noexcept
{
    const bool powerOfTwo = denominator > 0 && (denominator & (denominator - 1)) == 0;
    return powerOfTwo && denominator <= maxDenominator ? denominator : 4;
}

double StandaloneTransport::barQuarters (int numerator, int denominator) noexcept
{
    return 4.0 * clampNumerator (numerator) / clampDenominator (denominator);
}

double StandaloneTransport::barStartOf (double ppq, int numerator, int denominator) noexcept
{
    const double bar = barQuarters (numerator, denominator);
    return std::floor ((ppq + lineSlack) / bar) * bar;
}

juce::String StandaloneTransport::barBeatText (double ppq, int numerator, int denominator)
{
    const int beats = clampNumerator (numerator);
    const double bar = barQuarters (numerator, denominator);
    const double beatQuarters = bar / beats;
    const double position = std::max (0.0, ppq);
    const double barIndex = std::floor ((position + lineSlack) / bar);
    const double inBar = std::max (0.0, position - barIndex * bar);
    const int beat = std::min (beats - 1, static_cast<int> (std::floor ((inBar + lineSlack) / beatQuarters)));
    return juce::String (static_cast<juce::int64> (barIndex) + 1) + ":" + juce::String (beat + 1);
}

void StandaloneTransport::setBpm (double bpm) noexcept
{
    bpmSetting.store (clampBpm (bpm), std::memory_order_relaxed);
}

void StandaloneTransport::setMetre (int numerator, int denominator) noexcept
{
    numeratorSetting.store (clampNumerator (numerator), std::memory_order_relaxed);
    denominatorSetting.store (clampDenominator (denominator), std::memory_order_relaxed);
}

void StandaloneTransport::setPlaying (bool shouldPlay) noexcept
{
    playingSetting.store (shouldPlay, std::memory_order_relaxed);
}

void StandaloneTransport::locate (double ppq) noexcept
{
    locateRequest.store (std::isfinite (ppq) ? std::max (0.0, ppq) : 0.0, std::memory_order_release);
}

double StandaloneTransport::getPpqPosition() const noexcept
{
    const double requested = locateRequest.load (std::memory_order_acquire);
    return requested >= 0.0 ? requested : publishedPpq.load (std::memory_order_relaxed);
}

void StandaloneTransport::restoreFrom (const juce::PropertySet& settings) noexcept
{
    double value = 0.0;
    if (readNumber (settings, bpmKey, value))
        setBpm (value);
    int numerator = getNumerator(), denominator = getDenominator();
    if (readNumber (settings, numeratorKey, value))
        numerator = clampNumerator (toInt (value));
    if (readNumber (settings, denominatorKey, value))
        denominator = clampDenominator (toInt (value));
    setMetre (numerator, denominator);
    if (readNumber (settings, playingKey, value))
        setPlaying (value != 0.0);
}

void StandaloneTransport::storeIn (juce::PropertySet& settings) const
{
    settings.setValue (bpmKey.toString(), getBpm());
    settings.setValue (numeratorKey.toString(), getNumerator());
    settings.setValue (denominatorKey.toString(), getDenominator());
    settings.setValue (playingKey.toString(), isPlaying() ? 1 : 0);
}

void StandaloneTransport::prepare (double sampleRate) noexcept
{
    if (sampleRate > 0.0 && std::isfinite (sampleRate))
        block.sampleRate = sampleRate;
    takeSettings();
}

void StandaloneTransport::advance (int numSamples) noexcept
{
    if (block.playing && numSamples > 0)
    {
        block.ppq += numSamples * block.bpm / (60.0 * block.sampleRate);
        block.samples += numSamples;
    }
    takeSettings();
}

void StandaloneTransport::takeSettings() noexcept
{
    block.bpm = bpmSetting.load (std::memory_order_relaxed);
    block.numerator = numeratorSetting.load (std::memory_order_relaxed);
    block.denominator = denominatorSetting.load (std::memory_order_relaxed);
    block.playing = playingSetting.load (std::memory_order_relaxed);
    double requested = locateRequest.load (std::memory_order_acquire);
    if (requested >= 0.0)
    {
        block.ppq = requested;
        // The timeline's time at that position, at this tempo.
        block.samples = static_cast<std::int64_t> (std::llround (requested * 60.0 / block.bpm * block.sampleRate));
    }
    publishedPpq.store (block.ppq, std::memory_order_relaxed);
    // Cleared only once the new position is published, so the readout never shows the old
    // one; a newer request made meanwhile stays for the next block.
    if (requested >= 0.0)
        locateRequest.compare_exchange_strong (requested, noRequest, std::memory_order_acq_rel);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneTransport::getPosition() const
{
    PositionInfo info;
    info.setBpm (block.bpm);
    info.setTimeSignature (TimeSignature { block.numerator, block.denominator });
    info.setPpqPosition (block.ppq);
    const double barStart = barStartOf (block.ppq, block.numerator, block.denominator);
    info.setPpqPositionOfLastBarStart (barStart);
    info.setBarCount (static_cast<juce::int64> (std::llround (barStart / barQuarters (block.numerator, block.denominator))));
    info.setIsPlaying (block.playing);
    info.setTimeInSamples (block.samples);
    info.setTimeInSeconds (static_cast<double> (block.samples) / block.sampleRate);
    return info;
}
} // namespace velmora
