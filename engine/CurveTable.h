#pragma once

#include <array>

namespace velmora
{
// A gain curve sampled at 2048 evenly spaced phases; entry k is the gain at phase k/2048.
// The size is a power of two so readers can wrap indices with a mask.
inline constexpr int curveTableSize = 2048;
inline constexpr int curveTableMask = curveTableSize - 1;
using CurveTable = std::array<float, curveTableSize>;

// floor() for values well inside the int range: without SSE4.1 the library floor is a
// function call, and these run several times per sample.
inline float floorOf (float x) noexcept
{
    const auto t = static_cast<float> (static_cast<int> (x));
    return t > x ? t - 1.0f : t;
}

inline double floorOf (double x) noexcept
{
    const auto t = static_cast<double> (static_cast<long long> (x));
    return t > x ? t - 1.0 : t;
}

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
} // namespace velmora
