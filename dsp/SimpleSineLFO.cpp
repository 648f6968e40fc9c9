#include "dsp/SimpleSineLFO.h"

SimpleSineLFO::SimpleSineLFO()
{
    name = "Sine";
}

void SimpleSineLFO::setFrequency (double hz)
{
    AbstractLFO::setFrequency (hz);
    phaseIncrement = hz * twoPi / sampleRate;
}

void SimpleSineLFO::prepareToPlay (double newSampleRate, double startPhase)
{
    AbstractLFO::prepareToPlay (newSampleRate, startPhase);
    phase = limitStartPhase (startPhase);
}
