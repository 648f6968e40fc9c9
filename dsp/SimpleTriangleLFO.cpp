/*
 * Names the triangle and derives its per-sample phase step and its starting phase.
 */
#include "dsp/SimpleTriangleLFO.h"

SimpleTriangleLFO::SimpleTriangleLFO()
{
    name = "Triangle";
}

void SimpleTriangleLFO::setFrequency (double hz)
{
    AbstractLFO::setFrequency (hz);
    // Radians per sample: 0.5 Hz at 48000 Hz gives π/48000, about 0.0000654.
    phaseIncrement = hz * twoPi / sampleRate;
}

void SimpleTriangleLFO::prepareToPlay (double newSampleRate, double startPhase)
{
    AbstractLFO::prepareToPlay (newSampleRate, startPhase);
    phase = limitStartPhase (startPhase);
}
