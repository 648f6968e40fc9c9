/*
 * Keeps the frequency, the amplitude's ramp target and the rate, and prepareToPlay sets the
 * amplitude ramp's length at the new rate.
 */
#include "dsp/AbstractLFO.h"

#include "dsp/Limit.h"

void AbstractLFO::setFrequency (double hz)
{
    frequency = hz;
}

void AbstractLFO::setAmplitude (float a)
{
    amplitude.setTargetValue (a);
}

void AbstractLFO::prepareToPlay (double newSampleRate, double)
{
    sampleRate = newSampleRate;
    amplitude.reset (sampleRate, amplitudeRampSeconds);
}

double AbstractLFO::limitStartPhase (double p) noexcept
{
    return limitOrLow (p, 0.0, twoPi);
}
