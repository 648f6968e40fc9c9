#pragma once

#include <cmath>

/** Rational soft saturation: odd, slope 1 at 0, tending to +1 or -1 for large magnitudes.
    v (l^2 + 3l + 6) / (l^3 + 3l^2 + 6l + 12) with v = 2x and l = |v|, all in single precision.
    Past l = 1e9 the curve is +1 or -1 to float precision; there it is taken as such, since its
    cubic overflows from about 9e18 on and gives NaN. Not-a-number gives -1, as the hard clip does. */
inline float saturateRational (float x) noexcept
{
    constexpr float flatFrom = 1.0e9f;
    const float v = x + x;
    const float l = std::abs (v);

    if (! (l < flatFrom))
        return v > 0.0f ? 1.0f : -1.0f;

    const float d = (l + 3.0f) * l + 6.0f;
    return v * d / (d * l + 12.0f);
}
