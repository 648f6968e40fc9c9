#pragma once

#include <xmmintrin.h>

/** a > b ? ifGreater : otherwise, as a bit mask rather than a branch: in a recursion whose two
    sides alternate with the signal, a branch would be mispredicted at every turn. NaN in a or b
    gives otherwise, as the comparison does. */
inline float selectIfGreater (float a, float b, float ifGreater, float otherwise) noexcept
{
    // Broadcasts rather than _mm_set_ss, whose zeroed upper lanes cost round trips through integer
    // registers on the recursion's path; only lane 0 is used.
    const __m128 mask = _mm_cmpgt_ss (_mm_set1_ps (a), _mm_set1_ps (b));
    return _mm_cvtss_f32 (
        _mm_or_ps (_mm_and_ps (mask, _mm_set1_ps (ifGreater)), _mm_andnot_ps (mask, _mm_set1_ps (otherwise))));
}
