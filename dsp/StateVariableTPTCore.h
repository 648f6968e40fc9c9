#pragma once

#include "dsp/DenormalFlush.h"

/** The step of the two-pole TPT state-variable structure that StateVariableTPTFilter and
    MultimodeTPTFilter share: coefficients g (pre-warped cutoff), k (damping) and h, the two
    integrator states and the three outputs of the last step. Inline, as it runs for every sample. */
struct StateVariableTPTCore
{
    float g = 0.0f, k = 0.0f, h = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float hp = 0.0f, bp = 0.0f, lp = 0.0f;

    /** h from g and k, once they are set. */
    void updateH() noexcept { h = 1.0f / (g * k + 1.0f + g * g); }

    void step (float x) noexcept
    {
        hp = (x - k * s1 - g * s1 - s2) * h;
        bp = g * hp + s1;
        s1 = bp + g * hp;
        lp = g * bp + s2;
        s2 = lp + g * bp;
    }

    void clearStates() noexcept { s1 = s2 = 0.0f; }

    /** Clears states that have decayed to within 1e-8 of zero, or that are no longer finite. */
    void flushDenormals() noexcept
    {
        flushState (s1);
        flushState (s2);
    }
};
