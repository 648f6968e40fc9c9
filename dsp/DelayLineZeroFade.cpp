#include "dsp/DelayLineZeroFade.h"

DelayLineZeroFade::DelayLineZeroFade (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Old Digital";
}

void DelayLineZeroFade::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    fade.reset (sampleRate, (double) (1.0f / fadesPerSecond));
    oldDelay = newDelay = delaySamples;
    oldWhole = newWhole = wholeSamples (delaySamples);
}

float DelayLineZeroFade::readSample (float delaySamples)
{
    // Written as two comparisons so that a NaN delay starts no fade.
    if (! fade.isSmoothing() && (delaySamples < newDelay || delaySamples > newDelay))
    {
        fade.setTargetValue (0.0f);
        // The fade length is taken from 1/30 in single precision: 1,470 samples at 44.1 kHz.
        fade.reset (sampleRate, (double) (1.0f / fadesPerSecond));
        fade.setTargetValue (1.0f);
        oldDelay = newDelay;
        newDelay = delaySamples;
        oldWhole = newWhole;
        newWhole = wholeSamples (newDelay);
    }

    if (! fade.isSmoothing())
        return delayedSample (newWhole);

    const float g = fade.getNextValue();
    return (1.0f - g) * delayedSample (oldWhole) + g * delayedSample (newWhole);
}
