/*
 * Turns the start of the block being rendered into host-style timing, deriving the musical and
 * clock positions from one sample count so they agree.
 */
#include "tools/TransportPlayHead.h"

#include <cmath>

namespace velmora::render
{
TransportPlayHead::TransportPlayHead (const Transport& t, double rate)
    : transport (t), sampleRate (rate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TransportPlayHead::getPosition() const
{
    const double samplesPerQuarter = transport.samplesPerQuarter (sampleRate);
    const double samples = transport.startPpq * samplesPerQuarter
                         + (transport.playing ? static_cast<double> (blockStart) : 0.0);
    const double ppq = samples / samplesPerQuarter;
    const double barQuarters = transport.barQuarters();
    // Floor rather than truncation, so positions before zero fall in the bar that contains them:
    // in 4/4, ppq 9.5 gives bar 2 starting at 8, and ppq -1 gives bar -1 starting at -4.
    const double bar = std::floor (ppq / barQuarters);

    PositionInfo info;
    info.setBpm (transport.bpm);
    info.setTimeSignature (TimeSignature { transport.numerator, transport.denominator });
    info.setIsPlaying (transport.playing);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (bar * barQuarters);
    info.setBarCount (static_cast<juce::int64> (bar));
    info.setTimeInSamples (static_cast<juce::int64> (std::llround (samples)));
    info.setTimeInSeconds (samples / sampleRate);
    return info;
}
} // namespace velmora::render
