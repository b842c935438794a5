#pragma once

#include <algorithm>
#include <array>

namespace velmora
{
// A gain curve sampled at 2048 evenly spaced phases; entry k is the gain at phase k/2048.
// The size is a power of two so readers can wrap indices with a mask.
inline constexpr int curveTableSize = 2048;
inline constexpr int curveTableMask = curveTableSize - 1;
using CurveTable = std::array<float, curveTableSize>;

// The table's value at position x within the cycle, x in [0, 1]: linearly interpolated and
// periodic (the last entry blends into the first, and x = 1 reads the same as x = 0). No
// table means no ducking. Every caller's position already lies within one cycle, so the
// whole part of x is never taken off: that saves two floors per sample, with identical
// results.
inline float readCurve (const float* table, float x) noexcept
{
    if (table == nullptr)
        return 1.0f;

    const float u = x * static_cast<float> (curveTableSize);
    const int whole = static_cast<int> (u);
    const int i = whole & curveTableMask;
    const int j = (i + 1) & curveTableMask;
    return table[i] + (u - static_cast<float> (whole)) * (table[j] - table[i]);
}
// readCurve for a run of positions, with the same arithmetic for each, in a form the compiler
// can work on several at once (all but the table reads themselves). The table must exist.
inline void readCurve (const float* table, const float* positions, float* values, int n) noexcept
{
    constexpr int piece = 16;
    int first[piece], second[piece];
    float fraction[piece], a[piece], b[piece];

    for (int start = 0; start < n; start += piece)
    {
        const int m = std::min (piece, n - start);
        for (int j = 0; j < m; ++j)
        {
            const float u = positions[start + j] * static_cast<float> (curveTableSize);
            const int whole = static_cast<int> (u);
            first[j] = whole & curveTableMask;
            second[j] = (first[j] + 1) & curveTableMask;
            fraction[j] = u - static_cast<float> (whole);
        }
        for (int j = 0; j < m; ++j)
        {
            a[j] = table[first[j]];
            b[j] = table[second[j]];
        }
        for (int j = 0; j < m; ++j)
            values[start + j] = a[j] + fraction[j] * (b[j] - a[j]);
    }
}
} // namespace velmora
