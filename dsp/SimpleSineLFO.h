#pragma once

#include "dsp/AbstractLFO.h"

#include <cmath>

/** Sine: 0 at phase 0, rising.

    The sine is not evaluated per sample: sin and cos of the phase are carried along by a rotation
    in double precision, which stays within a few 1e-13 of sin(phase) between resynchronisations
    (every resyncInterval samples and at every phase or frequency change), far below the resolution
    of the single-precision output. */
class SimpleSineLFO final : public AbstractLFO
{
public:
    SimpleSineLFO();

    void setFrequency (double hz) override;
    void prepareToPlay (double newSampleRate, double startPhase) override;
    void setPhase (double p) override;
    double getPhase() override { return phase; }

    float getNextSample() override
    {
        // Silent and staying silent: the output is 0 whatever the sine, so only the phase moves;
        // sin and cos are recomputed at the first audible sample.
        if (isSilent())
        {
            advancePhase (phase, phaseIncrement);
            samplesToResync = 0;
            return 0.0f;
        }

        if (samplesToResync <= 0)
            resync();

        const auto v = (float) sinPhase;
        advancePhase (phase, phaseIncrement);

        if (--samplesToResync > 0)
        {
            const double s = sinPhase * cosStep + cosPhase * sinStep;
            cosPhase = cosPhase * cosStep - sinPhase * sinStep;
            sinPhase = s;
        }
        else
        {
            resync();
        }

        return amplitude.getNextValue() * v;
    }

    /** True while every output is 0 and stays 0: the amplitude rests at 0. */
    bool isSilent() const noexcept { return ! amplitude.isSmoothing() && amplitude.getTargetValue() == 0.0f; }

    /** Stands in for n calls of getNextSample while silent, whose outputs would all be 0: the phase
        moves on in one step, within a few 1e-13 of n single steps. */
    void skipSilent (int n) noexcept
    {
        if (n <= 0)
            return;

        phase += (double) n * phaseIncrement;
        if (phase >= twoPi)
            phase = std::fmod (phase, twoPi);

        samplesToResync = 0;
    }

private:
    // Rounding drift of the rotation grows by about 1e-16 per step; this keeps it below 1e-12.
    static constexpr int resyncInterval = 1024;

    /** sin and cos of the phase, computed afresh. */
    void resync() noexcept
    {
        sinPhase = std::sin (phase);
        cosPhase = std::cos (phase);
        samplesToResync = resyncInterval;
    }

    double phaseIncrement = 0.0;
    double phase = 0.0;
    double sinPhase = 0.0, cosPhase = 1.0; // of phase
    double sinStep = 0.0, cosStep = 1.0;   // of phaseIncrement
    int samplesToResync = resyncInterval;
};
