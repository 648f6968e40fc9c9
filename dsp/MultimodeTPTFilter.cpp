/*
 * Provides the setters and coefficient logic for a state-variable filter whose per-sample step
 * lives in the header. Every setter stores an atomic and raises dirty; the cutoff, type, Q and
 * gain setters also leave biquad mode. At the next sample, updateCoefficients takes either the
 * nine-response path or the biquad path. Both paths write g, k and h into the core and hand back
 * low-pass, band-pass and high-pass mix targets, which ramp over 50 ms. Output stays 0 until
 * prepareToPlay sets active.
 */
#include "dsp/MultimodeTPTFilter.h"

MultimodeTPTFilter::MultimodeTPTFilter()
{
    // Run at the default 44100 Hz, so the ramps have a length before the first preparation.
    resetSmoothers();
}

void MultimodeTPTFilter::prepareToPlay (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Comes after the rate is stored, so the ramp length in samples belongs to the new rate.
    resetSmoothers();
    active = true;
    dirty.store (true, std::memory_order_release);
}

void MultimodeTPTFilter::markTypeSettingChanged() noexcept
{
    // Relaxed is enough: the release store of dirty that follows publishes it.
    biquadMode.store (false, std::memory_order_relaxed);
    dirty.store (true, std::memory_order_release);
}

void MultimodeTPTFilter::setCutoff (double hz) noexcept
{
    cutoff.store (hz);
    markTypeSettingChanged();
}

void MultimodeTPTFilter::setType (int newType) noexcept
{
    type.store (newType);
    markTypeSettingChanged();
}

void MultimodeTPTFilter::setQ (double newQ) noexcept
{
    Q.store (newQ);
    markTypeSettingChanged();
}

void MultimodeTPTFilter::setGain (float newGain) noexcept
{
    gain.store (newGain);
    markTypeSettingChanged();
}

void MultimodeTPTFilter::setBiquadCoefficients (float newB0, float newB1, float newB2, float newA1,
                                                float newA2) noexcept
{
    b0.store (newB0);
    b1.store (newB1);
    b2.store (newB2);
    a1.store (newA1);
    a2.store (newA2);
    // Set after the five coefficients, so the audio thread's acquire of dirty sees all of them
    // together.
    biquadMode.store (true, std::memory_order_relaxed);
    dirty.store (true, std::memory_order_release);
}

void MultimodeTPTFilter::enableSaturation() noexcept
{
    saturate.store (true, std::memory_order_relaxed);
    dirty.store (true, std::memory_order_release);
}

void MultimodeTPTFilter::resetSmoothers() noexcept
{
    core.clearStates();

    // Sets each ramp's length for the current rate and lets it jump to its target.
    for (auto* mix : { &mixLP, &mixBP, &mixHP })
        mix->reset (sampleRate, mixRampSeconds);
}

void MultimodeTPTFilter::flushDenormals() noexcept
{
    core.flushDenormals();
}

void MultimodeTPTFilter::updateCoefficients() noexcept
{
    float mixLowPass = 0.0f, mixBandPass = 0.0f, mixHighPass = 0.0f;

    if (biquadMode.load (std::memory_order_relaxed))
        computeBiquadCoefficients (mixLowPass, mixBandPass, mixHighPass);
    else
        computeCoefficients (mixLowPass, mixBandPass, mixHighPass);

    mixLP.setTargetValue (mixLowPass);
    mixBP.setTargetValue (mixBandPass);
    mixHP.setTargetValue (mixHighPass);

    // Saturation takes effect only at a recompute, not at the moment enableSaturation is called.
    saturateActive = saturate.load (std::memory_order_relaxed);
}

