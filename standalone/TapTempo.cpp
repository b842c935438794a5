#include "standalone/TapTempo.h"

#include "standalone/StandaloneTransport.h"

#include <cmath>

namespace velmora
{
std::optional<double> TapTempo::tap (double timeMs) noexcept
{
    if (! std::isfinite (timeMs))
        return std::nullopt;
    if (count > 0)
    {
        const double gap = timeMs - times[count - 1];
        if (gap > maxGapMs || gap < 0.0)
            count = 0;
        else if (gap == 0.0)
            return std::nullopt; // a bounced press adds no interval
    }
    if (count == maxTaps)
    {
        for (int i = 1; i < maxTaps; ++i)
            times[i - 1] = times[i];
        --count;
    }
    times[count++] = timeMs;
    if (count < 2)
        return std::nullopt;
    const double meanInterval = (times[count - 1] - times[0]) / (count - 1);
    return StandaloneTransport::clampBpm (60000.0 / meanInterval);
}
} // namespace velmora
