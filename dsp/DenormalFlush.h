#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Single-precision pi, as the filters pre-warp with it. */
inline constexpr float piFloat = juce::MathConstants<float>::pi;

/** Magnitude at or below which a recursive state is set to exactly 0 after each block. */
inline constexpr float denormalFlushThreshold = 1.0e-8f;

/** End-of-block flush of one recursive state: a value that has decayed to within the threshold
    becomes 0, and so does a NaN or infinity, so that one bad input cannot silence a state for good. */
inline void flushState (float& state) noexcept
{
    if (! (std::abs (state) > denormalFlushThreshold) || ! std::isfinite (state))
        state = 0.0f;
}
