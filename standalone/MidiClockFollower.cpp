#include "standalone/MidiClockFollower.h"

#include <cmath>

namespace velmora
{
void MidiClockFollower::setEnabled (bool shouldFollow) noexcept
{
    enabled.store (shouldFollow, std::memory_order_relaxed);
}

void MidiClockFollower::handle (const juce::MidiMessage& message, double timeSeconds) noexcept
{
    if (! isEnabled() || message.getRawDataSize() < 1)
        return;
    const auto status = message.getRawData()[0];

    if (status == 0xf8) // timing clock
    {
        if (! std::isfinite (timeSeconds))
            return;
        constexpr int size = ticksPerQuarter + 1;
        if (ticks > 0)
        {
            const double gap = timeSeconds - stamps[newest];
            if (gap <= 0.0 || gap > longestTickSeconds)
                restartAverage();
        }
        newest = (newest + 1) % size;
        stamps[newest] = timeSeconds;
        ticks = ticks < size ? ticks + 1 : size;
        if (ticks < 2)
            return;
        const int oldest = (newest - (ticks - 1) + size) % size;
        const double span = timeSeconds - stamps[oldest];
        const double bpm = 60.0 * (ticks - 1) / (ticksPerQuarter * span);
        transport.setBpm (std::round (StandaloneTransport::clampBpm (bpm) * 100.0) / 100.0);
    }
    else if (status == 0xfa) // start: from the top
    {
        restartAverage();
        transport.locate (0.0);
        transport.setPlaying (true);
    }
    else if (status == 0xfb) // continue: from where it stands
    {
        restartAverage();
        transport.setPlaying (true);
    }
    else if (status == 0xfc) // stop
    {
        transport.setPlaying (false);
    }
    else if (status == 0xf2 && message.getRawDataSize() >= 3) // song position pointer, in 16ths
    {
        const auto* data = message.getRawData();
        const int sixteenths = (data[1] & 0x7f) | ((data[2] & 0x7f) << 7);
        transport.locate (sixteenths * 0.25);
    }
}
} // namespace velmora
