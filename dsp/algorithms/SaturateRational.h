#pragma once

#include <cmath>

/** Rational soft saturation: odd, slope 1 at 0, tending to +1 or -1 for large magnitudes.
    v (l^2 + 3l + 6) / (l^3 + 3l^2 + 6l + 12) with v = 2x and l = |v|, all in single precision. */
inline float saturateRational (float x) noexcept
{
    const float v = x + x;
    const float l = std::abs (v);
    const float d = (l + 3.0f) * l + 6.0f;
    return v * d / (d * l + 12.0f);
}
