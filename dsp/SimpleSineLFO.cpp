#include "dsp/SimpleSineLFO.h"

SimpleSineLFO::SimpleSineLFO()
{
    name = "Sine";
}

void SimpleSineLFO::setFrequency (double hz)
{
    AbstractLFO::setFrequency (hz);
    const double increment = hz * twoPi / sampleRate;

    // Callers set the frequency whenever any parameter moved; the rotation only when it changed.
    if (increment != phaseIncrement)
    {
        phaseIncrement = increment;
        sinStep = std::sin (increment);
        cosStep = std::cos (increment);
    }
}

void SimpleSineLFO::prepareToPlay (double newSampleRate, double startPhase)
{
    AbstractLFO::prepareToPlay (newSampleRate, startPhase);
    phase = limitStartPhase (startPhase);
    resync();
}

void SimpleSineLFO::setPhase (double p)
{
    phase = p;
    resync();
}
