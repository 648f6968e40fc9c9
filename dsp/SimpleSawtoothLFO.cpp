/*
 * Names the sawtooth and derives its per-sample phase step and its starting phase.
 */
#include "dsp/SimpleSawtoothLFO.h"

SimpleSawtoothLFO::SimpleSawtoothLFO()
{
    name = "Sawtooth";
}

void SimpleSawtoothLFO::setFrequency (double hz)
{
    AbstractLFO::setFrequency (hz);
    // Radians per sample: 2 Hz at 48000 Hz gives 4π/48000, about 0.00026.
    phaseIncrement = hz * twoPi / sampleRate;
}

void SimpleSawtoothLFO::prepareToPlay (double newSampleRate, double startPhase)
{
    AbstractLFO::prepareToPlay (newSampleRate, startPhase);
    phase = limitStartPhase (startPhase);
}
