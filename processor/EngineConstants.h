#pragma once

#include <cmath>

/** The longest delay the memory holds, in seconds. */
inline constexpr double delayMemorySeconds = 6.0;

/** Samples beyond the longest delay: a loop of the whole delay blends its seam with the 1,000
    samples before it, which must still be in memory. */
inline constexpr int delayMemoryMargin = 1001;

/** Samples of delay memory per channel at most: 6 s at 192 kHz plus the margin. Above 192 kHz the
    longest delay is shorter than 6 s, so that no host rate can ask for unbounded memory. */
inline constexpr int delayMemoryLength = 1152000 + delayMemoryMargin;

/** Samples of delay memory per channel for a sample rate: 6 s at that rate plus the margin, at most
    delayMemoryLength; the margin alone for a rate that is not a positive number. */
inline int delayMemoryLengthFor (double sampleRate) noexcept
{
    constexpr double longest = delayMemoryLength - delayMemoryMargin;
    const double samples = sampleRate > 0.0 ? std::ceil (delayMemorySeconds * sampleRate) : 0.0;
    return (int) (samples < longest ? samples : longest) + delayMemoryMargin;
}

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
