#include "dsp/StateVariableTPTFilter.h"

#include "dsp/DenormalFlush.h"

#include <cmath>

void StateVariableTPTFilter::prepareToPlay (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    s1 = s2 = 0.0f;
    active = true;
    dirty.store (true, std::memory_order_release);
}

void StateVariableTPTFilter::reset() noexcept
{
    s1 = s2 = 0.0f;
}

void StateVariableTPTFilter::setCutoff (float hz) noexcept
{
    cutoff.store (hz);
    dirty.store (true, std::memory_order_release);
}

void StateVariableTPTFilter::setType (int newType) noexcept
{
    type.store (newType);
    dirty.store (true, std::memory_order_release);
}

void StateVariableTPTFilter::setQ (float newQ) noexcept
{
    Q.store (newQ);
    dirty.store (true, std::memory_order_release);
}

void StateVariableTPTFilter::flushDenormals() noexcept
{
    flushState (s1);
    flushState (s2);
}

void StateVariableTPTFilter::updateCoefficients() noexcept
{
    g = std::tan (cutoff.load (std::memory_order_relaxed) * piFloat / (float) sampleRate);
    k = 1.0f / Q.load (std::memory_order_relaxed);
    h = 1.0f / (g * k + 1.0f + g * g);

    switch (type.load (std::memory_order_relaxed))
    {
        case lowPass: output = &lp; break;
        case bandPass: output = &bp; break;
        default: output = &hp; break;
    }
}
