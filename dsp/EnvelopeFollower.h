#pragma once

#include <atomic>
#include <cmath>

/** Follows a signal's level sample by sample: a mean-square detector, attack/release ballistics,
    and a 1:10 downward-expander gain below a threshold, smoothed by a 20 Hz one-pole. Every call of
    process or getExpanderGain advances the detector by one step. */
struct EnvelopeFollower
{
    void setThreshold (float dB) noexcept;
    void setAttack (float ms) noexcept;
    void setRelease (float ms) noexcept;

    /** Recomputes the coefficients when the rate changed, and clears the states (gain state 1). */
    void prepareToPlay (double newSampleRate) noexcept;

    /** One detector step; returns the RMS level. */
    float process (float x) noexcept
    {
        detectorStep (x);
        return std::sqrt (power);
    }

    /** One detector step; returns the smoothed expander gain. */
    float getExpanderGain (float x) noexcept
    {
        detectorStep (x);

        // (power / threshold)^4.5: each dB below the threshold is lowered by a further 9 dB.
        float target = 1.0f;
        if (power > 0.0f && power < threshold)
            target = std::pow (power * inverseThreshold, ratio * 0.5f - 0.5f);

        const float y = target * gainB0 + gainState;
        gainState = target * gainB1 - y * gainA;
        return y;
    }

    /** Clears states that have decayed to within 1e-8 of zero, or that are no longer finite. */
    void flushDenormals() noexcept;

    void updateCoefficients() noexcept;

    std::atomic<bool> coefficientsDirty { true };
    float meanSquare = 0.0f;
    float power = 0.0f;
    float attackCoefficient = 0.0f;
    float detectorCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float threshold = 0.0f;
    float inverseThreshold = 0.0f;
    float ratio = 10.0f;
    float gainA = 0.0f, gainB0 = 0.0f, gainB1 = 0.0f;
    float gainState = 1.0f;
    std::atomic<float> thresholdDb { -60.0f };
    std::atomic<float> attackMs { 0.1f };
    std::atomic<float> releaseMs { 2000.0f };
    double sampleRate = 0.0;

private:
    // Inline with its callers: the processor takes a gain for every channel of every sample.
    void detectorStep (float x) noexcept
    {
        if (coefficientsDirty.load (std::memory_order_acquire))
            refreshCoefficients();

        const float c = detectorCoefficient;
        meanSquare = c * x * x + (1.0f - c) * meanSquare;

        const float k = meanSquare > power ? attackCoefficient : releaseCoefficient;
        power = (1.0f - k) * meanSquare + k * power;
    }

    void refreshCoefficients() noexcept;
};
