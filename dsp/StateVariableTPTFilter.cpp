/*
 * Setters store each setting atomically and raise dirty; on the audio thread refreshIfDirty then
 * calls updateCoefficients, which turns cutoff, Q and type into the core's g, k, h and the output
 * it reads.
 */
#include "dsp/StateVariableTPTFilter.h"

#include "dsp/DenormalFlush.h"

#include <cmath>

void StateVariableTPTFilter::prepareToPlay (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    core.clearStates();
    active = true;
    // g depends on the rate, so coefficients are recomputed at the next sample.
    dirty.store (true, std::memory_order_release);
}

void StateVariableTPTFilter::reset() noexcept
{
    core.clearStates();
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
    core.flushDenormals();
}

void StateVariableTPTFilter::updateCoefficients() noexcept
{
    // g = tan(π fc / fs): 1000 Hz at 48000 Hz gives tan(0.0654), about 0.0655.
    core.g = std::tan (cutoff.load (std::memory_order_relaxed) * piFloat / (float) sampleRate);
    // The default Q of 0.7071 gives k of about 1.414.
    core.k = 1.0f / Q.load (std::memory_order_relaxed);
    core.updateH();

    switch (type.load (std::memory_order_relaxed))
    {
        // A pointer into the core, so processSample reads the chosen output after each step
        // without a switch.
        case lowPass: output = &core.lp; break;
        case bandPass: output = &core.bp; break;
        default: output = &core.hp; break;
    }
}
