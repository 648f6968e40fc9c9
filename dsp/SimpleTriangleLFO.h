/*
 * Triangle LFO: the value at the current phase is read before the phase advances, so the first
 * output belongs to the start phase, then scaled by the smoothed amplitude.
 */
#pragma once

#include "dsp/AbstractLFO.h"

/** Triangle: -1 at phase 0, +1 at pi, back to -1. */
class SimpleTriangleLFO final : public AbstractLFO
{
public:
    SimpleTriangleLFO();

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
    static float shape (double p) noexcept
    {
        /* b runs from 0 to 2 over a cycle; p = 1.5π gives b = 1.5 and, on the falling side, 3 − 3
           = 0. */
        const float b = (float) (p * (1.0 / pi));
        return p < pi ? 2.0f * b - 1.0f : 3.0f - 2.0f * b;
    }

    double phaseIncrement = 0.0;
    double phase = 0.0;
};
