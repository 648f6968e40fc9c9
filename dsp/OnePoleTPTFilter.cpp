#include "dsp/OnePoleTPTFilter.h"

#include "dsp/DenormalFlush.h"

#include <cmath>

void OnePoleTPTFilter::prepareToPlay (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    s = 0.0f;
    carry = 0.0f;
    active = true;
    dirty.store (true, std::memory_order_release);
}

void OnePoleTPTFilter::setCutoff (float hz) noexcept
{
    cutoff.store (hz);
    dirty.store (true, std::memory_order_release);
}

void OnePoleTPTFilter::setType (int newType) noexcept
{
    type.store (newType);
    dirty.store (true, std::memory_order_release);
}

void OnePoleTPTFilter::flushDenormals() noexcept
{
    flushState (s);
}

float OnePoleTPTFilter::creepTowards (float x) noexcept
{
    // The state is s + carry; the step as lowPassStep takes it, from there.
    const float step = ((x - s) - carry) * G;
    lp = s + (carry + step);
    carry += 2.0f * step;

    const float joined = s + carry;
    if (joined != s)
    {
        carry -= joined - s; // exact: both lie within a unit of each other
        s = joined;
        if (s == x)
            carry = 0.0f; // arrived: what is left lies below the state's precision
    }

    return lp;
}

void OnePoleTPTFilter::updateCoefficients() noexcept
{
    const float g = std::tan (cutoff.load (std::memory_order_relaxed) * piFloat / (float) sampleRate);
    G = g / (g + 1.0f);

    switch (type.load (std::memory_order_relaxed))
    {
        case lowPass: output = &lp; break;
        case highPass: output = &hp; break;
        default: output = &ap; break;
    }
}
