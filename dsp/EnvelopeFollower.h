#pragma once

#include "dsp/Select.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <limits>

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
    /** Runs on at another rate with the same times, keeping the state (audio thread). */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        coefficientsDirty.store (true, std::memory_order_release);
    }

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
        return gainStep (power, gainState);
    }

    /** The moving states copied into locals for a run of steps, so that the compiler keeps them in
        registers; written back when the run ends. Nothing else may step the follower meanwhile;
        coefficient changes are taken at the start of the run. */
    class Stepper
    {
    public:
        explicit Stepper (EnvelopeFollower& f) noexcept
            : follower ((f.refreshIfDirty(), f)),
              c (f.detectorCoefficient),
              attack (f.attackCoefficient),
              release (f.releaseCoefficient),
              meanSquare (f.meanSquare),
              power (f.power),
              gainState (f.gainState)
        {
        }

        ~Stepper()
        {
            follower.meanSquare = meanSquare;
            follower.power = power;
            follower.gainState = gainState;
        }

        Stepper (const Stepper&) = delete;
        Stepper& operator= (const Stepper&) = delete;

        /** One detector step without the gain: the state that process or getExpanderGain leaves. */
        forcedinline void detector (float x) noexcept { stepStates (x, c, attack, release, meanSquare, power); }

        /** As getExpanderGain. */
        forcedinline float expanderGain (float x) noexcept
        {
            detector (x);
            return follower.gainStep (power, gainState);
        }

    private:
        EnvelopeFollower& follower;
        const float c, attack, release;
        float meanSquare, power, gainState;
    };

    /** Takes coefficient changes now instead of at the next step (the same coefficients either way). */
    void refreshIfDirty() noexcept
    {
        if (coefficientsDirty.load (std::memory_order_acquire))
            refreshCoefficients();
    }

    /** The gain every further getExpanderGain returns while the expander is off (no threshold) and
        its gain smoother rests (a step with the target 1 leaves it as it is); detector steps then keep
        the rest of the state. NaN otherwise. */
    float restingGain() const noexcept
    {
        if (coefficientsDirty.load (std::memory_order_acquire) || threshold > 0.0f)
            return std::numeric_limits<float>::quiet_NaN();

        // Off, the gain's target is 1 whatever the power.
        float state = gainState;
        const float y = gainStep (power, state);
        return state == gainState ? y : std::numeric_limits<float>::quiet_NaN();
    }

    /** Clears states that have decayed to within 1e-8 of zero, or that are no longer finite. */
    void flushDenormals() noexcept;

    /** Forgets the detector's level, as after preparation. */
    void clearLevel() noexcept { meanSquare = power = 0.0f; }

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

        stepStates (x, detectorCoefficient, attackCoefficient, releaseCoefficient, meanSquare, power);
    }

    static forcedinline void stepStates (float x, float c, float attack, float release, float& ms, float& p) noexcept
    {
        ms = c * x * x + (1.0f - c) * ms;

        // Both ballistics formed before the choice, which then ends the step's chain of latency.
        const float rising = (1.0f - attack) * ms + attack * p;
        const float falling = (1.0f - release) * ms + release * p;
        p = selectIfGreater (ms, p, rising, falling);
    }

    /** The expander's gain from the detector's power, through the gain smoother's state. */
    float gainStep (float p, float& g) const noexcept
    {
        // (power / threshold)^4.5: each dB below the threshold is lowered by a further 9 dB.
        float target = 1.0f;
        if (p > 0.0f && p < threshold)
            target = std::pow (p * inverseThreshold, ratio * 0.5f - 0.5f);

        const float y = target * gainB0 + g;
        g = target * gainB1 - y * gainA;
        return y;
    }

    void refreshCoefficients() noexcept;
};
