#pragma once

// Small exact helpers for the per-sample loop. Audio makes comparisons like "is the level
// rising?" flip unpredictably, and a mispredicted branch costs more than the arithmetic
// around it, so the selects here never branch.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define VELMORA_HAS_SSE2 1
#else
 #define VELMORA_HAS_SSE2 0
#endif

namespace velmora
{
// x > y ? whenGreater : otherwise (false when either is NaN, as the comparison is).
inline float selectIfGreater (float x, float y, float whenGreater, float otherwise) noexcept
{
#if VELMORA_HAS_SSE2
    const __m128 mask = _mm_cmpgt_ss (_mm_set_ss (x), _mm_set_ss (y));
    return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (mask, _mm_set_ss (whenGreater)),
                                     _mm_andnot_ps (mask, _mm_set_ss (otherwise))));
#else
    return x > y ? whenGreater : otherwise;
#endif
}

// floor() for values well inside the int range: without SSE4.1 the library floor is a
// function call.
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
} // namespace velmora
