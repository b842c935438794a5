#pragma once

#include <array>
#include <cmath>

namespace velmora
{
// A gain curve sampled at 2048 evenly spaced phases; entry k is the gain at phase k/2048.
// The size is a power of two so readers can wrap indices with a mask.
inline constexpr int curveTableSize = 2048;
inline constexpr int curveTableMask = curveTableSize - 1;
using CurveTable = std::array<float, curveTableSize>;

// The table's value at cycle position x, linearly interpolated and periodic (the last
// entry blends into the first). No table means no ducking.
inline float readCurve (const float* table, float x) noexcept
{
    if (table == nullptr)
        return 1.0f;

    const float u = (x - std::floor (x)) * static_cast<float> (curveTableSize);
    const float whole = std::floor (u);
    const int i = static_cast<int> (whole) & curveTableMask;
    const int j = (i + 1) & curveTableMask;
    return table[i] + (u - whole) * (table[j] - table[i]);
}
} // namespace velmora
