/*
 * Sawtooth LFO: each sample reads the shape at the current phase before the phase advances, so the
 * first output belongs to the start phase, and scales it by the smoothed amplitude.
 */
#pragma once

#include "dsp/AbstractLFO.h"

/** Sawtooth: rises from -1 to +1 over one cycle. */
class SimpleSawtoothLFO final : public AbstractLFO
{
public:
    SimpleSawtoothLFO();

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
    /* Linear in radians: p = 0 gives -1, p = π gives 2 × 0.5 − 1 = 0. */
    static float shape (double p) noexcept { return 2.0f * (float) (p * (1.0 / twoPi)) - 1.0f; }

    double phaseIncrement = 0.0;
    double phase = 0.0;
};
