#pragma once

#include <cmath>

/** Samples of delay memory per channel: 6 s at 192 kHz, plus room for the loop seam's 1,000-sample
    blend. The same at every rate: synced times beyond 6 s keep all the memory holds (24 s at 48 kHz). */
inline constexpr int delayMemoryLength = 1152000 + 1001;

/** Samples of memory per channel of the modulation line: 30 ms at 192 kHz, plus one. */
inline constexpr int modulationMemoryLength = 5760 + 1;

/** Delay of the modulation line at rest; the oscillator swings it between 0 and twice this. */
inline constexpr double modulationCentreSeconds = 0.0075;

/** The rest delay in whole samples at a rate: an echo set to a whole number of samples is then read on
    whole samples by both lines, and keeps its highs at every rate. */
inline float modulationCentreSamples (double sampleRate) noexcept
{
    return (float) std::round (modulationCentreSeconds * sampleRate);
}
