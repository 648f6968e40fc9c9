/*
 * Square LFO: the sign for the half cycle at the current phase is read before the phase advances,
 * so the first output belongs to the start phase, then scaled by the smoothed amplitude.
 */
#pragma once

#include "dsp/AbstractLFO.h"

/** Square: +1 for the first half of the cycle, -1 for the second. */
class SimpleSquareLFO final : public AbstractLFO
{
public:
    SimpleSquareLFO();

    void setFrequency (double hz) override;
    void prepareToPlay (double newSampleRate, double startPhase) override;
    void setPhase (double p) override { phase = p; }
    double getPhase() override { return phase; }

    float getNextSample() override
    {
        const float v = shape (phase);
        advancePhase (phase, phaseIncrement);
        return amplitude.getNextValue() * v;
    }

private:
    /* Exactly π counts as the second half and gives -1. */
    static float shape (double p) noexcept { return p < pi ? 1.0f : -1.0f; }

    double phaseIncrement = 0.0;
    double phase = 0.0;
};
