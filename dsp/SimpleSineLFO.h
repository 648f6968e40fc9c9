#pragma once

#include "dsp/AbstractLFO.h"

#include <cmath>

/** Sine: 0 at phase 0, rising. */
class SimpleSineLFO : public AbstractLFO
{
public:
    SimpleSineLFO();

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
        return std::sin ((float) p);
    }

    double phaseIncrement = 0.0;
    double phase = 0.0;
};
