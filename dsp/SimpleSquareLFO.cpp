/*
 * Names the square wave and derives its per-sample phase step and its starting phase.
 */
#include "dsp/SimpleSquareLFO.h"

SimpleSquareLFO::SimpleSquareLFO()
{
    name = "Square";
}

void SimpleSquareLFO::setFrequency (double hz)
{
    AbstractLFO::setFrequency (hz);
    // Radians per sample: 1 Hz at 44100 Hz gives 2π/44100, about 0.000142.
    phaseIncrement = hz * twoPi / sampleRate;
}

void SimpleSquareLFO::prepareToPlay (double newSampleRate, double startPhase)
{
    AbstractLFO::prepareToPlay (newSampleRate, startPhase);
    phase = limitStartPhase (startPhase);
}
