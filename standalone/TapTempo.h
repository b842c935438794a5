#pragma once

#include <optional>

namespace velmora
{
// The tempo of taps on the strip's TAP button: the mean interval of the last few taps. A
// pause of more than two seconds (or a clock running backwards) starts a new count.
class TapTempo
{
public:
    static constexpr int maxTaps = 8;
    static constexpr double maxGapMs = 2000.0;

    // A tap at timeMs (any steady clock); the tempo once two taps make an interval, within
    // the transport's range.
    std::optional<double> tap (double timeMs) noexcept;

private:
    double times[maxTaps] {};
    int count = 0;
};
} // namespace velmora
