#pragma once

#include "engine/FastMath.h"

#include <array>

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

    const float u = (x - floorOf (x)) * static_cast<float> (curveTableSize);
    const float whole = floorOf (u);
    const int i = static_cast<int> (whole) & curveTableMask;
    const int j = (i + 1) & curveTableMask;
    return table[i] + (u - whole) * (table[j] - table[i]);
}

// readCurve for a position the clock guarantees to lie in [0, 1]: there x - floor(x) is x
// (or 0 for x = 1, which lands on the same entry) and u is never negative, so the two
// floors become one truncation, with identical results.
inline float readCurveInCycle (const float* table, float x) noexcept
{
    if (table == nullptr)
        return 1.0f;

    const float u = x * static_cast<float> (curveTableSize);
    const int whole = static_cast<int> (u);
    const int i = whole & curveTableMask;
    const int j = (i + 1) & curveTableMask;
    return table[i] + (u - static_cast<float> (whole)) * (table[j] - table[i]);
}
} // namespace velmora
