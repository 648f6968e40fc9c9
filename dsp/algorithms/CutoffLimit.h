#pragma once

/** Highest cutoff or centre frequency an algorithm sets, as a fraction of its rate. The filters
    pre-warp with tan(pi f / rate), which diverges at half the rate; this keeps a margin below it. */
inline constexpr double maxCutoffRatio = 0.49;

/** Lowest cutoff a modulated frequency may reach. */
inline constexpr double minModulatedCutoff = 10.0;

/** A cutoff in Hz limited to [minModulatedCutoff, maxCutoffRatio x sampleRate], in single precision;
    NaN gives the lower limit. */
inline float limitCutoff (double hz, double sampleRate) noexcept
{
    if (! (hz >= minModulatedCutoff))
        return (float) minModulatedCutoff;

    const double highest = maxCutoffRatio * sampleRate;
    return (float) (hz < highest ? hz : highest);
}