void MultimodeTPTFilter::computeCoefficients (float& mixLowPass, float& mixBandPass, float& mixHighPass) noexcept
{
    const float linearGain = gain.load (std::memory_order_relaxed);
    // The shelf, bell and tilt mixes use A², so A² is the linear gain: a gain of 4 gives A = 2 and
    // a low-shelf low-pass mix of 4.
    const float A = linearGain > 0.0f ? std::sqrt (linearGain) : 0.0f; // also 0 for NaN
    const double q = Q.load (std::memory_order_relaxed);
    const float qf = (float) q;
    // Pre-warped cutoff: 1000 Hz at 48000 Hz gives tan(0.06545) ≈ 0.0655.
    const float t =
        (float) std::tan (cutoff.load (std::memory_order_relaxed) * juce::MathConstants<double>::pi / sampleRate);

    float g = t;
    float k = 1.0f / qf;
    mixLowPass = 1.0f;
    mixBandPass = 0.0f;
    mixHighPass = 0.0f;

    switch (type.load (std::memory_order_relaxed))
    {
        case bandPass:
            mixLowPass = 0.0f;
            mixBandPass = 1.0f / qf;
            break;
        case highPass:
            mixLowPass = 0.0f;
            mixHighPass = 1.0f;
            break;
        case bell:
            // k = 1/(A·Q) sets the bell's width at its gain, and the band-pass mix A²·k = A/Q.
            k = (float) (1.0 / ((double) A * q));
            mixBandPass = A * A * k;
            mixHighPass = 1.0f;
            break;
        case lowShelf:
            g = t / std::sqrt (A);
            mixLowPass = A * A;
            mixBandPass = A / qf;
            mixHighPass = 1.0f;
            break;
        case highShelf:
            g = t * std::sqrt (A);
            mixBandPass = A / qf;
            mixHighPass = A * A;
            break;
        // Low-pass plus high-pass with no band-pass is the state-variable notch.
        case notch: mixHighPass = 1.0f; break;
        case allPass:
            // The band-pass is subtracted with weight 1/Q, the all-pass combination.
            mixBandPass = -1.0f / qf;
            mixHighPass = 1.0f;
            break;
        case tilt:
            g = t * A;
            // Tilt lowers the lows by 1/A² and raises the highs by A² around the cutoff.
            mixLowPass = 1.0f / (A * A);
            mixBandPass = 1.0f / qf;
            mixHighPass = A * A;
            break;
        case lowPass:
        default: // no caller sets a type outside the nine; treat it as the low-pass
            break;
    }

    core.g = g;
    core.k = k;
    // Called after both g and k are in place, since h is formed from them.
    core.updateH();
}

void MultimodeTPTFilter::computeBiquadCoefficients (float& mixLowPass, float& mixBandPass, float& mixHighPass) noexcept
{
    const float nb0 = b0.load (std::memory_order_relaxed);
    const float nb1 = b1.load (std::memory_order_relaxed);
    const float nb2 = b2.load (std::memory_order_relaxed);
    const float na1 = a1.load (std::memory_order_relaxed);
    const float na2 = a2.load (std::memory_order_relaxed);

    // p and q are the denominator at z = 1 and z = -1. Both positive: a stable biquad; both negative:
    // the same filter with a negative bilinear denominator. A zero or mixed sign has no state-variable
    // equivalent, so the filter then just holds its second state.
    const float p = 1.0f + na1 + na2;
    const float q = 1.0f - na1 + na2;

    // k is the damping as the per-sample step uses it (the 2R of the analog prototype s^2 + 2Rs + 1).
    float g = 0.0f, k = 1.0f;

    // Example: a1 = -1 and a2 = 0.25 give p = 0.25 and q = 2.25, so g = 0.5 / 1.5 ≈ 0.333, r ≈
    // 1.333 and k = 2 · 0.75 · 1.333 = 2.
    if (p > 0.0f && q > 0.0f)
    {
        const float sp = std::sqrt (p), sq = std::sqrt (q);
        g = sp / sq;
        const float r = 1.0f / (sq * sp);
        k = 2.0f * (1.0f - na2) * r;
        mixBandPass = 2.0f * (nb0 - nb2) * r;
    }
    else if (p < 0.0f && q < 0.0f)
    {
        const float sp = std::sqrt (-p), sq = std::sqrt (-q);
        g = sp / sq;
        const float r = 1.0f / (sq * sp);
        k = 2.0f * (na2 - 1.0f) * r;
        mixBandPass = -2.0f * (nb0 - nb2) * r;
    }
    else
    {
        // h is set directly rather than through updateH; with g = 0 the states do not move, and
        // only the low-pass is mixed in.
        core.g = 0.0f;
        core.k = 1.0f;
        core.h = 1.0f;
        mixLowPass = 1.0f;
        mixBandPass = 0.0f;
        mixHighPass = 0.0f;
        return;
    }

    core.g = g;
    core.k = k;
    core.updateH();
    // The low-pass mix is the numerator at z = 1 over p, which is the DC gain; the high-pass mix
    // is the numerator at z = -1 over q, which is the Nyquist gain.
    mixLowPass = (nb0 + nb1 + nb2) / p;
    mixHighPass = (nb0 - nb1 + nb2) / q;
}
