#include "dsp/DelayLineLinearFiltRead.h"

#include "dsp/Limit.h"

DelayLineLinearFiltRead::DelayLineLinearFiltRead (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Tape";
    slewFilter.setType (OnePoleTPTFilter::lowPass);
    slewFilter.setCutoff (juce::jmin ((float) sampleRate * 0.5f, 100.0f));
}

void DelayLineLinearFiltRead::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    slewFilter.prepareToPlay (newSampleRate);
    slewFilter.setState (delaySamples); // the first read is exactly at the prepared delay
}

void DelayLineLinearFiltRead::setSlewFrequency (float hz)
{
    slewFilter.setType (OnePoleTPTFilter::lowPass);
    slewFilter.setCutoff (limitOrLow (hz, minimumSlewHz, (float) sampleRate * 0.5f));
}
