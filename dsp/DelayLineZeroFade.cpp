/*
 * Sets up the whole-sample model: prepareToPlay puts both fade delays and both whole taps at the
 * prepared delay, so reads start steady.
 */
#include "dsp/DelayLineZeroFade.h"

DelayLineZeroFade::DelayLineZeroFade (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Old Digital";
}

void DelayLineZeroFade::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    fade.prepare (sampleRate, delaySamples);
    oldWhole = newWhole = wholeSamples (delaySamples);
}
