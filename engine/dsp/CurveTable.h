#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace velmora
{
// A gain curve sampled at 2048 evenly spaced phases; entry k is the gain at phase k/2048.
// The size is a power of two so readers can wrap indices with a mask.
inline constexpr int curveTableSize = 2048;
inline constexpr int curveTableMask = curveTableSize - 1;
using CurveTable = std::array<float, curveTableSize>;

// The table's values at n positions within the cycle, each in [0, 1]: linearly interpolated
// and periodic (the last entry blends into the first, and 1 reads the same as 0). Every
// caller's position already lies within one cycle, so the whole part is never taken off:
// that saves two floors per sample, with identical results. Loops of a fixed length, which
// the compiler works through several positions at a time (all but the table reads
// themselves). The table (mask + 1 entries, a power of two) must exist.
template <std::size_t n>
[[gnu::always_inline]] inline void readCurve (const float* table, const float* positions, float* values,
                                              int mask = curveTableMask) noexcept
{
    const auto size = static_cast<float> (mask + 1);
    int first[n], second[n];
    float fraction[n], a[n], b[n];
    for (std::size_t j = 0; j < n; ++j)
    {
        const float u = positions[j] * size;
        const int whole = static_cast<int> (u);
        first[j] = whole & mask;
        second[j] = (first[j] + 1) & mask;
        fraction[j] = u - static_cast<float> (whole);
    }
    for (std::size_t j = 0; j < n; ++j)
    {
        a[j] = table[first[j]];
        b[j] = table[second[j]];
    }
    for (std::size_t j = 0; j < n; ++j)
        values[j] = a[j] + fraction[j] * (b[j] - a[j]);
}

// The table (mask + 1 entries) at count phases i / (count - 1) over one cycle, the last one
// back at phase 0: read as readCurve reads it, or with interpolate false the entry the phase
// falls in alone. Without a table the curve is flat at 1.
template <std::size_t count>
std::array<float, count> sampleCycle (const float* table, int mask, bool interpolate) noexcept
{
    std::array<float, count> levels;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float position = static_cast<float> (i) / static_cast<float> (count - 1);
        const float phase = position - std::floor (position);
        if (table == nullptr)
            levels[i] = 1.0f;
        else if (interpolate)
            readCurve<1> (table, &phase, &levels[i], mask);
        else
            levels[i] = table[static_cast<int> (static_cast<float> (mask + 1) * phase) & mask];
    }
    return levels;
}
} // namespace velmora
