/*
 * Setters store the times and the threshold in atomics and raise coefficientsDirty from any
 * thread. The audio thread sees the flag at its next detector step or Stepper construction, clears
 * it and recomputes every coefficient from those values and the sample rate. prepareToPlay clears
 * the detector and gain states, and flushDenormals clears those that have decayed.
 */
#include "dsp/EnvelopeFollower.h"

#include "dsp/DenormalFlush.h"

#include <cmath>

namespace
{
// Times the sample period and divided by a time in ms, this is the exponent of the one-pole
// coefficient: at 48000 Hz and 0.1 ms, -6283.1855 / 48000 / 0.1 = -1.309, and exp gives 0.270.
constexpr float minusTwoPiTimesThousand = -6283.1855f; // a time constant in ms -> exp(w / ms)
constexpr float lowestThresholdDb = -40.0f;            // below it the expander is off
constexpr float expanderRatio = 10.0f;
constexpr float piTimesGainSmootherHz = 62.831856f; // pi * 20 Hz
} // namespace

void EnvelopeFollower::setThreshold (float dB) noexcept
{
    thresholdDb.store (dB);
    // Release pairs with the acquire load in detectorStep, so a step that sees the flag also sees
    // the new value.
    coefficientsDirty.store (true, std::memory_order_release);
}

void EnvelopeFollower::setAttack (float ms) noexcept
{
    attackMs.store (ms);
    coefficientsDirty.store (true, std::memory_order_release);
}

void EnvelopeFollower::setRelease (float ms) noexcept
{
    releaseMs.store (ms);
    coefficientsDirty.store (true, std::memory_order_release);
}

void EnvelopeFollower::prepareToPlay (double newSampleRate) noexcept
{
    // An unchanged rate keeps the coefficients; the setters have already raised the flag for any
    // other change.
    if (newSampleRate != sampleRate)
        coefficientsDirty.store (true, std::memory_order_release);

    sampleRate = newSampleRate;
    meanSquare = power = 0.0f;
    gainState = 1.0f;
}

void EnvelopeFollower::updateCoefficients() noexcept
{
    const float rate = (float) sampleRate;
    const float w = (1.0f / rate) * minusTwoPiTimesThousand;

    attackCoefficient = std::exp (w / attackMs.load (std::memory_order_relaxed));
    detectorCoefficient = attackCoefficient;
    releaseCoefficient = std::exp (w / releaseMs.load (std::memory_order_relaxed));

    const float dB = thresholdDb.load (std::memory_order_relaxed);

    if (dB >= lowestThresholdDb)
    {
        // A power threshold, because the detector tracks the mean square: -20 dB gives 0.01.
        threshold = std::pow (10.0f, dB * 0.1f);
        inverseThreshold = 1.0f / threshold;
    }
    else
    {
        // A threshold of 0 turns the expander off, since gainStep needs p < threshold;
        // inverseThreshold keeps its old value unread.
        threshold = 0.0f;
    }

    ratio = expanderRatio;

    // A bilinear one-pole at 20 Hz. At 48000 Hz, g = tan(0.001309) ≈ 0.001309 and h ≈ 0.99869, so
    // gainA ≈ -0.99738 and gainB0 = gainB1 ≈ 0.001307.
    const float g = std::tan (piTimesGainSmootherHz / rate);
    const float h = 1.0f / (g + 1.0f);
    gainA = (g - 1.0f) * h;
    gainB0 = gainB1 = h * g;
}

void EnvelopeFollower::refreshCoefficients() noexcept
{
    // Cleared before the recompute, so a setter that runs meanwhile raises the flag again and is
    // taken at the next step.
    coefficientsDirty.store (false, std::memory_order_relaxed);
    updateCoefficients();
}

void EnvelopeFollower::flushDenormals() noexcept
{
    flushState (meanSquare);
    flushState (power);
    flushState (gainState);
}
